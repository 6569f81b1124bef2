/*
 * Drives the schedule with simulated mouse input and checks that the database, the view and the
 * message boxes agree afterwards. A test starts its own Screen, turns gate and minute into pixels,
 * drags or clicks on the viewport, then compares the boxes shown, the log of writes and the bar as
 * stored and as shown. Rows from the _data functions supply the bar, the gesture and the expected
 * outcome. Times are minutes since midnight, so 705 is 11:45a.
 */
#include "mousedrag.h"
#include "scheduleeditfixture.h"

#include <QtTest>

// Moving, stretching and erasing the bars on the schedule, and their tips.

class TestScheduleEditBars : public QObject
{
    Q_OBJECT

private slots:
    void moveWritesOnce_data();
    void moveWritesOnce();
    void refusedMoveThenAcceptedMove_data();
    void refusedMoveThenAcceptedMove();
    void eraseUnschedulesTheFlight();
    void tips_data();
    void tips();
};

void TestScheduleEditBars::moveWritesOnce_data()
{
    QTest::addColumn<QString>("grab"); // "middle", "start" or "end" of gate 2's bar
    QTest::addColumn<int>("toGate");
    QTest::addColumn<int>("toMinute"); // where the grabbed point goes
    QTest::addColumn<BarPlace>("stored");
    QTest::addColumn<QString>("caption");
    const QString middle = QStringLiteral("middle");
    // The bar is 705-740 (KL 3797); its middle is near 722.
    QTest::newRow("later, same gate") << middle << 2 << 782 << BarPlace{2, 765, 800}
                                      << QStringLiteral("KL 3797 12:45p/01:20p- 35min.");
    QTest::newRow("other gate, same times") << middle << 11 << 722 << BarPlace{11, 705, 740}
                                            << QStringLiteral("KL 3797 11:45a/12:20p- 35min.");
    // 752 is 30 minutes past 722, so both ends shift by 30 and 705-740 becomes 735-770.
    QTest::newRow("other gate and time") << middle << 11 << 752 << BarPlace{11, 735, 770}
                                         << QStringLiteral("KL 3797 12:15p/12:50p- 35min.");
    // Only the grabbed end moves: the start stays at 705, and 770 - 705 gives the caption's 65
    // minutes.
    QTest::newRow("stretch the end") << QStringLiteral("end") << 2 << 770 << BarPlace{2, 705, 770}
                                     << QStringLiteral("KL 3797 11:45a/12:50p- 65min.");
    QTest::newRow("shorten the end") << QStringLiteral("end") << 2 << 725 << BarPlace{2, 705, 725}
                                     << QStringLiteral("KL 3797 11:45a/12:05p- 20min.");
    QTest::newRow("stretch the start")
        << QStringLiteral("start") << 2 << 690 << BarPlace{2, 690, 740}
        << QStringLiteral("KL 3797 11:30a/12:20p- 50min.");
}

void TestScheduleEditBars::moveWritesOnce()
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
        // The middle pixel need not stand for exactly 722, so its minute is read back from the
        // view and the row's shift is added to it. For 782 the target is the grabbed minute plus
        // 60.
        grabbedMinute = s.view().minuteAt(from.x());
    }
    // Moves go by whole steps of the grabbed point.
    const int target =
        grab == QLatin1String("middle") ? grabbedMinute + (toMinute - 722) : toMinute;
    QPoint to = s.atGate(toGate, target);
    // A drag along gate 2 keeps its height, so the gesture changes the time alone.
    if (toGate == 2)
        to.setY(from.y());
    dragMouse(s.viewport(), from, to);

    QCOMPARE(s.boxes.texts(), QStringList());
    // The log must hold this one entry and no more, so the flight's record is not written and the
    // bar is not written twice.
    QCOMPARE(s.log(), QStringLiteral("update bar"));
    QCOMPARE(s.storedBar(36), stored);
    QCOMPARE(s.barCount(), bars);
    // The days never change with a move.
    QCOMPARE(s.count(QStringLiteral("SELECT TimeBarStartDate FROM TimeBars WHERE TimeBarID = 36")),
             kToday);
    QCOMPARE(s.count(QStringLiteral("SELECT TimebarEndDate FROM TimeBars WHERE TimeBarID = 36")),
             kToday);
    // The view's key for a bar is a space followed by its TimeBarID.
    QCOMPARE(s.shownBar(QStringLiteral(" 36")), stored);
    QCOMPARE(s.captionAt(stored.gate, stored.start), caption);
}

void TestScheduleEditBars::refusedMoveThenAcceptedMove_data()
{
    QTest::addColumn<int>("gate");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("grab");
    QTest::addColumn<int>("toGate");
    QTest::addColumn<int>("minutes"); // how far the grabbed point goes
    const QString middle = QStringLiteral("middle");
    // Gate 1 holds 515-570 (id 18) and 665-785 (id 30); gate 2 holds 705-740.
    QTest::newRow("later, into the next bar") << 1 << 515 << 570 << 18 << middle << 1 << 120;
    // The end goes from 570 to 670, five minutes past the next bar's start at 665, while the start
    // stays at 515.
    QTest::newRow("stretched into the next bar")
        << 1 << 515 << 570 << 18 << QStringLiteral("end") << 1 << 100;
    // With a shift of 0 the bar would keep 705-740, which lies wholly inside gate 1's 665-785.
    QTest::newRow("other gate, same times, onto a bar")
        << 2 << 705 << 740 << 36 << middle << 1 << 0;
    // Twenty minutes earlier is 685-720, still inside gate 1's 665-785.
    QTest::newRow("other gate and time, onto a bar") << 2 << 705 << 740 << 36 << middle << 1 << -20;
}

