// The plan session's undo and redo steps against other programs and other
// days, on a fresh plan file and on a fresh plan on the test server: a step
// refused after another program changed its rows, an undo waiting out
// another program's lock, and a step of another day shown on its day first.

#include "foreignwritelock.h"
#include "sessionplan.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kTakenOffUndo = QStringLiteral(
    " The step is taken off the undo list, and the day is shown again as it is stored now.");

// Undoing a step whose rows another program changed.
void addRefusedUndoRows()
{
    QTest::newRow("undo a move of a bar moved again")
        << "move 1 1 500 560" << false
        << "UPDATE TimeBars SET TimebarEndTime = 570 WHERE TimeBarID = 1"
        << "changed"
        << "The undo of Move of AB 1 was refused: AB 1 has been changed by another program "
           "meanwhile." +
               kTakenOffUndo;
    QTest::newRow("undo a move whose old place was taken")
        << "move 1 2 480 540" << false << placedElsewhere(2, 1, 500, 520) << "conflict"
        << "The undo of Move of AB 1 was refused: AB 1 would overlap another aircraft at its "
           "gate." +
               kTakenOffUndo;
    QTest::newRow("undo a placement erased elsewhere")
        << "place 2 2 600 660" << false << erasedElsewhere(2) << "changed"
        << "The undo of Placement of AB 2 was refused: AB 2 has been changed by another program "
           "meanwhile." +
               kTakenOffUndo;
    QTest::newRow("undo an erase whose flight was placed elsewhere")
        << "erase 1" << false << placedElsewhere(1, 2, 600, 660) << "changed"
        << "The undo of Erase of AB 1 was refused: AB 1 has been changed by another program "
           "meanwhile." +
               kTakenOffUndo;
    QTest::newRow("undo a new flight placed elsewhere")
        << "add 610 670" << false << placedElsewhere(5, 2, 610, 670) << "changed"
        << "The undo of New Flight ZZ 9 was refused: ZZ 9 has been changed by another program "
           "meanwhile." +
               kTakenOffUndo;
    QTest::newRow("undo a deletion of a flight added again elsewhere")
        << "delete 2" << false
        << "INSERT INTO Flights (FlightID, FlightDescription, FlightGateInDate, "
           "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightTimebarID) VALUES "
           "(2, 'XY 2', 100, 600, 100, 660, 0)"
        << "changed"
        << "The undo of Deletion of AB 2 was refused: AB 2 has been changed by another program "
           "meanwhile." +
               kTakenOffUndo;
    // The later bar is taken back first; the earlier one refused takes it
    // back with it.
    QTest::newRow("undo an allocation with its first bar moved")
        << "allocate 2 2 600 660, 3 2 700 760" << false
        << "UPDATE TimeBars SET TimebarStartTime = 590 WHERE FlightID = 2"
        << "changed"
        << "The undo of Allocation of 2 Flights was refused: AB 2 has been changed by another "
           "program meanwhile." +
               kTakenOffUndo;
}

} // namespace

class TestSessionSteps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { addPlanRows(); }
    void init() { skipServerRowWithoutServer(); }
    void stepRefusedAfterOtherChanges_data();
    void stepRefusedAfterOtherChanges();
    void undoWaitsOutAnotherProgramsLock();
    void stepOfAnotherDayShowsItsDayFirst();
};

void TestSessionSteps::stepRefusedAfterOtherChanges_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("redo"); // the step is undone first, then refused its redo
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("reason");

    addRefusedUndoRows();
    QTest::newRow("redo a move of a bar moved meanwhile")
        << "move 1 1 500 560" << true << "UPDATE TimeBars SET GateID = 2 WHERE TimeBarID = 1"
        << "changed"
        << "The redo of Move of AB 1 was refused: AB 1 has been changed by another program "
           "meanwhile. The step is taken off the redo list, and the day is shown again as it is "
           "stored now.";
    QTest::newRow("redo a placement whose place was taken")
        << "place 2 2 600 660" << true << placedElsewhere(3, 2, 650, 700) << "conflict"
        << "The redo of Placement of AB 2 was refused: AB 2 would overlap another aircraft at "
           "its gate. The step is taken off the redo list, and the day is shown again as it is "
           "stored now.";
}

