/*
 * Turns stored changes into undo steps, each holding a menu name, a day and the changes
 * themselves. HistoryEntry::of picks a builder by the change's subject, and the builder tells the
 * kind of step from which of the before and after sides is present. The builders dereference the
 * remaining side unchecked, so a change must hold at least one side of its own subject.
 */
#include "session/historyentry.h"

namespace {

// The flight as a planner names it; its id when it has no description.
QString flightName(const QString &description, int flightId)
{
    // A description of blanks only becomes empty here, so it too falls back to the id, as in
    // "Flight 12".
    const QString name = description.simplified();
    return name.isEmpty() ? QStringLiteral("Flight %1").arg(flightId) : name;
}

QString barName(const BarWithFlight &stored)
{
    return flightName(stored.flight.description.value_or(QString()), stored.bar.flightId);
}

QString flightName(const Flight &flight)
{
    return flightName(flight.description.value_or(QString()), flight.flightId);
}

HistoryEntry barEntry(const StoredChange &change)
{
    const auto &before = change.barBefore;
    const auto &after = change.barAfter;
    if (!before)
        return {QStringLiteral("Placement of ") + barName(*after), after->bar.startDay, {change}};
    if (!after)
        return {QStringLiteral("Erase of ") + barName(*before), before->bar.startDay, {change}};
    const Bar &from = before->bar;
    const Bar &to = after->bar;
    // Only the length decides: 600-660 to 630-690 is a move, 600-660 to 600-690 a resize, even if
    // the gate changed as well.
    const bool resized = from.endTime - from.startTime != to.endTime - to.startTime;
    return {(resized ? QStringLiteral("Resize of ") : QStringLiteral("Move of ")) + barName(*after),
            to.startDay,
            {change}};
}

HistoryEntry flightEntry(const StoredChange &change)
{
    if (!change.flightBefore) {
        const Flight &flight = *change.flightAfter;
        return {QStringLiteral("New Flight ") + flightName(flight),
                flight.gateInDay.value_or(0),
                {change}};
    }
    const Flight &flight = *change.flightBefore;
    return {QStringLiteral("Deletion of ") + flightName(flight),
            flight.gateInDay.value_or(0),
            {change}};
}

// A gate's change belongs to no day; it is made on the one shown.
HistoryEntry gateEntry(const StoredChange &change, int shownDay)
{
    const auto &before = change.gateBefore;
    const auto &after = change.gateAfter;
    const auto name = [](const GateRow &gate) -> QString {
        // Only the first letter is raised; an empty text stays empty.
        const QString text = StoredChange::gateName(gate);
        return text.left(1).toUpper() + text.mid(1);
    };
    if (!before)
        return {QStringLiteral("New ") + name(*after), shownDay, {change}};
    if (!after)
        return {QStringLiteral("Removal of ") + name(*before), shownDay, {change}};
    // A renamed gate is listed under its old name, whereas a changed bar takes its name from the
    // after side.
    return {QStringLiteral("Change of ") + name(*before), shownDay, {change}};
}

} // namespace

HistoryEntry HistoryEntry::of(const StoredChange &change, int shownDay)
{
    switch (change.subject) {
    case StoredChange::Subject::Bar:
        return barEntry(change);
    case StoredChange::Subject::Flight:
        return flightEntry(change);
    case StoredChange::Subject::Gate:
        break;
    }
    return gateEntry(change, shownDay);
}

HistoryEntry HistoryEntry::allocation(const QList<StoredChange> &bars, int day)
{
    // The order of the changes is kept, since PlanSession reports an undo by walking them last
    // first.
    return {bars.size() == 1 ? QStringLiteral("Allocation of 1 Flight")
                             : QStringLiteral("Allocation of %1 Flights").arg(bars.size()),
            day, bars};
}
