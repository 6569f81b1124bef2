/*
 * Drives frmFlight with simulated keys and clicks and checks the result from outside. A database
 * test installs the sample into its own TestFolder, opens the dialog or the list window through a
 * fixture, fills the entries and saves or cancels. It then compares three things: the message
 * boxes that ScriptedMessageBoxes recorded, the state the dialog was left in (visible, result,
 * savedDay), and the rows read back through the folder. Where a refusal, a cancel or a stray key
 * must store nothing, the flight count is taken before the dialog opens and compared at the end.
 */
#include "desktop/twips.h"
#include "flights/addflight.h"
#include "flightsfixture.h"
#include "foreignwritelock.h"
#include "modaldriver.h"
#include "texts/daynumbers.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// The Add a Flight dialog: its layout and lists, the keyboard, what it
// refuses, what it stores, and the list it reloads.

namespace {

// The date list offers the fortnight from the sample's first day, the time
// lists every minute from 7:00 am to 11:00 pm, each after its prompt.
void checkDateAndTimeLists(DialogFixture &f)
{
    // A failing check in this helper returns only from the helper, and the calling test runs on.
    // It is therefore the last call in dialogLayoutAndLists, where nothing after it depends on the
    // lists being right.
    auto *date = f.child<QComboBox>("cbFlightDate");
    QVERIFY(!date->isEditable());
    // Fourteen days and the prompt at index 0. The day k days after the first is at index k + 1,
    // so pressing Down n times from the prompt selects kSampleDay + n - 1. The tests that count
    // Downs rely on this.
    QCOMPARE(date->count(), 15);
    QCOMPARE(date->currentText(), QStringLiteral("Please select date"));
    for (int k = 0; k < 14; ++k) {
        QCOMPARE(date->itemText(k + 1), daynumbers::dayText(kSampleDay + k));
        QCOMPARE(date->itemData(k + 1).toInt(), kSampleDay + k);
    }
    for (const char *name : {"cbArrive", "cbDepart"}) {
        auto *times = f.child<QComboBox>(name);
        // Minutes 420 to 1380 inclusive are 961 entries, and the prompt makes 962. The item data
        // is the minute of the day, so index i holds 419 + i: index 1 gives 420 and index 961
        // gives 1380.
        QCOMPARE(times->count(), 962);
        QCOMPARE(times->currentText(), QStringLiteral("Select"));
        QCOMPARE(times->itemText(1), QStringLiteral("7:00am"));
        QCOMPARE(times->itemData(1).toInt(), 420);
        QCOMPARE(times->itemText(961), QStringLiteral("11:00pm"));
        QCOMPARE(times->itemData(961).toInt(), 1380);
    }
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data is not a test itself: it
// runs before the slot of the same name and fills the table whose rows that test is repeated for.
// The two names must stay matched, or QFETCH finds no data.
class TestFlightsDialog : public QObject
{
    Q_OBJECT

private slots:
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
    void storesWhatGateRulesAsk_data();
    void storesWhatGateRulesAsk();
    void refusesASizeBeyondF_data();
    void refusesASizeBeyondF();
};

// The rows sit where the twelve-hour text changes. 719 is the last am minute, 720 must read
// 12:00pm, 779 still shows hour 12, and 780 starts again at 1:00pm. 420 and 1380 are the two ends
// of the time lists.
void TestFlightsDialog::timeListText_data()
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

void TestFlightsDialog::timeListText()
{
    QFETCH(int, minute);
    QFETCH(QString, text);
    QCOMPARE(frmFlight::TimeListText(minute), text);
}

// Builds the dialog by hand instead of using DialogFixture, because it needs an owner window
// placed in a corner. QDialog by default centres itself over its parent, so with the owner near
// the top left a dialog that kept this default would land far from the middle and fail.
void TestFlightsDialog::dialogOpensInTheMiddleOfTheScreen()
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
    // Locals are destroyed in reverse order, so the dialog goes before the session, the boxes and
    // the owner it was given. Keep it declared after them.
    frmFlight dialog(kSampleDay, session, boxes, &owner);
    dialog.show();
    // The position is read only once the window is exposed, since a dialog is placed as part of
    // being shown.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint middle = owner.screen()->availableGeometry().center();
    // manhattanLength adds the horizontal and vertical distances, so the two together may be off
    // by 4 pixels. That leaves room for rounding in the two centres and for little else.
    QVERIFY2((dialog.geometry().center() - middle).manhattanLength() <= 4,
             qPrintable(QStringLiteral("dialog at %1,%2")
                            .arg(dialog.geometry().center().x())
                            .arg(dialog.geometry().center().y())));
}

void TestFlightsDialog::dialogLayoutAndLists()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    DialogFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Add a Flight"));
    QCOMPARE(QAccessible::queryAccessibleInterface(&f.dialog)->text(QAccessible::Name),
             QStringLiteral("Add a Flight"));
    // The designed 368 by 213 pixels, and the band of the rules' entries below.
    QCOMPARE(f.dialog.minimumSize(), QSize(368, 278));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog, which the fixed
    // control positions below depend on.
    QCOMPARE(f.dialog.maximumSize(), QSize(368, 278));

