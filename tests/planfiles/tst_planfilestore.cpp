// Imports and exports on a plan file and on a server plan: a file imported
// twice changes nothing, a day exported and imported into an empty plan is
// the same day, and a bad line refuses the whole file and leaves the plan
// as it was.

#include "db/changelog.h"
#include "db/database.h"
#include "db/planfilestore.h"
#include "db/planschema.h"
#include "db/schedulestore.h"
#include "planfixture.h"
#include "texts/daynumbers.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

namespace {

// Two terminals; A01 takes aircraft up to code C, A02 codes D to F arriving
// international, with a 15-minute buffer; R1 is a remote stand without a
// terminal.
const QByteArray kGates = "terminal,gate,min_size,max_size,arrivals,departures,buffer,contact\n"
                          "T1,A01,,C,DI,DI,,yes\n"
                          "T1,A02,D,F,I,DI,15,yes\n"
                          "T2,B01,,,,,5,no\n"
                          ",R1,,,,,,no\n";

// Placed flights, one taking its size from its aircraft type (A388: code
// F); one that waits; one that stays past midnight and waits; notes with a
// comma, quotes and a line break.
const QByteArray kFlights =
    "flight,day,in,out,out_day,aircraft,size,arrival,departure,notes,terminal,gate\n"
    "AB1,2025-06-15,09:00,10:00,,A320,,D,D,,T1,A01\n"
    "AB2,2025-06-15,10:00,11:30,,A388,,I,D,\"Tow, then \"\"VIP\"\"\nstairs\",t1,a02\n"
    "AB3,2025-06-15,09:30,10:30,,,,,,,T2,B01\n"
    "AB4,2025-06-15,12:00,13:00,,B738,C,D,I,,,\n"
    "AB5,2025-06-15,22:00,01:00,2025-06-16,E190,,,,late,,\n"
    "AB6,2025-06-15,06:00,07:00,,,,,,,,R1\n";

// The day number that each flight of kFlights comes in on. exportDay asks for this day alone, so a
// flight added to the fixture on another day would be missing from the export that
// dayComesBackTheSame compares.
const int kDay = daynumbers::fromDate(QDate(2025, 6, 15));

// Turns both texts into lines, gates first; a fault there stops the || before the flights are
// read. False means the text itself could not be read. Whether a gate exists or a bar overlaps is
// not known until the store compares the lines with the plan.
bool readBytes(const QByteArray &gates, const QByteArray &flights, QList<GateLine> &gateLines,
               QList<FlightLine> &flightLines)
{
    LineFault fault;
    if (!planfiles::readGates(gates, gateLines, fault) ||
        !planfiles::readFlights(flights, flightLines, fault)) {
        qWarning("line %d: %s", fault.line, qPrintable(fault.reason));
        return false;
    }
    return true;
}

// A plan of this version on one engine, with the import's own steps.
struct Plan : TestPlan
{
    using TestPlan::TestPlan;

    // Reads both texts and hands the lines to a store opened for this one call. Text that cannot
    // be read comes back as Failed before a store exists, so m_fault then still holds what an
    // earlier import left there.
    PlanFileStore::Result import(const QByteArray &gates, const QByteArray &flights,
                                 ImportCounts &counts)
    {
        QList<GateLine> gateLines;
        QList<FlightLine> flightLines;
        if (!readBytes(gates, flights, gateLines, flightLines))
            return PlanFileStore::Result::Failed;
        PlanFileStore store(db);
        const PlanFileStore::Result result = store.import(gateLines, flightLines, counts);
        // Copied out because the store is local and gone on return, while a test may ask for
        // fault() later.
        m_fault = store.fault();
        if (result == PlanFileStore::Result::Failed)
            qWarning("%s", qPrintable(store.lastErrorText()));
        if (result == PlanFileStore::Result::BadLine)
            qWarning("line %d: %s", m_fault.fault.line, qPrintable(m_fault.fault.reason));
        return result;
    }
    const ImportFault &fault() const { return m_fault; }

