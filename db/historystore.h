#pragma once

#include "db/changelog.h"
#include "db/database.h"
#include "db/records.h"

#include <QList>
#include <QString>
#include <optional>

// One row the program changed: a bar, a flight or a gate, before and after
// the change. An empty side means the row did not exist (an insert or a
// delete).
struct StoredChange
{
    enum class Subject { Bar, Flight, Gate };
    Subject subject = Subject::Bar;
    std::optional<BarWithFlight> barBefore; // the bar, with what it takes to put it back exactly
    std::optional<BarWithFlight> barAfter;
    std::optional<Flight> flightBefore; // every column of the flight
    std::optional<Flight> flightAfter;
    std::optional<GateRow> gateBefore; // every column of the gate
    std::optional<GateRow> gateAfter;

    static StoredChange ofBar(std::optional<BarWithFlight> before,
                              std::optional<BarWithFlight> after);
    static StoredChange ofFlight(std::optional<Flight> before, std::optional<Flight> after);
    static StoredChange ofGate(std::optional<GateRow> before, std::optional<GateRow> after);
    // The bar's, the flight's or the gate's id.
    int id() const;
    // The flight's description, as the change saw it; for a gate's change,
    // the gate as a sentence names it ("gate B12").
    QString flightDescription() const;
    // "gate B12": the gate's name as the change saw it, or its number when
    // it has none.
    static QString gateName(const GateRow &gate);
};

// What putting rows back came to.
struct HistoryWrite
{
    enum class Result {
        Done,
        Changed,    // a row is no longer as the change left it (another program)
        Conflict,   // the bar would overlap another bar of its gate
        RuleBroken, // the gate's rules (changed since) do not take the bar's flight
        Failed      // the database refused; see lastErrorText()
    };
    Result result = Result::Failed;
    int refusedChange = -1; // index of the change that was refused
};

// The statements of undo and redo: a change's rows taken back to how they
// were before it, or forward again to how it left them. Each call is one
// transaction, checked as every edit is: the rows must still be exactly as
// the change left them (or as its undo left them), and a bar's gate must be
// free over its whole stay. Nothing is ever half applied. Deleted rows come
// back with their old ids, so older changes that name them stay valid.
class HistoryStore
{
public:
    enum class Direction { Undo, Redo };

    explicit HistoryStore(Database &db)
        : m_db(db)
        , m_log(db)
    {
    }

    QString lastErrorText() const { return m_db.lastErrorText(); }

    // The stored bar with its flight's description and FlightTimebarID, or
    // nothing when no bar has that id.
    bool bar(int timeBarId, std::optional<BarWithFlight> &out);
    // The stored flight, every column but FlightTimebarID, or nothing when
    // no flight has that id.
    bool flight(int flightId, std::optional<Flight> &out);

    // The stored gate, every column, or nothing when no gate has that id.
    bool gate(int gateId, std::optional<GateRow> &out);

    // The gate statements the edits and their undo both send, inside the
    // caller's transaction. A gate with an id is stored under it (put back
    // by an undo); one without gets the plan's next, in newGateId.
    bool insertGate(const GateRow &gate, int *newGateId = nullptr);
    // Every column of the gate with that id, as given.
    bool updateGate(const GateRow &gate);
    bool deleteGate(int gateId);
    // How many bars stand on the gate, on any day.
    bool barsOnGate(int gateId, int &count);
    // Holds the gate's row still until the transaction ends, where the plan
    // locks rows one by one; a bar placed on it meanwhile waits too.
    bool lockGate(int gateId);

    // Undo: every change from its after back to its before, the last change
    // first. Redo: from before to after, in order.
    HistoryWrite apply(const QList<StoredChange> &changes, Direction direction);

private:
    HistoryWrite::Result applyBar(const std::optional<BarWithFlight> &from,
                                  const std::optional<BarWithFlight> &to);
    HistoryWrite::Result applyFlight(const std::optional<Flight> &from,
                                     const std::optional<Flight> &to);
    HistoryWrite::Result applyGate(const std::optional<GateRow> &from,
                                   const std::optional<GateRow> &to);
    // The flight's FlightTimebarID; nothing when the flight does not exist.
    bool flightBar(int flightId, std::optional<int> &out);
    // Locks the change's bar and flight rows until the transaction ends,
    // where the plan locks rows one by one.
    bool lockRows(const StoredChange &change);
    // What a failed write statement means: Failed unless the plan's guards
    // named a bar in the way or a flight placed twice.
    HistoryWrite::Result refusal() const;
    // Adds the change-log entry of one change taken back or forward.
    bool log(const StoredChange &change, bool undo);

    Database &m_db;
    ChangeLog m_log;
};
