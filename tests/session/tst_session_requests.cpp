// The plan session's requests as the windows make them, on a fresh plan file
// and on a fresh plan on the test server: what each stores and logs, and how
// its undo and redo leave the rows.

#include "sessionplan.h"

#include <QtTest>

namespace {

// What the rows of a diff look like to the table: "-row" left, "+row" came.
QStringList difference(const QStringList &before, const QStringList &after)
{
    // Rows are compared as whole text, so a row with one changed field shows up twice: its old
    // text leaves and its new text comes. All departures stand before all arrivals, each group in
    // the order of its list, and the expected lists must keep that order. A mere reordering or a
    // repeated row gives no difference.
    QStringList out;
    for (const QString &row : before) {
        if (!after.contains(row))
            out << u'-' + row;
    }
    for (const QString &row : after) {
        if (!before.contains(row))
            out << u'+' + row;
    }
    return out;
}

// A redo is logged as a redo, whatever made the change first (an
// allocation's bars too).
QStringList asRedone(const QStringList &log)
{
    // Each entry is a copy, so the caller's list stays as it is. The allocation mark goes first,
    // then the first colon takes the redo mark: "placed (allocation): f2 b2" becomes "placed
    // (redo): f2 b2".
    QStringList out;
    for (QString entry : log) {
        entry.remove(QStringLiteral(" (allocation)"));
        out << entry.replace(entry.indexOf(u':'), 1, QStringLiteral(" (redo):"));
    }
    return out;
}

// The refusal of a change whose rows another program changed meanwhile.
QString changedMeanwhile(const char *change, const char *flight)
{
    // %2 stands twice and is filled both times by the one call of arg() with two texts.
    return QStringLiteral("The %1 of %2 was refused: %2 has been changed by another program "
                          "meanwhile. The day is shown again as it is stored now.")
        .arg(QLatin1String(change), QLatin1String(flight));
}

// A flight row ends in the bar it holds, b0 while it waits. Times are a day and a minute of that
// day, so "100 480 100 540" runs from minute 480 to 540 of day 100. These texts must match what
// the plan's rows() gives letter for letter.
const QString kFlight1 = QStringLiteral("f1 'AB 1' 'n1' 100 480 100 540 b1");
const QString kFlight1Unplaced = QStringLiteral("f1 'AB 1' 'n1' 100 480 100 540 b0");
const QString kFlight2 = QStringLiteral("f2 'AB 2' NULL 100 600 100 660 b0");
const QString kFlight3 = QStringLiteral("f3 'AB 3' NULL 100 700 100 760 b0");
const QString kBar1 = QStringLiteral("b1 f1 g1 100 480 100 540");

// Placing a flight on a gate.
void addPlaceRows(const QString &conflict)
{
    // The flight row changes along with the new bar, from b0 to b2, so three rows differ for one
    // placement. The undo has to take back both.
    QTest::newRow("place onto a free gate")
        << ""
        << "place 2 2 600 660"
        << "done"
        << ""
        << QStringList{u'-' + kFlight2, "+f2 'AB 2' NULL 100 600 100 660 b2",
                       "+b2 f2 g2 100 600 100 660"}
        << QStringList{"placed: f2 b2 d100 _ > g2 600-660"} << "Placement of AB 2"
        << QStringList{"erased (undo): f2 b2 d100 g2 600-660 > _"};
    // Bar 1 ends at 540 and the new one starts at 540: sharing an edge is no overlap. The bar's
    // 540-600 also differs from the flight's own 600-660, which stays as it was.
    QTest::newRow("place touching a stored bar")
        << ""
        << "place 2 1 540 600"
        << "done"
        << ""
        << QStringList{u'-' + kFlight2, "+f2 'AB 2' NULL 100 600 100 660 b2",
                       "+b2 f2 g1 100 540 100 600"}
        << QStringList{"placed: f2 b2 d100 _ > g1 540-600"} << "Placement of AB 2"
        << QStringList{"erased (undo): f2 b2 d100 g1 540-600 > _"};
    // 500-560 meets bar 1 on gate 1 from 500 to 540. Nothing may be stored, logged or put on the
    // undo stack.
    QTest::newRow("place overlapping a stored bar")
        << ""
        << "place 2 1 500 560"
        << "conflict" << conflict << QStringList{} << QStringList{} << "" << QStringList{};
    // The window showed gate 2 as free; the overlap from 620 to 660 exists only in the stored
    // plan, so the request has to be judged against that.
    QTest::newRow("place overlapping a bar another program stored")
        << placedElsewhere(3, 2, 620, 700) << "place 2 2 600 660"
        << "conflict" << conflict << QStringList{} << QStringList{} << "" << QStringList{};
    // Gate 1 is free from 600 to 660, so only the flight's own bar on gate 2, which the window has
    // not seen, can be the cause of this refusal.
    QTest::newRow("place a flight another program placed")
        << placedElsewhere(2, 2, 600, 660) << "place 2 1 600 660"
        << "changed" << changedMeanwhile("placement", "AB 2") << QStringList{} << QStringList{}
        << "" << QStringList{};

    QTest::newRow("place a flight another program deleted")
        << "DELETE FROM Flights WHERE FlightID = 2"
        << "place 2 1 600 660"
        << "missing"
        << "The flight is no longer in the database; it may have been deleted." << QStringList{}
        << QStringList{} << "" << QStringList{};
}

// Moving, resizing and erasing a bar.
void addMoveAndEraseRows(const QString &conflict)
{
    // The new place 500-560 overlaps the bar's own old place 480-540, which must not count as a
    // conflict. The flight row keeps b1, so only the bar's row differs.
    QTest::newRow("move along the gate")
        << ""
        << "move 1 1 500 560"
        << "done"
        << "" << QStringList{u'-' + kBar1, "+b1 f1 g1 100 500 100 560"}
        << QStringList{"moved: f1 b1 d100 g1 480-540 > g1 500-560"} << "Move of AB 1"
        << QStringList{"moved (undo): f1 b1 d100 g1 500-560 > g1 480-540"};
    QTest::newRow("move to another gate")
        << ""
        << "move 1 2 480 540"
        << "done"
        << "" << QStringList{u'-' + kBar1, "+b1 f1 g2 100 480 100 540"}
        << QStringList{"moved: f1 b1 d100 g1 480-540 > g2 480-540"} << "Move of AB 1"
        << QStringList{"moved (undo): f1 b1 d100 g2 480-540 > g1 480-540"};
    // The request and the log entry are those of a move; with gate and start kept and only the end
    // changed, the undo step is named a resize.
    QTest::newRow("resize") << ""
                            << "move 1 1 480 600"
                            << "done"
                            << "" << QStringList{u'-' + kBar1, "+b1 f1 g1 100 480 100 600"}
                            << QStringList{"moved: f1 b1 d100 g1 480-540 > g1 480-600"}
                            << "Resize of AB 1"
                            << QStringList{"moved (undo): f1 b1 d100 g1 480-600 > g1 480-540"};
    // 560-620 meets the other program's bar from 600 to 620. Bar 1 itself is unchanged, hence a
    // conflict and not "changed".
    QTest::newRow("move onto a bar another program stored")
        << placedElsewhere(2, 2, 600, 660) << "move 1 2 560 620"
        << "conflict" << conflict << QStringList{} << QStringList{} << "" << QStringList{};
    // The schedule still shows the bar where it stood before.
    QTest::newRow("move a bar another program erased")
        << erasedElsewhere(1) << "move 1 1 500 560"
        << "changed" << changedMeanwhile("move", "AB 1") << QStringList{} << QStringList{} << ""
        << QStringList{};
    // The request is still made from the bar as shown, 480-540 on gate 1, while the plan already
    // holds 600-660. The three rows that use this check that a move, a resize and an erase are
    // each refused under their own name and leave the other program's times standing.
    const QString movedElsewhere =
        QStringLiteral("UPDATE TimeBars SET TimebarStartTime = 600, TimebarEndTime = 660 "
                       "WHERE TimeBarID = 1");
    QTest::newRow("move a bar another program moved")
        << movedElsewhere << "move 1 2 500 560"
        << "changed" << changedMeanwhile("move", "AB 1") << QStringList{} << QStringList{} << ""
        << QStringList{};
    QTest::newRow("resize a bar another program moved")
        << movedElsewhere << "move 1 1 480 600"
        << "changed" << changedMeanwhile("resize", "AB 1") << QStringList{} << QStringList{} << ""
        << QStringList{};
    QTest::newRow("erase a bar another program moved")
        << movedElsewhere << "erase 1"
        << "changed" << changedMeanwhile("erase", "AB 1") << QStringList{} << QStringList{} << ""
        << QStringList{};

    // The flight stays and goes back to b0. The undo brings the bar back under its old id b1; with
    // a new id the rows would not equal those before the erase.
    QTest::newRow("erase") << ""
                           << "erase 1"
                           << "done"
                           << ""
                           << QStringList{u'-' + kFlight1, u'-' + kBar1, u'+' + kFlight1Unplaced}
                           << QStringList{"erased: f1 b1 d100 g1 480-540 > _"} << "Erase of AB 1"
                           << QStringList{"placed (undo): f1 b1 d100 _ > g1 480-540"};
    // What the request wants is already so, which counts as done. As nothing was stored, there is
    // no log entry and no step to undo.
    QTest::newRow("erase a bar another program erased")
        << erasedElsewhere(1) << "erase 1"
        << "done"
        << "" << QStringList{} << QStringList{} << "" << QStringList{};
}

// Adding and deleting a flight.
void addFlightRows()
{
    // The log writes b_ for a flight without a bar and gives times without a gate. The new flight
    // is expected as f5, the id that the later check of newId also relies on.
    QTest::newRow("add a flight") << ""
                                  << "add 610 670"
                                  << "done"
                                  << "" << QStringList{"+f5 'ZZ 9' 'n5' 100 610 100 670 b0"}
                                  << QStringList{"flight added: f5 b_ d100 _ > 610-670"}
                                  << "New Flight ZZ 9"
                                  << QStringList{"flight deleted (undo): f5 b_ d100 610-670 > _"};
    // The undo has to add the flight again with its old id and all its fields, or the row would
    // differ from kFlight2.
    QTest::newRow("delete a flight")
        << ""
        << "delete 2"
        << "done"
        << "" << QStringList{u'-' + kFlight2}
        << QStringList{"flight deleted: f2 b_ d100 600-660 > _"} << "Deletion of AB 2"
        << QStringList{"flight added (undo): f2 b_ d100 _ > 600-660"};
    // The window showed flight 2 as waiting. Deleting it now would also concern a bar the planner
    // never saw, so the request is refused and both rows stay.
    QTest::newRow("delete a flight another program placed")
        << placedElsewhere(2, 2, 600, 660) << "delete 2"
        << "changed" << changedMeanwhile("deletion", "AB 2") << QStringList{} << QStringList{} << ""
        << QStringList{};
    // Like the erase of an erased bar, this is done without a change, whereas placing a deleted
    // flight is "missing": a deletion has reached its aim, a placement cannot.
    QTest::newRow("delete a flight another program deleted")
        << "DELETE FROM Flights WHERE FlightID = 2"
        << "delete 2"
        << "done"
        << "" << QStringList{} << QStringList{} << "" << QStringList{};
}

// Storing an allocation's proposal, whole or not at all.
void addAllocateRows()
{
    // Both bars make a single undo step, and the undo takes them back in reverse order, f3 before
    // f2, as its log shows.
    QTest::newRow("allocate two flights")
        << ""
        << "allocate 2 2 600 660, 3 2 700 760"
        << "done"
        << ""
        << QStringList{u'-' + kFlight2,
                       u'-' + kFlight3,
                       "+f2 'AB 2' NULL 100 600 100 660 b2",
                       "+f3 'AB 3' NULL 100 700 100 760 b3",
                       "+b2 f2 g2 100 600 100 660",
                       "+b3 f3 g2 100 700 100 760"}
        << QStringList{"placed (allocation): f2 b2 d100 _ > g2 600-660",
                       "placed (allocation): f3 b3 d100 _ > g2 700-760"}
        << "Allocation of 2 Flights"
        << QStringList{"erased (undo): f3 b3 d100 g2 700-760 > _",
                       "erased (undo): f2 b2 d100 g2 600-660 > _"};
    // Both rows below fail at the second flight, AB 3, and share this text. A filled gate is
    // reported here as "changed", where a single placement reports a conflict.
    const QString proposalRefused = QStringLiteral(
        "The proposal was not stored: flight AB 3 or its gate was changed by another program "
        "meanwhile. Nothing was stored; the day is shown again as it is stored now.");
    // The first bar is stored before the second is refused: none may stay.
    QTest::newRow("allocate when another program moved a flight's times")
        << "UPDATE Flights SET FlightGateInTime = 710 WHERE FlightID = 3"
        << "allocate 2 2 600 660, 3 2 700 760"
        << "changed" << proposalRefused << QStringList{} << QStringList{} << "" << QStringList{};
    // Flight 4's bar at 720-740 lies inside the proposed 700-760, while the first bar, 600-660,
    // would fit by itself.
    QTest::newRow("allocate when another program filled a gate")
        << placedElsewhere(4, 2, 720, 740) << "allocate 2 2 600 660, 3 2 700 760"
        << "changed" << proposalRefused << QStringList{} << QStringList{} << "" << QStringList{};
}

} // namespace

