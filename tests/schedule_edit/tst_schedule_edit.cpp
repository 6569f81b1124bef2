// Schedule editing through the real main window: the mouse on the schedule
// and on the lists, the flight picker, and the database file read back after
// every operation.

#include "app/frmmain.h"
#include "db/database.h"
#include "desktop/documentopener.h"
#include "desktop/twips.h"
#include "flights/flightlist.h"
#include "foreignwritelock.h"
#include "listclick.h"
#include "mainwindowfixture.h"
#include "modaldriver.h"
#include "mousedrag.h"
#include "orvalis/orvalis.h"
#include "platform/clock.h"
#include "schedule_edit/frmselectflight.h"
#include "texts/daynumbers.h"

#include <QAccessible>
#include <QAction>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Bar dates in the database are stored as day numbers, so the expected day is computed once here
// and compared with TimeBarStartDate and TimebarEndDate directly. It is also spliced into the SQL
// that stands in for another program, which puts those bars on the day the window shows.
const int kToday = daynumbers::fromDate(QDate(2026, 12, 14));
const QString kConflict = QStringLiteral("Conflicts with another aircraft!");

// The sample's first day, as the tests use it:
//   gate 1 (A01): bars 515-570 (id 18), 665-785 (id 30), ...
//   gate 2 (A02): one bar, 705-740 (id 36, flight 38 "KL 3797", notes)
//   gate 11 (B03): one bar, 960-1020 (id 60)
//   unscheduled: 7 flights, first AF 4804 (id 12, 430-490), then BA 7791
//   (id 36, 690-735), ...
constexpr int kUnscheduledCount = 7;

// Every row the program changes in the two edited tables is logged, so a
// test can tell how many writes an operation made, and which.
const QString kChangeLog =
    QStringLiteral("CREATE TABLE EditLog (What TEXT);"
                   "CREATE TRIGGER LogBarInsert AFTER INSERT ON TimeBars "
                   "BEGIN INSERT INTO EditLog VALUES ('insert bar'); END;"
                   "CREATE TRIGGER LogBarUpdate AFTER UPDATE ON TimeBars "
                   "BEGIN INSERT INTO EditLog VALUES ('update bar'); END;"
                   "CREATE TRIGGER LogBarDelete AFTER DELETE ON TimeBars "
                   "BEGIN INSERT INTO EditLog VALUES ('delete bar'); END;"
                   "CREATE TRIGGER LogFlightUpdate AFTER UPDATE ON Flights "
                   "BEGIN INSERT INTO EditLog VALUES ('update flight'); END;");

// A bar's place on the screen and in the database.
struct BarPlace
{
    // The zeros double as the "not found" value: shownBar() returns a default BarPlace when no bar
    // has the key, and since no test expects gate 0, a lost bar fails the comparison instead of
    // matching by chance.
    int gate = 0;
    int start = 0;
    int end = 0;
    // QCOMPARE needs an equality operator. The defaulted one compares gate, start and end
    // together, so one check covers the whole place of a bar.
    friend bool operator==(const BarPlace &, const BarPlace &) = default;
};

// QCOMPARE finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as BarPlace. A mismatch then prints as "gate 2, 480-540" instead of without values.
// The returned buffer is heap memory that QtTest deletes after printing.
char *toString(const BarPlace &p)
{
    return QTest::toString(QStringLiteral("gate %1, %2-%3").arg(p.gate).arg(p.start).arg(p.end));
}

// The real main window on a fresh copy of the sample, started on 14 December
// 2026 (the sample moved a week on to that day).
struct Screen : MainWindowFixture
{
    Screen() { windowSize = QSize(1400, 1000); }

    // Prepares the database file first and opens the window second, so the program loads rows that
    // moreSql has already changed. Any failing step returns false, which is why the tests wrap the
    // call in QVERIFY.
    bool start(const QString &moreSql = {})
    {
        // The order matters: the triggers can only be created once the sample's tables exist.
        // moreSql runs after the triggers and in the same batch, so its own changes to TimeBars or
        // Flights are logged too, and the clearLog() at the end of start() has to remove them.
        if (!folder.installSample() || !folder.runSql(kChangeLog + moreSql))
            return false;
        if (!MainWindowFixture::start(false))
            return false;
        // Presses on the list select a line but run no real drag: one would
        // wait for the mouse in a loop of its own.
        window->flights().setDragRunner([](QDrag &) {});
        // Messages shown during the start are dropped and the log is emptied, so that a test's
        // counts of boxes and writes begin at zero and cover only its own operation.
        boxes.clear();
        return clearLog();
    }

    Orvalis &view() const { return window->Orvalis1(); }
    QWidget *viewport() const { return view().viewport(); }
    QListWidget &list() const { return window->listFlights(); }

    QVariant scalar(const QString &sql) const { return folder.scalar(sql); }
    // Despite its name it serves for every integer read, ids, minutes and day numbers as well as
    // COUNT(*). QVariant::toInt() gives 0 for NULL or for text that is not a number, so an
    // expected 0 does not tell a stored zero from a NULL.
    int count(const QString &sql) const { return scalar(sql).toInt(); }
    // The writes since the last clearLog(), in order: "insert bar,update flight".
    QString log() const
    {
        // The inner SELECT puts the rows in the order they were inserted before they are joined
        // with commas. GROUP_CONCAT over no rows is NULL, which COALESCE turns into an empty
        // string, so "nothing was written" can be tested by comparing with QString().
        return scalar(QStringLiteral("SELECT COALESCE(GROUP_CONCAT(What, ','), '') FROM "
                                     "(SELECT What FROM EditLog ORDER BY rowid)"))
            .toString();
    }
    bool clearLog() const { return folder.runSql(QStringLiteral("DELETE FROM EditLog;")); }

    BarPlace storedBar(int timeBarId) const
    {
        // The tail starts with a space because it is appended straight after a column name. Going
        // by id and not by gate lets a test follow a bar that has moved to another gate.
        const QString where = QStringLiteral(" FROM TimeBars WHERE TimeBarID = %1").arg(timeBarId);
        return {count(QStringLiteral("SELECT GateID") + where),
                count(QStringLiteral("SELECT TimebarStartTime") + where),
                count(QStringLiteral("SELECT TimebarEndTime") + where)};
    }
    int barCount() const { return count(QStringLiteral("SELECT COUNT(*) FROM TimeBars")); }

