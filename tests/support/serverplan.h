#pragma once

#include <QString>

// A database of its own on the PostgreSQL server the test command starts
// (its address in the PG* variables), made fresh for one test and dropped
// afterwards, so tests can run side by side.
class ServerPlan
{
public:
    ServerPlan();
    ~ServerPlan();
    ServerPlan(const ServerPlan &) = delete;
    ServerPlan &operator=(const ServerPlan &) = delete;

    // False when no server was started for the tests.
    static bool serverAvailable();
    bool isReady() const { return m_ready; }
    const QString &name() const { return m_name; }
    // postgresql://user@host:port/name
    QString uri() const;
    // The same server, a database that does not exist.
    static QString missingDatabaseUri();

    // Runs statements on the plan as another client would (psql, a script).
    bool run(const QString &sql) const;
    QVariant scalar(const QString &sql) const;

private:
    QString m_name;
    bool m_ready = false;
};
