// Gate rules through every request that puts a flight on a gate, on a plan
// file and on a plan on the test server: each rule alone, at its edge. A
// refused request names the gate, the rule and the flight and changes
// nothing; the plan itself refuses the same bar from a plain client.

#include "sessionplan.h"

#include <QtTest>

// The rows of requests() each give a gate or a flight some rule data by SQL and then make one
// request. The other three tests cover what a single request cannot show: an undo, a client
// writing directly, and rules that come later than the bar.
class TestSessionRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { addPlanRows(); }
    void init() { skipServerRowWithoutServer(); }

    void requests_data();
    void requests();
    void undoOntoAGateWhoseRulesChanged();
    void plainClientRefused();
    void barsPlacedBeforeTheRulesStay();
};

namespace {

// Flight 2 ('AB 2', 600-660 on the shown day) waits; gate 2 is 'G2'.
QString gate2(const QString &assignments)
{
    // The statement has no semicolon at its end, so callers join several with ';' before handing
    // them to meanwhile().
    return QStringLiteral("UPDATE Gates SET %1 WHERE GateID = 2").arg(assignments);
}

QString flight(int id, const QString &assignments)
{
    // The assignments are filled in first and the id second, so the assignments must not contain a
    // place marker such as %2 themselves.
    return QStringLiteral("UPDATE Flights SET %1 WHERE FlightID = %2").arg(assignments).arg(id);
}

} // namespace

