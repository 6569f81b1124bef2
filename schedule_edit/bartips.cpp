#include "schedule_edit/bartips.h"

#include "orvalis/orvalis.h"
#include "schedule_view/bartexts.h"

BarTips::BarTips(Orvalis &view)
    : m_view(view)
{
}

void BarTips::Orvalis1_TimeBarTipsRequest(int /*reserved*/, int row, int bar)
{
    const QString tag = m_view.TimeBarTag(row, bar);
    QString tip = m_view.TimeBarText(row, bar);
    // Every flight bar's tag holds at least the padded description; a bar
    // without one (never set up) shows its caption alone.
    if (tag.size() >= bartexts::kTagDescriptionWidth)
        tip += QLatin1Char('\n') + tag.mid(bartexts::kTagDescriptionWidth);
    m_view.setTipsText(tip);
}
