#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

class QSqlQuery;

// The program's one connection to its database file.
//
// Threading: used from the user-interface thread only, one statement at a
// time; Qt SQL connections must not cross threads.
//
// Every statement is prepared with bound values. Every failure is kept as
// lastError() with the engine's own message, and the call reports false.
class Database
{
public:
    // Each instance has its own connection name, so tests may open several.
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the file for reading and writing; never creates it. A write that
    // meets another program's lock waits up to busyTimeoutMs, then fails.
    bool open(const QString &path, int busyTimeoutMs = 2000);
    bool isOpen() const;
    void close();

    // Prepares and runs one statement with the given values bound in order.
    // On success the query is positioned before its first row.
    bool exec(QSqlQuery &query, const QString &sql, const QVariantList &values = {});
    // The same, for statements whose rows are not read.
    bool exec(const QString &sql, const QVariantList &values = {});
    // Prepares a statement once, for running it many times with run().
    bool prepare(QSqlQuery &query, const QString &sql);
    // Runs a prepared statement with the given values bound in order.
    bool run(QSqlQuery &query, const QVariantList &values);

    bool beginTransaction();
    bool commit();
    void rollback();

    QSqlDatabase connection() const;
    const QSqlError &lastError() const { return m_lastError; }
    // The engine's message in words a user can read.
    QString lastErrorText() const;
    // The engine's error number, or -1 when it gave none.
    int lastErrorNumber() const;
    void setError(const QSqlError &error) { m_lastError = error; }

private:
    QString m_connectionName;
    QSqlError m_lastError;
};

// Rolls back on scope exit unless commit() succeeded.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();

private:
    Database &m_db;
    bool m_active = false;
};
