#pragma once

#include "db/changelog.h"
#include "db/database.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// A bar as stored, with all it takes to put it back exactly.
struct BarRecord
{
    int timeBarId = 0;
    int flightId = 0;
    int gateId = 0;
    int startDay = 0;
    int startTime = 0;
    int endDay = 0;
    int endTime = 0;
    bool linked = false;       // the flight names this bar as its own
    QString flightDescription; // for messages only; not part of the stored state
};

// A flight as stored, column by column; a value may be NULL, and comes back
// as NULL.
struct FlightRecord
{
    int flightId = 0;
    QVariant description;
    QVariant notes;
    QVariant gateInDay;
    QVariant gateInTime;
    QVariant gateOutDay;
    QVariant gateOutTime;
};

// One row the program changed: a bar or a flight, before and after the
// change. An empty side means the row did not exist (an insert or a delete).
struct StoredChange
{
    enum class Subject { Bar, Flight };
    Subject subject = Subject::Bar;
    std::optional<BarRecord> barBefore;
    std::optional<BarRecord> barAfter;
    std::optional<FlightRecord> flightBefore;
    std::optional<FlightRecord> flightAfter;

    static StoredChange ofBar(std::optional<BarRecord> before, std::optional<BarRecord> after);
    static StoredChange ofFlight(std::optional<FlightRecord> before,
                                 std::optional<FlightRecord> after);
    // The bar's or the flight's id.
    int id() const;
    // The flight's description, as the change saw it.
    QString flightDescription() const;
};

// What putting rows back came to.
struct HistoryWrite
{
    enum class Result {
        Done,
        Changed,  // a row is no longer as the change left it (another program)
        Conflict, // the bar would overlap another bar of its gate
        Failed    // the database refused; see lastErrorText()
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

    // The stored bar, or nothing when no bar has that id.
    bool bar(int timeBarId, std::optional<BarRecord> &out);
    // The stored flight, or nothing when no flight has that id.
    bool flight(int flightId, std::optional<FlightRecord> &out);

    // Undo: every change from its after back to its before, the last change
    // first. Redo: from before to after, in order.
    HistoryWrite apply(const QList<StoredChange> &changes, Direction direction);

private:
    HistoryWrite::Result applyBar(const std::optional<BarRecord> &from,
                                  const std::optional<BarRecord> &to);
    HistoryWrite::Result applyFlight(const std::optional<FlightRecord> &from,
                                     const std::optional<FlightRecord> &to);
    // The flight's FlightTimebarID; nothing when the flight does not exist.
    bool flightBar(int flightId, std::optional<int> &out);
    // Adds the change-log entry of one change taken back or forward.
    bool log(const StoredChange &change, bool undo);

    Database &m_db;
    ChangeLog m_log;
};
