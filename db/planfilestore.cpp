/*
 * Brings lists of gate and flight lines into the plan as one transaction, and reads gates and a
 * day's flights back out as such lines. An import compares each line with an in-memory picture of
 * the plan, writes only what differs, records each change in the log and then updates the picture,
 * so later lines are checked against what earlier ones left. Gates go first, because flights are
 * placed on them. The first line that cannot be taken ends the import, and nothing of it is
 * committed.
 */
#include "db/planfilestore.h"

#include "db/database.h"
#include "db/plandialect.h"
#include "db/sharedstatements.h"
#include "gaterules/gaterules.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace {

using namespace sharedstatements;

// readDay takes these columns by position. The order by key decides which of two flights with the
// same name, day and arrival time is used: the one with the lower FlightID.
const QString kFlightsOfDay = QStringLiteral(
    "SELECT FlightID, FlightDescription, FlightGateInTime, FlightGateOutDate, FlightGateOutTime, "
    "FlightNotes, FlightAircraft, FlightSize, FlightArrivalKind, FlightDepartureKind, "
    "FlightTimebarID FROM Flights WHERE FlightGateInDate = ? ORDER BY FlightID");

// The left join keeps a bar whose flight is missing: it still occupies its gate, only without a
// flight name to show.
const QString kBarsOfDay = QStringLiteral(
    "SELECT t.TimeBarID, t.FlightID, t.GateID, t.TimebarStartTime, t.TimebarEndTime, "
    "f.FlightDescription FROM TimeBars t LEFT JOIN Flights f ON f.FlightID = t.FlightID "
    "WHERE t.TimeBarStartDate = ?");

// Finds the day to load when a flight's bar is not among the days read so far.
const QString kDayOfBar =
    QStringLiteral("SELECT TimeBarStartDate FROM TimeBars WHERE TimeBarID = ?");

const QString kInsertGate = QStringLiteral(
    "INSERT INTO Gates (GateTerminal, GateDescription, GateMinSize, GateMaxSize, GateArrivals, "
    "GateDepartures, GateBuffer, GateContact) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING GateID");

// Terminal and description are not set, since they are what a line's gate is found by; a line with
// another name is another gate.
const QString kUpdateGate = QStringLiteral(
    "UPDATE Gates SET GateMinSize = ?, GateMaxSize = ?, GateArrivals = ?, GateDepartures = ?, "
    "GateBuffer = ?, GateContact = ? WHERE GateID = ?");

const QString kInsertFlight =
    QStringLiteral("INSERT INTO Flights (FlightDescription, FlightGateInDate, FlightGateInTime, "
                   "FlightGateOutDate, FlightGateOutTime, FlightNotes, FlightAircraft, "
                   "FlightSize, FlightArrivalKind, FlightDepartureKind) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING FlightID");

// The seven values come in the same order as the last seven of kInsertFlight, so importFlight can
// bind one list to both. Reordering one statement means reordering the other.
const QString kUpdateFlight = QStringLiteral(
    "UPDATE Flights SET FlightGateOutDate = ?, FlightGateOutTime = ?, FlightNotes = ?, "
    "FlightAircraft = ?, FlightSize = ?, FlightArrivalKind = ?, FlightDepartureKind = ? "
    "WHERE FlightID = ?");

const QString kInsertBar =
    QStringLiteral("INSERT INTO TimeBars (TimeBarStartDate, TimebarStartTime, TimebarEndDate, "
                   "TimebarEndTime, FlightID, GateID) VALUES (?, ?, ?, ?, ?, ?) "
                   "RETURNING TimeBarID");

// Both dates come first here, unlike in kInsertBar, where each date stands before its time; the
// bound lists in placeFlight follow these two orders.
const QString kMoveBar =
    QStringLiteral("UPDATE TimeBars SET TimeBarStartDate = ?, TimebarEndDate = ?, GateID = ?, "
                   "TimebarStartTime = ?, TimebarEndTime = ? WHERE TimeBarID = ?");

