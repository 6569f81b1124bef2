/*
 * Turns changes of the plan into rows of the ChangeLog table and reads them back. A writer calls
 * begin() before the first write of a transaction, which drops the statements kept from the last
 * one and passes on the cause where the plan takes it; record() then adds rows, or nothing where
 * the plan logs for itself. Kind and cause share one stored text, put together by loggedKind and
 * taken apart by parseKind. Writing and reading go by column position, so the column lists,
 * valuesOf and entryOf must change together.
 */
#include "db/changelog.h"

#include "db/database.h"
#include "db/plandialect.h"
#include "db/sharedstatements.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QSysInfo>
#include <QVariant>

#include <pwd.h>
#include <unistd.h>

namespace {

using namespace sharedstatements;

// The statement that adds `rows` entries.
QString recordEntries(int rows)
{
    // Twelve columns and twelve placeholders a row, in the order in which valuesOf gives its
    // values. ChangeID is not among them, so the table has to supply it.
    QString sql = QStringLiteral(
        "INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind, FlightID, TimeBarID, Day, OldGateID, "
        "OldStartTime, OldEndTime, NewGateID, NewStartTime, NewEndTime) VALUES ");
    for (int i = 0; i < rows; ++i)
        sql += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    return sql;
}

const QString kRecord = recordEntries(1);

// Entries many at a time, for an import's thousands.
constexpr int kEntriesPerStatement = 50;

// entryOf reads these by position. The named statement below starts with the same thirteen, so
// that entryOf serves both, and adds its three names at 13 to 15.
const QString kReadColumns = QStringLiteral(
    "SELECT ChangeID, ChangedAt, ChangedBy, Kind, FlightID, TimeBarID, Day, OldGateID, "
    "OldStartTime, OldEndTime, NewGateID, NewStartTime, NewEndTime FROM ChangeLog ");

// The same columns with the names the change's flight and gates have now.
const QString kReadNamed = QStringLiteral(
    "SELECT c.ChangeID, c.ChangedAt, c.ChangedBy, c.Kind, c.FlightID, c.TimeBarID, c.Day, "
    "c.OldGateID, c.OldStartTime, c.OldEndTime, c.NewGateID, c.NewStartTime, c.NewEndTime, "
    "f.FlightDescription, og.GateDescription, ng.GateDescription FROM ChangeLog c "
    "LEFT JOIN Flights f ON f.FlightID = c.FlightID "
    "LEFT JOIN Gates og ON og.GateID = c.OldGateID "
    "LEFT JOIN Gates ng ON ng.GateID = c.NewGateID ");

// The mark after the kind of each cause but an edit.
struct CauseMark
{
    Change::Cause cause;
    QString mark;
};

// A cause without an entry here would be stored like an edit. No mark is the ending of another, so
// their order is free.
const QList<CauseMark> kCauseMarks = {
    {Change::Cause::Undo, QStringLiteral(" (undo)")},
    {Change::Cause::Redo, QStringLiteral(" (redo)")},
    {Change::Cause::Allocation, QStringLiteral(" (allocation)")},
    {Change::Cause::Import, QStringLiteral(" (import)")},
};

// parseKind recognises only what is listed here; a new kind needs its place in this list as well
// as its text in kindText.
const QList<Change::Kind> kKinds = {Change::Kind::Placed,        Change::Kind::Moved,
                                    Change::Kind::Erased,        Change::Kind::FlightAdded,
                                    Change::Kind::FlightDeleted, Change::Kind::FirstStartShift,
                                    Change::Kind::FlightChanged, Change::Kind::GateAdded,
                                    Change::Kind::GateChanged,   Change::Kind::GateRemoved};

// The word the plan's log trigger reads for each cause (see
// sql/server-version-5.sql).
QString causeWord(Change::Cause cause)
{
    // Edit shares the last return with any value outside the enum.
    switch (cause) {
    case Change::Cause::Edit:
        break;
    case Change::Cause::Undo:
        return QStringLiteral("undo");
    case Change::Cause::Redo:
        return QStringLiteral("redo");
    case Change::Cause::Allocation:
        return QStringLiteral("allocation");
    case Change::Cause::Import:
        return QStringLiteral("import");
    }
    return QStringLiteral("edit");
}

// Reads the thirteen columns of an entry, in the order of kReadColumns.
LoggedChange entryOf(const QSqlQuery &q)
{
    // Fills the kind only as text: change.kind and change.cause keep their defaults, Placed and
    // Edit, until parseKind is applied, which readNamed does and read() does not.
    LoggedChange entry;
    entry.changeId = q.value(0).toLongLong();
    entry.changedAt = q.value(1).toString();
    entry.changedBy = q.value(2).toString();
    entry.kind = q.value(3).toString();
    Change &c = entry.change;
    c.flightId = optionalIntOf(q.value(4));
    c.timeBarId = optionalIntOf(q.value(5));
    c.day = optionalIntOf(q.value(6));
    c.oldGateId = optionalIntOf(q.value(7));
    c.oldStartTime = optionalIntOf(q.value(8));
    c.oldEndTime = optionalIntOf(q.value(9));
    c.newGateId = optionalIntOf(q.value(10));
    c.newStartTime = optionalIntOf(q.value(11));
    c.newEndTime = optionalIntOf(q.value(12));
    return entry;
}

} // namespace

