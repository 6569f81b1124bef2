#include "db/plandialect.h"

#include "db/database.h"

#include <QtGlobal>

namespace {

// A file compares gate texts without regard to case by their columns' own
// rule; a server is told the same rule: letters folded, then byte order, with
// missing texts first. Each gate comes with its rules.
const QString kGateColumns = QStringLiteral(
    "SELECT GateID, GateTerminal, GateDescription, GateMinSize, GateMaxSize, GateArrivals, "
    "GateDepartures, GateBuffer, GateContact FROM Gates ");
const QString kGates =
    kGateColumns + QStringLiteral("ORDER BY GateTerminal, GateDescription, GateID");
const QString kGatesOnServer =
    kGateColumns + QStringLiteral("ORDER BY lower(GateTerminal) COLLATE \"C\" NULLS FIRST, "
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

// The plan's owner, or a member of the owner's role, may change its layout.
const QString kServerOwnsPlan =
    QStringLiteral("SELECT pg_has_role(current_user, c.relowner, 'USAGE')::int FROM pg_class c "
                   "WHERE c.oid = to_regclass('planversion')");
const QString kServerMayChange =
    QStringLiteral("SELECT has_table_privilege('timebars', 'UPDATE')::int");

// Read by the plan's change-log trigger for the rest of the transaction.
const QString kServerCause = QStringLiteral("SELECT set_config('veldor.cause', ?, true)");
const QString kServerUnlogged =
    QStringLiteral("SELECT set_config('veldor.cause', 'unlogged', true)");
const QString kServerFirstStart = QStringLiteral("SELECT veldor_first_start(?)");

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
    return {QStringLiteral("server-owner.sql"), QStringLiteral("server.sql")};
}

QStringList PlanDialect::layoutStepScripts(int layout) const
{
    const QString name =
        (m_file ? QStringLiteral("file-version-%1.sql") : QStringLiteral("server-version-%1.sql"))
            .arg(layout);
    // Layout 5 brings the aircraft types the program knows.
    QStringList scripts{name};
    if (layout == 5)
        scripts.append(QStringLiteral("aircraft-types.sql"));
    if (m_file)
        return scripts;
    // A server plan of layout 4 lets its logins in by their groups, which
    // only the owner of its database may make; their rights name every
    // table of the newest layout, so they are given with its last step.
    if (layout == 4)
        scripts.prepend(QStringLiteral("server-owner.sql"));
    if (layout == 5)
        scripts.append(QStringLiteral("server-roles.sql"));
    return scripts;
}

QStringList PlanDialect::accessScripts() const
{
    if (m_file)
        return {};
    return {QStringLiteral("server-owner.sql"), QStringLiteral("server-roles.sql")};
}

const QString &PlanDialect::ownsPlan() const
{
    return m_file ? kNone : kServerOwnsPlan;
}

const QString &PlanDialect::mayChange() const
{
    return m_file ? kNone : kServerMayChange;
}

const QString &PlanDialect::causeSetting() const
{
    return m_file ? kNone : kServerCause;
}

const QString &PlanDialect::unloggedWrites() const
{
    return m_file ? kNone : kServerUnlogged;
}

const QString &PlanDialect::firstStart() const
{
    return m_file ? kNone : kServerFirstStart;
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
