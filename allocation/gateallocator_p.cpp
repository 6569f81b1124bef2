#include "allocation/gateallocator_p.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <random>
#include <tuple>

namespace gateallocation {

namespace {

// How far an ejection chain may move flights to make room for one more, and
// how many steps one attempt may take, so a plan is always found quickly;
// passes over the unplaced flights for the first plan and the last, and for
// each plan the relaxation suggests on the way.
constexpr int kChainDepth = 30;
constexpr int kChainBudget = 500;
constexpr int kChainPasses = 4;
constexpr int kChainPassesOnTheWay = 1;
// Ruin and recreate: how many windows one try clears at most, over how long
// a stretch, how far a flight taken out may chain; how many tries per
// flight (within the least and most), how many tries without a gain end it,
// and how much refilling work (flight-window pairs) it may do in all. A
// fixed seed: the same day always takes the same tries.
constexpr int kRuinWindows = 24;
constexpr int kRuinShortest = 60;
constexpr int kRuinLongest = 180;
constexpr int kRuinChainBudget = 40;
constexpr int kRuinPerFlight = 3;
constexpr int kRuinLeast = 200;
constexpr int kRuinMost = 8000;
constexpr int kRuinPatience = 1000;
constexpr long kRuinWork = 2000000;
constexpr double kRuinFlightsPerWindow = 0.5;
constexpr unsigned kRuinSeed = 20261215;

// The relaxation's rounds: each one prices every flight and lets every window
// choose its best set; every few rounds the choices are turned into a plan.
// Small days get more rounds, within about the same amount of work.
constexpr int kRelaxRounds = 150;
constexpr int kMaxRelaxRounds = 1000;
constexpr long kRelaxWork = 4000000; // flight-window pairs visited
constexpr int kPlanEvery = 12;
constexpr int kRoundsBeforeHalving = 15;
// Steps start large and keep part of the last direction, which damps the
// zigzag of plain subgradient steps.
constexpr double kFirstStep = 2.0;
constexpr double kKeepDirection = 0.9;
constexpr double kCloseMinuteBound = 1.1;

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

} // namespace

void appendWindows(int gateId, std::vector<StoredSpan> bars, int gap, std::vector<Window> &out)
{
    std::sort(bars.begin(), bars.end(), [](const StoredSpan &x, const StoredSpan &y) {
        return std::tie(x.start, x.end) < std::tie(y.start, y.end);
    });
    // A flight fits between two stored bars when it arrives gap minutes
    // after every earlier bar has ended and departs gap minutes before the
    // next one starts.
    int from = 0;
    for (const StoredSpan &bar : bars) {
        const int to = bar.start - gap;
        if (to > from)
            out.push_back({gateId, from, to});
        from = std::max(from, bar.end + gap);
    }
    if (kDayMinutes > from)
        out.push_back({gateId, from, kDayMinutes});
}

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

Search::Search(std::vector<Window> windows, std::vector<Candidate> flights, int gap)
    : m_windows(std::move(windows))
    , m_flights(std::move(flights))
    , m_gap(gap)
    , m_eligible(m_flights.size())
    , m_placed(m_windows.size())
    , m_windowOf(m_flights.size(), -1)
    , m_onPath(m_flights.size(), 0)
    , m_seen(m_windows.size(), 0)
{
    m_byArrival.resize(m_flights.size());
    std::iota(m_byArrival.begin(), m_byArrival.end(), 0);
    std::stable_sort(m_byArrival.begin(), m_byArrival.end(),
                     [this](int x, int y) { return arrival(x) < arrival(y); });
    const std::vector<int> &byArrival = m_byArrival;
    std::vector<int> byStretch(m_windows.size());
    std::iota(byStretch.begin(), byStretch.end(), 0);
    std::stable_sort(byStretch.begin(), byStretch.end(), [this](int x, int y) {
        return std::tie(m_windows[x].from, m_windows[x].to) <
               std::tie(m_windows[y].from, m_windows[y].to);
    });

    for (std::size_t k = 0; k < byStretch.size();) {
        const Window &w = m_windows[byStretch[k]];
        Group group;
        while (k < byStretch.size() && m_windows[byStretch[k]].from == w.from &&
               m_windows[byStretch[k]].to == w.to)
            group.windows.push_back(byStretch[k++]);
        auto it = std::lower_bound(byArrival.begin(), byArrival.end(), w.from,
                                   [this](int f, int from) { return arrival(f) < from; });
        for (; it != byArrival.end() && arrival(*it) < w.to; ++it) {
            if (m_flights[*it].departure <= w.to)
                group.items.push_back(*it);
        }
        if (group.items.empty())
            continue;
        for (int f : group.items)
            m_eligible[f].insert(m_eligible[f].end(), group.windows.begin(), group.windows.end());
        std::sort(group.items.begin(), group.items.end(), [this](int x, int y) {
            return std::tie(m_flights[x].departure, m_flights[x].arrival, x) <
                   std::tie(m_flights[y].departure, m_flights[y].arrival, y);
        });
        group.pred.resize(group.items.size());
        for (std::size_t i = 0; i < group.items.size(); ++i) {
            const int a = arrival(group.items[i]);
            group.pred[i] = int(std::upper_bound(group.items.begin(), group.items.begin() + i, a,
                                                 [this](int t, int f) { return t < held(f); }) -
                                group.items.begin());
        }
        m_groups.push_back(std::move(group));
    }
    for (std::vector<int> &e : m_eligible)
        std::sort(e.begin(), e.end());
}

int Search::insertPos(int w, int f) const
{
    const std::vector<Slot> &p = m_placed[w];
    return int(std::lower_bound(p.begin(), p.end(), arrival(f),
                                [](const Slot &s, int a) { return s.arrival < a; }) -
               p.begin());
}

int Search::conflicts(int w, int f, int limit, int *first) const
{
    // Placed flights are ordered and apart, so the ones in the way lie just
    // before the first that arrives after f has left.
    const std::vector<Slot> &p = m_placed[w];
    int k = int(std::lower_bound(p.begin(), p.end(), held(f),
                                 [](const Slot &s, int t) { return s.arrival < t; }) -
                p.begin());
    int count = 0;
    while (--k >= 0 && p[k].held > arrival(f)) {
        if (first)
            *first = p[k].flight;
        if (++count >= limit)
            break;
    }
    return count;
}

long long Search::slack(int w, int f) const
{
    const std::vector<Slot> &p = m_placed[w];
    const int pos = insertPos(w, f);
    const int before = pos > 0 ? p[pos - 1].held : m_windows[w].from;
    const int after = pos < int(p.size()) ? p[pos].arrival : m_windows[w].to + m_gap;
    const long long left = arrival(f) - before;
    const long long right = after - held(f);
    if (!m_byLoss)
        return left + right;
    // The later flights a window can no longer take once f is there arrive
    // in the free time before f and leave in the free time after it: the
    // product weighs that loss; the sum breaks its ties.
    return left * right * 4096 + left + right;
}

template <typename Windows>
void Search::tightenIn(int f, const Windows &windows, int &best, long long &bestSlack) const
{
    for (int w : windows) {
        const Window &window = m_windows[w];
        if (arrival(f) < window.from || m_flights[f].departure > window.to ||
            conflicts(w, f, 1, nullptr) > 0)
            continue;
        const long long s = slack(w, f);
        if (best < 0 || s < bestSlack) {
            best = w;
            bestSlack = s;
        }
    }
}

int Search::tightestFree(int f) const
{
    int best = -1;
    long long bestSlack = 0;
    tightenIn(f, m_eligible[f], best, bestSlack);
    return best;
}

void Search::place(int w, int f)
{
    std::vector<Slot> &p = m_placed[w];
    p.insert(p.begin() + insertPos(w, f), Slot{arrival(f), held(f), f});
    m_windowOf[f] = w;
    if (m_logging)
        m_log.push_back({f, w});
    ++m_placedCount;
}

void Search::remove(int f)
{
    std::vector<Slot> &p = m_placed[m_windowOf[f]];
    p.erase(std::find_if(p.begin(), p.end(), [f](const Slot &s) { return s.flight == f; }));
    if (m_logging)
        m_log.push_back({f, -m_windowOf[f] - 1});
    m_windowOf[f] = -1;
    --m_placedCount;
}

void Search::clear()
{
    for (std::vector<Slot> &p : m_placed)
        p.clear();
    std::fill(m_windowOf.begin(), m_windowOf.end(), -1);
    m_placedCount = 0;
}

void Search::greedyFill()
{
    // By departure, each into the window where it fits most tightly: with
    // gates free all day this places the most flights there can be.
    for (int f = 0; f < int(m_flights.size()); ++f) {
        if (m_windowOf[f] >= 0)
            continue;
        const int w = tightestFree(f);
        if (w >= 0)
            place(w, f);
    }
}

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
    // A failed attempt leaves every window as it found it, so the moves
    // listed stay possible.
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

bool Search::reoptimiseWindows()
{
    // Earliest departure first holds the most flights one window can: where
    // its own flights and the unplaced ones allow more than it holds, it
    // takes them, and the flights it gives up may find room elsewhere.
    bool improved = false;
    std::vector<int> keep;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const Group &group = m_groups[g];
        for (int w : group.windows) {
            keep.clear();
            int last = INT_MIN;
            bool any = false;
            for (int f : group.items) {
                const int at = m_windowOf[f];
                if (at != w && at != -1)
                    continue;
                any = any || at == -1;
                if (arrival(f) >= last) {
                    keep.push_back(f);
                    last = held(f);
                }
            }
            if (!any || keep.size() <= m_placed[w].size())
                continue;
            std::vector<Slot> old = m_placed[w];
            for (const Slot &s : old)
                remove(s.flight);
            for (int f : keep)
                place(w, f);
            improved = true;
        }
    }
    return improved;
}

