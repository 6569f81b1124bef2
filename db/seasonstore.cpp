/*
 * Brings the gate visits read from a season file into the plan as flights, one gate-in day at a
 * time, and words the outcome as plain lines. SeasonStore::import() hands each visit to an Import
 * object, which gathers a day's visits until a later day begins, then pairs them with the plan's
 * flights of that day and adds, updates or only counts them. New flights are queued and written in
 * batches when their day is settled. The first visit opens the one transaction and only finish()
 * commits it. A dry run takes the same path without a transaction or a write.
 */
#include "db/seasonstore.h"

#include "db/database.h"
#include "db/sharedstatements.h"
#include "planfiles/planfiles.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <optional>

namespace {

using namespace sharedstatements;

// A day's flights in the order alike ones are told apart by: gate-in time,
// a flight without one last, then as they were added.
const QString kFlightsOfDay = QStringLiteral(
    "SELECT FlightID, FlightDescription, FlightGateInTime, FlightGateOutDate, FlightGateOutTime, "
    "FlightAircraft, FlightArrivalKind, FlightDepartureKind, FlightTimebarID FROM Flights "
    "WHERE FlightGateInDate = ? "
    "ORDER BY FlightGateInTime IS NULL, FlightGateInTime, FlightID");

// The day's flights an import brought into the plan: of those, the ones a
// season file no longer holds are listed; a planner's own are not its
// business.
const QString kImportedOfDay =
    QStringLiteral("SELECT DISTINCT FlightID FROM ChangeLog WHERE Day = ? AND Kind = ?");

// New flights go in many rows to a statement: on a server each statement is
// a round trip, and a season brings hundreds of thousands.
constexpr int kRowsPerInsert = 100;

// The statement that adds `rows` flights; its answer names each new flight
// with the values its log entry needs, in no promised order.
QString insertFlights(int rows)
{
    // These nine columns stand in the order add() queues their values, so a column added or moved
    // here has to change there and in kColumns of writeAdded() as well.
    QString sql = QStringLiteral(
        "INSERT INTO Flights (FlightDescription, FlightGateInDate, FlightGateInTime, "
        "FlightGateOutDate, FlightGateOutTime, FlightAircraft, FlightSize, FlightArrivalKind, "
        "FlightDepartureKind) VALUES ");
    // Two rows give two bracketed groups and 18 values to bind. At least one row is needed, as
    // VALUES with nothing after it is no valid SQL; writeAdded() asks for no empty statement.
    for (int i = 0; i < rows; ++i)
        sql += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // insertRows() reads these four columns by position.
    return sql + QStringLiteral(
                     " RETURNING FlightID, FlightGateInDate, FlightGateInTime, FlightGateOutTime");
}

// A waiting flight takes the file's times and aircraft; its size follows a
// new aircraft, and a size set by hand stays with the same one.
const QString kUpdateFlight = QStringLiteral(
    "UPDATE Flights SET FlightGateInTime = ?, FlightGateOutDate = ?, FlightGateOutTime = ?, "
    "FlightAircraft = ?, FlightSize = CASE WHEN COALESCE(FlightAircraft, '') = ? "
    "THEN FlightSize ELSE ? END, FlightArrivalKind = ?, FlightDepartureKind = ? "
    "WHERE FlightID = ? AND COALESCE(FlightTimebarID, 0) = 0");

// A flight of the plan on the day at hand.
struct PlanFlight
{
    int id = 0;
    QString text;
    std::optional<int> in;
    // The gate-in day where the plan has no gate-out day, so that such a flight can still equal a
    // visit that leaves on the same day.
    int outDay = 0;
    std::optional<int> out;
    QString aircraft;
    QString arrival;
    QString departure;
    // True when the flight is linked to a bar; settle() then reports a difference instead of
    // writing it.
    bool placed = false;
    // Set for each flight paired with a visit, even one that is merely counted. Flights still
    // false after the day's visits can go on the not-in-file list.
    bool matched = false;
};

// Words a stay for the report's lists. The gate-out day is named only when it differs from the
// gate-in day, and only along with a gate-out time; a missing time is left out.
QString stayText(int day, std::optional<int> in, int outDay, std::optional<int> out)
{
    QString text = planfiles::dayText(day);
    if (in)
        text += u' ' + planfiles::timeText(*in);
    if (out) {
        text += QStringLiteral(" to ");
        if (outDay != day)
            text += planfiles::dayText(outDay) + u' ';
        text += planfiles::timeText(*out);
    }
    return text;
}

// Drops lines past the limit without a word: callers raise their own counter beside this call, so
// the true number survives and appendList() can tell how many lines are missing.
void listLine(QStringList &list, const QString &line)
{
    if (list.size() < SeasonReport::kListLimit)
        list.append(line);
}

} // namespace

