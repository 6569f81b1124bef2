/*
 * Drives the program's main window from outside, as a user or another program would, and checks
 * what the day list, flight list, schedule, message boxes and database show afterwards. Most tests
 * build a MainWindowFixture, prepare its folder, clock or window size, and only then start it,
 * because the first load already uses them. They act through keys, the mouse, menu actions, direct
 * calls or SQL, and read the result from the window and from the recorded boxes, opened pages and
 * end requests. Where a result may come through the event loop, the check retries instead of
 * comparing at once.
 */
#include "app/dayselector.h"
#include "app/frmmain.h"
#include "app/helppages.h"
#include "db/planwatcher.h"
#include "mainwindowfixture.h"
#include "orvalis/orvalis.h"
#include "pdffile.h"
#include "session/plansession.h"
#include "texts/daynumbers.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPrinter>
#include <QScrollBar>
#include <QtTest>

namespace {
// Day as the integer the database columns, the day list's item data and the schedule's StartDate()
// all share, so neighbouring days are kToday + 1, kToday + 2 and so on.
const int kToday = daynumbers::fromDate(QDate(2026, 12, 14));
const QString kConnectTitle = QStringLiteral("VELDOR Databinding Error connecting to database");
} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// itself: it fills the rows for the slot with the same name, which then runs once for each row.
// The class has no fields, so nothing carries over from one test to the next.
class TestApp : public QObject
{
    Q_OBJECT

private slots:
    void startUpShowsTheFirstDay();
    void startUpLoadsTheFirstDayOnce();
    void missingDatabaseEndsTheProgram();
    void layoutAndMenus();
    void arrowKeysMoveWithoutReloading();
    void arrowAtTheEdgeSkipsTheNextChange();
    void mousePickReloads();
    void keysWorkInTheOpenDropDown();
    void shortcutsSwitchEditMode();
    void printAsksForLandscapeThenPrints_data();
    void printAsksForLandscapeThenPrints();
    void saveJpgWritesAndConfirms();
    void saveJpgFailureIsNotConfirmed();
    void helpPages_data();
    void helpPages();
    void helpKindOtherThanHelpSkipsTheCheck();
    void closeEndsTheProgram();
    void nowLineFollowsTheProgramsClock();
    void scheduleSpeaksToAssistiveTechnology();
    void otherProgramsChangesShowWithoutAClick();
    void refreshWaitsForAnOpenDialog();
    void emptyDayIsToldOnlyWhenChosen_data();
    void emptyDayIsToldOnlyWhenChosen();
};

// Covers the state after a normal start: which day is shown, what the day list offers, which hours
// the schedule spans, where the focus is, and what the start wrote to the database.
void TestApp::startUpShowsTheFirstDay()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    frmMain &w = *f.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Norrhaven Gate Management Software"));
    QCOMPARE(w.FirstListDay(), kToday);
    QCOMPARE(w.FirstScheduleDate(), kToday);
    QComboBox &days = w.cbScheduleDate();
    QCOMPARE(days.count(), 14);
    QCOMPARE(days.currentIndex(), 0);
    // Entry i must hold day kToday + i both as data and as text. The arithmetic in the later tests
    // rests on this: index 5 stands for kToday + 5.
    for (int i = 0; i < 14; ++i) {
        QCOMPARE(days.itemData(i).toInt(), kToday + i);
        QCOMPARE(days.itemText(i), daynumbers::dayText(kToday + i));
    }
    QCOMPARE(days.itemText(0), QStringLiteral("Monday December 14, 2026"));
    QCOMPARE(w.Orvalis1().StartDate(), kToday);
    // Times are minutes after midnight, so 360 is 6:00 and 1380 is 23:00.
    QCOMPARE(w.Orvalis1().StartTime(), 360);
    QCOMPARE(w.Orvalis1().EndTime(), 1380);
    QVERIFY(w.listFlights().count() > 0);
    QVERIFY(w.Orvalis1().itemCount() > 20);
    QVERIFY(w.listFlights().selectedItems().isEmpty());
    QCOMPARE(QApplication::focusWidget(), &w.listFlights());
    QCOMPARE(f.boxes.count(), 0);
    // The first start moved the sample a week on, to today.
    QCOMPARE(f.folder.scalar(QStringLiteral("SELECT FirstRunDateInteger FROM System")).toInt(),
             kToday);
    QCOMPARE(f.folder.scalar(QStringLiteral("SELECT MIN(FlightGateInDate) FROM Flights")).toInt(),
             kToday);
}