void Search::restoreBest()
{
    clear();
    for (int f = 0; f < int(m_flights.size()); ++f) {
        if (m_best[f] >= 0)
            place(m_best[f], f);
    }
}

void Search::ruinAndRecreate(int iterations, int patience)
{
    restoreBest();
    if (m_placedCount >= m_bound)
        return;
    int first = kDayMinutes;
    int last = 0;
    int longest = 0;
    for (int f = 0; f < int(m_flights.size()); ++f) {
        first = std::min(first, arrival(f));
        last = std::max(last, held(f));
        longest = std::max(longest, held(f) - arrival(f));
    }
    std::mt19937 random(kRuinSeed);
    const auto below = [&random](int n) { return int(random() % unsigned(n)); };
    std::vector<int> candidates;
    std::vector<int> ruined;
    std::vector<int> removed;
    std::vector<int> mark(m_windows.size(), -1);
    const bool byLoss = m_byLoss;
    long work = 0; // flight-window pairs looked at while refilling
    for (int it = 0, lastGain = 0;
         it < iterations && it - lastGain < patience && work < kRuinWork && m_placedCount < m_bound;
         ++it) {
        const int before = m_placedCount;
        const int length = kRuinShortest + below(kRuinLongest - kRuinShortest + 1);
        const int from = first - length + below(last - first + length);
        const int to = from + length;
        m_byLoss = below(2) == 1;

        // The flights that overlap the stretch: the windows of those placed
        // may be cleared there, those not placed may take the room.
        candidates.clear();
        ruined.clear();
        auto k = std::lower_bound(m_byArrival.begin(), m_byArrival.end(), from - longest,
                                  [this](int f, int t) { return arrival(f) < t; });
        for (; k != m_byArrival.end() && arrival(*k) < to; ++k) {
            const int f = *k;
            const int w = m_windowOf[f];
            if (held(f) <= from || m_eligible[f].empty())
                continue;
            if (w < 0) {
                candidates.push_back(f);
            } else if (mark[w] != it) {
                mark[w] = it;
                ruined.push_back(w);
            }
        }
        if (ruined.empty())
            continue;
        const int count = std::min(int(ruined.size()), 1 + below(kRuinWindows));
        for (int i = 0; i < count; ++i)
            std::swap(ruined[i], ruined[i + below(int(ruined.size()) - i)]);
        ruined.resize(count);

        m_log.clear();
        m_logging = true;
        removed.clear();
        for (int w : ruined) {
            const std::vector<Slot> &p = m_placed[w];
            for (std::size_t i = p.size(); i-- > 0;) {
                if (p[i].arrival < to && p[i].held > from) {
                    const int f = p[i].flight;
                    remove(f);
                    removed.push_back(f);
                    candidates.push_back(f);
                }
            }
        }
        // Refilled by departure, each into the cleared window where it fits
        // most tightly; a flight taken out that finds no room there looks
        // for one elsewhere.
        std::sort(candidates.begin(), candidates.end());
        for (int f : candidates) {
            int best = -1;
            long long bestSlack = 0;
            work += long(ruined.size());
            tightenIn(f, ruined, best, bestSlack);
            if (best >= 0)
                place(best, f);
        }
        std::sort(removed.begin(), removed.end());
        for (int f : removed) {
            if (m_windowOf[f] >= 0)
                continue;
            int budget = kRuinChainBudget;
            ++m_attempt;
            chain(f, kChainDepth, budget);
        }
        m_logging = false;

        if (m_placedCount > before) {
            lastGain = it;
        } else if (m_placedCount < before) {
            for (std::size_t i = m_log.size(); i-- > 0;) {
                const auto [f, w] = m_log[i];
                if (w >= 0)
                    remove(f);
                else
                    place(-w - 1, f);
            }
        }
    }
    m_byLoss = byLoss;
    keepIfBetter();
}

