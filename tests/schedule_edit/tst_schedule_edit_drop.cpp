/*
 * Drops flights from the list onto the schedule and checks what is written, shown and reported,
 * including when the database has changed or is locked. A drop is simulated by emitting the view's
 * DragDrop signal with the list as its source, so a list line has to be selected first. For
 * refusals, perform() carries out one of four operations after another program's change or under
 * its write lock. The test then compares the screen with the database through two helpers that
 * describe gate 2's bars in the same text form.
 */
#include "desktop/twips.h"
#include "flights/flightlist.h"
#include "foreignwritelock.h"
#include "listclick.h"
#include "mousedrag.h"
#include "scheduleeditfixture.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>

// Flights dropped from the list onto the schedule, and what each editing
// operation does when the database refuses it.

namespace {

// The point of the viewport a drop row names.
QPoint dropPoint(const Screen &s, const QString &where)
{
    // The prefix is ten characters long, so "gate 2 at 615" leaves "615". Any suffix has to be
    // removed beforehand, because toInt() gives 0 for text that is not wholly a number.
    if (where.startsWith(QLatin1String("gate 2 at ")))
        return s.atGate(2, where.mid(10).toInt());
    // Takes half the label column's width and the height of gate 2's row, so the point lies beside
    // a real gate but at no time.
    if (where == QLatin1String("label"))
        return QPoint(s.view().labelColumnWidth() / 2, s.atGate(2, 615).y());
    if (where == QLatin1String("heading"))
        return s.at(s.headingRow(), 615);
    // The negative y becomes a position on the control once dropFromList() maps it from the
    // viewport to the view.
    return QPoint(s.atGate(2, 615).x(), -2); // the ruler, just above the viewport
}

// Drops the list's selected line at the point of the viewport. The window
// system reports the drop in twips from the control's corner.
void dropFromList(Screen &s, QPoint point)
{
    // The viewport's corner is not the control's corner, so the point is mapped before it is
    // converted to twips.
    const QPoint onControl = s.viewport()->mapTo(&s.view(), point);
    Q_EMIT s.view().DragDrop(&s.list(), twips::fromPixels(onControl.x()),
                             twips::fromPixels(onControl.y()));
}

// Moves, draws and picks, erases or drops on gate 2 as a refusal row names.
// The picker's driver stays with the test until its end.
void perform(Screen &s, const QString &operation, std::unique_ptr<ModalDriver> &driver)
{
    if (operation == QLatin1String("move")) {
        const QPoint from = s.barMiddle(2, 705);
        // Sixty minutes later turns 705-740 into 765-800. The height is kept so that the bar stays
        // on gate 2.
        dragMouse(s.viewport(), from,
                  QPoint(s.atGate(2, s.view().minuteAt(from.x()) + 60).x(), from.y()));
    } else if (operation == QLatin1String("select")) {
        // The driver has to be in place before the drag, because the drag is what opens the
        // picker. It is kept in the caller's pointer so that it outlives this function.
        driver = std::make_unique<ModalDriver>(onPicker([](frmSelectFlight &picker) {
            QTest::mouseClick(&picker.cmdSelectFlight(), Qt::LeftButton);
        }));
        // Draws over 480-540, which is free on gate 2 unless another program has stored a bar
        // there.
        dragMouse(s.viewport(), s.atGate(2, 480), s.atGate(2, 540));
        // A failed QVERIFY returns from this helper only, so the caller has to ask whether the
        // test has failed.
        QVERIFY(driver->opened());
    } else if (operation == QLatin1String("erase")) {
        s.eraseMode();
        QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.barMiddle(2, 705));
    } else {
        clickLine(s.list(), 0);
        dropFromList(s, s.atGate(2, 480));
    }
}

