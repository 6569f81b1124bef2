/*
 * Reads and writes the gates, flights and bars of the plan. Reading goes through templates that
 * accept any source of rows, so the same code fills the records from SQLite, from PostgreSQL or
 * from a QSqlQuery; a day switch can send its reads ahead, and the later calls take those answers
 * or ask for themselves. Writing follows one pattern: open a transaction, begin the change log,
 * check what is stored now, write, record the change, commit. A return before the commit gives up
 * the whole step, and the result tells the caller whether a row was changed, taken, in conflict or
 * failed.
 */
#include "db/schedulestore.h"

#include "db/pgpipeline.h"
#include "db/pgrows.h"
#include "db/plandialect.h"
#include "db/rulerefusal.h"
#include "db/sharedstatements.h"
#include "db/sqliterows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

using namespace sharedstatements;

// Statements in one place, so what the program sends can be read at a glance;
// those that differ between a file and a server are PlanDialect's.

const QString kBarsOfDay = QStringLiteral(
    "SELECT t.TimeBarID, t.GateID, t.FlightID, t.TimebarStartTime, t.TimebarEndTime, "
    "f.FlightID, f.FlightDescription, f.FlightNotes, f.FlightGateInTime, f.FlightGateOutTime "
    "FROM TimeBars AS t LEFT JOIN Flights AS f ON f.FlightID = t.FlightID "
    "WHERE t.TimeBarStartDate = ?");

// Where the day's bars stand, and no more: what planning the day needs.
const QString kBarSpansOfDay =
    QStringLiteral("SELECT GateID, TimebarStartTime, TimebarEndTime FROM TimeBars "
                   "WHERE TimeBarStartDate = ?");

// The same as the day's bars, for one gate, read once per gate of a file.
constexpr char kBarsOfGate[] =
    "SELECT t.TimeBarID, t.GateID, t.FlightID, t.TimebarStartTime, t.TimebarEndTime, "
    "f.FlightID, f.FlightDescription, f.FlightNotes, f.FlightGateInTime, f.FlightGateOutTime "
    "FROM TimeBars AS t LEFT JOIN Flights AS f ON f.FlightID = t.FlightID "
    "WHERE t.TimeBarStartDate = ? AND t.GateID = ?";

// A bar's flight as its caption and tip show it.
const QString kFlightForTips = QStringLiteral(
    "SELECT FlightID, FlightDescription, FlightNotes, FlightGateInTime, FlightGateOutTime "
    "FROM Flights WHERE FlightID = ?");

// readUnscheduled reads these columns by position. NULLS FIRST is spelled out because SQLite puts
// NULL first in an ascending sort and PostgreSQL puts it last; FlightID settles equal times, so
// the list has one fixed order on both.
const QString kUnscheduled =
    QStringLiteral("SELECT FlightID, FlightDescription, FlightGateInTime, FlightGateOutTime, "
                   "FlightGateInDate, FlightGateOutDate FROM Flights "
                   "WHERE FlightGateInDate = ? AND FlightTimebarID = 0 "
                   "ORDER BY FlightGateInTime NULLS FIRST, FlightID");

// Picks by the same condition as kUnscheduled. The inner join leaves out a flight without a row in
// FlightSizes, so a look-up by flight may find nothing.
const QString kTraitsOfDay =
    QStringLiteral("SELECT f.FlightID, f.FlightAircraft, s.Size, s.ArrivalKind, s.DepartureKind "
                   "FROM Flights f JOIN FlightSizes s ON s.FlightID = f.FlightID "
                   "WHERE f.FlightGateInDate = ? AND f.FlightTimebarID = 0");

// The same for the flights of the day's bars, by bar.
const QString kBarTraitsOfDay =
    QStringLiteral("SELECT t.TimeBarID, f.FlightAircraft, s.Size, s.ArrivalKind, s.DepartureKind "
                   "FROM TimeBars AS t JOIN Flights AS f ON f.FlightID = t.FlightID "
                   "JOIN FlightSizes AS s ON s.FlightID = t.FlightID WHERE t.TimeBarStartDate = ?");

// FlightTimebarID is not named, so a new flight takes the column's default whatever the caller's
// record says.
const QString kInsertFlight =
    QStringLiteral("INSERT INTO Flights (FlightGateInDate, FlightGateOutDate, FlightGateInTime, "
                   "FlightGateOutTime, FlightDescription, FlightNotes, FlightAircraft, "
                   "FlightSize, FlightArrivalKind, FlightDepartureKind) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING FlightID");

// Only an unscheduled flight is deleted: a list shown before another program
// placed the flight must not leave that program's bar without its flight.
const QString kDeleteFlight =
    QStringLiteral("DELETE FROM Flights WHERE FlightID = ? AND FlightTimebarID = 0 "
                   "RETURNING FlightGateInDate, FlightGateInTime, FlightGateOutTime");

// storeBar binds its values in this order, flight before gate. Both are plain numbers, so no type
// check would notice the two being swapped.
const QString kInsertBar =
    QStringLiteral("INSERT INTO TimeBars (TimeBarStartDate, TimebarStartTime, TimebarEndDate, "
                   "TimebarEndTime, FlightID, GateID) VALUES (?, ?, ?, ?, ?, ?) "
                   "RETURNING TimeBarID");

// What the change log says of a bar that is moved or erased.
const QString kBarForLog =
    QStringLiteral("SELECT TimeBarStartDate, GateID, TimebarStartTime, TimebarEndTime, FlightID "
                   "FROM TimeBars WHERE TimeBarID = ?");

// A move and an erase change the bar only while it is stored as the screen
// showed it: another program's move in between is never overwritten.
// Values of the condition: key, gate, start, end as shown.
const QString kMoveBar =
    QStringLiteral("UPDATE TimeBars SET TimebarStartTime = ?, TimebarEndTime = ?, GateID = ? "
                   "WHERE TimeBarID = ? AND GateID = ? AND TimebarStartTime = ? "
                   "AND TimebarEndTime = ?");
const QString kEraseShownBar =
    QStringLiteral("DELETE FROM TimeBars WHERE TimeBarID = ? AND GateID = ? "
                   "AND TimebarStartTime = ? AND TimebarEndTime = ?");

// A read that keeps its rows for the transaction where the plan locks rows.
QString locking(const PlanDialect &dialect, const QString &sql)
{
    // The clause is appended to the very end, so it fits only a statement that may end in FOR
    // UPDATE. SQLite has no such clause, hence the question to the dialect.
    return dialect.locksRows() ? sql + QStringLiteral(" FOR UPDATE") : sql;
}