void Search::tighten()
{
    // The same flights, each moved where it now fits most tightly.
    for (int f = 0; f < int(m_flights.size()); ++f) {
        if (m_windowOf[f] < 0)
            continue;
        remove(f);
        place(tightestFree(f), f);
    }
}

void Search::keepIfBetter()
{
    if (m_placedCount > m_bestCount) {
        m_bestCount = m_placedCount;
        m_best = m_windowOf;
    }
}

void Search::relax(const std::vector<char> &startPrices, bool makePlans)
{
    // Lagrangian relaxation: each flight gets a price between 0 and 1; every
    // window then takes the set of non-overlapping flights worth most at
    // 1 - price each, as if no other window could take them. The prices plus
    // what the windows take bound every plan from above; moving prices
    // against the flights taken twice or not at all tightens the bound, and
    // the windows' choices, made consistent, are plans of their own.
    const int n = int(m_flights.size());
    std::vector<double> price(n, 0.0);
    // A flight that fits no window is never taken: its price stays 0.
    for (int f = 0; f < int(startPrices.size()) && f < n; ++f)
        price[f] = startPrices[f] && !m_eligible[f].empty() ? 1.0 : 0.0;
    std::vector<int> taken(n);
    std::vector<double> best;
    std::vector<char> take;
    std::vector<std::vector<int>> chosen(m_groups.size());
    std::vector<std::vector<int>> wantedBy(n);
    double lowest = INFINITY;
    double step = kFirstStep;
    std::vector<double> dir(n, 0.0);
    int sinceLower = 0;
    long pairs = 1;
    std::size_t largest = 0;
    for (const Group &group : m_groups) {
        pairs += long(group.items.size());
        largest = std::max(largest, group.items.size());
    }
    best.assign(largest + 1, 0.0); // best[0] stays 0: nothing taken yet
    take.assign(largest + 1, 0);
    const int rounds =
        int(std::clamp(kRelaxWork / pairs, long(kRelaxRounds), long(kMaxRelaxRounds)));
    for (int round = 0; round < rounds && step > 1e-6; ++round) {
        std::fill(taken.begin(), taken.end(), 0);
        double value = std::accumulate(price.begin(), price.end(), 0.0);
        // The windows' choices are kept only when a plan is made of them.
        const bool planRound = makePlans && round % kPlanEvery == kPlanEvery - 1;
        for (std::size_t g = 0; g < m_groups.size(); ++g) {
            const Group &group = m_groups[g];
            const std::size_t m = group.items.size();
            const int *items = group.items.data();
            const int *pred = group.pred.data();
            for (std::size_t i = 0; i < m; ++i) {
                const double with = best[pred[i]] + (1.0 - price[items[i]]);
                const bool taken = with > best[i] + 1e-12;
                best[i + 1] = taken ? with : best[i];
                take[i + 1] = taken;
            }
            const int copies = int(group.windows.size());
            value += best[m] * double(copies);
            if (planRound)
                chosen[g].clear();
            for (std::size_t i = m; i > 0;) {
                if (take[i]) {
                    if (planRound)
                        chosen[g].push_back(items[i - 1]);
                    taken[items[i - 1]] += copies;
                    i = pred[i - 1];
                } else {
                    --i;
                }
            }
        }
        if (value < lowest - 1e-9) {
            lowest = value;
            sinceLower = 0;
            // A sum of at most a few thousand terms of at most 1 each: far
            // closer to the exact value than the margin taken here.
            m_bound = std::min(m_bound, int(std::floor(lowest + 1e-6)));
        } else if (++sinceLower >= kRoundsBeforeHalving) {
            step /= 2;
            sinceLower = 0;
        }
        if (m_bound <= m_bestCount)
            return; // no plan places more than the best one found

        if (planRound) {
            // The windows' choices as a plan: each flight, by departure, into
            // the tightest of the windows that chose it, then the rest.
            clear();
            for (std::vector<int> &w : wantedBy)
                w.clear();
            for (std::size_t g = 0; g < m_groups.size(); ++g) {
                for (int f : chosen[g])
                    wantedBy[f].push_back(int(g));
            }
            for (int f = 0; f < n; ++f) {
                int tightest = -1;
                long long tightestSlack = 0;
                for (int g : wantedBy[f])
                    tightenIn(f, m_groups[g].windows, tightest, tightestSlack);
                if (tightest >= 0)
                    place(tightest, f);
            }
            greedyFill();
            improveByChains(kChainPassesOnTheWay);
            while (reoptimiseWindows())
                improveByChains(kChainPassesOnTheWay);
            keepIfBetter();
            if (m_bound <= m_bestCount)
                return;
        }

        double norm = 0;
        for (int f = 0; f < n; ++f) {
            dir[f] = m_eligible[f].empty() ? 0.0 : double(1 - taken[f]) + kKeepDirection * dir[f];
            if ((price[f] <= 0 && dir[f] > 0) || (price[f] >= 1 && dir[f] < 0))
                dir[f] = 0;
            norm += dir[f] * dir[f];
        }
        if (norm == 0)
            return;
        const double move = step * (value - double(m_bestCount)) / norm;
        for (int f = 0; f < n; ++f)
            price[f] = std::clamp(price[f] - move * dir[f], 0.0, 1.0);
    }
}

