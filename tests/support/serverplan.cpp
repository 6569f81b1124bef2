#include "serverplan.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

QAtomicInt planCounter;

QString env(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString serverAddress(const QString &database)
{
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(env("PGUSER", QStringLiteral("postgres")), env("PGHOST", QStringLiteral("localhost")),
             env("PGPORT", QStringLiteral("5432")), database);
}

// Runs one statement on a database through a connection of its own.
bool runOn(const QString &database, const QString &sql, QVariant *result = nullptr)
{
    const QString connection =
        QStringLiteral("serverplan-%1").arg(planCounter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(env("PGHOST", QStringLiteral("localhost")));
        db.setPort(env("PGPORT", QStringLiteral("5432")).toInt());
        db.setUserName(env("PGUSER", QStringLiteral("postgres")));
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            if (ok && result)
                *result = q.next() ? q.value(0) : QVariant();
        } else {
            qWarning("cannot reach the test server: %s", qPrintable(db.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace

bool ServerPlan::serverAvailable()
{
    return !qEnvironmentVariableIsEmpty("PGHOST") &&
           QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"));
}

ServerPlan::ServerPlan()
    : m_name(QStringLiteral("veldor_test_%1_%2_%3")
                 .arg(QCoreApplication::applicationPid())
                 .arg(planCounter.fetchAndAddRelaxed(1))
                 .arg(QRandomGenerator::global()->bounded(1000000)))
{
    m_ready = serverAvailable() &&
              runOn(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE ") + m_name);
}

ServerPlan::~ServerPlan()
{
    if (!m_ready)
        return;
    runOn(QStringLiteral("postgres"),
          QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    // The plan's two groups are the server's, not the database's: a plan set
    // up here made them, and they go with it. The name is this class's own.
    runOn(QStringLiteral("postgres"),
          QStringLiteral("DROP ROLE IF EXISTS %1_planners, %1_viewers").arg(m_name));
}

QString ServerPlan::uri() const
{
    return serverAddress(m_name);
}

QString ServerPlan::missingDatabaseUri()
{
    return serverAddress(QStringLiteral("veldor_no_such_plan"));
}

bool ServerPlan::run(const QString &sql) const
{
    return runOn(m_name, sql);
}

QVariant ServerPlan::scalar(const QString &sql) const
{
    QVariant value;
    runOn(m_name, sql, &value);
    return value;
}
