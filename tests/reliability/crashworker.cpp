// A second program on the schedule's plan, for the reliability tests. It is
// killed at random moments or runs beside another instance.
//
//   crashworker edit <program folder> <seed> [operations [server URI]]
//       opens the plan file, or the server plan when a URI is given, as the
//       program does at start-up (first start included),
//       prints "ready", then makes random schedule changes through
//       ScheduleStore, one line "op <n> <kind> <result>" each, for ever or
//       for the given number of operations (0: for ever).

#include "db/database.h"
#include "db/databasestartup.h"
#include "db/schedulestore.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// The word printed for a result. Only Failed may begin with a capital F, because report() looks at
// that letter to decide whether to add the error text. The switch has no default, so a compiler
// can warn when a new result is not handled.
const char *resultName(ScheduleStore::WriteResult result)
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
        return "flight missing";
    case ScheduleStore::WriteResult::Changed:
        return "changed";
    case ScheduleStore::WriteResult::RuleBroken:
        return "rule";
    case ScheduleStore::WriteResult::Failed:
        return "FAILED";
    }
    return "?";
}

// Makes one change per step, with all choices drawn from one seeded generator. It keeps only a
// reference to the store, which must outlive it.
class Editor
{
public:
    Editor(ScheduleStore &store, int firstDay, quint64 seed)
        : m_store(store)
        , m_firstDay(firstDay)
        , m_random(seed)
    {
    }

    // One random change, reported on its own line.
    void step(long long number)
    {
        // Out of 100 draws about 30 place, 25 move, 15 erase, 15 insert, 10 delete and 5 only
        // read. The limits add up, so changing one share also shifts the next.
        const int kind = pick(0, 99);
        // One of 14 days from the first, few enough that bars and flights gather on the same days.
        const int day = m_firstDay + pick(0, 13);
        if (kind < 30)
            place(number, day);
        else if (kind < 55)
            move(number, day);
        else if (kind < 70)
            erase(number, day);
        else if (kind < 85)
            insert(number, day);
        else if (kind < 95)
            remove(number, day);
        else
            read(number, day);
    }

private:
    // Both ends are included and low must not exceed high, so callers turn away an empty list
    // before picking from 0 to size - 1.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    void report(long long number, const char *kind, const char *result)
    {
        std::printf("op %lld %s %s", number, kind, result);
        // True for FAILED alone; "flight missing" has a small f.
        if (result[0] == 'F')
            std::printf(" %s", qPrintable(m_store.lastErrorText()));
        std::printf("\n");
        // Output to a pipe is buffered, and a killed process loses what it has not flushed.
        std::fflush(stdout);
    }

    // Starts between 06:00 and 21:40 and ends by 23:00. A start of 1300 with 180 minutes would end
    // at 1480 and is cut to 1380; the shortest span stays 10 minutes.
    void span(int &start, int &end)
    {
        start = pick(360, 1300);
        end = std::min(1380, start + pick(10, 180));
    }

    // False when the read fails and also when there are no gates, so after true a caller can pick
    // from the list.
    bool gateIds(QList<int> &out)
    {
        QList<GateRow> gates;
        if (!m_store.gates(gates))
            return false;
        out.clear();
        for (const GateRow &gate : gates)
            out.append(gate.gateId);
        return !out.isEmpty();
    }

    // Puts a random waiting flight on a random gate at times unrelated to the flight's own, so a
    // conflict or a broken rule is an ordinary result here.
    void place(long long number, int day)
    {
        QList<Flight> flights;
        QList<int> gates;
        if (!m_store.unscheduledFlights(day, flights) || !gateIds(gates))
            return report(number, "place", "FAILED");
        if (flights.isEmpty())
            return report(number, "place", "none");
        Bar bar;
        bar.flightId = flights.at(pick(0, int(flights.size()) - 1)).flightId;
        bar.gateId = gates.at(pick(0, int(gates.size()) - 1));
        bar.startDay = bar.endDay = day;
        span(bar.startTime, bar.endTime);
        int id = 0;
        report(number, "place", resultName(m_store.placeFlight(bar, id)));
    }

    void move(long long number, int day)
    {
        QList<DayBar> bars;
        QList<int> gates;
        if (!m_store.barsOfDay(day, bars) || !gateIds(gates))
            return report(number, "move", "FAILED");
        if (bars.isEmpty())
            return report(number, "move", "none");
        const Bar &bar = bars.at(pick(0, int(bars.size()) - 1)).bar;
        int gate = bar.gateId;
        // One time in three a gate is drawn, which may turn out to be the same one.
        if (pick(0, 2) == 0)
            gate = gates.at(pick(0, int(gates.size()) - 1));
        int start = bar.startTime;
        int end = bar.endTime;
        switch (pick(0, 2)) {
        case 0: { // move
            const int shift = pick(-120, 120);
            start += shift;
            end += shift;
            break;
        }
        case 1: // stretch or shorten the end
            // Keeps at least five minutes: a bar from 600 to 630 with a draw of -60 would end at
            // 570 and ends at 605 instead.
            end = std::max(start + 5, end + pick(-60, 60));
            break;
        default: // the start
            // The same limit from the other side: 600 to 630 with a draw of 60 starts at 625, not
            // 660.
            start = std::min(end - 5, start + pick(-60, 60));
            break;
        }
        // Within the day, as the schedule keeps a bar.
        const int length = std::min(end - start, 1440);
        // Slides the bar back into the day at its full length: -30 to 60 becomes 0 to 90, and 1400
        // to 1490 becomes 1350 to 1440. The cap on length keeps the upper limit from going below
        // 0, which clamp does not allow.
        start = std::clamp(start, 0, 1440 - length);
        end = start + length;
        report(number, "move", resultName(m_store.moveBar(bar, gate, start, end)));
    }

