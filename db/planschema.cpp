#include "db/planschema.h"

#include "db/database.h"
#include "db/plandialect.h"
#include "texts/daynumbers.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString readScript(const QString &name)
{
    QFile file(QStringLiteral(":/db/sql/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The statements of a script, each whole: a statement ends with a semicolon
// at the end of a line, except inside a trigger's BEGIN … END or a
// function's $$ … $$ body. Comment lines are left out.
QStringList statementsOf(const QString &script)
{
    QStringList out;
    QString current;
    bool inTrigger = false;
    bool inBody = false;
    for (const QString &line : script.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (current.isEmpty() && (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--"))))
            continue;
        current += line + u'\n';
        // A file's trigger body; a server function's BEGIN lies inside $$.
        if (!inBody && trimmed == QLatin1String("BEGIN"))
            inTrigger = true;
        if (trimmed.count(QLatin1String("$$")) % 2 == 1)
            inBody = !inBody;
        const bool ends =
            trimmed.endsWith(u';') && !inBody && (!inTrigger || trimmed == QLatin1String("END;"));
        if (ends) {
            out.append(current.trimmed().chopped(1));
            current.clear();
            inTrigger = false;
        }
    }
    if (!current.trimmed().isEmpty())
        out.append(current.trimmed());
    return out;
}

bool runScripts(Database &db, const QStringList &names)
{
    QStringList statements;
    for (const QString &name : names)
        statements += statementsOf(readScript(name));
    return db.execDirect(statements);
}

bool refuse(Database &db, const QString &message)
{
    db.setError(QSqlError(QString(), message, QSqlError::StatementError, QStringLiteral("-1")));
    return false;
}

// Brings a plan of the given layout to this one, step by step, inside the
// caller's transaction.
bool upgradeFrom(Database &db, int current)
{
    // Only files predate the change log: add it and the guards together.
    if (current < 2 &&
        !runScripts(db, {QStringLiteral("file-extras.sql"), QStringLiteral("file-guards.sql")}))
        return false;
    const PlanDialect dialect(db);
    for (int layout = qMax(current + 1, 3); layout <= planschema::kVersion; ++layout) {
        if (!runScripts(db, dialect.layoutStepScripts(layout)))
            return false;
    }
    return true;
}

bool readNumber(Database &db, const QString &sql, int &out)
{
    QSqlQuery q;
    if (!db.exec(q, sql))
        return false;
    out = q.next() ? q.value(0).toInt() : 0;
    return true;
}

} // namespace

namespace planschema {

bool version(Database &db, int &out)
{
    const PlanDialect dialect(db);
    if (!dialect.holdsPlan().isEmpty()) {
        int plans = 0;
        if (!readNumber(db, dialect.holdsPlan(), plans))
            return false;
        if (plans == 0) {
            out = 0;
            return true;
        }
    }
    if (!readNumber(db, dialect.layoutNumber(), out))
        return false;
    out = dialect.layoutOf(out);
    return true;
}

bool upgrade(Database &db)
{
    int current = 0;
    if (!version(db, current))
        return false;
    if (current > kVersion)
        return refuse(db, QStringLiteral("The plan was made by a newer version of the program "
                                         "(layout %1; this program reads layout %2).")
                              .arg(current)
                              .arg(kVersion));
    if (current == 0)
        return refuse(db, QStringLiteral("The database holds no plan. Set one up with "
                                         "veldor-admin init or veldor-admin copy."));
    if (current == kVersion)
        return true;
    // A server plan's layout is its owner's: a planner's program does not
    // even try, and says who can.
    const QString &ownsPlan = PlanDialect(db).ownsPlan();
    int mayUpgrade = 1;
    if (!ownsPlan.isEmpty() && !readNumber(db, ownsPlan, mayUpgrade))
        return false;
    if (mayUpgrade == 0)
        return refuse(db, QStringLiteral("The plan is of layout %1 and this program reads layout "
                                         "%2; only the plan's owner can bring it up to date. "
                                         "The owner must run: veldor-admin upgrade %3")
                              .arg(current)
                              .arg(kVersion)
                              .arg(Database::displayTarget(db.target())));
    Transaction transaction(db);
    return transaction.isActive() && upgradeFrom(db, current) && transaction.commit();
}

bool create(Database &db)
{
    const PlanDialect dialect(db);
    // The plan starts as one that has had its first start today: the
    // program opens it, and moves none of its dates as it does the sample's.
    const auto firstStarted = [&db] {
        return db.exec(QStringLiteral("INSERT INTO System (FirstRun, FirstRunDateInteger) "
                                      "VALUES (0, ?)"),
                       {daynumbers::fromDate(QDate::currentDate())});
    };
    // A new file holds nothing yet; its maker removes it when this fails. A
    // server database may hold a plan already, and is laid out in one
    // transaction.
    if (dialect.laysOutInNewFile())
        return runScripts(db, dialect.layoutScripts()) && upgradeFrom(db, 2) && firstStarted();
    int current = 0;
    if (!version(db, current))
        return false;
    if (current != 0)
        return refuse(db, QStringLiteral("The database holds a plan already."));
    return db.execDirect({QStringLiteral("BEGIN")}) && runScripts(db, dialect.layoutScripts()) &&
           upgradeFrom(db, 2) && firstStarted() && db.commit();
}

bool setUpAccess(Database &db)
{
    const QStringList scripts = PlanDialect(db).accessScripts();
    if (scripts.isEmpty())
        return true;
    Transaction transaction(db);
    return transaction.isActive() && runScripts(db, scripts) && transaction.commit();
}

bool mayChange(Database &db, bool &out)
{
    const QString &sql = PlanDialect(db).mayChange();
    int may = 1;
    if (!sql.isEmpty() && !readNumber(db, sql, may))
        return false;
    out = may != 0;
    return true;
}

bool dropFileGuards(Database &db)
{
    static const QRegularExpression name(QStringLiteral("CREATE TRIGGER IF NOT EXISTS (\\w+)"));
    QStringList statements;
    auto it = name.globalMatch(readScript(QStringLiteral("file-guards.sql")));
    while (it.hasNext())
        statements.append(QStringLiteral("DROP TRIGGER IF EXISTS ") + it.next().captured(1));
    return db.execDirect(statements);
}

bool createFileGuards(Database &db)
{
    return runScripts(db, {QStringLiteral("file-guards.sql")});
}

bool isEmpty(Database &db, bool &empty)
{
    int rows = 0;
    if (!readNumber(db,
                    QStringLiteral("SELECT (SELECT COUNT(*) FROM Gates) + (SELECT COUNT(*) FROM "
                                   "Flights) + (SELECT COUNT(*) FROM TimeBars)"),
                    rows))
        return false;
    empty = rows == 0;
    return true;
}

} // namespace planschema
