#include "allocation/gateallocator_p.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// The relaxation, which lowers the bound and suggests plans on the way.
namespace gateallocation {

namespace {

// Passes over the unplaced flights for each plan the relaxation suggests.
constexpr int kChainPassesOnTheWay = 1;
// The relaxation's rounds: each one prices every flight and lets every window
// choose its best set; every few rounds the choices are turned into a plan.
// Small days get more rounds, within about the same amount of work.
constexpr int kRelaxRounds = 150;
constexpr int kMaxRelaxRounds = 1000;
constexpr long kRelaxWork = 4000000; // flight-window pairs visited
constexpr int kPlanEvery = 12;
// Where rules part the gates, the windows' choices agree less often, and
// turning them into plans more often finds the best one sooner.
constexpr int kPlanEveryUnderRules = 8;
constexpr int kRoundsBeforeHalving = 15;
// Steps start large and keep part of the last direction, which damps the
// zigzag of plain subgradient steps.
constexpr double kFirstStep = 2.0;
constexpr double kKeepDirection = 0.9;

} // namespace

// What the rounds carry from one to the next, and the lists each fills.
struct Search::Relaxation
{
    std::vector<double> price; // per flight, between 0 and 1
    std::vector<int> taken;    // per flight: how many windows took it this round
    std::vector<double> dir;   // per flight: the direction its price moves in
    std::vector<double> best;  // per item of a group: the most the items before are worth
    std::vector<char> take;    // per item: whether that most takes it
    std::vector<std::vector<int>> chosen;   // per group: the flights taken, on plan rounds
    std::vector<std::vector<int>> wantedBy; // per flight: the groups that took it
    Flow flow;                              // for groups of several windows, under rules
    std::vector<double> weight;             // per item of such a group
    std::vector<int> picked;
    double lowest = INFINITY;
    double step = kFirstStep;
    int sinceLower = 0;
};

void Search::relax(const std::vector<char> &startPrices, bool makePlans)
{
    // Lagrangian relaxation: each flight gets a price between 0 and 1; every
    // window then takes the set of non-overlapping flights worth most at
    // 1 - price each, as if no other window could take them. The prices plus
    // what the windows take bound every plan from above; moving prices
    // against the flights taken twice or not at all tightens the bound, and
    // the windows' choices, made consistent, are plans of their own.
    Relaxation r;
    const int rounds = startRelaxation(r, startPrices);
    for (int round = 0; round < rounds && r.step > 1e-6; ++round) {
        // The windows' choices are kept only when a plan is made of them.
        const int every = m_rulesPart ? kPlanEveryUnderRules : kPlanEvery;
        const bool planRound = makePlans && round % every == every - 1;
        const double value = chooseInWindows(r, planRound);
        lowerBound(r, value);
        if (m_bound <= m_bestCount)
            return; // no plan places more than the best one found
        if (planRound) {
            planFromChoices(r);
            if (m_bound <= m_bestCount)
                return;
        }
        if (!movePrices(r, value))
            return;
    }
}

// Sets the first prices and sizes the lists; returns how many rounds to run.
int Search::startRelaxation(Relaxation &r, const std::vector<char> &startPrices) const
{
    const int n = int(m_flights.size());
    r.price.assign(n, 0.0);
    // A flight that fits no window is never taken: its price stays 0.
    for (int f = 0; f < int(startPrices.size()) && f < n; ++f)
        r.price[f] = startPrices[f] && !m_eligible[f].empty() ? 1.0 : 0.0;
    r.taken.assign(n, 0);
    r.dir.assign(n, 0.0);
    r.chosen.resize(m_groups.size());
    r.wantedBy.resize(n);
    long pairs = 1;
    std::size_t largest = 0;
    for (const Group &group : m_groups) {
        // A flow for several windows costs about one pass per window.
        pairs += long(group.items.size()) * (group.moments > 0 ? long(group.windows.size()) : 1);
        largest = std::max(largest, group.items.size());
    }
    r.best.assign(largest + 1, 0.0); // best[0] stays 0: nothing taken yet
    r.take.assign(largest + 1, 0);
    return int(std::clamp(kRelaxWork / pairs, long(kRelaxRounds), long(kMaxRelaxRounds)));
}

// Every window takes its set worth most at the prices; returns the bound
// they give: the prices plus what the windows take. With keepChoices the
// sets are kept for a plan.
double Search::chooseInWindows(Relaxation &r, bool keepChoices) const
{
    std::fill(r.taken.begin(), r.taken.end(), 0);
    double value = std::accumulate(r.price.begin(), r.price.end(), 0.0);
    double *best = r.best.data();
    char *take = r.take.data();
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const Group &group = m_groups[g];
        if (group.moments > 0) {
            // Several alike windows choose together, each flight once.
            r.weight.resize(group.items.size());
            for (std::size_t i = 0; i < group.items.size(); ++i)
                r.weight[i] = 1.0 - r.price[group.items[i]];
            value += chooseForAll(group, r.weight, r.flow, r.picked);
            for (int f : r.picked)
                ++r.taken[f];
            if (keepChoices)
                r.chosen[g] = r.picked;
            continue;
        }
        const std::size_t m = group.items.size();
        const int *items = group.items.data();
        const int *pred = group.pred.data();
        for (std::size_t i = 0; i < m; ++i) {
            const double with = best[pred[i]] + (1.0 - r.price[items[i]]);
            const bool takes = with > best[i] + 1e-12;
            best[i + 1] = takes ? with : best[i];
            take[i + 1] = takes;
        }
        const int copies = int(group.windows.size());
        value += best[m] * double(copies);
        if (keepChoices)
            r.chosen[g].clear();
        for (std::size_t i = m; i > 0;) {
            if (take[i]) {
                if (keepChoices)
                    r.chosen[g].push_back(items[i - 1]);
                r.taken[items[i - 1]] += copies;
                i = pred[i - 1];
            } else {
                --i;
            }
        }
    }
    return value;
}