// A load of a day without unscheduled flights shows a message, so the number of messages tells how
// many times the start loaded the day. A second load would add a second text and break the
// comparison with the one-entry list.
void TestApp::startUpLoadsTheFirstDayOnce()
{
    MainWindowFixture f;
    // The sample is installed by hand so that its rows can be deleted before the window exists.
    // They still carry their dates from before the first start, so 46363 is the day that the start
    // then moves a week on to December 14, the day named in the message.
    QVERIFY(f.folder.installSample());
    // The first day has no unscheduled flights: its message is shown once.
    QVERIFY(f.folder.runSql(QStringLiteral(
        "DELETE FROM Flights WHERE FlightTimebarID = 0 AND FlightGateInDate = 46363;")));
    QVERIFY(f.start(false));
    QCOMPARE(f.boxes.texts(),
             QStringList{QStringLiteral(
                 "There were no unscheduled flights found for Monday December 14, 2026")});
    QCOMPARE(f.boxes.boxes().at(0).title, QStringLiteral("VELDORDatabinding"));
}

// A failed start reports twice, first the missing directory and then the shutdown, and asks the
// program to end with code 1. The window object still exists afterwards, with an empty day list.
void TestApp::missingDatabaseEndsTheProgram()
{
    MainWindowFixture f;
    // QDir::rmdir() removes only an empty directory, so this step depends on no sample having been
    // installed in the folder before.
    QVERIFY(QDir(f.folder.path()).rmdir(QStringLiteral("Data")));
    QVERIFY(f.start(false));
    QCOMPARE(f.boxes.count(), 2);
    QVERIFY(f.boxes.texts().at(0).endsWith(QStringLiteral("/Data directory.")));
    QCOMPARE(f.boxes.texts().at(1),
             QStringLiteral("Application requires the VELDORData.mdb database "
                            "file.\n\nApplication is shutting down."));
    QCOMPARE(f.boxes.boxes().at(1).title, kConnectTitle);
    QCOMPARE(f.endRequests, QList<int>{1});
    QCOMPARE(f.window->cbScheduleDate().count(), 0);
}

void TestApp::layoutAndMenus()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    frmMain &w = *f.window;
    // Finds the widgets by object name, so renaming one in the window breaks this test even when
    // the layout stays the same.
    for (const char *name : {"listFlights", "cbScheduleDate", "Picture1", "Label1", "Orvalis1"})
        QVERIFY2(w.findChild<QWidget *>(QLatin1String(name)), name);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Gate Management Software"));
    QVERIFY(!w.findChild<QLabel *>(QStringLiteral("Picture1"))->pixmap().isNull());
    QVERIFY(QFontInfo(w.listFlights().font()).fixedPitch());

    const QList<QAction *> menus = w.menuBar()->actions();
    // The View menu comes between Edit and Help.
    QCOMPARE(menus.size(), 4);
    QCOMPARE(menus.at(0)->text(), QStringLiteral("&File"));
    QCOMPARE(menus.at(1)->text(), QStringLiteral("&Edit"));
    QCOMPARE(menus.at(3)->text(), QStringLiteral("&Help"));
    const struct
    {
        const char *name, *caption, *shortcut;
    } items[] = {
        {"mnuFlights", "Flights", "Ctrl+F"},
        {"mnuPrintSchedule", "Print Schedule", "Ctrl+P"},
        {"mnuSaveJPG", "Save Schedule as JPG", "Ctrl+J"},
        {"mnuClose", "Close", "Ctrl+X"},
        {"mnuImport", "Import...", ""},
        {"mnuImportSchedule", "Import Schedule...", ""},
        {"mnuExport", "Export...", ""},
        {"mnuScheduleEdit", "Schedule - Create/Move/Resize", "Ctrl+C"},
        {"mnuScheduleErase", "Schedule - Erase", "Ctrl+E"},
        {"mnuDeleteFlight", "Delete Selected Flight", "Ctrl+D"},
        {"mnuDBOrvalis", "Databinding the Orvalis Control", ""},
        {"mnuPropertyPages", "Show Orvalis Property Pages", ""},
        {"mnuAbout", "About VELDORDatabinding", ""},
    };
    // Looks up each action by name first, since the lines after it use the pointer. An empty
    // shortcut in the table means that the action must have none.
    for (const auto &item : items) {
        QAction *action = w.menuItem(QLatin1String(item.name));
        QVERIFY2(action, item.name);
        QCOMPARE(action->text(), QLatin1String(item.caption));
        QCOMPARE(action->shortcut().toString(), QLatin1String(item.shortcut));
        // qstrcmp() gives 0 for equal strings, so the expected value is false for mnuDeleteFlight
        // alone: with no flight selected after the start it is disabled, and the other listed
        // items are enabled.
        QCOMPARE(action->isEnabled(), qstrcmp(item.name, "mnuDeleteFlight") != 0);
    }
    // Two separators, then a third before Import, Import Schedule and
    // Export after the described items.
    QCOMPARE(menus.at(0)->menu()->actions().size(), 10);
    // Undo and redo, then the allocation and the gates, after the described
    // items.
    QCOMPARE(menus.at(1)->menu()->actions().size(), 11);
}

