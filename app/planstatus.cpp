#include "app/planstatus.h"

#include "db/database.h"
#include "db/planwatcher.h"

#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QUrl>
#include <QUrlQuery>

PlanStatus::PlanStatus(QStatusBar &bar)
    : QObject(&bar)
{
    m_plan = new QLabel(&bar);
    m_plan->setObjectName(QStringLiteral("lblPlan"));
    m_plan->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_connection = new QLabel(&bar);
    m_connection->setObjectName(QStringLiteral("lblConnection"));
    m_connection->hide();
    // Permanent: a passing message never hides which plan is open.
    bar.addPermanentWidget(m_plan, 1);
    bar.addPermanentWidget(m_connection);
}

void PlanStatus::showPlan(const QString &target, const PlanWatcher *watcher)
{
    m_plan->setText(planText(target));
    m_plan->setToolTip(m_plan->text());
    const bool server = Database::isServerUri(target);
    m_connection->setVisible(server);
    if (!server)
        return;
    m_connection->setText(connectionText(!watcher || watcher->connected()));
    if (watcher) {
        connect(watcher, &PlanWatcher::connectedChanged, this,
                [this](bool connected) { m_connection->setText(connectionText(connected)); });
    }
}

QString PlanStatus::planText(const QString &target)
{
    if (!Database::isServerUri(target))
        return QStringLiteral("Plan file: ") + QDir::toNativeSeparators(target);
    // The program takes no password in the address, but one typed there
    // anyway is never shown.
    QUrl url(target);
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(query);
    return QStringLiteral("Plan on server: ") + url.toDisplayString(QUrl::RemovePassword);
}

QString PlanStatus::connectionText(bool connected)
{
    return connected ? QStringLiteral("Connected") : QStringLiteral("Reconnecting...");
}