// Gate 2's bars of the day as the database holds them, each as
// "TimeBarID:start" in order of start, joined by commas.
// Another program's bar on gate 2 of today, for a flight the tests leave
// alone.
QString barOfAnotherFlight(int start, int end)
{
    // Takes the unscheduled flight with the highest id other than 12, the one the drop rows use.
    // Only TimeBars is written: the flight's FlightTimebarID stays 0, so it still counts as
    // unscheduled. The first arg() fills both places of %1, the start and end day.
    return QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                          "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                          "SELECT MAX(FlightID), 2, %1, %2, %1, %3 FROM Flights "
                          "WHERE FlightTimebarID = 0 AND FlightID <> 12;")
        .arg(kToday)
        .arg(start)
        .arg(end);
}

QString storedBarsOfGate2(const Screen &s)
{
    // The inner select sorts by start before the rows are joined, giving for example "36:705".
    // With no rows GROUP_CONCAT yields NULL, which COALESCE turns into the empty text that
    // shownBarsOfGate2() also gives for an empty row.
    const QString sql =
        QStringLiteral(
            "SELECT COALESCE(GROUP_CONCAT(TimeBarID || ':' || TimebarStartTime), '') FROM "
            "(SELECT TimeBarID, TimebarStartTime FROM TimeBars WHERE GateID = 2 AND "
            "TimeBarStartDate = %1 ORDER BY TimebarStartTime)")
            .arg(kToday);
    return s.scalar(sql).toString();
}

// Gate 2's bars as the view shows them, in the same form.
QString shownBarsOfGate2(const Screen &s)
{
    QStringList out;
    const int row = s.rowOfGate(2);
    for (int bar = 0; bar < s.view().timeBarCount(row); ++bar) {
        // Trimming takes the leading space off the key, so " 36" starting at 705 becomes "36:705".
        // Bars are taken in the view's own order, so a comparison with the stored text also checks
        // that order.
        out.append(s.view().TimeBarKey(row, bar).trimmed() + QLatin1Char(':') +
                   QString::number(s.view().BarStartTime(row, bar)));
    }
    return out.join(QLatin1Char(','));
}

} // namespace

// Covers plain drops, drops that keep the flight's own times, refusals by the database and the
// tint during a drag. Each test function starts a Screen of its own for each data row.
class TestScheduleEditDrop : public QObject
{
    Q_OBJECT

private slots:
    void drop_data();
    void drop();
    void dropKeepingTheFlightsTimes_data();
    void dropKeepingTheFlightsTimes();
    void databaseRefusals_data();
    void databaseRefusals();
    void dragOverTheScheduleTintsByTheFlightsStay();
};

void TestScheduleEditDrop::drop_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("line"); // the list line dragged; -1: none selected
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QString>("message");
    // Line 0 is AF 4804 (flight 12), 60 minutes at the gate.
    QTest::newRow("free time") << QStringLiteral("gate 2 at 615") << 0 << true << QString();
    // The stay would be 720-780, which begins inside gate 2's bar 705-740.
    QTest::newRow("on a bar") << QStringLiteral("gate 2 at 720") << 0 << false << kConflict;
    // The drop point itself is free, but 680 plus 60 minutes reaches 740 and so runs over the bar
    // that starts at 705.
    QTest::newRow("reaching into the next bar")
        << QStringLiteral("gate 2 at 680") << 0 << false << kConflict;
    // In a "long stay" row flight 12 stays 1005 minutes at the gate.
    QTest::newRow("past midnight") << QStringLiteral("gate 2 at 615, long stay") << 0 << false
                                   << QStringLiteral("The flight's stay at the gate would run "
                                                     "past midnight. Please place it earlier in "
                                                     "the day.");
    // A drop on the label column, the heading row or the ruler names no gate and time, so it is
    // ignored without a message.
    QTest::newRow("label column") << QStringLiteral("label") << 0 << false << QString();
    QTest::newRow("heading row") << QStringLiteral("heading") << 0 << false << QString();
    QTest::newRow("time ruler") << QStringLiteral("ruler") << 0 << false << QString();
    // Time and gate are good here; only the missing selection keeps the drop from placing
    // anything.
    QTest::newRow("no line selected")
        << QStringLiteral("gate 2 at 615") << -1 << false << QString();
}