    // Positions are given as x, y, width and height in twips and converted by twips::toPixels
    // before they are compared, so the table keeps the design's units. The last four entries, from
    // txtAircraft on, make up the added band.
    const struct
    {
        const char *name;
        QRect twips;
    } placed[] = {
        {"cbFlightDate", {525, 240, 3645, 315}},     {"txtDescription", {1050, 690, 1470, 285}},
        {"cbArrive", {1305, 1125, 1290, 315}},       {"cbDepart", {4065, 1170, 1290, 315}},
        {"txtNotes", {570, 1635, 4890, 975}},        {"cmdCancel", {3150, 2685, 1065, 420}},
        {"cmdSave", {4380, 2700, 1065, 420}},        {"txtAircraft", {1305, 3285, 1290, 285}},
        {"txtSize", {4065, 3285, 1290, 285}},        {"cbArrivalKind", {1305, 3705, 1290, 315}},
        {"cbDepartureKind", {4065, 3705, 1290, 315}}};
    for (const auto &control : placed) {
        QWidget *widget = f.child<QWidget>(control.name);
        // Stops with the control's name when it is not found, before the next line would use a
        // null pointer.
        QVERIFY2(widget, control.name);
        QCOMPARE(widget->geometry(),
                 twips::toPixels(control.twips.x(), control.twips.y(), control.twips.width(),
                                 control.twips.height()));
    }
    const QStringList captions = {"Description", "Arrive at Gate", "Depart Gate", "Notes", "Date"};
    // The labels are numbered from 1 and the list from 0, so Label1 must read Description and
    // Label5 must read Date. The pointer from qPrintable lives only until the end of the full
    // expression, so it has to be used inside the call.
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(f.child<QLabel>(qPrintable(QStringLiteral("Label%1").arg(i + 1)))->text(),
                 captions.at(i));
    // The limit behind the row in storesTextsExactly_data that types eleven characters and expects
    // ten.
    QCOMPARE(f.child<QLineEdit>("txtDescription")->maxLength(), 10);
    // A push button inside a QDialog is autoDefault unless told otherwise, and Enter would then
    // press it. Both properties must be off for Enter to do nothing, which
    // tabOrderFocusEnterAndEscape checks with real keys.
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

    checkDateAndTimeLists(f);
}

// Walks the focus once round the dialog, then shows that neither Enter nor Escape saves or closes
// it, and last that the close box counts as a rejection.
void TestFlightsDialog::tabOrderFocusEnterAndEscape()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    const int flights = flightCount(folder);
    DialogFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cbFlightDate"));
    QStringList order;
    // Eleven names are noted, each before its Tab, so the eleventh Tab must bring the focus back
    // to the first entry. A QPlainTextEdit by default takes Tab as text, so getting from txtNotes
    // to cmdCancel also shows that the notes entry passes Tab on.
    for (int i = 0; i < 11; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The designed order, then the rules' entries.
    QCOMPARE(order, QStringList({"cbFlightDate", "txtDescription", "cbArrive", "cbDepart",
                                 "txtNotes", "cmdCancel", "cmdSave", "txtAircraft", "txtSize",
                                 "cbArrivalKind", "cbDepartureKind"}));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cbFlightDate"));

    // With valid entries, Enter on Save and Escape anywhere do nothing.
    f.fill(1, QStringLiteral("AB1"), QStringLiteral("9:00am"), QStringLiteral("10:00am"));
    auto *save = f.child<QPushButton>("cmdSave");
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Return);
    QTest::keyClick(save, Qt::Key_Enter);
    // QDialog rejects itself on Escape by default, so the dialog has to suppress that. The key is
    // tried on a button and in a line edit because an entry that does not use it hands it on to
    // the dialog.
    QTest::keyClick(save, Qt::Key_Escape);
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

