#include "allocation/gateallocator.h"

#include "allocation/gateallocator_p.h"
#include "texts/clocktext.h"

#include <QStringList>
#include <algorithm>
#include <bit>
#include <map>
#include <random>
#include <set>
#include <tuple>

using namespace gateallocation;

namespace {

QString span(int arrival, int departure)
{
    return clocktext::shortText(arrival) + QStringLiteral(" to ") + clocktext::shortText(departure);
}

QString withGap(QString reason, int gap)
{
    if (gap > 0)
        reason += QStringLiteral(" with %1 minutes between bars").arg(gap);
    return reason;
}

// Why the flight cannot be placed on the day whatever the gates hold; empty
// when its times allow a bar.
QString timesReason(const AllocationFlight &f, int day)
{
    if (!f.arrivalDay || !f.arrivalMinute || !f.departureDay || !f.departureMinute)
        return QStringLiteral("has no arrival or departure time");
    const auto isMinute = [](int m) { return m >= 0 && m < kDayMinutes; };
    if (!isMinute(*f.arrivalMinute) || !isMinute(*f.departureMinute))
        return QStringLiteral("its times are not times of the day");
    if (*f.arrivalDay != day)
        return QStringLiteral("arrives on another day");
    if (*f.departureDay > day)
        return QStringLiteral("stays past midnight");
    if (*f.departureDay < day || *f.departureMinute <= *f.arrivalMinute)
        return QStringLiteral("departs before it arrives");
    return {};
}

// A gate's rules as far as they decide which flights it takes: limits and
// kinds that take everything read as none, so equal gates share a class.
std::tuple<QString, QString, QString, QString> takingRules(const GateRules &rules)
{
    const auto kinds = [](const QString &k) { return k == u"DI" ? QString() : k; };
    return {rules.minSize == u"A" ? QString() : rules.minSize,
            rules.maxSize == u"F" ? QString() : rules.maxSize, kinds(rules.arrivals),
            kinds(rules.departures)};
}

std::tuple<QString, QString, QString> traitsKey(const FlightTraits &traits)
{
    return {traits.size, traits.arrivalKind, traits.departureKind};
}

// The gates by id, so the plan does not depend on the order of the rows,
// each with its stored bars, its gap (the larger of the day's gap and its
// buffer) and its class of rules; and the flights' classes of traits, with
// which class of gates takes which.
struct Gates
{
    std::vector<int> ids;
    std::vector<GateSpans> spans;
    std::vector<GateRules> rulesOfClass;
    std::vector<FlightTraits> traitsOfClass;
    Fits fits;
    int gap = 0; // the day's

