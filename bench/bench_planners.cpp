// Several planners at once on one server plan: writer processes, each with
// its own connection and schedule store as a program of its own would have,
// move, stretch, place and erase bars of the atl day as fast as they can.
// Several of them keep moving the same few bars with the times they last
// read, so many of their writes find the bar changed meanwhile. Afterwards
// the plan is checked: no problems for veldor-admin check, every stored
// change with its change-log entry and every entry with its stored change,
// every bar where its last logged change left it, no failed write.
//
//   bench_planners [server address] [folder with atl.sql]
//                  [--writers N] [--ops N] [--seed N]
//
// The address names a server (postgresql://user@host:port); the benchmark
// makes a database veldor_bench_planners there afresh. Without one it takes
// the server of the PG* variables, and without those it starts a throwaway
// server with pg_virtualenv for its run.
//
//   bench_planners --writer ADDRESS INDEX SEED OPS HOT
//       one writer: connects, reads the day, prints "ready", waits for "go"
//       on its input, then prints one line a write (see Writer::report).

#include "benchsupport.h"
#include "db/changelog.h"
#include "db/database.h"
#include "db/historystore.h"
#include "db/planschema.h"
#include "db/schedulestore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QSqlError>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int kDay = bench::kWorkloadDay;
const QString kPlanDatabase = QStringLiteral("veldor_bench_planners");

// How a writer's operations are shared out, in percent: moves of the few
// bars every writer races for, moves of any other bar, placements, erasures.
constexpr int kHotMoveShare = 40;
constexpr int kMoveShare = 20;
constexpr int kPlaceShare = 25;
// Every this many operations a writer reads the day afresh, as the program
// does when other programs' changes arrive.
constexpr int kRefreshEvery = 25;
// A placement takes one of the first flights of the list this often (in
// percent), so that several writers want the same flight.
constexpr int kSameFlightShare = 50;
constexpr int kSameFlights = 8;
// A move or a placement aims at room the writer's view shows this often (in
// percent); the rest go blindly, mostly onto other bars.
constexpr int kAimedShare = 75;

// Whether two reads of a bar put it in the same place for the same flight;
// the day's reads leave its days 0.
bool samePlace(const Bar &a, const Bar &b)
{
    return a.timeBarId == b.timeBarId && a.flightId == b.flightId && a.gateId == b.gateId &&
           a.startTime == b.startTime && a.endTime == b.endTime;
}

// ---------------------------------------------------------------------------
// One writer: a planner who never pauses.

class Writer
{
public:
    Writer(Database &db, int index, quint64 seed, QList<int> hot)
        : m_db(db)
        , m_store(db)
        , m_rows(db)
        , m_index(index)
        , m_random(seed)
        , m_hot(std::move(hot))
    {
    }

    // The time spent reading the day afresh, in nanoseconds.
    qint64 readingNs() const { return m_readingNs; }