// One import's state: the visits of the day at hand and the plan's flights
// of that day.
class SeasonStore::Import
{
public:
    Import(Database &db, ChangeLog &log, SeasonReport &report, bool dryRun)
        : m_db(db)
        , m_log(log)
        , m_report(report)
        , m_dryRun(dryRun)
    {
    }

    bool prepare();
    // Takes the next visit; visits come in order of their gate-in day.
    bool take(const GateVisit &visit);
    // The last day's visits, then the transaction committed.
    bool finish();

private:
    bool begin();
    // Matches the day's visits with the plan's flights of the day and
    // writes what differs; a day without visits lists its flights.
    bool settleDay(int day);
    bool readDay(int day);
    bool settle(const GateVisit &visit, PlanFlight *flight);
    bool add(const GateVisit &visit);
    // Writes the flights add() gathered, with their log entries.
    bool writeAdded();
    bool insertRows(QSqlQuery &statement, qsizetype first, qsizetype count);
    bool update(const GateVisit &visit, const PlanFlight &flight);
    QString sizeOf(const QString &aircraft);

    Database &m_db;
    ChangeLog &m_log;
    SeasonReport &m_report;
    const bool m_dryRun;

    QSqlQuery m_flightsOfDay;
    QSqlQuery m_importedOfDay;
    QSqlQuery m_insert; // of kRowsPerInsert rows
    QSqlQuery m_update;
    // Opened at the first visit, and ended before the statements let go: one
    // the plan refused is rolled back first on a server.
    std::optional<Transaction> m_transaction;
    QHash<QString, QString> m_typeSizes; // IATA and ICAO codes, upper case
    QSet<QString> m_unknownTypes;

    // Empty until the first visit. From then on this day is still unsettled, and take() or
    // finish() has to settle it.
    std::optional<int> m_day; // the day whose visits are gathered
    QList<GateVisit> m_visits;
    QList<PlanFlight> m_flights;
    QSet<int> m_imported; // of m_flights, those an import added
    // Nine values for each flight; stays empty in a dry run.
    QVariantList m_added; // the day's new flights' values, row after row
};

// Runs before the file is read, so a database that refuses a statement ends the import without a
// visit taken.
bool SeasonStore::Import::prepare()
{
    if (!m_db.prepare(m_flightsOfDay, kFlightsOfDay) ||
        !m_db.prepare(m_importedOfDay, kImportedOfDay) ||
        !m_db.prepare(m_insert, insertFlights(kRowsPerInsert)) ||
        !m_db.prepare(m_update, kUpdateFlight))
        return false;
    QSqlQuery q;
    if (!m_db.exec(q, kAircraftTypes))
        return false;
    // Keys are put in upper case because sizeOf() looks them up that way; of two rows with the
    // same code the later one counts.
    while (q.next())
        m_typeSizes.insert(q.value(0).toString().toUpper(), q.value(1).toString());
    return true;
}

