#include "db/database.h"
#include "db/pgrows.h"
#include "db/planschema.h"
#include "db/planwatcher.h"
#include "db/schedulestore.h"
#include "serverplan.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <libpq-fe.h>
#include <poll.h>

// A server plan's day is read through libpq itself: every value must come
// out as Qt SQL gives it, and reading must not swallow what the server
// announces meanwhile.
class TestServerReads : public QObject
{
    Q_OBJECT

private slots:
    void readsMatchQtSql_data();
    void readsMatchQtSql();
    void failuresReadAsQtSql_data();
    void failuresReadAsQtSql();
    void hungServerGivenUpDuringRead_data();
    void hungServerGivenUpDuringRead();
    void announcementDuringReadIsHeard_data();
    void announcementDuringReadIsHeard();
    void readsSentAheadGiveWay();
};

namespace {

constexpr int kDay = 100;

// A plan with awkward rows, written as another client would, in one
// statement, without the plan's own checks (as its owner may), so that it also holds what only a
// hand-edited plan does: a bar without a flight or times, a bar on no gate.
const char kAwkwardPlan[] =
    "DO $$ BEGIN "
    "SET LOCAL session_replication_role = replica;"
    "INSERT INTO Gates (GateID, GateTerminal, GateDescription, GateMinSize, GateMaxSize, "
    "GateArrivals, GateDepartures, GateBuffer, GateContact) VALUES "
    "(1, 'Terminal Ä', 'G1', NULL, NULL, NULL, NULL, NULL, NULL), "
    "(2, NULL, 'Zürich 北京', 'B', 'E', 'DI', 'I', 15, 1), "
    "(3, '', NULL, '', '', '', '', 0, 0), "
    "(4, 'T', '', 'C', NULL, 'D', NULL, NULL, NULL), "
    "(5, 't', 'G?''5\" \\', NULL, NULL, NULL, NULL, 2147483647, 1), "
    "(6, 'T', '✈ 🛫', NULL, NULL, NULL, NULL, NULL, NULL);"
    "INSERT INTO Flights (FlightID, FlightDescription, FlightNotes, FlightGateInDate, "
    "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightTimebarID, FlightAircraft, "
    "FlightSize, FlightArrivalKind, FlightDepartureKind) VALUES "
    "(1, 'A1', NULL, 100, 600, 100, 660, 1, 'B738', NULL, 'D', 'I'), "
    "(2, 'Zürich 北京 🛫', '', 100, 1380, 101, 45, 2, 'b77w', 'F', '', NULL), "
    "(3, '', 'x', 100, NULL, 100, NULL, 3, NULL, NULL, NULL, NULL), "
    "(4, NULL, NULL, 100, NULL, NULL, NULL, 0, 'ZZZZ', 'C', 'I', 'D'), "
    "(5, 'late', 'n', 100, 1430, 101, 30, 0, '', '', '', ''), "
    "(6, 'neg', 'n', 100, -5, 100, 2147483647, 0, NULL, NULL, NULL, NULL), "
    "(7, 'Ωmega ü', 'ü', 100, 600, 100, 700, 0, 'A388', NULL, NULL, 'I'), "
    "(8, 'before', 'n', 99, 1400, 100, 20, 0, NULL, NULL, NULL, NULL), "
    "(9, 'six', 'n', 100, 0, 100, 10, 6, 'E190', NULL, NULL, NULL);"
    "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
    "TimebarEndDate, TimebarEndTime) VALUES "
    "(1, 1, 1, 100, 600, 100, 660), (2, 2, 2, 100, 1380, 100, 1440), "
    "(3, 3, 1, 100, 700, 100, 720), (4, 99, 4, 100, 800, 100, 900), "
    "(5, 0, 6, 100, NULL, 100, NULL), (6, 9, 6, 100, 0, 100, 10), "
    "(10, 0, 1, 100, 500, 100, 560), (11, 0, 77, 100, 100, 100, 200), "
    "(12, 0, 1, 99, 100, 99, 200);"
    "END $$";

// A text with its null-ness, so that a null and an empty text differ.
QString shown(const QString &text)
{
    return text.isNull() ? QStringLiteral("<null>") : u'"' + text + u'"';
}

QString shown(std::optional<int> value)
{
    return value ? QString::number(*value) : QStringLiteral("<none>");
}

QString shown(const std::optional<QString> &text)
{
    return text ? shown(*text) : QStringLiteral("<none>");
}

QString shown(std::optional<bool> value)
{
    return value ? QString::number(int(*value)) : QStringLiteral("<none>");
}

QStringList shown(const QList<DayBar> &bars)
{
    QStringList lines;
    for (const DayBar &stored : bars) {
        const Bar &b = stored.bar;
        QString line = QStringLiteral("bar %1 gate %2 flight %3 %4-%5")
                           .arg(b.timeBarId)
                           .arg(b.gateId)
                           .arg(b.flightId)
                           .arg(b.startTime)
                           .arg(b.endTime);
        if (const std::optional<Flight> &f = stored.flight) {
            line += QStringLiteral(" with %1 %2 %3 %4-%5")
                        .arg(f->flightId)
                        .arg(shown(f->description), shown(f->notes), shown(f->gateInTime),
                             shown(f->gateOutTime));
        }
        lines << line;
    }
    return lines;
}

QStringList shown(const QHash<int, FlightTraits> &traits, const QString &kind)
{
    QList<int> keys = traits.keys();
    std::sort(keys.begin(), keys.end());
    QStringList lines;
    for (const int key : keys) {
        const FlightTraits &t = traits.value(key);
        lines << QStringLiteral("%1 %2: %3 %4 %5 %6")
                     .arg(kind)
                     .arg(key)
                     .arg(shown(t.aircraft), shown(t.size), shown(t.arrivalKind),
                          shown(t.departureKind));
    }
    return lines;
}

// Everything the schedule, the list, the gate rules and the allocation read
// of a day, one line a row.
QStringList readDay(ScheduleStore &store, int day)
{
    QList<GateRow> gates;
    QList<DayBar> bars;
    QList<Flight> flights;
    QHash<int, FlightTraits> waiting;
    QHash<int, FlightTraits> placed;
    QList<Bar> spans;
    if (!store.gates(gates) || !store.barsOfDay(day, bars) ||
        !store.unscheduledFlights(day, flights) || !store.flightTraitsOfDay(day, waiting) ||
        !store.barTraitsOfDay(day, placed) || !store.barSpansOfDay(day, spans))
        return {QStringLiteral("failed: ") + store.lastErrorText()};
    QStringList lines;
    for (const GateRow &g : gates) {
        const GateRules &r = g.rules;
        lines << QStringLiteral("gate %1 %2 %3: %4 %5 %6 %7 %8 %9")
                     .arg(g.gateId)
                     .arg(shown(g.terminal), shown(g.description), shown(r.minSize),
                          shown(r.maxSize), shown(r.arrivals), shown(r.departures))
                     .arg(r.bufferMinutes)
                     .arg(shown(r.contact));
    }
    lines += shown(bars);
    for (const Flight &f : flights)
        lines << QStringLiteral("waiting %1 %2 %3-%4 days %5-%6")
                     .arg(f.flightId)
                     .arg(shown(f.description), shown(f.gateInTime), shown(f.gateOutTime),
                          shown(f.gateInDay), shown(f.gateOutDay));
    lines += shown(waiting, QStringLiteral("traits of waiting"));
    lines += shown(placed, QStringLiteral("traits of bar"));
    for (const Bar &b : spans)
        lines << QStringLiteral("span gate %1 %2-%3").arg(b.gateId).arg(b.startTime).arg(b.endTime);
    // The same bars handed out gate by gate, as the schedule takes them.
    DayBarsReader reader(store, day);
    for (const GateRow &g : gates) {
        QList<DayBar> ofGate;
        if (!reader.barsOfGate(g.gateId, ofGate))
            return {QStringLiteral("failed: ") + store.lastErrorText()};
        lines << QStringLiteral("gate %1 by itself:").arg(g.gateId);
        lines += shown(ofGate);
    }
    return lines;
}

// What a day switch reads, in its order: with the reads sent ahead, when
// the store sends them.
QStringList readDaySwitch(ScheduleStore &store, int day)
{
    store.readDayAhead(day);
    QList<Flight> flights;
    QList<GateRow> gates;
    if (!store.unscheduledFlights(day, flights) || !store.gates(gates))
        return {QStringLiteral("failed: ") + store.lastErrorText()};
    QStringList lines;
    for (const Flight &f : flights)
        lines << QStringLiteral("waiting %1 %2").arg(f.flightId).arg(shown(f.description));
    DayBarsReader reader(store, day);
    for (const GateRow &g : gates) {
        QList<DayBar> ofGate;
        if (!reader.barsOfGate(g.gateId, ofGate))
            return {QStringLiteral("failed: ") + store.lastErrorText()};
        lines << QStringLiteral("gate %1 %2:").arg(g.gateId).arg(shown(g.description));
        lines += shown(ofGate);
    }
    return lines;
}

// The connection as Qt SQL needs it between statements: no transaction
// open, nothing on its way.
bool connectionIdle(const Database &db);

// A server plan laid out afresh, with the awkward rows.
struct AwkwardPlan
{
    ServerPlan plan;
    Database db;
    ScheduleStore store{db};
    bool ready = false;

