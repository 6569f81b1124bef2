#include "schedule_view/barsetup.h"

#include "orvalis/orvalis.h"
#include "schedule_view/bartexts.h"

void BarSetup::SetUpTimeBar(int row, int bar, QString &description, const QString &notes)
{
    m_view.setTimeBarDef(row, bar, m_flightBarDef);
    if (!description.isEmpty())
        m_view.setTimeBarTag(row, bar, bartexts::TagText(description, notes));
    else
        description = bartexts::DescriptionFromTag(m_view.TimeBarTag(row, bar));
    m_view.setTimeBarText(row, bar,
                          bartexts::CaptionText(description, m_view.BarStartTime(row, bar),
                                                m_view.BarEndTime(row, bar)));
    m_view.setTimeBarSettingA(row, bar, 0);
}
