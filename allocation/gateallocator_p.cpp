#include "allocation/gateallocator_p.h"

#include <algorithm>
#include <numeric>
#include <tuple>

// The search's windows and flights, its moves of one flight, and the order
// of its steps; each step has a file of its own.
namespace gateallocation {

namespace {

// When the free-gate-minute bound is this close to the best plan, its proof
// is worth a second run of the relaxation.
constexpr double kCloseMinuteBound = 1.1;

} // namespace

void appendWindows(int gateId, std::vector<StoredSpan> bars, int gap, int rules,
                   std::vector<Window> &out)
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
            out.push_back({gateId, from, to, gap, rules});
        from = std::max(from, bar.end + gap);
    }
    if (kDayMinutes > from)
        out.push_back({gateId, from, kDayMinutes, gap, rules});
}

Search::Search(std::vector<Window> windows, std::vector<Candidate> flights, Fits fits)
    : m_windows(std::move(windows))
    , m_flights(std::move(flights))
    , m_fits(std::move(fits))
    , m_groupOf(m_windows.size(), -1)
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
    m_rulesPart = std::count(m_fits.table.begin(), m_fits.table.end(), 0) > 0 ||
                  std::any_of(m_windows.begin(), m_windows.end(),
                              [this](const Window &w) { return w.gap != m_windows.front().gap; });
    for (const Window &w : m_windows) {
        if (w.rules >= int(m_breadth.size()))
            m_breadth.resize(std::size_t(w.rules) + 1, -1);
        if (m_breadth[std::size_t(w.rules)] < 0)
            m_breadth[std::size_t(w.rules)] =
                std::count_if(m_flights.begin(), m_flights.end(),
                              [&](const Candidate &c) { return m_fits(w.rules, c.traits); });
    }
    std::vector<int> byStretch(m_windows.size());
    std::iota(byStretch.begin(), byStretch.end(), 0);
    const auto stretch = [this](int x) {
        const Window &w = m_windows[x];
        return std::tie(w.from, w.to, w.gap, w.rules);
    };
    std::stable_sort(byStretch.begin(), byStretch.end(),
                     [&stretch](int x, int y) { return stretch(x) < stretch(y); });

    for (std::size_t k = 0; k < byStretch.size();) {
        const int first = byStretch[k];
        const Window &w = m_windows[first];
        Group group;
        while (k < byStretch.size() && stretch(byStretch[k]) == stretch(first))
            group.windows.push_back(byStretch[k++]);
        auto it = std::lower_bound(byArrival.begin(), byArrival.end(), w.from,
                                   [this](int f, int from) { return arrival(f) < from; });
        for (; it != byArrival.end() && arrival(*it) < w.to; ++it) {
            if (m_flights[*it].departure <= w.to && takes(first, *it))
                group.items.push_back(*it);
        }
        if (group.items.empty())
            continue;
        for (int f : group.items)
            m_eligible[f].insert(m_eligible[f].end(), group.windows.begin(), group.windows.end());
        for (int w : group.windows)
            m_groupOf[w] = int(m_groups.size());
        std::sort(group.items.begin(), group.items.end(), [this](int x, int y) {
            return std::tie(m_flights[x].departure, m_flights[x].arrival, x) <
                   std::tie(m_flights[y].departure, m_flights[y].arrival, y);
        });
        group.pred.resize(group.items.size());
        for (std::size_t i = 0; i < group.items.size(); ++i) {
            const int a = arrival(group.items[i]);
            group.pred[i] =
                int(std::upper_bound(group.items.begin(), group.items.begin() + i, a,
                                     [this, first](int t, int f) { return t < heldIn(first, f); }) -
                    group.items.begin());
        }
        if (m_rulesPart && group.windows.size() > 1)
            prepareFlow(group, first);
        m_groups.push_back(std::move(group));
    }
    for (std::vector<int> &e : m_eligible)
        std::sort(e.begin(), e.end());
}

