#pragma once

#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

// The search behind GateAllocator. Gates matter only through their free
// stretches ("windows"): a flight fits a window when it lies inside it whole
// and the gate's rules take it, and the flights in one window must keep the
// gate's gap between them. So the plan is a choice of
// window per flight.
namespace gateallocation {

// The minutes of a day; the last bar ends at the latest here.
constexpr int kDayMinutes = 1440;

// How far an ejection chain may move flights to make room for one more, and
// how many passes over the unplaced flights the first plans and the last
// take.
constexpr int kChainDepth = 30;
constexpr int kChainPasses = 4;

// A free stretch of a gate between its stored bars (its gap included): a
// flight fits when it arrives at `from` or later, departs at `to` or earlier
// and the gate's rules take it.
struct Window
{
    int gateId = 0;
    int from = 0;
    int to = 0;
    int gap = 0;   // the gate's least time between two bars
    int rules = 0; // the gate's class of rules (see Fits)
};

struct Candidate
{
    int arrival = 0;
    int departure = 0;
    int traits = 0;   // the flight's class of traits (see Fits)
    int leastGap = 0; // the least gap of the gates that take it
};

// Which flights the gates' rules let on which gates. Gates of equal rules
// form a class, and so do flights of equal traits: a day has few of each,
// so the table stays small however many gates and flights there are. With
// no rules there is one class of each and everything fits.
struct Fits
{
    int traitClasses = 1;
    std::vector<char> table{1}; // by class of rules, then class of traits

    bool operator()(int rules, int traits) const
    {
        return table[std::size_t(rules) * std::size_t(traitClasses) + std::size_t(traits)] != 0;
    }
};

struct StoredSpan
{
    int start = 0;
    int end = 0;
};

// A gate as the bounds see it: its stored bars, its gap, its class of rules.
struct GateSpans
{
    std::vector<StoredSpan> spans;
    int gap = 0;
    int rules = 0;
};

// The windows of one gate between its stored bars, in time order.
void appendWindows(int gateId, std::vector<StoredSpan> bars, int gap, int rules,
                   std::vector<Window> &out);

// The most of the flights that fit when only the number of free gates at
// each minute counts; every bar, stored or not, is taken with its gate's gap
// after it (a proposed one with the least gap of the gates that take it).
// Where the gates differ in their rules, also no more than each class of
// gates could take of the flights it takes, summed.
// freeGates, when given, gets the free gates of every class at each minute.
int minuteBound(const std::vector<GateSpans> &gates, const std::vector<Candidate> &flights,
                const Fits &fits, std::vector<int> *freeGates = nullptr);

// The proof behind the free-gate-minute count over all gates, given its
// free gates at each minute: per flight, whether that count takes it whole
// rather than at one of the minutes it holds.
std::vector<char> cheapestStabs(const std::vector<int> &free,
                                const std::vector<Candidate> &flights);

// How much the exact step may spend on a day: a model of more variables
// or entries is not solved (the solver's first steps on it would take
// minutes, and cannot be stopped), and the solver stops after so many nodes
// of its search or so many seconds, with the best plan it has.
struct ExactLimits
{
    int variables = 0;
    long long entries = 0;
    int nodes = 0;
    double seconds = 0;
};

// The day as an integer programme, started from gateOf (per flight, the id
// of its gate or -1) and solved by branch and cut
// (gateallocator_exact.cpp): gateOf takes the solver's plan when it places
// more; false when it does not. stop, when given and set, ends the search
// early.
bool improveExactly(const std::vector<int> &gateIds, const std::vector<GateSpans> &gates,
                    const std::vector<Candidate> &flights, const Fits &fits,
                    const ExactLimits &limits, const std::atomic<bool> *stop,
                    std::vector<int> &gateOf);

// Chooses a window for each flight. Flights are given in the order the search
// takes them first: by departure, then arrival, then flight id.
class Search
{
public:
    Search(std::vector<Window> windows, std::vector<Candidate> flights, Fits fits);

    // knownBound: a bound found otherwise; the search stops on reaching it.
    // freeGates: the free gates at each minute behind knownBound, if that
    // is the free-gate-minute bound; its proof can start the relaxation.
    void run(int knownBound, std::vector<int> freeGates = {});

    // The window of the flight, or -1 when it stays unplaced.
    int windowOf(int flight) const { return m_windowOf[flight]; }
    const Window &window(int index) const { return m_windows[index]; }
    // True when some window could hold the flight if it were alone.
    bool fitsAlone(int flight) const { return !m_eligible[flight].empty(); }
    // No choice of windows places more flights than this.
    int bound() const { return m_bound; }

private:
    // Windows of the same stretch take the same flights; the relaxation
    // solves them once.
    struct Group
    {
        std::vector<int> windows; // of one stretch, gap and class of rules
        std::vector<int> items;   // flights that fit, by held end, then arrival
        std::vector<int> pred;    // per item: how many items end by its arrival
        // Where rules part the gates and the group has several windows: the
        // items as arcs between the moments of the day they start and end
        // at (numbered in time order), for the flow that chooses for all
        // windows at once.
        std::vector<int> from, to; // per item: its moments
        int moments = 0;
        int crowd = 0;                          // the most items that hold one moment
        std::vector<int> startsAt, startsFirst; // items by the moment they start
        std::vector<int> endsAt, endsFirst;     // items by the moment they end
    };
    // The most valuable flights that the group's windows hold together, at
    // the weights given per item (only those above 0 count): a flow of one
    // unit per window along the day, each item an arc it may take.
    struct Flow
    {
        std::vector<double> distance; // per moment
        std::vector<int> via;         // per moment: how the shortest way came
        std::vector<int> onChain;     // per moment: the units from it to the next
        std::vector<char> used;       // per item: its arc carries a unit
    };
    void prepareFlow(Group &group, int w) const;
    static double chooseForAll(const Group &group, const std::vector<double> &weight, Flow &flow,
                               std::vector<int> &chosen);