// The bar as kBarForLog read it, for the change log.
Change loggedBar(Change::Kind kind, int timeBarId, const QSqlQuery &stored)
{
    // Reads the columns of kBarForLog by position and fills only the old side of the change. An
    // erase is logged like this; moveBar adds the new gate and times.
    Change c{kind};
    c.timeBarId = timeBarId;
    c.day = optionalIntOf(stored.value(0));
    c.oldGateId = optionalIntOf(stored.value(1));
    c.oldStartTime = optionalIntOf(stored.value(2));
    c.oldEndTime = optionalIntOf(stored.value(3));
    c.flightId = optionalIntOf(stored.value(4));
    return c;
}

// Whether the stored bar is where the screen showed it.
bool isAsShown(const Change &stored, const Bar &shown)
{
    // The stored values are optional, and an empty optional equals no number: a row with NULL in
    // one of these columns counts as changed, not as shown.
    return stored.oldGateId == shown.gateId && stored.oldStartTime == shown.startTime &&
           stored.oldEndTime == shown.endTime;
}

// kEraseShownBar takes these four alone, kMoveBar takes them after its three new values. Both
// conditions must therefore keep their placeholders in the same order.
QVariantList shownValues(const Bar &shown)
{
    return {shown.timeBarId, shown.gateId, shown.startTime, shown.endTime};
}

// storePlanned compares columns 0 to 3 with the flight as the plan read it and wants 0 in column
// 4, a flight without a bar.
const QString kPlannedFlight =
    QStringLiteral("SELECT FlightGateInDate, FlightGateInTime, FlightGateOutDate, "
                   "FlightGateOutTime, FlightTimebarID FROM Flights WHERE FlightID = ?");

// Every table and column the program reads or writes, each named once.
const QStringList kSchemaProbes = {
    QStringLiteral("SELECT FirstRun, FirstRunDateInteger FROM System LIMIT 0"),
    QStringLiteral("SELECT FlightID, FlightDescription, FlightNotes, FlightGateInDate, "
                   "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightTimebarID "
                   "FROM Flights LIMIT 0"),
    QStringLiteral("SELECT GateID, GateTerminal, GateDescription, GateMinSize, GateMaxSize, "
                   "GateArrivals, GateDepartures, GateBuffer, GateContact FROM Gates LIMIT 0"),
    QStringLiteral("SELECT FlightAircraft, FlightSize, FlightArrivalKind, FlightDepartureKind "
                   "FROM Flights LIMIT 0"),
    QStringLiteral("SELECT AircraftType, AircraftSize FROM AircraftTypes LIMIT 0"),
    QStringLiteral("SELECT TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
                   "TimebarEndDate, TimebarEndTime FROM TimeBars LIMIT 0"),
};

// QSqlQuery's rows read the way SqliteRows reads them, so that each kind of
// row is read by one piece of code on both engines.
class QueryRows
{
public:
    explicit QueryRows(QSqlQuery &query)
        : m_query(query)
    {
    }
    bool next() { return m_query.next(); }
    bool isNull(int column) const { return m_query.isNull(column); }
    int intAt(int column) const { return intOf(m_query.value(column)); }
    std::optional<int> optionalIntAt(int column) const
    {
        return optionalIntOf(m_query.value(column));
    }
    QString textAt(int column) const { return textOf(m_query.value(column)); }

private:
    // Only a reference: the query must outlive this object, and stepping one steps the other.
    QSqlQuery &m_query;
};

// A column that may hold no value: the text moved straight into the record,
// which is left empty for NULL.
template <typename Rows>
void readOptionalText(const Rows &rows, int column, std::optional<QString> &out)
{
    // NULL leaves out untouched rather than clearing it, so out must come in empty, as it does in
    // a record just made.
    if (!rows.isNull(column))
        out.emplace(rows.textAt(column));
}

// The columns of kFlightForTips, from the given one on.
template <typename Rows> void readFlightForTips(const Rows &rows, int first, Flight &f)
{
    // first is 0 for kFlightForTips itself and 5 inside a bar's row, where the bar's own columns
    // come first: the gate-in time is then column 5 + 3 = 8.
    f.flightId = rows.intAt(first);
    readOptionalText(rows, first + 1, f.description);
    readOptionalText(rows, first + 2, f.notes);
    f.gateInTime = rows.optionalIntAt(first + 3);
    f.gateOutTime = rows.optionalIntAt(first + 4);
}

// The positions here must match the column list of PlanDialect's gatesInOrder, the statement whose
// rows are passed in. Rows are appended in the order they arrive, which is the order the schedule
// shows.
template <typename Rows> void readGates(Rows &rows, QList<GateRow> &out)
{
    while (rows.next()) {
        GateRow gate;
        gate.gateId = rows.intAt(0);
        if (!rows.isNull(1))
            gate.terminal = rows.textAt(1);
        gate.description = rows.textAt(2);
        GateRules &rules = gate.rules;
        rules.minSize = rows.textAt(3);
        rules.maxSize = rows.textAt(4);
        rules.arrivals = rows.textAt(5);
        rules.departures = rows.textAt(6);
        rules.bufferMinutes = rows.intAt(7);
        // NULL keeps the default that GateRules gives contact, while a stored 0 sets it to false;
        // the two must not be merged.
        if (!rows.isNull(8))
            rules.contact = rows.intAt(8) != 0;
        out.append(gate);
    }
}

// Room for all the rows at once where their count is known beforehand (a
// server's): a busy day's list then grows in one step, not by copies.
template <typename Rows, typename T> void reserveFor(const Rows &rows, QList<T> &out)
{
    // Decided while compiling: for a source without size(), such as QueryRows, the function is
    // empty and the list grows as rows arrive.
    if constexpr (requires { rows.size(); })
        out.reserve(out.size() + rows.size());
}

// The row of kBarsOfDay or kBarsOfGate the rows stand at.
template <typename Rows> void readBar(const Rows &rows, DayBar &stored)
{
    // The statement selects by day but does not return it, so startDay and endDay stay 0 in these
    // bars.
    Bar &bar = stored.bar;
    bar.timeBarId = rows.intAt(0);
    bar.gateId = rows.intAt(1);
    bar.flightId = rows.intAt(2);
    bar.startTime = rows.intAt(3);
    bar.endTime = rows.intAt(4);
    // Column 5 is the flight's own key from the LEFT JOIN. NULL there means that no such flight
    // exists, and the bar is kept without one, so that it still shows on its gate.
    if (!rows.isNull(5))
        readFlightForTips(rows, 5, stored.flight.emplace());
}

