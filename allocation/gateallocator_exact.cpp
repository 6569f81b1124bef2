#include "allocation/gateallocator_p.h"

#include <CbcEventHandler.hpp>
#include <CbcModel.hpp>
#include <CbcSolver.hpp>
#include <OsiClpSolverInterface.hpp>

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

// The day as an integer programme, solved by branch and cut (CBC), for the
// days where the moves stop short of the bound: a plan a few flights better
// can differ from the moves' plan in many flights at once, which no move
// reaches one step at a time, but which the solver's search over the whole
// day finds and proves.
namespace gateallocation {

namespace {

// Gates of one class of rules, one gap and the same stored bars are alike:
// one variable per flight stands for any of them, and at every moment as
// many flights as there are such gates may hold it. Their stays are dealt to
// the gates afterwards, as intervals to colours.
struct Kind
{
    int rules = 0;
    int gap = 0;
    std::vector<StoredSpan> spans;
    std::vector<int> gates; // positions in the day's gates
};

struct Variable
{
    int kind = 0;
    int flight = 0;
};

std::vector<Kind> kindsOf(const std::vector<GateSpans> &gates)
{
    std::vector<Kind> kinds;
    std::map<std::tuple<int, int, std::vector<std::pair<int, int>>>, std::size_t> index;
    for (std::size_t g = 0; g < gates.size(); ++g) {
        const GateSpans &gate = gates[g];
        std::vector<std::pair<int, int>> spans;
        for (const StoredSpan &s : gate.spans)
            spans.emplace_back(s.start, s.end);
        std::sort(spans.begin(), spans.end());
        const auto [at, added] =
            index.emplace(std::make_tuple(gate.rules, gate.gap, std::move(spans)), kinds.size());
        if (added)
            kinds.push_back({gate.rules, gate.gap, gate.spans, {}});
        kinds[at->second].gates.push_back(int(g));
    }
    return kinds;
}

// Whether the flight's stay keeps the gap to every stored bar of the kind.
bool freeOfStored(const Kind &kind, const Candidate &c)
{
    return std::none_of(kind.spans.begin(), kind.spans.end(), [&](const StoredSpan &s) {
        return s.start < c.departure + kind.gap && c.arrival < s.end + kind.gap;
    });
}

// The rows of one kind: at each arrival, the stays that hold it, where they
// are more than the kind's gates and not all held at the arrival before.
void addCapacityRows(const Kind &kind, const std::vector<Candidate> &flights,
                     const std::vector<Variable> &variables, const std::vector<int> &ofKind,
                     std::vector<std::vector<int>> &rows, std::vector<double> &limits)
{
    std::vector<int> byArrival = ofKind;
    std::sort(byArrival.begin(), byArrival.end(), [&](int x, int y) {
        return flights[variables[x].flight].arrival < flights[variables[y].flight].arrival;
    });
    const auto heldUntil = [&](int v) { return flights[variables[v].flight].departure + kind.gap; };
    std::vector<int> active;
    std::vector<int> last;
    for (std::size_t i = 0; i < byArrival.size();) {
        const int t = flights[variables[byArrival[i]].flight].arrival;
        std::erase_if(active, [&](int v) { return heldUntil(v) <= t; });
        for (; i < byArrival.size() && flights[variables[byArrival[i]].flight].arrival == t; ++i)
            active.push_back(byArrival[i]);
        if (active.size() <= kind.gates.size())
            continue;
        std::vector<int> holding = active;
        std::sort(holding.begin(), holding.end());
        if (std::includes(last.begin(), last.end(), holding.begin(), holding.end()))
            continue;
        rows.push_back(holding);
        limits.push_back(double(kind.gates.size()));
        last = std::move(holding);
    }
}

// Ends the solver's search between two nodes once the caller asks.
class StopWhenAsked : public CbcEventHandler
{
public:
    explicit StopWhenAsked(const std::atomic<bool> *stop)
        : m_stop(stop)
    {
    }
    CbcAction event(CbcEvent) override
    {
        return m_stop != nullptr && m_stop->load(std::memory_order_relaxed) ? stop : noAction;
    }
    CbcEventHandler *clone() const override { return new StopWhenAsked(*this); }

private:
    const std::atomic<bool> *m_stop;
};

int noCallBack(CbcModel *, int)
{
    return 0;
}

// The solver keeps state of its own between runs of its driver: one day at a
// time, whichever thread plans it.
std::mutex solverInUse;

} // namespace

bool improveExactly(const std::vector<int> &gateIds, const std::vector<GateSpans> &gates,
                    const std::vector<Candidate> &flights, const Fits &fits,
                    const ExactLimits &limits, const std::atomic<bool> *stop,
                    std::vector<int> &gateOf)
{
    const std::vector<Kind> kinds = kindsOf(gates);
    std::vector<Variable> variables;
    std::vector<std::vector<int>> ofKind(kinds.size());
    std::vector<std::vector<int>> ofFlight(flights.size());
    for (int f = 0; f < int(flights.size()); ++f) {
        for (int k = 0; k < int(kinds.size()); ++k) {
            if (!fits(kinds[std::size_t(k)].rules, flights[std::size_t(f)].traits) ||
                !freeOfStored(kinds[std::size_t(k)], flights[std::size_t(f)]))
                continue;
            ofKind[std::size_t(k)].push_back(int(variables.size()));
            ofFlight[std::size_t(f)].push_back(int(variables.size()));
            variables.push_back({k, f});
        }
    }
    if (variables.empty() || int(variables.size()) > limits.variables)
        return false;

    std::vector<std::vector<int>> rows;
    std::vector<double> rowLimits;
    for (const std::vector<int> &own : ofFlight) {
        if (own.size() > 1) {
            rows.push_back(own);
            rowLimits.push_back(1.0);
        }
    }
    for (std::size_t k = 0; k < kinds.size(); ++k)
        addCapacityRows(kinds[k], flights, variables, ofKind[k], rows, rowLimits);
    // Column by column, as the solver takes a model whole.
    std::vector<std::vector<int>> rowsOf(variables.size());
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int v : rows[std::size_t(r)])
            rowsOf[std::size_t(v)].push_back(r);
    }
    std::vector<CoinBigIndex> starts{0};
    std::vector<int> indices;
    for (const std::vector<int> &column : rowsOf) {
        indices.insert(indices.end(), column.begin(), column.end());
        starts.push_back(CoinBigIndex(indices.size()));
    }
    if (static_cast<long long>(indices.size()) > limits.entries)
        return false;
    const std::vector<double> ones(std::max(indices.size(), variables.size()), 1.0);
    const std::vector<double> lower(variables.size(), 0.0);
    const std::vector<double> rowLower(rows.size(), -1e30);

    const int placed =
        int(std::count_if(gateOf.begin(), gateOf.end(), [](int g) { return g >= 0; }));

    const std::lock_guard<std::mutex> oneAtATime(solverInUse);
    if (stop != nullptr && stop->load())
        return false;
    OsiClpSolverInterface lp;
    lp.loadProblem(int(variables.size()), int(rows.size()), starts.data(), indices.data(),
                   ones.data(), lower.data(), ones.data(), ones.data(), rowLower.data(),
                   rowLimits.data());
    for (int v = 0; v < int(variables.size()); ++v)
        lp.setInteger(v);
    lp.setObjSense(-1.0);
    CbcModel model(lp);
    CbcSolverUsefulData settings;
    settings.noPrinting_ = true;
    settings.useSignalHandler_ = false;
    CbcMain0(model, settings);
    const StopWhenAsked handler(stop);
    model.passInEventHandler(&handler);
    const QByteArray nodes = QByteArray::number(limits.nodes);
    const QByteArray seconds = QByteArray::number(limits.seconds);
    // Its preprocessing takes several times as long on these models as the
    // search it is meant to shorten; a start from the plan so far slowed the
    // search too, so it starts from nothing and the better plan is kept.
    // Its limit is the planner's wait, on the clock, not processor time.
    const char *arguments[] = {"allocate",     "-log",       "0",         "-preprocess", "off",
                               "-maxNodes",    nodes.data(), "-timeMode", "elapsed",     "-seconds",
                               seconds.data(), "-solve",     "-quit"};
    CbcMain1(int(std::size(arguments)), arguments, model, noCallBack, settings);
    const double *solution = model.bestSolution();
    if (solution == nullptr || model.getNumCols() != int(variables.size()))
        return false;

    // The chosen stays of each kind dealt to its gates by arrival: a gate is
    // free for a stay once the last stay dealt to it is held no longer.
    std::vector<int> proposed(flights.size(), -1);
    int count = 0;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        std::vector<int> chosen;
        for (int v : ofKind[k]) {
            if (solution[v] > 0.5)
                chosen.push_back(variables[std::size_t(v)].flight);
        }
        std::sort(chosen.begin(), chosen.end(), [&](int x, int y) {
            return std::tie(flights[std::size_t(x)].arrival, x) <
                   std::tie(flights[std::size_t(y)].arrival, y);
        });
        std::vector<int> freeFrom(kinds[k].gates.size(), 0);
        for (int f : chosen) {
            const Candidate &c = flights[std::size_t(f)];
            const auto gate = std::find_if(freeFrom.begin(), freeFrom.end(),
                                           [&c](int from) { return from <= c.arrival; });
            // A plan that breaks a row would be the solver's fault: the plan
            // so far stays.
            if (gate == freeFrom.end() || proposed[std::size_t(f)] >= 0)
                return false;
            *gate = c.departure + kinds[k].gap;
            proposed[std::size_t(f)] =
                gateIds[std::size_t(kinds[k].gates[std::size_t(gate - freeFrom.begin())])];
            ++count;
        }
    }
    if (count <= placed)
        return false;
    gateOf = std::move(proposed);
    return true;
}

} // namespace gateallocation
