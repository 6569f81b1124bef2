#include "db/planwatcher.h"

#include "db/database.h"
#include "db/plandialect.h"

#include <QSqlQuery>

namespace {
const QString kChannel = QStringLiteral("veldor_plan");
constexpr int kDefaultPollMs = 250;
// A lost server is tried again every fourth tick: a server that is back is
// found within about a second, and one that does not answer keeps a try
// waiting at most a few seconds.
constexpr int kTicksPerReconnect = 4;
constexpr int kBurstMs = 150;
} // namespace

PlanWatcher::PlanWatcher(Database &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
    m_timer.setInterval(kDefaultPollMs);
    connect(&m_timer, &QTimer::timeout, this, &PlanWatcher::poll);
    m_burst.setSingleShot(true);
    m_burst.setInterval(kBurstMs);
    connect(&m_burst, &QTimer::timeout, this, &PlanWatcher::dayChanged);
}

PlanWatcher::~PlanWatcher()
{
    if (m_subscribed && m_db.isOpen()) {
        // The driver sends its statement itself: a read sent ahead ends first.
        m_db.settlePendingRead();
        m_db.connection().driver()->unsubscribeFromNotification(kChannel);
    }
}

void PlanWatcher::setPollInterval(int milliseconds)
{
    m_timer.setInterval(milliseconds);
}

bool PlanWatcher::start()
{
    m_timer.start();
    if (!PlanDialect(m_db).announcesChanges())
        return true;
    return subscribe();
}

bool PlanWatcher::subscribe()
{
    m_db.settlePendingRead();
    QSqlDriver *driver = m_db.connection().driver();
    connect(driver, &QSqlDriver::notification, this, &PlanWatcher::notified, Qt::UniqueConnection);
    m_subscribed = driver->subscribeToNotification(kChannel);
    if (!m_subscribed)
        m_db.setError(driver->lastError());
    return m_subscribed;
}

void PlanWatcher::watchDay(int day)
{
    m_day = day;
    // Announcements for the day before are no news for this one.
    m_burst.stop();
    if (PlanDialect(m_db).announcesChanges())
        return;
    // The counter first: a commit between the two reads shows in the counter
    // and is looked at again by the next poll.
    if (!dataVersion(m_seenCommits) || !dayVersion(m_seenVersion))
        m_seenCommits = m_seenVersion = -1;
}

void PlanWatcher::poll()
{
    if (PlanDialect(m_db).announcesChanges()) {
        // A server announces its changes; the timer only brings a lost
        // connection back, and then the day is shown as it now stands.
        // Tried every few ticks, since a server that does not answer keeps
        // each try waiting. The loss is told before the first try.
        m_db.checkAlive();
        followConnection();
        if (m_db.connectionLost() && ++m_ticksLost % kTicksPerReconnect == 1 && m_db.reconnect()) {
            m_ticksLost = 0;
            subscribe();
            followConnection();
            Q_EMIT dayChanged();
        }
        return;
    }
    qint64 commits = 0;
    if (!dataVersion(commits))
        return;
    qint64 version = 0;
    if (commits == m_seenCommits) {
        // Only this program's own commits since the last look: they change
        // the day's version without being news. Taken as seen unless another
        // commit arrived while the version was read.
        qint64 after = 0;
        if (dayVersion(version) && dataVersion(after) && after == m_seenCommits)
            m_seenVersion = version;
        return;
    }
    m_seenCommits = commits;
    if (!dayVersion(version) || version == m_seenVersion)
        return;
    m_seenVersion = version;
    Q_EMIT dayChanged();
}

void PlanWatcher::notified(const QString &name, QSqlDriver::NotificationSource source,
                           const QVariant &payload)
{
    if (name != kChannel || source == QSqlDriver::SelfSource)
        return;
    bool ok = false;
    const int day = payload.toString().toInt(&ok);
    if (ok && day == m_day && !m_burst.isActive())
        m_burst.start();
}

void PlanWatcher::followConnection()
{
    // A loss shows once a statement met it; the timer then notices it here.
    const bool connected = !m_db.connectionLost();
    if (connected == m_connected)
        return;
    m_connected = connected;
    Q_EMIT connectedChanged(connected);
}

bool PlanWatcher::dataVersion(qint64 &out)
{
    QSqlQuery q(m_db.connection());
    if (!q.exec(PlanDialect(m_db).commitCount()) || !q.next())
        return false;
    out = q.value(0).toLongLong();
    return true;
}

bool PlanWatcher::dayVersion(qint64 &out)
{
    QSqlQuery q;
    if (!m_db.exec(q, PlanDialect(m_db).dayVersion(), {m_day}))
        return false;
    out = q.next() ? q.value(0).toLongLong() : 0;
    return true;
}