    bool readDay()
    {
        QElapsedTimer timer;
        timer.start();
        const bool read = readDayRows();
        m_readingNs += timer.nsecsElapsed();
        return read;
    }

private:
    bool readDayRows()
    {
        QList<DayBar> bars;
        QList<GateRow> gates;
        if (!m_store.barsOfDay(kDay, bars) || !m_store.unscheduledFlights(kDay, m_flights) ||
            !m_store.gates(gates))
            return false;
        m_view.clear();
        m_others.clear();
        for (const DayBar &bar : bars) {
            m_view.insert(bar.bar.timeBarId, bar.bar);
            if (!m_hot.contains(bar.bar.timeBarId))
                m_others.append(bar.bar.timeBarId);
        }
        m_gates.clear();
        for (const GateRow &gate : gates)
            m_gates.append(gate.gateId);
        m_hotGates.clear();
        for (int id : m_hot) {
            const int gate = m_view.value(id).gateId;
            if (gate != 0 && !m_hotGates.contains(gate))
                m_hotGates.append(gate);
        }
        return !m_gates.isEmpty();
    }

public:
    void run(int operations)
    {
        for (int n = 1; n <= operations; ++n) {
            if (n % kRefreshEvery == 0 && !readDay())
                std::printf("read failed %s\n", qPrintable(m_store.lastErrorText()));
            // Two writers each erase one of the raced bars halfway, so the
            // others' moves of it find it gone.
            if (n == operations / 2 && m_index < 2 && m_hot.size() > 3) {
                eraseRaced(m_hot.at(m_index * 3));
                continue;
            }
            const int kind = pick(0, 99);
            if (kind < kHotMoveShare)
                moveRaced();
            else if (kind < kHotMoveShare + kMoveShare)
                moveOther();
            else if (kind < kHotMoveShare + kMoveShare + kPlaceShare)
                place();
            else
                erase();
        }
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    static const char *resultName(ScheduleStore::WriteResult result)
    {
        switch (result) {
        case ScheduleStore::WriteResult::Done:
            return "done";
        case ScheduleStore::WriteResult::Conflict:
            return "conflict";
        case ScheduleStore::WriteResult::FlightTaken:
            return "taken";
        case ScheduleStore::WriteResult::Missing:
            return "missing";
        case ScheduleStore::WriteResult::FlightMissing:
            return "flight-missing";
        case ScheduleStore::WriteResult::Changed:
            return "changed";
        case ScheduleStore::WriteResult::RuleBroken:
            return "rule";
        case ScheduleStore::WriteResult::Failed:
            return "failed";
        }
        return "?";
    }

    // One line a write: "<operation> <result> <microseconds> [values]".
    // A stored change names its bar as the writer saw it and as it asked
    // for it; a failure gives the server's code and message.
    void report(const char *operation, const char *result, qint64 nanoseconds,
                const QString &values = {})
    {
        std::printf("%s %s %lld", operation, result, nanoseconds / 1000);
        if (!values.isEmpty())
            std::printf(" %s", qPrintable(values));
        std::printf("\n");
    }

    void reportWrite(const char *operation, ScheduleStore::WriteResult result, qint64 nanoseconds,
                     const QString &values)
    {
        if (result == ScheduleStore::WriteResult::Done)
            return report(operation, "done", nanoseconds, values);
        if (result == ScheduleStore::WriteResult::Failed)
            return report(operation, "failed", nanoseconds,
                          m_db.lastError().nativeErrorCode() + u' ' +
                              m_store.lastErrorText().simplified());
        // The server's own rule caught an overlap the store's check before
        // it had not seen: another writer's bar came in between.
        if (result == ScheduleStore::WriteResult::Conflict &&
            m_db.lastError().nativeErrorCode() == QLatin1String("23P01"))
            return report(operation, "conflict", nanoseconds, QStringLiteral("server"));
        report(operation, resultName(result), nanoseconds);
    }

    static QString barValues(const Bar &bar)
    {
        return QStringLiteral("%1 %2 %3").arg(bar.gateId).arg(bar.startTime).arg(bar.endTime);
    }

    // After a refusal the program shows the day afresh; here the bar it was
    // about.
    void readBar(int timeBarId)
    {
        std::optional<BarWithFlight> stored;
        if (!m_rows.bar(timeBarId, stored)) {
            std::printf("read failed %s\n", qPrintable(m_store.lastErrorText()));
            return;
        }
        if (stored)
            m_view.insert(timeBarId, stored->bar);
        else
            forget(timeBarId);
    }

    void forget(int timeBarId)
    {
        m_view.remove(timeBarId);
        m_others.removeOne(timeBarId);
    }

    // Moves the bar as shown to the new gate and times; keeps what the
    // store hands back as the writer's view of it.
    void move(const char *operation, const Bar &shown, int gateId, int start, int end)
    {
        if (start < 0 || end > 1440 || end - start < 5) {
            const int length = std::clamp(shown.endTime - shown.startTime, 5, 1440);
            start = std::clamp(start, 0, 1440 - length);
            end = start + length;
        }
        StoredChange change;
        m_db.setError(QSqlError());
        QElapsedTimer timer;
        timer.start();
        const auto result = m_store.moveBar(shown, gateId, start, end, &change);
        const qint64 took = timer.nsecsElapsed();
        const QString values = QString::number(shown.timeBarId) + u' ' + barValues(shown) +
                               QStringLiteral(" %1 %2 %3").arg(gateId).arg(start).arg(end);
        if (result == ScheduleStore::WriteResult::Done) {
            const Bar asked{shown.timeBarId, shown.flightId, gateId, shown.startDay,
                            start,           shown.endDay,   end};
            if (!change.barAfter || !samePlace(change.barAfter->bar, asked))
                std::printf("mismatch bar %d stored otherwise than asked\n", shown.timeBarId);
            m_view.insert(shown.timeBarId, change.barAfter ? change.barAfter->bar : asked);
        } else {
            readBar(shown.timeBarId);
        }
        reportWrite(operation, result, took, values);
    }

    // A nudge of one of the raced bars: a few minutes either way, a
    // stretch, or onto the other raced gate at the same times.
    void moveRaced()
    {
        QList<int> shown;
        for (int id : m_hot)
            if (m_view.contains(id))
                shown.append(id);
        if (shown.isEmpty() || m_hotGates.isEmpty())
            return moveOther();
        const Bar bar = m_view.value(shown.at(pick(0, int(shown.size()) - 1)));
        const int nudge = pick(1, 8) * (pick(0, 1) == 0 ? -1 : 1);
        switch (pick(0, 4)) {
        case 0:
        case 1:
        case 2:
            return move("race", bar, bar.gateId, bar.startTime + nudge, bar.endTime + nudge);
        case 3:
            return move("race", bar, bar.gateId, bar.startTime, bar.endTime + nudge);
        default: {
            int gate = m_hotGates.at(pick(0, int(m_hotGates.size()) - 1));
            if (gate == bar.gateId)
                gate = m_hotGates.at((m_hotGates.indexOf(gate) + 1) % m_hotGates.size());
            return move("race", bar, gate, bar.startTime, bar.endTime);
        }
        }
    }

    // Whether the writer's view shows the gate free over [start, end), the
    // bar itself aside.
    bool looksFree(int gateId, int start, int end, int exceptTimeBarId) const
    {
        if (start < 0 || end > 1440 || end <= start)
            return false;
        for (const Bar &bar : m_view)
            if (bar.gateId == gateId && bar.timeBarId != exceptTimeBarId && bar.startTime < end &&
                start < bar.endTime)
                return false;
        return true;
    }

    int anyGate() { return m_gates.at(pick(0, int(m_gates.size()) - 1)); }

    // Any other bar, by up to an hour, now and then onto another gate: most
    // often to where the writer's view shows room, else blindly.
    void moveOther()
    {
        if (m_others.isEmpty())
            return report("move", "none", 0);
        const Bar bar = m_view.value(m_others.at(pick(0, int(m_others.size()) - 1)));
        const bool aimed = pick(0, 99) < kAimedShare;
        int gate = bar.gateId;
        int shift = 0;
        for (int attempt = 0; attempt < 20; ++attempt) {
            shift = pick(5, 60) * (pick(0, 1) == 0 ? -1 : 1);
            gate = pick(0, 2) == 0 ? anyGate() : bar.gateId;
            if (!aimed ||
                looksFree(gate, bar.startTime + shift, bar.endTime + shift, bar.timeBarId))
                break;
        }
        move("move", bar, gate, bar.startTime + shift, bar.endTime + shift);
    }

    // A listed flight dropped onto a gate at its own times, as a drop
    // places it: most often a gate the writer's view shows free then, else
    // any. Half the time it is one of the first of the list, which the other
    // writers want too.
    void place()
    {
        if (m_flights.isEmpty())
            return report("place", "none", 0);
        const int count = int(m_flights.size());
        const int at = pick(0, 99) < kSameFlightShare ? pick(0, std::min(kSameFlights, count) - 1)
                                                      : pick(0, count - 1);
        const Flight flight = m_flights.at(at);
        Bar bar;
        bar.flightId = flight.flightId;
        bar.startDay = bar.endDay = kDay;
        bar.startTime = flight.gateInTime.value_or(600);
        bar.endTime = flight.gateOutTime.value_or(bar.startTime + 60);
        if (bar.startTime < 0 || bar.endTime > 1440 || bar.endTime <= bar.startTime) {
            bar.startTime = pick(360, 1300);
            bar.endTime = bar.startTime + pick(25, 80);
        }
        const bool aimed = pick(0, 99) < kAimedShare;
        for (int attempt = 0; attempt < 40; ++attempt) {
            bar.gateId = anyGate();
            if (!aimed || looksFree(bar.gateId, bar.startTime, bar.endTime, 0))
                break;
        }
        int id = 0;
        StoredChange change;
        m_db.setError(QSqlError());
        QElapsedTimer timer;
        timer.start();
        const auto result = m_store.placeFlight(bar, id, &change);
        const qint64 took = timer.nsecsElapsed();
        if (result == ScheduleStore::WriteResult::Done) {
            bar.timeBarId = id;
            if (!change.barAfter || !samePlace(change.barAfter->bar, bar))
                std::printf("mismatch bar %d stored otherwise than asked\n", id);
            m_view.insert(id, bar);
            m_others.append(id);
        }
        if (result == ScheduleStore::WriteResult::Done ||
            result == ScheduleStore::WriteResult::FlightTaken ||
            result == ScheduleStore::WriteResult::FlightMissing)
            m_flights.removeAt(at);
        reportWrite("place", result, took,
                    QStringLiteral("%1 %2 ").arg(id).arg(bar.flightId) + barValues(bar));
    }

    void eraseShown(const char *operation, const Bar &shown)
    {
        std::optional<StoredChange> change;
        m_db.setError(QSqlError());
        QElapsedTimer timer;
        timer.start();
        const auto result = m_store.eraseBar(shown, &change);
        const qint64 took = timer.nsecsElapsed();
        if (result == ScheduleStore::WriteResult::Done) {
            forget(shown.timeBarId);
            // Erased by another writer already: done for the planner, but
            // nothing stored, so nothing logged.
            if (!change)
                return report(operation, "gone", took);
        } else {
            readBar(shown.timeBarId);
        }
        reportWrite(operation, result, took,
                    QString::number(shown.timeBarId) + u' ' + barValues(shown));
    }

    void erase()
    {
        if (m_others.isEmpty())
            return report("erase", "none", 0);
        eraseShown("erase", m_view.value(m_others.at(pick(0, int(m_others.size()) - 1))));
    }

    // Erases a raced bar; when it was changed meanwhile, the planner sees
    // it anew and erases it again.
    void eraseRaced(int timeBarId)
    {
        for (int attempt = 0; attempt < 5 && m_view.contains(timeBarId); ++attempt)
            eraseShown("erase", m_view.value(timeBarId));
    }

    Database &m_db;
    ScheduleStore m_store;
    HistoryStore m_rows;
    int m_index;
    std::mt19937_64 m_random;
    QList<int> m_hot;
    QList<int> m_hotGates;
    QList<int> m_gates;
    QHash<int, Bar> m_view; // the day's bars as this writer last read them
    QList<int> m_others;    // the bars of the view that are not raced for
    QList<Flight> m_flights;
    qint64 m_readingNs = 0;
};

int runWriter(const QStringList &args)
{
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: bench_planners --writer ADDRESS INDEX SEED OPS HOT\n");
        return 2;
    }
    QList<int> hot;
    for (const QString &id : args.at(4).split(u',', Qt::SkipEmptyParts))
        hot.append(id.toInt());
    Database db;
    if (!db.open(args.at(0))) {
        std::fprintf(stderr, "writer %s: cannot open the plan: %s\n", qPrintable(args.at(1)),
                     qPrintable(db.lastErrorText()));
        return 3;
    }
    Writer writer(db, args.at(1).toInt(), args.at(2).toULongLong(), hot);
    if (!writer.readDay()) {
        std::fprintf(stderr, "writer %s: cannot read the day: %s\n", qPrintable(args.at(1)),
                     qPrintable(db.lastErrorText()));
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    writer.run(args.at(3).toInt());
    std::printf("end %lld\n", writer.readingNs() / 1000);
    return 0;
}

// ---------------------------------------------------------------------------
// The benchmark: the plan made, the writers run, the plan checked.

struct Options
{
    QString server; // postgresql://user@host:port, no database
    QString folder = QStringLiteral(VELDOR_BENCH_DIR);
    int writers = 8;
    int operations = 500; // each
    quint64 seed = 20261217;
};

// A write as "<kind> <bar> <values>", the same for a writer's report and
// for the log entry it must have left.
using WriteKey = QString;

QString placedKey(int bar, int flight, int gate, int start, int end)
{
    return QStringLiteral("placed %1 flight %2 at %3 %4-%5")
        .arg(bar)
        .arg(flight)
        .arg(gate)
        .arg(start)
        .arg(end);
}

QString movedKey(int bar, int oldGate, int oldStart, int oldEnd, int gate, int start, int end)
{
    return QStringLiteral("moved %1 from %2 %3-%4 to %5 %6-%7")
        .arg(bar)
        .arg(oldGate)
        .arg(oldStart)
        .arg(oldEnd)
        .arg(gate)
        .arg(start)
        .arg(end);
}

QString erasedKey(int bar, int gate, int start, int end)
{
    return QStringLiteral("erased %1 from %2 %3-%4").arg(bar).arg(gate).arg(start).arg(end);
}

// What the writers said, added up.
struct Tally
{
    QMap<QString, int> results;  // "race done", "place conflict", ...
    QMap<QString, int> byResult; // "done", "conflict", ...
    QMap<QString, int> stored;   // "placed", "moved", "erased"
    QMap<WriteKey, int> writes;  // every stored change, counted
    QList<double> latencyMs;     // every write
    QStringList failures;        // the failed writes' messages
    QStringList oddLines;        // anything else a writer said
    int ended = 0;
    int serverConflicts = 0;     // caught by the server's rule, not by the store's check
    double readingMs = 0;        // the writers' reads of the day
    QMap<QString, int> messages; // what the writers printed on their error output
};

// One line a writer printed.
void addReport(const QByteArray &raw, Tally &tally)
{
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty())
        return;
    if (line.startsWith(QLatin1String("end "))) {
        ++tally.ended;
        tally.readingMs += line.section(u' ', 1).toDouble() / 1000.0;
        return;
    }
    const QStringList f = line.split(u' ');
    static const QStringList operations = {QStringLiteral("race"), QStringLiteral("move"),
                                           QStringLiteral("place"), QStringLiteral("erase")};
    if (f.size() < 3 || !operations.contains(f.at(0))) {
        tally.oddLines.append(line);
        return;
    }
    const QString &operation = f.at(0);
    const QString &result = f.at(1);
    ++tally.results[operation + u' ' + result];
    // Nothing to write: no bar or flight left in the writer's view.
    if (result == QLatin1String("none"))
        return;
    ++tally.byResult[result];
    tally.latencyMs.append(f.at(2).toDouble() / 1000.0);
    if (result == QLatin1String("failed"))
        tally.failures.append(line);
    if (result == QLatin1String("conflict") && f.value(3) == QLatin1String("server"))
        ++tally.serverConflicts;
    if (result != QLatin1String("done"))
        return;
    QList<int> v;
    for (qsizetype i = 3; i < f.size(); ++i)
        v.append(f.at(i).toInt());
    if (operation == QLatin1String("place") && v.size() == 5) {
        ++tally.stored[QStringLiteral("placed")];
        ++tally.writes[placedKey(v[0], v[1], v[2], v[3], v[4])];
    } else if ((operation == QLatin1String("race") || operation == QLatin1String("move")) &&
               v.size() == 7) {
        ++tally.stored[QStringLiteral("moved")];
        ++tally.writes[movedKey(v[0], v[1], v[2], v[3], v[4], v[5], v[6])];
    } else if (operation == QLatin1String("erase") && v.size() == 4) {
        ++tally.stored[QStringLiteral("erased")];
        ++tally.writes[erasedKey(v[0], v[1], v[2], v[3])];
    } else {
        tally.oddLines.append(line);
    }
}

