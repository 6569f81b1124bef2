#include "db/allocationday.h"

bool readAllocationDay(ScheduleStore &store, int day, AllocationDay &out)
{
    QList<GateRow> gates;
    QList<BarSpan> bars;
    QList<ListedFlight> flights;
    if (!store.gates(gates) || !store.barSpansOfDay(day, bars) ||
        !store.unscheduledFlights(day, flights))
        return false;
    out = {};
    out.input.day = day;
    for (const GateRow &gate : gates) {
        out.input.rows.append({gate.gateId, false});
        out.gateNames.insert(gate.gateId, gate.description);
    }
    out.input.bars.reserve(bars.size());
    for (const BarSpan &bar : bars)
        out.input.bars.append({bar.gateId, bar.startTime, bar.endTime});
    for (const ListedFlight &f : flights) {
        out.input.flights.append(
            {f.flightId, f.description, f.gateInDay, f.gateInTime, f.gateOutDay, f.gateOutTime});
        out.flights.insert(f.flightId, f);
    }
    return true;
}

QList<PlannedBar> plannedBars(const AllocationPlan &plan, const AllocationDay &day)
{
    QList<PlannedBar> bars;
    bars.reserve(plan.placements.size());
    for (const Placement &p : plan.placements) {
        const ListedFlight &f = day.flights[p.flightId];
        // A placed flight has all four values: the allocator places no other.
        bars.append({{p.flightId, p.gateId, day.input.day, p.start, day.input.day, p.end},
                     f.gateInDay.value_or(0),
                     f.gateInTime.value_or(0),
                     f.gateOutDay.value_or(0),
                     f.gateOutTime.value_or(0),
                     f.description});
    }
    return bars;
}
