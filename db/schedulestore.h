#pragma once

#include "db/changelog.h"
#include "db/database.h"
#include "db/historystore.h"
#include "db/records.h"
#include "gaterules/gaterules.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// What storing a plan came to.
struct PlanWrite
{
    enum class Result {
        Done,
        FlightChanged, // placed, given other times or deleted meanwhile
        Conflict,      // the bar would overlap a stored bar of its gate
        RuleBroken,    // the gate's rules do not take the flight (explainRuleBreak says how)
        Failed         // the database refused; see lastErrorText()
    };
    Result result = Result::Failed;
    int flightId = 0;            // the flight whose bar was refused
    QList<int> timeBarIds;       // when Done: the new bars' keys, in the plan's order
    QList<StoredChange> changes; // when Done: each new bar as stored, in the plan's order
};

class PgPipeline;
class PgRows;
class ScheduleStore;
class SqliteReadSnapshot;
class SqliteRows;

// Hands out a day's bars gate by gate, for filling the schedule in its own
// row order without holding the whole day's texts at once. A file answers
// one indexed statement per gate, prepared once; a server is asked once for
// the whole day, since a statement per gate would cost a round trip each,
// and sends it in chunks: each becomes records while the next is on its way.
class DayBarsReader
{
public:
    DayBarsReader(ScheduleStore &store, int day);
    ~DayBarsReader();
    DayBarsReader(const DayBarsReader &) = delete;
    DayBarsReader &operator=(const DayBarsReader &) = delete;

    // The gate's bars of the day, by key. False when the database failed;
    // the reason is then in the store's lastErrorText().
    bool barsOfGate(int gateId, QList<DayBar> &out);

private:
    // A server's day read through libpq into records by gate: Done, Failed
    // (the reason kept), or NotHere when it is for Qt SQL to read.
    enum class ServerRead { Done, Failed, NotHere };
    ServerRead readServerDay();
    void serverBarsOfGate(int gateId, QList<DayBar> &out);

    // A server's record by gate and key: where it lies in m_serverBars.
    struct RowOrder
    {
        int gateId;
        int timeBarId;
        qsizetype record;
        friend auto operator<=>(const RowOrder &, const RowOrder &) = default;
    };

    ScheduleStore &m_store;
    int m_day;
    std::unique_ptr<SqliteReadSnapshot> m_snapshot; // a file: all gates from one state
    std::unique_ptr<SqliteRows> m_rows;
    std::unique_ptr<PgPipeline> m_ownRead;   // a server's bars when not sent ahead
    std::vector<DayBar> m_serverBars;        // a server's, as they came
    std::vector<RowOrder> m_serverOrder;     // and by gate and key
    std::optional<QList<DayBar>> m_wholeDay; // a server through Qt SQL, by gate and key
    QHash<int, qsizetype> m_firstOfGate;     // into m_serverOrder or m_wholeDay
    bool m_serverRead = false;
};

// Every statement the schedule, the list and the editing send to the
// database. Each call reports failure by its result; the reason is then in
// lastErrorText(). Every write runs in one transaction together with its
// change-log entry: it takes effect whole or not at all.
class ScheduleStore
{
public:
    enum class WriteResult {
        Done,
        Conflict,      // another bar of the gate already holds part of that time
        FlightTaken,   // the flight has a bar already (another program placed it)
        Missing,       // the bar is no longer stored
        FlightMissing, // the flight is no longer stored (another program deleted it)
        Changed,       // the bar is no longer stored as shown (another program changed it)
        RuleBroken,    // the gate's size or kind rules do not take the flight
        Failed         // the database refused; see lastErrorText()
    };

    explicit ScheduleStore(Database &db);
    ~ScheduleStore();

    QString lastErrorText() const { return m_db.lastErrorText(); }

    // On a server, sends the reads of a day switch at once: the day's
    // unscheduled flights, the gates and the day's bars, for
    // unscheduledFlights(), gates() and DayBarsReader to take in that order,
    // all from one state of the plan. The server then works on the
    // schedule's rows while the list is filled. What is not taken by the next
    // statement of any other kind, or by the next turn of the event loop, is
    // thrown away, and each read then asks the server itself. Nothing on a
    // file.
    void readDayAhead(int day);

    // All gates, by terminal and then description, case-insensitively.
    bool gates(QList<GateRow> &out);
    // The bars that start on the given day, with their flights.
    bool barsOfDay(int day, QList<DayBar> &out);
    // One flight as the bars and the tips show it (its id, description,
    // notes and times); out is empty when no flight has that id.
    bool flight(int flightId, std::optional<Flight> &out);
    // The day's flights without a bar, by arrival time: their ids,
    // descriptions, days and times.
    bool unscheduledFlights(int day, QList<Flight> &out);
    // What gate rules ask of the day's flights without a bar, by flight id:
    // the aircraft type, the size that counts (its own, else its type's) and
    // the kinds.
    bool flightTraitsOfDay(int day, QHash<int, FlightTraits> &out);
    // The same for the flights of the day's bars, by TimeBarID.
    bool barTraitsOfDay(int day, QHash<int, FlightTraits> &out);
    // Only the gate and times of the bars that start on the given day: all a
    // plan for the free gates needs.
    bool barSpansOfDay(int day, QList<Bar> &out);

