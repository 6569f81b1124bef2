// Gates added, changed and removed through the plan session, on a fresh plan
// file and on a fresh plan on the test server: each one step with its
// change-log entry, undone and redone whole; a removal refused while bars
// stand on the gate; and every change or step refused, writing nothing,
// when another program changed the gate meanwhile.

#include "gatesplan.h"

#include <QtTest>

namespace {

// The gate a request adds, and what a change makes of G2.
GateRow newGate()
{
    // The add row of changeIsOneStepUndoneAndRedone_data() expects these values spelled out as "g3
    // 'T2' 'H1' 'B' 'E' 'DI' 'I' 15 1", so a value altered here must be altered there too. The id
    // is left unset: the plan hands it out, and on a fresh plan holding gates 1 and 2 it comes out
    // as 3.
    GateRow gate;
    gate.terminal = QStringLiteral("T2");
    gate.description = QStringLiteral("H1");
    gate.rules = GateRules{QStringLiteral("B"),
                           QStringLiteral("E"),
                           QStringLiteral("DI"),
                           QStringLiteral("I"),
                           15,
                           true};
    return gate;
}

// Starts from the row as it was read, so the id, the terminal and the rules not named here carry
// over. Applied to kG2 it gives "g2 'T' 'G2a' NULL 'C' NULL NULL 10 0": contact, stored as NULL
// before, is now written as 0.
GateRow changedG2(GateRow shown)
{
    shown.description = QStringLiteral("G2a");
    shown.rules.maxSize = QStringLiteral("C");
    shown.rules.bufferMinutes = 10;
    shown.rules.contact = false;
    return shown;
}

// add, change (G2) or remove (G2), with G2 as it was read before anything
// happened meanwhile.
EditOutcome gateRequest(PlanSession &session, const QString &request, const GateRow &shownG2)
{
    // The request words come from the data tables. "add" makes no use of shownG2; the other two
    // hand it to the session as the state the planner believes is stored, which is what the
    // refusal tests depend on.
    if (request == QLatin1String("add"))
        return session.addGate(newGate());
    if (request == QLatin1String("change"))
        return session.changeGate(shownG2, changedG2(shownG2));
    if (request == QLatin1String("remove"))
        return session.removeGate(shownG2);
    // A misspelt word in a data table aborts the whole test program instead of passing as a
    // request that did nothing. qFatal() does not return, so no outcome is needed after it.
    qFatal("unknown request %s", qPrintable(request));
}

// One gate as gateRows() writes it: id, terminal, description, four rule texts, buffer minutes and
// contact. These two are the whole gate list of a fresh plan, so the expected lists below are
// built from them.
const QString kG1 = QStringLiteral("g1 'T' 'G1' NULL NULL NULL NULL NULL NULL");
const QString kG2 = QStringLiteral("g2 'T' 'G2' NULL NULL NULL NULL NULL NULL");

} // namespace

// Each test builds its own Plan, so no data row sees what another one wrote. The tests share one
// pattern: note the gates, bars, flights and log, make a request through the session, then compare
// the outcome, the stored rows, the log and the undo stack with what was noted.
class TestGatesSession : public QObject
{
    Q_OBJECT

private slots:
    // Global data: Qt Test runs every test here with all of its own rows once per plan row, and
    // the tests read the choice with QFETCH_GLOBAL(bool, server).
    void initTestCase_data() { addPlanRows(); }
    // Qt Test calls init() before each data row, and a skip raised in it passes over the test body
    // for that row, before a Plan is built.
    void init() { skipServerRowWithoutServer(); }
    void changeIsOneStepUndoneAndRedone_data();
    void changeIsOneStepUndoneAndRedone();
    void removalRefusedWhileBarsStand_data();
    void removalRefusedWhileBarsStand();
    void changeRefusedAfterOtherChanges_data();
    void changeRefusedAfterOtherChanges();
    void stepRefusedAfterOtherChanges_data();
    void stepRefusedAfterOtherChanges();
};