// Takes a lower value as the bound; after rounds without one, halves the
// step.
void Search::lowerBound(Relaxation &r, double value)
{
    if (value < r.lowest - 1e-9) {
        r.lowest = value;
        r.sinceLower = 0;
        // A sum of at most a few thousand terms of at most 1 each: far
        // closer to the exact value than the margin taken here.
        m_bound = std::min(m_bound, int(std::floor(r.lowest + 1e-6)));
    } else if (++r.sinceLower >= kRoundsBeforeHalving) {
        r.step /= 2;
        r.sinceLower = 0;
    }
}

// The windows' choices as a plan: each flight, by departure, into the
// tightest of the windows that chose it, then the rest.
void Search::planFromChoices(Relaxation &r)
{
    clear();
    for (std::vector<int> &w : r.wantedBy)
        w.clear();
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        for (int f : r.chosen[g])
            r.wantedBy[f].push_back(int(g));
    }
    for (int f = 0; f < int(m_flights.size()); ++f) {
        int tightest = -1;
        long long tightestSlack = 0;
        for (int g : r.wantedBy[f])
            tightenIn(f, m_groups[g].windows, tightest, tightestSlack);
        if (tightest >= 0)
            place(tightest, f);
    }
    greedyFill();
    improveByChainsAndRefills(kChainPassesOnTheWay);
    keepIfBetter();
}

// Moves the prices against the flights taken twice or not at all, keeping
// part of the last direction; false when no price can move.
bool Search::movePrices(Relaxation &r, double value) const
{
    const int n = int(m_flights.size());
    double norm = 0;
    for (int f = 0; f < n; ++f) {
        r.dir[f] = m_eligible[f].empty() ? 0.0 : double(1 - r.taken[f]) + kKeepDirection * r.dir[f];
        if ((r.price[f] <= 0 && r.dir[f] > 0) || (r.price[f] >= 1 && r.dir[f] < 0))
            r.dir[f] = 0;
        norm += r.dir[f] * r.dir[f];
    }
    if (norm == 0)
        return false;
    const double move = r.step * (value - double(m_bestCount)) / norm;
    for (int f = 0; f < n; ++f)
        r.price[f] = std::clamp(r.price[f] - move * r.dir[f], 0.0, 1.0);
    return true;
}

} // namespace gateallocation
