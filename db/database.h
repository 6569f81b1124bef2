#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

// A read sent ahead on a server connection whose answers are still on their
// way: the connection takes no other statement until it is finished.
class PendingRead
{
public:
    // Finishes the read, throwing away the answers nobody took.
    virtual void settle() = 0;

protected:
    ~PendingRead() = default;
};

// The program's one connection to its plan: a database file, or a plan on a
// PostgreSQL server given as a connection URI
// (postgresql://[user@]host[:port]/dbname). Passwords come from libpq's own
// password or service file, never from the URI.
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

    enum class Engine { SQLite, PostgreSQL };

    // True when target names a server plan rather than a file.
    static bool isServerUri(const QString &target);
    // The target as it may be shown to anyone: a server address without a
    // password, whether in its user part or among its settings; a file path
    // as it stands.
    static QString displayTarget(const QString &target);

    // The options the driver is given for a server address: the address's
    // own settings, quoted as libpq reads them, and the program's (a short
    // connect timeout, TCP keepalives, and a verified encrypted connection to
    // any host but this computer unless the address says otherwise). False,
    // with a message naming the setting, when the address holds one that is
    // not taken.
    static bool serverOptions(const QString &uri, QStringList &options, QString &error);

    // Opens the file (never creating it) or the server plan for reading and
    // writing. A write that meets another program's lock waits up to
    // busyTimeoutMs, then fails.
    bool open(const QString &target, int busyTimeoutMs = 2000);
    // How long one statement on a server may take, taken by the next open().
    // The server stops a statement that runs longer; one it does not answer
    // at all (a server that hangs) is given up a few seconds later, and the
    // connection with it. 0 means no limit. Commands that copy or check a
    // whole plan want a longer one than the program's edits.
    static constexpr int kDefaultStatementTimeoutMs = 5000;
    void setStatementTimeout(int milliseconds) { m_statementTimeoutMs = milliseconds; }
    int statementTimeout() const { return m_statementTimeoutMs; }
    // How long the program waits for the server's answer to one statement:
    // the limit and a margin for the answer to arrive; 0 for no limit.
    int answerLimitMs() const;
    // Creates a new, empty database file and opens it; refuses an existing
    // file.
    bool openNewFile(const QString &path);
    bool isOpen() const;
    void close();
    Engine engine() const { return m_engine; }
    // The file path or the URI last given to open().
    const QString &target() const { return m_target; }

    // Runs an INSERT that names its key column in a RETURNING clause and
    // gives the new row's key, or -1 on failure.
    qint64 insert(QSqlQuery &query, const QVariantList &values);

    // Prepares and runs one statement with the given values bound in order.
    // On success the query is positioned before its first row.
    bool exec(QSqlQuery &query, const QString &sql, const QVariantList &values = {});
    // The same, for statements whose rows are not read.
    bool exec(const QString &sql, const QVariantList &values = {});
    // Runs fixed statements that take no values (transaction control, schema
    // changes) as they stand, in order; stops at the first failure.
    bool execDirect(const QStringList &statements);
    // Prepares a statement once, for running it many times with run().
    bool prepare(QSqlQuery &query, const QString &sql);
    // Runs a prepared statement with the given values bound in order.
    bool run(QSqlQuery &query, const QVariantList &values);

    bool beginTransaction();
    bool commit();
    void rollback();

    // The read sent ahead on the connection, settled before the next
    // statement of any kind. A new one settles the one before.
    void setPendingRead(PendingRead *read);
    // The read is finished; it was settled by its owner.
    void forgetPendingRead(const PendingRead *read);
    // Settles the read sent ahead, if any: every statement calls this first.
    void settlePendingRead();

    // A server connection that broke during work or was closed under the
    // program (the server went away, or did not answer in time): the
    // statement that met it failed whole (the server rolls back an
    // unfinished transaction).
    bool connectionLost() const;
    // Looks, without asking the server, whether the connection still stands
    // and keeps the answer for connectionLost(): cheap enough for every tick
    // of a timer. True on a file.
    bool checkAlive();
    // Opens the same plan again after a lost connection; true when back.
    bool reconnect();

    QSqlDatabase connection() const;
    const QSqlError &lastError() const { return m_lastError; }
    // The engine's message in words a user can read.
    QString lastErrorText() const;
    // The engine's error number, or -1 when it gave none.
    int lastErrorNumber() const;
    // The last failure was a server statement that ran out of time: stopped
    // by the server, or given up with its connection when no answer came.
    bool timedOut() const;
    void setError(const QSqlError &error) { m_lastError = error; }

private:
    bool openFile(const QString &path, int busyTimeoutMs, bool create = false);
    bool openServer(const QString &uri, int busyTimeoutMs);
    bool fail(const QString &message, const QString &number);
    // A statement met a closed connection.
    bool failNotOpen();
    // After a failed statement: keeps its error and notes whether the
    // connection itself is gone. outOfTime: no answer came in time, and the
    // connection was given up.
    void noteFailure(const QSqlError &error, bool outOfTime);
    // After a failed statement on a server: notes whether the connection
    // itself is gone.
    void checkConnection();
    // A server connection once open that is closed now or broken.
    bool serverGone() const;

    QString m_connectionName;
    QString m_target;
    Engine m_engine = Engine::SQLite;
    int m_busyTimeoutMs = 2000;
    int m_statementTimeoutMs = kDefaultStatementTimeoutMs;
    // The socket of an open server connection, for giving it up when the
    // server does not answer; -1 otherwise.
    int m_socket = -1;
    bool m_serverOpened = false;
    bool m_lost = false;
    QSqlError m_lastError;
    PendingRead *m_pendingRead = nullptr;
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
