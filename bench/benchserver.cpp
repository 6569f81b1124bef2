/*
 * Makes and removes a throwaway plan database through a second, short-lived connection to the
 * server's postgres database, because PostgreSQL will not create or drop the database a session is
 * connected to.
 */
#include "benchserver.h"

#include "db/database.h"
#include "db/planschema.h"

#include <QUrl>
#include <cstdio>

namespace bench {

namespace {

QString serverAddress(const QString &server, const QString &database)
{
    QUrl url(server);
    url.setPath(u'/' + database);
    return url.toString();
}

} // namespace

bool openFreshServerPlan(const QString &server, const QString &name, Database &db)
{
    Database admin;
    // FORCE ends sessions still open on the old database, which would otherwise make the drop
    // fail. The name goes in unquoted and PostgreSQL folds it to lower case, so it must be a plain
    // lower-case identifier.
    if (!admin.open(serverAddress(server, QStringLiteral("postgres"))) ||
        !admin.execDirect({QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name),
                           QStringLiteral("CREATE DATABASE %1").arg(name)})) {
        std::fprintf(stderr, "cannot make the database: %s\n", qPrintable(admin.lastErrorText()));
        return false;
    }
    // A whole season is one transaction of many statements.
    db.setStatementTimeout(0);
    if (!db.open(serverAddress(server, name)) || !planschema::create(db)) {
        std::fprintf(stderr, "cannot set up the plan: %s\n", qPrintable(db.lastErrorText()));
        return false;
    }
    return true;
}

void dropServerPlan(const QString &server, const QString &name)
{
    Database admin;
    // The database goes first, as PostgreSQL refuses to drop roles that its objects still depend
    // on.
    if (admin.open(serverAddress(server, QStringLiteral("postgres"))))
        admin.execDirect({QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name),
                          QStringLiteral("DROP ROLE IF EXISTS %1_planners, %1_viewers").arg(name)});
}

} // namespace bench