// A flight's bar and its gate, by the flight's arrival day and time.
const QString kFlightsForExport = QStringLiteral(
    "SELECT f.FlightDescription, f.FlightGateInTime, f.FlightGateOutDate, f.FlightGateOutTime, "
    "f.FlightAircraft, f.FlightSize, f.FlightArrivalKind, f.FlightDepartureKind, f.FlightNotes, "
    "g.GateTerminal, g.GateDescription, t.TimebarStartTime, t.TimebarEndTime "
    "FROM Flights f LEFT JOIN TimeBars t ON t.TimeBarID = f.FlightTimebarID "
    "AND f.FlightTimebarID <> 0 LEFT JOIN Gates g ON g.GateID = t.GateID "
    "WHERE f.FlightGateInDate = ? ORDER BY f.FlightGateInTime, f.FlightID");

// How often the progress callback is told: often enough for a smooth bar,
// seldom enough to cost nothing.
constexpr qsizetype kProgressStep = 250;

// Zero and negative minutes are stored as a null of integer type, so "no buffer" has one form in
// the plan.
QVariant storedBuffer(int minutes)
{
    return minutes > 0 ? QVariant(minutes) : QVariant(QMetaType::fromType<int>());
}

// Keeps three states apart: 1 for yes, 0 for no and null for not stated. rulesOf reads them back
// the same way.
QVariant storedContact(const std::optional<bool> &contact)
{
    return contact ? QVariant(*contact ? 1 : 0) : QVariant(QMetaType::fromType<int>());
}

// Reads six neighbouring columns from first on: sizes, arrivals, departures, buffer, contact. In
// the gates statement GateID, terminal and description take 0 to 2, so callers pass 3.
GateRules rulesOf(const QSqlQuery &q, int first)
{
    GateRules rules;
    rules.minSize = textOf(q.value(first));
    rules.maxSize = textOf(q.value(first + 1));
    rules.arrivals = textOf(q.value(first + 2));
    rules.departures = textOf(q.value(first + 3));
    rules.bufferMinutes = intOf(q.value(first + 4));
    if (!q.value(first + 5).isNull())
        rules.contact = q.value(first + 5).toInt() != 0;
    return rules;
}

// The separator keeps the parts from running together: without it, flight "A1" on day 2 and flight
// "A" on day 12 would give one key for the same arrival time.
QString flightKey(const QString &flight, int day, int in)
{
    return flight + u'\x1f' + QString::number(day) + u'\x1f' + QString::number(in);
}

// Filled by position from braces, like the structs below, so a new member belongs at the end or
// every such list must change with it.
struct KnownGate
{
    int id = 0;
    QString name;
    GateRules rules;
};

// A bar of a gate on a day, as stored or as this import left it.
struct KnownBar
{
    int timeBarId = 0;
    int start = 0;
    int end = 0;
    QString flight;
    int line = 0; // the file's line that placed or moved it; 0 for a stored bar
};

// The flight's values as the plan holds them now; a line is compared with these to tell whether it
// changes anything. Name, arrival day and arrival time are not here because they form the key.
struct KnownFlight
{
    int id = 0;
    int outDay = 0;
    int out = 0;
    QString notes;
    QString aircraft;
    QString size;
    QString arrival;
    QString departure;
    // 0 while the flight has no bar. It can also name a bar that is no longer in the plan, which
    // placeFlight allows for.
    int timeBarId = 0;
};

// Where a stored bar lies.
struct BarPlace
{
    int gateId = 0;
    int day = 0;
};

} // namespace

// One import's state: the plan as the lines before left it, read once and
// kept in memory, so each line is checked without asking the plan; the
// plan's own guards have the last word on each write.
class PlanFileStore::Import
{
public:
    Import(Database &db, ChangeLog &log, ImportFault &fault, ImportCounts &counts)
        : m_db(db)
        , m_log(log)
        , m_fault(fault)
        , m_counts(counts)
    {
    }