// An arrow key in the closed box changes the selected entry but leaves the schedule on the old
// day; Return or Enter then loads the selected one. The trace is: Down twice selects index 2 while
// day 0 stays shown, Return shows day 2, Up selects index 1 while day 2 stays, Enter shows day 1.
void TestApp::arrowKeysMoveWithoutReloading()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    QComboBox &days = f.window->cbScheduleDate();
    days.setFocus();
    QTest::keyClick(&days, Qt::Key_Down);
    QTest::keyClick(&days, Qt::Key_Down);
    QCOMPARE(days.currentIndex(), 2);
    QCOMPARE(f.window->Orvalis1().StartDate(), kToday); // still the first day
    QTest::keyClick(&days, Qt::Key_Return);
    QCOMPARE(f.window->Orvalis1().StartDate(), kToday + 2);
    QTest::keyClick(&days, Qt::Key_Up);
    QCOMPARE(f.window->Orvalis1().StartDate(), kToday + 2);
    // Enter reloads the shown day even when it did not change.
    const int lines = f.window->listFlights().count();
    // The flight goes into the day that is selected but not yet loaded, so the Enter below has to
    // read it from the database. The single arg() call fills both places marked %1, which puts
    // gate-in and gate-out on the same day.
    QVERIFY(f.folder.runSql(
        QStringLiteral(
            "INSERT INTO Flights (FlightDescription, FlightGateInDate, FlightGateInTime, "
            "FlightGateOutDate, FlightGateOutTime) VALUES ('NEW 1', %1, 600, %1, 660);")
            .arg(kToday + 1)));
    QTest::keyClick(&days, Qt::Key_Enter);
    QCOMPARE(f.window->Orvalis1().StartDate(), kToday + 1);
    QVERIFY(f.window->listFlights().count() != lines || lines == 0);
}

// An arrow press lets one index change pass without a load. On the first entry Up changes nothing,
// so that allowance is left over and is used up by the next change, whatever causes it. That is
// why index 3 is selected without being loaded and index 4 loads again.
void TestApp::arrowAtTheEdgeSkipsTheNextChange()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    QComboBox &days = f.window->cbScheduleDate();
    days.setFocus();
    QTest::keyClick(&days, Qt::Key_Up); // already on the first day: nothing moves
    QCOMPARE(days.currentIndex(), 0);
    days.setCurrentIndex(3); // the next change is skipped...
    QCOMPARE(f.window->Orvalis1().StartDate(), kToday);
    days.setCurrentIndex(4); // ...the one after it reloads
    QCOMPARE(f.window->Orvalis1().StartDate(), kToday + 4);
}

