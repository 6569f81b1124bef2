#include "schedule_edit/undocommands.h"

#include "desktop/messageboxes.h"
#include "flights/flightlist.h"
#include "orvalis/orvalis.h"
#include "schedule_edit/gaterows.h"
#include "schedule_view/barsetup.h"
#include "schedule_view/bartexts.h"
#include "session/plansession.h"
#include "texts/numberforms.h"

namespace {
// Bars put back one by one on the screen; a larger step (an allocation)
// loads the day afresh, which is quicker then.
constexpr int kBarsShownInPlace = 20;
} // namespace

UndoCommands::UndoCommands(Orvalis &view, PlanSession &session, BarSetup &setup, FlightList &list,
                           MessageBoxes &messages, QWidget *parent)
    : m_view(view)
    , m_session(session)
    , m_setup(setup)
    , m_list(list)
    , m_messages(messages)
    , m_parent(parent)
{
}

void UndoCommands::undo()
{
    if (!m_session.undoStack().canUndo())
        return;
    // A mouse operation of the schedule must not go on over bars that change.
    m_view.CancelMouseAction();
    follow(m_session.undo());
}

void UndoCommands::redo()
{
    if (!m_session.undoStack().canRedo())
        return;
    m_view.CancelMouseAction();
    follow(m_session.redo());
}

void UndoCommands::follow(const EditOutcome &outcome)
{
    if (!outcome.done()) {
        if (!outcome.quiet())
            m_messages.show(m_parent, outcome.reason);
        m_session.reloadDay();
        return;
    }
    if (!showStored(outcome.changes))
        m_session.reloadDay();
}

bool UndoCommands::showStored(const QList<StoredChange> &changes)
{
    if (changes.size() > kBarsShownInPlace)
        return false;
    bool listChanged = false;
    for (const StoredChange &change : changes) {
        // A gate's change reorders or renames the rows: the day is loaded
        // afresh.
        if (change.subject == StoredChange::Subject::Gate)
            return false;
        if (change.subject == StoredChange::Subject::Flight) {
            listChanged = true;
            continue;
        }
        // A bar that comes or goes takes its flight off the list or puts it back.
        if (!change.barBefore || !change.barAfter)
            listChanged = true;
        removeShownBar(change.id());
        if (change.barAfter && !showBar(change.barAfter->bar))
            return false;
    }
    // The list emptied by the user's own step needs no note.
    if (listChanged)
        m_list.reloadList(m_session.shownDay());
    return true;
}

void UndoCommands::removeShownBar(int timeBarId)
{
    const QString key = numberforms::signPadded(timeBarId);
    for (int row = 0; row < m_view.itemCount(); ++row) {
        for (int bar = 0; bar < m_view.timeBarCount(row); ++bar) {
            if (m_view.TimeBarKey(row, bar) != key)
                continue;
            // Without its key the bar's removal is no erase: nothing is written.
            m_view.setTimeBarKey(row, bar, QString());
            m_view.RemoveTimeBar(row, bar);
            return;
        }
    }
}

bool UndoCommands::showBar(const Bar &stored)
{
    const int day = m_view.StartDate();
    if (stored.startDay != day)
        return true;
    int row = 0;
    while (row < m_view.itemCount() &&
           !(isGateRow(m_view, row) && m_view.ItemData(row) == stored.gateId))
        ++row;
    if (row == m_view.itemCount())
        return true; // a gate the schedule does not show
    std::optional<Flight> flight;
    if (!m_session.store().flight(stored.flightId, flight))
        return false;
    const bartexts::FlightInfo info = bartexts::flightInfoFrom(stored.flightId, flight);
    const int bar = m_view.AddTimeBar(row, stored.startTime, stored.endTime, day, day,
                                      numberforms::signPadded(stored.timeBarId));
    QString description = info.description;
    m_setup.SetUpTimeBar(row, bar, description, info.notes);
    return true;
}