// Cuts off the mark first and then looks for the rest among the known texts: "moved (undo)"
// becomes "moved", giving Moved and Undo. When false is returned, kind is untouched but cause has
// been set already.
bool ChangeLog::parseKind(const QString &text, Change::Kind &kind, Change::Cause &cause)
{
    QString base = text;
    cause = Change::Cause::Edit;
    for (const CauseMark &mark : kCauseMarks) {
        if (base.endsWith(mark.mark)) {
            base.chop(mark.mark.size());
            cause = mark.cause;
            break;
        }
    }
    for (const Change::Kind candidate : kKinds) {
        if (kindText(candidate) == base) {
            kind = candidate;
            return true;
        }
    }
    return false;
}

// These words are stored in the log, so a changed word would make parseKind reject the rows
// written with the old one.
QString ChangeLog::kindText(Change::Kind kind)
{
    switch (kind) {
    case Change::Kind::Placed:
        return QStringLiteral("placed");
    case Change::Kind::Moved:
        return QStringLiteral("moved");
    case Change::Kind::Erased:
        return QStringLiteral("erased");
    case Change::Kind::FlightAdded:
        return QStringLiteral("flight added");
    case Change::Kind::FlightDeleted:
        return QStringLiteral("flight deleted");
    case Change::Kind::FirstStartShift:
        return QStringLiteral("first-start shift");
    case Change::Kind::FlightChanged:
        return QStringLiteral("flight changed");
    case Change::Kind::GateAdded:
        return QStringLiteral("gate added");
    case Change::Kind::GateChanged:
        return QStringLiteral("gate changed");
    case Change::Kind::GateRemoved:
        return QStringLiteral("gate removed");
    }
    return {};
}

QString ChangeLog::who()
{
    // Worked out once, at the first call, and kept for the life of the process. The account
    // database is asked only when both variables are empty, and "unknown" stands in when it has no
    // entry for the user.
    static const QString name = []() -> QString {
        QString login = qEnvironmentVariable("LOGNAME");
        if (login.isEmpty())
            login = qEnvironmentVariable("USER");
        if (login.isEmpty()) {
            const passwd *account = getpwuid(getuid());
            login = account ? QString::fromLocal8Bit(account->pw_name) : QStringLiteral("unknown");
        }
        return login + u'@' + QSysInfo::machineHostName();
    }();
    return name;
}

bool ChangeLog::begin(Change::Cause cause)
{
    // A statement of an earlier transaction may belong to a connection
    // opened again since.
    m_record = QSqlQuery();
    m_recordPrepared = false;
    m_many = QSqlQuery();
    m_manyPrepared = false;
    // An empty setting means that this plan has no use for the cause, which counts as success.
    const QString &setting = PlanDialect(m_db).causeSetting();
    if (setting.isEmpty())
        return true;
    return m_db.exec(setting, {causeWord(cause)});
}

// Moved with Import gives "moved (import)"; an edit matches no mark and stays the bare text.
QString ChangeLog::loggedKind(Change::Kind kind, Change::Cause cause)
{
    QString text = kindText(kind);
    for (const CauseMark &mark : kCauseMarks) {
        if (mark.cause == cause)
            text += mark.mark;
    }
    return text;
}

// The time is passed in, so that the entries of one large statement share a single stamp.
QVariantList ChangeLog::valuesOf(const Change &c, const QString &at)
{
    return {at,
            who(),
            loggedKind(c.kind, c.cause),
            boundValue(c.flightId),
            boundValue(c.timeBarId),
            boundValue(c.day),
            boundValue(c.oldGateId),
            boundValue(c.oldStartTime),
            boundValue(c.oldEndTime),
            boundValue(c.newGateId),
            boundValue(c.newStartTime),
            boundValue(c.newEndTime)};
}