    Result run(const QList<GateLine> &gates, const QList<FlightLine> &flights,
               const Progress &progress);

private:
    bool prepare();
    bool readGates();
    bool readAircraftTypes();
    // The day's flights and bars, once.
    bool readDay(int day);
    Result importGate(const GateLine &line);
    Result importFlight(const FlightLine &line);
    // The line's bar: checked against its gate's rules and the other bars of
    // the gate; written, or moved where the flight has a bar already.
    Result placeFlight(const FlightLine &line, int flightId, int &oldBarId, bool &placed);
    // Returning BadLine makes run() stop at this line, so the fault describes the one line that
    // ended the import.
    Result refuse(ImportFault::File file, int line, const QString &reason)
    {
        m_fault.file = file;
        m_fault.fault = {line, reason};
        return Result::BadLine;
    }
    // A write the plan refused: its guard's words for the line, unless the
    // connection failed, which is no fault of the line.
    Result refusedWrite(ImportFault::File file, int line)
    {
        if (m_db.connectionLost() || m_db.timedOut())
            return Result::Failed;
        return refuse(file, line,
                      QStringLiteral("the plan refused it: %1").arg(m_db.lastErrorText()));
    }
    // A size the line leaves out is taken from its aircraft type, and stays empty for an unknown
    // type. This serves the rule check only: the flight is stored with the size as the line gives
    // it.
    FlightTraits traitsOf(const FlightLine &line) const
    {
        const QString size =
            line.size.isEmpty() ? m_typeSizes.value(line.aircraft.toUpper()) : line.size;
        return FlightTraits{line.aircraft, size, line.arrival, line.departure};
    }
    // Creates an empty list where there is none, which may rearrange the hash. A reference or
    // iterator into m_bars must therefore not be used after a later call for another gate or day.
    QList<KnownBar> &barsOf(int gateId, int day) { return m_bars[qMakePair(gateId, day)]; }

    Database &m_db;
    ChangeLog &m_log;
    ImportFault &m_fault;
    ImportCounts &m_counts;

    // Prepared once by prepare() and run again with new values for each line.
    QSqlQuery m_insertGate;
    QSqlQuery m_updateGate;
    QSqlQuery m_insertFlight;
    QSqlQuery m_updateFlight;
    QSqlQuery m_insertBar;
    QSqlQuery m_link;
    QSqlQuery m_moveBar;
    QSqlQuery m_flightsOfDay;
    QSqlQuery m_barsOfDay;

    QHash<QString, KnownGate> m_gates; // by planfiles::gateKey
    // By the type's name in capitals, as traitsOf looks it up.
    QHash<QString, QString> m_typeSizes;
    // Days whose flights and bars are in the maps below; reading one twice would list its bars
    // twice.
    QSet<int> m_daysRead;
    QHash<QString, KnownFlight> m_flights; // by flightKey
    // By gate key and day. Together with m_barPlaces it describes the same bars from two sides, so
    // a write that moves or adds a bar must update both.
    QHash<QPair<int, int>, QList<KnownBar>> m_bars;
    QHash<int, BarPlace> m_barPlaces;
};

bool PlanFileStore::Import::prepare()
{
    return m_db.prepare(m_insertGate, kInsertGate) && m_db.prepare(m_updateGate, kUpdateGate) &&
           m_db.prepare(m_insertFlight, kInsertFlight) &&
           m_db.prepare(m_updateFlight, kUpdateFlight) && m_db.prepare(m_insertBar, kInsertBar) &&
           m_db.prepare(m_link, kLinkFlight) && m_db.prepare(m_moveBar, kMoveBar) &&
           m_db.prepare(m_flightsOfDay, kFlightsOfDay) && m_db.prepare(m_barsOfDay, kBarsOfDay);
}