// Called for each visit but does its work once: later calls find the transaction there and return
// at once. The log's own begin() comes after the transaction is active, so the entries belong to
// it.
bool SeasonStore::Import::begin()
{
    if (m_dryRun || m_transaction)
        return true;
    m_transaction.emplace(m_db);
    return m_transaction->isActive() && m_log.begin(Change::Cause::Import);
}

// A day is settled only when a visit of a later day shows that it is complete. With visits on days
// 100 and then 103, the second one settles 100, then 101 and 102 without visits, and leaves 103
// gathered for a later call or finish().
bool SeasonStore::Import::take(const GateVisit &visit)
{
    if (!begin())
        return false;
    if (m_day && visit.day != *m_day) {
        // Going back to a settled day would count its visits from the first flight again and pair
        // flights that were already taken.
        Q_ASSERT(visit.day > *m_day);
        if (!settleDay(*m_day))
            return false;
        // Days of the season the file holds no visit on still list the
        // plan's flights there.
        for (int day = *m_day + 1; day < visit.day; ++day) {
            if (!settleDay(day))
                return false;
        }
    }
    m_day = visit.day;
    m_visits.append(visit);
    return true;
}

// Settles the day no later visit has closed, then commits. For a file without visits there is
// neither day nor transaction, and this succeeds with nothing written.
bool SeasonStore::Import::finish()
{
    if (m_day && !settleDay(*m_day))
        return false;
    // A QSet has no fixed order; sorting makes the same file give the same report.
    QStringList unknown(m_unknownTypes.cbegin(), m_unknownTypes.cend());
    std::sort(unknown.begin(), unknown.end());
    m_report.unknownTypes = unknown;
    return !m_transaction || m_transaction->commit();
}

// Loads the day as it stands before its new flights are written, so what this import adds to the
// day cannot show up among its own unmatched flights.
bool SeasonStore::Import::readDay(int day)
{
    m_flights.clear();
    if (!m_db.run(m_flightsOfDay, {day}))
        return false;
    while (m_flightsOfDay.next()) {
        const QSqlQuery &q = m_flightsOfDay;
        PlanFlight f;
        f.id = q.value(0).toInt();
        f.text = textOf(q.value(1));
        f.in = optionalIntOf(q.value(2));
        f.outDay = q.value(3).isNull() ? day : q.value(3).toInt();
        f.out = optionalIntOf(q.value(4));
        f.aircraft = textOf(q.value(5));
        f.arrival = textOf(q.value(6));
        f.departure = textOf(q.value(7));
        f.placed = intOf(q.value(8)) != 0;
        m_flights.append(f);
    }
    m_flightsOfDay.finish();
    // The log can also name flights that are no longer on this day. That does no harm, as the set
    // is only asked about flights in m_flights.
    m_imported.clear();
    if (!m_db.run(m_importedOfDay,
                  {day, ChangeLog::loggedKind(Change::Kind::FlightAdded, Change::Cause::Import)}))
        return false;
    while (m_importedOfDay.next())
        m_imported.insert(m_importedOfDay.value(0).toInt());
    m_importedOfDay.finish();
    return true;
}

bool SeasonStore::Import::settleDay(int day)
{
    if (!readDay(day))
        return false;
    // The plan's flights by text, in the day's order: the n-th visit of a
    // text is the n-th flight of that text.
    QHash<QString, QList<int>> byText;
    for (int i = 0; i < m_flights.size(); ++i)
        byText[m_flights[i].text].append(i);
    // Follows the order of the plan's query, by gate-in time. The sort is stable, so visits with
    // equal times keep the order in which the file gave them.
    std::stable_sort(m_visits.begin(), m_visits.end(),
                     [](const GateVisit &a, const GateVisit &b) { return a.in < b.in; });
    QHash<QString, int> taken;
    for (const GateVisit &visit : std::as_const(m_visits)) {
        // With two plan flights of one text and three visits of it, n runs 0, 1, 2: the first two
        // visits take the two flights and the third finds none, so it is added. The position
        // decides, not how close the times are. The pointer stays valid because m_flights does not
        // grow during the loop.
        const QList<int> same = byText.value(visit.flight);
        const int n = taken[visit.flight]++;
        PlanFlight *flight = n < same.size() ? &m_flights[same[n]] : nullptr;
        if (!settle(visit, flight))
            return false;
    }
    // With more plan flights of a text than visits, the last ones in the day's order are left
    // unmatched. Those that no import added are passed over.
    for (const PlanFlight &f : std::as_const(m_flights)) {
        if (f.matched || !m_imported.contains(f.id))
            continue;
        ++m_report.notInFile;
        listLine(m_report.notInFileList,
                 QStringLiteral("%1, %2%3")
                     .arg(f.text.isEmpty() ? QStringLiteral("(no flight number)") : f.text,
                          stayText(day, f.in, f.outDay, f.out),
                          f.placed ? QStringLiteral(", on a gate") : QString()));
    }
    // Must be empty before the next day is settled, since take() also calls this for days that
    // have no visits.
    m_visits.clear();
    return writeAdded();
}

