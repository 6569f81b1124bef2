#include "db/allocationday.h"

bool readAllocationDay(ScheduleStore &store, int day, AllocationDay &out)
{
    QList<GateRow> gates;
    QList<Bar> bars;
    QList<Flight> flights;
    QHash<int, FlightTraits> traits;
    if (!store.gates(gates) || !store.barSpansOfDay(day, bars) ||
        !store.unscheduledFlights(day, flights) || !store.flightTraitsOfDay(day, traits))
        return false;
    out = {};
    out.input.day = day;
    for (const GateRow &gate : gates) {
        out.input.rows.append({gate.gateId, false, gate.rules});
        out.gateNames.insert(gate.gateId, gate.description);
    }
    out.input.bars.reserve(bars.size());
    for (const Bar &bar : bars)
        out.input.bars.append({bar.gateId, bar.startTime, bar.endTime});
    for (const Flight &f : flights) {
        // A flight added between the two reads has no traits here: the
        // plan's own guard still refuses a bar its gate's rules do not take.
        out.input.flights.append({f.flightId, f.description.value_or(QString()), f.gateInDay,
                                  f.gateInTime, f.gateOutDay, f.gateOutTime,
                                  traits.value(f.flightId)});
        out.flights.insert(f.flightId, f);
    }
    return true;
}

QList<BarWithFlight> plannedBars(const AllocationPlan &plan, const AllocationDay &day)
{
    QList<BarWithFlight> bars;
    bars.reserve(plan.placements.size());
    for (const Placement &p : plan.placements) {
        BarWithFlight &planned = bars.emplaceBack();
        Bar &bar = planned.bar;
        bar.flightId = p.flightId;
        bar.gateId = p.gateId;
        bar.startDay = day.input.day;
        bar.startTime = p.start;
        bar.endDay = day.input.day;
        bar.endTime = p.end;
        // The flight as it was read, for the store to compare.
        planned.flight = day.flights[p.flightId];
    }
    return bars;
}