// Must run before any gate line is handled, or stored gates would be taken for new ones and
// inserted again.
bool PlanFileStore::Import::readGates()
{
    QSqlQuery q;
    if (!m_db.exec(q, PlanDialect(m_db).gatesInOrder()))
        return false;
    while (q.next()) {
        const QString key = planfiles::gateKey(textOf(q.value(1)), textOf(q.value(2)));
        // Two gates of one name: the first in the schedule's order is meant.
        if (!m_gates.contains(key))
            m_gates.insert(key, KnownGate{q.value(0).toInt(), textOf(q.value(2)), rulesOf(q, 3)});
    }
    return true;
}

bool PlanFileStore::Import::readAircraftTypes()
{
    QSqlQuery q;
    if (!m_db.exec(q, kAircraftTypes))
        return false;
    while (q.next())
        m_typeSizes.insert(q.value(0).toString().toUpper(), q.value(1).toString());
    return true;
}

bool PlanFileStore::Import::readDay(int day)
{
    if (m_daysRead.contains(day))
        return true;
    // Marked before the reads succeed. That does no harm, because both callers end the import when
    // this returns false, so a half-read day is not used.
    m_daysRead.insert(day);
    if (!m_db.run(m_flightsOfDay, {day}))
        return false;
    while (m_flightsOfDay.next()) {
        const QSqlQuery &q = m_flightsOfDay;
        if (q.value(2).isNull())
            continue; // no arrival time: no line can name it
        const QString key = flightKey(textOf(q.value(1)), day, q.value(2).toInt());
        if (m_flights.contains(key))
            continue; // the first of two alike is meant
        KnownFlight f;
        f.id = q.value(0).toInt();
        // A missing departure date counts as the arrival day, so a line that names that same day
        // is not seen as a change.
        f.outDay = q.value(3).isNull() ? day : q.value(3).toInt();
        f.out = intOf(q.value(4));
        f.notes = textOf(q.value(5));
        f.aircraft = textOf(q.value(6));
        f.size = textOf(q.value(7));
        f.arrival = textOf(q.value(8));
        f.departure = textOf(q.value(9));
        f.timeBarId = intOf(q.value(10));
        m_flights.insert(key, f);
    }
    // Ends the read, so the statement holds no open result while the import goes on to write.
    m_flightsOfDay.finish();
    if (!m_db.run(m_barsOfDay, {day}))
        return false;
    while (m_barsOfDay.next()) {
        const QSqlQuery &q = m_barsOfDay;
        const int gateId = intOf(q.value(2));
        KnownBar bar{q.value(0).toInt(), intOf(q.value(3)), intOf(q.value(4)), textOf(q.value(5))};
        // Noted by bar key too, since a flight knows its bar only by number, not by gate or day.
        m_barPlaces.insert(bar.timeBarId, BarPlace{gateId, day});
        barsOf(gateId, day).append(bar);
    }
    m_barsOfDay.finish();
    return true;
}

// Returns Done only when every line was taken and no progress call asked to stop. Any other result
// leaves earlier lines written in the open transaction, which import() then does not commit.
PlanFileStore::Result PlanFileStore::Import::run(const QList<GateLine> &gates,
                                                 const QList<FlightLine> &flights,
                                                 const Progress &progress)
{
    if (!prepare() || !readGates() || !readAircraftTypes())
        return Result::Failed;
    const qsizetype total = gates.size() + flights.size();
    qsizetype done = 0;
    // False only when the callback asks to stop. With 600 lines it is called at 250 and 500, and
    // the closing call below reports 600.
    const auto stepDone = [&]() {
        ++done;
        return !progress || done % kProgressStep != 0 || progress(done, total);
    };
    // Gates come before flights so that a flight line can name a gate this same import adds, and
    // is checked against rules it has just changed.
    for (const GateLine &line : gates) {
        const Result result = importGate(line);
        if (result != Result::Done)
            return result;
        if (!stepDone())
            return Result::Stopped;
    }
    for (const FlightLine &line : flights) {
        const Result result = importFlight(line);
        if (result != Result::Done)
            return result;
        if (!stepDone())
            return Result::Stopped;
    }
    // The last chance to stop: the commit comes after this call, so a false here still discards
    // the whole import.
    if (progress && !progress(total, total))
        return Result::Stopped;
    return Result::Done;
}