// Decides what becomes of one visit: no flight means a new one, an equal flight is counted, a
// differing one on a gate is listed, and a differing one that waits is updated.
bool SeasonStore::Import::settle(const GateVisit &visit, PlanFlight *flight)
{
    if (!flight)
        return add(visit);
    flight->matched = true;
    const FlightTraits &t = visit.traits;
    // A NULL text column compares equal to an empty text of the file, because QString's == does
    // not tell null from empty. The size is not compared, so a changed type table alone updates no
    // flight.
    const bool same = flight->in == visit.in && flight->outDay == visit.outDay &&
                      flight->out == visit.out && flight->aircraft == t.aircraft &&
                      flight->arrival == t.arrivalKind && flight->departure == t.departureKind;
    if (same) {
        ++m_report.unchanged;
        return true;
    }
    // Comes after the comparison, so a flight on a gate that agrees with the file counts as
    // unchanged.
    if (flight->placed) {
        ++m_report.placedChanged;
        QString line =
            QStringLiteral("%1, %2 on a gate; the file has %3")
                .arg(visit.flight, stayText(visit.day, flight->in, flight->outDay, flight->out),
                     stayText(visit.day, visit.in, visit.outDay, visit.out));
        if (flight->aircraft != t.aircraft)
            line +=
                QStringLiteral(", aircraft %1 (was %2)")
                    .arg(t.aircraft.isEmpty() ? QStringLiteral("none") : t.aircraft,
                         flight->aircraft.isEmpty() ? QStringLiteral("none") : flight->aircraft);
        listLine(m_report.placedChangedList, line);
        return true;
    }
    return update(visit, *flight);
}

// Gives an empty text, stored as NULL, for no aircraft or an unknown type. Only add() and update()
// ask, so a type seen just on unchanged or placed flights is not noted as unknown.
QString SeasonStore::Import::sizeOf(const QString &aircraft)
{
    if (aircraft.isEmpty())
        return {};
    const auto known = m_typeSizes.constFind(aircraft.toUpper());
    if (known != m_typeSizes.cend())
        return *known;
    // Kept as the file spells it, not in upper case.
    m_unknownTypes.insert(aircraft);
    return {};
}

// Only counts and queues; the row is written by writeAdded() at the end of the day. The size is
// looked up in a dry run too, so that its report names the unknown types.
bool SeasonStore::Import::add(const GateVisit &visit)
{
    ++m_report.added;
    const FlightTraits &t = visit.traits;
    const QString size = sizeOf(t.aircraft);
    if (!m_dryRun)
        m_added << visit.flight << visit.day << visit.in << visit.outDay << visit.out
                << storedText(t.aircraft) << storedText(size) << storedText(t.arrivalKind)
                << storedText(t.departureKind);
    return true;
}

