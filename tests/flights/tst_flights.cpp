/*
 * Tests the list of unscheduled flights and the Add a Flight dialog from the outside. A test that
 * needs data fills a TestFolder with a database file, opens it through a fixture, and drives the
 * widgets with key and mouse events. The outcome is then read in two places: in the widgets and
 * scripted message boxes, and in the file itself through expectedLines(), flightCount() or
 * folder.scalar(). Tests of focus or of the delete command call showActive() first, since focus
 * events reach only an active window.
 */
#include "db/database.h"
#include "db/schedulestore.h"
#include "desktop/twips.h"
#include "flights/addflight.h"
#include "flights/flightlist.h"
#include "flights/frmflight.h"
#include "foreignwritelock.h"
#include "listclick.h"
#include "modaldriver.h"
#include "resources/pictures.h"
#include "scriptedmessageboxes.h"
#include "session/plansession.h"
#include "testfolder.h"
#include "texts/daynumbers.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDrag>
#include <QFile>
#include <QFontInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// Days are plain integers, so other days are reached by adding: kSampleDay + kDayWithoutFlights is
// 46371, and the dialog's fourteen days run from 46363 to 46376.
constexpr int kSampleDay = 46363;     // first day of the sample flights
constexpr int kDayWithoutFlights = 8; // days after the first whose day lists no flight

// Types text as a user would: keys for Latin-1 characters (a key with its
// text beyond ASCII) and Enter for line breaks, the input method's commit
// for other scripts.
void typeInto(QWidget *widget, const QString &text)
{
    // The branch depends on the character's code. A "B" is 66 and goes as an ordinary key, "ü" is
    // 252 and goes as an unknown key that carries its text, and "北" lies above 255 and arrives as
    // an input method's commit.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(widget, Qt::Key_Return);
        } else if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
        } else if (c.unicode() < 256) {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

// The main window's part that the list works with, on one database file.
struct ListFixture
{
    ListFixture()
    {
        list.setObjectName(QStringLiteral("listFlights"));
        other.setObjectName(QStringLiteral("other"));
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(&list);
        layout->addWidget(&other);
        // Starts disabled so that a test which finds it enabled knows that the list did it.
        deleteFlight.setEnabled(false);
        // Replaces the running of the drag, which would wait for a drop, with a record of it. The
        // mime data and pixmap are copied during the call because the drag is not the fixture's to
        // keep.
        flights.setDragRunner([this](QDrag &drag) {
            ++drags;
            dragData = drag.mimeData()->data(FlightList::mimeType());
            dragId = FlightList::flightIdFrom(drag.mimeData());
            dragPixmap = drag.pixmap();
        });
    }
    bool open(const QString &path) { return db.open(path, 100); }
    bool showActive()
    {
        window.resize(400, 600);
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < flights.count(); ++i)
            out << flights.lineText(i);
        return out;
    }
    // A click on a line, or below the lines when line is -1.
    void press(int line, Qt::MouseButton button = Qt::LeftButton)
    {
        // The click below the lines lands three pixels above the viewport's bottom edge. It misses
        // the lines only as long as the day has too few to fill the list, which the window's
        // height of 600 provides for.
        if (line >= 0)
            clickLine(list, line, button);
        else
            QTest::mouseClick(list.viewport(), button, {}, {5, list.viewport()->height() - 3});
    }

    // The order of these members matters. Each is built from ones above it, and destruction runs
    // the other way: flights goes before the list, action, session and boxes it refers to, and
    // list and other go before window. Were window destroyed first, it would delete its children,
    // which are members and not on the heap.
    Database db;
    PlanSession session{db};
    QWidget window;
    QListWidget list{&window};
    QLineEdit other{&window};
    QAction deleteFlight;
    ScriptedMessageBoxes boxes;
    FlightList flights{list, deleteFlight, session, boxes, &window};
    int day = kSampleDay; // the day the window shows
    int drags = 0;
    QByteArray dragData;
    std::optional<int> dragId;
    QPixmap dragPixmap;
};

// The lines the list must show for a day, read independently.
QStringList expectedLines(const TestFolder &folder, int day, QList<int> *ids = nullptr)
{
    QStringList lines;
    // A connection with its own name keeps this reading apart from the Database under test, so the
    // result is what the file holds and not what the program believes it holds.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ref"));
    db.setDatabaseName(folder.databasePath());
    if (db.open()) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT FlightID, FlightDescription, FlightGateInTime, "
                                 "FlightGateOutTime FROM Flights WHERE FlightGateInDate = ? AND "
                                 "FlightTimebarID = 0 ORDER BY FlightGateInTime, FlightID"));
        q.addBindValue(day);
        q.exec();
        while (q.next()) {
            // Builds the line without formatLine(), which is what the test checks. Padding to ten
            // does not cut longer descriptions, and toInt() turns a NULL time into 0, shown as
            // 00:00a, so use this for days whose descriptions fit and whose times are set.
            lines << q.value(1).toString().leftJustified(10) +
                         FlightList::ArrDepText(q.value(2).toInt(), q.value(3).toInt());
            if (ids)
                ids->append(q.value(0).toInt());
        }
        db.close();
    }
    // The query ended with its block and the handle is emptied here, so nothing refers to the
    // connection when it is removed. Otherwise Qt warns that it is still in use, and the next call
    // adds the same name again.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("ref"));
    return lines;
}

int flightCount(const TestFolder &folder)
{
    // Counts the whole table, placed flights and other days included, so a write to the wrong day
    // shows up too.
    return folder.scalar(QStringLiteral("SELECT COUNT(*) FROM Flights")).toInt();
}

