#include "session/historyentry.h"

namespace {

// The flight as a planner names it; its id when it has no description.
QString flightName(const QString &description, int flightId)
{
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

HistoryEntry barEntry(const StoredChange &change)
{
    const auto &before = change.barBefore;
    const auto &after = change.barAfter;
    if (!before)
        return {QStringLiteral("Placement of ") + barName(*after), after->startDay, {change}};
    if (!after)
        return {QStringLiteral("Erase of ") + barName(*before), before->startDay, {change}};
    const bool resized = before->endTime - before->startTime != after->endTime - after->startTime;
    return {(resized ? QStringLiteral("Resize of ") : QStringLiteral("Move of ")) + barName(*after),
            after->startDay,
            {change}};
}

HistoryEntry flightEntry(const StoredChange &change)
{
    if (!change.flightBefore) {
        const FlightRecord &flight = *change.flightAfter;
        return {
            QStringLiteral("New Flight ") + flightName(flight), flight.gateInDay.toInt(), {change}};
    }
    const FlightRecord &flight = *change.flightBefore;
    return {
        QStringLiteral("Deletion of ") + flightName(flight), flight.gateInDay.toInt(), {change}};
}

} // namespace

HistoryEntry HistoryEntry::of(const StoredChange &change)
{
    return change.subject == StoredChange::Subject::Bar ? barEntry(change) : flightEntry(change);
}

HistoryEntry HistoryEntry::allocation(const QList<StoredChange> &bars, int day)
{
    return {bars.size() == 1 ? QStringLiteral("Allocation of 1 Flight")
                             : QStringLiteral("Allocation of %1 Flights").arg(bars.size()),
            day, bars};
}