// Each row read straight into its place in the list: a busy day has
// thousands.
template <typename Rows> void readBars(Rows &rows, QList<DayBar> &out)
{
    reserveFor(rows, out);
    while (rows.next())
        readBar(rows, out.emplaceBack());
}

template <typename Rows> void readUnscheduled(Rows &rows, QList<Flight> &out)
{
    reserveFor(rows, out);
    while (rows.next()) {
        // Notes and timeBarId are not among the columns and stay nullopt, even though the
        // statement returns only flights whose FlightTimebarID is 0.
        Flight &f = out.emplaceBack();
        f.flightId = rows.intAt(0);
        readOptionalText(rows, 1, f.description);
        f.gateInTime = rows.optionalIntAt(2);
        f.gateOutTime = rows.optionalIntAt(3);
        f.gateInDay = rows.optionalIntAt(4);
        f.gateOutDay = rows.optionalIntAt(5);
    }
}

// By gate and key. Sorted here rather than by the statement: the day's
// index already hands the rows over by gate, so this costs little, while the
// statement's sort would copy every row with its texts once more.
void sortByGateAndKey(QList<DayBar> &bars)
{
    // Sorts small entries of gate, key and old place, then moves each record once. Bars of (gate
    // 2, key 9), (gate 1, key 7) and (gate 1, key 4) give (2,9,0), (1,7,1), (1,4,2); sorted, these
    // read (1,4,2), (1,7,1), (2,9,0), so the records move over in the order 2, 1, 0.
    std::vector<std::tuple<int, int, qsizetype>> order;
    order.reserve(size_t(bars.size()));
    for (qsizetype i = 0; i < bars.size(); ++i)
        order.emplace_back(bars.at(i).bar.gateId, bars.at(i).bar.timeBarId, i);
    // Rows already in order are left where they are, and no record is touched.
    if (std::is_sorted(order.cbegin(), order.cend()))
        return;
    std::sort(order.begin(), order.end());
    QList<DayBar> sorted;
    sorted.reserve(bars.size());
    for (const auto &entry : order)
        sorted.append(std::move(bars[std::get<2>(entry)]));
    bars = std::move(sorted);
}

} // namespace

// The three reads of a day switch while they are under way in one pipeline. list, gates and bars
// are the places the pipeline gave the statements, by which their answers are fetched later; -1
// means not sent. The store holds at most one of these, and the next readDayAhead replaces it.
struct ScheduleStore::DayAhead
{
    explicit DayAhead(Database &db, int day)
        : pipeline(db)
        , day(day)
    {
    }
    PgPipeline pipeline;
    int day;
    int list = -1;
    int gates = -1;
    int bars = -1;
};

ScheduleStore::ScheduleStore(Database &db)
    : m_db(db)
    , m_log(db)
    , m_rows(db)
{
}

// Defined here because DayAhead is complete only in this file: a unique_ptr cannot destroy a type
// that is merely declared.
ScheduleStore::~ScheduleStore() = default;

// Sends the unscheduled list, the gates and the bars of a day together, so that the reads after a
// day switch need not wait for one round trip each. It only saves time and reports no failure: on
// a file, or when something goes wrong, m_ahead stays empty and each read asks for itself.
void ScheduleStore::readDayAhead(int day)
{
    // Dropped before anything else, even when nothing new is sent, so that no later read takes an
    // answer meant for an earlier day.
    m_ahead.reset();
    if (m_readThroughQt || m_db.engine() != Database::Engine::PostgreSQL)
        return;
    auto ahead = std::make_unique<DayAhead>(m_db, day);
    PgPipeline &pipeline = ahead->pipeline;
    if (!pipeline.start())
        return;
    // The list and the gates are taken whole by takeAhead. The bars go through a cursor instead,
    // because DayBarsReader fetches them chunk by chunk.
    ahead->list = pipeline.send(kUnscheduled, day);
    ahead->gates = pipeline.send(PlanDialect(m_db).gatesInOrder(), std::nullopt);
    ahead->bars = pipeline.sendCursor(kBarsOfDay, day);
    // Anything short of all three: each read asks by itself.
    if (ahead->list >= 0 && ahead->gates >= 0 && ahead->bars >= 0 && pipeline.flush())
        m_ahead = std::move(ahead);
}

// Tries to serve a read from the answers sent ahead. A value means the matter is settled, true for
// rows delivered and false for a failed statement, which is not asked again; nullopt means the
// caller must run the statement itself.
template <typename Read> std::optional<bool> ScheduleStore::takeAhead(int place, Read read)
{
    if (!m_ahead || m_readThroughQt)
        return std::nullopt;
    PgRows rows(m_db);
    switch (m_ahead->pipeline.take(place, rows)) {
    case PgPipeline::Answer::Rows:
        // Columns of a kind only Qt SQL reads: read again the usual way.
        if (!rows.readsAllColumns())
            return std::nullopt;
        // Called only once all columns are known to be readable, so a caller that falls back to
        // its own statement does not start with a half-filled list.
        read(rows);
        return true;
    case PgPipeline::Answer::Failed:
        return false;
    case PgPipeline::Answer::Gone:
        break;
    }
    return std::nullopt;
}

// Runs a statement with one value or none and hands its rows to read, by the first way that
// applies: SQLite directly, PostgreSQL directly, or Qt SQL, which serves every case the other two
// do not. read is called with a different type of rows on each way, so callers pass a generic
// lambda.
template <typename Read>
bool ScheduleStore::readRows(const QString &sql, std::optional<qint64> value, Read read)
{
    // Reads sent ahead are finished first: the connection takes one at a time.
    m_db.settlePendingRead();
    if (PlanDialect(m_db).readsRowsDirectly() && !m_readThroughQt) {
        SqliteRows rows(m_db, sql.toUtf8().constData());
        if (value)
            rows.bind(0, *value);
        read(rows);
        // read returns nothing, and its loop ends on an error just as it does after the last row.
        // ok() is asked afterwards to tell the two apart.
        return rows.ok();
    }
    if (!m_readThroughQt && PgRows::canRead(m_db)) {
        PgRows rows(m_db, sql);
        if (value)
            rows.bind(0, *value);
        if (!rows.exec())
            return false;
        // Tested before any row is read. Otherwise the fall through to Qt SQL, which runs the
        // statement a second time, would add rows to a list already begun.
        if (rows.readsAllColumns()) {
            read(rows);
            return true;
        }
    }
    QSqlQuery q;
    if (!m_db.exec(q, sql, value ? QVariantList{*value} : QVariantList{}))
        return false;
    QueryRows rows(q);
    read(rows);
    return true;
}