// An open Add a Flight dialog with its controls.
struct DialogFixture
{
    bool open(const QString &path) { return db.open(path, 100); }
    bool showActive()
    {
        dialog.show();
        dialog.activateWindow();
        return QTest::qWaitForWindowActive(&dialog);
    }
    // Finds a control by its object name. A wrong name or type gives a null pointer, so renaming a
    // control in the dialog means changing the names used here.
    template <typename W> W *child(const char *name)
    {
        return dialog.findChild<W *>(QLatin1String(name));
    }
    // Fills the entries with real key presses; empty texts are left alone.
    void fill(int dayDowns, const QString &description, const QString &arrive,
              const QString &depart, const QString &notes = {})
    {
        // Entry 0 is the prompt, so n presses choose kSampleDay + n - 1: 3 presses give 46365, and
        // 0 leaves the prompt standing.
        auto *date = child<QComboBox>("cbFlightDate");
        for (int i = 0; i < dayDowns; ++i)
            QTest::keyClick(date, Qt::Key_Down);
        typeInto(child<QLineEdit>("txtDescription"), description);
        // The typed text makes the box jump to the matching entry, so it must be spelled as
        // TimeListText() writes it, "9:00am" and not "09:00a".
        if (!arrive.isEmpty())
            QTest::keyClicks(child<QComboBox>("cbArrive"), arrive);
        if (!depart.isEmpty())
            QTest::keyClicks(child<QComboBox>("cbDepart"), depart);
        if (!notes.isEmpty()) {
            auto *edit = child<QPlainTextEdit>("txtNotes");
            edit->setFocus();
            typeInto(edit, notes);
        }
    }
    // Uses the mouse because Enter on this button is meant to do nothing, as
    // tabOrderFocusEnterAndEscape() checks.
    void save() { QTest::mouseClick(child<QPushButton>("cmdSave"), Qt::LeftButton); }

    // Declared in the order of use, as in ListFixture. The dialog is therefore constructed before
    // a test can call open(), on a session whose database is not open yet.
    Database db;
    PlanSession session{db};
    ScriptedMessageBoxes boxes;
    frmFlight dialog{kSampleDay, session, boxes, nullptr};
};

} // namespace

// Qt Test runs the private slots. One whose name ends in _data only supplies rows, and the slot of
// the same name without the ending then runs once for each of them, starting with a new fixture
// and folder where it uses them.
class TestFlights : public QObject
{
    Q_OBJECT

private slots:
    void arrDepText_data();
    void arrDepText();
    void lineText_data();
    void lineText();
    void listFontIsFixedPitch();

    void loadsUnscheduledFlightsOfDay();
    void loadKeepsOnlyArrivalDayAndUnscheduled();
    void dayWithoutFlightsSaysSoAtEachLoad();
    void unreadableFlightsAreReported();
    void deleteCommandFollowsListEvents();
    void deleteCommandFollowsEverySelectionKey_data();
    void deleteCommandFollowsEverySelectionKey();
    void pressStartsDragOfSelectedFlight();
    void deleteSelectedFlight_data();
    void deleteSelectedFlight();
    void deletingEveryLineShowsNoMessage();
    void lockedDatabaseKeepsLineOnDelete();

    void timeListText_data();
    void timeListText();
    void dialogLayoutAndLists();
    void dialogOpensInTheMiddleOfTheScreen();
    void tabOrderFocusEnterAndEscape();
    void validation_data();
    void validation();
    void storesTextsExactly_data();
    void storesTextsExactly();
    void addFlightReloadsOnlyForShownDay_data();
    void addFlightReloadsOnlyForShownDay();
    void lockedDatabaseKeepsDialogOpen();
};

// Minutes count from midnight, so 545 is 9 * 60 + 5. The rows sit where the 12-hour form changes:
// the hour after midnight stays 00, noon is 12 with a p, and 780, an hour later, falls back to 01.
void TestFlights::arrDepText_data()
{
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("text");
    QTest::newRow("midnight") << 0 << "00:00a";
    QTest::newRow("0:30") << 30 << "00:30a";
    QTest::newRow("9:05") << 545 << "09:05a";
    QTest::newRow("10:30") << 630 << "10:30a";
    QTest::newRow("11:59 am") << 719 << "11:59a";
    QTest::newRow("noon") << 720 << "12:00p";
    QTest::newRow("12:59 pm") << 779 << "12:59p";
    QTest::newRow("1 pm") << 780 << "01:00p";
    QTest::newRow("11 pm") << 1380 << "11:00p";
}

void TestFlights::arrDepText()
{
    QFETCH(int, minute);
    QFETCH(QString, text);
    // The minute is tried once in each position, against a fixed time in the other, so a mix-up of
    // arrival and departure would be caught.
    QCOMPARE(FlightList::ArrDepText(minute, 630), "Arr:" + text + " Dep:10:30a");
    QCOMPARE(FlightList::ArrDepText(545, minute), "Arr:09:05a Dep:" + text);
}

void TestFlights::lineText_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<std::optional<int>>("arrival");
    QTest::addColumn<std::optional<int>>("departure");
    QTest::addColumn<QString>("line");
    const std::optional<int> none;
    // "XY 12" has five characters and gets five blanks, which puts "Arr:" in the eleventh column
    // whatever the description's length.
    QTest::newRow("XY 12") << "XY 12" << std::optional(545) << std::optional(630)
                           << "XY 12     Arr:09:05a Dep:10:30a";
    QTest::newRow("ten characters") << "ABCDEFGHIJ" << std::optional(720) << std::optional(780)
                                    << "ABCDEFGHIJArr:12:00p Dep:01:00p";
    QTest::newRow("empty") << "" << std::optional(0) << std::optional(30)
                           << "          Arr:00:00a Dep:00:30a";
    QTest::newRow("too long is cut") << "ABCDEFGHIJKLM" << std::optional(545) << std::optional(630)
                                     << "ABCDEFGHIJArr:09:05a Dep:10:30a";
    // A missing time is written as dashes plus a blank where the a or p would stand. It takes six
    // characters like a real time, so the columns still line up.
    QTest::newRow("times missing") << "N1" << none << none << "N1        Arr:--:--  Dep:--:-- ";
}