void TestGatesSession::changeIsOneStepUndoneAndRedone_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("logged"); // the change's entry; its redo's is marked so
    QTest::addColumn<QString>("undoLogged");

    // In a log entry the gate stands as before > after, with _ where there is none: "_ > g3" for
    // an addition, "g2 > _" for a removal. An undo is logged as the opposite action, so undoing
    // the addition reads "gate removed (undo)".
    QTest::newRow("add") << "add"
                         << "New Gate H1"
                         << QStringList{kG1, kG2, "g3 'T2' 'H1' 'B' 'E' 'DI' 'I' 15 1"}
                         << "gate added: f_ b_ d_ _ > g3"
                         << "gate removed (undo): f_ b_ d_ g3 > _";
    QTest::newRow("change") << "change"
                            << "Change of Gate G2"
                            << QStringList{kG1, "g2 'T' 'G2a' NULL 'C' NULL NULL 10 0"}
                            << "gate changed: f_ b_ d_ g2 > g2"
                            << "gate changed (undo): f_ b_ d_ g2 > g2";
    QTest::newRow("remove") << "remove"
                            << "Removal of Gate G2" << QStringList{kG1}
                            << "gate removed: f_ b_ d_ g2 > _"
                            << "gate added (undo): f_ b_ d_ _ > g2";
}

// The change is stored with its log entry and pushed as one step; its undo
// puts the gate back exactly (a removed gate under its old id), its redo
// makes the change again, each logged as such; bars and flights stay.
void TestGatesSession::changeIsOneStepUndoneAndRedone()
{
    QFETCH_GLOBAL(bool, server);
    QFETCH(QString, request);
    QFETCH(QString, step);
    QFETCH(QStringList, after);
    QFETCH(QString, logged);
    QFETCH(QString, undoLogged);
    Plan plan(server);
    QVERIFY(plan.ready);
    PlanSession &session = *plan.session;
    const QStringList before = gateRows(plan);
    // The expected lists assume exactly these two gates at the start; a different fresh plan fails
    // here and not in a confusing comparison further down.
    QCOMPARE(before, (QStringList{kG1, kG2}));
    const QStringList flightsAndBars = plan.rows();
    // Entries are compared as this list plus the new ones, so whatever the log holds at the start
    // does not matter.
    const QStringList log = plan.log();

    const EditOutcome change = gateRequest(session, request, storedGate(plan, 2));
    QVERIFY2(change.done(), qPrintable(change.reason));
    QCOMPARE(change.changes.size(), 1);
    QCOMPARE(change.changes.first().subject, StoredChange::Subject::Gate);
    QCOMPARE(gateRows(plan), after);
    QCOMPARE(plan.log(), log + QStringList{logged});
    QCOMPARE(session.undoStack().count(), 1);
    QCOMPARE(session.undoStack().undoText(), step);
    // The sides handed back are the gate as stored before and after.
    const StoredChange &stored = change.changes.first();
    // The id is taken from the outcome because an added gate has none until it is stored. The
    // reference into change stays good through the undo and redo below, as change is a const
    // local.
    const int id = stored.id();
    // After a removal gateAfter is empty, so value_or() gives a default GateRow, and storedGate()
    // has to give an equal one for an id that is no longer stored.
    QCOMPARE(stored.gateAfter.value_or(GateRow{}), storedGate(plan, id));

    const EditOutcome undone = session.undo();
    QVERIFY2(undone.done(), qPrintable(undone.reason));
    QCOMPARE(gateRows(plan), before);
    // An undo reports the same two sides swapped. For an added gate its gateAfter is therefore
    // empty, and for a removed one its gateBefore.
    QCOMPARE(undone.changes.first().gateAfter, stored.gateBefore);
    QCOMPARE(undone.changes.first().gateBefore, stored.gateAfter);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    QCOMPARE(plan.log(), log + (QStringList{logged, undoLogged}));

    const EditOutcome redone = session.redo();
    QVERIFY2(redone.done(), qPrintable(redone.reason));
    QCOMPARE(gateRows(plan), after);
    // "gate changed: f_ ..." becomes "gate changed (redo): f_ ...". Every colon would be replaced,
    // so an expected entry may hold just one; the copy is needed because replace() alters the
    // string it is called on.
    QCOMPARE(plan.log().last(), QString(logged).replace(u':', QStringLiteral(" (redo):")));
    // Change, undo and redo each add an entry; an undo does not take the first one out of the log.
    QCOMPARE(plan.log().size(), log.size() + 3);
    QCOMPARE(plan.rows(), flightsAndBars);
    QCOMPARE(session.undoStack().count(), 1);
    QVERIFY(session.undoStack().canUndo());
}