bool ScheduleStore::gates(QList<GateRow> &out)
{
    out.clear();
    const auto readGatesInto = [&out](auto &rows) { readGates(rows, out); };
    // No day is compared here, unlike in unscheduledFlights: the list of gates is the same for
    // each day.
    if (m_ahead) {
        if (const std::optional<bool> read = takeAhead(m_ahead->gates, readGatesInto))
            return *read;
    }
    return readRows(PlanDialect(m_db).gatesInOrder(), std::nullopt, readGatesInto);
}

bool ScheduleStore::barsOfDay(int day, QList<DayBar> &out)
{
    out.clear();
    // The bars sent ahead are not used here, since they belong to a cursor that only DayBarsReader
    // reads. readRows settles that read first and then asks anew.
    if (!readRows(kBarsOfDay, day, [&out](auto &rows) { readBars(rows, out); }))
        return false;
    sortByGateAndKey(out);
    return true;
}

// Reads nothing yet. The first barsOfGate decides how the day is read, and the later calls build
// on what it kept. The store is held by reference and must outlive the reader.
DayBarsReader::DayBarsReader(ScheduleStore &store, int day)
    : m_store(store)
    , m_day(day)
{
}

// Gives the buffer back to the store for the next reader, if it is roomier than the spare one
// there. clear() destroys the records but keeps the capacity, which is what makes the next day
// cheaper to read.
DayBarsReader::~DayBarsReader()
{
    m_serverBars.clear();
    if (m_serverBars.capacity() > m_store.m_spareBars.capacity())
        m_store.m_spareBars = std::move(m_serverBars);
}

// Fills out with the bars of one gate, ordered by key. A file is asked once per gate; otherwise
// the first call reads the whole day and each call hands out its gate's part. Those records are
// moved out, not copied, so a gate must be asked for only once per reader.
bool DayBarsReader::barsOfGate(int gateId, QList<DayBar> &out)
{
    out.clear();
    Database &db = m_store.m_db;
    if (PlanDialect(db).readsRowsDirectly() && !m_store.m_readThroughQt) {
        if (!m_rows) {
            // Made on the first call and kept: later gates only bind new values to the same
            // statement. The snapshot is opened before the statement and held as long as the
            // reader, so it spans the reads of all gates.
            m_snapshot = std::make_unique<SqliteReadSnapshot>(db);
            m_rows = std::make_unique<SqliteRows>(db, kBarsOfGate);
        }
        // SQLite takes new values only on a statement that has been reset, so this comes before
        // the two binds.
        m_rows->reset();
        if (!m_rows->bind(0, m_day) || !m_rows->bind(1, gateId))
            return false;
        readBars(*m_rows, out);
        sortByGateAndKey(out);
        return m_rows->ok();
    }
    // Tried until one way has the day. After NotHere the code below reads the day through the
    // store and sets m_wholeDay, which keeps later gates from trying the cursor again; after
    // Failed the call ends at once.
    if (!m_serverRead && !m_wholeDay && !m_store.m_readThroughQt &&
        db.engine() == Database::Engine::PostgreSQL) {
        const ServerRead read = readServerDay();
        if (read == ServerRead::Failed)
            return false;
    }
    if (m_serverRead) {
        serverBarsOfGate(gateId, out);
        return true;
    }
    if (!m_wholeDay) {
        QList<DayBar> bars;
        if (!m_store.barsOfDay(m_day, bars))
            return false;
        // The bars come sorted by gate, so a gate starts where the number differs from the one
        // before. Gates 3, 3, 7 give 3 at place 0 and 7 at place 2.
        for (qsizetype i = 0; i < bars.size(); ++i) {
            if (i == 0 || bars.at(i - 1).bar.gateId != bars.at(i).bar.gateId)
                m_firstOfGate.insert(bars.at(i).bar.gateId, i);
        }
        m_wholeDay = std::move(bars);
    }
    const auto first = m_firstOfGate.constFind(gateId);
    // A gate without bars that day is no failure: out stays empty.
    if (first == m_firstOfGate.cend())
        return true;
    QList<DayBar> &bars = *m_wholeDay;
    for (qsizetype i = *first; i < bars.size() && bars.at(i).bar.gateId == gateId; ++i)
        out.append(std::move(bars[i]));
    return true;
}

// Reads the whole day through a cursor into m_serverBars, with a sorted index in m_serverOrder.
// Done means both are complete; NotHere leaves the day to be read through the store; Failed means
// the database refused. Only Done fills m_firstOfGate, so a read that broke off cannot mix its
// places with those of the other way.
DayBarsReader::ServerRead DayBarsReader::readServerDay()
{
    // The day's bars sent ahead with the day switch, else a cursor of its own.
    PgPipeline *pipeline = nullptr;
    int cursor = -1;
    // The cursor sent ahead serves only if it was sent for this very day and the pipeline still
    // holds it. In any other case the reader opens a pipeline of its own.
    if (ScheduleStore::DayAhead *ahead = m_store.m_ahead.get();
        ahead && ahead->day == m_day && ahead->pipeline.holds(ahead->bars)) {
        pipeline = &ahead->pipeline;
        cursor = ahead->bars;
    } else {
        m_ownRead = std::make_unique<PgPipeline>(m_store.m_db);
        if (!m_ownRead->start())
            return ServerRead::NotHere;
        cursor = m_ownRead->sendCursor(kBarsOfDay, m_day);
        // From here on a problem is a failure, not a reason to try another way: the pipeline had
        // started, and the statement itself could not be sent.
        if (cursor < 0 || !m_ownRead->flush())
            return ServerRead::Failed;
        pipeline = m_ownRead.get();
    }
    // Takes over the room an earlier reader gave back. The store's spare list stays without it
    // until the destructor returns it.
    m_serverBars = std::move(m_store.m_spareBars);
    m_serverBars.clear();
    // Whatever came of a read that broke off is thrown away.
    const auto brokeOff = [this](ServerRead why) {
        m_serverBars.clear();
        m_serverOrder.clear();
        return why;
    };
    // nextChunk sets last together with the rows it delivers, so the final chunk is still read
    // before the loop ends.
    for (bool last = false; !last;) {
        PgRows rows(m_store.m_db);
        switch (pipeline->nextChunk(cursor, rows, last)) {
        case PgPipeline::Answer::Rows:
            break;
        case PgPipeline::Answer::Failed:
            return brokeOff(ServerRead::Failed);
        case PgPipeline::Answer::Gone:
            return brokeOff(ServerRead::NotHere);
        }
        // Columns of a kind only Qt SQL reads leave the day to Qt SQL.
        if (!rows.readsAllColumns()) {
            // The rest of the cursor must be settled first, because the day is read again over the
            // same connection.
            pipeline->settle();
            return brokeOff(ServerRead::NotHere);
        }
        // Records made while the server sends the next chunk, in the room
        // the day before was read into; the schedule takes them gate by
        // gate once all are in.
        const size_t needed = m_serverBars.size() + size_t(rows.size());
        // Grows at least twofold, since reserving just what each chunk needs could move all the
        // records again for each chunk. With room for 1000, a need of 1200 reserves 2000 and a
        // need of 2500 reserves 2500.
        if (m_serverBars.capacity() < needed)
            m_serverBars.reserve(std::max(needed, 2 * m_serverBars.capacity()));
        m_serverOrder.reserve(needed);
        while (rows.next()) {
            DayBar &stored = m_serverBars.emplace_back();
            readBar(rows, stored);
            // The record just added is the last one, so its place is the size less one: the first
            // record gets 1 - 1 = 0.
            m_serverOrder.push_back(
                {stored.bar.gateId, stored.bar.timeBarId, qsizetype(m_serverBars.size()) - 1});
        }
    }
    // The cursor's transaction ends: the connection is free again.
    pipeline->finish();
    // Only the index is sorted; the records stay where they were read and are found by the place
    // each entry carries.
    if (!std::is_sorted(m_serverOrder.cbegin(), m_serverOrder.cend()))
        std::sort(m_serverOrder.begin(), m_serverOrder.end());
    // Here m_firstOfGate holds places in m_serverOrder, not in the records, while barsOfGate fills
    // it with places in m_wholeDay. A reader uses one of the two ways, so the meanings do not
    // meet.
    for (size_t i = 0; i < m_serverOrder.size(); ++i) {
        if (i == 0 || m_serverOrder[i - 1].gateId != m_serverOrder[i].gateId)
            m_firstOfGate.insert(m_serverOrder[i].gateId, qsizetype(i));
    }
    m_serverRead = true;
    return ServerRead::Done;
}