// Qt Test runs each row of requests_data() once for each global row that addPlanRows() sets up,
// and init() comes before each of these runs.
class TestSessionRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { addPlanRows(); }
    void init() { skipServerRowWithoutServer(); }
    void requests_data();
    void requests();

private:
    // Kept out of the slots, since Qt Test would otherwise run it as a test of its own. It can
    // still fetch the columns of the current row.
    void checkUndoAndRedo(Plan &plan, const EditOutcome &outcome, const QStringList &before,
                          const QStringList &after, const QStringList &logAfter, int steps);
};

void TestSessionRequests::requests_data()
{
    // The rows stream their values in exactly this order and with these types; a new column needs
    // a value in each row of all four add functions.
    QTest::addColumn<QString>("meanwhile"); // another program, before the request
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("rows"); // rows that left (-) and came (+)
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("step"); // the undo step's text; empty for none
    QTest::addColumn<QStringList>("undoLog");
    const QString conflict = QStringLiteral("Conflicts with another aircraft!");

    addPlaceRows(conflict);
    addMoveAndEraseRows(conflict);
    addFlightRows();
    addAllocateRows();
}

// A request: its outcome, the rows and log entries it stored, and its undo
// and redo; a refused one leaves everything as it was.
void TestSessionRequests::requests()
{
    QFETCH_GLOBAL(bool, server);
    QFETCH(QString, meanwhile);
    QFETCH(QString, request);
    QFETCH(QString, result);
    QFETCH(QString, reason);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, log);
    QFETCH(QString, step);
    // A new plan for each row, so that ids, log and undo stack do not depend on the rows run
    // before.
    Plan plan(server);
    QVERIFY(plan.ready);
    PlanSession &session = *plan.session;
    // The day as the schedule showed it before the other program's change.
    QList<DayBar> shown;
    // Read before the other program's change is made: perform() gets this outdated view, which is
    // what the "changed" rows depend on.
    QVERIFY(session.store().barsOfDay(session.shownDay(), shown));
    QVERIFY(plan.meanwhile(meanwhile));
    // Taken after the other program's change, so that the difference below holds only what the
    // request did.
    const QStringList before = plan.rows();
    const QStringList logBefore = plan.log();
    const int steps = session.undoStack().count();

    const EditOutcome outcome = perform(session, request, shown);
    QCOMPARE(resultText(outcome.result), result);
    QCOMPARE(outcome.reason, reason);
    const QStringList after = plan.rows();
    QCOMPARE(difference(before, after), rows);
    const QStringList logAfter = plan.log();
    QCOMPARE(logAfter.mid(logBefore.size()), log);
    // Entries are only appended; those written earlier must stand unaltered.
    QCOMPARE(logAfter.mid(0, logBefore.size()), logBefore);
    // One change handed back for each row logged, each as stored now.
    QCOMPARE(outcome.changes.size(), log.size());
    QVERIFY2(plan.differsFromStored(outcome.changes, true).isEmpty(),
             qPrintable(plan.differsFromStored(outcome.changes, true)));
    // value(0) gives a default change for an empty list instead of asserting, so a missing change
    // ends in a failed comparison.
    if (outcome.done() &&
        (request.startsWith(QLatin1String("place")) || request.startsWith(QLatin1String("add"))))
        QCOMPARE(outcome.newId, outcome.changes.value(0).id());

    // An empty step covers refusals as well as requests that were done without storing anything;
    // neither may push a step.
    if (step.isEmpty()) {
        QCOMPARE(session.undoStack().count(), steps);
        return;
    }
    QCOMPARE(session.undoStack().count(), steps + 1);
    QCOMPARE(session.undoStack().undoText(), step);
    QCOMPARE(session.nextUndo().day, kDay);

    checkUndoAndRedo(plan, outcome, before, after, logAfter, steps);
}