    explicit AwkwardPlan(int statementTimeoutMs = Database::kDefaultStatementTimeoutMs)
    {
        db.setStatementTimeout(statementTimeoutMs);
        ready = plan.isReady() && db.open(plan.uri()) && planschema::create(db) &&
                plan.run(QString::fromUtf8(kAwkwardPlan));
    }
};

PGconn *connectionOf(const Database &db)
{
    const QVariant handle = db.connection().driver()->handle();
    return *static_cast<PGconn *const *>(handle.data());
}

bool connectionIdle(const Database &db)
{
    PGconn *connection = connectionOf(db);
    return PQtransactionStatus(connection) == PQTRANS_IDLE &&
           PQpipelineStatus(connection) == PQ_PIPELINE_OFF;
}

} // namespace

void TestServerReads::readsMatchQtSql_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("lines");
    // Six gates each time; the day's rows besides.
    QTest::newRow("a full day") << kDay << 6 + 8 + 4 + 4 + 4 + 8 + 6 + 7;
    QTest::newRow("an empty day") << kDay + 5 << 6 + 6;
}

void TestServerReads::readsMatchQtSql()
{
    QFETCH(int, day);
    QFETCH(int, lines);
    if (!ServerPlan::serverAvailable())
        QSKIP("no test server");
    AwkwardPlan s;
    QVERIFY2(s.ready, qPrintable(s.db.lastErrorText()));
    QVERIFY(PgRows::canRead(s.db));

    const QStringList direct = readDay(s.store, day);
    const QStringList switched = readDaySwitch(s.store, day);
    // The read's transaction is over by the next turn of the event loop.
    QCoreApplication::processEvents();
    QVERIFY(connectionIdle(s.db));
    s.store.setReadThroughQt(true);
    const QStringList throughQt = readDay(s.store, day);
    QCOMPARE(direct, throughQt);
    QCOMPARE(direct.size(), lines);
    QCOMPARE(switched, readDaySwitch(s.store, day));
}

