#pragma once

#include "db/database.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// The logins and groups one test makes on the shared test server (roles
// are the server's, not a database's): named after the test's plan so that
// tests side by side never meet, and dropped when this goes, which must be
// after the plan's database is dropped (declare it before the ServerPlan).
// Its logins have the test server's password, which libpq sends whatever the
// login (PGPASSWORD). Header-only: for test programs that link db.
class ServerLogins
{
public:
    ~ServerLogins()
    {
        if (m_plan.isEmpty())
            return;
        Database db;
        if (!db.open(uri(admin(), QStringLiteral("postgres"))))
            return;
        QStringList roles = m_made;
        // The plan's two groups, which its set-up made.
        roles << m_plan + QStringLiteral("_planners") << m_plan + QStringLiteral("_viewers");
        for (const QString &role : std::as_const(roles))
            runQuoted(db, QStringLiteral("SELECT format('DROP ROLE IF EXISTS %I', ?::text)"),
                      {role});
    }

    // The plan (database) whose roles these are.
    void setPlan(const QString &plan) { m_plan = plan; }

    // A new login <plan>_<name>; empty when it could not be made.
    QString make(const QString &name)
    {
        const QString login = m_plan + u'_' + name;
        Database db;
        if (!db.open(uri(admin(), m_plan)) ||
            !runQuoted(db,
                       QStringLiteral("SELECT format('CREATE ROLE %I LOGIN PASSWORD %L', "
                                      "?::text, ?::text)"),
                       {login, qEnvironmentVariable("PGPASSWORD")})) {
            qWarning("cannot make the login %s: %s", qPrintable(login),
                     qPrintable(db.lastErrorText()));
            return {};
        }
        m_made << login;
        return login;
    }

    // The test server's database as the given login.
    static QString uri(const QString &login, const QString &database)
    {
        return QStringLiteral("postgresql://%1@%2:%3/%4")
            .arg(login, setting("PGHOST", QStringLiteral("localhost")),
                 setting("PGPORT", QStringLiteral("5432")), database);
    }

    // Runs a statement the server builds from bound names (role names
    // cannot be bound in DDL): it comes back quoted by the server itself.
    static bool runQuoted(Database &db, const QString &pattern, const QVariantList &names)
    {
        QSqlQuery q;
        if (!db.exec(q, pattern, names) || !q.next())
            return false;
        const QString statement = q.value(0).toString();
        q.finish();
        return db.execDirect({statement});
    }

private:
    static QString setting(const char *name, const QString &fallback)
    {
        const QString value = qEnvironmentVariable(name);
        return value.isEmpty() ? fallback : value;
    }
    static QString admin() { return setting("PGUSER", QStringLiteral("postgres")); }

    QString m_plan;
    QStringList m_made;
};