    Gates(const AllocationInput &input, const std::vector<int> &order);
    int traitClass(const FlightTraits &traits) const
    {
        const auto at = m_traitClasses.find(traitsKey(traits));
        return at == m_traitClasses.end() ? -1 : at->second;
    }
    // The least gap of the gates that take a flight of the class.
    int leastGap(int traits) const;
    // Whether some gate takes flights of these traits.
    bool anyTakes(const FlightTraits &traits) const;
    // Whether some gate refuses some flight or the gates' gaps differ.
    bool rulesPart() const;
    // Whether a flight from arrival to departure would fit between the
    // stored bars of some gate that takes its class if only the day's gap
    // counted there.
    bool fitsWithoutBuffers(int traits, int arrival, int departure) const;

private:
    std::map<std::tuple<QString, QString, QString>, int> m_traitClasses;
};

Gates::Gates(const AllocationInput &input, const std::vector<int> &order)
    : gap(std::clamp(input.gapMinutes, 0, kDayMinutes))
{
    std::map<int, const AllocationRow *> rows;
    for (const AllocationRow &row : input.rows) {
        if (!row.heading)
            rows.emplace(row.gateId, &row);
    }
    std::map<std::tuple<QString, QString, QString, QString>, int> ruleClasses;
    for (const auto &[gateId, row] : rows) {
        const auto key = takingRules(row->rules);
        const auto [at, added] = ruleClasses.emplace(key, int(rulesOfClass.size()));
        if (added)
            rulesOfClass.push_back(row->rules);
        ids.push_back(gateId);
        const int buffer = std::clamp(row->rules.bufferMinutes, 0, kDayMinutes);
        spans.push_back({{}, std::max(gap, buffer), at->second});
    }
    std::map<int, std::size_t> position;
    for (std::size_t g = 0; g < ids.size(); ++g)
        position.emplace(ids[g], g);
    for (const AllocationBar &bar : input.bars) {
        const auto gate = position.find(bar.gateId);
        // A bar stored with its end before its start holds at least the
        // time between the two, as the overlap test of the database sees it.
        if (gate != position.end())
            spans[gate->second].spans.push_back(
                {std::min(bar.start, bar.end), std::max(bar.start, bar.end)});
    }
    for (GateSpans &gate : spans) {
        std::sort(gate.spans.begin(), gate.spans.end(),
                  [](const StoredSpan &x, const StoredSpan &y) {
                      return std::tie(x.start, x.end) < std::tie(y.start, y.end);
                  });
    }
    for (int i : order) {
        const FlightTraits &traits = input.flights.at(i).traits;
        if (m_traitClasses.emplace(traitsKey(traits), int(traitsOfClass.size())).second)
            traitsOfClass.push_back(traits);
    }
    fits.traitClasses = std::max<int>(1, int(traitsOfClass.size()));
    fits.table.assign(std::max<std::size_t>(1, rulesOfClass.size()) * fits.traitClasses, 0);
    for (std::size_t r = 0; r < rulesOfClass.size(); ++r) {
        for (std::size_t t = 0; t < traitsOfClass.size(); ++t)
            fits.table[r * fits.traitClasses + t] =
                gaterules::takes(rulesOfClass[r], traitsOfClass[t]) ? 1 : 0;
    }
}

int Gates::leastGap(int traits) const
{
    int least = -1;
    for (const GateSpans &gate : spans) {
        if (fits(gate.rules, traits) && (least < 0 || gate.gap < least))
            least = gate.gap;
    }
    return least < 0 ? gap : least;
}

bool Gates::rulesPart() const
{
    return std::count(fits.table.begin(), fits.table.end(), 0) > 0 ||
           std::any_of(spans.begin(), spans.end(),
                       [this](const GateSpans &g) { return g.gap != spans.front().gap; });
}

bool Gates::anyTakes(const FlightTraits &traits) const
{
    return std::any_of(rulesOfClass.begin(), rulesOfClass.end(),
                       [&traits](const GateRules &r) { return gaterules::takes(r, traits); });
}

bool Gates::fitsWithoutBuffers(int traits, int arrival, int departure) const
{
    for (const GateSpans &gate : spans) {
        // A gate that keeps only the day's gap refused the flight already.
        if (gate.gap <= gap || !fits(gate.rules, traits))
            continue;
        const bool free =
            std::none_of(gate.spans.begin(), gate.spans.end(), [&](const StoredSpan &s) {
                return s.start < departure + gap && arrival < s.end + gap;
            });
        if (free)
            return true;
    }
    return false;
}

// The traits of a flight that gates' rules look at, one at a time, in the
// order sizes, arrival, departure; only those the flight has.
std::vector<FlightTraits> traitsApart(const FlightTraits &f)
{
    std::vector<FlightTraits> apart;
    if (!f.size.isEmpty())
        apart.push_back({{}, f.size, {}, {}});
    if (!f.arrivalKind.isEmpty())
        apart.push_back({{}, {}, f.arrivalKind, {}});
    if (!f.departureKind.isEmpty())
        apart.push_back({{}, {}, {}, f.departureKind});
    return apart;
}

FlightTraits together(const std::vector<FlightTraits> &parts)
{
    FlightTraits all;
    for (const FlightTraits &p : parts) {
        all.size += p.size;
        all.arrivalKind += p.arrivalKind;
        all.departureKind += p.departureKind;
    }
    return all;
}

QString kindWord(const QString &kind)
{
    return kind == u"I" ? QStringLiteral("international") : QStringLiteral("domestic");
}

// "code E aircraft", "international arrivals", "domestic departures".
QString traitText(const FlightTraits &part)
{
    if (!part.size.isEmpty())
        return QStringLiteral("code %1 aircraft").arg(part.size);
    if (!part.arrivalKind.isEmpty())
        return kindWord(part.arrivalKind) + QStringLiteral(" arrivals");
    return kindWord(part.departureKind) + QStringLiteral(" departures");
}

// Why no gate at all takes the flight: the fewest of its traits no gate
// takes together ("no gate takes code F aircraft", "no gate takes code E
// aircraft with international departures"); empty when some gate takes it.
QString noGateTakes(const Gates &gates, const FlightTraits &traits)
{
    if (gates.ids.empty() || gates.anyTakes(traits))
        return {};
    const std::vector<FlightTraits> apart = traitsApart(traits);
    const int n = int(apart.size());
    for (int count = 1; count <= n; ++count) {
        for (int mask = 1; mask < (1 << n); ++mask) {
            if (std::popcount(unsigned(mask)) != count)
                continue;
            std::vector<FlightTraits> chosen;
            for (int i = 0; i < n; ++i) {
                if (mask & (1 << i))
                    chosen.push_back(apart[i]);
            }
            if (gates.anyTakes(together(chosen)))
                continue;
            QString text = QStringLiteral("no gate takes ") + traitText(chosen.front());
            for (std::size_t i = 1; i < chosen.size(); ++i)
                text += (i == 1 ? QStringLiteral(" with ") : QStringLiteral(" and ")) +
                        traitText(chosen[i]);
            return text;
        }
    }
    return {};
}

// The gates a flight may take, as its reason names them: "gate", "code E
// gate", "gate for international departures"; a trait is named where some
// gate refuses it. plural gives "gates".
QString gatesFor(const Gates &gates, const FlightTraits &traits, bool plural)
{
    QString size;
    QStringList kinds;
    for (const FlightTraits &part : traitsApart(traits)) {
        const bool refused =
            std::any_of(gates.rulesOfClass.begin(), gates.rulesOfClass.end(),
                        [&part](const GateRules &r) { return !gaterules::takes(r, part); });
        if (!refused)
            continue;
        if (!part.size.isEmpty())
            size = QStringLiteral("code %1 ").arg(part.size);
        else
            kinds << traitText(part);
    }
    QString text = size + (plural ? QStringLiteral("gates") : QStringLiteral("gate"));
    if (!kinds.isEmpty())
        text += QStringLiteral(" for ") + kinds.join(QStringLiteral(" and "));
    return text;
}

// The input positions of the flights that may get a bar, in the order the
// search takes them first: by departure, then arrival, then flight id.
// reasons gets why each of the others may not.
std::vector<int> flightsToPlace(const AllocationInput &input, QList<QString> &reasons)
{
    std::vector<int> order;
    std::set<int> seen;
    for (int i = 0; i < input.flights.size(); ++i) {
        const AllocationFlight &f = input.flights.at(i);
        if (!seen.insert(f.flightId).second)
            reasons[i] = QStringLiteral("listed twice");
        else
            reasons[i] = timesReason(f, input.day);
        if (reasons[i].isEmpty())
            order.push_back(i);
    }
    const auto key = [&input](int i) {
        const AllocationFlight &f = input.flights.at(i);
        return std::make_tuple(*f.departureMinute, *f.arrivalMinute, f.flightId);
    };
    std::sort(order.begin(), order.end(), [&key](int x, int y) { return key(x) < key(y); });
    return order;
}

// Why the search left the k-th flight it took without a gate.
QString unplacedReason(const Search &search, const Gates &gates, int k, const Candidate &c,
                       const FlightTraits &traits)
{
    if (const QString refused = noGateTakes(gates, traits); !refused.isEmpty())
        return refused;
    const QString times = span(c.arrival, c.departure);
    if (search.fitsAlone(k))
        return withGap(QStringLiteral("the ") + gatesFor(gates, traits, true) +
                           QStringLiteral(" free from ") + times +
                           QStringLiteral(" went to other flights"),
                       gates.gap);
    QString reason = withGap(QStringLiteral("no ") + gatesFor(gates, traits, false) +
                                 QStringLiteral(" free from ") + times,
                             gates.gap);
    // Only the buffer of some gate kept it out: say so, the planner may
    // place it closer by hand.
    if (gates.fitsWithoutBuffers(c.traits, c.arrival, c.departure))
        reason +=
            gates.gap > 0 ? QStringLiteral(" or its buffer") : QStringLiteral(" with its buffer");
    return reason;
}

// Where the plan stops short of the bound under rules, a different plan is
// often more than a few moves away: parts of the day planned afresh reach it
// where the moves do not. Each round takes a share of the gates (drawn from a
// fixed seed), their flights and the waiting ones, and plans them from the
// start on those gates alone; the result is kept when it places more.
constexpr double kSubsetsFlightsPerWindow = 0.5; // as the ruin and recreate
// At most 10 rounds, fewer on large days: about 4,000 flights planned afresh
// in all, and at least 3 rounds.
constexpr int kSubsetRounds = 10;
constexpr int kSubsetLeastRounds = 3;
constexpr int kSubsetFlights = 4000;
constexpr unsigned kSubsetShare = 600; // per thousand gates
constexpr unsigned kSubsetSeed = 20261218;

void improveOnSubsetsOfGates(const Gates &gates, const std::vector<Candidate> &candidates,
                             std::vector<int> &gateOf, int bound)
{
    const int n = int(candidates.size());
    int placed = int(std::count_if(gateOf.begin(), gateOf.end(), [](int g) { return g >= 0; }));
    std::mt19937 random(kSubsetSeed);
    const int rounds =
        std::clamp(kSubsetFlights / std::max(n, 1), kSubsetLeastRounds, kSubsetRounds);
    for (int round = 0; round < rounds && placed < bound; ++round) {
        std::vector<char> chosen(gates.ids.size(), 0);
        for (char &c : chosen)
            c = random() % 1000 < kSubsetShare ? 1 : 0;
        std::vector<GateSpans> spans;
        std::vector<int> ids;
        for (std::size_t g = 0; g < gates.ids.size(); ++g) {
            if (chosen[g]) {
                spans.push_back(gates.spans[g]);
                ids.push_back(gates.ids[g]);
            }
        }
        // The flights of the chosen gates and the waiting ones, in the
        // order of the whole search.
        std::vector<int> free;
        int before = 0;
        for (int k = 0; k < n; ++k) {
            if (gateOf[k] >= 0) {
                const auto at = std::lower_bound(gates.ids.begin(), gates.ids.end(), gateOf[k]);
                if (!chosen[std::size_t(at - gates.ids.begin())])
                    continue;
                ++before;
            }
            free.push_back(k);
        }
        std::vector<Candidate> part;
        for (int k : free) {
            Candidate c = candidates[k];
            int least = -1;
            for (const GateSpans &gate : spans) {
                if (gates.fits(gate.rules, c.traits) && (least < 0 || gate.gap < least))
                    least = gate.gap;
            }
            c.leastGap = least < 0 ? gates.gap : least;
            part.push_back(c);
        }
        std::vector<int> freeGates;
        const int partBound = minuteBound(spans, part, gates.fits, &freeGates);
        if (partBound <= before)
            continue; // those gates hold the most they can already
        std::vector<Window> windows;
        for (std::size_t g = 0; g < ids.size(); ++g)
            appendWindows(ids[g], spans[g].spans, spans[g].gap, spans[g].rules, windows);
        Search search(std::move(windows), part, gates.fits);
        search.run(partBound, std::move(freeGates));
        int after = 0;
        for (int i = 0; i < int(free.size()); ++i)
            after += search.windowOf(i) >= 0 ? 1 : 0;
        if (after <= before)
            continue;
        for (int i = 0; i < int(free.size()); ++i) {
            const int w = search.windowOf(i);
            gateOf[free[i]] = w >= 0 ? search.window(w).gateId : -1;
        }
        placed += after - before;
    }
}

// What the exact step may spend on a day. The days it is for, a few hundred
// flights on some dozens of gates, make models of up to 8,000 variables and
// 350,000 entries and are solved in seconds, proven within a minute; a day
// of a hundred empty gates and 1,400 flights makes 15,000 – 32,000 and
// 0.7 – 1.5 million, which the solver neither solves nor betters in
// minutes.
constexpr ExactLimits kExactLimits{12000, 600000, 1000000, 60.0};

} // namespace