    void erase(long long number, int day)
    {
        QList<DayBar> bars;
        if (!m_store.barsOfDay(day, bars))
            return report(number, "erase", "FAILED");
        if (bars.isEmpty())
            return report(number, "erase", "none");
        report(number, "erase",
               resultName(m_store.eraseBar(bars.at(pick(0, int(bars.size()) - 1)).bar)));
    }

    void insert(long long number, int day)
    {
        Flight flight;
        flight.gateInDay = day;
        flight.gateOutDay = day;
        const int arrival = pick(360, 1300);
        flight.gateInTime = arrival;
        // At most 1300 + 120 = 1420, still before midnight, so the day out can equal the day in.
        flight.gateOutTime = arrival + pick(10, 120);
        // The space and the two letters outside ASCII put more than plain letters through the
        // store.
        static const QString letters = QStringLiteral("ABCDEFGHKLNSZ 0123456789äø");
        const int length = pick(1, 10);
        QString description;
        for (int i = 0; i < length; ++i)
            description.append(letters.at(pick(0, int(letters.size()) - 1)));
        flight.description = description;
        // About one flight in four gets notes of up to 2000 characters. The length is drawn only
        // then, so the number of draws differs between inserts.
        flight.notes = QString(pick(0, 3) == 0 ? pick(0, 2000) : 0, QLatin1Char('n'));
        report(number, "insert", m_store.insertFlight(flight) ? "done" : "FAILED");
    }

    // Picks among waiting flights only. With another instance on the plan, the flight may have
    // changed since the list was read.
    void remove(long long number, int day)
    {
        QList<Flight> flights;
        if (!m_store.unscheduledFlights(day, flights))
            return report(number, "delete", "FAILED");
        if (flights.isEmpty())
            return report(number, "delete", "none");
        const int id = flights.at(pick(0, int(flights.size()) - 1)).flightId;
        report(number, "delete", resultName(m_store.deleteFlight(id)));
    }

    void read(long long number, int day)
    {
        QList<DayBar> bars;
        QList<Flight> flights;
        QList<GateRow> gates;
        // Stops at the first read that fails, so no later call comes before report() asks for the
        // error text.
        const bool ok = m_store.gates(gates) && m_store.barsOfDay(day, bars) &&
                        m_store.unscheduledFlights(day, flights);
        report(number, "read", ok ? "done" : "FAILED");
    }

    ScheduleStore &m_store;
    int m_firstDay;
    // Each pick advances it, so adding or removing one draw changes all later operations of a
    // seed.
    std::mt19937_64 m_random;
};

// Opens the plan, prints ready and runs the operations. It returns 2 when the plan cannot be
// opened, apart from the 1 that main gives for wrong arguments.
int edit(const QString &folder, quint64 seed, long long operations, const QString &serverUri)
{
    Database db;
    // A fixed date keeps the days worked on independent of when the test runs.
    const FixedClock clock(QDate(2026, 12, 14));
    DatabaseStartup startup(db, clock, folder, serverUri);
    const bool connected = startup.Connect2Database();
    // Printed whether or not the connection succeeded, and to stderr, so that stdout holds only
    // ready and the op lines.
    for (const QString &error : startup.errors())
        std::fprintf(stderr, "message: %s\n", qPrintable(error));
    if (!connected)
        return 2;
    // Comes after the connection and is flushed at once, so whoever started the program can wait
    // for it.
    std::printf("ready\n");
    std::fflush(stdout);
    ScheduleStore store(db);
    Editor editor(store, startup.FirstListDay(), seed);
    for (long long n = 1; operations <= 0 || n <= operations; ++n)
        editor.step(n);
    return 0;
}

} // namespace

// A count that is left out or is not a number becomes 0, which means for ever. value(5) gives an
// empty string when no URI was passed, where at(5) would be out of range.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("edit"))
        return edit(args.at(2), args.at(3).toULongLong(),
                    args.size() >= 5 ? args.at(4).toLongLong() : 0, args.value(5));
    std::fprintf(stderr, "usage: crashworker edit <folder> <seed> [operations [server URI]]\n");
    return 1;
}