    // Writes all the gates of the plan and the flights of kDay as the two file texts. Both
    // arguments are untouched on failure, since they are set only once both reads have succeeded.
    bool exportDay(QByteArray &gates, QByteArray &flights)
    {
        PlanFileStore store(db);
        QList<GateLine> gateLines;
        QList<FlightLine> flightLines;
        int leftOut = 0;
        // A count of left-out flights other than zero fails the export too: a round trip on an
        // incomplete day would compare less than the whole plan.
        if (!store.gates(gateLines) || !store.flightsOfDay(kDay, flightLines, leftOut) ||
            leftOut != 0)
            return false;
        gates = planfiles::writeGates(gateLines);
        flights = planfiles::writeFlights(flightLines);
        return true;
    }

private:
    ImportFault m_fault;
};

// Fixes the type for the fixture's macro, so the plan a test opens has this file's import and
// exportDay.
#define OPEN_PLAN(plan, engine) OPEN_TEST_PLAN(Plan, plan, engine)

} // namespace

// Qt Test runs the slot with the _data suffix first and then the test once for each row it added.
// Each test fetches a column named engine, so addEngines has to supply it.
class TestPlanFileStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importTwiceChangesNothing_data() { addEngines(); }
    void importTwiceChangesNothing();
    void dayComesBackTheSame_data() { addEngines(); }
    void dayComesBackTheSame();
    void knownRowsTakeTheFile_data() { addEngines(); }
    void knownRowsTakeTheFile();
    // Has a table of its own, because each bad line is to be tried on each engine.
    void badLineLeavesThePlan_data();
    void badLineLeavesThePlan();
    void stoppedImportWritesNothing_data() { addEngines(); }
    void stoppedImportWritesNothing();
};

// Imports the fixture twice into one plan and compares counts, contents and log after each run.
void TestPlanFileStore::importTwiceChangesNothing()
{
    QFETCH(QString, engine);
    OPEN_PLAN(plan, engine);
    ImportCounts counts;
    QCOMPARE(plan.import(kGates, kFlights, counts), PlanFileStore::Result::Done);
    ImportCounts first;
    first.gatesAdded = 4;
    first.flightsAdded = 6;
    // AB1, AB2, AB3 and AB6 name a gate; AB4 and AB5 leave it blank and wait, so four of the six
    // are placed.
    first.flightsPlaced = 4;
    QCOMPARE(counts, first);
    // Each row written has its entry, marked as an import.
    const QStringList kinds = plan.logKinds();
    // A placed flight has two entries, one for the flight and one for its bar: 4 gates, 6 flights
    // and 4 bars make 14.
    QCOMPARE(kinds.size(), 4 + 6 + 4);
    QCOMPARE(kinds.count(QStringLiteral("gate added (import)")), 4);
    QCOMPARE(kinds.count(QStringLiteral("flight added (import)")), 6);
    QCOMPARE(kinds.count(QStringLiteral("placed (import)")), 4);

    const QString before = plan.contents();
    QCOMPARE(plan.import(kGates, kFlights, counts), PlanFileStore::Result::Done);
    // The same counts object went in again, still holding 4, 6 and 4, so this comparison also
    // needs import to start it afresh. flightsPlaced stays zero here, because a flight already on
    // its gate is not placed again.
    ImportCounts second;
    second.gatesUnchanged = 4;
    second.flightsUnchanged = 6;
    QCOMPARE(counts, second);
    QCOMPARE(plan.contents(), before);
    // Still the 14 entries of the first run: a row found unchanged must not be logged.
    QCOMPARE(plan.logSize(), 14);
}

