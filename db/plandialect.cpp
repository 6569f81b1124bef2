#include "db/plandialect.h"

#include "db/database.h"

#include <QtGlobal>

namespace {

// A file compares gate texts without regard to case by their columns' own
// rule; a server is told the same rule: letters folded, then byte order, with
// missing texts first.
const QString kGates = QStringLiteral("SELECT GateID, GateTerminal, GateDescription FROM Gates "
                                      "ORDER BY GateTerminal, GateDescription, GateID");
const QString kGatesOnServer =
    QStringLiteral("SELECT GateID, GateTerminal, GateDescription FROM Gates "
                   "ORDER BY lower(GateTerminal) COLLATE \"C\" NULLS FIRST, "
                   "lower(GateDescription) COLLATE \"C\" NULLS FIRST, GateID");

const QString kCommitCount = QStringLiteral("PRAGMA data_version");
const QString kDayVersion = QStringLiteral("SELECT Version FROM PlanDays WHERE Day = ?");

// A file's layout number is kept in its header; a server's in a table of the
// plan, which an empty database lacks.
const QString kFileLayout = QStringLiteral("PRAGMA user_version");
const QString kServerHoldsPlan = QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE schemaname = "
                                                "current_schema() AND tablename = 'planversion'");
const QString kServerLayout = QStringLiteral("SELECT MAX(Version) FROM PlanVersion");

const QString kIntegrityCheck = QStringLiteral("PRAGMA integrity_check");

const QString kNone;

} // namespace

PlanDialect::PlanDialect(const Database &db)
    : m_file(db.engine() == Database::Engine::SQLite)
{
}

const QString &PlanDialect::gatesInOrder() const
{
    return m_file ? kGates : kGatesOnServer;
}

const QString &PlanDialect::commitCount() const
{
    return m_file ? kCommitCount : kNone;
}

const QString &PlanDialect::dayVersion() const
{
    return m_file ? kDayVersion : kNone;
}

QStringList PlanDialect::layoutScripts() const
{
    if (m_file)
        return {QStringLiteral("schema.sql"), QStringLiteral("file-extras.sql"),
                QStringLiteral("file-guards.sql")};
    return {QStringLiteral("server.sql")};
}

QString PlanDialect::layoutThreeScript() const
{
    return m_file ? QStringLiteral("file-version-3.sql") : QStringLiteral("server-version-3.sql");
}

const QString &PlanDialect::holdsPlan() const
{
    return m_file ? kNone : kServerHoldsPlan;
}

const QString &PlanDialect::layoutNumber() const
{
    return m_file ? kFileLayout : kServerLayout;
}

int PlanDialect::layoutOf(int stored) const
{
    return m_file ? qMax(stored, 1) : stored;
}

QString PlanDialect::keyCounterReset(const QString &table, const QString &key) const
{
    if (m_file)
        return {};
    // Names, not values: they come from the program's own list of tables.
    return QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                          "COALESCE(MAX(%2), 0) + 1, false) FROM %1")
        .arg(table.toLower(), key.toLower());
}

const QString &PlanDialect::integrityCheck() const
{
    return m_file ? kIntegrityCheck : kNone;
}