// An unknown gate is inserted, a known one with other rules updated, and one with equal rules left
// without a write or a log entry. A gate listed twice in the file meets its own first line here:
// the second counts as unchanged, or as changed if its rules differ.
PlanFileStore::Result PlanFileStore::Import::importGate(const GateLine &line)
{
    const GateRules &r = line.rules;
    const QVariantList rules = {storedText(r.minSize),         storedText(r.maxSize),
                                storedText(r.arrivals),        storedText(r.departures),
                                storedBuffer(r.bufferMinutes), storedContact(r.contact)};
    const QString key = planfiles::gateKey(line.terminal, line.gate);
    const auto known = m_gates.find(key);
    if (known == m_gates.end()) {
        // The order of the two joined lists matches kInsertGate: terminal and description, then
        // the six rules. For an update the rules come first and the key last.
        const qint64 id =
            m_db.insert(m_insertGate, QVariantList{storedText(line.terminal), line.gate} + rules);
        if (id < 0)
            return refusedWrite(ImportFault::File::Gates, line.line);
        Change added{Change::Kind::GateAdded, Change::Cause::Import};
        added.newGateId = int(id);
        if (!m_log.record(added))
            return Result::Failed;
        m_gates.insert(key, KnownGate{int(id), line.gate, line.rules});
        ++m_counts.gatesAdded;
        return Result::Done;
    }
    if (known->rules == line.rules) {
        ++m_counts.gatesUnchanged;
        return Result::Done;
    }
    if (!m_db.run(m_updateGate, rules + QVariantList{known->id}))
        return refusedWrite(ImportFault::File::Gates, line.line);
    Change changed{Change::Kind::GateChanged, Change::Cause::Import};
    changed.oldGateId = known->id;
    changed.newGateId = known->id;
    if (!m_log.record(changed))
        return Result::Failed;
    // Only after both the write and its log entry succeeded, so the flight lines that follow are
    // checked against the rules the plan now holds.
    known->rules = line.rules;
    ++m_counts.gatesChanged;
    return Result::Done;
}