void TestSessionRules::requests_data()
{
    // SQL that is run before the request; the request is then judged by the stored values.
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("reason");

    const QString upToC = gate2(QStringLiteral("GateMaxSize = 'C'"));
    const QString fromD = gate2(QStringLiteral("GateMinSize = 'D'"));
    const QString domesticOut = gate2(QStringLiteral("GateDepartures = 'D'"));
    const QString internationalIn = gate2(QStringLiteral("GateArrivals = 'I'"));
    // Shared by the placement and the allocation, which has to quote the same sentence inside its
    // own message.
    const QString tooLarge =
        QStringLiteral("Gate G2 takes aircraft up to code C; AB 2 is a B752, code D.");

    // The limit is inclusive: code C fits a gate up to C. The next row goes one code higher, to D,
    // and is refused.
    QTest::newRow("code C gate, code C aircraft")
        << upToC + u';' + flight(2, QStringLiteral("FlightAircraft = 'A320'"))
        << "place 2 2 600 660"
        << "done"
        << "";
    QTest::newRow("code C gate, code D aircraft")
        << upToC + u';' + flight(2, QStringLiteral("FlightAircraft = 'B752'"))
        << "place 2 2 600 660"
        << "rule" << tooLarge;
    // The type's code is found whatever its case, but the reason repeats the type as it is stored,
    // "b752".
    QTest::newRow("type known in lower case")
        << upToC + u';' + flight(2, QStringLiteral("FlightAircraft = 'b752'"))
        << "place 2 2 600 660"
        << "rule"
        << "Gate G2 takes aircraft up to code C; AB 2 is a b752, code D.";
    // An A320 alone is code C and would fit, as the first row shows. The refusal therefore proves
    // that the flight's own size, E, wins over the one known for its type.
    QTest::newRow("size given before the type's")
        << upToC + u';' + flight(2, QStringLiteral("FlightAircraft = 'A320', FlightSize = 'E'"))
        << "place 2 2 600 660"
        << "rule"
        << "Gate G2 takes aircraft up to code C; AB 2 is an A320, code E.";
    // With no type to name, the reason speaks of the code alone.
    QTest::newRow("size without a type")
        << upToC + u';' + flight(2, QStringLiteral("FlightSize = 'F'")) << "place 2 2 600 660"
        << "rule"
        << "Gate G2 takes aircraft up to code C; AB 2 is of code F.";
    // A type without a known code leaves no size to compare, and a rule refuses only what it can
    // judge.
    QTest::newRow("unknown type fits")
        << upToC + u';' + flight(2, QStringLiteral("FlightAircraft = 'ZZZZ'"))
        << "place 2 2 600 660"
        << "done"
        << "";
    // The lower limit is inclusive too: D fits a gate from D, and the E190 of the next row, code
    // C, is just below it.
    QTest::newRow("smallest size at its edge")
        << fromD + u';' + flight(2, QStringLiteral("FlightAircraft = 'B752'"))
        << "place 2 2 600 660"
        << "done"
        << "";
    QTest::newRow("smaller than the smallest")
        << fromD + u';' + flight(2, QStringLiteral("FlightAircraft = 'E190'"))
        << "place 2 2 600 660"
        << "rule"
        << "Gate G2 takes aircraft of code D and larger; AB 2 is an E190, code C.";
    // In the kind columns 'D' means domestic and 'I' international; it has nothing to do with size
    // code D.
    QTest::newRow("D-only gate, D departure")
        << domesticOut + u';' + flight(2, QStringLiteral("FlightDepartureKind = 'D'"))
        << "place 2 2 600 660"
        << "done"
        << "";
    QTest::newRow("D-only gate, I departure")
        << domesticOut + u';' + flight(2, QStringLiteral("FlightDepartureKind = 'I'"))
        << "place 2 2 600 660"
        << "rule"
        << "Gate G2 takes domestic departures only; AB 2 leaves as an international flight.";
    QTest::newRow("I-only gate, D arrival")
        << internationalIn + u';' + flight(2, QStringLiteral("FlightArrivalKind = 'D'"))
        << "place 2 2 600 660"
        << "rule"
        << "Gate G2 takes international arrivals only; AB 2 arrives as a domestic flight.";
    // All three rules are set at once, yet flight 2 has neither type, size nor kinds, so none of
    // them applies.
    QTest::newRow("flight without data fits every gate")
        << upToC + u';' + domesticOut + u';' + internationalIn << "place 2 2 600 660"
        << "done"
        << "";
    QTest::newRow("move onto a gate that refuses")
        << upToC + u';' + flight(1, QStringLiteral("FlightAircraft = 'B752'")) << "move 1 2 480 540"
        << "rule"
        << "Gate G2 takes aircraft up to code C; AB 1 is a B752, code D.";
    // Gate 1 takes up to C and the B752 is code D, so placing it anew would be refused. The bar
    // only changes its time on the gate it already has, and the gate's rules are not asked.
    QTest::newRow("move on its own gate is not judged again")
        << QStringLiteral("UPDATE Gates SET GateMaxSize = 'C' WHERE GateID = 1;") +
               flight(1, QStringLiteral("FlightAircraft = 'B752'"))
        << "move 1 1 500 560"
        << "done"
        << "";
    // The buffer is the allocation's to keep; a planner may come closer.
    QTest::newRow("buffer of 15, 14 minutes by hand")
        << gate2(QStringLiteral("GateBuffer = 15")) + u';' + placedElsewhere(3, 2, 520, 586)
        << "place 2 2 600 660"
        << "done"
        << "";
    // The result stays "rule", unlike the "changed" of a proposal that another program's bar or
    // times have upset.
    QTest::newRow("allocation onto a gate that refuses")
        << upToC + u';' + flight(2, QStringLiteral("FlightAircraft = 'B752'"))
        << "allocate 2 2 600 660"
        << "rule"
        << QStringLiteral("The proposal was not stored: ") + tooLarge +
               QStringLiteral(" Nothing was stored; the day is shown again as it is stored now.");
}

void TestSessionRules::requests()
{
    QFETCH_GLOBAL(bool, server);
    QFETCH(QString, rules);
    QFETCH(QString, request);
    QFETCH(QString, result);
    QFETCH(QString, reason);
    Plan plan(server);
    QVERIFY(plan.ready);
    // The rule data must really be stored, or the request would be judged by a gate without rules.
    QVERIFY(plan.meanwhile(rules));
    const QStringList before = plan.rows();
    const int steps = plan.session->undoStack().count();

    const EditOutcome outcome = perform(*plan.session, request);
    QCOMPARE(resultText(outcome.result), result);
    QCOMPARE(outcome.reason, reason);
    // Accepted requests are checked here by result and reason only; what they store is not
    // compared.
    if (!outcome.done()) {
        QCOMPARE(plan.rows(), before);
        QCOMPARE(plan.session->undoStack().count(), steps);
    }
}