AllocationPlan GateAllocator::allocate(const AllocationInput &input, const std::atomic<bool> *stop)
{
    AllocationPlan plan;
    QList<QString> reasons(input.flights.size());
    const std::vector<int> order = flightsToPlace(input, reasons);
    const Gates gates(input, order);
    std::vector<Window> windows;
    for (std::size_t g = 0; g < gates.ids.size(); ++g) {
        const GateSpans &gate = gates.spans[g];
        appendWindows(gates.ids[g], gate.spans, gate.gap, gate.rules, windows);
    }
    std::vector<Candidate> candidates;
    for (int i : order) {
        const AllocationFlight &f = input.flights.at(i);
        const int traits = gates.traitClass(f.traits);
        candidates.push_back(
            {*f.arrivalMinute, *f.departureMinute, traits, gates.leastGap(traits)});
    }

    std::vector<int> freeGates;
    plan.minuteBound = minuteBound(gates.spans, candidates, gates.fits, &freeGates);
    const std::size_t windowCount = windows.size();
    Search search(std::move(windows), candidates, gates.fits);
    search.run(plan.minuteBound, std::move(freeGates));
    plan.upperBound = search.bound();

    std::vector<int> gateOf(order.size(), -1);
    int placed = 0;
    for (int k = 0; k < int(order.size()); ++k) {
        const int w = search.windowOf(k);
        if (w >= 0) {
            gateOf[k] = search.window(w).gateId;
            ++placed;
        }
    }
    if (gates.rulesPart() && placed < plan.upperBound &&
        double(placed) >= kSubsetsFlightsPerWindow * double(windowCount)) {
        improveOnSubsetsOfGates(gates, candidates, gateOf, plan.upperBound);
        placed = int(std::count_if(gateOf.begin(), gateOf.end(), [](int g) { return g >= 0; }));
        if (placed < plan.upperBound)
            improveExactly(gates.ids, gates.spans, candidates, gates.fits, kExactLimits, stop,
                           gateOf);
    }
    for (int k = 0; k < int(order.size()); ++k) {
        const AllocationFlight &f = input.flights.at(order[k]);
        const Candidate &c = candidates[k];
        if (gateOf[k] >= 0)
            plan.placements.append({f.flightId, gateOf[k], c.arrival, c.departure});
        else
            reasons[order[k]] = unplacedReason(search, gates, k, c, f.traits);
    }
    std::sort(plan.placements.begin(), plan.placements.end(),
              [](const Placement &x, const Placement &y) {
                  return std::tie(x.start, x.flightId) < std::tie(y.start, y.flightId);
              });
    for (int i = 0; i < input.flights.size(); ++i) {
        if (!reasons.at(i).isEmpty())
            plan.unplaced.append({input.flights.at(i).flightId, reasons.at(i)});
    }
    return plan;
}