// Cuts the queue into full batches for the prepared statement and one smaller rest. For 250
// flights, 2250 values are queued: two batches start at values 0 and 900, and the rest of 50 rows
// starts at 1800 and takes 450.
bool SeasonStore::Import::writeAdded()
{
    constexpr qsizetype kColumns = 9;
    const qsizetype rows = m_added.size() / kColumns;
    qsizetype row = 0;
    for (; row + kRowsPerInsert <= rows; row += kRowsPerInsert) {
        if (!insertRows(m_insert, row * kColumns, kRowsPerInsert * kColumns))
            return false;
    }
    if (row < rows) {
        // The number of rows is part of the SQL text, so the rest needs a statement of its own
        // size.
        QSqlQuery rest;
        if (!m_db.prepare(rest, insertFlights(int(rows - row))) ||
            !insertRows(rest, row * kColumns, (rows - row) * kColumns))
            return false;
    }
    m_added.clear();
    return true;
}

// Runs one batch and logs it. Both first and count are in values, not rows, and count has to match
// the statement's placeholders.
bool SeasonStore::Import::insertRows(QSqlQuery &statement, qsizetype first, qsizetype count)
{
    if (!m_db.run(statement, m_added.mid(first, count)))
        return false;
    QList<Change> entries;
    // Each entry is built from the returned row alone. As rows may come back in another order than
    // they were queued, pairing them with m_added by index could give a flight the wrong times.
    while (statement.next()) {
        Change &added = entries.emplaceBack(Change::Kind::FlightAdded, Change::Cause::Import);
        added.flightId = statement.value(0).toInt();
        added.day = statement.value(1).toInt();
        added.newStartTime = statement.value(2).toInt();
        added.newEndTime = statement.value(3).toInt();
    }
    // The result is read to its end and released before the log writes, and the statement is then
    // free for the next batch.
    statement.finish();
    return m_log.record(entries);
}

// Counts the change first, so that a dry run reports the same number, then writes the flight and
// its log entry with old and new times.
bool SeasonStore::Import::update(const GateVisit &visit, const PlanFlight &flight)
{
    ++m_report.updated;
    const FlightTraits &t = visit.traits;
    const QString size = sizeOf(t.aircraft);
    if (m_dryRun)
        return true;
    // The aircraft is bound twice: once as the value to store, NULL when blank, and once as plain
    // text for the CASE. SQL evaluates the CASE against the row's old aircraft, so an unchanged
    // type keeps its size and the looked-up size is used only for a new one.
    if (!m_db.run(m_update, {visit.in, visit.outDay, visit.out, storedText(t.aircraft), t.aircraft,
                             storedText(size), storedText(t.arrivalKind),
                             storedText(t.departureKind), flight.id}))
        return false;
    Change changed{Change::Kind::FlightChanged, Change::Cause::Import};
    changed.flightId = flight.id;
    changed.day = visit.day;
    changed.oldStartTime = flight.in;
    changed.oldEndTime = flight.out;
    changed.newStartTime = visit.in;
    changed.newEndTime = visit.out;
    return m_log.record(changed);
}

SeasonStore::SeasonStore(Database &db)
    : m_db(db)
    , m_log(db)
{
}

QString SeasonStore::lastErrorText() const
{
    return m_db.lastErrorText();
}