void DayBarsReader::serverBarsOfGate(int gateId, QList<DayBar> &out)
{
    const auto first = m_firstOfGate.constFind(gateId);
    if (first == m_firstOfGate.cend())
        return;
    // Walks from the gate's first entry to the first one of another gate. With gates 3, 3, 7 in
    // the index, gate 3 starts at 0 and end stops at 2, so room is made for 2 - 0 = 2 bars.
    size_t end = size_t(*first);
    while (end < m_serverOrder.size() && m_serverOrder[end].gateId == gateId)
        ++end;
    out.reserve(qsizetype(end) - *first);
    for (size_t i = size_t(*first); i < end; ++i)
        out.append(std::move(m_serverBars[size_t(m_serverOrder[i].record)]));
}

// True with an empty out means that there is no such flight; false means that the database failed.
bool ScheduleStore::flight(int flightId, std::optional<Flight> &out)
{
    out.reset();
    QSqlQuery q;
    if (!m_db.exec(q, kFlightForTips, {flightId}))
        return false;
    if (q.next())
        readFlightForTips(QueryRows(q), 0, out.emplace());
    return true;
}

bool ScheduleStore::unscheduledFlights(int day, QList<Flight> &out)
{
    out.clear();
    const auto readInto = [&out](auto &rows) { readUnscheduled(rows, out); };
    // A list sent ahead counts only for its own day. For another day the statement is run as
    // usual.
    if (m_ahead && m_ahead->day == day) {
        if (const std::optional<bool> read = takeAhead(m_ahead->list, readInto))
            return *read;
    }
    return readRows(kUnscheduled, day, readInto);
}

bool ScheduleStore::flightTraitsOfDay(int day, QHash<int, FlightTraits> &out)
{
    out.clear();
    return readRows(kTraitsOfDay, day, [&out](auto &rows) {
        while (rows.next())
            out.insert(rows.intAt(0), FlightTraits{rows.textAt(1), rows.textAt(2), rows.textAt(3),
                                                   rows.textAt(4)});
    });
}

// Keyed by bar, where flightTraitsOfDay is keyed by flight: the same number means different things
// in the two results.
bool ScheduleStore::barTraitsOfDay(int day, QHash<int, FlightTraits> &out)
{
    out.clear();
    return readRows(kBarTraitsOfDay, day, [&out](auto &rows) {
        while (rows.next())
            out.insert(rows.intAt(0), FlightTraits{rows.textAt(1), rows.textAt(2), rows.textAt(3),
                                                   rows.textAt(4)});
    });
}

// Stores a flight in a transaction of its own; the flightId and timeBarId in the given record are
// ignored. newFlightId and change are filled before the commit, so they mean something only when
// the call returns true.
bool ScheduleStore::insertFlight(const Flight &f, int *newFlightId, StoredChange *change)
{
    Transaction transaction(m_db);
    QSqlQuery insert;
    if (!transaction.isActive() || !m_log.begin(Change::Cause::Edit) ||
        !m_db.prepare(insert, kInsertFlight))
        return false;
    const qint64 id = m_db.insert(insert, {boundValue(f.gateInDay), boundValue(f.gateOutDay),
                                           boundValue(f.gateInTime), boundValue(f.gateOutTime),
                                           boundValue(f.description), boundValue(f.notes),
                                           boundValue(f.aircraft), boundValue(f.size),
                                           boundValue(f.arrivalKind), boundValue(f.departureKind)});
    if (id < 0)
        return false;
    Change added{Change::Kind::FlightAdded};
    added.flightId = int(id);
    if (newFlightId)
        *newFlightId = int(id);
    added.day = f.gateInDay;
    added.newStartTime = f.gateInTime;
    added.newEndTime = f.gateOutTime;
    // Read back rather than built from f, so that the change holds the row as stored, with its key
    // and whatever the columns' defaults filled in.
    if (change) {
        std::optional<Flight> after;
        if (!m_rows.flight(int(id), after))
            return false;
        *change = StoredChange::ofFlight(std::nullopt, after);
    }
    return m_log.record(added) && transaction.commit();
}

