#include "session/historyentry.h"

namespace {

// The flight as a planner names it; its id when it has no description.
QString flightName(const QString &description, int flightId)
{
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
