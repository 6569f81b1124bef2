#include "allocation/gateallocator_p.h"

#include <algorithm>
#include <climits>
#include <map>
#include <tuple>

// Two windows refilled together, exactly: of their own flights and the
// unplaced ones that fit either, the most both can hold. A flight that moves
// from one to the other makes room for one waiting, which no chain of single
// moves finds when each window holds several flights in its way.
namespace gateallocation {

// A partial refill of the two windows: where each is free from, how many
// flights it placed, the state before and what it did with its flight.
namespace {

// Where the plan holds fewer flights than this per window, windows hold one
// flight or none and a plan is a matching of flights to windows, which the
// chains already search.
constexpr double kPairsFlightsPerWindow = 0.5;
// How many partial refills all pairs may weigh in all, so that a large day
// stays quick.
constexpr long kPairsWork = 20000000;

} // namespace

struct Search::PairState
{
    int free1;
    int free2;
    int count;
    int parent;
    signed char action; // 0 left out, 1 into the first window, 2 into the second
};

struct Search::Pairs
{
    std::vector<int> flights;
    std::vector<char> fits1;
    std::vector<char> fits2;
    std::vector<PairState> states; // every layer, one after the other
    std::vector<PairState> next;
    std::vector<int> best2; // per count: the least free2 of the states kept so far
    std::vector<int> mark;  // per flight: the refill that last listed it
    std::vector<int> chosen1;
    std::vector<int> chosen2;
    int refill = 0;
    long work = 0;
};

bool Search::fitsWindow(int w, int f) const
{
    const Window &window = m_windows[w];
    return arrival(f) >= window.from && m_flights[f].departure <= window.to && takes(w, f);
}

bool Search::refillPair(int w1, int w2, Pairs &s)
{
    ++s.refill;
    s.flights.clear();
    for (int w : {w1, w2}) {
        for (const Slot &slot : m_placed[w]) {
            s.flights.push_back(slot.flight);
            s.mark[slot.flight] = s.refill;
        }
    }
    const int current = int(s.flights.size());
    for (int w : {w1, w2}) {
        if (m_groupOf[w] < 0)
            continue;
        for (int f : m_groups[m_groupOf[w]].items) {
            if (m_windowOf[f] < 0 && s.mark[f] != s.refill) {
                s.mark[f] = s.refill;
                s.flights.push_back(f);
            }
        }
    }
    if (int(s.flights.size()) == current)
        return false;
    std::sort(s.flights.begin(), s.flights.end(), [this](int x, int y) {
        return std::tie(m_flights[x].arrival, m_flights[x].departure, x) <
               std::tie(m_flights[y].arrival, m_flights[y].departure, y);
    });
    const int n = int(s.flights.size());
    s.fits1.resize(n);
    s.fits2.resize(n);
    for (int k = 0; k < n; ++k) {
        s.fits1[k] = fitsWindow(w1, s.flights[k]);
        s.fits2[k] = fitsWindow(w2, s.flights[k]);
    }
    s.states.clear();
    s.states.push_back({m_windows[w1].from, m_windows[w2].from, 0, -1, 0});
    std::size_t layer = 0; // where the last layer starts
    for (int k = 0; k < n; ++k) {
        const int f = s.flights[k];
        const int a = arrival(f);
        const int left = n - k; // flights still to decide, this one included
        // Freed before this arrival is free for every later flight too: such
        // states differ no more.
        s.next.clear();
        for (std::size_t i = layer; i < s.states.size(); ++i) {
            const PairState &st = s.states[i];
            if (st.count + left <= current)
                continue; // cannot place more than the windows hold now
            const int f1 = std::max(st.free1, a);
            const int f2 = std::max(st.free2, a);
            const int parent = int(i);
            s.next.push_back({f1, f2, st.count, parent, 0});
            if (s.fits1[k] && st.free1 <= a)
                s.next.push_back({heldIn(w1, f), f2, st.count + 1, parent, 1});
            if (s.fits2[k] && st.free2 <= a)
                s.next.push_back({f1, heldIn(w2, f), st.count + 1, parent, 2});
        }
        s.work += long(s.next.size());
        // Drop the states another one beats: free no later in both windows
        // with as many flights placed.
        std::sort(s.next.begin(), s.next.end(), [](const PairState &x, const PairState &y) {
            return std::tie(x.free1, x.free2, y.count) < std::tie(y.free1, y.free2, x.count);
        });
        int most = 0;
        for (const PairState &st : s.next)
            most = std::max(most, st.count);
        s.best2.assign(std::size_t(most) + 1, INT_MAX);
        layer = s.states.size();
        for (const PairState &st : s.next) {
            if (s.best2[st.count] <= st.free2)
                continue;
            for (int c = st.count; c >= 0 && s.best2[c] > st.free2; --c)
                s.best2[c] = st.free2;
            s.states.push_back(st);
        }
        if (layer == s.states.size())
            return false;
    }
    int bestState = -1;
    for (std::size_t i = layer; i < s.states.size(); ++i) {
        if (bestState < 0 || s.states[i].count > s.states[bestState].count)
            bestState = int(i);
    }
    if (bestState < 0 || s.states[bestState].count <= current)
        return false;
    s.chosen1.clear();
    s.chosen2.clear();
    for (int i = bestState, k = n - 1; k >= 0; --k) {
        const PairState &st = s.states[i];
        if (st.action == 1)
            s.chosen1.push_back(s.flights[k]);
        else if (st.action == 2)
            s.chosen2.push_back(s.flights[k]);
        i = st.parent;
    }
    for (int w : {w1, w2}) {
        while (!m_placed[w].empty())
            remove(m_placed[w].back().flight);
    }
    for (int f : s.chosen1)
        place(w1, f);
    for (int f : s.chosen2)
        place(w2, f);
    return true;
}

void Search::improveByPairs()
{
    Pairs s;
    s.mark.assign(m_flights.size(), 0);
    // Per window: the changes it has seen, so a pair is tried again only
    // after one of its windows changed.
    std::vector<int> version(m_windows.size(), 0);
    std::map<std::pair<int, int>, std::pair<int, int>> tried;
    // The pair (w1, w2) when w1 has a flight in f's way that fits w2.
    const auto tryFor = [&](int f) {
        for (int w1 : m_eligible[f]) {
            if (s.work > kPairsWork)
                return false;
            for (const Slot &slot : m_placed[w1]) {
                if (slot.arrival >= heldIn(w1, f) || slot.held <= arrival(f))
                    continue;
                for (int w2 : m_eligible[slot.flight]) {
                    if (w2 == w1)
                        continue;
                    const auto key = std::minmax(w1, w2);
                    const std::pair<int, int> now{version[key.first], version[key.second]};
                    const auto at = tried.find(key);
                    if (at != tried.end() && at->second == now)
                        continue;
                    tried[key] = now;
                    if (refillPair(w1, w2, s)) {
                        ++version[w1];
                        ++version[w2];
                        return true;
                    }
                }
            }
        }
        return false;
    };
    bool improved = true;
    while (improved) {
        improved = false;
        for (int f = 0; f < int(m_flights.size()); ++f) {
            while (m_windowOf[f] < 0 && tryFor(f))
                improved = true;
        }
    }
}

void Search::improveByPairsWhereItPays()
{
    // Without rules every window takes every flight that fits its time, and
    // the plans stay as they were before this step.
    if (!m_rulesPart || m_bestCount >= m_bound ||
        double(m_bestCount) < kPairsFlightsPerWindow * double(m_windows.size()))
        return;
    restoreBest();
    improveByPairs();
    improveByChains(kChainPasses);
    keepIfBetter();
    improveByShared();
    restoreBest();
    improveByPairs();
    improveByChains(kChainPasses);
    keepIfBetter();
    restoreBest();
}

// Alike windows of a group hold a set of flights exactly when no minute is
// held by more of them than there are windows: a flight may go in where one
// of them holds every minute of its stay that is full, which moves on in
// turn. The plan found is then dealt back to the windows.
struct Search::Shared
{
    std::vector<int> groupOf;              // per flight: its group, or -1
    std::vector<std::vector<int>> flights; // per group
    std::vector<std::vector<int>> load;    // per group: flights holding each minute
    std::vector<char> onPath;
    std::vector<int> seen; // per group: the attempt that last took a flight out
    int attempt = 0;
    int count = 0;
};

int Search::sharedGap(int g) const
{
    return m_windows[m_groups[g].windows.front()].gap;
}

void Search::sharedMove(Shared &s, int f, int g, int by) const
{
    const int from = arrival(f);
    const int to = m_flights[f].departure + sharedGap(g);
    for (int t = from; t < to; ++t)
        s.load[g][t] += by;
    if (by > 0) {
        s.flights[g].push_back(f);
        s.groupOf[f] = g;
        ++s.count;
    } else {
        auto &list = s.flights[g];
        list.erase(std::find(list.begin(), list.end(), f));
        s.groupOf[f] = -1;
        --s.count;
    }
}

bool Search::sharedChain(Shared &s, int f, int depth, int &budget) const
{
    if (--budget < 0)
        return false;
    // The groups f may join, each once.
    std::vector<int> groups;
    for (int w : m_eligible[f]) {
        const int g = m_groupOf[w];
        if (std::find(groups.begin(), groups.end(), g) == groups.end())
            groups.push_back(g);
    }
    std::vector<std::pair<int, int>> movable; // group, flight in the way
    for (int g : groups) {
        const int units = int(m_groups[g].windows.size());
        const int from = arrival(f);
        const int to = m_flights[f].departure + sharedGap(g);
        int first = -1;
        int last = -1;
        for (int t = from; t < to; ++t) {
            if (s.load[g][t] >= units) {
                if (first < 0)
                    first = t;
                last = t;
            }
        }
        if (first < 0) {
            sharedMove(s, f, g, 1);
            return true;
        }
        if (depth == 0 || s.seen[g] == s.attempt)
            continue;
        for (int r : s.flights[g]) {
            if (!s.onPath[r] && arrival(r) <= first && m_flights[r].departure + sharedGap(g) > last)
                movable.push_back({g, r});
        }
    }
    s.onPath[f] = 1;
    bool placed = false;
    for (const auto &[g, r] : movable) {
        if (budget < 0 || s.seen[g] == s.attempt)
            continue;
        s.seen[g] = s.attempt;
        sharedMove(s, r, g, -1);
        sharedMove(s, f, g, 1);
        if (sharedChain(s, r, depth - 1, budget)) {
            placed = true;
            break;
        }
        sharedMove(s, f, g, -1);
        sharedMove(s, r, g, 1);
    }
    s.onPath[f] = 0;
    return placed;
}

void Search::improveByShared()
{
    restoreBest();
    Shared s;
    s.groupOf.assign(m_flights.size(), -1);
    s.flights.resize(m_groups.size());
    s.load.resize(m_groups.size());
    s.seen.assign(m_groups.size(), 0);
    s.onPath.assign(m_flights.size(), 0);
    int widest = 0;
    for (const Window &w : m_windows)
        widest = std::max(widest, w.gap);
    for (std::size_t g = 0; g < m_groups.size(); ++g)
        s.load[g].assign(std::size_t(kDayMinutes + widest + 1), 0);
    for (int f = 0; f < int(m_flights.size()); ++f) {
        if (m_windowOf[f] >= 0)
            sharedMove(s, f, m_groupOf[m_windowOf[f]], 1);
    }
    const int before = s.count;
    for (int pass = 0; pass < kChainPasses; ++pass) {
        bool improved = false;
        for (int f = 0; f < int(m_flights.size()); ++f) {
            if (s.groupOf[f] >= 0 || m_eligible[f].empty())
                continue;
            int budget = 500;
            ++s.attempt;
            improved = sharedChain(s, f, kChainDepth, budget) || improved;
        }
        if (!improved)
            break;
    }
    if (s.count <= before)
        return;
    // Each group's flights dealt to its windows by arrival, each into the
    // window freed last before it arrives.
    clear();
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        std::vector<int> &list = s.flights[g];
        std::sort(list.begin(), list.end(), [this](int x, int y) {
            return std::tie(m_flights[x].arrival, m_flights[x].departure, x) <
                   std::tie(m_flights[y].arrival, m_flights[y].departure, y);
        });
        for (int f : list) {
            int best = -1;
            int bestFree = -1;
            for (int w : m_groups[g].windows) {
                const int free = m_placed[w].empty() ? m_windows[w].from : m_placed[w].back().held;
                if (free <= arrival(f) && free > bestFree) {
                    best = w;
                    bestFree = free;
                }
            }
            // No minute holds more of the group's flights than it has
            // windows, so one is always free; a flight left over would only
            // stay waiting.
            if (best >= 0)
                place(best, f);
        }
    }
    keepIfBetter();
}

} // namespace gateallocation