void TestGatesSession::removalRefusedWhileBarsStand_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("reason");
    // The bar of the first row belongs to the fresh plan. The second row adds another and links
    // flight 4 to it as bar 2, so the inserted bar must receive that number. The wording follows
    // the count: "1 bar stands", "2 bars stand".
    QTest::newRow("one bar") << ""
                             << "Gate G1 cannot be removed: 1 bar stands on it.";
    // A bar of another day counts as well.
    QTest::newRow("two bars") << "INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                                 "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                                 "VALUES (4, 1, 101, 600, 101, 660); "
                                 "UPDATE Flights SET FlightTimebarID = 2 WHERE FlightID = 4"
                              << "Gate G1 cannot be removed: 2 bars stand on it.";
}

void TestGatesSession::removalRefusedWhileBarsStand()
{
    QFETCH_GLOBAL(bool, server);
    QFETCH(QString, meanwhile);
    QFETCH(QString, reason);
    Plan plan(server);
    QVERIFY(plan.ready);
    // The bars are placed before the gate is read for the request, so the row handed over is
    // current. The refusal can then come from the bars alone, which is why the result is
    // "conflict" and not "changed".
    QVERIFY(plan.meanwhile(meanwhile));
    const QStringList gates = gateRows(plan);
    const QStringList rows = plan.rows();
    const QStringList log = plan.log();

    const EditOutcome refused = plan.session->removeGate(storedGate(plan, 1));
    QCOMPARE(resultText(refused.result), QStringLiteral("conflict"));
    QCOMPARE(refused.reason, reason);
    QVERIFY(refused.changes.isEmpty());
    QCOMPARE(gateRows(plan), gates);
    QCOMPARE(plan.rows(), rows);
    QCOMPARE(plan.log(), log);
    QCOMPARE(plan.session->undoStack().count(), 0);
}

void TestGatesSession::changeRefusedAfterOtherChanges_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("reason");
    // Begins with a space because it is appended to the sentence naming the refusal.
    const QString shownAgain = QStringLiteral(" The day is shown again as it is stored now.");
    // GateArrivals is not a field changedG2() touches, yet the change is refused: the row as shown
    // must still be stored as a whole.
    QTest::newRow("change of a gate given a rule")
        << "change"
        << "UPDATE Gates SET GateArrivals = 'D' WHERE GateID = 2"
        << "changed"
        << "The change of gate G2 was refused: gate G2 has been changed by another program "
           "meanwhile." +
               shownAgain;
    // A gate that is gone gives a change the same answer as one that was altered, whereas a
    // removal of it counts as done.
    QTest::newRow("change of a gate removed")
        << "change"
        << "DELETE FROM Gates WHERE GateID = 2"
        << "changed"
        << "The change of gate G2 was refused: gate G2 has been changed by another program "
           "meanwhile." +
               shownAgain;
    QTest::newRow("removal of a gate renamed")
        << "remove"
        << "UPDATE Gates SET GateDescription = 'G2b' WHERE GateID = 2"
        << "changed"
        << "The removal of gate G2 was refused: gate G2 has been changed by another program "
           "meanwhile." +
               shownAgain;
    // Gone already: what was asked for, with nothing to undo.
    QTest::newRow("removal of a gate removed") << "remove"
                                               << "DELETE FROM Gates WHERE GateID = 2"
                                               << "done"
                                               << "";
}

// The gate as the planner saw it is no longer stored so: nothing is
// written and no step is pushed.
void TestGatesSession::changeRefusedAfterOtherChanges()
{
    QFETCH_GLOBAL(bool, server);
    QFETCH(QString, request);
    QFETCH(QString, meanwhile);
    QFETCH(QString, result);
    QFETCH(QString, reason);
    Plan plan(server);
    QVERIFY(plan.ready);
    // Must be read before the other program writes. Read afterwards, the row would be current and
    // the request would have nothing to be refused for.
    const GateRow shown = storedGate(plan, 2);
    QVERIFY(plan.meanwhile(meanwhile));
    const QStringList gates = gateRows(plan);
    const QStringList log = plan.log();

    const EditOutcome outcome = gateRequest(*plan.session, request, shown);
    QCOMPARE(resultText(outcome.result), result);
    QCOMPARE(outcome.reason, reason);
    // This holds for the row ending in "done" as well: an outcome can be done with no change in
    // it, so changes.first() needs a look at the list beforehand.
    QVERIFY(outcome.changes.isEmpty());
    QCOMPARE(gateRows(plan), gates);
    QCOMPARE(plan.log(), log);
    QCOMPARE(plan.session->undoStack().count(), 0);
}