QString ChangeLog::now()
{
    // UTC at a fixed width, so comparing these stamps as text puts them in order of time.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

bool ChangeLog::record(const Change &c)
{
    // The plan's own trigger wrote the entry with the write itself.
    if (PlanDialect(m_db).writesOwnLog())
        return true;
    // Prepares at the first entry after begin() and reuses the statement from then on.
    if (!m_recordPrepared && !m_db.prepare(m_record, kRecord))
        return false;
    // A failed run clears the flag, so the next call prepares the statement anew.
    m_recordPrepared = m_db.run(m_record, valuesOf(c, now()));
    return m_recordPrepared;
}

// Full groups of 50 go in one statement each and the rest one by one: 120 changes make two large
// statements and 20 single ones. A failure can come after earlier groups were inserted, so the
// caller's transaction must undo those.
bool ChangeLog::record(const QList<Change> &changes)
{
    if (PlanDialect(m_db).writesOwnLog())
        return true;
    const QString at = now();
    qsizetype first = 0;
    for (; first + kEntriesPerStatement <= changes.size(); first += kEntriesPerStatement) {
        if (!m_manyPrepared && !m_db.prepare(m_many, recordEntries(kEntriesPerStatement)))
            return false;
        QVariantList values;
        // Fifty rows of twelve values, 600 in all, bound in row order.
        values.reserve(kEntriesPerStatement * 12);
        for (qsizetype i = first; i < first + kEntriesPerStatement; ++i)
            values += valuesOf(changes[i], at);
        m_manyPrepared = m_db.run(m_many, values);
        if (!m_manyPrepared)
            return false;
    }
    for (; first < changes.size(); ++first) {
        if (!record(changes[first]))
            return false;
    }
    return true;
}

bool ChangeLog::read(std::optional<int> day, QList<LoggedChange> &out)
{
    out.clear();
    QSqlQuery q;
    // Entries without a day are found only when no day is asked for, as a NULL never equals the
    // bound value.
    const bool ok =
        day ? m_db.exec(q, kReadColumns + QStringLiteral("WHERE Day = ? ORDER BY ChangeID"), {*day})
            : m_db.exec(q, kReadColumns + QStringLiteral("ORDER BY ChangeID"));
    if (!ok)
        return false;
    while (q.next())
        out.append(entryOf(q));
    return true;
}

// The day and the time are filtered in SQL, the flight in the loop below. The left joins keep
// entries whose flight or gate is gone, with an empty name.
bool ChangeLog::readNamed(const ChangeLogFilter &filter, QList<NamedChange> &out)
{
    out.clear();
    QStringList conditions;
    QVariantList values;
    if (filter.day) {
        conditions << QStringLiteral("c.Day = ?");
        values << *filter.day;
    }
    if (!filter.since.isEmpty()) {
        // A shorter text sorts before a longer one that begins with it, so a bare day lets through
        // each stamp of that day made by now().
        conditions << QStringLiteral("c.ChangedAt >= ?");
        values << filter.since;
    }
    QString sql = kReadNamed;
    if (!conditions.isEmpty())
        sql += QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) + u' ';
    QSqlQuery q;
    if (!m_db.exec(q, sql + QStringLiteral("ORDER BY c.ChangeID"), values))
        return false;
    while (q.next()) {
        // The names follow the thirteen columns of entryOf; knownKind is set to its real value
        // further down.
        NamedChange named{entryOf(q), q.value(13).toString(), q.value(14).toString(),
                          q.value(15).toString(), true};
        // Compared here, not in SQL: SQLite's lower() knows only ASCII.
        if (!filter.flight.isEmpty() &&
            (!named.logged.change.flightId ||
             named.flight.compare(filter.flight, Qt::CaseInsensitive) != 0))
            continue;
        Change &c = named.logged.change;
        // For an unknown text kind stays at its default, Placed, so a caller must look at
        // knownKind before using it.
        named.knownKind = parseKind(named.logged.kind, c.kind, c.cause);
        out.append(named);
    }
    // next() returns false both at the end and on an error; without this check a read broken off
    // midway would pass for a complete one. The rows read until then remain in out.
    if (q.lastError().isValid()) {
        m_db.setError(q.lastError());
        return false;
    }
    return true;
}