// Every whole line the writer has printed so far.
void addReports(QProcess &writer, Tally &tally)
{
    while (writer.canReadLine())
        addReport(writer.readLine(), tally);
}

// Every whole line the writer has printed on its error output so far.
void addMessages(QProcess &writer, Tally &tally)
{
    writer.setReadChannel(QProcess::StandardError);
    while (writer.canReadLine()) {
        const QString line = QString::fromUtf8(writer.readLine()).trimmed();
        if (!line.isEmpty())
            ++tally.messages[line];
    }
    writer.setReadChannel(QProcess::StandardOutput);
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

QString percentile(QList<double> values, double share)
{
    if (values.isEmpty())
        return QStringLiteral("-");
    std::sort(values.begin(), values.end());
    const auto at = qsizetype(share * double(values.size() - 1));
    return QString::number(values.at(at), 'f', 1);
}

QString planAddress(const QString &server, const QString &database)
{
    QUrl url(server);
    url.setPath(u'/' + database);
    return url.toString();
}

// A fresh database on the server with the atl day on it: the day made as a
// file, then copied there as an administrator would.
bool makePlan(const Options &options, const QString &address)
{
    Database admin;
    if (!admin.open(planAddress(options.server, QStringLiteral("postgres"))) ||
        !admin.execDirect(
            {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kPlanDatabase),
             QStringLiteral("CREATE DATABASE %1").arg(kPlanDatabase)})) {
        std::fprintf(stderr, "cannot make the database on %s: %s\n",
                     qPrintable(Database::displayTarget(options.server)),
                     qPrintable(admin.lastErrorText()));
        return false;
    }
    admin.close();
    QTemporaryDir work;
    const QString file = work.path() + QStringLiteral("/atl.mdb");
    if (!bench::prepareDatabase(file, QStringLiteral("cat '") + options.folder +
                                          QStringLiteral("/atl.sql'")))
        return false;
    QProcess copy;
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QStringLiteral(VELDOR_ADMIN), {QStringLiteral("copy"), file, address});
    if (!copy.waitForFinished(120000) || copy.exitStatus() != QProcess::NormalExit ||
        copy.exitCode() != 0) {
        std::fprintf(stderr, "veldor-admin copy failed:\n%s\n", copy.readAll().constData());
        return false;
    }
    return true;
}