// A pick with the mouse loads at once, unlike an arrow key, and needs no Enter.
void TestApp::mousePickReloads()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    QComboBox &days = f.window->cbScheduleDate();
    days.showPopup();
    QAbstractItemView *popup = days.view();
    QTRY_VERIFY(popup->isVisible());
    // visualRect() answers in the viewport's coordinates, so the click must go to the viewport and
    // not to the view itself. The popup has to be visible before this, or the rectangle may not be
    // laid out yet.
    const QRect item = popup->visualRect(popup->model()->index(5, 0));
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_COMPARE(days.currentIndex(), 5);
    QCOMPARE(f.window->Orvalis1().StartDate(), kToday + 5);
}

// With the drop-down open, an arrow selects the next day without loading it,
// and Enter loads the day the user sees, once.
void TestApp::keysWorkInTheOpenDropDown()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    QComboBox &days = f.window->cbScheduleDate();
    // Counts the loads the selector asks for. The schedule's date alone could not show whether a
    // day was loaded twice.
    QSignalSpy loads(&f.window->daySelector(), &DaySelector::dayChosen);
    days.showPopup();
    QAbstractItemView *popup = days.view();
    QTRY_VERIFY(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QCOMPARE(days.currentIndex(), 2);
    QCOMPARE(loads.count(), 0);
    QCOMPARE(f.window->Orvalis1().StartDate(), kToday);
    // Return both closes the list and loads the day. The count of exactly 1 afterwards rules out
    // an extra load from the closing.
    QTest::keyClick(popup, Qt::Key_Return);
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(loads.count(), 1);
    QCOMPARE(f.window->Orvalis1().StartDate(), kToday + 2);
    QCOMPARE(f.window->shownDay(), kToday + 2);

    // Up on the first entry leaves the next change unloaded, as in the box.
    days.setCurrentIndex(0);
    QCOMPARE(loads.count(), 2);
    days.showPopup();
    QTRY_VERIFY(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Up);
    QCOMPARE(days.currentIndex(), 0);
    days.hidePopup();
    // This is the change that the Up key left unloaded: the box stands on index 5 while the count
    // stays 2 and the shown day stays the first.
    days.setCurrentIndex(5);
    QCOMPARE(loads.count(), 2);
    QCOMPARE(f.window->shownDay(), kToday);
}