// Each row breaks one rule and keeps the other entries valid, so the expected message can come
// from one check only. dayDowns counts Down presses from the prompt: 0 leaves no date chosen, 14
// takes the last day offered.
void TestFlightsDialog::validation_data()
{
    QTest::addColumn<int>("dayDowns");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("arrive");
    QTest::addColumn<QString>("depart");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString tooEarly = "Departure time cannot be equal to or before arrival time!";
    QTest::newRow("nothing chosen") << 0 << "AB1"
                                    << "9:00am"
                                    << "10:00am"
                                    << "Please select a flight date!"
                                    << "cbFlightDate";
    // Three blanks count as no description, although storesTextsExactly shows that blanks around a
    // real description are stored as typed.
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
    // A departure must be at least ten minutes after the arrival. 9:00am to 9:09am is 540 to 549
    // and is refused with the same message as an earlier time; 9:10am, minute 550, is accepted in
    // storesTextsExactly.
    QTest::newRow("nine minutes") << 1 << "AB1"
                                  << "9:00am"
                                  << "9:09am" << tooEarly << "cbDepart";
    // 10:51pm is minute 1371, so the earliest valid departure would be 1381, past the list's last
    // entry of 1380. 10:50pm is thus the latest arrival that can be saved, and even the last
    // departure offered is refused here.
    QTest::newRow("after 10:50pm") << 1 << "AB1"
                                   << "10:51pm"
                                   << "11:00pm" << tooEarly << "cbDepart";
}

void TestFlightsDialog::validation()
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
    // Confirms that the typed text picked exactly this entry. With a neighbouring minute selected
    // instead, the refusal below could come for another reason than the row intends. An empty text
    // means the list was left on its prompt, so there is nothing to compare.
    if (!arrive.isEmpty())
        QCOMPARE(f.child<QComboBox>("cbArrive")->currentText(), arrive);
    if (!depart.isEmpty())
        QCOMPARE(f.child<QComboBox>("cbDepart")->currentText(), depart);

    QString focusAtBox;
    QString departAtBox;
    // Focus and departure are noted while the box is up, since the dialog must already have moved
    // the focus to the faulty entry before it shows the message. Looking only after the save would
    // not show that order.
    f.boxes.onShow = [&](const ScriptedMessageBoxes::Box &) {
        focusAtBox = QApplication::focusWidget()->objectName();
        departAtBox = f.child<QComboBox>("cbDepart")->currentText();
    };
    f.save();
    // Comparing the whole list requires exactly one box, so checking ends at the first fault. It
    // also guards the calls to first() below, because a mismatch leaves the test here.
    QCOMPARE(f.boxes.texts(), QStringList(message));
    QCOMPARE(f.boxes.boxes().first().title, QStringLiteral("Data Entry Error"));
    QCOMPARE(f.boxes.boxes().first().buttons, MessageBoxes::Buttons::Ok);
    QCOMPARE(focusAtBox, focus);
    // A departure that is too early is also cleared back to the prompt before the box appears. The
    // message for a missing departure starts with "Please" and does not come this way.
    if (message.startsWith("Departure"))
        QCOMPARE(departAtBox, QStringLiteral("Select"));
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(flightCount(folder), flights);
}