void TestFlights::lineText()
{
    QFETCH(QString, description);
    QFETCH(std::optional<int>, arrival);
    QFETCH(std::optional<int>, departure);
    QFETCH(QString, line);
    QCOMPARE(FlightList::formatLine(description, arrival, departure), line);
    // Ten characters for the description and 21 for the times: "Arr:" and "Dep:" with six
    // characters each, and a blank between them.
    QCOMPARE(line.size(), 31);
}

void TestFlights::listFontIsFixedPitch()
{
    // QFontInfo describes the font really found on the machine, not the one asked for. The lines
    // are aligned with blanks alone, so a proportional font would break the columns.
    QVERIFY(QFontInfo(FlightList::listFont()).fixedPitch());
    QListWidget list;
    QAction action;
    Database db;
    PlanSession session(db);
    ScriptedMessageBoxes boxes;
    FlightList flights(list, action, session, boxes, nullptr);
    // Constructing the FlightList has to be enough to set the font: nothing was loaded and the
    // database was not even opened.
    QVERIFY(QFontInfo(list.font()).fixedPitch());
}

void TestFlights::loadsUnscheduledFlightsOfDay()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QList<int> ids;
    const QStringList expected = expectedLines(folder, kSampleDay, &ids);
    // Guards the comparisons that follow. expectedLines() returns an empty list when it cannot
    // open the file, and two empty lists would compare equal.
    QCOMPARE(expected.size(), 7);
    QVERIFY(f.flights.LoadList(f.day));
    QCOMPARE(f.lines(), expected);
    QCOMPARE(f.lines().first(), QStringLiteral("AF 4804   Arr:07:10a Dep:08:10a"));
    // Two flights could have the same text, so the id behind each line is compared as well.
    // Deleting and dragging go by that id.
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(f.flights.flightIdAt(i), std::optional<int>(ids.at(i)));
    QCOMPARE(f.flights.selectedIndex(), -1);
    QCOMPARE(f.flights.selectedFlightId(), std::nullopt);
    QCOMPARE(f.boxes.count(), 0);

    // Another day replaces the lines.
    f.day = kSampleDay + 2;
    QVERIFY(f.flights.LoadList(f.day));
    QCOMPARE(f.lines(), expectedLines(folder, kSampleDay + 2));
}

void TestFlights::loadKeepsOnlyArrivalDayAndUnscheduled()
{
    TestFolder folder;
    QVERIFY(folder.installEmptySchema());
    // One flight for each case. Flight 2 has a timebar id other than 0 and flight 3 arrives the
    // day before, though it leaves on the shown day; neither may be listed. The others have a
    // missing description, missing times, or a description that is just ten characters or longer.
    QVERIFY(folder.runSql(QStringLiteral(
        "INSERT INTO System VALUES (0, 46363);"
        "INSERT INTO Flights VALUES (1, 'LATE', '', 46363, 900, 46363, 960, 0);"
        "INSERT INTO Flights VALUES (2, 'PLACED', '', 46363, 500, 46363, 560, 7);"
        "INSERT INTO Flights VALUES (3, 'YESTERDAY', '', 46362, 1300, 46363, 400, 0);"
        "INSERT INTO Flights VALUES (4, 'ABCDEFGHIJ', '', 46363, 720, 46363, 780, 0);"
        "INSERT INTO Flights VALUES (5, NULL, NULL, 46363, 545, 46363, 630, 0);"
        "INSERT INTO Flights VALUES (6, 'NOTIMES', '', 46363, NULL, 46363, NULL, 0);"
        "INSERT INTO Flights VALUES (7, 'OVERLONG-DESC', '', 46363, 0, 46363, 30, 0);")));
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.flights.LoadList(f.day));
    // The order is by arrival: NULL first, as SQLite sorts it, then minutes 0, 545, 720 and 900.
    // The insertion order is different, so a list that did not sort would fail.
    QCOMPARE(f.lines(), QStringList({
                            "NOTIMES   Arr:--:--  Dep:--:-- ",
                            "OVERLONG-DArr:00:00a Dep:00:30a",
                            "          Arr:09:05a Dep:10:30a",
                            "ABCDEFGHIJArr:12:00p Dep:01:00p",
                            "LATE      Arr:03:00p Dep:04:00p",
                        }));
    QCOMPARE(f.flights.flightIdAt(2), std::optional<int>(5));
    // Five lines have the indexes 0 to 4, so 5 is the first one past the end and must give no id.
    QCOMPARE(f.flights.flightIdAt(5), std::nullopt);
}

void TestFlights::dayWithoutFlightsSaysSoAtEachLoad()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.flights.LoadList(f.day));
    f.day = kSampleDay + kDayWithoutFlights;
    // An empty day is a successful load, not an error: LoadList() returns true and the message is
    // the only sign. The first load, of a day with flights, adds no box, hence the count of 2
    // after two empty loads.
    QVERIFY(f.flights.LoadList(f.day));
    QCOMPARE(f.flights.count(), 0);
    QVERIFY(f.flights.LoadList(f.day));
    QCOMPARE(f.boxes.count(), 2);
    const QString expected =
        "There were no unscheduled flights found for " + daynumbers::dayText(f.day);
    for (const ScriptedMessageBoxes::Box &box : f.boxes.boxes()) {
        QCOMPARE(box.text, expected);
        QCOMPARE(box.title, QApplication::applicationName());
        QCOMPARE(box.buttons, MessageBoxes::Buttons::Ok);
    }
    QVERIFY(expected.endsWith(daynumbers::dayText(kSampleDay + kDayWithoutFlights)));
}

