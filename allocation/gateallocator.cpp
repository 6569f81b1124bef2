#include "allocation/gateallocator.h"

#include "allocation/gateallocator_p.h"
#include "texts/clocktext.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

using namespace gateallocation;

namespace {

QString span(int arrival, int departure)
{
    return clocktext::shortText(arrival) + QStringLiteral(" to ") + clocktext::shortText(departure);
}

QString withGap(QString reason, int gap)
{
    if (gap > 0)
        reason += QStringLiteral(" with %1 minutes between bars").arg(gap);
    return reason;
}

// Why the flight cannot be placed on the day whatever the gates hold; empty
// when its times allow a bar.
QString timesReason(const AllocationFlight &f, int day)
{
    if (!f.arrivalDay || !f.arrivalMinute || !f.departureDay || !f.departureMinute)
        return QStringLiteral("has no arrival or departure time");
    const auto isMinute = [](int m) { return m >= 0 && m < kDayMinutes; };
    if (!isMinute(*f.arrivalMinute) || !isMinute(*f.departureMinute))
        return QStringLiteral("its times are not times of the day");
    if (*f.arrivalDay != day)
        return QStringLiteral("arrives on another day");
    if (*f.departureDay > day)
        return QStringLiteral("stays past midnight");
    if (*f.departureDay < day || *f.departureMinute <= *f.arrivalMinute)
        return QStringLiteral("departs before it arrives");
    return {};
}

// The stored bars of each gate, gates by id, so the plan does not depend on
// the order of the rows.
std::map<int, std::vector<StoredSpan>> storedSpansByGate(const AllocationInput &input)
{
    std::map<int, std::vector<StoredSpan>> spans;
    for (const AllocationRow &row : input.rows) {
        if (!row.heading)
            spans[row.gateId];
    }
    for (const AllocationBar &bar : input.bars) {
        const auto gate = spans.find(bar.gateId);
        // A bar stored with its end before its start holds at least the
        // time between the two, as the overlap test of the database sees it.
        if (gate != spans.end())
            gate->second.push_back({std::min(bar.start, bar.end), std::max(bar.start, bar.end)});
    }
    return spans;
}

// The input positions of the flights that may get a bar, in the order the
// search takes them first: by departure, then arrival, then flight id.
// reasons gets why each of the others may not.
std::vector<int> flightsToPlace(const AllocationInput &input, QList<QString> &reasons)
{
    std::vector<int> order;
    std::set<int> seen;
    for (int i = 0; i < input.flights.size(); ++i) {
        const AllocationFlight &f = input.flights.at(i);
        if (!seen.insert(f.flightId).second)
            reasons[i] = QStringLiteral("listed twice");
        else
            reasons[i] = timesReason(f, input.day);
        if (reasons[i].isEmpty())
            order.push_back(i);
    }
    const auto key = [&input](int i) {
        const AllocationFlight &f = input.flights.at(i);
        return std::make_tuple(*f.departureMinute, *f.arrivalMinute, f.flightId);
    };
    std::sort(order.begin(), order.end(), [&key](int x, int y) { return key(x) < key(y); });
    return order;
}

// Why the search left the k-th flight it took without a gate.
QString unplacedReason(const Search &search, int k, const Candidate &c, int gap)
{
    if (!search.fitsAlone(k))
        return withGap(QStringLiteral("no gate free from ") + span(c.arrival, c.departure), gap);
    return withGap(QStringLiteral("the gates free from ") + span(c.arrival, c.departure) +
                       QStringLiteral(" went to other flights"),
                   gap);
}

} // namespace

AllocationPlan GateAllocator::allocate(const AllocationInput &input)
{
    const int gap = std::clamp(input.gapMinutes, 0, kDayMinutes);
    std::vector<Window> windows;
    std::vector<std::vector<StoredSpan>> spansByGate;
    for (const auto &[gateId, gateSpans] : storedSpansByGate(input)) {
        appendWindows(gateId, gateSpans, gap, windows);
        spansByGate.push_back(gateSpans);
    }

    AllocationPlan plan;
    QList<QString> reasons(input.flights.size());
    const std::vector<int> order = flightsToPlace(input, reasons);
    std::vector<Candidate> candidates;
    for (int i : order) {
        const AllocationFlight &f = input.flights.at(i);
        candidates.push_back({*f.arrivalMinute, *f.departureMinute});
    }

    std::vector<int> freeGates;
    plan.minuteBound = minuteBound(spansByGate, candidates, gap, &freeGates);
    Search search(std::move(windows), candidates, gap);
    search.run(plan.minuteBound, std::move(freeGates));
    plan.upperBound = search.bound();

    for (int k = 0; k < int(order.size()); ++k) {
        const AllocationFlight &f = input.flights.at(order[k]);
        const Candidate &c = candidates[k];
        const int w = search.windowOf(k);
        if (w >= 0)
            plan.placements.append({f.flightId, search.window(w).gateId, c.arrival, c.departure});
        else
            reasons[order[k]] = unplacedReason(search, k, c, gap);
    }
    std::sort(plan.placements.begin(), plan.placements.end(),
              [](const Placement &x, const Placement &y) {
                  return std::tie(x.start, x.flightId) < std::tie(y.start, y.flightId);
              });
    for (int i = 0; i < input.flights.size(); ++i) {
        if (!reasons.at(i).isEmpty())
            plan.unplaced.append({input.flights.at(i).flightId, reasons.at(i)});
    }
    return plan;
}