void Search::prepareFlow(Group &group, int w) const
{
    // The moments: the window's start, and every arrival and end of held
    // time of its items.
    std::vector<int> times{m_windows[w].from};
    for (int f : group.items) {
        times.push_back(arrival(f));
        times.push_back(m_flights[f].departure + m_windows[w].gap);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    const auto moment = [&times](int t) {
        return int(std::lower_bound(times.begin(), times.end(), t) - times.begin());
    };
    const int n = int(group.items.size());
    group.moments = int(times.size());
    group.from.resize(n);
    group.to.resize(n);
    group.startsFirst.assign(group.moments + 1, 0);
    group.endsFirst.assign(group.moments + 1, 0);
    for (int i = 0; i < n; ++i) {
        const int f = group.items[i];
        group.from[i] = moment(arrival(f));
        group.to[i] = moment(m_flights[f].departure + m_windows[w].gap);
        ++group.startsFirst[group.from[i] + 1];
        ++group.endsFirst[group.to[i] + 1];
    }
    std::vector<int> held(group.moments + 1, 0);
    for (int i = 0; i < n; ++i) {
        ++held[group.from[i]];
        --held[group.to[i]];
    }
    std::partial_sum(held.begin(), held.end(), held.begin());
    group.crowd = *std::max_element(held.begin(), held.end());
    std::partial_sum(group.startsFirst.begin(), group.startsFirst.end(), group.startsFirst.begin());
    std::partial_sum(group.endsFirst.begin(), group.endsFirst.end(), group.endsFirst.begin());
    group.startsAt.resize(n);
    group.endsAt.resize(n);
    std::vector<int> s(group.startsFirst.begin(), group.startsFirst.end() - 1);
    std::vector<int> e(group.endsFirst.begin(), group.endsFirst.end() - 1);
    for (int i = 0; i < n; ++i) {
        group.startsAt[s[group.from[i]]++] = i;
        group.endsAt[e[group.to[i]]++] = i;
    }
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
    int k = int(std::lower_bound(p.begin(), p.end(), heldIn(w, f),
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
    const int after = pos < int(p.size()) ? p[pos].arrival : m_windows[w].to + m_windows[w].gap;
    const long long left = arrival(f) - before;
    const long long right = after - heldIn(w, f);
    const long long ties = (long long)(m_flights.size()) + 1;
    const long long breadth = m_breadth[std::size_t(m_windows[w].rules)];
    if (!m_byLoss)
        return (left + right) * ties + breadth;
    // The later flights a window can no longer take once f is there arrive
    // in the free time before f and leave in the free time after it: the
    // product weighs that loss; the sum breaks its ties.
    return (left * right * 4096 + left + right) * ties + breadth;
}

void Search::tightenIn(int f, const std::vector<int> &windows, int &best,
                       long long &bestSlack) const
{
    for (int w : windows) {
        const Window &window = m_windows[w];
        if (arrival(f) < window.from || m_flights[f].departure > window.to || !takes(w, f) ||
            conflicts(w, f, 1, nullptr) > 0)
            continue;
        const long long s = slack(w, f);
        if (best < 0 || s < bestSlack) {
            best = w;
            bestSlack = s;
        }
    }
}

void Search::place(int w, int f)
{
    std::vector<Slot> &p = m_placed[w];
    p.insert(p.begin() + insertPos(w, f), Slot{arrival(f), heldIn(w, f), f});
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

void Search::restoreBest()
{
    clear();
    for (int f = 0; f < int(m_flights.size()); ++f) {
        if (m_best[f] >= 0)
            place(m_best[f], f);
    }
}

void Search::keepIfBetter()
{
    if (m_placedCount > m_bestCount) {
        m_bestCount = m_placedCount;
        m_best = m_windowOf;
    }
}

void Search::run(int knownBound, std::vector<int> freeGates)
{
    m_minuteBound = knownBound;
    m_bound = int(std::count_if(m_eligible.begin(), m_eligible.end(),
                                [](const std::vector<int> &e) { return !e.empty(); }));
    m_bound = std::min(m_bound, knownBound);
    startGreedily();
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
        relax(cheapestStabs(freeGates, m_flights), false);
    restoreBest();
    ruinAndRecreateWhereItPays();
    improveByPairsWhereItPays();
    tighten();
}

} // namespace gateallocation