    int arrival(int f) const { return m_flights[f].arrival; }
    // The end of the time the flight keeps a gate of window w: departure
    // plus the gate's gap.
    int heldIn(int w, int f) const { return m_flights[f].departure + m_windows[w].gap; }
    // The least of those over the gates that take it.
    int held(int f) const { return m_flights[f].departure + m_flights[f].leastGap; }
    // Whether the rules of window w's gate take the flight.
    bool takes(int w, int f) const { return m_fits(m_windows[w].rules, m_flights[f].traits); }

    int insertPos(int w, int f) const;
    // The flights of w in the way of f, counted up to limit; *first gets one.
    int conflicts(int w, int f, int limit, int *first) const;
    // How badly f would fit in w: the free minutes left before and after it
    // (their sum, or with m_byLoss their product first).
    long long slack(int w, int f) const;
    int tightestFree(int f) const;
    // Of windows, the one that f fits whole and free most tightly, when it
    // is tighter than best (bestSlack): the first of equals stays.
    void tightenIn(int f, const std::vector<int> &windows, int &best, long long &bestSlack) const;
    void place(int w, int f);
    void remove(int f);
    void clear();
    void restoreBest();
    void keepIfBetter();

    // The greedy start (gateallocator_greedy.cpp): the first plans, each
    // flight into the window it fits most tightly, and the last tightening.
    void startGreedily();
    void greedyFill();
    void tighten();

    // Local moves (gateallocator_chains.cpp): ejection chains that make
    // room for an unplaced flight, and windows refilled whole.
    bool chain(int f, int depth, int &budget);
    bool chainThroughMovable(int f, int depth, int &budget, std::size_t mark);
    void improveByChains(int passes);
    void improveByChainsAndRefills(int passes);
    // Each window refilled from its own and the unplaced flights when that
    // holds more; true when some window gained.
    bool reoptimiseWindows();
    bool refillWindow(int w, const std::vector<int> &items, std::vector<int> &keep);

    // Pairs of windows refilled together exactly (gateallocator_pairs.cpp).
    struct PairState;
    struct Pairs;
    bool fitsWindow(int w, int f) const;
    bool refillPair(int w1, int w2, Pairs &s);
    void improveByPairs();
    void improveByPairsWhereItPays();
    // Groups of alike windows searched as one (gateallocator_pairs.cpp).
    struct Shared;
    int sharedGap(int g) const;
    void sharedMove(Shared &s, int f, int g, int by) const;
    bool sharedChain(Shared &s, int f, int depth, int &budget) const;
    void improveByShared();

    // Ruin and recreate (gateallocator_ruin.cpp): clears a few windows over
    // a stretch of the day and refills them; keeps the result unless it
    // places fewer. Stops after `patience` tries without a gain.
    struct Ruin;
    void ruinAndRecreateWhereItPays();
    void ruinAndRecreate(int iterations, int patience);
    bool ruinAndRecreateOnce(Ruin &ruin, int attempt);
    bool chooseWindowsToClear(Ruin &ruin, int attempt, int from, int to);
    void clearStretch(Ruin &ruin, int from, int to);
    void refillCleared(Ruin &ruin);
    void undoLoggedMoves();

    // The relaxation (gateallocator_relax.cpp), which lowers the bound and
    // suggests plans on the way. startPrices: per flight 1 or 0, or empty
    // for all 0; makePlans: turn the windows' choices into plans on the
    // way, or only lower the bound.
    struct Relaxation;
    void relax(const std::vector<char> &startPrices, bool makePlans);
    int startRelaxation(Relaxation &r, const std::vector<char> &startPrices) const;
    double chooseInWindows(Relaxation &r, bool keepChoices) const;
    void lowerBound(Relaxation &r, double value);
    void planFromChoices(Relaxation &r);
    bool movePrices(Relaxation &r, double value) const;

    std::vector<Window> m_windows;
    std::vector<Candidate> m_flights;
    Fits m_fits;
    // Per class of rules: how many of the flights it takes. Between equally
    // tight fits the gate that takes fewer is chosen, keeping the others for
    // flights only they take.
    std::vector<long long> m_breadth;
    // Whether some gate refuses some flight or the gates' gaps differ.
    bool m_rulesPart = false;
    std::vector<Group> m_groups;
    std::vector<int> m_groupOf;               // per window: its group, or -1 when no flight fits it
    std::vector<std::vector<int>> m_eligible; // per flight: windows it fits alone
    // A placed flight, with its times at hand for the searches.
    struct Slot
    {
        int arrival;
        int held;
        int flight;
    };
    std::vector<std::vector<Slot>> m_placed; // per window: flights by arrival
    std::vector<int> m_windowOf;
    std::vector<char> m_onPath;
    std::vector<int> m_seen; // per window: the chain attempt that last moved a flight out
    int m_attempt = 0;
    bool m_byLoss = false;
    std::vector<std::pair<int, int>> m_movable; // chains' stack: window, flight in the way
    int m_placedCount = 0;
    std::vector<int> m_byArrival; // flights by arrival
    // While logging, every place and remove, so a try can be undone: the
    // flight and its window, or -window - 1 for a flight taken out.
    bool m_logging = false;
    std::vector<std::pair<int, int>> m_log;
    std::vector<int> m_best;
    int m_bestCount = -1;
    int m_bound = 0;
    int m_minuteBound = 0; // the bound run() was given
};

} // namespace gateallocation