void TestGatesSession::stepRefusedAfterOtherChanges_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("redo"); // the step is undone first, then refused its redo
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("reason");
    const QString takenOffUndo = QStringLiteral(
        " The step is taken off the undo list, and the day is shown again as it is stored now.");
    const QString takenOffRedo = QStringLiteral(
        " The step is taken off the redo list, and the day is shown again as it is stored now.");

    // The whole row counts: a rule another program changed is not
    // overwritten, nor the name.
    QTest::newRow("undo a change of a gate given another buffer")
        << "change" << false << "UPDATE Gates SET GateBuffer = 5 WHERE GateID = 2"
        << "The undo of Change of Gate G2 was refused: gate G2 has been changed by another "
           "program meanwhile." +
               takenOffUndo;
    QTest::newRow("undo a change of a gate made a contact gate")
        << "change" << false << "UPDATE Gates SET GateContact = 1 WHERE GateID = 2"
        << "The undo of Change of Gate G2 was refused: gate G2 has been changed by another "
           "program meanwhile." +
               takenOffUndo;
    // The bar goes on gate 3, the id the added gate received. Undoing an addition is a removal,
    // but here a bar on the gate is reported as a change by another program, not as the "conflict"
    // a direct removal gives.
    QTest::newRow("undo an added gate a bar was placed on")
        << "add" << false << placedElsewhere(2, 3, 600, 660)
        << "The undo of New Gate H1 was refused: gate H1 has been changed by another program "
           "meanwhile." +
               takenOffUndo;
    // The undo needs id 2 back and finds it taken. The message names G2, the gate of the step, not
    // the X2 now stored.
    QTest::newRow("undo a removal of a gate added again elsewhere")
        << "remove" << false
        << "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (2, 'T', 'X2')"
        << "The undo of Removal of Gate G2 was refused: gate G2 has been changed by another "
           "program meanwhile." +
               takenOffUndo;
    QTest::newRow("redo a change of a gate renamed")
        << "change" << true << "UPDATE Gates SET GateDescription = 'G9' WHERE GateID = 2"
        << "The redo of Change of Gate G2 was refused: gate G2 has been changed by another "
           "program meanwhile." +
               takenOffRedo;
    QTest::newRow("redo a removal of a gate a bar was placed on")
        << "remove" << true << placedElsewhere(2, 2, 600, 660)
        << "The redo of Removal of Gate G2 was refused: gate G2 has been changed by another "
           "program meanwhile." +
               takenOffRedo;
}

// Another program changed the gate after the step: the step is refused,
// writes and logs nothing, and leaves the stack for good.
void TestGatesSession::stepRefusedAfterOtherChanges()
{
    QFETCH_GLOBAL(bool, server);
    QFETCH(QString, request);
    QFETCH(bool, redo);
    QFETCH(QString, meanwhile);
    QFETCH(QString, reason);
    Plan plan(server);
    QVERIFY(plan.ready);
    PlanSession &session = *plan.session;
    const EditOutcome change = gateRequest(session, request, storedGate(plan, 2));
    QVERIFY2(change.done(), qPrintable(change.reason));
    // A redo can be refused only once the step has been undone, and that has to happen before the
    // other program writes, or the undo itself would be refused.
    if (redo)
        QVERIFY(session.undo().done());
    QVERIFY(plan.meanwhile(meanwhile));
    // Noted after the other program's write, so a difference below can come only from the refused
    // step.
    const QStringList gates = gateRows(plan);
    const QStringList rows = plan.rows();
    const QStringList log = plan.log();

    const EditOutcome refused = redo ? session.redo() : session.undo();
    QCOMPARE(resultText(refused.result), QStringLiteral("changed"));
    QCOMPARE(refused.reason, reason);
    QVERIFY(refused.changes.isEmpty());
    QCOMPARE(gateRows(plan), gates);
    QCOMPARE(plan.rows(), rows);
    QCOMPARE(plan.log(), log);
    // count() includes steps that are undone but could be redone, so 0 shows the step is gone from
    // both directions.
    QCOMPARE(session.undoStack().count(), 0);
}

// Runs on a QCoreApplication, as these tests need no window or display.
QTEST_GUILESS_MAIN(TestGatesSession)
#include "tst_gates_session.moc"