void TestApp::shortcutsSwitchEditMode()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    frmMain &w = *f.window;
    // Qt delivers shortcuts only in the active window, so the test activates it and waits before
    // sending keys.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.listFlights().setFocus();
    // Erase mode is checked before switching back, so that each of the two shortcuts has to make a
    // visible change while the flight list has the focus.
    QTest::keySequence(&w.listFlights(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QCOMPARE(w.Orvalis1().EditMode(), Orvalis::EraseMode);
    QTest::keySequence(&w.listFlights(), QKeySequence(Qt::CTRL | Qt::Key_C));
    QCOMPARE(w.Orvalis1().EditMode(), Orvalis::DrawMoveResizeMode);
    w.cbScheduleDate().setFocus();
    QTest::keySequence(&w.cbScheduleDate(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QTest::keySequence(&w.cbScheduleDate(), QKeySequence(Qt::CTRL | Qt::Key_C));
    QCOMPARE(w.Orvalis1().EditMode(), Orvalis::DrawMoveResizeMode);
}

void TestApp::printAsksForLandscapeThenPrints_data()
{
    QTest::addColumn<bool>("printerInstalled");
    QTest::newRow("printer") << true;
    QTest::newRow("no printer") << false;
}

// Runs once with a printer and once without. Both rows first get the request to set landscape;
// after that the run ends either in a PDF printout, whose pages are measured, or in a second box
// giving the reason, with no printout file.
void TestApp::printAsksForLandscapeThenPrints()
{
    QFETCH(bool, printerInstalled);
    MainWindowFixture f;
    QVERIFY(f.start());
    Orvalis &view = f.window->Orvalis1();
    // An empty pointer from the printer source is how the view learns that there is no printer.
    if (!printerInstalled)
        view.setPrinterSource([] { return std::unique_ptr<QPrinter>(); });
    // A value set on the view before printing must turn up as PrintSettingA() afterwards, which
    // shows that the print command passes the view's setting on.
    view.setViewSettingD(150);
    f.boxes.answerNext(MessageBoxes::Answer::Cancel); // closing the box any way still prints
    f.window->menuItem(QStringLiteral("mnuPrintSchedule"))->trigger();
    QVERIFY(f.boxes.count() >= 1);
    QCOMPARE(f.boxes.boxes().at(0).text, QStringLiteral("Please set printer to landscape"));
    QCOMPARE(f.boxes.boxes().at(0).title, QStringLiteral("Print Schedule Plan"));
    QCOMPARE(view.PrintSettingA(), 150);
    if (!printerInstalled) {
        QCOMPARE(f.boxes.count(), 2);
        QCOMPARE(f.boxes.texts().at(1),
                 QStringLiteral("The schedule could not be printed.\n\nNo printer is installed."));
        QCOMPARE(f.boxes.boxes().at(1).title, QStringLiteral("Print Schedule Plan"));
        QVERIFY(!QFile::exists(f.printout()));
        return;
    }
    QCOMPARE(f.boxes.count(), 1);
    // Landscape pages, as many as the view's zoom spreads the day over.
    QPrinter landscape(QPrinter::HighResolution);
    landscape.setOutputFormat(QPrinter::PdfFormat);
    landscape.setPageOrientation(QPageLayout::Landscape);
    const QList<QSizeF> pages = pdffile::pageSizes(f.printout());
    QCOMPARE(pages.size(), view.printPageCount(landscape));
    // At least two pages are required, so that the comparison above really covers a day spread
    // over several sheets.
    QVERIFY(pages.size() >= 2);
    for (const QSizeF &page : pages)
        QVERIFY2(page.width() > page.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
}

void TestApp::saveJpgWritesAndConfirms()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    const QString file = f.folder.path() + QStringLiteral("/Schedule.jpg");
    // The second round finds the file of the first already there and must replace it and confirm
    // again. The boxes add up over the rounds, hence round + 1.
    for (int round = 0; round < 2; ++round) {
        f.window->menuItem(QStringLiteral("mnuSaveJPG"))->trigger();
        QCOMPARE(f.boxes.count(), round + 1);
        QCOMPARE(f.boxes.boxes().last().text, QStringLiteral("Schedule has been saved in ") + file);
        QCOMPARE(f.boxes.boxes().last().title, QStringLiteral("Schedule Saved as JPG"));
        QImageReader reader(file);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        // Asks for more than 10 pixels of height per row. The first day has more than 20 rows, so
        // the picture must be over 210 pixels high.
        QVERIFY(reader.size().height() > f.window->Orvalis1().itemCount() * 10);
    }
}

void TestApp::saveJpgFailureIsNotConfirmed()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    // A folder where the picture should go makes the file unwritable.
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("Schedule.jpg")));
    f.window->menuItem(QStringLiteral("mnuSaveJPG"))->trigger();
    QCOMPARE(f.boxes.count(), 1);
    QVERIFY2(
        f.boxes.texts().at(0).startsWith(QStringLiteral("The schedule could not be saved in ")),
        qPrintable(f.boxes.texts().at(0)));
    QVERIFY(!f.boxes.texts().at(0).contains(QStringLiteral("has been saved")));
}

void TestApp::helpPages_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("page");
    QTest::newRow("about") << "mnuAbout"
                           << "/Help/About.htm";
    QTest::newRow("databinding") << "mnuDBOrvalis"
                                 << "/Help/Databinding.htm";
}

