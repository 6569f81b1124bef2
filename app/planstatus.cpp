/*
 * Keeps three labels in a status bar in step with the open plan. showPlan writes the plan's path
 * or address, then lets follow read the connection and the read-only reason from the session,
 * again at each editableChanged signal. The labels and this object are children of the bar and go
 * with it.
 */
#include "app/planstatus.h"

#include "db/database.h"
#include "session/plansession.h"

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
    m_readOnly = new QLabel(&bar);
    m_readOnly->setObjectName(QStringLiteral("lblReadOnly"));
    // Kept apart from the connection's word that follows it.
    m_readOnly->setContentsMargins(0, 0, 12, 0);
    m_readOnly->hide();
    // Permanent: a passing message never hides which plan is open.
    bar.addPermanentWidget(m_plan, 1);
    // Without a stretch factor these two take only the width they need; the plan's label gets the
    // rest.
    bar.addPermanentWidget(m_readOnly);
    bar.addPermanentWidget(m_connection);
}

void PlanStatus::showPlan(const QString &target, const PlanSession &session)
{
    m_plan->setText(planText(target));
    m_plan->setToolTip(m_plan->text());
    const bool server = Database::isServerUri(target);
    m_connection->setVisible(server);
    follow(session, server);
    // The lambda keeps a reference to the session. Qt drops the connection when the session or
    // this object is destroyed, so it is never called with either gone.
    connect(&session, &PlanSession::editableChanged, this,
            [this, &session, server] { follow(session, server); });
}

void PlanStatus::follow(const PlanSession &session, bool server)
{
    if (server)
        m_connection->setText(connectionText(session.connected()));
    m_readOnly->setText(session.readOnlyText());
    // An empty reason means the plan can be edited, and hiding the label also frees the room its
    // margin takes.
    m_readOnly->setVisible(!m_readOnly->text().isEmpty());
}

QString PlanStatus::planText(const QString &target)
{
    if (!Database::isServerUri(target))
        return QStringLiteral("Plan file: ") + QDir::toNativeSeparators(target);
    // The program takes no password in the address, but one typed there
    // anyway is never shown.
    QUrl url(target);
    QUrlQuery query(url);
    // A password can stand in two places: as a query item, removed here, so that ?password=x&a=1
    // becomes ?a=1, and after the user name, left out by RemovePassword below.
    query.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(query);
    return QStringLiteral("Plan on server: ") + url.toDisplayString(QUrl::RemovePassword);
}

QString PlanStatus::connectionText(bool connected)
{
    return connected ? QStringLiteral("Connected") : QStringLiteral("Reconnecting...");
}