// The raced bars: three of each of the first two gates that hold three.
QList<int> racedBars(const QList<GateRow> &gates, const QList<DayBar> &bars)
{
    QList<int> hot;
    int gatesTaken = 0;
    for (const GateRow &gate : gates) {
        QList<Bar> ofGate;
        for (const DayBar &bar : bars)
            if (bar.bar.gateId == gate.gateId)
                ofGate.append(bar.bar);
        if (ofGate.size() < 3)
            continue;
        std::sort(ofGate.begin(), ofGate.end(),
                  [](const Bar &a, const Bar &b) { return a.startTime < b.startTime; });
        for (int i = 0; i < 3; ++i)
            hot.append(ofGate.at(i + int(ofGate.size()) / 3).timeBarId);
        if (++gatesTaken == 2)
            break;
    }
    return hot;
}

struct Verdict
{
    bool ok = true;
    void fail(const QString &what)
    {
        ok = false;
        std::printf("  PROBLEM: %s\n", qPrintable(what));
    }
};

// The run's log entries against the writers' stored changes, kind by kind
// and one by one.
void checkLog(const QList<LoggedChange> &entries, const Tally &tally, Verdict &verdict)
{
    QMap<QString, int> logged;
    QMap<WriteKey, int> keys;
    for (const LoggedChange &entry : entries) {
        const Change &c = entry.change;
        ++logged[entry.kind];
        const int bar = c.timeBarId.value_or(0);
        if (entry.kind == QLatin1String("placed"))
            ++keys[placedKey(bar, c.flightId.value_or(0), c.newGateId.value_or(0),
                             c.newStartTime.value_or(0), c.newEndTime.value_or(0))];
        else if (entry.kind == QLatin1String("moved"))
            ++keys[movedKey(bar, c.oldGateId.value_or(0), c.oldStartTime.value_or(0),
                            c.oldEndTime.value_or(0), c.newGateId.value_or(0),
                            c.newStartTime.value_or(0), c.newEndTime.value_or(0))];
        else if (entry.kind == QLatin1String("erased"))
            ++keys[erasedKey(bar, c.oldGateId.value_or(0), c.oldStartTime.value_or(0),
                             c.oldEndTime.value_or(0))];
    }
    for (const QString &kind :
         {QStringLiteral("placed"), QStringLiteral("moved"), QStringLiteral("erased")}) {
        const int done = tally.stored.value(kind);
        const int entriesOfKind = logged.value(kind);
        std::printf("  change log, %s: %d entries written during the run, %d writes done\n",
                    qPrintable(kind), entriesOfKind, done);
        if (done != entriesOfKind)
            verdict.fail(QStringLiteral("%1 %2 writes done but %3 entries logged")
                             .arg(done)
                             .arg(kind)
                             .arg(entriesOfKind));
    }
    for (auto it = logged.cbegin(); it != logged.cend(); ++it)
        if (it.key() != QLatin1String("placed") && it.key() != QLatin1String("moved") &&
            it.key() != QLatin1String("erased"))
            verdict.fail(QStringLiteral("%1 entries of kind '%2', which no writer made")
                             .arg(it.value())
                             .arg(it.key()));
    int unlogged = 0;
    int unclaimed = 0;
    for (auto it = tally.writes.cbegin(); it != tally.writes.cend(); ++it)
        if (keys.value(it.key()) < it.value() && ++unlogged <= 5)
            verdict.fail(QStringLiteral("done without its log entry: ") + it.key());
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        if (tally.writes.value(it.key()) < it.value() && ++unclaimed <= 5)
            verdict.fail(QStringLiteral("logged, but no writer was told it was done: ") + it.key());
    if (unlogged == 0 && unclaimed == 0)
        std::printf("  every write done has its own entry (kind, bar, old and new gate and "
                    "times), and every entry its write\n");
    else
        verdict.fail(QStringLiteral("%1 writes without their entry, %2 entries without their "
                                    "write")
                         .arg(unlogged)
                         .arg(unclaimed));
}