// Deletes a flight as long as it has no bar. Done is also the answer when the flight was gone
// already; change is then left as it came, which tells the caller that there is nothing to undo.
ScheduleStore::WriteResult ScheduleStore::deleteFlight(int flightId,
                                                       std::optional<StoredChange> *change)
{
    Transaction transaction(m_db);
    if (!transaction.isActive() || !m_log.begin(Change::Cause::Edit))
        return WriteResult::Failed;
    // Read before the delete, since the row cannot be read back afterwards.
    std::optional<Flight> before;
    if (change && !m_rows.flight(flightId, before))
        return WriteResult::Failed;
    QSqlQuery remove;
    if (!m_db.exec(remove, kDeleteFlight, {flightId}))
        return WriteResult::Failed;
    if (remove.next()) {
        Change deleted{Change::Kind::FlightDeleted};
        deleted.flightId = flightId;
        deleted.day = optionalIntOf(remove.value(0));
        deleted.oldStartTime = optionalIntOf(remove.value(1));
        deleted.oldEndTime = optionalIntOf(remove.value(2));
        // A RETURNING statement that is not finished still counts as a write in progress, and
        // SQLite refuses to commit while there is one. The values were copied out above, so
        // nothing is lost.
        remove.finish();
        if (change && before)
            *change = StoredChange::ofFlight(before, std::nullopt);
        return m_log.record(deleted) && transaction.commit() ? WriteResult::Done
                                                             : WriteResult::Failed;
    }
    remove.finish();
    // Nothing deleted: either the flight is gone already, which is what was
    // asked for, or it has been placed on a gate meanwhile.
    QSqlQuery exists;
    if (!m_db.exec(exists, kFlightExists, {flightId}))
        return WriteResult::Failed;
    return exists.next() && exists.value(0).toInt() > 0 ? WriteResult::FlightTaken
                                                        : WriteResult::Done;
}

// exceptTimeBarId leaves out the bar being moved: one standing from 600 to 660 and going to 630 to
// 690 on the same gate would otherwise clash with itself. For a new bar 0 is passed, which no
// stored bar has as its key. The end is bound before the start.
bool ScheduleStore::overlapsStored(int day, int gateId, int startTime, int endTime,
                                   int exceptTimeBarId, bool &overlaps)
{
    QSqlQuery q;
    if (!m_db.exec(q, kOverlapping, {day, gateId, exceptTimeBarId, endTime, startTime}))
        return false;
    overlaps = q.next() && q.value(0).toInt() > 0;
    return true;
}

// Gives an unscheduled flight its bar. The checks on the gate and the flight come first because
// they can name the reason exactly; the plan's own guards still judge the insert, and storeBar
// translates their refusal. newTimeBarId is set only after the commit, so no caller sees the key
// of a bar that was rolled back.
ScheduleStore::WriteResult ScheduleStore::placeFlight(const Bar &bar, int &newTimeBarId,
                                                      StoredChange *change)
{
    QSqlQuery flightBar; // these outlive the transaction, as in moveBar
    QSqlQuery insert;
    QSqlQuery link;
    Transaction transaction(m_db);
    if (!transaction.isActive() || !m_log.begin(Change::Cause::Edit))
        return WriteResult::Failed;
    bool overlaps = false;
    if (!overlapsStored(bar.startDay, bar.gateId, bar.startTime, bar.endTime, 0, overlaps))
        return WriteResult::Failed;
    if (overlaps)
        return WriteResult::Conflict;
    // Placed by another program meanwhile: said before the plan's own guard
    // would refuse the second bar.
    if (!m_db.exec(flightBar, locking(PlanDialect(m_db), kFlightBar), {bar.flightId}))
        return WriteResult::Failed;
    // Deleted by another program meanwhile: no row to link the bar to.
    if (!flightBar.next())
        return WriteResult::FlightMissing;
    const bool taken = intOf(flightBar.value(0)) != 0;
    flightBar.finish();
    if (taken)
        return WriteResult::FlightTaken;
    if (!m_db.prepare(insert, kInsertBar) || !m_db.prepare(link, kLinkFlight))
        return WriteResult::Failed;
    int id = 0;
    const WriteResult stored = storeBar(bar, insert, link, id);
    if (stored != WriteResult::Done)
        return stored;
    if (change) {
        std::optional<BarWithFlight> after;
        if (!m_rows.bar(id, after))
            return WriteResult::Failed;
        *change = StoredChange::ofBar(std::nullopt, after);
    }
    if (!transaction.commit())
        return WriteResult::Failed;
    newTimeBarId = id;
    return WriteResult::Done;
}

// Inserts the bar, links its flight to it and logs the placing, with statements the caller has
// prepared and inside the caller's transaction. placeFlight uses it for one bar, storePlanned for
// each bar of a plan. After any result but Done the bar may be half stored, so the caller must not
// commit.
ScheduleStore::WriteResult ScheduleStore::storeBar(const Bar &bar, QSqlQuery &insert,
                                                   QSqlQuery &link, int &newTimeBarId,
                                                   Change::Cause cause)
{
    const qint64 id = m_db.insert(
        insert, {bar.startDay, bar.startTime, bar.endDay, bar.endTime, bar.flightId, bar.gateId});
    if (id < 0)
        return refusal();
    if (!m_db.run(link, {id, bar.flightId}))
        return refusal();
    // No row changed means the flight could not be linked and is reported as taken. The bar
    // inserted above disappears when the caller's transaction is given up.
    if (link.numRowsAffected() != 1)
        return WriteResult::FlightTaken;
    Change placed{Change::Kind::Placed, cause};
    placed.flightId = bar.flightId;
    placed.timeBarId = int(id);
    placed.day = bar.startDay;
    placed.newGateId = bar.gateId;
    placed.newStartTime = bar.startTime;
    placed.newEndTime = bar.endTime;
    if (!m_log.record(placed))
        return WriteResult::Failed;
    newTimeBarId = int(id);
    return WriteResult::Done;
}

// Translates the guard's error into a result. It looks at the connection's last error, so it must
// be called right after the failed statement, before another one runs.
ScheduleStore::WriteResult ScheduleStore::refusal() const
{
    switch (guardRefusal(m_db.lastError())) {
    case GuardRefusal::Overlap:
        return WriteResult::Conflict;
    case GuardRefusal::SecondBar:
        return WriteResult::FlightTaken;
    case GuardRefusal::RowGone:
        return WriteResult::Changed;
    case GuardRefusal::RuleBroken:
        return WriteResult::RuleBroken;
    case GuardRefusal::None:
        break;
    }
    return WriteResult::Failed;
}

// Leaves the query before its first row; the caller steps to it. Where the plan locks rows, the
// bar cannot change between the comparison with the screen and the write.
bool ScheduleStore::lockedBar(int timeBarId, QSqlQuery &out)
{
    return m_db.exec(out, locking(PlanDialect(m_db), kBarForLog), {timeBarId});
}

