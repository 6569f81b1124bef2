/*
 * Makes the named entries of the undo list and moves them between the undo and the redo list. Each
 * entry holds its rows before and after the change, where an absent side means that the row did
 * not exist then. The lists touch no stored data: the caller first applies an entry, then reports
 * the result here.
 */
#include "schedule_edit/undohistory.h"

namespace {

// The flight as a planner names it; its id when it has no description.
QString flightName(const QString &description, int flightId)
{
    // A description of nothing but blanks also counts as empty: flight 7 is then named "Flight 7".
    const QString name = description.simplified();
    return name.isEmpty() ? QStringLiteral("Flight %1").arg(flightId) : name;
}

QString barName(const BarRecord &bar)
{
    return flightName(bar.flightDescription, bar.flightId);
}

QString flightName(const FlightRecord &flight)
{
    return flightName(flight.description.toString(), flight.flightId);
}

} // namespace

HistoryEntry HistoryEntry::placement(const BarRecord &bar)
{
    return {QStringLiteral("Placement of ") + barName(bar),
            bar.startDay,
            {StoredChange::ofBar(std::nullopt, bar)}};
}

HistoryEntry HistoryEntry::barChange(const BarRecord &before, const BarRecord &after)
{
    // Only the length decides: 540-600 to 550-610 is a move, 540-600 to 540-615 a resize. A
    // changed gate alone is a move too.
    const bool resized = before.endTime - before.startTime != after.endTime - after.startTime;
    return {(resized ? QStringLiteral("Resize of ") : QStringLiteral("Move of ")) + barName(after),
            after.startDay,
            {StoredChange::ofBar(before, after)}};
}

HistoryEntry HistoryEntry::erase(const BarRecord &bar)
{
    return {QStringLiteral("Erase of ") + barName(bar),
            bar.startDay,
            {StoredChange::ofBar(bar, std::nullopt)}};
}

HistoryEntry HistoryEntry::newFlight(const FlightRecord &flight)
{
    return {QStringLiteral("New Flight ") + flightName(flight),
            flight.gateInDay.toInt(),
            {StoredChange::ofFlight(std::nullopt, flight)}};
}

HistoryEntry HistoryEntry::flightDeletion(const FlightRecord &flight)
{
    return {QStringLiteral("Deletion of ") + flightName(flight),
            flight.gateInDay.toInt(),
            {StoredChange::ofFlight(flight, std::nullopt)}};
}

HistoryEntry HistoryEntry::allocation(const QList<BarRecord> &bars, int day)
{
    HistoryEntry entry;
    entry.name = bars.size() == 1 ? QStringLiteral("Allocation of 1 Flight")
                                  : QStringLiteral("Allocation of %1 Flights").arg(bars.size());
    // The day is passed in, as an empty list of bars has none to offer.
    entry.day = day;
    entry.changes.reserve(bars.size());
    for (const BarRecord &bar : bars)
        entry.changes.append(StoredChange::ofBar(std::nullopt, bar));
    return entry;
}

void UndoHistory::record(HistoryEntry entry)
{
    m_undo.append(std::move(entry));
    // The undone entries describe rows as they were before this new change, so they must not be
    // made again on top of it.
    m_redo.clear();
    Q_EMIT changed();
}

void UndoHistory::undone()
{
    // Needs a non-empty undo list, since takeLast has no check of its own. Undoing B and then A
    // leaves the redo list as B, A, so A is made again first.
    m_redo.append(m_undo.takeLast());
    Q_EMIT changed();
}

void UndoHistory::redone()
{
    m_undo.append(m_redo.takeLast());
    Q_EMIT changed();
}

void UndoHistory::dropNextUndo()
{
    // The entry does not go to the redo list; the one before it becomes the next undo.
    m_undo.removeLast();
    Q_EMIT changed();
}

void UndoHistory::dropNextRedo()
{
    m_redo.removeLast();
    Q_EMIT changed();
}