    int rowOfGate(int gateId) const
    {
        // Heading rows carry item data as well, so they are skipped by their flag before the data
        // is compared with a gate id. The helpers below pass the result on without checking it, so
        // a test must name a gate that the schedule shows.
        for (int row = 0; row < view().itemCount(); ++row) {
            if (!view().ItemFlagA(row) && view().ItemData(row) == gateId)
                return row;
        }
        return -1;
    }
    int headingRow() const
    {
        // Gives the first heading only. The drop test needs a row where nothing can be placed, and
        // any heading does for that.
        for (int row = 0; row < view().itemCount(); ++row) {
            if (view().ItemFlagA(row))
                return row;
        }
        return -1;
    }
    // The bar of a gate that starts at the minute; -1 when there is none.
    int barAt(int gateId, int start) const
    {
        // Only an exact start matches, so after a move the bar has to be asked for by its new
        // start. For gate 2 before any change, 705 finds bar 0 and 480 gives -1, which the cancel
        // test uses to show that a drawn bar is gone.
        const int row = rowOfGate(gateId);
        for (int bar = 0; bar < view().timeBarCount(row); ++bar) {
            if (view().BarStartTime(row, bar) == start)
                return bar;
        }
        return -1;
    }
    int barsOf(int gateId) const { return view().timeBarCount(rowOfGate(gateId)); }
    // The start of the gate's bar that flashes after a refusal; -1 when none does.
    int flashingStart(int gateId) const
    {
        // Stops at the first flashing bar. The bar is reported by its start minute and not by its
        // index, because the expected values in the tests are written as minutes.
        const int row = rowOfGate(gateId);
        for (int bar = 0; bar < view().timeBarCount(row); ++bar) {
            if (view().timeBarFlashing(row, bar))
                return view().BarStartTime(row, bar);
        }
        return -1;
    }
    QString captionAt(int gateId, int start) const
    {
        return view().TimeBarText(rowOfGate(gateId), barAt(gateId, start));
    }
    QString keyAt(int gateId, int start) const
    {
        return view().TimeBarKey(rowOfGate(gateId), barAt(gateId, start));
    }
    // Where the view shows the bar with the key; gate 0 when it shows none.
    BarPlace shownBar(const QString &key) const
    {
        // Every row is searched, since a move may have taken the bar to another gate. Keys are the
        // bar's database id with a space in front, such as " 36", so the caller must include that
        // space.
        for (int row = 0; row < view().itemCount(); ++row) {
            for (int bar = 0; bar < view().timeBarCount(row); ++bar) {
                if (view().TimeBarKey(row, bar) == key)
                    return {view().ItemData(row), view().BarStartTime(row, bar),
                            view().BarEndTime(row, bar)};
            }
        }
        return {};
    }

    // A point of the viewport in the middle of a row, at the minute.
    QPoint at(int row, int minute) const
    {
        // The horizontal place is asked of the view for its first day, so the tests can speak in
        // minutes whatever the scale in pixels. The vertical place is the centre of the row, well
        // away from its neighbours.
        const QRect r = view().rowRect(row);
        return {qRound(view().xForTime(view().StartDate(), minute)), r.center().y()};
    }
    QPoint atGate(int gateId, int minute) const { return at(rowOfGate(gateId), minute); }
    // The middle of a bar, and points just inside its two ends.
    QPoint barMiddle(int gateId, int start) const
    {
        return view().barRect(rowOfGate(gateId), barAt(gateId, start)).center();
    }
    QPoint barEnd(int gateId, int start, bool right) const
    {
        // QRect::right() is already the last pixel inside the rectangle, so subtracting one lands
        // on the last but one, and adding one to left() on the second. The press is thus certain
        // to hit the bar, yet close enough to its edge to take hold of that end and not move the
        // whole bar.
        const QRect r = view().barRect(rowOfGate(gateId), barAt(gateId, start));
        return {right ? r.right() - 1 : r.left() + 1, r.center().y()};
    }

    QStringList lines() const
    {
        // The texts are copied out, so a list taken before an operation stays as it was and can be
        // compared with the lines shown afterwards.
        QStringList out;
        for (int i = 0; i < list().count(); ++i)
            out.append(list().item(i)->text());
        return out;
    }
    void eraseMode() const
    {
        // The mode is switched through the menu action, the way a user does it, and then checked.
        // A failing QCOMPARE in a helper marks the test as failed but returns only from the
        // helper, so the calling test still runs on.
        window->menuItem(QStringLiteral("mnuScheduleErase"))->trigger();
        QCOMPARE(view().EditMode(), Orvalis::EraseMode);
    }
};

// Acts on the flight picker once it is open. The picker is modal and opens
// inside the schedule's own mouse event, so the test meets it from a timer.
ModalDriver::Act onPicker(std::function<void(frmSelectFlight &)> act)
{
    // A dialog other than the picker is rejected, so that it does not hold the test in its modal
    // loop. The act itself has to end the picker, as the tests do with Select, Cancel or close(),
    // because the mouse drag that opened it does not return before then.
    return [act = std::move(act)](QDialog &dialog, int) {
        if (auto *picker = qobject_cast<frmSelectFlight *>(&dialog))
            act(*picker);
        else
            dialog.reject();
    };
}

} // namespace

// Lets a BarPlace be stored in a test data column and fetched back with QFETCH. The macro
// specialises a Qt template and so has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(BarPlace)

class TestScheduleEdit : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the slots in the order declared here, and a slot whose name ends in _data
    // supplies the rows for the test of the same name, which then runs once for each row. Every
    // test builds its own Screen on the stack, so none depends on what an earlier one wrote.
    void drawThenSelectStoresTheBarWithItsFlight();
    void pickerLayout();
    void drawThenCancelLeavesNothing_data();
    void drawThenCancelLeavesNothing();
    void drawnBarIsJudgedByOverlap_data();
    void drawnBarIsJudgedByOverlap();
    void pickerWithoutFlights();
    void moveWritesOnce_data();
    void moveWritesOnce();
    void refusedMoveThenAcceptedMove_data();
    void refusedMoveThenAcceptedMove();
    void eraseUnschedulesTheFlight();
    void drop_data();
    void drop();
    void tips_data();
    void tips();
    void databaseRefusals_data();
    void databaseRefusals();
    void dragOverTheScheduleTintsByTheFlightsStay();
};