void TestFlights::unreadableFlightsAreReported()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    // The table is dropped before the file is opened. Opening still succeeds, so the failure first
    // appears when LoadList() runs its query.
    QVERIFY(folder.runSql(QStringLiteral("DROP TABLE Flights;")));
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(!f.flights.LoadList(f.day));
    QCOMPARE(f.flights.count(), 0);
    QCOMPARE(f.boxes.count(), 1);
    QVERIFY2(f.boxes.texts().first().startsWith(
                 "The unscheduled flights could not be read from the database.\n\n"),
             qPrintable(f.boxes.texts().first()));
    // The database's own error text must follow the program's sentence, so that the user can pass
    // on the cause.
    QVERIFY(f.boxes.texts().first().contains("no such table"));
}

void TestFlights::deleteCommandFollowsListEvents()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QVERIFY(f.flights.LoadList(f.day));
    // Loading alone leaves the command as the fixture set it, disabled.
    QVERIFY(!f.deleteFlight.isEnabled());

    f.press(2); // a click picks the line and enables the command
    QCOMPARE(f.flights.selectedIndex(), 2);
    QVERIFY(f.deleteFlight.isEnabled());
    f.other.setFocus(); // losing the focus keeps it while a line is selected
    QVERIFY(f.deleteFlight.isEnabled());

    QVERIFY(f.flights.LoadList(f.day)); // a reload selects nothing, changes nothing
    QCOMPARE(f.flights.selectedIndex(), -1);
    QVERIFY(f.deleteFlight.isEnabled());
    f.list.setFocus(); // gaining the focus with nothing selected disables it
    QVERIFY(f.list.hasFocus());
    QVERIFY(!f.deleteFlight.isEnabled());

    QTest::keyClick(&f.list, Qt::Key_Down); // the first arrow selects the first line
    QVERIFY(f.deleteFlight.isEnabled());
    QCOMPARE(f.flights.selectedIndex(), 0);
    QTest::keyClick(&f.list, Qt::Key_Down);
    QCOMPARE(f.flights.selectedIndex(), 1);
    QTest::keyClick(&f.list, Qt::Key_Up);
    QCOMPARE(f.flights.selectedIndex(), 0);

    // Other keys change nothing; an arrow in an empty list still enables.
    f.day = kSampleDay + kDayWithoutFlights;
    QVERIFY(f.flights.LoadList(f.day));
    // The command was still enabled from the arrow keys, since a reload does not touch it. Losing
    // the focus with nothing selected is what turns it off here.
    f.other.setFocus();
    QVERIFY(!f.deleteFlight.isEnabled());
    f.list.setFocus();
    QTest::keyClick(&f.list, Qt::Key_A);
    QVERIFY(!f.deleteFlight.isEnabled());
    QTest::keyClick(&f.list, Qt::Key_Up);
    QVERIFY(f.deleteFlight.isEnabled());
    // The arrow enabled the command although the empty list has nothing to select, so
    // deleteSelectedFlight() has to cope with being called without a flight.
    f.flights.deleteSelectedFlight(); // nothing selected: no question asked
    QCOMPARE(f.boxes.count(), 1);     // only the day's no-flights message
}

void TestFlights::deleteCommandFollowsEverySelectionKey_data()
{
    // A row has either a key or a typed text. Key 0 means that the text is typed instead, to use
    // the list's search by first letters; "AF" finds a line such as "AF 4804".
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Home") << int(Qt::Key_Home) << QString();
    QTest::newRow("End") << int(Qt::Key_End) << QString();
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << QString();
    QTest::newRow("type-ahead") << 0 << QStringLiteral("AF");
}

// Whatever key selects a line, the command follows at once, without waiting
// for the focus to move.
void TestFlights::deleteCommandFollowsEverySelectionKey()
{
    QFETCH(int, key);
    QFETCH(QString, typed);
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QVERIFY(f.flights.LoadList(f.day));
    f.list.setFocus();
    QVERIFY(!f.deleteFlight.isEnabled());
    if (key)
        QTest::keyClick(&f.list, Qt::Key(key));
    else
        QTest::keyClicks(&f.list, typed);
    // Which line was selected depends on the key and does not matter here. That the list still has
    // the focus does: it shows that no focus change updated the command.
    QVERIFY(f.flights.selectedIndex() >= 0);
    QVERIFY(f.list.hasFocus());
    QVERIFY(f.deleteFlight.isEnabled());
}

void TestFlights::pressStartsDragOfSelectedFlight()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QVERIFY(f.flights.LoadList(f.day));

    // The left button first selects the line and then starts the drag, so the drag carries the
    // line just pressed and not the previous selection.
    f.press(3);
    QCOMPARE(f.drags, 1);
    QCOMPARE(f.dragId, f.flights.flightIdAt(3));
    QCOMPARE(f.dragData, QByteArray::number(*f.flights.flightIdAt(3)));
    // The drag shows the aircraft picture itself, not the one drawn in its
    // place when the picture cannot be read.
    QVERIFY(QFile::exists(pictures::aircraft()));
    // The expected picture is drawn at the size the drag used, because toImage() compares pixel by
    // pixel and two sizes would never match.
    const QPixmap aircraft = QIcon(pictures::aircraft()).pixmap(f.dragPixmap.size());
    QVERIFY(!aircraft.isNull());
    QCOMPARE(f.dragPixmap.toImage(), aircraft.toImage());

    // Other buttons drag too, but keep the line selected before.
    f.press(5, Qt::RightButton);
    QCOMPARE(f.drags, 2);
    QCOMPARE(f.flights.selectedIndex(), 3);
    QCOMPARE(f.dragId, f.flights.flightIdAt(3));
    f.press(-1, Qt::MiddleButton); // below the lines
    QCOMPARE(f.drags, 3);
    QCOMPARE(f.dragId, f.flights.flightIdAt(3));

    // Without a selected line the drag carries no flight.
    QVERIFY(f.flights.LoadList(f.day));
    f.press(1, Qt::RightButton);
    QCOMPARE(f.drags, 4);
    QCOMPARE(f.dragId, std::nullopt);
}