// Texts that are easily damaged on their way to the database: quotes and SQL fragments that would
// break a statement pasted together from text, characters outside ASCII, outer blanks and line
// breaks.
void TestFlightsDialog::storesTextsExactly_data()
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
    QTest::newRow("blanks kept") << "  AB1  "
                                 << "  ";
    // Qt keeps paragraphs apart with its own separator inside a text document, so the notes must
    // reach the database with plain newlines, the empty line included.
    QTest::newRow("several lines") << "ML1"
                                   << "line one\nline two\n\nend";
    QTest::newRow("pack separator") << "A*/B"
                                    << "x*/y";
    // QPlainTextEdit::toPlainText turns a no-break space into an ordinary one, so notes read that
    // way would fail this row.
    QTest::newRow("no-break space")
        << QString::fromUtf8("A\u00a0B") << QString::fromUtf8("c\u00a0d");
    QTest::newRow("empty notes") << "E1"
                                 << "";
    QTest::newRow("eleven typed, ten kept") << "ABCDEFGHIJK"
                                            << "x";
}

// Saves one flight with the row's texts and reads every stored column back from the newest row,
// the one with the highest FlightID.
void TestFlightsDialog::storesTextsExactly()
{
    QFETCH(QString, description);
    QFETCH(QString, notes);
    TestFolder folder;
    QVERIFY(folder.installSample());
    DialogFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    // Three Downs from the prompt select kSampleDay + 2. The times are minutes 540 and 550, the
    // smallest gap the dialog accepts.
    f.fill(3, description, QStringLiteral("9:00am"), QStringLiteral("9:10am"), notes);
    f.save();
    QCOMPARE(f.boxes.count(), 0);
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.dialog.savedDay(), std::optional<int>(kSampleDay + 2));

    const QString last = QStringLiteral("FROM Flights WHERE FlightID = (SELECT MAX(FlightID) FROM "
                                        "Flights)");
    // left(10) cuts the expected text as the entry does: ABCDEFGHIJK is stored as ABCDEFGHIJ.
    // Shorter descriptions pass through unchanged.
    QCOMPARE(folder.scalar("SELECT FlightDescription " + last).toString(), description.left(10));
    QCOMPARE(folder.scalar("SELECT FlightNotes " + last).toString(), notes);
    // Empty notes are stored as an empty text and not as NULL. The comparison above cannot tell
    // the two apart, because a null value also converts to an empty string.
    QVERIFY(!folder.scalar("SELECT FlightNotes " + last).isNull());
    QCOMPARE(folder.scalar("SELECT FlightGateInDate " + last).toInt(), kSampleDay + 2);
    QCOMPARE(folder.scalar("SELECT FlightGateOutDate " + last).toInt(), kSampleDay + 2);
    QCOMPARE(folder.scalar("SELECT FlightGateInTime " + last).toInt(), 540);
    QCOMPARE(folder.scalar("SELECT FlightGateOutTime " + last).toInt(), 550);
    QCOMPARE(folder.scalar("SELECT FlightTimebarID " + last).toInt(), 0);
}

void TestFlightsDialog::addFlightReloadsOnlyForShownDay_data()
{
    QTest::addColumn<int>("dayDowns");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("shown day") << 1 << false;
    QTest::newRow("another day") << 2 << false;
    QTest::newRow("cancelled") << 1 << true;
}