void Search::run(int knownBound, std::vector<int> freeGates)
{
    m_minuteBound = knownBound;
    m_bound = int(std::count_if(m_eligible.begin(), m_eligible.end(),
                                [](const std::vector<int> &e) { return !e.empty(); }));
    m_bound = std::min(m_bound, knownBound);
    greedyFill();
    improveByChains(kChainPasses);
    while (reoptimiseWindows())
        improveByChains(kChainPasses);
    keepIfBetter();
    if (m_bestCount < m_bound) {
        // A second first plan that weighs what each fit costs later flights;
        // the better of the two rules guides the rest of the search.
        const int bySum = m_bestCount;
        clear();
        m_byLoss = true;
        greedyFill();
        improveByChains(kChainPasses);
        keepIfBetter();
        m_byLoss = m_bestCount > bySum;
    }
    if (m_bestCount < m_bound) {
        relax({}, true);
        restoreBest();
        improveByChains(kChainPasses);
        keepIfBetter();
    }
    // When the free-gate-minute bound is close to the plans, the flights its
    // proof counts whole (priced 1, the others 0) are a start near the
    // relaxation's best, often nearer than the prices of 0 the first run
    // starts from: a second run from there, for the bound alone.
    if (m_bestCount < m_bound && !freeGates.empty() &&
        double(m_minuteBound) <= kCloseMinuteBound * double(m_bestCount))
        relax(cheapestStabs(freeGates, m_flights, m_gap), false);
    // Where the windows hold a flight or none, as between the dense stored
    // bars of a busy airport, a plan is a matching of flights to windows,
    // which the chains already search; refilling stretches of windows pays
    // where they hold several flights each.
    restoreBest();
    if (double(m_bestCount) >= kRuinFlightsPerWindow * double(m_windows.size())) {
        const int n = int(m_flights.size());
        ruinAndRecreate(std::clamp(n * kRuinPerFlight, kRuinLeast, kRuinMost), kRuinPatience);
    }
    tighten();
}

} // namespace gateallocation