// Moves a bar to another gate or time within its day; the statement does not touch the date. The
// stored bar is locked and compared with the one shown, then the new place is checked, and only
// then is the row updated and the move logged.
ScheduleStore::WriteResult ScheduleStore::moveBar(const Bar &shown, int gateId, int startTime,
                                                  int endTime, StoredChange *change)
{
    // The statements outlive the transaction: one the plan refused must be
    // rolled back before its query lets go of it on a server.
    QSqlQuery stored;
    QSqlQuery update;
    Transaction transaction(m_db);
    if (!transaction.isActive() || !m_log.begin(Change::Cause::Edit) ||
        !lockedBar(shown.timeBarId, stored))
        return WriteResult::Failed;
    if (!stored.next())
        return WriteResult::Missing;
    Change moved = loggedBar(Change::Kind::Moved, shown.timeBarId, stored);
    stored.finish();
    if (!isAsShown(moved, shown))
        return WriteResult::Changed;
    moved.newGateId = gateId;
    moved.newStartTime = startTime;
    moved.newEndTime = endTime;
    std::optional<BarWithFlight> before;
    // Read while the bar still stands at its old place: an undo needs this state, and the update
    // below overwrites it.
    if (change && !m_rows.bar(shown.timeBarId, before))
        return WriteResult::Failed;
    bool overlaps = false;
    if (!overlapsStored(*moved.day, gateId, startTime, endTime, shown.timeBarId, overlaps))
        return WriteResult::Failed;
    if (overlaps)
        return WriteResult::Conflict;
    // Seven values for seven placeholders: the new start, end and gate, then the key, gate, start
    // and end as shown.
    if (!m_db.exec(update, kMoveBar, QVariantList{startTime, endTime, gateId} + shownValues(shown)))
        return refusal();
    // The update repeats the comparison in its condition, so no row changed means that the bar is
    // no longer as shown.
    if (update.numRowsAffected() != 1)
        return WriteResult::Changed;
    if (!m_log.record(moved))
        return WriteResult::Failed;
    if (change) {
        std::optional<BarWithFlight> after;
        if (!m_rows.bar(shown.timeBarId, after))
            return WriteResult::Failed;
        *change = StoredChange::ofBar(before, after);
    }
    return transaction.commit() ? WriteResult::Done : WriteResult::Failed;
}

// Removes a bar that still stands as shown and frees its flight. A bar already gone gives Done
// with change left as it came, so the caller has nothing to undo.
ScheduleStore::WriteResult ScheduleStore::eraseBar(const Bar &shown,
                                                   std::optional<StoredChange> *change)
{
    QSqlQuery stored; // outlives the transaction, as in moveBar
    QSqlQuery remove;
    Transaction transaction(m_db);
    if (!transaction.isActive() || !m_log.begin(Change::Cause::Edit) ||
        !lockedBar(shown.timeBarId, stored))
        return WriteResult::Failed;
    // Erased by another program already: what was asked for.
    if (!stored.next())
        return WriteResult::Done;
    const Change erased = loggedBar(Change::Kind::Erased, shown.timeBarId, stored);
    stored.finish();
    if (!isAsShown(erased, shown))
        return WriteResult::Changed;
    std::optional<BarWithFlight> before;
    if (change && !m_rows.bar(shown.timeBarId, before))
        return WriteResult::Failed;
    if (!m_db.exec(remove, kEraseShownBar, shownValues(shown)))
        return WriteResult::Failed;
    if (remove.numRowsAffected() != 1)
        return WriteResult::Changed;
    // Without the unlinking the flight would go on naming the erased bar and would be missing from
    // the unscheduled list, which takes only flights with FlightTimebarID 0.
    if (!m_db.exec(kUnlinkFlights, {shown.timeBarId}) || !m_log.record(erased))
        return WriteResult::Failed;
    if (change && before)
        *change = StoredChange::ofBar(before, std::nullopt);
    return transaction.commit() ? WriteResult::Done : WriteResult::Failed;
}

// Stores the bars of an automatic plan, all or none. The first one that cannot be stored ends the
// run, and its flight is named in the result. On success the keys and changes stand in the order
// of the given bars; an empty list is simply Done.
PlanWrite ScheduleStore::placeFlights(const QList<BarWithFlight> &bars)
{
    PlanWrite out;
    // Clears what earlier bars left in the result: if the third of five is refused, the keys of
    // the first two belong to bars that are rolled back.
    const auto refuse = [&out](PlanWrite::Result result, int flightId) {
        out.result = result;
        out.flightId = flightId;
        out.timeBarIds.clear();
        out.changes.clear();
        return out;
    };
    // BEGIN IMMEDIATE: no other program writes between the checks and the
    // bars they allow.
    PlanStatements q; // outlives the transaction, as in moveBar
    Transaction transaction(m_db);
    if (!transaction.isActive() || !m_log.begin(Change::Cause::Allocation))
        return out;
    // Prepared once and run again for each bar, which saves parsing the same four statements for
    // each flight.
    if (!m_db.prepare(q.flight, locking(PlanDialect(m_db), kPlannedFlight)) ||
        !m_db.prepare(q.overlapping, kOverlapping) || !m_db.prepare(q.insert, kInsertBar) ||
        !m_db.prepare(q.link, kLinkFlight))
        return out;
    for (const BarWithFlight &planned : bars) {
        std::optional<BarWithFlight> stored;
        const PlanWrite::Result result = storePlanned(planned, q, stored);
        if (result != PlanWrite::Result::Done)
            return refuse(result, planned.bar.flightId);
        out.timeBarIds.append(stored->bar.timeBarId);
        out.changes.append(StoredChange::ofBar(std::nullopt, stored));
    }
    // A failed commit concerns the whole plan, so no flight is named: 0 stands for none.
    if (!transaction.commit())
        return refuse(PlanWrite::Result::Failed, 0);
    out.result = PlanWrite::Result::Done;
    return out;
}