// The whole path of a placed flight: a drag on free time draws a bar and opens the picker, and
// Select stores the bar and links the flight. The database is checked first and the screen second,
// each against fixed values, so an error on one side cannot hide behind the same error on the
// other.
void TestScheduleEdit::drawThenSelectStoresTheBarWithItsFlight()
{
    Screen s;
    QVERIFY(s.start());
    const QStringList linesBefore = s.lines();
    QCOMPARE(linesBefore.size(), kUnscheduledCount);
    const int barsBefore = s.barCount();

    QStringList offered;
    // Starts at -1 so that the later check for 0 also fails when the picker never opened or its
    // list had no current line.
    int selectedAtLoad = -1;
    // The driver has to exist before the drag, because dragMouse() does not return until the
    // picker has closed. What the act sees is put into locals and compared afterwards, where a
    // failing check ends the test itself.
    ModalDriver driver(onPicker([&](frmSelectFlight &picker) {
        for (int i = 0; i < picker.listFlights().count(); ++i)
            offered.append(picker.listFlights().item(i)->text());
        selectedAtLoad = picker.listFlights().currentRow();
        clickLine(picker.listFlights(), 1); // BA 7791, flight 36
        QTest::mouseClick(&picker.cmdSelectFlight(), Qt::LeftButton);
    }));
    dragMouse(s.viewport(), s.atGate(2, 480), s.atGate(2, 540));

    QVERIFY(driver.opened());
    QCOMPARE(offered, linesBefore);
    QCOMPARE(selectedAtLoad, 0);
    QCOMPARE(s.boxes.texts(), QStringList());

    // One record, linked to its flight in the same write.
    QCOMPARE(s.log(), QStringLiteral("insert bar,update flight"));
    QCOMPARE(s.barCount(), barsBefore + 1);
    // The newest bar is taken to be the one with the highest id. The count just above, exactly one
    // more than before, makes sure that there is a new bar to find.
    const int id = s.count(QStringLiteral("SELECT MAX(TimeBarID) FROM TimeBars"));
    // QString::arg() fills the lowest marker left, so the first call sets the column name and the
    // second the id.
    const QString bar = QStringLiteral("SELECT %1 FROM TimeBars WHERE TimeBarID = %2");
    QCOMPARE(s.count(bar.arg(QStringLiteral("FlightID")).arg(id)), 36);
    QCOMPARE(s.count(bar.arg(QStringLiteral("TimeBarStartDate")).arg(id)), kToday);
    QCOMPARE(s.count(bar.arg(QStringLiteral("TimebarEndDate")).arg(id)), kToday);
    QCOMPARE(s.storedBar(id), (BarPlace{2, 480, 540}));
    // The link is kept on both sides: TimeBars.FlightID names the flight and
    // Flights.FlightTimebarID names the bar. Both have to be written, because a flight whose
    // FlightTimebarID is 0 counts as unscheduled.
    QCOMPARE(s.count(QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = 36")),
             id);

    // On the screen: keyed, captioned, and the chosen line gone, only it.
    QCOMPARE(s.keyAt(2, 480), QLatin1Char(' ') + QString::number(id));
    // The caption follows from the drawn minutes: 480 is 8 hours, shown as 08:00a, 540 is 09:00a,
    // and the difference is 60 minutes.
    QCOMPARE(s.captionAt(2, 480), QStringLiteral("BA 7791 08:00a/09:00a- 60min."));
    QStringList linesAfter = linesBefore;
    linesAfter.removeAt(1);
    QCOMPARE(s.lines(), linesAfter);
    QCOMPARE(s.list().item(1)->data(Qt::UserRole).toInt(), 43); // IB 3443 moved up
}

void TestScheduleEdit::pickerLayout()
{
    Screen s;
    QVERIFY(s.start());
    // A failing check inside the act returns only from the lambda, and the test would carry on.
    // The flag is set after the last check in the act, so testing it at the end shows that all of
    // them were reached.
    bool checked = false;
    ModalDriver driver(onPicker([&](frmSelectFlight &picker) {
        QCOMPARE(picker.windowTitle(), QStringLiteral("Please select a flight"));
        QVERIFY(picker.isModal());
        QVERIFY(picker.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(picker.windowFlags() & Qt::WindowMinimizeButtonHint);
        // The controls are looked up by object name and not through the picker's accessors, so the
        // names are tested as well. findChild() gives null when a name is missing, hence the check
        // before any of them is used.
        auto *list = picker.findChild<QListWidget *>(QStringLiteral("listFlights"));
        auto *label = picker.findChild<QLabel *>(QStringLiteral("Label1"));
        auto *select = picker.findChild<QPushButton *>(QStringLiteral("cmdSelectFlight"));
        auto *cancel = picker.findChild<QPushButton *>(QStringLiteral("cmdCancelSelect"));
        QVERIFY(list && label && select && cancel);
        const auto spoken = [](QObject *o) {
            return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name);
        };
        QCOMPARE(spoken(&picker), QStringLiteral("Please select a flight"));
        QCOMPARE(spoken(list), QStringLiteral("Unscheduled flights"));
        // Positions are given in twips, 1440 to the inch, and converted when the test runs. At 96
        // dots per inch 15 twips make a pixel, so a width of 3930 would be 262 pixels.
        QCOMPARE(list->geometry(), twips::toPixels(0, 0, 3930, 7230));
        QCOMPARE(label->geometry(), twips::toPixels(3945, 705, 2445, 1125));
        QCOMPARE(select->geometry(), twips::toPixels(4335, 2280, 1605, 465));
        QCOMPARE(cancel->geometry(), twips::toPixels(4320, 2820, 1605, 465));
        QCOMPARE(label->text(), QStringLiteral("Using the up and down arrows or the mouse, please "
                                               "select a flight from the list and press the "
                                               "Select Button."));
        QVERIFY(label->wordWrap());
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pointSizeF(), 9.0);
        QVERIFY(QFontInfo(list->font()).fixedPitch());
        QCOMPARE(select->text(), QStringLiteral("&Select"));
        QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
        // In a QDialog, Enter presses the default button, and an auto-default button can become
        // the default by taking the focus. Both properties have to be off for Enter in the list to
        // press nothing.
        QVERIFY(!select->isDefault() && !select->autoDefault());
        QVERIFY(!cancel->isDefault() && !cancel->autoDefault());
        // Centred over the main window.
        const QPoint offset = picker.frameGeometry().center() - s.window->frameGeometry().center();
        // manhattanLength() adds the horizontal and vertical distances, so the two centres may
        // differ by two pixels in total, which leaves room for rounding with odd sizes. The
        // message prints the offset when it is larger.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        // Enter and Escape press neither button.
        QTest::keyClick(list, Qt::Key_Escape);
        // A plain QDialog closes on Escape, so the picker has to hold that key back. The two keys
        // go to the list, and the visibility check after them covers both.
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(picker.isVisible());
        // Resizing leaves the controls where they are.
        picker.resize(picker.width() + 200, picker.height() + 100);
        QCOMPARE(select->geometry(), twips::toPixels(4335, 2280, 1605, 465));
        QCOMPARE(list->geometry(), twips::toPixels(0, 0, 3930, 7230));
        checked = true;
        QTest::mouseClick(cancel, Qt::LeftButton);
    }));
    dragMouse(s.viewport(), s.atGate(2, 480), s.atGate(2, 540));
    QVERIFY(driver.opened());
    QVERIFY(checked);
    QCOMPARE(s.log(), QString());
}