void TestScheduleEditDrop::drop()
{
    QFETCH(QString, where);
    QFETCH(int, line);
    QFETCH(bool, placed);
    QFETCH(QString, message);
    Screen s;
    // The suffix changes the database before the screen starts: a gate-out time of 1435 against a
    // gate-in time of 430 gives 1005 minutes. Dropped at 615 the stay would end at 1620, past the
    // 1440 minutes of a day.
    const bool longStay = where.endsWith(QLatin1String(", long stay"));
    QVERIFY(s.start(longStay ? QStringLiteral("UPDATE Flights SET FlightGateOutTime = 1435 "
                                              "WHERE FlightID = 12;")
                             : QString()));
    where.remove(QStringLiteral(", long stay"));
    const QStringList lines = s.lines();
    const int bars = s.barCount();
    const int gate2Bars = s.barsOf(2);

    const QPoint point = dropPoint(s, where);
    if (line >= 0)
        clickLine(s.list(), line);
    // Confirms the starting condition, so that the row without a selection really drops with none.
    QCOMPARE(s.list().currentRow() >= 0 && s.list().currentItem()->isSelected(), line >= 0);
    dropFromList(s, point);

    QCOMPARE(s.boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // A conflict flashes gate 2's bar 705-740, which was in the way.
    QCOMPARE(s.flashingStart(2), message == kConflict ? 705 : -1);
    // Refused and ignored drops alike must leave the log empty and the bars and the list as they
    // were.
    if (!placed) {
        QCOMPARE(s.log(), QString());
        QCOMPARE(s.barCount(), bars);
        QCOMPARE(s.barsOf(2), gate2Bars);
        QCOMPARE(s.lines(), lines);
        return;
    }
    // The bar is inserted first because the flight's record then takes the new bar's id.
    QCOMPARE(s.log(), QStringLiteral("insert bar,update flight"));
    // The one bar inserted is taken to have the highest id; the comparisons that follow confirm
    // its place, flight and days.
    const int id = s.count(QStringLiteral("SELECT MAX(TimeBarID) FROM TimeBars"));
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
    // The link has to hold both ways: the bar names flight 12, and flight 12 names the bar.
    QCOMPARE(s.count(QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = 12")),
             id);
    QCOMPARE(s.keyAt(2, 615), QLatin1Char(' ') + QString::number(id));
    QCOMPARE(s.captionAt(2, 615), QStringLiteral("AF 4804 10:15a/11:15a- 60min."));
    // Only the dropped line leaves the list; the rest keep their text and order.
    QCOMPARE(s.lines(), lines.mid(1));
}

void TestScheduleEditDrop::dropKeepingTheFlightsTimes_data()
{
    QTest::addColumn<bool>("keepTimes"); // the control's setting
    QTest::addColumn<int>("gate");       // where line 0 is dropped
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("moreSql");
    QTest::addColumn<BarPlace>("placed"); // gate 0: nothing placed
    QTest::addColumn<int>("flashing");    // the start of the gate's flashing bar, -1 none
    // Line 0 is AF 4804 (flight 12), at the gate from 430 to 490.
    QTest::newRow("off: at the drop")
        << false << 2 << 615 << QString() << BarPlace{2, 615, 675} << -1;
    // The drop chooses the gate only. The minute 615 is passed over in favour of 430-490.
    QTest::newRow("on: at its own times")
        << true << 2 << 615 << QString() << BarPlace{2, 430, 490} << -1;
    // 720 lies inside the bar 705-740, yet that does not matter, because the conflict check
    // applies to 430-490.
    QTest::newRow("on: dropped on a bar, its own times free")
        << true << 2 << 720 << QString() << BarPlace{2, 430, 490} << -1;
    // Moved to 500-560 (still the first line), it meets gate 1's bar 515-570.
    const QString onTheBar = QStringLiteral("UPDATE Flights SET FlightGateInTime = 500, "
                                            "FlightGateOutTime = 560 WHERE FlightID = 12;");
    // At the drop point the stay is 600-660, which fits on gate 1 between the bars ending at 570
    // and starting at 665.
    QTest::newRow("off: its own times taken, the drop free")
        << false << 1 << 600 << onTheBar << BarPlace{1, 600, 660} << -1;
    // Now 500-560 counts and overlaps 515-570, so that bar flashes although the drop point at 600
    // was free.
    QTest::newRow("on: its own times taken") << true << 1 << 600 << onTheBar << BarPlace{} << 515;
}

void TestScheduleEditDrop::dropKeepingTheFlightsTimes()
{
    QFETCH(bool, keepTimes);
    QFETCH(int, gate);
    QFETCH(int, minute);
    QFETCH(QString, moreSql);
    QFETCH(BarPlace, placed);
    QFETCH(int, flashing);
    Screen s;
    QVERIFY(s.start(moreSql));
    QVERIFY(!s.view().dropKeepsOwnTimes()); // off until the planner turns it on
    s.view().setDropKeepsOwnTimes(keepTimes);
    const QStringList lines = s.lines();
    const int bars = s.barCount();

    clickLine(s.list(), 0);
    dropFromList(s, s.atGate(gate, minute));

    QCOMPARE(s.flashingStart(gate), flashing);
    // A default BarPlace has gate 0, which stands for a refusal: one conflict message and no
    // change to bars or list.
    if (placed.gate == 0) {
        QCOMPARE(s.boxes.texts(), QStringList{kConflict});
        QCOMPARE(s.log(), QString());
        QCOMPARE(s.barCount(), bars);
        QCOMPARE(s.lines(), lines);
        return;
    }
    QCOMPARE(s.boxes.texts(), QStringList());
    QCOMPARE(s.log(), QStringLiteral("insert bar,update flight"));
    const int id = s.count(QStringLiteral("SELECT MAX(TimeBarID) FROM TimeBars"));
    QCOMPARE(s.storedBar(id), placed);
    QCOMPARE(s.shownBar(QLatin1Char(' ') + QString::number(id)), placed);
    QCOMPARE(s.count(QStringLiteral("SELECT FlightID FROM TimeBars WHERE TimeBarID = %1").arg(id)),
             12);
    QCOMPARE(s.lines(), lines.mid(1));
}

void TestScheduleEditDrop::databaseRefusals_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("foreignSql"); // what another program did first
    QTest::addColumn<bool>("locked");        // another program holds the write lock
    QTest::addColumn<QString>("message");    // the start of the one message
    // In the locked rows the expected text ends at the blank line; the engine's own reason follows
    // it and is checked by length only.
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
    // The drag draws 480-540 on time that looks free on the screen, but the stored bar 500-520
    // lies inside it.
    QTest::newRow("select onto a bar stored meanwhile")
        << QStringLiteral("select") << barOfAnotherFlight(500, 520) << false << kConflict;
    // The move would end at 765-800 and so cover 790-795, a bar the screen has not loaded yet.
    QTest::newRow("move onto a bar stored meanwhile")
        << QStringLiteral("move") << barOfAnotherFlight(790, 795) << false << kConflict;
    // The bar is still on the screen and can be dragged, but its record is gone when the move is
    // to be stored.
    QTest::newRow("move of a bar erased meanwhile")
        << QStringLiteral("move") << QStringLiteral("DELETE FROM TimeBars WHERE TimeBarID = 36;")
        << false
        << QStringLiteral("The move of KL 3797 was refused: KL 3797 has been changed by another "
                          "program meanwhile.");
    QTest::newRow("drop of a flight placed meanwhile")
        << QStringLiteral("drop")
        << QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                          "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                          "VALUES (12, 1, %1, 0, %1, 5); "
                          "UPDATE Flights SET FlightTimebarID = "
                          "(SELECT TimeBarID FROM TimeBars WHERE FlightID = 12) "
                          "WHERE FlightID = 12;")
               .arg(kToday)
        << false
        << QStringLiteral("The placement of AF 4804 was refused: AF 4804 has been changed by "
                          "another program meanwhile.");
    QTest::newRow("drop of a flight deleted meanwhile")
        << QStringLiteral("drop") << QStringLiteral("DELETE FROM Flights WHERE FlightID = 12;")
        << false << QStringLiteral("The flight is no longer in the database");
    QTest::newRow("select of a flight deleted meanwhile")
        << QStringLiteral("select") << QStringLiteral("DELETE FROM Flights WHERE FlightID = 12;")
        << false << QStringLiteral("The flight is no longer in the database");
}

