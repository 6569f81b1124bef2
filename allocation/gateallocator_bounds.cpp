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

} // namespace

int minuteBound(const std::vector<std::vector<StoredSpan>> &spansByGate,
                const std::vector<Candidate> &flights, int gap, std::vector<int> *freeGates)
{
    // Free gates at each minute, counting each stored bar with the gap after
    // it: on one gate those stretches never overlap a proposed bar's.
    const int minutes = kDayMinutes + gap + 1;
    std::vector<int> free(minutes + 1, 0);
    free[0] = int(spansByGate.size());
    for (const std::vector<StoredSpan> &gate : spansByGate) {
        std::vector<StoredSpan> held;
        for (const StoredSpan &s : gate) {
            const int start = std::clamp(s.start, 0, minutes);
            const int end = std::clamp(s.end + gap, 0, minutes);
            if (end > start)
                held.push_back({start, end});
        }
        for (const StoredSpan &s : merged(held)) {
            --free[s.start];
            ++free[s.end];
        }
    }
    std::partial_sum(free.begin(), free.end(), free.begin());
    if (freeGates)
        *freeGates = free;
    // Earliest departure first is the best order when only counts matter:
    // a flight kept out leaves room only for flights that end later.
    int placed = 0;
    for (const Candidate &f : flights) {
        const auto first = free.begin() + f.arrival;
        const auto last = free.begin() + f.departure + gap;
        if (*std::min_element(first, last) > 0) {
            std::for_each(first, last, [](int &n) { --n; });
            ++placed;
        }
    }
    return placed;
}

// The bound's other side: minutes ("stabs") such that every flight either
// holds one of them or is counted whole; each stab costs the free gates at
// its minute. The cheapest choice costs exactly the bound (the constraints
// of the free-gate-minute count form an interval matrix), and it tells
// which flights the bound counts whole. Returns, per flight, whether it
// holds no stab.
std::vector<char> cheapestStabs(const std::vector<int> &free, const std::vector<Candidate> &flights,
                                int gap)
{
    if (free.empty())
        return {};
    const int minutes = int(free.size()) - 1;
    // Flights by the minute after their held time ends.
    std::vector<std::vector<int>> arrivalsEndingAt(minutes + 1);
    for (const Candidate &f : flights) {
        const int end = std::min(f.departure + gap, minutes);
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
        const int end = std::min(f.departure + gap, minutes);
        out.push_back(stabsUpTo[end] == stabsUpTo[f.arrival] ? 1 : 0);
    }
    return out;
}

} // namespace gateallocation