    // Each write below, when given a change, fills it with the rows it
    // changed as they were before and after, read inside its transaction:
    // what an undo of the write needs, and nothing another program wrote
    // in between.

    // Stores the flight's days, times, description and notes; newFlightId,
    // when given, gets the new flight's id.
    bool insertFlight(const Flight &flight, int *newFlightId = nullptr,
                      StoredChange *change = nullptr);
    // Deletes an unscheduled flight. A flight placed on a gate meanwhile (by
    // another program) is kept and reported as FlightTaken; one already gone
    // counts as deleted, and then leaves the change empty.
    WriteResult deleteFlight(int flightId, std::optional<StoredChange> *change = nullptr);

    // Stores the bar and links the flight to it; newTimeBarId gets its key.
    WriteResult placeFlight(const Bar &bar, int &newTimeBarId, StoredChange *change = nullptr);
    // New times and gate of a stored bar; its days stay. shown is the bar as
    // the screen showed it (key, gate, times): a bar stored otherwise by now
    // is left alone and reported as Changed.
    WriteResult moveBar(const Bar &shown, int gateId, int startTime, int endTime,
                        StoredChange *change = nullptr);
    // Deletes the bar and makes its flight unscheduled again, when it is
    // still stored as shown. A bar already gone counts as erased, and then
    // leaves the change empty.
    WriteResult eraseBar(const Bar &shown, std::optional<StoredChange> *change = nullptr);
    // Stores every bar of a plan and links each flight to its bar, in one
    // transaction: all of them, or none when any one is refused.
    PlanWrite placeFlights(const QList<BarWithFlight> &bars);
    // False, with the reason in lastErrorText(), when the file lacks a
    // table or column the program uses.
    bool checkSchema();
    // Why the gate's rules refuse the flight, in plain words naming the
    // gate, the rule and the flight: for a write refused as RuleBroken,
    // asked once its transaction is over. False when the database failed.
    bool explainRuleBreak(int gateId, int flightId, QString &out);

    // A day is read straight through SQLite on a file and through libpq on
    // a server; this reads it through Qt SQL instead, for checking that both
    // read the same.
    void setReadThroughQt(bool on) { m_readThroughQt = on; }

    // --- Gates ---
    // Each is one transaction with its change-log entry, and hands back the
    // gate before and after in change. Rules changed under bars already
    // placed leave the bars where they are.

    // Stores a new gate (its gateId is not read); newGateId gets its id.
    WriteResult addGate(const GateRow &gate, int *newGateId = nullptr,
                        StoredChange *change = nullptr);
    // Gives the gate the name and rules of wanted, while it is stored as
    // shown (the whole row): Changed when another program changed it
    // meanwhile, Missing when it is gone.
    WriteResult changeGate(const GateRow &shown, const GateRow &wanted,
                           StoredChange *change = nullptr);
    // Removes the gate while it is stored as shown and no bar stands on it:
    // Conflict when bars do, and barCount then gets how many. A gate
    // already gone counts as removed, and then leaves the change empty.
    WriteResult removeGate(const GateRow &shown, int &barCount,
                           std::optional<StoredChange> *change = nullptr);

private:
    friend class DayBarsReader;

    // Runs a statement that reads rows (with the value bound, when given)
    // and hands its rows to read(rows), through SQLite itself on a file,
    // through libpq on a server, and through Qt SQL when asked to.
    template <typename Read>
    bool readRows(const QString &sql, std::optional<qint64> value, Read read);
    // The answer at place of the reads sent ahead, handed to read(rows):
    // true when read, false when the server refused it (the reason kept),
    // none when it is not there to take.
    template <typename Read> std::optional<bool> takeAhead(int place, Read read);
    // Inserts the bar, links its flight and logs it, inside the caller's
    // transaction, with the caller's prepared insert and link statements.
    WriteResult storeBar(const Bar &bar, QSqlQuery &insert, QSqlQuery &link, int &newTimeBarId,
                         Change::Cause cause = Change::Cause::Edit);
    // The statements of a plan's write, prepared once for all its bars.
    struct PlanStatements
    {
        QSqlQuery flight;
        QSqlQuery overlapping;
        QSqlQuery insert;
        QSqlQuery link;
    };
    // One bar of a plan, checked and stored inside the caller's transaction;
    // stored gets it as stored.
    PlanWrite::Result storePlanned(const BarWithFlight &planned, PlanStatements &q,
                                   std::optional<BarWithFlight> &stored);
    // Why a write statement failed: the plan's own guards name a bar in the
    // way or a flight placed twice (another program's commit came between
    // the check and the write); anything else is the database's failure.
    WriteResult refusal() const;
    // Reads the stored bar for a move or an erase, locked on a server until
    // the transaction ends; false when the database failed.
    bool lockedBar(int timeBarId, QSqlQuery &out);
    // True when another bar of the gate on that day overlaps [start, end).
    bool overlapsStored(int day, int gateId, int startTime, int endTime, int exceptTimeBarId,
                        bool &overlaps);

    struct DayAhead;

    Database &m_db;
    ChangeLog m_log;
    HistoryStore m_rows; // reads whole rows for the changes handed back
    bool m_readThroughQt = false;
    std::unique_ptr<DayAhead> m_ahead; // a day switch's reads, sent at once
    // The room a server's day was last read into, kept for the next: fresh
    // memory of a day's size costs more to touch than the records made in it.
    std::vector<DayBar> m_spareBars;
};