// A read the server refuses or stops fails as through Qt SQL, in the same
// words and with the same code, and leaves the connection standing.
void TestServerReads::failuresReadAsQtSql_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("a column missing") << false;
    // Another client holds the table: the server stops the waiting read at
    // the statement limit.
    QTest::newRow("over the statement limit") << true;
}

void TestServerReads::failuresReadAsQtSql()
{
    QFETCH(bool, locked);
    if (!ServerPlan::serverAvailable())
        QSKIP("no test server");
    AwkwardPlan s(1000);
    QVERIFY2(s.ready, qPrintable(s.db.lastErrorText()));
    Database other;
    QVERIFY(other.open(s.plan.uri()));
    if (locked) {
        QVERIFY(other.beginTransaction());
        QVERIFY(other.execDirect({QStringLiteral("LOCK TABLE Flights IN ACCESS EXCLUSIVE MODE")}));
    } else {
        QVERIFY(
            other.execDirect({QStringLiteral("ALTER TABLE Flights RENAME FlightNotes TO Notes")}));
    }

    QStringList failures;
    for (const bool throughQt : {false, true}) {
        s.store.setReadThroughQt(throughQt);
        QList<DayBar> bars;
        QVERIFY(!s.store.barsOfDay(kDay, bars));
        QVERIFY(bars.isEmpty());
        QVERIFY(!s.db.connectionLost());
        failures << QStringLiteral("%1 (%2, %3)")
                        .arg(s.db.lastErrorText(), s.db.lastError().nativeErrorCode())
                        .arg(s.db.timedOut());
    }
    QCOMPARE(failures.at(0), failures.at(1));
    // Sent ahead with the day switch, the bars' read fails the same way.
    s.store.setReadThroughQt(false);
    const QStringList switched = readDaySwitch(s.store, kDay);
    QCOMPARE(switched.size(), 1);
    QCOMPARE(switched.first(), QStringLiteral("failed: ") + s.db.lastErrorText());
    QCOMPARE(QStringLiteral("%1 (%2, %3)")
                 .arg(s.db.lastErrorText(), s.db.lastError().nativeErrorCode())
                 .arg(s.db.timedOut()),
             failures.at(0));
    QVERIFY(!s.db.connectionLost());
    QVERIFY(connectionIdle(s.db));
    QVERIFY(!s.db.lastErrorText().isEmpty());
    QCOMPARE(s.db.timedOut(), locked);
}

void TestServerReads::hungServerGivenUpDuringRead_data()
{
    QTest::addColumn<bool>("sentAhead");
    QTest::newRow("read by itself") << false;
    QTest::newRow("sent ahead with a day switch") << true;
}