// Runs addFlight from the list window. The list may be reloaded only when a flight was saved for
// the day it shows; after a cancel, or a save for another day, it must stay as it was.
void TestFlightsDialog::addFlightReloadsOnlyForShownDay()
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
    // The selection is the witness for a reload, because LoadList leaves nothing selected.
    // Unchanged lines alone would prove nothing: reloading the shown day after a save for another
    // day gives the same lines.
    f.press(3);

    bool driven = false;
    // addFlight does not return until its dialog is closed, so the driver has to be set up before
    // the call and works the dialog from inside it.
    ModalDriver driver([&](QDialog &opened, int) {
        auto *dialog = qobject_cast<frmFlight *>(&opened);
        // An unexpected dialog is rejected so that it closes and the call can return. The test
        // then fails on driven instead of waiting for good.
        if (!dialog) {
            opened.reject();
            return;
        }
        auto *date = dialog->findChild<QComboBox *>(QStringLiteral("cbFlightDate"));
        // One Down picks kSampleDay, the day on show, and two pick the day after.
        for (int i = 0; i < dayDowns; ++i)
            QTest::keyClick(date, Qt::Key_Down);
        typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("txtDescription")),
                 QStringLiteral("NEW1"));
        QTest::keyClicks(dialog->findChild<QComboBox *>(QStringLiteral("cbArrive")),
                         QStringLiteral("12:00pm"));
        QTest::keyClicks(dialog->findChild<QComboBox *>(QStringLiteral("cbDepart")),
                         QStringLiteral("12:30pm"));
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
        // The new noon arrival belongs third among the sample's lines, hence index 2. A line pads
        // the description to ten characters and drops the m of am and pm.
        after.insert(2, QStringLiteral("NEW1      Arr:12:00p Dep:12:30p"));
        QCOMPARE(f.lines(), after);
        QCOMPARE(f.flights.selectedIndex(), -1);
    } else {
        QCOMPARE(f.lines(), before);
        QCOMPARE(f.flights.selectedIndex(), 3);
    }
    // The shown list cannot reveal a flight saved for the next day, so the line is looked for
    // among that day's expected lines.
    if (dayDowns == 2)
        QVERIFY(expectedLines(folder, kSampleDay + 1)
                    .contains(QStringLiteral("NEW1      Arr:12:00p Dep:12:30p")));
}

// A save that fails in the database must leave the dialog open with its entries intact, so that
// the user can simply try again.
void TestFlightsDialog::lockedDatabaseKeepsDialogOpen()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    const int flights = flightCount(folder);
    DialogFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    f.fill(1, QStringLiteral("AB1"), QStringLiteral("9:00am"), QStringLiteral("10:00am"),
           QStringLiteral("n"));
    // The lock is taken only after the dialog is open and filled, so it is the save that meets it.
    // It is released before the checks, so that the flights can be counted and the second save can
    // go through.
    ForeignWriteLock other(folder.databasePath());
    QVERIFY(other.held());
    f.save();
    QVERIFY(other.release());
    QCOMPARE(f.boxes.count(), 1);
    const QString text = f.boxes.texts().first();
    QVERIFY2(text.startsWith("The flight could not be saved.\n\n"), qPrintable(text));
    QVERIFY2(text.contains("locked"), qPrintable(text));
    QVERIFY(f.dialog.isVisible());
    QVERIFY(!f.dialog.savedDay());
    QCOMPARE(flightCount(folder), flights);

    // Once the lock is gone the same entries save.
    f.save();
    // Still the one box from the failed attempt: the second save raised none, and nothing had to
    // be typed again.
    QCOMPARE(f.boxes.count(), 1);
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(flightCount(folder), flights + 1);
}

// stored holds what the flight's own row keeps, effectiveSize what FlightSizes reports for it. For
// B77W alone they differ: FlightSize stays NULL while the effective size is E. An entered size
// wins over the type, so B77W with c gives C.
void TestFlightsDialog::storesWhatGateRulesAsk_data()
{
    QTest::addColumn<QString>("aircraft");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("arrivalDowns"); // 0 blank, 1 domestic, 2 international
    QTest::addColumn<int>("departureDowns");
    QTest::addColumn<QString>("stored"); // aircraft, size, arrival, departure
    QTest::addColumn<QString>("effectiveSize");
    QTest::newRow("all left blank") << ""
                                    << "" << 0 << 0 << "NULL NULL NULL NULL"
                                    << "NULL";
    // The type's code counts while the size is blank.
    QTest::newRow("type only") << " B77W "
                               << "" << 0 << 0 << "B77W NULL NULL NULL"
                               << "E";
    // Outer blanks are dropped from both entries, but only the size is put in capitals: " c " is
    // stored as C, while a320 below keeps its small letter.
    QTest::newRow("size over the type") << "B77W"
                                        << " c " << 0 << 0 << "B77W C NULL NULL"
                                        << "C";
    QTest::newRow("kinds") << ""
                           << "" << 1 << 2 << "NULL NULL D I"
                           << "NULL";
    QTest::newRow("everything") << "a320"
                                << "F" << 2 << 1 << "a320 F I D"
                                << "F";
}