PlanWrite::Result ScheduleStore::storePlanned(const BarWithFlight &planned, PlanStatements &q,
                                              std::optional<BarWithFlight> &stored)
{
    using R = PlanWrite::Result;
    const Bar &bar = planned.bar;
    const Flight &read = planned.flight;
    if (!m_db.run(q.flight, {bar.flightId}))
        return R::Failed;
    // A plan places only flights with all four values.
    const auto holds = [&q](int column, std::optional<int> expected) {
        // NULL must be asked for separately: toInt() makes 0 of it, which would pass for midnight
        // in a time column.
        return !q.flight.value(column).isNull() &&
               q.flight.value(column).toInt() == expected.value_or(0);
    };
    // next() stands first, so the columns are read only when the flight still exists; a deleted
    // flight counts as changed.
    const bool unchanged = q.flight.next() && holds(0, read.gateInDay) &&
                           holds(1, read.gateInTime) && holds(2, read.gateOutDay) &&
                           holds(3, read.gateOutTime) && intOf(q.flight.value(4)) == 0;
    // Finished before any return, so that the same statement can be run for the next flight.
    q.flight.finish();
    if (!unchanged)
        return R::FlightChanged;
    // The plan's own bars are stored by now, so this also refuses two bars
    // of the plan that overlap each other.
    if (!m_db.run(q.overlapping, {bar.startDay, bar.gateId, 0, bar.endTime, bar.startTime}))
        return R::Failed;
    const bool overlaps = q.overlapping.next() && q.overlapping.value(0).toInt() > 0;
    q.overlapping.finish();
    if (overlaps)
        return R::Conflict;
    int id = 0;
    switch (storeBar(bar, q.insert, q.link, id, Change::Cause::Allocation)) {
    case WriteResult::Done:
        break;
    case WriteResult::FlightTaken:
        // A flight that got a bar meanwhile is, for the plan, no longer the flight it read.
        return R::FlightChanged;
    case WriteResult::Conflict:
        return R::Conflict;
    case WriteResult::RuleBroken:
        return R::RuleBroken;
    default:
        return R::Failed;
    }
    // A bar that cannot be read back counts as failed: on Done, placeFlights uses stored without
    // testing it.
    return m_rows.bar(id, stored) && stored ? R::Done : R::Failed;
}

bool ScheduleStore::explainRuleBreak(int gateId, int flightId, QString &out)
{
    return rulerefusal::explain(m_db, gateId, flightId, out);
}

bool ScheduleStore::checkSchema()
{
    // LIMIT 0 makes the database resolve the table and column names without returning a row, so a
    // plan that lacks one of them is noticed here and not in the middle of an edit.
    for (const QString &probe : kSchemaProbes) {
        if (!m_db.exec(probe))
            return false;
    }
    return true;
}

// Fills only gate, start and end. Key, flight and days stay 0, so these bars serve to find free
// time on a gate and cannot be handed to moveBar or eraseBar.
bool ScheduleStore::barSpansOfDay(int day, QList<Bar> &out)
{
    out.clear();
    return readRows(kBarSpansOfDay, day, [&out](auto &rows) {
        while (rows.next()) {
            Bar &bar = out.emplaceBack();
            bar.gateId = rows.intAt(0);
            bar.startTime = rows.intAt(1);
            bar.endTime = rows.intAt(2);
        }
    });
}

ScheduleStore::WriteResult ScheduleStore::addGate(const GateRow &gate, int *newGateId,
                                                  StoredChange *change)
{
    Transaction transaction(m_db);
    if (!transaction.isActive() || !m_log.begin(Change::Cause::Edit))
        return WriteResult::Failed;
    GateRow fresh = gate;
    // Drops any key the given record carries, for instance when it was copied from another gate;
    // the key of the stored gate comes back in id.
    fresh.gateId = 0;
    int id = 0;
    if (!m_rows.insertGate(fresh, &id))
        return WriteResult::Failed;
    Change added{Change::Kind::GateAdded};
    added.newGateId = id;
    std::optional<GateRow> after;
    if (!m_log.record(added) || !m_rows.gate(id, after) || !after)
        return WriteResult::Failed;
    if (!transaction.commit())
        return WriteResult::Failed;
    // The outputs are filled only after the commit, so a failed call leaves them as they were.
    if (newGateId)
        *newGateId = id;
    if (change)
        *change = StoredChange::ofGate(std::nullopt, after);
    return WriteResult::Done;
}

ScheduleStore::WriteResult ScheduleStore::changeGate(const GateRow &shown, const GateRow &wanted,
                                                     StoredChange *change)
{
    Transaction transaction(m_db);
    if (!transaction.isActive() || !m_log.begin(Change::Cause::Edit) ||
        !m_rows.lockGate(shown.gateId))
        return WriteResult::Failed;
    std::optional<GateRow> before;
    if (!m_rows.gate(shown.gateId, before))
        return WriteResult::Failed;
    if (!before)
        return WriteResult::Missing;
    // Compares every field, the rules included, so shown must be the complete row as it was read;
    // a record filled only in part would count as changed.
    if (*before != shown)
        return WriteResult::Changed;
    GateRow changed = wanted;
    // wanted supplies the new values but not the key: the gate shown is the one that is changed.
    changed.gateId = shown.gateId;
    if (!m_rows.updateGate(changed))
        return WriteResult::Failed;
    Change logged{Change::Kind::GateChanged};
    logged.oldGateId = shown.gateId;
    logged.newGateId = shown.gateId;
    // Read back before the commit, so that the change describes the row as stored and not as asked
    // for.
    std::optional<GateRow> after;
    if (!m_log.record(logged) || !m_rows.gate(shown.gateId, after) || !after ||
        !transaction.commit())
        return WriteResult::Failed;
    if (change)
        *change = StoredChange::ofGate(before, after);
    return WriteResult::Done;
}

// Removes a gate that is still as shown and has no bars. Conflict comes with the number of bars in
// barCount; a gate already gone is Done, with change left as it came.
ScheduleStore::WriteResult ScheduleStore::removeGate(const GateRow &shown, int &barCount,
                                                     std::optional<StoredChange> *change)
{
    barCount = 0;
    Transaction transaction(m_db);
    // Locked first: on a server a bar placed on the gate meanwhile waits for
    // this transaction, so the count below stays true.
    if (!transaction.isActive() || !m_log.begin(Change::Cause::Edit) ||
        !m_rows.lockGate(shown.gateId))
        return WriteResult::Failed;
    std::optional<GateRow> before;
    if (!m_rows.gate(shown.gateId, before))
        return WriteResult::Failed;
    if (!before)
        return WriteResult::Done;
    if (*before != shown)
        return WriteResult::Changed;
    if (!m_rows.barsOnGate(shown.gateId, barCount))
        return WriteResult::Failed;
    if (barCount > 0)
        return WriteResult::Conflict;
    Change removed{Change::Kind::GateRemoved};
    removed.oldGateId = shown.gateId;
    // The count above gives the clear answer, but the plan may still refuse the delete. refusal()
    // then reads the reason from the last error, before another statement replaces it.
    if (!m_rows.deleteGate(shown.gateId))
        return refusal();
    if (!m_log.record(removed) || !transaction.commit())
        return WriteResult::Failed;
    if (change)
        *change = StoredChange::ofGate(before, std::nullopt);
    return WriteResult::Done;
}
