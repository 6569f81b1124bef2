/*
 * Defines the flight bar style on the view and dresses single bars with it. The style has to be
 * defined before bars are set up, because SetUpTimeBar uses the number kept here.
 */
#include "schedule_view/barsetup.h"

#include "orvalis/orvalis.h"
#include "schedule_view/bartexts.h"

void BarSetup::SetUpTimeBar(int row, int bar, QString &description, const QString &notes)
{
    m_view.setTimeBarDef(row, bar, m_flightBarDef);
    // Screen readers say the flight, then the times in words.
    if (!description.isEmpty()) {
        m_view.setTimeBarTagAndSpokenName(row, bar, bartexts::tagText(description, notes),
                                          description);
    } else {
        // The caller's string is overwritten, so the caption below is built from the same
        // description in both cases.
        description = bartexts::descriptionFromTag(m_view.TimeBarTag(row, bar));
        m_view.setTimeBarSpokenName(row, bar, description);
    }
    // The times are read from the view, so a changed bar must already have its new times there.
    m_view.setTimeBarText(row, bar,
                          bartexts::captionText(description, m_view.BarStartTime(row, bar),
                                                m_view.BarEndTime(row, bar)));
    m_view.setTimeBarSettingA(row, bar, 0);
}

int BarSetup::defineFlightBar()
{
    Orvalis &o = m_view;
    const int def = o.AddBarDef(15, 6);
    o.setBarDefSettingA(def, o.ViewSettingA());
    o.setBarDefSettingB(def, 1);
    o.setBarDefSettingC(def, -5);
    o.setBarDefSettingG(def, 10);
    o.setBarDefSettingD(def, 3);
    o.setBarDefSettingF(def, -5);
    o.setBarDefSettingE(def, -10);
    o.setBarDefSettingJ(def, 0xFFFFFF);
    o.setBarDefSettingI(def, -14);
    o.setBarDefSettingH(def, -5);
    // Until this is set, bars get the number passed to the constructor.
    m_flightBarDef = def;
    return def;
}
