#include "app/daystatus.h"

#include "orvalis/orvalis.h"
#include "schedule_view/dayrules.h"
#include "session/plansession.h"

#include <QListWidget>
#include <QTimer>

#include <cmath>

namespace {

const QString kDash = QStringLiteral("\u2013");

QString shareText(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return kDash;
    return QStringLiteral("%1 %").arg(std::lround(100.0 * double(part) / double(whole)));
}

QString hoursText(qint64 minutes)
{
    return QString::number(double(minutes) / 60.0, 'f', 1);
}

} // namespace

DayStatus::DayStatus(Orvalis &view, PlanSession &session, QListWidget &waiting, QWidget *parent)
    : QLabel(parent)
    , m_view(view)
    , m_session(session)
    , m_waiting(waiting)
{
    setObjectName(QStringLiteral("lblDayFigures"));
    setAccessibleName(QStringLiteral("Day figures"));
    // A narrow window cuts the line rather than growing for it.
    setMinimumWidth(1);
    m_soon = new QTimer(this);
    m_soon->setSingleShot(true);
    m_soon->setInterval(0);
    connect(m_soon, &QTimer::timeout, this, &DayStatus::showFigures);

    // A day shown or shown afresh comes with its marks; a step (an edit, an
    // undo or redo) may have changed the rules or the flights.
    connect(&session, &PlanSession::dayShown, this, [this] { showSoon(false); });
    connect(&session, &PlanSession::dayRefreshed, this, [this] { showSoon(false); });
    connect(&session, &PlanSession::stepsChanged, this, [this] { showSoon(true); });
    QAbstractItemModel *lines = waiting.model();
    connect(lines, &QAbstractItemModel::rowsInserted, this, [this] { showSoon(false); });
    connect(lines, &QAbstractItemModel::rowsRemoved, this, [this] { showSoon(false); });
    connect(lines, &QAbstractItemModel::modelReset, this, [this] { showSoon(false); });
}

void DayStatus::showSoon(bool rulesChanged)
{
    m_readRules = m_readRules || rulesChanged;
    m_soon->start();
}

void DayStatus::showFigures()
{
    // The screen shows what was stored by now: the window has followed the
    // step's outcome before this runs.
    DayRules &rules = DayRules::of(m_view);
    if (m_readRules) {
        m_readRules = false;
        // A plan that cannot be read now keeps the marks it had; the next
        // change or reload reads it again.
        if (rules.refresh(m_session.store(), m_session.shownDay()))
            rules.mark();
    }
    setText(figuresText(rules.figures(), m_waiting.count()));
}

QString DayStatus::figuresText(const DayFigures &figures, int waiting)
{
    return QStringLiteral("On gates: %1 \u00b7 Waiting: %2 \u00b7 On contact gates: %3 \u00b7 "
                          "Gate time used: %4 h of %5 h (%6) \u00b7 Rule breaks: %7")
        .arg(QString::number(figures.onGates), QString::number(waiting),
             figures.contactKnown ? shareText(figures.onContactGates, figures.onGates) : kDash,
             hoursText(figures.minutesUsed), hoursText(figures.minutesOpen),
             shareText(figures.minutesUsed, figures.minutesOpen),
             QString::number(figures.ruleBreaks));
}
