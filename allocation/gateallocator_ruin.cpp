#include "allocation/gateallocator_p.h"

#include <algorithm>
#include <random>

// Ruin and recreate: clears a few windows over a stretch of the day and
// refills them, keeping the result unless it places fewer. It pays where
// windows hold several flights each.
namespace gateallocation {

namespace {

// How many windows one try clears at most, over how long a stretch, how far
// a flight taken out may chain; how many tries per flight (within the least
// and most), how many tries without a gain end it, and how much refilling
// work (flight-window pairs) it may do in all. A fixed seed: the same day
// always takes the same tries.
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

} // namespace

// What the tries share: the dice, the span of the day's flights, and the
// lists each try fills, kept so that a try allocates nothing.
struct Search::Ruin
{
    std::mt19937 random{kRuinSeed};
    int first = kDayMinutes;     // the earliest arrival
    int last = 0;                // the latest end of a held time, at the widest gap
    int longest = 0;             // the longest held time, at the widest gap
    std::vector<int> candidates; // flights that may take the cleared room
    std::vector<int> ruined;     // the windows cleared
    std::vector<int> removed;    // the flights taken out of them
    std::vector<int> mark;       // per window: the try that last listed it
    long work = 0;               // flight-window pairs looked at while refilling

    int below(int n) { return int(random() % unsigned(n)); }
};

void Search::ruinAndRecreateWhereItPays()
{
    // Where the windows hold a flight or none, as between the dense stored
    // bars of a busy airport, a plan is a matching of flights to windows,
    // which the chains already search; refilling stretches of windows pays
    // where they hold several flights each.
    if (double(m_bestCount) >= kRuinFlightsPerWindow * double(m_windows.size())) {
        const int n = int(m_flights.size());
        ruinAndRecreate(std::clamp(n * kRuinPerFlight, kRuinLeast, kRuinMost), kRuinPatience);
    }
}

void Search::ruinAndRecreate(int iterations, int patience)
{
    restoreBest();
    if (m_placedCount >= m_bound)
        return;
    Ruin ruin;
    ruin.mark.assign(m_windows.size(), -1);
    int widestGap = 0;
    for (const Window &w : m_windows)
        widestGap = std::max(widestGap, w.gap);
    for (int f = 0; f < int(m_flights.size()); ++f) {
        const int end = m_flights[f].departure + widestGap;
        ruin.first = std::min(ruin.first, arrival(f));
        ruin.last = std::max(ruin.last, end);
        ruin.longest = std::max(ruin.longest, end - arrival(f));
    }
    const bool byLoss = m_byLoss;
    for (int it = 0, lastGain = 0; it < iterations && it - lastGain < patience &&
                                   ruin.work < kRuinWork && m_placedCount < m_bound;
         ++it) {
        if (ruinAndRecreateOnce(ruin, it))
            lastGain = it;
    }
    m_byLoss = byLoss;
    keepIfBetter();
}

// One try over a stretch of the day chosen at random, with a fit rule
// chosen at random; true when it placed more.
bool Search::ruinAndRecreateOnce(Ruin &ruin, int attempt)
{
    const int before = m_placedCount;
    const int length = kRuinShortest + ruin.below(kRuinLongest - kRuinShortest + 1);
    const int from = ruin.first - length + ruin.below(ruin.last - ruin.first + length);
    const int to = from + length;
    m_byLoss = ruin.below(2) == 1;
    if (!chooseWindowsToClear(ruin, attempt, from, to))
        return false;
    m_log.clear();
    m_logging = true;
    clearStretch(ruin, from, to);
    refillCleared(ruin);
    m_logging = false;
    if (m_placedCount > before)
        return true;
    if (m_placedCount < before)
        undoLoggedMoves();
    return false;
}

// The flights that overlap the stretch: the windows of those placed may be
// cleared there, those not placed may take the room. A few of those windows
// are chosen at random; false when there are none.
bool Search::chooseWindowsToClear(Ruin &ruin, int attempt, int from, int to)
{
    ruin.candidates.clear();
    ruin.ruined.clear();
    auto k = std::lower_bound(m_byArrival.begin(), m_byArrival.end(), from - ruin.longest,
                              [this](int f, int t) { return arrival(f) < t; });
    for (; k != m_byArrival.end() && arrival(*k) < to; ++k) {
        const int f = *k;
        const int w = m_windowOf[f];
        if ((w >= 0 ? heldIn(w, f) : held(f)) <= from || m_eligible[f].empty())
            continue;
        if (w < 0) {
            ruin.candidates.push_back(f);
        } else if (ruin.mark[w] != attempt) {
            ruin.mark[w] = attempt;
            ruin.ruined.push_back(w);
        }
    }
    if (ruin.ruined.empty())
        return false;
    std::vector<int> &ruined = ruin.ruined;
    const int count = std::min(int(ruined.size()), 1 + ruin.below(kRuinWindows));
    for (int i = 0; i < count; ++i)
        std::swap(ruined[i], ruined[i + ruin.below(int(ruined.size()) - i)]);
    ruined.resize(count);
    return true;
}

// Takes the flights over the stretch out of the chosen windows; they become
// candidates for the room too.
void Search::clearStretch(Ruin &ruin, int from, int to)
{
    ruin.removed.clear();
    for (int w : ruin.ruined) {
        const std::vector<Slot> &p = m_placed[w];
        for (std::size_t i = p.size(); i-- > 0;) {
            if (p[i].arrival < to && p[i].held > from) {
                const int f = p[i].flight;
                remove(f);
                ruin.removed.push_back(f);
                ruin.candidates.push_back(f);
            }
        }
    }
}

// Refilled by departure, each into the cleared window where it fits most
// tightly; a flight taken out that finds no room there looks for one
// elsewhere.
void Search::refillCleared(Ruin &ruin)
{
    std::sort(ruin.candidates.begin(), ruin.candidates.end());
    for (int f : ruin.candidates) {
        int best = -1;
        long long bestSlack = 0;
        ruin.work += long(ruin.ruined.size());
        tightenIn(f, ruin.ruined, best, bestSlack);
        if (best >= 0)
            place(best, f);
    }
    std::sort(ruin.removed.begin(), ruin.removed.end());
    for (int f : ruin.removed) {
        if (m_windowOf[f] >= 0)
            continue;
        int budget = kRuinChainBudget;
        ++m_attempt;
        chain(f, kChainDepth, budget);
    }
}

// Puts back every place and remove logged since the try began, last first.
void Search::undoLoggedMoves()
{
    for (std::size_t i = m_log.size(); i-- > 0;) {
        const auto [f, w] = m_log[i];
        if (w >= 0)
            remove(f);
        else
            place(-w - 1, f);
    }
}

} // namespace gateallocation