void TestScheduleEdit::drawThenCancelLeavesNothing_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("close box") << true;
}

void TestScheduleEdit::drawThenCancelLeavesNothing()
{
    QFETCH(bool, closeBox);
    Screen s;
    QVERIFY(s.start());
    const QStringList lines = s.lines();
    // Taken from the database before the drag. The comparison after the cancel shows that the
    // drawn bar was never stored, as it existed on the screen only while the picker was open.
    const int barsBefore = s.barCount();

    ModalDriver driver(onPicker([&](frmSelectFlight &picker) {
        QCOMPARE(s.barsOf(2), 2); // the drawn bar is there while picking
        if (closeBox)
            picker.close();
        else
            QTest::mouseClick(&picker.cmdCancelSelect(), Qt::LeftButton);
    }));
    // The drag runs from 480 to 540, clear of the gate's own bar at 705-740, so no conflict can
    // keep the picker from opening.
    dragMouse(s.viewport(), s.atGate(2, 480), s.atGate(2, 540));
    QVERIFY(driver.opened());
    QCOMPARE(s.barsOf(2), 1);
    QCOMPARE(s.barAt(2, 480), -1);
    QCOMPARE(s.lines(), lines);
    QCOMPARE(s.log(), QString());
    QCOMPARE(s.barCount(), barsBefore);
    QCOMPARE(s.boxes.count(), 0);

    // The cancelled pick leaves erasing working as before.
    s.eraseMode();
    // Clicks the gate's original bar, id 36. The log was found empty just before, so the two
    // entries expected next come from this one click.
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.barMiddle(2, 705));
    QCOMPARE(s.log(), QStringLiteral("delete bar,update flight"));
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM TimeBars WHERE TimeBarID = 36")), 0);
}

void TestScheduleEdit::drawnBarIsJudgedByOverlap_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("refused");
    // Gate 2's bar runs 705-740.
    QTest::newRow("over its start") << 680 << 720 << true;
    // Neither end of the drawn bar lies inside 705-740: it starts before at 690 and ends after at
    // 760. A rule that looked only at whether the new ends fall within the old bar would let this
    // one through.
    QTest::newRow("around it") << 690 << 760 << true;
    // Starts in the very minute in which the other bar ends. Bars that only touch do not overlap,
    // so a gate can be handed from one flight to the next without a gap.
    QTest::newRow("touching its end") << 740 << 790 << false;
}

void TestScheduleEdit::drawnBarIsJudgedByOverlap()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, refused);
    Screen s;
    QVERIFY(s.start());

    // On the refused rows the picker must not open, so this act never runs there. driver.opened()
    // below therefore tells the two outcomes apart.
    ModalDriver driver(onPicker([](frmSelectFlight &picker) {
        QTest::mouseClick(&picker.cmdCancelSelect(), Qt::LeftButton);
    }));
    dragMouse(s.viewport(), s.atGate(2, from), s.atGate(2, to));

    QCOMPARE(driver.opened(), !refused);
    QCOMPARE(s.boxes.texts(), refused ? QStringList{kConflict} : QStringList());
    if (refused) {
        // first() may be used here because the comparison above has established that there is
        // exactly one message.
        QCOMPARE(s.boxes.boxes().first().title, QApplication::applicationName());
        QCOMPARE(s.boxes.boxes().first().buttons, MessageBoxes::Buttons::Ok);
    }
    // One bar is left in either case: a refused bar is discarded at once and an accepted one when
    // the picker is cancelled. The caption shows that the gate's own bar was left as it was, 705
    // being 11:45 and 740 being 12:20.
    QCOMPARE(s.barsOf(2), 1);
    QCOMPARE(s.captionAt(2, 705), QStringLiteral("KL 3797 11:45a/12:20p- 35min."));
    QCOMPARE(s.log(), QString());
    // The bar in the way flashes; a bar that was only cancelled has none.
    QCOMPARE(s.flashingStart(2), refused ? 705 : -1);
}

void TestScheduleEdit::pickerWithoutFlights()
{
    Screen s;
    // The day's unscheduled flights move to the next day.
    QVERIFY(s.start(QStringLiteral("UPDATE Flights SET FlightGateInDate = FlightGateInDate + 1 "
                                   "WHERE FlightTimebarID = 0 AND FlightGateInDate = 46363;")));
    // Guards the set-up: if the statement had moved too few flights, the picker would not be empty
    // and the checks below would test something else.
    QCOMPARE(s.list().count(), 0);
    const int barsBefore = s.barCount();

    bool stayedOpen = false;
    ModalDriver driver(onPicker([&](frmSelectFlight &picker) {
        QCOMPARE(picker.listFlights().count(), 0);
        QVERIFY(!picker.cmdSelectFlight().isEnabled());
        // A disabled button ignores the mouse, so this click alone cannot show what the handler
        // does with an empty list. The direct call on the next line does that.
        QTest::mouseClick(&picker.cmdSelectFlight(), Qt::LeftButton);
        picker.cmdSelectFlight_Click(); // even when reached another way
        // Has to be read before Cancel is clicked, while the picker can still be open. The value
        // is kept in a local and checked after the drag has returned.
        stayedOpen = picker.isVisible();
        QTest::mouseClick(&picker.cmdCancelSelect(), Qt::LeftButton);
    }));
    dragMouse(s.viewport(), s.atGate(2, 480), s.atGate(2, 540));
    QVERIFY(driver.opened());
    QVERIFY(stayedOpen);
    QCOMPARE(s.barsOf(2), 1);
    QCOMPARE(s.barCount(), barsBefore);
    QCOMPARE(s.log(), QString());
    QCOMPARE(s.boxes.count(), 0);
}