// Sends a day out and into a second plan, then compares the two plans, the two exports and a
// re-import into the first plan. The moved bar matters, because with all bars at their flights'
// own times a lost bar time would go unnoticed.
void TestPlanFileStore::dayComesBackTheSame()
{
    QFETCH(QString, engine);
    OPEN_PLAN(plan, engine);
    ImportCounts counts;
    QCOMPARE(plan.import(kGates, kFlights, counts), PlanFileStore::Result::Done);
    // A bar moved off its flight's own times, as a planner moves one.
    ScheduleStore store(plan.db);
    QList<DayBar> bars;
    QVERIFY(store.barsOfDay(kDay, bars));
    // A bar may come without a flight, so the pointer is tested before the description is read.
    const auto ab3 = std::find_if(bars.cbegin(), bars.cend(), [](const DayBar &b) {
        return b.flight && b.flight->description == QStringLiteral("AB3");
    });
    // Has to come before moveBar, which reads through the iterator.
    QVERIFY(ab3 != bars.cend());
    // Same gate, new times: 11 * 60 is 660 for 11:00 and 12 * 60 + 15 is 735 for 12:15. The flight
    // itself keeps 09:30 to 10:30.
    QCOMPARE(store.moveBar(ab3->bar, ab3->bar.gateId, 11 * 60, 12 * 60 + 15),
             ScheduleStore::WriteResult::Done);

    QByteArray gates;
    QByteArray flights;
    QVERIFY(plan.exportDay(gates, flights));
    // The row carries both pairs of times, the flight's own and, after the gate, the bar's.
    // Without the last two columns the copy would have only 09:30 to 10:30 to place AB3 by.
    QVERIFY2(flights.contains("AB3,2025-06-15,09:30,10:30,,,,,,,T2,B01,11:00,12:15\r\n"),
             flights.constData());

    // A second plan on the same engine, built directly, so ready has to be checked here before
    // anything is imported.
    Plan copy(engine);
    QVERIFY(copy.ready);
    QCOMPARE(copy.import(gates, flights, counts), PlanFileStore::Result::Done);
    QCOMPARE(copy.contents(), plan.contents());
    QByteArray gatesAgain;
    QByteArray flightsAgain;
    QVERIFY(copy.exportDay(gatesAgain, flightsAgain));
    // Equal bytes show that the export depends on the plan's contents and not on which of the two
    // plans it was read from.
    QCOMPARE(gatesAgain, gates);
    QCOMPARE(flightsAgain, flights);
    // And the export into the plan it came from finds everything there.
    QCOMPARE(plan.import(gates, flights, counts), PlanFileStore::Result::Done);
    // Each of the 4 gates and 6 flights must count as unchanged, AB3 with its moved bar included;
    // a single changed row would bring the sum below 10.
    QCOMPARE(counts.gatesUnchanged + counts.flightsUnchanged, 4 + 6);
}

// Imports a second, smaller file over known rows and checks which of them take the file's values,
// by counts, by log entries and by reading the tables.
void TestPlanFileStore::knownRowsTakeTheFile()
{
    QFETCH(QString, engine);
    OPEN_PLAN(plan, engine);
    ImportCounts counts;
    QCOMPARE(plan.import(kGates, kFlights, counts), PlanFileStore::Result::Done);
    // Goes straight to the table, past the store. 610 is 10:10, while the file has AB6 out at
    // 07:00, or 420, so the import has something to put back.
    QVERIFY(plan.db.exec(QStringLiteral("UPDATE Flights SET FlightGateOutTime = 610 "
                                        "WHERE FlightDescription = 'AB6'")));
    // Taken after the setup, so that mid(logged) below leaves just the entries of the second
    // import.
    const qsizetype logged = plan.logSize();

    // A01 known in other letters takes new rules; AB1 moves to R1 and
    // leaves later; AB4 waiting is placed; AB6 keeps its bar without a gate
    // in the file.
    const QByteArray gates = "gate,terminal,max_size\na01,t1,D\n";
    // There is no size column here, which is how AB4 loses the C that kFlights gave it. AB4 can go
    // on A01 at 12:00 because AB1, there from 09:00, is moved away.
    const QByteArray flights = "flight,day,in,out,aircraft,arrival,departure,terminal,gate\n"
                               "AB1,2025-06-15,09:00,10:10,A320,D,D,,R1\n"
                               "AB4,2025-06-15,12:00,13:00,B738,D,I,T1,A01\n"
                               "AB6,2025-06-15,06:00,07:00,,,,,\n";
    QCOMPARE(plan.import(gates, flights, counts), PlanFileStore::Result::Done);
    // Both AB1, moved from A01, and AB4, placed for the first time, count as placed; the log tells
    // them apart as moved and placed. AB2, AB3, AB5 and the three other gates are not in this file
    // and are not counted at all, not even as unchanged.
    ImportCounts expected;
    expected.gatesChanged = 1;
    expected.flightsChanged = 3; // AB1 leaves later, AB4 lost its size, AB6 its time back
    expected.flightsPlaced = 2;
    QCOMPARE(counts, expected);
    const QStringList kinds = plan.logKinds().mid(logged);
    QCOMPARE(kinds.count(QStringLiteral("gate changed (import)")), 1);
    QCOMPARE(kinds.count(QStringLiteral("moved (import)")), 1);
    QCOMPARE(kinds.count(QStringLiteral("placed (import)")), 1);
    QCOMPARE(kinds.count(QStringLiteral("flight changed (import)")), 3);

    QSqlQuery q;
    // Follows the flight to its bar and the bar to its gate. The joins are inner ones, so a flight
    // without a bar gives no row and q.next() fails.
    QVERIFY(plan.db.exec(q,
                         QStringLiteral("SELECT g.GateDescription, t.TimebarStartTime, "
                                        "t.TimebarEndTime, g.GateMaxSize FROM Flights f "
                                        "JOIN TimeBars t ON t.TimeBarID = f.FlightTimebarID "
                                        "JOIN Gates g ON g.GateID = t.GateID "
                                        "WHERE f.FlightDescription = ? ORDER BY 1"),
                         {QStringLiteral("AB1")}));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("R1"));
    // The bar's end, 610 for 10:10, shows that the bar took the flight's new time out along with
    // the new gate.
    QCOMPARE(q.value(2).toInt(), 10 * 60 + 10);
    QVERIFY(plan.db.exec(q, QStringLiteral("SELECT GateMaxSize, GateArrivals FROM Gates "
                                           "WHERE GateDescription = 'A01'")));
    QVERIFY(q.next());
    // The file's blanks are the gate's rules now: it takes any kind.
    QCOMPARE(q.value(0).toString(), QStringLiteral("D"));
    // kGates gave A01 the arrivals DI and the second file has no such column, so a missing column
    // clears the rule just as a blank cell does. isNull tells a real NULL from an empty text.
    QVERIFY(q.isNull(1));
}