void TestFlights::deleteSelectedFlight_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK deletes") << true;
    QTest::newRow("Cancel keeps") << false;
}

void TestFlights::deleteSelectedFlight()
{
    QFETCH(bool, confirm);
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QVERIFY(f.flights.LoadList(f.day));
    const QStringList before = f.lines();
    // Both the count and the id are taken before the deletion. Afterwards the selection is gone
    // and the id could no longer be asked for.
    const int flights = flightCount(folder);
    f.press(2);
    const int id = *f.flights.selectedFlightId();
    // The answer has to be queued beforehand, since the question is asked and answered inside
    // deleteSelectedFlight().
    f.boxes.answerNext(confirm ? MessageBoxes::Answer::Ok : MessageBoxes::Answer::Cancel);
    f.flights.deleteSelectedFlight();

    QCOMPARE(f.boxes.count(), 1);
    const ScriptedMessageBoxes::Box box = f.boxes.boxes().first();
    QCOMPARE(box.text, QStringLiteral("Please Confirm Delete Flight ..."));
    QCOMPARE(box.title, QStringLiteral("Confirm Delete"));
    QCOMPARE(box.buttons, MessageBoxes::Buttons::OkCancel);

    QStringList after = before;
    if (confirm)
        after.removeAt(2);
    QCOMPARE(f.lines(), after);
    QCOMPARE(flightCount(folder), confirm ? flights - 1 : flights);
    // The total alone would also fit if the wrong flight had gone, so the row is looked up by the
    // id that was selected.
    QCOMPARE(
        folder.scalar(QStringLiteral("SELECT COUNT(*) FROM Flights WHERE FlightID = %1").arg(id))
            .toInt(),
        confirm ? 0 : 1);
    QCOMPARE(f.flights.selectedIndex(), confirm ? -1 : 2);

    // Again without picking a line: after a deletion nothing is asked.
    if (confirm) {
        f.flights.deleteSelectedFlight();
        QCOMPARE(f.boxes.count(), 1);
        QCOMPARE(flightCount(folder), flights - 1);
    }
}

void TestFlights::deletingEveryLineShowsNoMessage()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QVERIFY(f.flights.LoadList(f.day));
    const int lines = f.flights.count();
    // No answer is queued, so this relies on the scripted boxes answering OK by themselves. With
    // Cancel the line would stay and the loop would not end. Taking the last line each time keeps
    // the index valid as the list shrinks.
    while (f.flights.count() > 0) {
        f.press(f.flights.count() - 1);
        f.flights.deleteSelectedFlight();
    }
    // The message about a day without flights belongs to LoadList(). If deleting the last line
    // showed it too, there would be one box more than there were lines.
    QCOMPARE(f.boxes.count(), lines); // the confirmations only
    QCOMPARE(expectedLines(folder, kSampleDay), QStringList());
}

void TestFlights::lockedDatabaseKeepsLineOnDelete()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QVERIFY(f.flights.LoadList(f.day));
    const QStringList before = f.lines();
    f.press(1);
    // Taken after the loading and the click, so that only the deletion meets the lock.
    ForeignWriteLock other(folder.databasePath());
    QVERIFY(other.held());
    // The list reports the failed deletion through the session, and it is the window's part to
    // load the day again. ListFixture connects nothing to the signal, so the test only counts it.
    QSignalSpy reload(&f.session, &PlanSession::dayShown);
    f.flights.deleteSelectedFlight();
    QVERIFY(other.release());

    QCOMPARE(reload.count(), 1); // the window loads the day again
    // The first box is the confirmation, the second the error, which is why the last text is
    // examined.
    QCOMPARE(f.boxes.count(), 2);
    const QString text = f.boxes.texts().last();
    QVERIFY2(text.startsWith("The flight could not be deleted.\n\n"), qPrintable(text));
    QVERIFY2(text.contains("locked"), qPrintable(text));
    QCOMPARE(f.lines(), before);
    QCOMPARE(expectedLines(folder, kSampleDay), before);
}

// This form differs from ArrDepText(): the hour has no leading zero and am or pm is written out,
// so 420 is "7:00am" here. The tests type these texts into the dialog's time boxes.
void TestFlights::timeListText_data()
{
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("text");
    QTest::newRow("7:00") << 420 << "7:00am";
    QTest::newRow("7:01") << 421 << "7:01am";
    QTest::newRow("11:45") << 705 << "11:45am";
    QTest::newRow("11:59") << 719 << "11:59am";
    QTest::newRow("noon") << 720 << "12:00pm";
    QTest::newRow("12:59") << 779 << "12:59pm";
    QTest::newRow("1 pm") << 780 << "1:00pm";
    QTest::newRow("10:50 pm") << 1370 << "10:50pm";
    QTest::newRow("11 pm") << 1380 << "11:00pm";
}

void TestFlights::timeListText()
{
    QFETCH(int, minute);
    QFETCH(QString, text);
    QCOMPARE(frmFlight::TimeListText(minute), text);
}

