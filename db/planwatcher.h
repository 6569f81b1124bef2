#pragma once

#include <QObject>
#include <QSqlDriver>
#include <QTimer>

class Database;

// Tells when another program (or any client of the plan) has committed a
// change that touches the day this program shows. A file is asked for its
// commit counter on a timer, which is cheap and sees every other
// connection's commit; only then is the day's version read. A server
// announces each change with the day it touched. A lost server connection
// is opened again on the same timer, and the day then counts as changed.
class PlanWatcher : public QObject
{
    Q_OBJECT

public:
    explicit PlanWatcher(Database &db, QObject *parent = nullptr);
    ~PlanWatcher() override;

    // How often a file is asked; a few hundred milliseconds by default.
    void setPollInterval(int milliseconds);
    // Starts watching the opened plan; false when the server refused.
    bool start();
    // The day now shown. Call before the day is read, so that a change
    // committed while it is read is not missed.
    void watchDay(int day);
    int watchedDay() const { return m_day; }
    // False while a lost server connection waits to be opened again; a file
    // is always connected.
    bool connected() const { return m_connected; }

    // Asks a file once, as the timer does; for tests that drive time. On a
    // server it notices a lost connection and brings it back.
    void poll();
    // Tells connectedChanged when the connection was lost or is back since
    // the last look; a lost one is seen once a statement met it or the
    // driver closed it.
    void followConnection();

Q_SIGNALS:
    // Another client committed a change to the watched day.
    void dayChanged();
    // The server connection was lost, or is back (connected()).
    void connectedChanged(bool connected);

private:
    bool subscribe();
    void notified(const QString &name, QSqlDriver::NotificationSource source,
                  const QVariant &payload);
    bool dataVersion(qint64 &out);
    bool dayVersion(qint64 &out);

    Database &m_db;
    QTimer m_timer;
    // A burst of announcements (another program storing a whole plan, say)
    // makes one reload: the first starts this, the rest ride along.
    QTimer m_burst;
    int m_day = 0;
    qint64 m_seenCommits = -1;
    qint64 m_seenVersion = -1;
    bool m_subscribed = false;
    int m_ticksLost = 0;
    bool m_connected = true;
};