void TestPlanFileStore::badLineLeavesThePlan_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("gates");
    QTest::addColumn<QByteArray>("flights");
    QTest::addColumn<bool>("inGates");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    const QByteArray header =
        "flight,day,in,out,out_day,aircraft,size,arrival,departure,notes,terminal,gate\n";
    // Ahead of the bad line on purpose: XY1 could be placed, so the plan would show it if the
    // lines before a fault were kept. It is also the bar that the last overlap case runs into.
    const QByteArray good = "XY1,2025-06-15,14:00,15:00,,,,,,,T1,A01\n";
    // Empty gates mean that the fault is expected in the flights; otherwise the gate text itself
    // is the bad one.
    struct Case
    {
        const char *name;
        QByteArray gates;
        QByteArray line;
        int lineNumber;
        QString reason;
    };
    const QList<Case> cases = {
        {"unknown gate",
         {},
         "XY2,2025-06-15,14:00,15:00,,,,,,,T1,A09",
         3,
         "there is no gate \"A09\" in terminal \"T1\""},
        {"gate of another terminal",
         {},
         "XY2,2025-06-15,14:00,15:00,,,,,,,T2,A02",
         3,
         "there is no gate \"A02\" in terminal \"T2\""},
        {"gate without its terminal",
         {},
         "XY2,2025-06-15,14:00,15:00,,,,,,,,A02",
         3,
         "there is no gate \"A02\" without a terminal"},
        {"code D on a code C gate",
         {},
         "XY2,2025-06-15,16:00,17:00,,B763,D,,,,T1,A01",
         3,
         "Gate A01 takes aircraft up to code C; XY2 is a B763, code D."},
        {"size from the aircraft type",
         {},
         "XY2,2025-06-15,16:00,17:00,,b77w,,,,,T1,A01",
         3,
         "Gate A01 takes aircraft up to code C; XY2 is a b77w, code E."},
        {"code C below a D gate",
         {},
         "XY2,2025-06-15,16:00,17:00,,,C,I,,,T1,A02",
         3,
         "Gate A02 takes aircraft of code D and larger; XY2 is of code C."},
        {"domestic arrival at an international gate",
         {},
         "XY2,2025-06-15,16:00,17:00,,,E,D,,,T1,A02",
         3,
         "Gate A02 takes"},
        {"overlaps a stored bar",
         {},
         "XY2,2025-06-15,09:59,10:30,,,,,,,T1,A01",
         3,
         "its bar from 09:59 to 10:30 overlaps AB1 from 09:00 to 10:00 on gate A01 on "
         "2025-06-15"},
        {"overlaps a bar of the file",
         {},
         "XY2,2025-06-15,14:30,15:30,,,,,,,T1,A01",
         3,
         "its bar from 14:30 to 15:30 overlaps XY1 from 14:00 to 15:00 on gate A01 on "
         "2025-06-15 (line 2)"},
        {"bad gate line, flights not read", "gate\nA01\n\n \n", "", 4, "the gate's name is blank"},
    };
    for (const QString &engine : {QStringLiteral("file"), QStringLiteral("server")}) {
        for (const Case &c : cases) {
            const bool inGates = !c.gates.isEmpty();
            QTest::addRow("%s, %s", c.name, qPrintable(engine))
                << engine << c.gates << (header + good + c.line + "\n") << inGates << c.lineNumber
                << c.reason;
        }
    }
}

