#include "allocation/gateallocator_p.h"

#include <algorithm>
#include <numeric>
#include <tuple>

// The bounds on what any plan can place, which let the search stop early.
namespace gateallocation {

namespace {

std::vector<StoredSpan> merged(std::vector<StoredSpan> spans)
{
    std::sort(spans.begin(), spans.end(), [](const StoredSpan &x, const StoredSpan &y) {
        return std::tie(x.start, x.end) < std::tie(y.start, y.end);
    });
    std::vector<StoredSpan> out;
    for (const StoredSpan &s : spans) {
        if (!out.empty() && s.start <= out.back().end)
            out.back().end = std::max(out.back().end, s.end);
        else
            out.push_back(s);
    }
    return out;
}

// The free-gate-minute count over some of the gates, for the flights given
// (by position in flights); free gets the free gates at each minute, over
// `minutes` minutes.
int freeGateCount(const std::vector<const GateSpans *> &gates,
                  const std::vector<Candidate> &flights, std::vector<int> order, int minutes,
                  std::vector<int> &free)
{
    // Free gates at each minute, counting each stored bar with its gate's
    // gap after it: on one gate those stretches never overlap a proposed
    // bar's, which holds at least the least gap of the gates that take it.
    free.assign(minutes + 1, 0);
    free[0] = int(gates.size());
    for (const GateSpans *gate : gates) {
        std::vector<StoredSpan> held;
        for (const StoredSpan &s : gate->spans) {
            const int start = std::clamp(s.start, 0, minutes);
            const int end = std::clamp(s.end + gate->gap, 0, minutes);
            if (end > start)
                held.push_back({start, end});
        }
        for (const StoredSpan &s : merged(held)) {
            --free[s.start];
            ++free[s.end];
        }
    }
    std::partial_sum(free.begin(), free.end(), free.begin());
    // Earliest end of the held time first is the best order when only
    // counts matter: a flight kept out leaves room only for flights that
    // end later.
    const auto end = [&flights](int f) { return flights[f].departure + flights[f].leastGap; };
    std::stable_sort(order.begin(), order.end(), [&end](int x, int y) { return end(x) < end(y); });
    std::vector<int> left = free;
    int placed = 0;
    for (int f : order) {
        const auto first = left.begin() + flights[f].arrival;
        const auto last = left.begin() + end(f);
        if (*std::min_element(first, last) > 0) {
            std::for_each(first, last, [](int &n) { --n; });
            ++placed;
        }
    }
    return placed;
}

} // namespace

int minuteBound(const std::vector<GateSpans> &gates, const std::vector<Candidate> &flights,
                const Fits &fits, std::vector<int> *freeGates)
{
    int widestGap = 0;
    std::vector<int> classes; // the classes of rules the gates have
    for (const GateSpans &gate : gates) {
        widestGap = std::max(widestGap, gate.gap);
        classes.push_back(gate.rules);
    }
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    const int minutes = kDayMinutes + widestGap + 1;

    // A flight no gate takes is never placed, and holds no minute.
    const auto takenBy = [&](const std::vector<int> &rules) {
        std::vector<int> order;
        for (int f = 0; f < int(flights.size()); ++f) {
            if (std::any_of(rules.begin(), rules.end(),
                            [&](int r) { return fits(r, flights[f].traits); }))
                order.push_back(f);
        }
        return order;
    };
    std::vector<const GateSpans *> all;
    for (const GateSpans &gate : gates)
        all.push_back(&gate);
    std::vector<int> free;
    int bound = freeGateCount(all, flights, takenBy(classes), minutes, free);
    if (freeGates)
        *freeGates = free;
    if (classes.size() < 2)
        return bound;
    // Each placed flight lies on a gate of one class, among the flights that
    // class takes: the counts of the classes alone add up to a bound too,
    // which sees a flight only a few gates take.
    int sum = 0;
    for (std::size_t c = 0; c < classes.size() && sum < bound; ++c) {
        std::vector<const GateSpans *> ofClass;
        for (const GateSpans &gate : gates) {
            if (gate.rules == classes[c])
                ofClass.push_back(&gate);
        }
        sum += freeGateCount(ofClass, flights, takenBy({classes[c]}), minutes, free);
    }
    return std::min(bound, sum);
}

// The bound's other side: minutes ("stabs") such that every flight either
// holds one of them or is counted whole; each stab costs the free gates at
// its minute. The cheapest choice costs exactly the bound (the constraints
// of the free-gate-minute count form an interval matrix), and it tells
// which flights the bound counts whole. Returns, per flight, whether it
// holds no stab.
std::vector<char> cheapestStabs(const std::vector<int> &free, const std::vector<Candidate> &flights)
{
    if (free.empty())
        return {};
    const int minutes = int(free.size()) - 1;
    // Flights by the minute after their held time ends.
    std::vector<std::vector<int>> arrivalsEndingAt(minutes + 1);
    for (const Candidate &f : flights) {
        const int end = std::min(f.departure + f.leastGap, minutes);
        arrivalsEndingAt[end].push_back(f.arrival);
    }
    // cost[t + 1]: the cheapest choice up to a stab at minute t, with
    // cost[0] for "no stab yet"; from[t + 1] the stab before it.
    std::vector<long long> cost(minutes + 2, 0);
    std::vector<int> from(minutes + 2, -1);
    std::vector<int> byArrival(minutes + 1, 0); // flights ended by t, by arrival
    for (int t = 0; t <= minutes; ++t) {
        for (int a : arrivalsEndingAt[t])
            ++byArrival[a];
        // Flights between the stab at s and t, holding neither.
        long long between = 0;
        long long best = -1;
        int bestFrom = -1;
        for (int s = t - 1; s >= -1; --s) {
            between += byArrival[s + 1];
            const long long c = cost[s + 1] + between;
            if (best < 0 || c < best) {
                best = c;
                bestFrom = s;
            }
        }
        // At t == minutes the stab is only the end: it costs nothing.
        cost[t + 1] = best + (t < minutes ? free[t] : 0);
        from[t + 1] = bestFrom;
    }
    std::vector<int> stabsUpTo(minutes + 2, 0);
    std::vector<char> isStab(minutes + 1, 0);
    for (int t = from[minutes + 1]; t >= 0; t = from[t + 1])
        isStab[t] = 1;
    for (int t = 0; t <= minutes; ++t)
        stabsUpTo[t + 1] = stabsUpTo[t] + isStab[t];
    std::vector<char> out;
    out.reserve(flights.size());
    for (const Candidate &f : flights) {
        const int end = std::min(f.departure + f.leastGap, minutes);
        out.push_back(stabsUpTo[end] == stabsUpTo[f.arrival] ? 1 : 0);
    }
    return out;
}

} // namespace gateallocation