// The undo leaves the rows as before the request, logged as an undo; the
// redo as after it, logged as a redo. The row's step, log and undoLog.
void TestSessionRequests::checkUndoAndRedo(Plan &plan, const EditOutcome &outcome,
                                           const QStringList &before, const QStringList &after,
                                           const QStringList &logAfter, int steps)
{
    QFETCH(QStringList, log);
    QFETCH(QString, step);
    QFETCH(QStringList, undoLog);
    PlanSession &session = *plan.session;
    const EditOutcome undone = session.undo();
    QVERIFY2(undone.done(), qPrintable(undone.reason));
    QCOMPARE(plan.rows(), before);
    // logAfter is the log's length before the undo, so mid() leaves just what the undo wrote.
    QCOMPARE(plan.log().mid(logAfter.size()), undoLog);
    // The original change's before side is what stands again.
    QVERIFY2(plan.differsFromStored(outcome.changes, false).isEmpty(),
             qPrintable(plan.differsFromStored(outcome.changes, false)));
    // The undo's own changes are checked by their after side, as its result is what is stored now.
    QVERIFY2(plan.differsFromStored(undone.changes, true).isEmpty(),
             qPrintable(plan.differsFromStored(undone.changes, true)));
    QCOMPARE(session.undoStack().redoText(), step);

    // The undo has added entries, so the log is read again as the new starting point for the
    // redo's entries.
    const QStringList logUndone = plan.log();
    const EditOutcome redone = session.redo();
    QVERIFY2(redone.done(), qPrintable(redone.reason));
    QCOMPARE(plan.rows(), after);
    QCOMPARE(plan.log().mid(logUndone.size()), asRedone(log));
    QVERIFY2(plan.differsFromStored(redone.changes, true).isEmpty(),
             qPrintable(plan.differsFromStored(redone.changes, true)));
    QCOMPARE(session.undoStack().undoText(), step);
    // Undoing and redoing only walk along the stack. A redo that pushed a second step would make
    // this steps + 2.
    QCOMPARE(session.undoStack().count(), steps + 1);
}

// Needs no display, as only a core application is made. The moc include after it is required
// because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestSessionRequests)
#include "tst_session_requests.moc"