// The rules' entries are stored with the flight; each left blank is none.
void TestFlightsDialog::storesWhatGateRulesAsk()
{
    QFETCH(QString, aircraft);
    QFETCH(QString, size);
    QFETCH(int, arrivalDowns);
    QFETCH(int, departureDowns);
    QFETCH(QString, stored);
    QFETCH(QString, effectiveSize);
    TestFolder folder;
    QVERIFY(folder.installSample());
    DialogFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    f.fill(1, QStringLiteral("R1"), QStringLiteral("9:00am"), QStringLiteral("9:30am"));
    typeInto(f.child<QLineEdit>("txtAircraft"), aircraft);
    typeInto(f.child<QLineEdit>("txtSize"), size);
    const QList<QPair<const char *, int>> kinds = {{"cbArrivalKind", arrivalDowns},
                                                   {"cbDepartureKind", departureDowns}};
    // Each kind list starts on its blank entry, so the number of Downs is the choice itself: 0
    // stores NULL, 1 stores D and 2 stores I.
    for (const auto &[name, downs] : kinds) {
        auto *box = f.child<QComboBox>(name);
        QVERIFY(!box->isEditable());
        box->setFocus();
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(box, Qt::Key_Down);
    }
    f.save();
    QCOMPARE(f.boxes.texts(), QStringList());
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));

    const QString last = QStringLiteral(" FROM Flights WHERE FlightID = (SELECT MAX(FlightID) "
                                        "FROM Flights)");
    QStringList columns;
    for (const char *column :
         {"FlightAircraft", "FlightSize", "FlightArrivalKind", "FlightDepartureKind"}) {
        const QVariant value =
            folder.scalar(QStringLiteral("SELECT ") + QLatin1String(column) + last);
        // A null is spelled out so that one comparison covers all four columns and still tells
        // NULL from an empty text, which would leave nothing between the blanks.
        columns << (value.isNull() ? QStringLiteral("NULL") : value.toString());
    }
    QCOMPARE(columns.join(u' '), stored);
    // Confirms that the highest FlightID is the flight just saved and not one from the sample.
    QCOMPARE(folder.scalar("SELECT FlightDescription" + last).toString(), QStringLiteral("R1"));
    const QVariant effective = folder.scalar(
        "SELECT Size FROM FlightSizes WHERE FlightID = (SELECT MAX(FlightID) FROM Flights)");
    QCOMPARE(effective.isNull() ? QStringLiteral("NULL") : effective.toString(), effectiveSize);
}

// G is the first letter past the range, CD is two letters that would each be valid alone, and 4 is
// a single character that is no letter.
void TestFlightsDialog::refusesASizeBeyondF_data()
{
    QTest::addColumn<QString>("size");
    QTest::newRow("G") << "G";
    QTest::newRow("two letters") << "CD";
    QTest::newRow("a digit") << "4";
}

// A bad size is told after the designed checks, with its entry focused;
// nothing is stored and the dialog stays.
void TestFlightsDialog::refusesASizeBeyondF()
{
    QFETCH(QString, size);
    TestFolder folder;
    QVERIFY(folder.installSample());
    const int flights = flightCount(folder);
    DialogFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    // The other entries are all valid, so the size is the only thing left to refuse.
    f.fill(1, QStringLiteral("R1"), QStringLiteral("9:00am"), QStringLiteral("9:30am"));
    typeInto(f.child<QLineEdit>("txtSize"), size);
    QString focusAtBox;
    f.boxes.onShow = [&](const ScriptedMessageBoxes::Box &) {
        focusAtBox = QApplication::focusWidget()->objectName();
    };
    f.save();
    QCOMPARE(f.boxes.texts(),
             QStringList{"The size must be a code letter from A to F, or left blank."});
    QCOMPARE(f.boxes.boxes().first().title, QStringLiteral("Data Entry Error"));
    QCOMPARE(focusAtBox, QStringLiteral("txtSize"));
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(flightCount(folder), flights);
}

// Supplies main, which creates the application object and runs the tests. The moc file is included
// after it because the class with Q_OBJECT is defined in this source file, and the generated code
// needs that definition first.
QTEST_MAIN(TestFlightsDialog)
#include "tst_flights_dialog.moc"
