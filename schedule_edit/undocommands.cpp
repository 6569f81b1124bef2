#include "schedule_edit/undocommands.h"

#include "db/schedulestore.h"
#include "desktop/messageboxes.h"
#include "orvalis/orvalis.h"
#include "schedule_edit/gaterows.h"
#include "schedule_edit/undohistory.h"
#include "schedule_view/barsetup.h"
#include "schedule_view/bartexts.h"
#include "texts/numberforms.h"

namespace {
// Bars put back one by one on the screen; a larger step (an allocation)
// loads the day afresh, which is quicker then.
constexpr int kBarsShownInPlace = 20;
} // namespace

UndoCommands::UndoCommands(Orvalis &view, ScheduleStore &store, BarSetup &setup,
                           UndoHistory &history, MessageBoxes &messages, QWidget *parent, Day day)
    : m_view(view)
    , m_store(store)
    , m_historyStore(store.database())
    , m_setup(setup)
    , m_history(history)
    , m_messages(messages)
    , m_parent(parent)
    , m_day(std::move(day))
{
}

void UndoCommands::undo()
{
    if (m_history.canUndo())
        run(HistoryStore::Direction::Undo);
}

void UndoCommands::redo()
{
    if (m_history.canRedo())
        run(HistoryStore::Direction::Redo);
}

void UndoCommands::run(HistoryStore::Direction direction)
{
    const bool undo = direction == HistoryStore::Direction::Undo;
    // A copy: the entry moves between the lists below.
    const HistoryEntry entry = undo ? m_history.nextUndo() : m_history.nextRedo();
    // A mouse operation of the schedule must not go on over bars that change.
    m_view.CancelMouseAction();
    if (entry.day != m_day.shownDay())
        m_day.showDay(entry.day);

    const HistoryWrite write = m_historyStore.apply(entry.changes, direction);
    if (write.result != HistoryWrite::Result::Done) {
        refused(entry, write, undo);
        return;
    }
    if (undo)
        m_history.undone();
    else
        m_history.redone();
    if (!showStored(entry))
        m_day.reloadDay();
}

void UndoCommands::refused(const HistoryEntry &entry, const HistoryWrite &write, bool undo)
{
    const QString what = undo ? QStringLiteral("undo") : QStringLiteral("redo");
    QString flight = entry.changes.value(write.refusedChange).flightDescription().simplified();
    if (flight.isEmpty())
        flight = entry.name;
    QString text;
    switch (write.result) {
    case HistoryWrite::Result::Changed:
        text = QStringLiteral("The %1 of %2 was refused: %3 has been changed by another "
                              "program meanwhile.")
                   .arg(what, entry.name, flight);
        break;
    case HistoryWrite::Result::Conflict:
        text = QStringLiteral("The %1 of %2 was refused: %3 would overlap another aircraft at "
                              "its gate.")
                   .arg(what, entry.name, flight);
        break;
    default:
        // The database itself refused (for example locked by another
        // program): nothing was changed, and the step can be tried again.
        m_messages.show(
            m_parent, QStringLiteral("The %1 of %2 could not be saved.\n\n").arg(what, entry.name) +
                          m_historyStore.lastErrorText());
        m_day.reloadDay();
        return;
    }
    m_messages.show(m_parent, text + QStringLiteral(" The step is taken off the %1 list, and the "
                                                    "day is shown again as it is stored now.")
                                         .arg(what));
    if (undo)
        m_history.dropNextUndo();
    else
        m_history.dropNextRedo();
    m_day.reloadDay();
}

bool UndoCommands::showStored(const HistoryEntry &entry)
{
    if (entry.changes.size() > kBarsShownInPlace)
        return false;
    bool listChanged = false;
    for (const StoredChange &change : entry.changes) {
        if (change.subject == StoredChange::Subject::Flight) {
            listChanged = true;
            continue;
        }
        // A bar that comes or goes takes its flight off the list or puts it back.
        if (!change.barBefore || !change.barAfter)
            listChanged = true;
        if (!showStoredBar(change.id()))
            return false;
    }
    if (listChanged)
        m_day.reloadList();
    return true;
}

bool UndoCommands::showStoredBar(int timeBarId)
{
    const QString key = numberforms::signPadded(timeBarId);
    for (int row = 0; row < m_view.itemCount(); ++row) {
        bool found = false;
        for (int bar = 0; bar < m_view.timeBarCount(row) && !found; ++bar) {
            if (m_view.TimeBarKey(row, bar) != key)
                continue;
            // Without its key the bar's removal is no erase: nothing is written.
            m_view.setTimeBarKey(row, bar, QString());
            m_view.RemoveTimeBar(row, bar);
            found = true;
        }
        if (found)
            break;
    }

    std::optional<BarRecord> stored;
    if (!m_historyStore.bar(timeBarId, stored))
        return false;
    const int day = m_view.StartDate();
    if (!stored || stored->startDay != day)
        return true;
    int row = 0;
    while (row < m_view.itemCount() &&
           !(isGateRow(m_view, row) && m_view.ItemData(row) == stored->gateId))
        ++row;
    if (row == m_view.itemCount())
        return true; // a gate the schedule does not show
    std::optional<FlightDetails> flight;
    if (!m_store.flight(stored->flightId, flight))
        return false;
    const bartexts::FlightInfo info = bartexts::flightInfoFrom(stored->flightId, flight);
    const int bar = m_view.AddTimeBar(row, stored->startTime, stored->endTime, day, day, key);
    QString description = info.description;
    m_setup.SetUpTimeBar(row, bar, description, info.notes);
    return true;
}