void TestFlights::dialogOpensInTheMiddleOfTheScreen()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    QWidget owner;
    owner.setGeometry(10, 10, 300, 200); // far from the middle of the screen
    owner.show();
    Database db;
    QVERIFY(db.open(folder.databasePath(), 100));
    PlanSession session(db);
    ScriptedMessageBoxes boxes;
    frmFlight dialog(kSampleDay, session, boxes, &owner);
    dialog.show();
    // Until the window is on the screen its position may still change, so the geometry is read
    // only after this.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint middle = owner.screen()->availableGeometry().center();
    // The distance is the horizontal and vertical offsets added together. Four pixels leave room
    // for rounding, while a dialog centred on its owner in the corner would be far off.
    QVERIFY2((dialog.geometry().center() - middle).manhattanLength() <= 4,
             qPrintable(QStringLiteral("dialog at %1,%2")
                            .arg(dialog.geometry().center().x())
                            .arg(dialog.geometry().center().y())));
}

void TestFlights::dialogLayoutAndLists()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    DialogFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Add a Flight"));
    QCOMPARE(QAccessible::queryAccessibleInterface(&f.dialog)->text(QAccessible::Name),
             QStringLiteral("Add a Flight"));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog, so the fixed
    // positions below hold.
    QCOMPARE(f.dialog.minimumSize(), QSize(368, 213));
    QCOMPARE(f.dialog.maximumSize(), QSize(368, 213));

    // Left, top, width and height of each control in twips. QRect serves here only to hold the
    // four numbers; toPixels() converts them before they are compared with the real geometry.
    const struct
    {
        const char *name;
        QRect twips;
    } placed[] = {
        {"cbFlightDate", {525, 240, 3645, 315}}, {"txtDescription", {1050, 690, 1470, 285}},
        {"cbArrive", {1305, 1125, 1290, 315}},   {"cbDepart", {4065, 1170, 1290, 315}},
        {"txtNotes", {570, 1635, 4890, 975}},    {"cmdCancel", {3150, 2685, 1065, 420}},
        {"cmdSave", {4380, 2700, 1065, 420}}};
    for (const auto &control : placed) {
        QWidget *widget = f.child<QWidget>(control.name);
        QVERIFY2(widget, control.name);
        QCOMPARE(widget->geometry(),
                 twips::toPixels(control.twips.x(), control.twips.y(), control.twips.width(),
                                 control.twips.height()));
    }
    const QStringList captions = {"Description", "Arrive at Gate", "Depart Gate", "Notes", "Date"};
    // The labels are numbered from 1 and the captions from 0, so Label1 is "Description" and
    // Label5 is "Date".
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(f.child<QLabel>(qPrintable(QStringLiteral("Label%1").arg(i + 1)))->text(),
                 captions.at(i));
    // Ten is also the width of the description in a line of the list, so a description typed here
    // is shown there in full.
    QCOMPARE(f.child<QLineEdit>("txtDescription")->maxLength(), 10);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in another
    // control would then press one of them.
    for (const char *name : {"cmdCancel", "cmdSave"}) {
        auto *button = f.child<QPushButton>(name);
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
    QCOMPARE(f.child<QPushButton>("cmdCancel")->text(), QStringLiteral("&Cancel"));
    QCOMPARE(f.child<QPushButton>("cmdSave")->text(), QStringLiteral("&Save"));
    auto *notes = f.child<QPlainTextEdit>("txtNotes");
    QCOMPARE(notes->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(notes->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(notes->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    auto *date = f.child<QComboBox>("cbFlightDate");
    QVERIFY(!date->isEditable());
    // The prompt and fourteen days. The day number is kept as the entry's data, so entry 1 holds
    // 46363 and entry 14 holds 46376.
    QCOMPARE(date->count(), 15);
    QCOMPARE(date->currentText(), QStringLiteral("Please select date"));
    for (int k = 0; k < 14; ++k) {
        QCOMPARE(date->itemText(k + 1), daynumbers::dayText(kSampleDay + k));
        QCOMPARE(date->itemData(k + 1).toInt(), kSampleDay + k);
    }
    for (const char *name : {"cbArrive", "cbDepart"}) {
        auto *times = f.child<QComboBox>(name);
        // The prompt and one entry for each minute from 420 to 1380, both included: 1380 - 420 + 1
        // is 961, which is also the index of the last one.
        QCOMPARE(times->count(), 962);
        QCOMPARE(times->currentText(), QStringLiteral("Select"));
        QCOMPARE(times->itemText(1), QStringLiteral("7:00am"));
        QCOMPARE(times->itemData(1).toInt(), 420);
        QCOMPARE(times->itemText(961), QStringLiteral("11:00pm"));
        QCOMPARE(times->itemData(961).toInt(), 1380);
    }
}

void TestFlights::tabOrderFocusEnterAndEscape()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    const int flights = flightCount(folder);
    DialogFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cbFlightDate"));
    QStringList order;
    // Tab is sent to whatever has the focus at that moment, so seven presses pass through all the
    // controls and end on the first again. It also shows that Tab leaves the notes instead of
    // being typed into them.
    for (int i = 0; i < 7; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, QStringList({"cbFlightDate", "txtDescription", "cbArrive", "cbDepart",
                                 "txtNotes", "cmdCancel", "cmdSave"}));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cbFlightDate"));

    // With valid entries, Enter on Save and Escape anywhere do nothing.
    f.fill(1, QStringLiteral("AB1"), QStringLiteral("9:00am"), QStringLiteral("10:00am"));
    auto *save = f.child<QPushButton>("cmdSave");
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Return);
    QTest::keyClick(save, Qt::Key_Enter);
    QTest::keyClick(save, Qt::Key_Escape);
    // A plain QDialog is rejected by Escape, wherever the focus is, so a text field is tried as
    // well as the button.
    QTest::keyClick(f.child<QLineEdit>("txtDescription"), Qt::Key_Escape);
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(f.boxes.count(), 0);
    QCOMPARE(flightCount(folder), flights);

    // The close box closes without saving.
    QVERIFY(f.dialog.close());
    QCOMPARE(f.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(flightCount(folder), flights);
    QVERIFY(!f.dialog.savedDay());
}

void TestFlights::validation_data()
{
    QTest::addColumn<int>("dayDowns");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("arrive");
    QTest::addColumn<QString>("depart");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Shared by four rows, as the dialog uses the same message for a departure that is equal,
    // earlier, or less than ten minutes later.
    const QString tooEarly = "Departure time cannot be equal to or before arrival time!";
    // Each row breaks one rule and keeps the other entries valid, so the message can be put down
    // to that rule. The focus column names the control the user is sent back to.
    QTest::newRow("nothing chosen") << 0 << "AB1"
                                    << "9:00am"
                                    << "10:00am"
                                    << "Please select a flight date!"
                                    << "cbFlightDate";
    QTest::newRow("blank description") << 1 << "   "
                                       << "9:00am"
                                       << "10:00am"
                                       << "Please enter a description!"
                                       << "txtDescription";
    QTest::newRow("no arrival") << 1 << "AB1"
                                << ""
                                << "10:00am"
                                << "Please select an Arrival time!"
                                << "cbArrive";
    QTest::newRow("no departure") << 1 << "AB1"
                                  << "9:00am"
                                  << ""
                                  << "Please select a Departure time!"
                                  << "cbDepart";
    QTest::newRow("equal") << 14 << "AB1"
                           << "9:00am"
                           << "9:00am" << tooEarly << "cbDepart";
    QTest::newRow("before") << 1 << "AB1"
                            << "9:00am"
                            << "8:55am" << tooEarly << "cbDepart";
    // 9:09am is 549, nine minutes after 540, and is refused. storesTextsExactly() saves 9:10am, so
    // ten minutes is the shortest stay accepted.
    QTest::newRow("nine minutes") << 1 << "AB1"
                                  << "9:00am"
                                  << "9:09am" << tooEarly << "cbDepart";
    // 10:51pm is 1371 and the list ends at 1380, so even the last departure is only nine minutes
    // later. 10:50pm is the latest arrival that can be saved.
    QTest::newRow("after 10:50pm") << 1 << "AB1"
                                   << "10:51pm"
                                   << "11:00pm" << tooEarly << "cbDepart";
}

void TestFlights::validation()
{
    QFETCH(int, dayDowns);
    QFETCH(QString, description);
    QFETCH(QString, arrive);
    QFETCH(QString, depart);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestFolder folder;
    QVERIFY(folder.installSample());
    const int flights = flightCount(folder);
    DialogFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    f.fill(dayDowns, description, arrive, depart);
    // Makes sure that the typing reached the intended entry. Otherwise a row could get its message
    // for the wrong reason.
    if (!arrive.isEmpty())
        QCOMPARE(f.child<QComboBox>("cbArrive")->currentText(), arrive);
    if (!depart.isEmpty())
        QCOMPARE(f.child<QComboBox>("cbDepart")->currentText(), depart);

    QString focusAtBox;
    QString departAtBox;
    // Focus and departure are read while the box is being shown, because the dialog must have set
    // both before the user sees the message, not after closing it.
    f.boxes.onShow = [&](const ScriptedMessageBoxes::Box &) {
        focusAtBox = QApplication::focusWidget()->objectName();
        departAtBox = f.child<QComboBox>("cbDepart")->currentText();
    };
    f.save();
    QCOMPARE(f.boxes.texts(), QStringList(message));
    QCOMPARE(f.boxes.boxes().first().title, QStringLiteral("Data Entry Error"));
    QCOMPARE(f.boxes.boxes().first().buttons, MessageBoxes::Buttons::Ok);
    QCOMPARE(focusAtBox, focus);
    // Only the message about the order of the times begins with this word; the one for a missing
    // departure begins with "Please". After the former the departure goes back to its prompt and
    // must be chosen again.
    if (message.startsWith("Departure"))
        QCOMPARE(departAtBox, QStringLiteral("Select"));
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(flightCount(folder), flights);
}

void TestFlights::storesTextsExactly_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("notes");
    QTest::newRow("quotes") << "\"Q\" 'x'"
                            << "it's \"fine\"";
    QTest::newRow("O'Brien") << "O'Brien"
                             << "Mr O'Brien; see desk";
    QTest::newRow("statement-like") << "--;DROP"
                                    << "'); DROP TABLE Flights; --";
    QTest::newRow("Zurich") << QString::fromUtf8("Zürich") << QString::fromUtf8("Zürich Flughafen");
    QTest::newRow("Beijing") << QString::fromUtf8("北京 CA1") << QString::fromUtf8("北京首都");
    // Blanks around a description are stored as typed, although validation() shows that a
    // description of blanks alone is refused.
    QTest::newRow("blanks kept") << "  AB1  "
                                 << "  ";
    QTest::newRow("several lines") << "ML1"
                                   << "line one\nline two\n\nend";
    QTest::newRow("pack separator") << "A*/B"
                                    << "x*/y";
    // QPlainTextEdit::toPlainText() turns a no-break space into an ordinary one, so the notes of
    // this row come back unchanged only if the dialog reads them another way.
    QTest::newRow("no-break space")
        << QString::fromUtf8("A\u00a0B") << QString::fromUtf8("c\u00a0d");
    QTest::newRow("empty notes") << "E1"
                                 << "";
    // The field stops at ten characters and drops the K, which is why the test compares with
    // left(10).
    QTest::newRow("eleven typed, ten kept") << "ABCDEFGHIJK"
                                            << "x";
}

void TestFlights::storesTextsExactly()
{
    QFETCH(QString, description);
    QFETCH(QString, notes);
    TestFolder folder;
    QVERIFY(folder.installSample());
    DialogFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    // Three presses choose the third day, 46365, and 9:10am is the earliest departure allowed for
    // 9:00am.
    f.fill(3, description, QStringLiteral("9:00am"), QStringLiteral("9:10am"), notes);
    f.save();
    QCOMPARE(f.boxes.count(), 0);
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.dialog.savedDay(), std::optional<int>(kSampleDay + 2));

    // The new flight is taken to be the one with the highest id, which holds because the test
    // saves just one.
    const QString last = QStringLiteral("FROM Flights WHERE FlightID = (SELECT MAX(FlightID) FROM "
                                        "Flights)");
    QCOMPARE(folder.scalar("SELECT FlightDescription " + last).toString(), description.left(10));
    QCOMPARE(folder.scalar("SELECT FlightNotes " + last).toString(), notes);
    // A NULL would also read as an empty string in the comparison above, so empty notes need this
    // check to show that they are stored as an empty text.
    QVERIFY(!folder.scalar("SELECT FlightNotes " + last).isNull());
    QCOMPARE(folder.scalar("SELECT FlightGateInDate " + last).toInt(), kSampleDay + 2);
    QCOMPARE(folder.scalar("SELECT FlightGateOutDate " + last).toInt(), kSampleDay + 2);
    QCOMPARE(folder.scalar("SELECT FlightGateInTime " + last).toInt(), 540);
    QCOMPARE(folder.scalar("SELECT FlightGateOutTime " + last).toInt(), 550);
    // A timebar id of 0 marks the flight as unscheduled, which is what makes it appear in the
    // list.
    QCOMPARE(folder.scalar("SELECT FlightTimebarID " + last).toInt(), 0);
}