// A server that stops answering (its process paused) is given up shortly
// after the statement limit, as for any other statement, and the plan is
// read again once it is back.
void TestServerReads::hungServerGivenUpDuringRead()
{
    QFETCH(bool, sentAhead);
    if (!ServerPlan::serverAvailable())
        QSKIP("no test server");
    AwkwardPlan s(1000);
    QVERIFY2(s.ready, qPrintable(s.db.lastErrorText()));
    const pid_t pid = PQbackendPID(connectionOf(s.db));
    QVERIFY(pid > 0);
    // The shared server gets its process back whatever happens here.
    const auto release = qScopeGuard([&s, pid] {
        ::kill(pid, SIGCONT);
        s.plan.run(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    });
    if (::kill(pid, SIGSTOP) != 0)
        QSKIP("the test server's processes cannot be signalled from here");

    QElapsedTimer waited;
    waited.start();
    if (sentAhead)
        s.store.readDayAhead(kDay);
    QList<Flight> flights;
    QVERIFY(!s.store.unscheduledFlights(kDay, flights));
    QVERIFY(s.db.connectionLost());
    QVERIFY(s.db.timedOut());
    // Well past the limit (1 s and the margin), far short of never.
    QVERIFY2(waited.elapsed() < 60000, qPrintable(QString::number(waited.elapsed())));

    // The rest of the day switch fails at once, without a wait of its own.
    QList<GateRow> gates;
    QVERIFY(!s.store.gates(gates));

    ::kill(pid, SIGCONT);
    QVERIFY2(s.db.reconnect(), qPrintable(s.db.lastErrorText()));
    if (sentAhead)
        s.store.readDayAhead(kDay);
    QVERIFY2(s.store.unscheduledFlights(kDay, flights), qPrintable(s.db.lastErrorText()));
    QCOMPARE(flights.size(), 4);
}

void TestServerReads::announcementDuringReadIsHeard_data()
{
    QTest::addColumn<bool>("sentAhead");
    QTest::newRow("read by itself") << false;
    QTest::newRow("sent ahead with a day switch") << true;
}

// A commit of another client announced while this program reads its day
// arrives with the read's answer; the watcher must still hear of it.
void TestServerReads::announcementDuringReadIsHeard()
{
    QFETCH(bool, sentAhead);
    if (!ServerPlan::serverAvailable())
        QSKIP("no test server");
    AwkwardPlan s;
    QVERIFY2(s.ready, qPrintable(s.db.lastErrorText()));
    PlanWatcher watcher(s.db);
    QVERIFY(watcher.start());
    watcher.watchDay(kDay);
    QSignalSpy changed(&watcher, &PlanWatcher::dayChanged);
    // The driver's own look for announcements after it started listening.
    QCoreApplication::processEvents();

    QVERIFY(s.plan.run(QStringLiteral("UPDATE Flights SET FlightNotes = 'y' WHERE FlightID = 5")));
    // The announcement waits on the connection, unread, when the read starts.
    pollfd socket{PQsocket(connectionOf(s.db)), POLLIN, 0};
    QCOMPARE(::poll(&socket, 1, 10000), 1);
    if (sentAhead)
        s.store.readDayAhead(kDay);
    QList<Flight> flights;
    QVERIFY(s.store.unscheduledFlights(kDay, flights));
    QCOMPARE(flights.size(), 4);
    QTRY_COMPARE(changed.count(), 1);
}

// Reads sent ahead are answers to the plan as it was when they were sent:
// a statement of any other kind, or a turn of the event loop, comes first,
// and each read then asks the server afresh.
void TestServerReads::readsSentAheadGiveWay()
{
    if (!ServerPlan::serverAvailable())
        QSKIP("no test server");
    AwkwardPlan s;
    QVERIFY2(s.ready, qPrintable(s.db.lastErrorText()));
    QList<Flight> flights;
    QList<GateRow> gates;

    // This program's own write after the reads were sent.
    s.store.readDayAhead(kDay);
    QCOMPARE(s.store.deleteFlight(4), ScheduleStore::WriteResult::Done);
    QVERIFY(s.store.unscheduledFlights(kDay, flights));
    QCOMPARE(flights.size(), 3);
    QVERIFY(s.store.gates(gates));
    QCOMPARE(gates.size(), 6);

    // Another program's commit after a turn of the event loop.
    s.store.readDayAhead(kDay);
    QCoreApplication::processEvents();
    QVERIFY(connectionIdle(s.db));
    Database other;
    QVERIFY(other.open(s.plan.uri()));
    QCOMPARE(ScheduleStore(other).deleteFlight(5), ScheduleStore::WriteResult::Done);
    QVERIFY(s.store.unscheduledFlights(kDay, flights));
    QCOMPARE(flights.size(), 2);

    // Read out of their order: the list passed by is read by itself.
    s.store.readDayAhead(kDay);
    QVERIFY(s.store.gates(gates));
    QVERIFY(s.store.unscheduledFlights(kDay, flights));
    QCOMPARE(flights.size(), 2);
    QVERIFY(connectionIdle(s.db));
    QCOMPARE(gates.size(), 6);
}

QTEST_GUILESS_MAIN(TestServerReads)
#include "tst_server_reads.moc"