// The day before the run with the run's entries played over it, oldest
// first: each move and erasure must start from where the one before left
// the bar (a move that overwrote another's would not), and the result must
// be the day as stored now.
void checkReplay(QHash<int, Bar> state, const QList<LoggedChange> &entries,
                 const QList<DayBar> &after, Verdict &verdict)
{
    int broken = 0;
    for (const LoggedChange &entry : entries) {
        const Change &c = entry.change;
        const int id = c.timeBarId.value_or(0);
        const auto it = state.find(id);
        if (entry.kind == QLatin1String("placed")) {
            if (it != state.end() && ++broken <= 5)
                verdict.fail(QStringLiteral("entry %1 places bar %2, which is stored already")
                                 .arg(entry.changeId)
                                 .arg(id));
            state.insert(id, Bar{id, c.flightId.value_or(0), c.newGateId.value_or(0), kDay,
                                 c.newStartTime.value_or(0), kDay, c.newEndTime.value_or(0)});
            continue;
        }
        if (it == state.end()) {
            if (++broken <= 5)
                verdict.fail(QStringLiteral("entry %1 (%2) names bar %3, which was not stored")
                                 .arg(entry.changeId)
                                 .arg(entry.kind)
                                 .arg(id));
            continue;
        }
        if ((it->gateId != c.oldGateId || it->startTime != c.oldStartTime ||
             it->endTime != c.oldEndTime) &&
            ++broken <= 5)
            verdict.fail(QStringLiteral("entry %1 (%2 bar %3) starts from gate %4 %5-%6, but the "
                                        "entries before left it at gate %7 %8-%9")
                             .arg(entry.changeId)
                             .arg(entry.kind)
                             .arg(id)
                             .arg(c.oldGateId.value_or(-1))
                             .arg(c.oldStartTime.value_or(-1))
                             .arg(c.oldEndTime.value_or(-1))
                             .arg(it->gateId)
                             .arg(it->startTime)
                             .arg(it->endTime));
        if (entry.kind == QLatin1String("erased")) {
            state.erase(it);
        } else {
            it->gateId = c.newGateId.value_or(0);
            it->startTime = c.newStartTime.value_or(0);
            it->endTime = c.newEndTime.value_or(0);
        }
    }
    int misplaced = 0;
    for (const DayBar &stored : after) {
        const Bar expected = state.take(stored.bar.timeBarId);
        if (!samePlace(expected, stored.bar) && ++misplaced <= 5)
            verdict.fail(QStringLiteral("bar %1 lies at gate %2 %3-%4 (flight %5), the log "
                                        "leaves it at gate %6 %7-%8 (flight %9)")
                             .arg(stored.bar.timeBarId)
                             .arg(stored.bar.gateId)
                             .arg(stored.bar.startTime)
                             .arg(stored.bar.endTime)
                             .arg(stored.bar.flightId)
                             .arg(expected.gateId)
                             .arg(expected.startTime)
                             .arg(expected.endTime)
                             .arg(expected.flightId));
    }
    for (auto it = state.cbegin(); it != state.cend(); ++it)
        if (++misplaced <= 5)
            verdict.fail(QStringLiteral("bar %1 is gone, but no entry erased it").arg(it.key()));
    if (broken == 0 && misplaced == 0)
        std::printf("  the %lld bars of the day lie each where the last logged change left it "
                    "(the untouched ones where they were); every logged move and erasure "
                    "started from where the entry before it left the bar\n",
                    qlonglong(after.size()));
}