void TestScheduleEdit::moveWritesOnce_data()
{
    QTest::addColumn<QString>("grab"); // "middle", "start" or "end" of gate 2's bar
    QTest::addColumn<int>("toGate");
    // For a "middle" row only the distance from 722 counts: 782 is 60 minutes later, so 705-740
    // becomes 765-800. For "start" and "end" it is the new minute of that end itself.
    QTest::addColumn<int>("toMinute"); // where the grabbed point goes
    QTest::addColumn<BarPlace>("stored");
    QTest::addColumn<QString>("caption");
    const QString middle = QStringLiteral("middle");
    // The bar is 705-740 (KL 3797); its middle is near 722.
    QTest::newRow("later, same gate") << middle << 2 << 782 << BarPlace{2, 765, 800}
                                      << QStringLiteral("KL 3797 12:45p/01:20p- 35min.");
    QTest::newRow("other gate, same times") << middle << 11 << 722 << BarPlace{11, 705, 740}
                                            << QStringLiteral("KL 3797 11:45a/12:20p- 35min.");
    // Both directions in one drag: 752 is 30 minutes past 722, so the bar lands on gate 11 at
    // 735-770, well before that gate's own bar at 960.
    QTest::newRow("other gate and time") << middle << 11 << 752 << BarPlace{11, 735, 770}
                                         << QStringLiteral("KL 3797 12:15p/12:50p- 35min.");
    // Only the end moves, from 740 to 770. The start stays at 705, so the caption's length grows
    // from 35 to 65 minutes.
    QTest::newRow("stretch the end") << QStringLiteral("end") << 2 << 770 << BarPlace{2, 705, 770}
                                     << QStringLiteral("KL 3797 11:45a/12:50p- 65min.");
    QTest::newRow("shorten the end") << QStringLiteral("end") << 2 << 725 << BarPlace{2, 705, 725}
                                     << QStringLiteral("KL 3797 11:45a/12:05p- 20min.");
    QTest::newRow("stretch the start")
        << QStringLiteral("start") << 2 << 690 << BarPlace{2, 690, 740}
        << QStringLiteral("KL 3797 11:30a/12:20p- 50min.");
}

void TestScheduleEdit::moveWritesOnce()
{
    QFETCH(QString, grab);
    QFETCH(int, toGate);
    QFETCH(int, toMinute);
    QFETCH(BarPlace, stored);
    QFETCH(QString, caption);
    Screen s;
    QVERIFY(s.start());
    const int bars = s.barCount();

    QPoint from = s.barMiddle(2, 705);
    int grabbedMinute = 722;
    if (grab == QLatin1String("start")) {
        from = s.barEnd(2, 705, false);
        grabbedMinute = 705;
    } else if (grab == QLatin1String("end")) {
        from = s.barEnd(2, 705, true);
        grabbedMinute = 740;
    } else {
        // The exact middle of 705-740 is 722.5, and the pixel pressed may stand for another minute
        // than 722. The view is asked which minute it is, and the target is shifted by the same
        // amount: with 723 grabbed, a row that says 782 aims at 783, and the move is still 60
        // minutes.
        grabbedMinute = s.view().minuteAt(from.x());
    }
    // Moves go by whole steps of the grabbed point.
    const int target =
        grab == QLatin1String("middle") ? grabbedMinute + (toMinute - 722) : toMinute;
    QPoint to = s.atGate(toGate, target);
    // Within the same gate the mouse keeps its height, so the drag is purely horizontal.
    if (toGate == 2)
        to.setY(from.y());
    dragMouse(s.viewport(), from, to);

    QCOMPARE(s.boxes.texts(), QStringList());
    // Exactly one entry: the mouse moves along the way write nothing, and the flight's row is left
    // alone because the bar keeps its id.
    QCOMPARE(s.log(), QStringLiteral("update bar"));
    QCOMPARE(s.storedBar(36), stored);
    QCOMPARE(s.barCount(), bars);
    // The days never change with a move.
    QCOMPARE(s.count(QStringLiteral("SELECT TimeBarStartDate FROM TimeBars WHERE TimeBarID = 36")),
             kToday);
    QCOMPARE(s.count(QStringLiteral("SELECT TimebarEndDate FROM TimeBars WHERE TimeBarID = 36")),
             kToday);
    // The same expected place is required of the view and of the database, so the two cannot drift
    // apart after a move. The lookup goes by key because the gate may have changed.
    QCOMPARE(s.shownBar(QStringLiteral(" 36")), stored);
    QCOMPARE(s.captionAt(stored.gate, stored.start), caption);
}

void TestScheduleEdit::refusedMoveThenAcceptedMove_data()
{
    QTest::addColumn<int>("gate");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("grab");
    QTest::addColumn<int>("toGate");
    // A middle grab shifts both ends. In the first row 515-570 goes 120 minutes later to 635-690
    // and so runs into the bar that starts at 665.
    QTest::addColumn<int>("minutes"); // how far the grabbed point goes
    const QString middle = QStringLiteral("middle");
    // Gate 1 holds 515-570 (id 18) and 665-785 (id 30); gate 2 holds 705-740.
    QTest::newRow("later, into the next bar") << 1 << 515 << 570 << 18 << middle << 1 << 120;
    // Only the end moves here, from 570 to 670, which is 5 minutes into the bar that starts at
    // 665.
    QTest::newRow("stretched into the next bar")
        << 1 << 515 << 570 << 18 << QStringLiteral("end") << 1 << 100;
    // No change of time at all: 705-740 lies wholly inside gate 1's bar 665-785, so the change of
    // gate alone causes the conflict.
    QTest::newRow("other gate, same times, onto a bar")
        << 2 << 705 << 740 << 36 << middle << 1 << 0;
    // Twenty minutes earlier gives 685-720, still inside 665-785, so gate and time change together
    // and the move is refused.
    QTest::newRow("other gate and time, onto a bar") << 2 << 705 << 740 << 36 << middle << 1 << -20;
}

void TestScheduleEdit::refusedMoveThenAcceptedMove()
{
    QFETCH(int, gate);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, id);
    QFETCH(QString, grab);
    QFETCH(int, toGate);
    QFETCH(int, minutes);
    Screen s;
    QVERIFY(s.start());
    const QString key = QLatin1Char(' ') + QString::number(id);
    const BarPlace before{gate, start, end};

    const bool byEnd = grab == QLatin1String("end");
    QPoint from = byEnd ? s.barEnd(gate, start, true) : s.barMiddle(gate, start);
    // For an end the stored minute is used, for the middle the minute the view gives for the
    // pressed pixel. Adding the row's minutes to it makes the bar travel that far, whatever the
    // rounding at the point of the press.
    const int grabbed = byEnd ? end : s.view().minuteAt(from.x());
    QPoint to = s.atGate(toGate, grabbed + minutes);
    if (toGate == gate)
        to.setY(from.y());
    dragMouse(s.viewport(), from, to);

    QCOMPARE(s.boxes.texts(), QStringList{kConflict});
    QCOMPARE(s.log(), QString());
    QCOMPARE(s.storedBar(id), before);
    // After a refusal the bar has to be back at its old place on the screen too, not only
    // unchanged in the database.
    QCOMPARE(s.shownBar(key), before);
    // The bar it would have hit flashes: one of the target gate, not the moved one.
    const int flashing = s.flashingStart(toGate);
    QVERIFY(flashing >= 0);
    QVERIFY(s.keyAt(toGate, flashing) != key);

    // The next operation is handled afresh: one write.
    s.boxes.clear();
    from = s.barMiddle(gate, start);
    // Thirty minutes later is free for each row: 515-570 becomes 545-600, ahead of 665, and
    // 705-740 becomes 735-770 on a gate with no other bar. Had the refused move left anything
    // behind, the writes or the place would differ.
    dragMouse(s.viewport(), from, s.at(s.rowOfGate(gate), s.view().minuteAt(from.x()) + 30));
    const BarPlace moved{gate, start + 30, end + 30};
    QCOMPARE(s.boxes.texts(), QStringList());
    QCOMPARE(s.log(), QStringLiteral("update bar"));
    QCOMPARE(s.storedBar(id), moved);
    QCOMPARE(s.shownBar(key), moved);
}