// Adds the flight or brings its values up to the line, then places its bar if the line asks for
// it. Flight name, arrival day and arrival time identify the flight, so a line with another
// arrival time adds a new flight and leaves the old one alone.
PlanFileStore::Result PlanFileStore::Import::importFlight(const FlightLine &line)
{
    // The day has to be loaded before the lookup, and before the first write to it, or this
    // import's own bars would be read back as stored ones.
    if (!readDay(line.day))
        return Result::Failed;
    const QString key = flightKey(line.flight, line.day, line.in);
    const auto known = m_flights.find(key);
    const QVariantList values = {line.outDay,
                                 line.out,
                                 storedText(line.notes),
                                 storedText(line.aircraft),
                                 storedText(line.size),
                                 storedText(line.arrival),
                                 storedText(line.departure)};
    // Kept as a value because the insert into m_flights below may invalidate the iterator.
    const bool isNew = known == m_flights.end();
    int flightId = 0;
    int barId = 0;
    bool changed = false;
    if (isNew) {
        const qint64 id =
            m_db.insert(m_insertFlight, QVariantList{line.flight, line.day, line.in} + values);
        if (id < 0)
            return refusedWrite(ImportFault::File::Flights, line.line);
        Change added{Change::Kind::FlightAdded, Change::Cause::Import};
        added.flightId = int(id);
        added.day = line.day;
        added.newStartTime = line.in;
        added.newEndTime = line.out;
        if (!m_log.record(added))
            return Result::Failed;
        flightId = int(id);
        // The bar key is left at 0; it is filled in after placeFlight has made the bar.
        KnownFlight f{flightId,      line.outDay, line.out,     line.notes,
                      line.aircraft, line.size,   line.arrival, line.departure};
        m_flights.insert(key, f);
        ++m_counts.flightsAdded;
    } else {
        KnownFlight &f = *known;
        flightId = f.id;
        barId = f.timeBarId;
        changed = f.outDay != line.outDay || f.out != line.out || f.notes != line.notes ||
                  f.aircraft != line.aircraft || f.size != line.size || f.arrival != line.arrival ||
                  f.departure != line.departure;
        if (changed) {
            if (!m_db.run(m_updateFlight, values + QVariantList{flightId}))
                return refusedWrite(ImportFault::File::Flights, line.line);
            Change c{Change::Kind::FlightChanged, Change::Cause::Import};
            c.flightId = flightId;
            c.day = line.day;
            // Old and new start are equal because the arrival time is part of the key; only the
            // end can differ.
            c.oldStartTime = line.in;
            c.oldEndTime = f.out;
            c.newStartTime = line.in;
            c.newEndTime = line.out;
            if (!m_log.record(c))
                return Result::Failed;
            // Replaces the values but carries the bar key over. This has to follow the log entry
            // above, which still needs the old departure time.
            f = KnownFlight{flightId,  line.outDay,  line.out,       line.notes, line.aircraft,
                            line.size, line.arrival, line.departure, f.timeBarId};
            ++m_counts.flightsChanged;
        }
    }
    bool placed = false;
    if (line.placed()) {
        const Result result = placeFlight(line, flightId, barId, placed);
        if (result != Result::Done)
            return result;
        // Looked up again by key, since placeFlight may load another day and so add to m_flights.
        m_flights[key].timeBarId = barId;
    }
    // Placing is counted besides adding or changing: a new flight put on a gate counts as added
    // and as placed. Unchanged is left for a known flight whose values and bar both stayed as they
    // were.
    if (placed)
        ++m_counts.flightsPlaced;
    else if (!isNew && !changed)
        ++m_counts.flightsUnchanged;
    return Result::Done;
}