void TestScheduleEditBars::refusedMoveThenAcceptedMove()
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
    // An end grab starts at the bar's end minute, a middle grab at whatever minute its pixel
    // stands for.
    const int grabbed = byEnd ? end : s.view().minuteAt(from.x());
    QPoint to = s.atGate(toGate, grabbed + minutes);
    if (toGate == gate)
        to.setY(from.y());
    dragMouse(s.viewport(), from, to);

    QCOMPARE(s.boxes.texts(), QStringList{kConflict});
    QCOMPARE(s.log(), QString());
    QCOMPARE(s.storedBar(id), before);
    QCOMPARE(s.shownBar(key), before);
    // The bar it would have hit flashes: one of the target gate, not the moved one.
    const int flashing = s.flashingStart(toGate);
    // A negative start means that no bar of the gate flashes.
    QVERIFY(flashing >= 0);
    QVERIFY(s.keyAt(toGate, flashing) != key);

    // The next operation is handled afresh: one write.
    s.boxes.clear();
    from = s.barMiddle(gate, start);
    // Thirty minutes later is free in these rows: 515-570 becomes 545-600, short of the bar at
    // 665, and 705-740 becomes 735-770 on gate 2, which holds no other bar.
    dragMouse(s.viewport(), from, s.at(s.rowOfGate(gate), s.view().minuteAt(from.x()) + 30));
    const BarPlace moved{gate, start + 30, end + 30};
    QCOMPARE(s.boxes.texts(), QStringList());
    QCOMPARE(s.log(), QStringLiteral("update bar"));
    QCOMPARE(s.storedBar(id), moved);
    QCOMPARE(s.shownBar(key), moved);
}

void TestScheduleEditBars::eraseUnschedulesTheFlight()
{
    Screen s;
    QVERIFY(s.start());
    const int bars = s.barCount();
    s.eraseMode();

    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.barMiddle(2, 705));

    // The bar is deleted first and the flight's link to it cleared second. A FlightTimebarID of 0
    // marks a flight as unscheduled.
    QCOMPARE(s.log(), QStringLiteral("delete bar,update flight"));
    QCOMPARE(s.barCount(), bars - 1);
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM TimeBars WHERE TimeBarID = 36")), 0);
    QCOMPARE(s.count(QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = 38")), 0);
    QCOMPARE(s.barsOf(2), 0);
    // The list is loaded afresh and shows the flight again, in arrival order.
    QCOMPARE(s.list().count(), kUnscheduledCount + 1);
    // Checks the position as well as the presence: flight 38 must be the third line, not appended
    // at the end.
    QCOMPARE(s.list().item(2)->data(Qt::UserRole).toInt(), 38);
    QVERIFY(s.list().item(2)->text().startsWith(QStringLiteral("KL 3797   Arr:11:45a")));
    QCOMPARE(s.boxes.count(), 0);
}

void TestScheduleEditBars::tips_data()
{
    QTest::addColumn<int>("gate");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("tag"); // empty: the bar's own
    QTest::addColumn<QString>("tip");
    // The %1 stays in the expected text until tips() fills in the notes read from the database.
    QTest::newRow("with notes") << 4 << 615 << QString()
                                << QStringLiteral("SK 5814 10:15a/12:15p- 120min.\nNOTE: ") +
                                       QStringLiteral("%1");
    // Without notes the tip still carries the line break and the NOTE label.
    QTest::newRow("without notes")
        << 1 << 665 << QString() << QStringLiteral("AF 9388 11:05a/01:05p- 120min.\nNOTE: ");
    // A tag of exactly ten characters adds the line break but none of its own text.
    QTest::newRow("tag of ten") << 1 << 665 << QStringLiteral("0123456789")
                                << QStringLiteral("AF 9388 11:05a/01:05p- 120min.\n");
    // Below ten characters the line break is left out too, so the tip is the bare caption.
    QTest::newRow("tag shorter than ten")
        << 1 << 665 << QStringLiteral("short") << QStringLiteral("AF 9388 11:05a/01:05p- 120min.");
}

void TestScheduleEditBars::tips()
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
        // Empty notes would make this row the same as the one without notes, so they are ruled out
        // first.
        QVERIFY(!notes.isEmpty());
        tip = tip.arg(notes);
    }

    // The pointer rests on the bar.
    const QPoint point = s.barMiddle(gate, start);
    // Sending the event directly avoids waiting for the hover delay. sendEvent returns only after
    // the event is handled, so the tip can be read at once.
    QHelpEvent help(QEvent::ToolTip, point, s.viewport()->mapToGlobal(point));
    QApplication::sendEvent(s.viewport(), &help);

    QCOMPARE(s.view().TipsText(), tip);
}

// The Q_OBJECT class is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestScheduleEditBars)
#include "tst_schedule_edit_bars.moc"