void TestScheduleEdit::eraseUnschedulesTheFlight()
{
    Screen s;
    QVERIFY(s.start());
    const int bars = s.barCount();
    s.eraseMode();

    // One click erases the bar. No question is expected first, since the test ends by requiring
    // that no message box appeared.
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.barMiddle(2, 705));

    QCOMPARE(s.log(), QStringLiteral("delete bar,update flight"));
    QCOMPARE(s.barCount(), bars - 1);
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM TimeBars WHERE TimeBarID = 36")), 0);
    // Zero in FlightTimebarID marks a flight as unscheduled, and it is what brings the flight back
    // into the list.
    QCOMPARE(s.count(QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = 38")), 0);
    QCOMPARE(s.barsOf(2), 0);
    // The list is loaded afresh and shows the flight again, in arrival order.
    QCOMPARE(s.list().count(), kUnscheduledCount + 1);
    // The flight arrives at 705, after the ones at 430 and 690, so it belongs on the third line,
    // index 2. The item's user data holds the flight id.
    QCOMPARE(s.list().item(2)->data(Qt::UserRole).toInt(), 38);
    QVERIFY(s.list().item(2)->text().startsWith(QStringLiteral("KL 3797   Arr:11:45a")));
    QCOMPARE(s.boxes.count(), 0);
}

void TestScheduleEdit::drop_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("line"); // the list line dragged; -1: none selected
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QString>("message");
    // Line 0 is AF 4804 (flight 12), 60 minutes at the gate.
    QTest::newRow("free time") << QStringLiteral("gate 2 at 615") << 0 << true << QString();
    QTest::newRow("on a bar") << QStringLiteral("gate 2 at 720") << 0 << false << kConflict;
    // The drop point itself is free, but the flight's 60 minutes from 680 last until 740 and cross
    // the bar that starts at 705. The whole stay is judged, not only the minute under the mouse.
    QTest::newRow("reaching into the next bar")
        << QStringLiteral("gate 2 at 680") << 0 << false << kConflict;
    // In a "long stay" row flight 12 stays 1005 minutes at the gate.
    QTest::newRow("past midnight") << QStringLiteral("gate 2 at 615, long stay") << 0 << false
                                   << QStringLiteral("The flight's stay at the gate would run "
                                                     "past midnight. Please place it earlier in "
                                                     "the day.");
    // A drop on the labels, a heading or the ruler is ignored without a message, unlike a
    // conflict, because it names no gate and time.
    QTest::newRow("label column") << QStringLiteral("label") << 0 << false << QString();
    QTest::newRow("heading row") << QStringLiteral("heading") << 0 << false << QString();
    QTest::newRow("time ruler") << QStringLiteral("ruler") << 0 << false << QString();
    // The same point as the "free time" row, where a drop succeeds, so the missing selection is
    // the only reason left for nothing to happen.
    QTest::newRow("no line selected")
        << QStringLiteral("gate 2 at 615") << -1 << false << QString();
}