// Checks come before writes: the gate must exist, its rules must admit the flight, and no other
// bar may overlap. On success barId holds the flight's bar, and placed is set only if something
// was written.
PlanFileStore::Result PlanFileStore::Import::placeFlight(const FlightLine &line, int flightId,
                                                         int &barId, bool &placed)
{
    const auto file = ImportFault::File::Flights;
    const auto gate = m_gates.constFind(planfiles::gateKey(line.terminal, line.gate));
    if (gate == m_gates.cend()) {
        if (line.terminal.isEmpty())
            return refuse(
                file, line.line,
                QStringLiteral("there is no gate \"%1\" without a terminal").arg(line.gate));
        return refuse(file, line.line,
                      QStringLiteral("there is no gate \"%1\" in terminal \"%2\"")
                          .arg(line.gate, line.terminal));
    }
    const FlightTraits traits = traitsOf(line);
    if (const std::optional<RuleBreak> broken = gaterules::breakOf(gate->rules, traits))
        return refuse(
            file, line.line,
            gaterules::refusalText(gate->name, gate->rules, line.flight, traits, *broken));

    // Where the flight's bar lies now, if it has one.
    std::optional<BarPlace> old;
    // The bar may lie on a day other than the flight's arrival day, so that day is looked up and
    // loaded too. If the plan has no such bar, old stays empty and the flight is given a new one
    // below.
    if (barId != 0) {
        if (!m_barPlaces.contains(barId)) {
            QSqlQuery q;
            if (!m_db.exec(q, kDayOfBar, {barId}))
                return Result::Failed;
            const std::optional<int> day = q.next() ? optionalIntOf(q.value(0)) : std::nullopt;
            q.finish();
            if (day && !readDay(*day))
                return Result::Failed;
        }
        const auto at = m_barPlaces.constFind(barId);
        if (at != m_barPlaces.cend())
            old = *at;
    }
    const int start = line.barStart();
    const int end = line.barEnd();
    // The line's day was loaded by importFlight, so no entry means that the gate is free that day.
    // A plain lookup avoids creating an empty list.
    const auto gateBars = m_bars.constFind(qMakePair(gate->id, line.day));
    for (const KnownBar &other : gateBars == m_bars.cend() ? QList<KnownBar>() : *gateBars) {
        // Bars that only touch do not collide: with another bar from 600 to 660, a start at 660
        // passes and a start at 659 is refused. The flight's own bar is skipped, so it can be
        // shifted by less than its length.
        if (other.timeBarId == barId || other.start >= end || other.end <= start)
            continue;
        QString reason =
            QStringLiteral("its bar from %1 to %2 overlaps %3 from %4 to %5 on gate %6 on %7")
                .arg(planfiles::timeText(start), planfiles::timeText(end), other.flight,
                     planfiles::timeText(other.start), planfiles::timeText(other.end), gate->name,
                     planfiles::dayText(line.day));
        if (other.line > 0)
            reason += QStringLiteral(" (line %1)").arg(other.line);
        return refuse(file, line.line, reason);
    }

    KnownBar bar{barId, start, end, line.flight, line.line};
    if (old) {
        QList<KnownBar> &oldBars = barsOf(old->gateId, old->day);
        const auto it = std::find_if(oldBars.begin(), oldBars.end(),
                                     [barId](const KnownBar &b) { return b.timeBarId == barId; });
        // Holds because m_bars and m_barPlaces are filled and changed together.
        Q_ASSERT(it != oldBars.end());
        // Leaves placed false, so a repeated import of the same file neither writes nor logs the
        // bar.
        if (old->gateId == gate->id && old->day == line.day && it->start == start && it->end == end)
            return Result::Done; // where the file says already
        // Filled before the erase below, while the iterator still points at the old times.
        Change moved{Change::Kind::Moved, Change::Cause::Import};
        moved.flightId = flightId;
        moved.timeBarId = barId;
        moved.day = line.day;
        moved.oldGateId = old->gateId;
        moved.oldStartTime = it->start;
        moved.oldEndTime = it->end;
        moved.newGateId = gate->id;
        moved.newStartTime = start;
        moved.newEndTime = end;
        // The day is bound twice, as start and as end date: a bar begins and ends on one day.
        if (!m_db.run(m_moveBar, {line.day, line.day, gate->id, start, end, barId}))
            return refusedWrite(file, line.line);
        if (!m_log.record(moved))
            return Result::Failed;
        // Taken out before the bar is appended under its new place. If gate and day are the same,
        // the append goes to this very list and would invalidate the iterator.
        oldBars.erase(it);
    } else {
        const qint64 id =
            m_db.insert(m_insertBar, {line.day, start, line.day, end, flightId, gate->id});
        if (id < 0)
            return refusedWrite(file, line.line);
        // Bar and flight refer to each other, so the flight can be given the bar's key only after
        // the insert has produced it.
        if (!m_db.run(m_link, {id, flightId}))
            return refusedWrite(file, line.line);
        // The statement can succeed without touching a row; the new bar would then have no flight
        // pointing to it, so anything but one row refuses the line.
        if (m_link.numRowsAffected() != 1)
            return refuse(file, line.line,
                          QStringLiteral("%1 holds a bar the plan cannot find (veldor-admin check "
                                         "lists such rows)")
                              .arg(line.flight));
        barId = int(id);
        bar.timeBarId = barId;
        Change c{Change::Kind::Placed, Change::Cause::Import};
        c.flightId = flightId;
        c.timeBarId = barId;
        c.day = line.day;
        c.newGateId = gate->id;
        c.newStartTime = start;
        c.newEndTime = end;
        if (!m_log.record(c))
            return Result::Failed;
    }
    // Shared by both branches: from here on, later lines see the bar at its new place, with this
    // line's number for their messages.
    barsOf(gate->id, line.day).append(bar);
    m_barPlaces.insert(barId, BarPlace{gate->id, line.day});
    placed = true;
    return Result::Done;
}