// Fills the plan first, so that there is something to damage, then tries the row's text and
// expects contents and log as they were.
void TestPlanFileStore::badLineLeavesThePlan()
{
    QFETCH(QString, engine);
    QFETCH(QByteArray, gates);
    QFETCH(QByteArray, flights);
    QFETCH(bool, inGates);
    QFETCH(int, line);
    QFETCH(QString, reason);
    OPEN_PLAN(plan, engine);
    ImportCounts counts;
    QCOMPARE(plan.import(kGates, kFlights, counts), PlanFileStore::Result::Done);
    const QString before = plan.contents();
    const qsizetype logged = plan.logSize();

    QList<GateLine> gateLines;
    QList<FlightLine> flightLines;
    LineFault fault;
    if (inGates) {
        // A gate file's bad line is found before anything is written.
        QVERIFY(!planfiles::readGates(gates, gateLines, fault));
    } else {
        // These texts must read without a fault: the lines are well formed, and only the store,
        // which knows the plan's gates and bars, can refuse them.
        QVERIFY(readBytes(kGates, flights, gateLines, flightLines));
        PlanFileStore store(plan.db);
        QCOMPARE(store.import(gateLines, flightLines, counts), PlanFileStore::Result::BadLine);
        QCOMPARE(store.fault().file, ImportFault::File::Flights);
        fault = store.fault().fault;
        // counts still held the first import's figures, so a refused import has to clear them.
        QCOMPARE(counts, ImportCounts{});
    }
    QCOMPARE(fault.line, line);
    // Only the beginning is compared, since a row may give just the first words, such as "Gate A02
    // takes".
    QVERIFY2(fault.reason.startsWith(reason), qPrintable(fault.reason));
    QCOMPARE(plan.contents(), before);
    QCOMPARE(plan.logSize(), logged);
}

// Stops an import from its progress callback and expects an empty plan and an empty log, the gates
// included.
void TestPlanFileStore::stoppedImportWritesNothing()
{
    QFETCH(QString, engine);
    OPEN_PLAN(plan, engine);
    // Enough lines for the progress to be told before the end.
    QByteArray flights = "flight,day,in,out\n";
    // The names differ, so these are 600 separate flights; none names a gate, so their equal times
    // do not clash.
    for (int i = 0; i < 600; ++i)
        flights += "F" + QByteArray::number(i) + ",2025-06-15,09:00,10:00\n";
    QList<GateLine> gateLines;
    QList<FlightLine> flightLines;
    QVERIFY(readBytes(kGates, flights, gateLines, flightLines));
    PlanFileStore store(plan.db);
    ImportCounts counts;
    QList<qsizetype> told;
    // Gates and flights are counted together: 4 + 600 is 604. Returning false asks the import to
    // stop. A wrong total would do so at the first call, and told would then hold 250 alone and
    // fail the comparison below.
    const auto progress = [&told](qsizetype done, qsizetype total) {
        told << done;
        return total == 604 && done < 500;
    };
    QCOMPARE(store.import(gateLines, flightLines, counts, progress),
             PlanFileStore::Result::Stopped);
    QCOMPARE(told, (QList<qsizetype>{250, 500}));
    QCOMPARE(plan.contents(), QString());
    QCOMPARE(plan.logSize(), 0);
}

// Supplies a main without a GUI application. The include after it is needed because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPlanFileStore)
#include "tst_planfilestore.moc"