// Another program changed the step's rows: the step is refused, writes and
// logs nothing, and leaves the stack for good.
void TestSessionSteps::stepRefusedAfterOtherChanges()
{
    QFETCH_GLOBAL(bool, server);
    QFETCH(QString, request);
    QFETCH(bool, redo);
    QFETCH(QString, meanwhile);
    QFETCH(QString, result);
    QFETCH(QString, reason);
    Plan plan(server);
    QVERIFY(plan.ready);
    PlanSession &session = *plan.session;
    // An older step below stays where it is.
    QVERIFY(session.moveBar(shownBar(session, 1), 1, 470, 530).done());
    const EditOutcome change = perform(session, request);
    QVERIFY2(change.done(), qPrintable(change.reason));
    if (redo)
        QVERIFY(session.undo().done());
    QVERIFY(plan.meanwhile(meanwhile));
    const QStringList before = plan.rows();
    const QStringList log = plan.log();
    QCOMPARE(session.undoStack().count(), 2);
    QSignalSpy stepsChanged(&session, &PlanSession::stepsChanged);

    const EditOutcome refused = redo ? session.redo() : session.undo();
    QCOMPARE(resultText(refused.result), result);
    QCOMPARE(refused.reason, reason);
    QVERIFY(refused.changes.isEmpty());
    QCOMPARE(plan.rows(), before);
    QCOMPARE(plan.log(), log);
    QCOMPARE(session.undoStack().count(), 1);
    QVERIFY(!session.undoStack().canRedo());
    QCOMPARE(session.undoStack().undoText(), QStringLiteral("Move of AB 1"));
    QVERIFY(stepsChanged.count() > 0);
}

// While another program holds the plan's write lock the undo cannot be
// stored: the step stays, and is taken once the lock is given up.
void TestSessionSteps::undoWaitsOutAnotherProgramsLock()
{
    QFETCH_GLOBAL(bool, server);
    Plan plan(server);
    QVERIFY(plan.ready);
    PlanSession &session = *plan.session;
    const QStringList start = plan.rows();
    QVERIFY(session.moveBar(shownBar(session, 1), 2, 500, 560).done());
    const QStringList moved = plan.rows();
    const QStringList log = plan.log();

    ForeignWriteLock lock(plan.target);
    QVERIFY(lock.held());
    const EditOutcome locked = session.undo();
    QCOMPARE(resultText(locked.result), QStringLiteral("failed"));
    QVERIFY2(
        locked.reason.startsWith(QLatin1String("The undo of Move of AB 1 could not be saved.\n\n")),
        qPrintable(locked.reason));
    const QString lockText = server ? QStringLiteral("canceling statement due to lock timeout")
                                    : QStringLiteral("database is locked");
    QVERIFY2(locked.reason.contains(lockText), qPrintable(locked.reason));
    QCOMPARE(plan.rows(), moved);
    QCOMPARE(plan.log(), log);
    QCOMPARE(session.undoStack().count(), 1);
    QVERIFY(session.undoStack().canUndo());
    QVERIFY(!session.undoStack().canRedo());
    QCOMPARE(session.undoStack().undoText(), QStringLiteral("Move of AB 1"));
    QVERIFY(lock.release());

    const EditOutcome undone = session.undo();
    QVERIFY2(undone.done(), qPrintable(undone.reason));
    QCOMPARE(plan.rows(), start);
    QCOMPARE(plan.log().mid(log.size()),
             QStringList{QStringLiteral("moved (undo): f1 b1 d100 g2 500-560 > g1 480-540")});
    QVERIFY(session.undoStack().canRedo());
}

// The windows load the day the session shows; a step made on another day
// is undone and redone with that day shown, before its rows change.
void TestSessionSteps::stepOfAnotherDayShowsItsDayFirst()
{
    QFETCH_GLOBAL(bool, server);
    Plan plan(server);
    QVERIFY(plan.ready);
    PlanSession &session = *plan.session;
    QSignalSpy shown(&session, &PlanSession::dayShown);
    QStringList rowsWhenShown;
    connect(&session, &PlanSession::dayShown, this,
            [&] { rowsWhenShown = plan.rows(); }); // what the views would load

    session.showDay(kNextDay);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.takeFirst().value(0).toInt(), kNextDay);
    QCOMPARE(session.shownDay(), kNextDay);
    const QStringList start = plan.rows();
    const EditOutcome placed = session.placeFlight(Bar{.flightId = 4,
                                                       .gateId = 1,
                                                       .startDay = kNextDay,
                                                       .startTime = 600,
                                                       .endDay = kNextDay,
                                                       .endTime = 660});
    QVERIFY2(placed.done(), qPrintable(placed.reason));
    const QStringList after = plan.rows();
    QCOMPARE(session.nextUndo().day, kNextDay);

    session.showDay(kDay);
    shown.clear();
    QVERIFY(session.undo().done());
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.takeFirst().value(0).toInt(), kNextDay);
    QCOMPARE(session.shownDay(), kNextDay);
    QCOMPARE(rowsWhenShown, after);
    QCOMPARE(plan.rows(), start);

    // On its own day nothing is shown again before the step.
    QVERIFY(session.redo().done());
    QCOMPARE(shown.count(), 0);
    QCOMPARE(plan.rows(), after);

    // A step refused on another day still shows that day, as it is stored.
    session.showDay(kDay);
    shown.clear();
    QVERIFY(plan.meanwhile(erasedElsewhere(4)));
    const QStringList erased = plan.rows();
    QCOMPARE(resultText(session.undo().result), QStringLiteral("changed"));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.takeFirst().value(0).toInt(), kNextDay);
    QCOMPARE(rowsWhenShown, erased);
    QCOMPARE(plan.rows(), erased);
}

QTEST_GUILESS_MAIN(TestSessionSteps)
#include "tst_session_steps.moc"