void TestScheduleEdit::drop()
{
    QFETCH(QString, where);
    QFETCH(int, line);
    QFETCH(bool, placed);
    QFETCH(QString, message);
    Screen s;
    const bool longStay = where.endsWith(QLatin1String(", long stay"));
    // Flight 12 arrives at 430, so leaving at 1435 makes its stay 1005 minutes. Dropped at 615 it
    // would last until 1620, past the 1440 minutes of the day. The suffix is read before start()
    // because it decides this statement.
    QVERIFY(s.start(longStay ? QStringLiteral("UPDATE Flights SET FlightGateOutTime = 1435 "
                                              "WHERE FlightID = 12;")
                             : QString()));
    where.remove(QStringLiteral(", long stay"));
    const QStringList lines = s.lines();
    const int bars = s.barCount();
    const int gate2Bars = s.barsOf(2);

    QPoint point;
    // The prefix "gate 2 at " is 10 characters long, so mid(10) leaves just the minute. This
    // relies on the ", long stay" suffix having been removed above.
    if (where.startsWith(QLatin1String("gate 2 at ")))
        point = s.atGate(2, where.mid(10).toInt());
    else if (where == QLatin1String("label"))
        point = QPoint(s.view().labelColumnWidth() / 2, s.atGate(2, 615).y());
    else if (where == QLatin1String("heading"))
        point = s.at(s.headingRow(), 615);
    else
        point = QPoint(s.atGate(2, 615).x(), -2); // the ruler, just above the viewport

    if (line >= 0)
        clickLine(s.list(), line);
    // The row is tested first, as currentItem() is null when there is no current line. With line
    // -1 nothing was clicked, and the list must not have selected a line by itself.
    QCOMPARE(s.list().currentRow() >= 0 && s.list().currentItem()->isSelected(), line >= 0);
    // The window system reports the drop in twips from the control's corner.
    const QPoint onControl = s.viewport()->mapTo(&s.view(), point);
    // The signal is emitted directly, so no real drag session is needed. mapTo() adds the
    // viewport's offset inside the control, since the handler counts from the control's corner and
    // not from the viewport's.
    Q_EMIT s.view().DragDrop(&s.list(), twips::fromPixels(onControl.x()),
                             twips::fromPixels(onControl.y()));

    QCOMPARE(s.boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // A conflict flashes gate 2's bar 705-740, which was in the way.
    QCOMPARE(s.flashingStart(2), message == kConflict ? 705 : -1);
    // Whatever the reason for turning a drop away, nothing may have changed: no write, no new bar
    // in the database or on the gate, and the flight still in the list.
    if (!placed) {
        QCOMPARE(s.log(), QString());
        QCOMPARE(s.barCount(), bars);
        QCOMPARE(s.barsOf(2), gate2Bars);
        QCOMPARE(s.lines(), lines);
        return;
    }
    QCOMPARE(s.log(), QStringLiteral("insert bar,update flight"));
    const int id = s.count(QStringLiteral("SELECT MAX(TimeBarID) FROM TimeBars"));
    // The drop point gives the start and the flight's stay the length: 615 plus 60 is 675, which
    // ends before the bar at 705.
    QCOMPARE(s.storedBar(id), (BarPlace{2, 615, 675}));
    QCOMPARE(s.count(QStringLiteral("SELECT FlightID FROM TimeBars WHERE TimeBarID = %1").arg(id)),
             12);
    QCOMPARE(
        s.count(
            QStringLiteral("SELECT TimeBarStartDate FROM TimeBars WHERE TimeBarID = %1").arg(id)),
        kToday);
    QCOMPARE(
        s.count(QStringLiteral("SELECT TimebarEndDate FROM TimeBars WHERE TimeBarID = %1").arg(id)),
        kToday);
    QCOMPARE(s.count(QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = 12")),
             id);
    QCOMPARE(s.keyAt(2, 615), QLatin1Char(' ') + QString::number(id));
    QCOMPARE(s.captionAt(2, 615), QStringLiteral("AF 4804 10:15a/11:15a- 60min."));
    QCOMPARE(s.lines(), lines.mid(1));
}

void TestScheduleEdit::tips_data()
{
    QTest::addColumn<int>("gate");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("tag"); // empty: the bar's own
    QTest::addColumn<QString>("tip");
    // The %1 stands for the flight's notes, which the test reads from the database, so the text of
    // the sample is not repeated here.
    QTest::newRow("with notes") << 4 << 615 << QString()
                                << QStringLiteral("SK 5814 10:15a/12:15p- 120min.\nNOTE: ") +
                                       QStringLiteral("%1");
    QTest::newRow("without notes")
        << 1 << 665 << QString() << QStringLiteral("AF 9388 11:05a/01:05p- 120min.\nNOTE: ");
    // These two rows mark the limit: a tag of exactly ten characters gives the caption and a line
    // break with nothing after it, while a shorter one gives the caption alone.
    QTest::newRow("tag of ten") << 1 << 665 << QStringLiteral("0123456789")
                                << QStringLiteral("AF 9388 11:05a/01:05p- 120min.\n");
    QTest::newRow("tag shorter than ten")
        << 1 << 665 << QStringLiteral("short") << QStringLiteral("AF 9388 11:05a/01:05p- 120min.");
}

void TestScheduleEdit::tips()
{
    QFETCH(int, gate);
    QFETCH(int, start);
    QFETCH(QString, tag);
    QFETCH(QString, tip);
    Screen s;
    QVERIFY(s.start());
    const int row = s.rowOfGate(gate);
    const int bar = s.barAt(gate, start);
    if (!tag.isEmpty())
        s.view().setTimeBarTag(row, bar, tag);
    if (tip.contains(QLatin1String("%1"))) {
        const QString notes =
            s.scalar(QStringLiteral("SELECT FlightNotes FROM Flights WHERE FlightID = 27"))
                .toString();
        // Without notes this row would check the same as the one without notes, so the sample has
        // to supply some.
        QVERIFY(!notes.isEmpty());
        tip = tip.arg(notes);
    }

    // The pointer rests on the bar.
    const QPoint point = s.barMiddle(gate, start);
    // The help event is sent straight to the viewport, the widget under the pointer, so the test
    // does not wait for the hover delay. sendEvent() returns after the event is handled, and the
    // tip text can be read at once.
    QHelpEvent help(QEvent::ToolTip, point, s.viewport()->mapToGlobal(point));
    QApplication::sendEvent(s.viewport(), &help);

    QCOMPARE(s.view().TipsText(), tip);
}

void TestScheduleEdit::databaseRefusals_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("foreignSql"); // what another program did first
    QTest::addColumn<bool>("locked");        // another program holds the write lock
    QTest::addColumn<QString>("message");    // the start of the one message
    QTest::newRow("move, locked") << QStringLiteral("move") << QString() << true
                                  << QStringLiteral(
                                         "The change to the bar could not be saved.\n\n");
    QTest::newRow("select, locked") << QStringLiteral("select") << QString() << true
                                    << QStringLiteral("The flight could not be placed on the "
                                                      "gate.\n\n");
    QTest::newRow("erase, locked") << QStringLiteral("erase") << QString() << true
                                   << QStringLiteral("The bar could not be erased.\n\n");
    QTest::newRow("drop, locked") << QStringLiteral("drop") << QString() << true
                                  << QStringLiteral("The flight could not be placed on the "
                                                    "gate.\n\n");
    // The foreign bar 500-520 lies inside the drawn 480-540 but came after the window had loaded,
    // so the view sees no conflict and opens the picker. Only the check made when the bar is
    // stored can find it.
    QTest::newRow("select onto a bar stored meanwhile")
        << QStringLiteral("select")
        << QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                          "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                          "VALUES (0, 2, %1, 500, %1, 520);")
               .arg(kToday)
        << false << kConflict;
    // The move takes 705-740 to 765-800, across the foreign bar 790-795 that the view does not
    // show. Both %1 markers are filled by the one arg() call.
    QTest::newRow("move onto a bar stored meanwhile")
        << QStringLiteral("move")
        << QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                          "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                          "VALUES (0, 2, %1, 790, %1, 795);")
               .arg(kToday)
        << false << kConflict;
    // Removing the bar in this way leaves flight 38 pointing to a bar that no longer exists, which
    // the last query of the test allows for.
    QTest::newRow("move of a bar erased meanwhile")
        << QStringLiteral("move") << QStringLiteral("DELETE FROM TimeBars WHERE TimeBarID = 36;")
        << false << QStringLiteral("The bar is no longer in the database.");
    // No bar has to exist with the id 999. Any value other than 0 makes the flight count as
    // placed, and the query for dangling links at the end leaves 999 out.
    QTest::newRow("drop of a flight placed meanwhile")
        << QStringLiteral("drop")
        << QStringLiteral("UPDATE Flights SET FlightTimebarID = 999 WHERE FlightID = 12;") << false
        << QStringLiteral("The flight has already been placed on a gate.");
    QTest::newRow("drop of a flight deleted meanwhile")
        << QStringLiteral("drop") << QStringLiteral("DELETE FROM Flights WHERE FlightID = 12;")
        << false << QStringLiteral("The flight is no longer in the database");
    QTest::newRow("select of a flight deleted meanwhile")
        << QStringLiteral("select") << QStringLiteral("DELETE FROM Flights WHERE FlightID = 12;")
        << false << QStringLiteral("The flight is no longer in the database");
}

void TestScheduleEdit::databaseRefusals()
{
    QFETCH(QString, operation);
    QFETCH(QString, foreignSql);
    QFETCH(bool, locked);
    QFETCH(QString, message);
    Screen s;
    QVERIFY(s.start());
    // Runs after start(), so the window still holds the older state. The triggers log these writes
    // as well, so the log is cleared again and later shows only what the program wrote.
    if (!foreignSql.isEmpty()) {
        QVERIFY(s.folder.runSql(foreignSql));
        QVERIFY(s.clearLog());
    }
    const int bars = s.barCount();
    std::optional<ForeignWriteLock> lock;
    if (locked) {
        lock.emplace(s.folder.databasePath());
        QVERIFY(lock->held());
    }

    // Declared outside the branches so that the driver lives on after the one that creates it. It
    // stays null for the other operations, which open no picker.
    std::unique_ptr<ModalDriver> driver;
    if (operation == QLatin1String("move")) {
        const QPoint from = s.barMiddle(2, 705);
        dragMouse(s.viewport(), from,
                  QPoint(s.atGate(2, s.view().minuteAt(from.x()) + 60).x(), from.y()));
    } else if (operation == QLatin1String("select")) {
        driver = std::make_unique<ModalDriver>(onPicker([](frmSelectFlight &picker) {
            // No line is chosen first, so the one selected on loading is used. That is flight 12,
            // the flight which the foreign statement of the last row deletes.
            QTest::mouseClick(&picker.cmdSelectFlight(), Qt::LeftButton);
        }));
        dragMouse(s.viewport(), s.atGate(2, 480), s.atGate(2, 540));
        QVERIFY(driver->opened());
    } else if (operation == QLatin1String("erase")) {
        s.eraseMode();
        QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.barMiddle(2, 705));
    } else {
        clickLine(s.list(), 0);
        const QPoint onControl = s.viewport()->mapTo(&s.view(), s.atGate(2, 480));
        Q_EMIT s.view().DragDrop(&s.list(), twips::fromPixels(onControl.x()),
                                 twips::fromPixels(onControl.y()));
    }

    // One plain message, then the screen shows what the database holds.
    QCOMPARE(s.boxes.count(), 1);
    // Only the start is compared, because in the locked rows the text goes on with a reason that
    // comes from the database engine. The check after it makes sure that something does follow.
    QVERIFY2(s.boxes.texts().first().startsWith(message), qPrintable(s.boxes.texts().first()));
    if (locked)
        QVERIFY(s.boxes.texts().first().size() > message.size()); // the engine's reason
    if (lock)
        QVERIFY(lock->release());

    // Describes the gate as "id:start" pairs in order of time, such as "36:705". An empty gate
    // gives an empty string and not NULL, as happens after the bar has been erased by the other
    // program.
    const QString storedKeys =
        QStringLiteral(
            "SELECT COALESCE(GROUP_CONCAT(TimeBarID || ':' || TimebarStartTime), '') FROM "
            "(SELECT TimeBarID, TimebarStartTime FROM TimeBars WHERE GateID = 2 AND "
            "TimeBarStartDate = %1 ORDER BY TimebarStartTime)")
            .arg(kToday);
    const QString stored = s.scalar(storedKeys).toString();
    // Builds the same form from the screen, with the space in front of the key trimmed off. It
    // does not sort, so the match also requires the view to keep its bars in order of time.
    auto shown = [&s] {
        QStringList out;
        const int row = s.rowOfGate(2);
        for (int bar = 0; bar < s.view().timeBarCount(row); ++bar) {
            out.append(s.view().TimeBarKey(row, bar).trimmed() + QLatin1Char(':') +
                       QString::number(s.view().BarStartTime(row, bar)));
        }
        return out.join(QLatin1Char(','));
    };
    // QTRY_COMPARE calls shown() again while events are processed, so the view may reload a little
    // later than the message. The database side was read once and stays fixed.
    QTRY_COMPARE(shown(), stored);
    const QString listed = s.scalar(QStringLiteral("SELECT COUNT(*) FROM Flights WHERE "
                                                   "FlightGateInDate = %1 AND FlightTimebarID = 0")
                                        .arg(kToday))
                               .toString();
    QTRY_COMPARE(QString::number(s.list().count()), listed);

    // Nothing half-written, nothing written at all.
    QCOMPARE(s.log(), QString());
    QCOMPARE(s.barCount(), bars);
    // Counts flights that point to a bar which does not exist, the trace that a half-finished
    // operation would leave. The one such flight expected in the "erased meanwhile" row was left
    // by the foreign DELETE and not by the program.
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM Flights f WHERE f.FlightTimebarID <> 0 "
                                    "AND f.FlightTimebarID <> 999 AND NOT EXISTS (SELECT 1 FROM "
                                    "TimeBars t WHERE t.TimeBarID = f.FlightTimebarID)")),
             foreignSql.contains(QLatin1String("DELETE FROM TimeBars")) ? 1 : 0);
    QCOMPARE(s.boxes.count(), 1); // the program goes on quietly
}

void TestScheduleEdit::dragOverTheScheduleTintsByTheFlightsStay()
{
    Screen s;
    QVERIFY(s.start());
    // Imitates a drag coming in over gate 2 with the flight id as its only data. The event handles
    // only a pointer to the data, which is enough because sendEvent() finishes before the local
    // object goes out of scope.
    const auto dragIn = [&s](const QByteArray &flightId) {
        QMimeData data;
        data.setData(FlightList::mimeType(), flightId);
        const QPoint p = s.atGate(2, 615);
        QDragEnterEvent enter(p, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s.viewport(), &enter);
        return s.view().dropSpanMinutes();
    };
    // Flight 12 (AF 4804) stays 60 minutes at the gate.
    QCOMPARE(dragIn("12"), 60);
    // A flight that is gone, or a drag without one, tints nothing.
    QCOMPARE(dragIn("99999"), 0);
    // All three drags go to the same view, and the first one set 60. The zeros therefore show that
    // an old tint is taken away, not merely that none was set.
    QCOMPARE(dragIn(""), 0);
    QCOMPARE(s.boxes.texts(), QStringList());
    QCOMPARE(s.log(), QString());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestScheduleEdit)
#include "tst_schedule_edit.moc"