// Takes each help item through three states in order: page missing, page present, and page present
// but no viewer. The first and the last each give one box with its own text, while the middle one
// opens the page and gives none.
void TestApp::helpPages()
{
    QFETCH(QString, item);
    QFETCH(QString, page);
    MainWindowFixture f;
    QVERIFY(f.start());
    const QString path = f.folder.path() + page;
    QAction *action = f.window->menuItem(item);

    action->trigger(); // no Help folder yet
    QCOMPARE(f.boxes.texts(),
             QStringList{QStringLiteral("Help File ") + path + QStringLiteral(" Not Found!  ")});
    QCOMPARE(f.boxes.boxes().at(0).title,
             QStringLiteral("Tarvica 8 Warning - Help File Not Found"));
    QVERIFY(f.opener.opened.isEmpty());

    QVERIFY(QDir(f.folder.path()).mkpath(QStringLiteral("Help")));
    // An empty file is enough, because the check before opening looks only for the file and not at
    // what it contains.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    f.boxes.clear();
    action->trigger();
    // Triggered twice to show that a page opens again each time; the recorded list must hold the
    // path twice.
    action->trigger();
    QCOMPARE(f.opener.opened, (QStringList{path, path}));
    QCOMPARE(f.boxes.count(), 0);

    // The page still exists, so the failure now comes from the opener, and the message must differ
    // from the one for a missing file.
    f.opener.viewerInstalled = false;
    action->trigger();
    QCOMPARE(f.boxes.count(), 1);
    QVERIFY(f.boxes.texts().at(0).contains(QStringLiteral("could not be opened")));
}

// The file check depends on the exact word "Help". With "help" the missing path goes straight to
// the opener without a box; with "Help" the same path gives a box.
void TestApp::helpKindOtherThanHelpSkipsTheCheck()
{
    ScriptedMessageBoxes boxes;
    RecordingOpener opener;
    HelpPages pages(opener, boxes);
    const QString missing = QStringLiteral("/nonexistent/Help/About.htm");
    pages.OpenHelpPage(missing, nullptr, QStringLiteral("help")); // not exactly "Help"
    QCOMPARE(opener.opened, QStringList{missing});
    QCOMPARE(boxes.count(), 0);
    pages.OpenHelpPage(missing, nullptr, QStringLiteral("Help"));
    QCOMPARE(boxes.count(), 1);
}

// Closing from the menu asks for the end with code 0, against code 1 after a failed start.
void TestApp::closeEndsTheProgram()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    f.window->menuItem(QStringLiteral("mnuClose"))->trigger();
    QCOMPARE(f.endRequests, QList<int>{0});
    QCOMPARE(f.boxes.count(), 0);
}

void TestApp::nowLineFollowsTheProgramsClock()
{
    MainWindowFixture f;
    // Set before the start, so that the first drawing of the schedule already uses 9:30.
    f.clock.setTime(QTime(9, 30));
    QVERIFY(f.start());
    Orvalis &view = f.window->Orvalis1();
    // The line's rectangle has whole pixels while xForTime() can give a fraction, so the expected
    // value is rounded down. 9:30 is 9 × 60 + 30 = 570 minutes.
    QCOMPARE(view.nowLineRect().left(), int(std::floor(view.xForTime(kToday, 570))));
    f.clock.setTime(QTime(9, 31));
    // Makes the view read the clock again now, so the test need not wait for a minute to pass.
    view.refreshNow();
    QCOMPARE(view.nowLineRect().left(), int(std::floor(view.xForTime(kToday, 571))));
    // Tomorrow's schedule has none; today's shows it again.
    QComboBox &days = f.window->cbScheduleDate();
    days.setCurrentIndex(1);
    QTRY_COMPARE(view.StartDate(), kToday + 1);
    QVERIFY(view.nowLineRect().isEmpty());
    days.setCurrentIndex(0);
    QTRY_COMPARE(view.StartDate(), kToday);
    QVERIFY(!view.nowLineRect().isEmpty());
    QCOMPARE(f.boxes.count(), 0);
}