// The rules of a gate changed after a bar left it: putting the bar back is
// refused with the rule, and the step leaves the list.
void TestSessionRules::undoOntoAGateWhoseRulesChanged()
{
    QFETCH_GLOBAL(bool, server);
    Plan plan(server);
    QVERIFY(plan.ready);
    PlanSession &session = *plan.session;
    // The type is set before the erase, so that between the erase and its undo only the gate
    // changes and the refusal can come from the rule alone.
    QVERIFY(plan.meanwhile(flight(1, QStringLiteral("FlightAircraft = 'A388'"))));
    QVERIFY(perform(session, QStringLiteral("erase 1")).done());
    QVERIFY(plan.meanwhile(QStringLiteral("UPDATE Gates SET GateMaxSize = 'E' WHERE GateID = 1")));
    // Taken with the bar already erased: after the refused undo the flight must still be waiting.
    const QStringList before = plan.rows();

    const EditOutcome outcome = session.undo();
    QCOMPARE(resultText(outcome.result), QStringLiteral("rule"));
    QCOMPARE(outcome.reason,
             QStringLiteral("The undo of Erase of AB 1 was refused: Gate G1 takes aircraft up to "
                            "code E; AB 1 is an A388, code F. The step is taken off the undo "
                            "list, and the day is shown again as it is stored now."));
    QCOMPARE(plan.rows(), before);
    // The erase was the only step, so dropping it leaves nothing to undo.
    QVERIFY(!session.undoStack().canUndo());
}

// Whoever writes, the plan refuses a bar its gate's rules do not take, and
// a rule value it does not know.
void TestSessionRules::plainClientRefused()
{
    QFETCH_GLOBAL(bool, server);
    Plan plan(server);
    QVERIFY(plan.ready);
    // Gate 2 now takes domestic arrivals only and flight 2 arrives as international. meanwhile()
    // returns false when the plan refuses a statement, which the negated checks below rely on.
    QVERIFY(plan.meanwhile(gate2(QStringLiteral("GateArrivals = 'D'")) + u';' +
                           flight(2, QStringLiteral("FlightArrivalKind = 'I'"))));
    QVERIFY(!plan.meanwhile(placedElsewhere(2, 2, 600, 660)));
    // Accepted, because flight 1 stands on gate 1, which has no such rule. The next statement then
    // shows that changing a stored bar's gate is judged as well as inserting a bar.
    QVERIFY(plan.meanwhile(flight(1, QStringLiteral("FlightArrivalKind = 'I'"))));
    QVERIFY(!plan.meanwhile(QStringLiteral("UPDATE TimeBars SET GateID = 2 WHERE TimeBarID = 1")));
    QVERIFY(plan.rows().contains(QStringLiteral("b1 f1 g1 100 480 100 540")));
    QVERIFY(!plan.meanwhile(gate2(QStringLiteral("GateMaxSize = 'G'"))));
    // Both values are known ones; it is the pair that is refused, since no size is at least E and
    // at most C.
    QVERIFY(!plan.meanwhile(gate2(QStringLiteral("GateMinSize = 'E', GateMaxSize = 'C'"))));
    QVERIFY(!plan.meanwhile(gate2(QStringLiteral("GateDepartures = 'X'"))));
    // Sizes must be capital letters, though an aircraft type is recognised in lower case too.
    QVERIFY(!plan.meanwhile(flight(3, QStringLiteral("FlightSize = 'c'"))));
    QVERIFY(!plan.meanwhile(flight(3, QStringLiteral("FlightDepartureKind = 'DI'"))));
}

// Rules given after bars were placed leave the bars where they are.
void TestSessionRules::barsPlacedBeforeTheRulesStay()
{
    QFETCH_GLOBAL(bool, server);
    Plan plan(server);
    QVERIFY(plan.ready);
    QVERIFY(plan.meanwhile(flight(1, QStringLiteral("FlightAircraft = 'B77W'"))));
    // The gate's update itself has to succeed although the B77W on it is larger than code C: rules
    // are judged when a bar is put on a gate, not when the gate is changed.
    QVERIFY(plan.meanwhile(QStringLiteral("UPDATE Gates SET GateMaxSize = 'C' WHERE GateID = 1")));
    QVERIFY(plan.rows().contains(QStringLiteral("b1 f1 g1 100 480 100 540")));
}

QTEST_GUILESS_MAIN(TestSessionRules)
#include "tst_session_rules.moc"
