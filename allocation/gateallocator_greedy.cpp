#include "allocation/gateallocator_p.h"

// The greedy start: the first plans, each flight into the window it fits most
// tightly, and the same rule once more for the last plan.
namespace gateallocation {

void Search::startGreedily()
{
    greedyFill();
    improveByChainsAndRefills(kChainPasses);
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
}

int Search::tightestFree(int f) const
{
    int best = -1;
    long long bestSlack = 0;
    tightenIn(f, m_eligible[f], best, bestSlack);
    return best;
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

} // namespace gateallocation