int runBenchmark(const Options &options)
{
    const QString address = planAddress(options.server, kPlanDatabase);
    std::printf("Several planners on one server plan: %d writers, %d writes each, the atl day\n",
                options.writers, options.operations);
    std::printf("server %s\n", qPrintable(Database::displayTarget(address)));
    QElapsedTimer setup;
    setup.start();
    if (!makePlan(options, address))
        return 3;
    Database db;
    ScheduleStore store(db);
    ChangeLog log(db);
    QList<DayBar> before;
    QList<GateRow> gates;
    QList<Flight> unscheduled;
    QList<LoggedChange> earlier;
    if (!db.open(address) || !store.barsOfDay(kDay, before) || !store.gates(gates) ||
        !store.unscheduledFlights(kDay, unscheduled) || !log.read(std::nullopt, earlier)) {
        std::fprintf(stderr, "cannot read the plan: %s\n", qPrintable(db.lastErrorText()));
        return 3;
    }
    const qint64 lastEarlier = earlier.isEmpty() ? 0 : earlier.last().changeId;
    int layout = 0;
    planschema::version(db, layout);
    QHash<int, Bar> start;
    for (const DayBar &bar : before)
        start.insert(bar.bar.timeBarId, bar.bar);
    const QList<int> hot = racedBars(gates, before);
    QStringList hotText;
    for (int id : hot)
        hotText.append(QString::number(id));
    std::printf("plan of layout %d made in %.1f s: %lld gates, %lld bars, %lld flights without "
                "a gate; raced bars %s\n",
                layout, double(setup.elapsed()) / 1000.0, qlonglong(gates.size()),
                qlonglong(before.size()), qlonglong(unscheduled.size()),
                qPrintable(hotText.join(u',')));

    // Every writer connects and reads the day first; then all start at once.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < options.writers; ++i) {
        auto writer = std::make_unique<QProcess>();
        // Not forwarded: counted and shown once each after the run.
        writer->setProcessChannelMode(QProcess::SeparateChannels);
        writer->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--writer"), address, QString::number(i),
                       QString::number(options.seed + quint64(i)),
                       QString::number(options.operations), hotText.join(u',')});
        writers.push_back(std::move(writer));
    }
    for (auto &writer : writers) {
        while (!writer->canReadLine())
            if (!writer->waitForReadyRead(60000)) {
                std::fprintf(stderr, "a writer did not start\n");
                return 3;
            }
        if (writer->readLine().trimmed() != "ready") {
            std::fprintf(stderr, "a writer did not start\n");
            return 3;
        }
    }
    const QString loadBefore = loadAverage();
    QElapsedTimer run;
    run.start();
    for (auto &writer : writers) {
        writer->write("go\n");
        writer->closeWriteChannel();
    }
    // Read as it comes, so that no writer waits on a full pipe.
    Tally tally;
    QEventLoop loop;
    int running = options.writers;
    for (auto &writer : writers) {
        QProcess *process = writer.get();
        QObject::connect(process, &QProcess::readyReadStandardOutput, &loop,
                         [process, &tally] { addReports(*process, tally); });
        QObject::connect(process, &QProcess::readyReadStandardError, &loop,
                         [process, &tally] { addMessages(*process, tally); });
        QObject::connect(process, &QProcess::finished, &loop, [process, &tally, &running, &loop] {
            addReports(*process, tally);
            addMessages(*process, tally);
            addReport(process->readAll(), tally);
            if (--running == 0)
                loop.quit();
        });
    }
    loop.exec();
    const double seconds = double(run.nsecsElapsed()) / 1e9;
    const QString loadAfter = loadAverage();

    const int stored = tally.stored.value(QStringLiteral("placed")) +
                       tally.stored.value(QStringLiteral("moved")) +
                       tally.stored.value(QStringLiteral("erased"));
    const int writes = int(tally.latencyMs.size());
    std::printf("\nrun: %.1f s, %d writes, %d changes stored: %.0f a second "
                "(load average %s before, %s after)\n",
                seconds, writes, stored, double(stored) / seconds, qPrintable(loadBefore),
                qPrintable(loadAfter));
    std::printf(
        "  stored: %d moves, %d placements, %d erasures (and %d erasures of bars another "
        "writer had erased already)\n",
        tally.stored.value(QStringLiteral("moved")), tally.stored.value(QStringLiteral("placed")),
        tally.stored.value(QStringLiteral("erased")), tally.byResult.value(QStringLiteral("gone")));
    const int refused = writes - tally.byResult.value(QStringLiteral("done")) -
                        tally.byResult.value(QStringLiteral("gone"));
    std::printf("  refused: %d: conflict %d, changed %d, taken %d, missing %d, flight missing "
                "%d, failed %d\n",
                refused, tally.byResult.value(QStringLiteral("conflict")),
                tally.byResult.value(QStringLiteral("changed")),
                tally.byResult.value(QStringLiteral("taken")),
                tally.byResult.value(QStringLiteral("missing")),
                tally.byResult.value(QStringLiteral("flight-missing")),
                tally.byResult.value(QStringLiteral("failed")));
    std::printf("  conflicts refused by the server's own rule after the store's check had "
                "passed: %d\n",
                tally.serverConflicts);
    std::printf("  by write (race: the raced bars; move: any other):");
    for (auto it = tally.results.cbegin(); it != tally.results.cend(); ++it)
        std::printf(" %s %d;", qPrintable(it.key()), it.value());
    std::printf("\n  one write, commit included: median %s ms, 95th percentile %s ms, slowest "
                "%s ms\n",
                qPrintable(percentile(tally.latencyMs, 0.5)),
                qPrintable(percentile(tally.latencyMs, 0.95)),
                qPrintable(percentile(tally.latencyMs, 1.0)));
    double writingMs = 0;
    for (double ms : tally.latencyMs)
        writingMs += ms;
    const double writersMs = seconds * 1000.0 * options.writers;
    std::printf("  the writers' time: %.0f %% in writes, %.0f %% reading the day afresh (every "
                "%d writes), the rest choosing and reporting\n",
                100.0 * writingMs / writersMs, 100.0 * tally.readingMs / writersMs, kRefreshEvery);
    for (auto it = tally.messages.cbegin(); it != tally.messages.cend(); ++it)
        std::printf("  the writers printed %d times: %s\n", it.value(), qPrintable(it.key()));

    std::printf("\nchecks:\n");
    Verdict verdict;
    if (tally.ended != options.writers)
        verdict.fail(QStringLiteral("%1 of %2 writers finished their run")
                         .arg(tally.ended)
                         .arg(options.writers));
    for (const QString &line : tally.oddLines)
        verdict.fail(QStringLiteral("a writer said: ") + line);
    const int failed = tally.byResult.value(QStringLiteral("failed"));
    std::printf("  failed writes: %d\n", failed);
    for (qsizetype i = 0; i < tally.failures.size() && i < 10; ++i)
        verdict.fail(QStringLiteral("failed write: ") + tally.failures.at(i));
    if (failed > 10)
        verdict.fail(QStringLiteral("and %1 failed writes more").arg(failed - 10));

    QList<LoggedChange> entries;
    QList<DayBar> after;
    if (!log.read(std::nullopt, entries) || !store.barsOfDay(kDay, after)) {
        std::fprintf(stderr, "cannot read the plan: %s\n", qPrintable(db.lastErrorText()));
        return 3;
    }
    entries.erase(
        std::remove_if(entries.begin(), entries.end(),
                       [lastEarlier](const LoggedChange &e) { return e.changeId <= lastEarlier; }),
        entries.end());
    checkLog(entries, tally, verdict);
    checkReplay(start, entries, after, verdict);
    db.close();

    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral(VELDOR_ADMIN), {QStringLiteral("check"), address});
    check.waitForFinished(120000);
    const QString said = QString::fromUtf8(check.readAll()).trimmed();
    std::printf("  veldor-admin check: exit %d: %s\n", check.exitCode(),
                qPrintable(said.section(u'\n', -1)));
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
        verdict.fail(QStringLiteral("veldor-admin check found:\n") + said);

    std::printf("%s\n", verdict.ok ? "all checks passed" : "CHECKS FAILED");
    return verdict.ok ? 0 : 1;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_planners [postgresql://user@host:port] [folder with "
                         "atl.sql] [--writers N] [--ops N] [--seed N]\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--writer"))
        return runWriter(args.mid(1));
    Options options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const auto number = [&](auto &out) {
            bool ok = false;
            out = decltype(+out)(args.value(++i).toLongLong(&ok));
            return ok && out > 0;
        };
        if (arg == QLatin1String("--writers")) {
            if (!number(options.writers))
                return usage();
        } else if (arg == QLatin1String("--ops")) {
            if (!number(options.operations))
                return usage();
        } else if (arg == QLatin1String("--seed")) {
            if (!number(options.seed))
                return usage();
        } else if (arg.startsWith(QLatin1String("--"))) {
            return usage();
        } else if (Database::isServerUri(arg)) {
            options.server = arg;
        } else {
            options.folder = arg;
        }
    }
    if (options.server.isEmpty()) {
        if (qEnvironmentVariableIsEmpty("PGHOST")) {
            // A throwaway server for this run alone, dropped when it ends.
            std::printf("no server given: starting one with pg_virtualenv\n");
            std::fflush(stdout);
            return QProcess::execute(
                QStringLiteral("pg_virtualenv"),
                QStringList{QStringLiteral("-t"), QCoreApplication::applicationFilePath()} + args);
        }
        const auto env = [](const char *name, const char *fallback) {
            const QString value = qEnvironmentVariable(name);
            return value.isEmpty() ? QString::fromLatin1(fallback) : value;
        };
        options.server =
            QStringLiteral("postgresql://%1@%2:%3")
                .arg(env("PGUSER", "postgres"), env("PGHOST", "localhost"), env("PGPORT", "5432"));
    }
    return runBenchmark(options);
}