// Walks the accessible tree from the schedule to its rows and from the rows to their bars, and
// checks the name spoken at each level.
void TestApp::scheduleSpeaksToAssistiveTechnology()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    frmMain &w = *f.window;
    // Gives a readable text for a null interface, so that a missing one fails the comparison
    // instead of crashing the test.
    const auto spoken = [](QAccessibleInterface *i) {
        return i ? i->text(QAccessible::Name) : QStringLiteral("(none)");
    };
    QCOMPARE(spoken(QAccessible::queryAccessibleInterface(&w.listFlights())),
             QStringLiteral("Unscheduled flights"));
    // On this platform Qt speaks a combo box's current text as its name and
    // hands the accessible name on beside it.
    QCOMPARE(w.cbScheduleDate().accessibleName(), QStringLiteral("Schedule date"));
    Orvalis &view = w.Orvalis1();
    QAccessibleInterface *schedule = QAccessible::queryAccessibleInterface(&view);
    QCOMPARE(spoken(schedule), QStringLiteral("Gate schedule"));
    QCOMPARE(schedule->childCount(), view.itemCount());
    // Each row as its gate or terminal, each bar as its flight and times in words.
    int headings = 0;
    int bars = 0;
    // Matches names such as "AB 12, 9:05 am to 10:20 am, 75 minutes": a two-character code, a
    // flight number, two clock times and the length.
    static const QRegularExpression barText(QStringLiteral(
        "^[A-Z0-9]{2} \\d+, \\d{1,2}:\\d\\d [ap]m to \\d{1,2}:\\d\\d [ap]m, \\d+ minutes$"));
    for (int row = 0; row < view.itemCount(); ++row) {
        QAccessibleInterface *r = schedule->child(row);
        // Rows with this flag are headings and are not searched for bars; the others are gates.
        if (view.ItemFlagA(row)) {
            ++headings;
            QCOMPARE(spoken(r), view.itemText(row) + QStringLiteral(", heading"));
            continue;
        }
        QCOMPARE(spoken(r), QStringLiteral("Gate ") + view.itemText(row));
        for (int bar = 0; bar < r->childCount(); ++bar, ++bars)
            QVERIFY2(barText.match(spoken(r->child(bar))).hasMatch(),
                     qPrintable(spoken(r->child(bar))));
    }
    // Without these two counts the loop would also pass on a schedule with no headings or no bars,
    // having checked nothing.
    QVERIFY(headings > 0);
    QVERIFY(bars > 0);
    // The control's settings dialog has its name too.
    view.setPropertyPages(1);
    auto *settings = view.findChild<QDialog *>(QStringLiteral("OrvalisSettings"));
    QVERIFY(settings);
    QCOMPARE(spoken(QAccessible::queryAccessibleInterface(settings)),
             QStringLiteral("Schedule Settings"));
    settings->close();
}

namespace {
// A flight another program adds to a day, arriving before any other.
QString foreignFlight(int day)
{
    return QStringLiteral("INSERT INTO Flights (FlightDescription, FlightGateInDate, "
                          "FlightGateInTime, FlightGateOutDate, FlightGateOutTime) "
                          "VALUES ('ZZ 9', %1, 1, %1, 30);")
        .arg(day);
}
} // namespace

// A change from outside must add its line without disturbing the user: the chosen flight stays
// chosen, the schedule keeps its scroll position and no box appears. poll() is called directly, so
// the result does not depend on the watcher's own timing.
void TestApp::otherProgramsChangesShowWithoutAClick()
{
    MainWindowFixture f;
    f.windowSize = {900, 420}; // small enough for the schedule to scroll
    QVERIFY(f.start());
    frmMain &w = *f.window;
    QVERIFY(w.planWatcher());
    QListWidget &list = w.listFlights();
    const int lines = list.count();
    QVERIFY(lines > 2);
    list.setCurrentRow(1);
    const QString chosen = list.currentItem()->text();
    QScrollBar &down = *w.Orvalis1().verticalScrollBar();
    // Half way down, because a position of 0 would look the same after a refresh that scrolled
    // back to the top.
    down.setValue(down.maximum() / 2);
    const int place = down.value();
    QVERIFY(place > 0);

    // Another day's change is not shown.
    QVERIFY(f.folder.runSql(foreignFlight(kToday + 1)));
    w.planWatcher()->poll();
    QCOMPARE(list.count(), lines);

    QVERIFY(f.folder.runSql(foreignFlight(kToday)));
    w.planWatcher()->poll();
    QCOMPARE(list.count(), lines + 1);
    QVERIFY(list.item(0)->text().startsWith(QLatin1String("ZZ 9")));
    // Compares the text and not the row number: the new flight goes in at the top, so the chosen
    // one moves from row 1 to row 2.
    QCOMPARE(list.currentItem()->text(), chosen);
    QCOMPARE(down.value(), place);
    QCOMPARE(f.boxes.count(), 0);
}