// Runs the reader with two callbacks that share the flags stopped and failed, then derives the
// result from them. The reader fills report.season while the Import fills the rest of the same
// report.
SeasonStore::Result SeasonStore::import(QIODevice &file, const VisitOptions &options, bool dryRun,
                                        SeasonReport &report, const Progress &progress)
{
    report = {};
    m_fault = {};
    Import import(m_db, m_log, report, dryRun);
    if (!import.prepare())
        return Result::Failed;
    bool stopped = false;
    bool failed = false;
    // Can only note the wish to stop; the visit sink acts on it by refusing the next visit. If no
    // visit follows, the check before finish() still prevents the commit.
    const ssim::ProgressSink told = [&](qint64 done, qint64 total) {
        if (progress && !progress(done, total))
            stopped = true;
    };
    const ssim::VisitSink sink = [&](const GateVisit &visit) {
        if (stopped)
            return false;
        failed = !import.take(visit);
        return !failed;
    };
    const bool read = ssim::readVisits(file, options, sink, report.season, m_fault, told);
    // The order matters: a sink that returns false can end the reading as well, so a database
    // failure is asked for first. A failed read counts as a bad file only if the fault has a
    // reason. finish() runs last, only after a full read that nobody stopped.
    Result result = Result::Done;
    if (failed)
        result = Result::Failed;
    else if (!read && !m_fault.reason.isEmpty())
        result = Result::BadFile;
    else if (stopped || !read)
        result = Result::Stopped;
    else if (!import.finish())
        result = Result::Failed;
    // Days settled before the break have already raised the counters, but none of it was
    // committed. Only the summary of the file itself is kept.
    if (result != Result::Done) {
        const SeasonSummary season = report.season;
        report = {};
        report.season = season;
    }
    return result;
}

namespace season {

namespace {

// The heading holds %1 for the count, which can exceed the list's size. With a count of 70, 50
// lines kept and listLines 20, it shows 20 lines and then "and 50 more". A count of zero leaves
// out the heading too.
void appendList(QStringList &lines, const QString &heading, int count, const QStringList &list,
                int listLines)
{
    if (count == 0)
        return;
    lines.append(heading.arg(count));
    const qsizetype shown = std::min<qsizetype>(list.size(), listLines);
    for (qsizetype i = 0; i < shown; ++i)
        lines.append(QStringLiteral("  ") + list[i]);
    if (count > shown)
        lines.append(QStringLiteral("  and %1 more").arg(count - shown));
}

} // namespace

QStringList reportLines(const SeasonReport &report, bool dryRun, int listLines)
{
    const SeasonSummary &s = report.season;
    QStringList lines;
    lines.append(QStringLiteral("Flight legs in the file: %1; of other stations: %2; without "
                                "passengers or cargo, left out: %3.")
                     .arg(s.legs)
                     .arg(s.otherStationLegs)
                     .arg(s.nonTrafficLegs));
    QString visits = QStringLiteral("Gate visits: %1").arg(s.visits());
    // Both days are optional, so the range is left out when either is missing.
    if (s.firstDay && s.lastDay)
        visits += QStringLiteral(", %1 to %2")
                      .arg(planfiles::dayText(*s.firstDay), planfiles::dayText(*s.lastDay));
    // The arg() calls apply to the literal alone, before it is joined to the visits text.
    lines.append(visits + QStringLiteral(" (through flights %1, arrivals leaving as an onward "
                                         "flight %2, arrivals alone %3, departures alone %4).")
                              .arg(s.through)
                              .arg(s.onward)
                              .arg(s.loneArrivals)
                              .arg(s.loneDepartures));
    // Both wordings take the same three numbers in the same order, as one chain of arg() calls
    // fills either.
    lines.append((dryRun ? QStringLiteral("Would add %1 flights waiting for a gate and change %2 "
                                          "waiting ones; %3 are as the file has them. Nothing "
                                          "was written.")
                         : QStringLiteral("Added %1 flights waiting for a gate and changed %2 "
                                          "waiting ones; %3 were as the file has them."))
                     .arg(report.added)
                     .arg(report.updated)
                     .arg(report.unchanged));
    appendList(lines,
               QStringLiteral("Flights on a gate whose times or aircraft the file changed, left "
                              "where they are: %1"),
               report.placedChanged, report.placedChangedList, listLines);
    appendList(lines,
               QStringLiteral("Flights an import brought into the plan on these days that the "
                              "file does not hold, kept: %1"),
               report.notInFile, report.notInFileList, listLines);
    if (!report.unknownTypes.isEmpty())
        lines.append(QStringLiteral("Aircraft types the plan's type table does not know (their "
                                    "flights have no size): %1.")
                         .arg(report.unknownTypes.join(QStringLiteral(", "))));
    return lines;
}

} // namespace season