void TestScheduleEditDrop::databaseRefusals()
{
    QFETCH(QString, operation);
    QFETCH(QString, foreignSql);
    QFETCH(bool, locked);
    QFETCH(QString, message);
    Screen s;
    QVERIFY(s.start());
    if (!foreignSql.isEmpty()) {
        // This runs after the screen has loaded, so the screen still shows the earlier state.
        // Clearing the log afterwards leaves only the program's own writes to be counted.
        QVERIFY(s.folder.runSql(foreignSql));
        QVERIFY(s.clearLog());
    }
    // Counted after the other program's change, so the later comparison measures the refused
    // operation alone.
    const int bars = s.barCount();
    std::optional<ForeignWriteLock> lock;
    if (locked) {
        lock.emplace(s.folder.databasePath());
        QVERIFY(lock->held());
    }

    std::unique_ptr<ModalDriver> driver;
    perform(s, operation, driver);
    // Picks up a failure inside perform(), whose QVERIFY cannot end this function.
    if (QTest::currentTestFailed())
        return;

    // One plain message, then the screen shows what the database holds.
    QCOMPARE(s.boxes.count(), 1);
    QVERIFY2(s.boxes.texts().first().startsWith(message), qPrintable(s.boxes.texts().first()));
    if (locked)
        QVERIFY(s.boxes.texts().first().size() > message.size()); // the engine's reason
    if (lock)
        QVERIFY(lock->release());

    const QString stored = storedBarsOfGate2(s);
    // The screen may reload only after the gesture has returned, so the comparison is retried
    // while events are processed.
    QTRY_COMPARE(shownBarsOfGate2(s), stored);
    // The list should hold the flights arriving today that have no bar, so its length is compared
    // with that count.
    const QString listed = s.scalar(QStringLiteral("SELECT COUNT(*) FROM Flights WHERE "
                                                   "FlightGateInDate = %1 AND FlightTimebarID = 0")
                                        .arg(kToday))
                               .toString();
    QTRY_COMPARE(QString::number(s.list().count()), listed);

    // Nothing half-written, nothing written at all.
    QCOMPARE(s.log(), QString());
    QCOMPARE(s.barCount(), bars);
    // The plan unlinks the flight of a bar another program erased.
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM Flights f WHERE f.FlightTimebarID <> 0 "
                                    "AND NOT EXISTS (SELECT 1 FROM "
                                    "TimeBars t WHERE t.TimeBarID = f.FlightTimebarID)")),
             0);
    // Counted a second time after the waits, so a message raised during the reload would be
    // noticed.
    QCOMPARE(s.boxes.count(), 1); // the program goes on quietly
}

void TestScheduleEditDrop::dragOverTheScheduleTintsByTheFlightsStay()
{
    Screen s;
    QVERIFY(s.start());
    // Sends a drag-enter event carrying the flight's id as text and returns the minutes the view
    // would tint. The mime data is local, which suffices because sendEvent() handles the event
    // before returning.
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
    QCOMPARE(dragIn(""), 0);
    QCOMPARE(s.boxes.texts(), QStringList());
    // Dragging over the schedule may look the flight up but must write nothing.
    QCOMPARE(s.log(), QString());
}

QTEST_MAIN(TestScheduleEditDrop)
#include "tst_schedule_edit_drop.moc"
