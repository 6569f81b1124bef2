#include "allocation/gateallocator_p.h"

#include <climits>

// Local moves: an ejection chain makes room for an unplaced flight by moving
// the one flight in its way on, and so on; a window refilled whole takes the
// most flights it can.
namespace gateallocation {

namespace {

// How many steps one chain attempt may take, so a plan is always found
// quickly.
constexpr int kChainBudget = 500;

} // namespace

bool Search::chain(int f, int depth, int &budget)
{
    if (--budget < 0)
        return false;
    // One look at every window: the tightest free one, or else those where
    // a single flight is in the way and might move on.
    int best = -1;
    long long bestSlack = 0;
    const std::size_t mark = m_movable.size();
    for (int w : m_eligible[f]) {
        int other = -1;
        const int count = conflicts(w, f, 2, &other);
        if (count == 0) {
            const long long s = slack(w, f);
            if (best < 0 || s < bestSlack) {
                best = w;
                bestSlack = s;
            }
        } else if (count == 1 && best < 0 && depth > 0 && !m_onPath[other] &&
                   m_seen[w] != m_attempt) {
            m_movable.push_back({w, other});
        }
    }
    if (best >= 0) {
        m_movable.resize(mark);
        place(best, f);
        return true;
    }
    return chainThroughMovable(f, depth, budget, mark);
}

// Places f where the flight in its way moves on, trying the moves listed
// from mark on. A failed attempt leaves every window as it found it, so the
// moves listed stay possible.
bool Search::chainThroughMovable(int f, int depth, int &budget, std::size_t mark)
{
    bool placed = false;
    m_onPath[f] = 1;
    const std::size_t end = m_movable.size();
    for (std::size_t k = mark; k < end && !placed && budget >= 0; ++k) {
        const auto [w, other] = m_movable[k];
        // Within one attempt a window gives up a flight once at most, as in
        // the search for an augmenting path of a matching: the attempt stays
        // short however deep it goes.
        if (m_seen[w] == m_attempt)
            continue;
        m_seen[w] = m_attempt;
        remove(other);
        place(w, f);
        placed = chain(other, depth - 1, budget);
        if (!placed) {
            remove(f);
            place(w, other);
        }
    }
    m_onPath[f] = 0;
    m_movable.resize(mark);
    return placed;
}

void Search::improveByChains(int passes)
{
    for (int pass = 0; pass < passes; ++pass) {
        bool improved = false;
        for (int f = 0; f < int(m_flights.size()); ++f) {
            if (m_windowOf[f] >= 0 || m_eligible[f].empty())
                continue;
            int budget = kChainBudget;
            ++m_attempt;
            improved = chain(f, kChainDepth, budget) || improved;
        }
        if (!improved)
            break;
    }
}

void Search::improveByChainsAndRefills(int passes)
{
    improveByChains(passes);
    while (reoptimiseWindows())
        improveByChains(passes);
}

bool Search::reoptimiseWindows()
{
    // Earliest departure first holds the most flights one window can: where
    // its own flights and the unplaced ones allow more than it holds, it
    // takes them, and the flights it gives up may find room elsewhere.
    bool improved = false;
    std::vector<int> keep;
    for (const Group &group : m_groups) {
        for (int w : group.windows)
            improved = refillWindow(w, group.items, keep) || improved;
    }
    return improved;
}

// Refills w from items (its group's flights, by departure) that are its own
// or unplaced, when that holds more than it does now.
bool Search::refillWindow(int w, const std::vector<int> &items, std::vector<int> &keep)
{
    keep.clear();
    int last = INT_MIN;
    bool any = false;
    for (int f : items) {
        const int at = m_windowOf[f];
        if (at != w && at != -1)
            continue;
        any = any || at == -1;
        if (arrival(f) >= last) {
            keep.push_back(f);
            last = heldIn(w, f);
        }
    }
    if (!any || keep.size() <= m_placed[w].size())
        return false;
    std::vector<Slot> old = m_placed[w];
    for (const Slot &s : old)
        remove(s.flight);
    for (int f : keep)
        place(w, f);
    return true;
}

} // namespace gateallocation