PlanFileStore::PlanFileStore(Database &db)
    : m_db(db)
    , m_log(db)
{
}

// Explains a Failed result; a BadLine result is described by m_fault instead.
QString PlanFileStore::lastErrorText() const
{
    return m_db.lastErrorText();
}

PlanFileStore::Result PlanFileStore::import(const QList<GateLine> &gates,
                                            const QList<FlightLine> &flights, ImportCounts &counts,
                                            const Progress &progress)
{
    // Cleared first, so an early return does not leave the numbers or the fault of an earlier
    // import.
    counts = {};
    m_fault = {};
    Result result = Result::Failed;
    {
        // Statements outlive the transaction: one the plan refused is rolled
        // back before its query lets go of it on a server.
        Import import(m_db, m_log, m_fault, counts);
        Transaction transaction(m_db);
        // The log is opened for this cause inside the transaction and before the first write.
        if (!transaction.isActive() || !m_log.begin(Change::Cause::Import))
            return Result::Failed;
        result = import.run(gates, flights, progress);
        // A refused commit turns a finished import into a failure, since none of its lines were
        // kept.
        if (result == Result::Done && !transaction.commit())
            result = Result::Failed;
    }
    // The counts grew line by line, but nothing was kept, so they must not be reported. The fault
    // stays, for the caller to show.
    if (result != Result::Done)
        counts = {};
    return result;
}

bool PlanFileStore::gates(QList<GateLine> &out)
{
    out.clear();
    QSqlQuery q;
    if (!m_db.exec(q, PlanDialect(m_db).gatesInOrder()))
        return false;
    // The line number is 0 because these gates come from the plan and not from a line of a file.
    while (q.next())
        out.append(GateLine{0, textOf(q.value(1)), textOf(q.value(2)), rulesOf(q, 3)});
    return true;
}

// Flights that cannot be written as a line are counted in leftOut, so the caller can tell that the
// list is shorter than the day. An empty list with true means that no flight could be listed;
// false means that the read failed.
bool PlanFileStore::flightsOfDay(int day, QList<FlightLine> &out, int &leftOut)
{
    out.clear();
    leftOut = 0;
    QSqlQuery q;
    if (!m_db.exec(q, kFlightsForExport, {day}))
        return false;
    while (q.next()) {
        // Name and arrival time identify a flight on import, and a departure time has no
        // substitute as the departure date has below.
        if (textOf(q.value(0)).isEmpty() || q.value(1).isNull() || q.value(3).isNull()) {
            ++leftOut;
            continue;
        }
        FlightLine &f = out.emplaceBack();
        f.flight = textOf(q.value(0));
        f.day = day;
        f.in = q.value(1).toInt();
        f.outDay = q.value(2).isNull() ? day : q.value(2).toInt();
        f.out = q.value(3).toInt();
        f.aircraft = textOf(q.value(4));
        f.size = textOf(q.value(5));
        f.arrival = textOf(q.value(6));
        f.departure = textOf(q.value(7));
        f.notes = textOf(q.value(8));
        // The joins give nulls for a flight without a bar or with a bar whose gate is missing;
        // such a flight is still listed, without a gate.
        if (!q.value(11).isNull() && !textOf(q.value(10)).isEmpty()) {
            f.terminal = textOf(q.value(9));
            f.gate = textOf(q.value(10));
            const int start = q.value(11).toInt();
            const int end = intOf(q.value(12));
            // The bar's own times only where they differ from the flight's.
            if (start != f.in || end != f.out || f.outDay != f.day) {
                // A flight from 600 to 700 with a bar from 600 to 700 on the same day gets no bar
                // times. One that leaves on another day gets them even if the numbers agree, since
                // its departure time then belongs to that other day.
                f.barIn = start;
                f.barOut = end;
            }
        }
    }
    return true;
}
