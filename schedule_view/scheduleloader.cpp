#include "schedule_view/scheduleloader.h"

#include "db/schedulestore.h"
#include "desktop/messageboxes.h"
#include "orvalis/orvalis.h"
#include "schedule_view/barsetup.h"
#include "schedule_view/bartexts.h"
#include "schedule_view/dayrules.h"
#include "texts/numberforms.h"

ScheduleLoader::ScheduleLoader(Orvalis &view, ScheduleStore &store, BarSetup &setup,
                               MessageBoxes &messages, QWidget *messageParent)
    : m_view(view)
    , m_store(store)
    , m_setup(setup)
    , m_messages(messages)
    , m_messageParent(messageParent)
{
}

bool ScheduleLoader::LoadSchedule(int day)
{
    m_view.Clear();
    m_view.setStartDate(day);
    m_view.setEndDate(day);
    m_view.setStartTime(kStartTime);
    m_view.setEndTime(kEndTime);

    QList<GateRow> gates;
    if (!m_store.gates(gates)) {
        reportReadFailure();
        return false;
    }
    DayRules &rules = DayRules::of(m_view);
    if (gates.isEmpty()) {
        rules.load(m_store, m_view.StartDate(), gates); // reads nothing: no gate, no rules
        return true;
    }

    bool barsRead = true;
    {
        // Gate by gate, as the rows are added: the day's texts are never all
        // held twice. The day's read ends with this block, before any message.
        DayBarsReader reader(m_store, m_view.StartDate());
        QList<DayBar> bars;
        QString previousTerminal;
        QString description; // one buffer for every bar's description
        for (const GateRow &gate : gates) {
            // A gate without a terminal stays under the heading before it.
            if (gate.terminal && *gate.terminal != previousTerminal) {
                addHeading(*gate.terminal);
                previousTerminal = *gate.terminal;
            }
            const int row = m_view.AddItem(gate.description);
            m_view.setItemData(row, gate.gateId);

            // After a failed read the rows still come, without their bars.
            if (!barsRead || !reader.barsOfGate(gate.gateId, bars)) {
                barsRead = false;
                continue;
            }
            addBars(row, bars, description);
        }
    }
    // After the bars: a server sends them with the gates, ahead of anything else.
    const bool rulesRead = rules.load(m_store, m_view.StartDate(), gates);
    if (!barsRead || !rulesRead) {
        reportReadFailure();
        return false;
    }
    rules.mark();
    return true;
}

void ScheduleLoader::addHeading(const QString &terminal)
{
    const int heading = m_view.AddItem(terminal);
    m_view.setItemFlagA(heading, true);
    m_view.setItemFlagB(heading, true);
    m_view.setItemColorA(heading, kHeadingColour);
    m_view.setItemColorB(heading, kHeadingTextColour);
    m_view.AddTimeBlock(m_view.StartTime(), m_view.EndTime(), m_view.StartDate(), m_view.EndDate(),
                        kHeadingColour, heading);
}

void ScheduleLoader::addBars(int row, const QList<DayBar> &bars, QString &description)
{
    const int shownDay = m_view.StartDate();
    m_view.reserveTimeBars(row, int(bars.size()));
    for (const DayBar &stored : bars) {
        const Bar &shown = stored.bar;
        const bartexts::FlightInfo info = bartexts::flightInfoFrom(shown.flightId, stored.flight);
        description = info.description;
        const int bar = m_view.AddTimeBar(row, shown.startTime, shown.endTime, shownDay, shownDay,
                                          numberforms::signPadded(shown.timeBarId));
        m_setup.SetUpTimeBar(row, bar, description, info.notes);
    }
}

void ScheduleLoader::reportReadFailure()
{
    m_messages.show(m_messageParent,
                    QStringLiteral("The schedule could not be read from the database.\n\n") +
                        m_store.lastErrorText());
}