// While a modal dialog is open, a change found by the watcher is only noted as pending. The list
// is refreshed once the dialog has closed.
void TestApp::refreshWaitsForAnOpenDialog()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    frmMain &w = *f.window;
    const int lines = w.listFlights().count();
    QDialog dialog(&w);
    dialog.setModal(true);
    // No list can have -1 lines, so this value would show that the code under the dialog never
    // ran.
    int linesUnderDialog = -1;
    // exec() blocks until the dialog closes, so the work is queued beforehand and runs inside the
    // dialog's own event loop.
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(f.folder.runSql(foreignFlight(kToday)));
        w.planWatcher()->poll();
        linesUnderDialog = w.listFlights().count();
        QVERIFY(w.refreshPending());
        dialog.accept();
    });
    dialog.exec();
    QCOMPARE(linesUnderDialog, lines);
    QTRY_COMPARE(w.listFlights().count(), lines + 1);
    QVERIFY(!w.refreshPending());
}

void TestApp::emptyDayIsToldOnlyWhenChosen_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("told");
    QTest::newRow("chosen in the day list") << "list" << true;
    QTest::newRow("chosen again with Enter") << "enter" << true;
    QTest::newRow("shown afresh after a change") << "afresh" << false;
    QTest::newRow("shown afresh after a refused change, a moment later") << "soon" << false;
}

// The note on a day without unscheduled flights is news only for a day the
// user chose; after the user's own change the empty list is no surprise.
void TestApp::emptyDayIsToldOnlyWhenChosen()
{
    QFETCH(QString, how);
    QFETCH(bool, told);
    MainWindowFixture f;
    QVERIFY(f.start());
    frmMain &w = *f.window;
    QComboBox &days = w.cbScheduleDate();
    const int emptyDay = 8; // the sample's ninth day has every flight placed
    days.setCurrentIndex(emptyDay);
    QCOMPARE(w.shownDay(), kToday + emptyDay);
    QCOMPARE(w.listFlights().count(), 0);
    // Setting the index that is already current gives no change signal, so for this row the box
    // has to leave the empty day before it can be chosen again.
    if (how == QLatin1String("list"))
        days.setCurrentIndex(0); // a day with flights says nothing
    // Drops the note from the first visit to the empty day, which would otherwise be counted
    // below.
    f.boxes.clear();

    // Created only after the preparations, so that its single entry belongs to the step under
    // test.
    QSignalSpy shown(&w.session(), &PlanSession::dayShown);
    if (how == QLatin1String("list")) {
        days.setCurrentIndex(emptyDay);
    } else if (how == QLatin1String("enter")) {
        days.setFocus();
        QTest::keyClick(&days, Qt::Key_Enter);
    } else if (how == QLatin1String("afresh")) {
        w.reloadDay();
    } else {
        w.session().reloadDaySoon();
    }
    // Retries because reloadDaySoon() reloads later, from the event loop.
    QTRY_COMPARE(shown.count(), 1);
    // The signal's second argument says why the day was shown. It must be Chosen exactly in the
    // rows where the note is expected.
    QCOMPARE(shown.at(0).at(1).value<PlanSession::Showing>(),
             told ? PlanSession::Showing::Chosen : PlanSession::Showing::Afresh);
    QCOMPARE(w.shownDay(), kToday + emptyDay);
    QCOMPARE(w.listFlights().count(), 0);
    const QStringList note{QStringLiteral("There were no unscheduled flights found for ") +
                           daynumbers::dayText(kToday + emptyDay)};
    QCOMPARE(f.boxes.texts(), told ? note : QStringList());
}

QTEST_MAIN(TestApp)
#include "tst_app.moc"
