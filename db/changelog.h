#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <optional>

class Database;

// One stored change to the plan, as the change log keeps it.
struct Change
{
    enum class Kind {
        Placed,
        Moved,
        Erased,
        FlightAdded,
        FlightDeleted,
        FirstStartShift,
        FlightChanged, // a flight's own values, not its link to a bar
        GateAdded,     // the gate in newGateId
        GateChanged,   // its name or rules; the gate in both gate ids
        GateRemoved    // the gate in oldGateId
    };
    // An undo or redo is logged as the change it makes, marked as such; so
    // is each bar an allocation places, and each row a file import writes.
    enum class Cause { Edit, Undo, Redo, Allocation, Import };

    Kind kind = Kind::Placed;
    Cause cause = Cause::Edit;
    std::optional<int> flightId;
    std::optional<int> timeBarId;
    std::optional<int> day;
    std::optional<int> oldGateId;
    std::optional<int> oldStartTime;
    std::optional<int> oldEndTime;
    std::optional<int> newGateId;
    std::optional<int> newStartTime;
    std::optional<int> newEndTime;
};

// A change as read back from the log.
struct LoggedChange
{
    qint64 changeId = 0;
    QString changedAt; // UTC, ISO 8601
    QString changedBy; // login name@host
    QString kind;
    Change change;
};

// Which entries a read gives; every part left empty lets all through.
struct ChangeLogFilter
{
    std::optional<int> day;
    // Entries stored at or after this UTC time, "yyyy-MM-dd" or
    // "yyyy-MM-ddTHH:mm", compared as ChangedAt is stored.
    QString since;
    // Entries of the flight whose description this is, case ignored.
    QString flight;
};

// A change with the names its flight and gates have now; a name is empty
// when its row was deleted since (or the change has none).
struct NamedChange
{
    LoggedChange logged;
    QString flight;
    QString oldGate;
    QString newGate;
    // False for a kind text this program does not write; shown as stored.
    bool knownKind = true;
};

// The plan's record of who changed what. Every write of the program adds its
// entry inside its own transaction, so the log holds a change exactly when
// the plan does. A server plan writes the entries itself, with the server's
// login and clock, whoever writes; the program there only says why.
class ChangeLog
{
public:
    explicit ChangeLog(Database &db)
        : m_db(db)
    {
    }

    // Says why the writes of the caller's open transaction are made, before
    // the first of them: a plan that writes its own log takes the cause
    // from here.
    bool begin(Change::Cause cause);
    // Adds one entry; the caller's transaction must be open. Writes
    // nothing where the plan logs its changes itself (a server).
    bool record(const Change &change);
    // Adds the entries in order, many to a statement.
    bool record(const QList<Change> &changes);
    // The entries, oldest first; only those of one day when day is set.
    bool read(std::optional<int> day, QList<LoggedChange> &out);
    // The entries the filter lets through, oldest first, with the names of
    // their flights and gates; kind and cause are read from the stored kind.
    bool readNamed(const ChangeLogFilter &filter, QList<NamedChange> &out);

    static QString kindText(Change::Kind kind);
    // The kind as stored: its text, and the mark of a cause other than an edit.
    static QString loggedKind(Change::Kind kind, Change::Cause cause);
    // The kind and cause a stored kind text names; false for a text this
    // program does not write.
    static bool parseKind(const QString &text, Change::Kind &kind, Change::Cause &cause);
    // The login name and host this program runs under.
    static QString who();

private:
    // The bound values of the entry's row; at: the time it is stored.
    static QVariantList valuesOf(const Change &change, const QString &at);
    static QString now();

    Database &m_db;
    // The entries' statements, prepared at a transaction's first entry and
    // kept for its others: an import writes hundreds of thousands.
    QSqlQuery m_record;
    bool m_recordPrepared = false;
    QSqlQuery m_many;
    bool m_manyPrepared = false;
};
