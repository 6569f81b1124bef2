#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A PostgreSQL server of one test's own, in a temporary folder, reachable
// only through a Unix socket in that folder: the test may stop and start it
// at will without touching the server other tests share. Stopped and removed
// with the object, whatever state the test left it in.
class PrivateServer
{
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    // Empty when the server can be made here; otherwise why not (the
    // binaries, or the user to run them as, are missing).
    static QString unavailableReason();

    // Makes the cluster (first call only) and starts it; true once it takes
    // connections.
    bool start();
    // Stops it as an administrator would: connections are ended.
    bool stop();
    bool isRunning() const { return m_running; }

    // An address Database::open takes for a database on this server.
    QString uri(const QString &database) const;
    // Runs one statement on a database as another client would.
    bool run(const QString &database, const QString &sql) const;
    QVariant scalar(const QString &database, const QString &sql) const;

private:
    bool initialize();
    bool pgCtl(const QStringList &arguments) const;
    bool exec(const QString &database, const QString &sql, QVariant *result) const;
    bool runTool(const QString &tool, const QStringList &arguments) const;
    QString dataFolder() const;

    QTemporaryDir m_folder;
    int m_port = 0;
    bool m_initialized = false;
    bool m_running = false;
};