void TestFlights::addFlightReloadsOnlyForShownDay_data()
{
    QTest::addColumn<int>("dayDowns");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("shown day") << 1 << false;
    QTest::newRow("another day") << 2 << false;
    QTest::newRow("cancelled") << 1 << true;
}

void TestFlights::addFlightReloadsOnlyForShownDay()
{
    QFETCH(int, dayDowns);
    QFETCH(bool, cancel);
    TestFolder folder;
    QVERIFY(folder.installSample());
    const int flights = flightCount(folder);
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QVERIFY(f.flights.LoadList(f.day));
    const QStringList before = f.lines();
    f.press(3);

    bool driven = false;
    // Must exist before addFlight() is called, because that call does not return until the dialog
    // is closed, and the callback is what closes it.
    ModalDriver driver([&](QDialog &opened, int) {
        auto *dialog = qobject_cast<frmFlight *>(&opened);
        // A dialog of another kind is closed so that the test can go on; driven then stays false
        // and the check after addFlight() fails.
        if (!dialog) {
            opened.reject();
            return;
        }
        auto *date = dialog->findChild<QComboBox *>(QStringLiteral("cbFlightDate"));
        for (int i = 0; i < dayDowns; ++i)
            QTest::keyClick(date, Qt::Key_Down);
        typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("txtDescription")),
                 QStringLiteral("NEW1"));
        QTest::keyClicks(dialog->findChild<QComboBox *>(QStringLiteral("cbArrive")),
                         QStringLiteral("12:00pm"));
        QTest::keyClicks(dialog->findChild<QComboBox *>(QStringLiteral("cbDepart")),
                         QStringLiteral("12:30pm"));
        // Set before the click, once the entries are made, so that it tells a dialog that was
        // worked from one that did not open.
        driven = true;
        QTest::mouseClick(dialog->findChild<QPushButton *>(cancel ? QStringLiteral("cmdCancel")
                                                                  : QStringLiteral("cmdSave")),
                          Qt::LeftButton);
    });
    addFlight(&f.window, kSampleDay, f.day, f.flights, f.session, f.boxes);
    QVERIFY(driven);
    QCOMPARE(f.boxes.count(), 0);

    QCOMPARE(flightCount(folder), cancel ? flights : flights + 1);
    if (dayDowns == 1 && !cancel) {
        // Reloaded: the new flight in arrival order, nothing selected.
        QStringList after = before;
        // Noon, minute 720, sorts behind the first two sample flights, so the new line gets index
        // 2.
        after.insert(2, QStringLiteral("NEW1      Arr:12:00p Dep:12:30p"));
        QCOMPARE(f.lines(), after);
        QCOMPARE(f.flights.selectedIndex(), -1);
    } else {
        QCOMPARE(f.lines(), before);
        QCOMPARE(f.flights.selectedIndex(), 3);
    }
    // The list shows nothing of a flight saved for another day, so the file is asked for it. Two
    // presses chose the day after the first.
    if (dayDowns == 2)
        QVERIFY(expectedLines(folder, kSampleDay + 1)
                    .contains(QStringLiteral("NEW1      Arr:12:00p Dep:12:30p")));
}

void TestFlights::lockedDatabaseKeepsDialogOpen()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    const int flights = flightCount(folder);
    DialogFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    // The entries are made before the lock is taken, so the lock can affect nothing but the
    // saving.
    f.fill(1, QStringLiteral("AB1"), QStringLiteral("9:00am"), QStringLiteral("10:00am"),
           QStringLiteral("n"));
    ForeignWriteLock other(folder.databasePath());
    QVERIFY(other.held());
    f.save();
    QVERIFY(other.release());
    QCOMPARE(f.boxes.count(), 1);
    const QString text = f.boxes.texts().first();
    QVERIFY2(text.startsWith("The flight could not be saved.\n\n"), qPrintable(text));
    QVERIFY2(text.contains("locked"), qPrintable(text));
    QVERIFY(f.dialog.isVisible());
    // A day is reported only after a successful save, so a failed one must leave it unset or the
    // caller would reload for nothing.
    QVERIFY(!f.dialog.savedDay());
    QCOMPARE(flightCount(folder), flights);

    // Once the lock is gone the same entries save.
    f.save();
    QCOMPARE(f.boxes.count(), 1);
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(flightCount(folder), flights + 1);
}

QTEST_MAIN(TestFlights)
#include "tst_flights.moc"
