/*
 * Builds days of gates, stored bars and waiting flights, gives them to GateAllocator::allocate and
 * judges the plans that come back. The judging is independent of the allocator: broken() replays a
 * plan against the gaps, buffers and gate rules, and bestByTrying() finds the true best of a small
 * day by exhaustive search. Larger days are measured against the plan's own upper bound or against
 * known counts. The generators draw from fixed seeds, so a failing day can be rebuilt from its
 * seed, and a changed draw changes all days built after it. Further cases pin the wording of the
 * reasons for unplaced flights.
 */
#include "allocation/gateallocator.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <map>

namespace {

// The built days share this day number. Cases about another day step one day before or after it,
// so its own value plays no part in the results.
constexpr int kDay = 45823;

AllocationFlight flight(int id, int arrival, int departure)
{
    return {id, QStringLiteral("F%1").arg(id), kDay, arrival, kDay, departure};
}

AllocationFlight flight(int id, int arrival, int departure, const QString &size,
                        const QString &arrivalKind = {}, const QString &departureKind = {})
{
    AllocationFlight f = flight(id, arrival, departure);
    // The blank first field is the aircraft type, which these cases leave out; the size letter and
    // the two traffic kinds are what the gate rules are tried on.
    f.traits = {{}, size, arrivalKind, departureKind};
    return f;
}

// A blank end sets no limit, so sizes({}, C) takes aircraft up to code C and sizes(D, {}) takes
// those from code D up.
GateRules sizes(const QString &smallest, const QString &largest)
{
    GateRules rules;
    rules.minSize = smallest;
    rules.maxSize = largest;
    return rules;
}

GateRules kinds(const QString &arrivals, const QString &departures)
{
    GateRules rules;
    rules.arrivals = arrivals;
    rules.departures = departures;
    return rules;
}

// Takes the other rules by value and adds to them, so limits can be stacked: buffer(15, sizes({},
// E)) is a gate up to code E with a buffer of 15 minutes.
GateRules buffer(int minutes, GateRules rules = {})
{
    rules.bufferMinutes = minutes;
    return rules;
}

// One gate per id, no headings.
QList<AllocationRow> gates(std::initializer_list<int> ids)
{
    QList<AllocationRow> rows;
    for (int id : ids)
        rows.append({id, false});
    return rows;
}

// A day of `gateCount` gates, stored bars filling about `load` of 6 am to
// 11 pm (10 minutes apart, as the shared days keep them), a heading row
// before every fifth gate, and about `demand` times as many flights as the
// free time could hold, each of 25 to 120 minutes.
AllocationInput randomDay(quint32 seed, int gateCount, double load, double demand, int gap)
{
    QRandomGenerator random(seed);
    AllocationInput input;
    input.day = kDay;
    input.gapMinutes = gap;
    for (int g = 1; g <= gateCount; ++g) {
        // Headings come before gates 1, 6, 11 and so on. Their negative ids cannot meet a gate's
        // id, so a flight placed on a heading shows up in broken().
        if (g % 5 == 1)
            input.rows.append({-g, true});
        input.rows.append({g, false});
    }
    // The day has 1020 minutes from 6 am to 11 pm, and a bar takes about 82 of them: 72 of stay on
    // average and 10 of distance. Twelve gates at load 0.6 give 0.6 * 12 * 1020 / 82, so 89 bars.
    const int wanted = int(load * gateCount * 1020 / 82);
    // Random starts hit free time less and less often as the gates fill, so the tries are capped
    // at twenty per wanted bar. A dense day may therefore hold fewer bars than wanted.
    for (int tries = 0; input.bars.size() < wanted && tries < wanted * 20; ++tries) {
        const int gate = 1 + random.bounded(gateCount);
        const int stay = 25 + random.bounded(96);
        // The range shrinks with the stay, so the latest end is 360 + 1020 = 1380, which is 11 pm.
        // No bar or flight of these days runs past midnight.
        const int start = 360 + random.bounded(1020 - stay + 1);
        const bool free =
            std::none_of(input.bars.begin(), input.bars.end(), [&](const AllocationBar &b) {
                return b.gateId == gate && b.start < start + stay + 10 && start < b.end + 10;
            });
        if (free)
            input.bars.append({gate, start, start + stay});
    }
    // The free time shrinks with the load, and the 5 keeps some flights on a nearly full day.
    // Eight gates at load 0.3 and demand 1.0 give 8 * 1020 / 72 * 0.73, cut to 82, plus 5, so 87
    // flights.
    const int count = int(demand * gateCount * 1020 / 72 * (1 - load * 0.9)) + 5;
    for (int i = 0; i < count; ++i) {
        const int stay = 25 + random.bounded(96);
        const int start = 360 + random.bounded(1020 - stay + 1);
        input.flights.append(flight(1000 + i, start, start + stay));
    }
    return input;
}

// Which rules addRandomRules draws.
enum RuleKinds { Sizes = 1, Kinds = 2, Buffers = 4, AllRules = 7 };

// Rules for every gate and traits for every flight, drawn in about the
// shares of a busy airport: most gates take up to code C, a few the largest
// aircraft or only the larger ones; a third of the gates take one traffic
// kind; buffers of 0 to 15 minutes. A tenth of the flights say nothing.
void addRandomRules(AllocationInput &input, quint32 seed, int which)
{
    // A generator of its own leaves the bars and flights of the day as they were drawn. What is
    // drawn here depends on the kinds of rules asked for, so the same seed gives other sizes with
    // Sizes alone than with AllRules.
    QRandomGenerator random(seed * 7 + 3);
    const QStringList gateKinds = {
        {}, QStringLiteral("DI"), QStringLiteral("D"), QStringLiteral("I")};
    const QStringList flightKinds = {QStringLiteral("D"), QStringLiteral("I")};
    for (AllocationRow &row : input.rows) {
        if (row.heading)
            continue;
        GateRules &rules = row.rules;
        if (which & Sizes) {
            const int largest = random.bounded(10);
            rules.maxSize = QString(QChar(largest < 5   ? 'C'
                                          : largest < 6 ? 'D'
                                          : largest < 9 ? 'E'
                                                        : 'F'));
            // Size codes are single letters in rising order, so comparing the text compares the
            // sizes. The test keeps the smallest size at or below the largest: a gate up to code C
            // does not get a lower limit of D.
            if (rules.maxSize >= u"E" && random.bounded(3) == 0)
                rules.minSize = QStringLiteral("D");
        }
        if (which & Kinds) {
            rules.arrivals = gateKinds.at(random.bounded(4));
            rules.departures =
                random.bounded(4) > 0 ? rules.arrivals : gateKinds.at(random.bounded(4));
        }
        if (which & Buffers)
            rules.bufferMinutes = 5 * random.bounded(4);
    }
    for (AllocationFlight &f : input.flights) {
        // These flights keep blank traits, which puts the case of a flight that says nothing on
        // days with every kind of rule.
        if (random.bounded(10) == 0)
            continue;
        if (which & Sizes) {
            const int size = random.bounded(20);
            f.traits.size = QString(QChar(size < 2    ? 'B'
                                          : size < 14 ? 'C'
                                          : size < 15 ? 'D'
                                          : size < 19 ? 'E'
                                                      : 'F'));
        }
        if (which & Kinds) {
            f.traits.arrivalKind = flightKinds.at(random.bounded(2));
            f.traits.departureKind =
                random.bounded(5) > 0 ? f.traits.arrivalKind : flightKinds.at(random.bounded(2));
        }
    }
}

// A day like a real airport's, every visit still waiting: `gateCount` empty
// gates and visits arriving in five banks, most staying 35 to 145 minutes,
// some three to ten hours, a tenth from early morning to the evening. Gates
// of several kinds repeat, so many gates are alike: most take up to code C,
// a third larger aircraft, some only one traffic kind; buffers of 0 to 15
// minutes.
AllocationInput bankedDay(quint32 seed, int gateCount, int visits)
{
    // The draws, their order and their ranges fix the day. The counts in
    // bankedDaysReachTheirBound_data and in the stopped search belong to these exact days, so a
    // change here calls for working them out anew.
    QRandomGenerator random(seed);
    AllocationInput input;
    input.day = kDay;
    for (int g = 1; g <= gateCount; ++g)
        input.rows.append({g, false});
    const int banks[] = {420, 540, 720, 1020, 1140};
    for (int i = 0; i < visits; ++i) {
        const int bank = banks[random.bounded(5)];
        // Arrivals spread from 60 minutes before the bank to 59 after it: the bank at 420 brings
        // visits from 6:00 to 7:59. The casts to int keep the subtraction signed.
        int start = bank + int(random.bounded(120)) - 60;
        int stay =
            random.bounded(10) < 2 ? 180 + int(random.bounded(420)) : 35 + int(random.bounded(110));
        if (random.bounded(10) == 0) {
            // Replaces both values drawn above, which were drawn all the same: the arrival falls
            // between 5:00 and 6:59 and the stay lasts 10 hours to just under 15.
            start = 300 + int(random.bounded(120));
            stay = 600 + int(random.bounded(300));
        }
        // Cuts the stay so that the visit leaves by 1435, five minutes before midnight. The latest
        // arrival is 1140 + 59 = 1199, which leaves 236 minutes, so a visit still departs after it
        // arrives. An arrival at 1150 with a stay of 500 leaves at 1435.
        input.flights.append(flight(10000 + i, start, start + std::min(stay, 1435 - start)));
    }
    // Rules and traits come from a second generator, apart from the times. The sum may pass 32
    // bits; unsigned arithmetic wraps, so the seed is the same on each run.
    QRandomGenerator draw(seed * 2654435761u + 17 + 77 * 2654435761u);
    // Walks the weights, taking each off the number drawn until it falls inside one. For the
    // largest sizes, 60 is past the 55 of C, leaves 5, and falls within the 8 of D. The weights of
    // each list add up to 100, so the blank text at the end is not reached; a list adding up to
    // less would give it at times.
    const auto pick = [&draw](const std::vector<std::pair<const char *, int>> &weights) {
        int r = int(draw.bounded(100));
        for (const auto &[letter, weight] : weights) {
            if (r < weight)
                return QString::fromLatin1(letter);
            r -= weight;
        }
        return QString();
    };
    for (AllocationRow &row : input.rows) {
        GateRules &rules = row.rules;
        rules.maxSize = pick({{"C", 55}, {"D", 8}, {"E", 27}, {"F", 10}});
        if (rules.maxSize >= u"E" && draw.bounded(10) < 3)
            rules.minSize = QStringLiteral("D");
        rules.arrivals = pick({{"DI", 50}, {"D", 30}, {"I", 20}});
        rules.departures = draw.bounded(10) < 8 ? rules.arrivals : QStringLiteral("DI");
        rules.bufferMinutes = 5 * int(draw.bounded(4));
        rules.contact = draw.bounded(10) < 7;
    }
    for (AllocationFlight &f : input.flights) {
        f.traits.size = pick({{"B", 5}, {"C", 70}, {"D", 5}, {"E", 17}, {"F", 3}});
        f.traits.arrivalKind = draw.bounded(2) ? QStringLiteral("D") : QStringLiteral("I");
        f.traits.departureKind = draw.bounded(10) < 8 ? f.traits.arrivalKind
                                 : draw.bounded(2)    ? QStringLiteral("D")
                                                      : QStringLiteral("I");
    }
    return input;
}

// Every gate given rules that take every flight, and every flight traits:
// the plan must not change.
AllocationInput withRulesTakingEverything(AllocationInput input)
{
    for (AllocationRow &row : input.rows) {
        // The sizes A to F cover the letters dealt out below, and both kinds are taken each way.
        // Half the gap as buffer stays within the gap, and as the larger of the two counts, a gap
        // of 10 with a buffer of 5 still keeps bars 10 minutes apart.
        row.rules = {QStringLiteral("A"),  QStringLiteral("F"),  QStringLiteral("DI"),
                     QStringLiteral("DI"), input.gapMinutes / 2, true};
    }
    const QStringList letters = {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("E")};
    for (int i = 0; i < input.flights.size(); ++i) {
        input.flights[i].traits = {QStringLiteral("A320"), letters.at(i % 3),
                                   i % 2 ? QStringLiteral("D") : QStringLiteral("I"),
                                   i % 5 ? QStringLiteral("I") : QStringLiteral("D")};
    }
    return input;
}

// A crowded morning small enough to try every plan: `barCount` stored bars
// of 20 minutes (those overlapping an earlier one dropped) and 12 flights of
// 25 to 120 minutes.
AllocationInput smallDay(quint32 seed, int gateCount, int barCount, int gap)
{
    QRandomGenerator random(seed);
    AllocationInput input;
    input.day = kDay;
    input.gapMinutes = gap;
    for (int g = 1; g <= gateCount; ++g)
        input.rows.append({g, false});
    for (int b = 0; b < barCount; ++b) {
        const int start = 360 + random.bounded(300);
        input.bars.append({1 + random.bounded(gateCount), start, start + 20});
    }
    for (int i = 0; i < 12; ++i) {
        const int stay = 25 + random.bounded(96);
        // Flights lie between 6:00 and noon: with a stay of 120 the start is at most 599 and the
        // end at most 719. Twelve of them in six hours on three or four gates crowd the day while
        // a full search can still finish.
        const int start = 360 + random.bounded(360 - stay);
        input.flights.append(flight(100 + i, start, start + stay));
    }
    // Stored bars of a gate do not overlap one another.
    for (qsizetype b = input.bars.size(); b-- > 0;) {
        // Going from the back, a removal does not shift the bars still to be looked at. Each bar
        // is held against those before it, so of two that overlap the later goes. What is left
        // does not overlap, though it may lie closer than the gap.
        const AllocationBar bar = input.bars.at(b);
        const bool clash =
            std::any_of(input.bars.begin(), input.bars.begin() + b, [&bar](const AllocationBar &o) {
                return o.gateId == bar.gateId && o.start < bar.end && bar.start < o.end;
            });
        if (clash)
            input.bars.remove(b);
    }
    return input;
}

// What a planner gets by taking flights in arrival order, each to the first
// gate where it fits.
int firstFitByArrival(const AllocationInput &input)
{
    QList<AllocationFlight> flights = input.flights;
    std::sort(flights.begin(), flights.end(),
              [](const auto &x, const auto &y) { return *x.arrivalMinute < *y.arrivalMinute; });
    QList<AllocationBar> bars = input.bars;
    int placed = 0;
    for (const AllocationFlight &f : flights) {
        for (const AllocationRow &row : input.rows) {
            // Looks at overlap alone, with no gap and no gate rules, so it suits days that have
            // neither. Bars that touch do not clash. The flights need both times, as they are read
            // without a test.
            const bool free = std::none_of(bars.begin(), bars.end(), [&](const AllocationBar &b) {
                return b.gateId == row.gateId && b.start < *f.departureMinute &&
                       *f.arrivalMinute < b.end;
            });
            if (!row.heading && free) {
                bars.append({row.gateId, *f.arrivalMinute, *f.departureMinute});
                ++placed;
                break;
            }
        }
    }
    return placed;
}

// Compares the placements in their order, with gates and times, and the upper bound. Unplaced
// flights and their reasons are not compared; a test that cares about them has to do so itself.
bool samePlan(const AllocationPlan &x, const AllocationPlan &y)
{
    const auto key = [](const Placement &p) {
        return std::make_tuple(p.flightId, p.gateId, p.start, p.end);
    };
    if (x.placements.size() != y.placements.size() || x.upperBound != y.upperBound)
        return false;
    for (int i = 0; i < x.placements.size(); ++i) {
        if (key(x.placements.at(i)) != key(y.placements.at(i)))
            return false;
    }
    return true;
}

// Every rule a plan must keep; an empty text when it keeps them all.
QString broken(const AllocationInput &input, const AllocationPlan &plan)
{
    // Each placement is checked against the bars its gate holds so far and then joins them, so any
    // two proposed bars meet once. The first fault found is the text returned, and stored bars are
    // not checked against one another.
    std::map<int, AllocationFlight> flights;
    for (const AllocationFlight &f : input.flights)
        flights.emplace(f.flightId, f);
    std::map<int, bool> isGate;
    std::map<int, GateRules> rules;
    for (const AllocationRow &row : input.rows) {
        isGate.emplace(row.gateId, !row.heading);
        rules.emplace(row.gateId, row.rules);
    }
    std::map<int, QList<AllocationBar>> byGate; // every bar, stored or proposed
    for (const AllocationBar &bar : input.bars)
        byGate[bar.gateId].append(bar);
    std::map<int, int> seen;
    for (const Placement &p : plan.placements) {
        const auto f = flights.find(p.flightId);
        if (f == flights.end())
            return QStringLiteral("flight %1 was not given").arg(p.flightId);
        if (++seen[p.flightId] > 1)
            return QStringLiteral("flight %1 placed twice").arg(p.flightId);
        // The flight's times are optional, and an empty one equals no number, so a placed flight
        // that lacks a time is reported here as moved.
        if (p.start != f->second.arrivalMinute || p.end != f->second.departureMinute)
            return QStringLiteral("flight %1 moved").arg(p.flightId);
        // An id that is not among the rows is added to the map as false, so an unknown gate is
        // caught as well as a heading.
        if (!isGate[p.gateId])
            return QStringLiteral("flight %1 on row %2, not a gate").arg(p.flightId).arg(p.gateId);
        if (!gaterules::takes(rules[p.gateId], f->second.traits))
            return QStringLiteral("flight %1 on gate %2, whose rules refuse it")
                .arg(p.flightId)
                .arg(p.gateId);
        // The larger of the day's gap and the gate's buffer holds; they are not added. With 10 in
        // force, a bar ending at 660 lets a flight in from 670, since 670 < 670 is false, while
        // 669 is too close.
        const int gap = std::max(input.gapMinutes, rules[p.gateId].bufferMinutes);
        for (const AllocationBar &b : byGate[p.gateId]) {
            if (b.start < p.end + gap && p.start < b.end + gap)
                return QStringLiteral("flight %1 too close to a bar of gate %2 at %3-%4")
                    .arg(p.flightId)
                    .arg(p.gateId)
                    .arg(b.start)
                    .arg(b.end);
        }
        byGate[p.gateId].append({p.gateId, p.start, p.end});
    }
    for (const UnplacedFlight &u : plan.unplaced) {
        if (seen.count(u.flightId) || u.reason.isEmpty())
            return QStringLiteral("flight %1 both placed and not, or without a reason")
                .arg(u.flightId);
    }
    if (plan.placements.size() + plan.unplaced.size() != input.flights.size())
        return QStringLiteral("flights lost");
    // The bounds must nest: no more flights placed than the upper bound, and that no higher than
    // the minute bound. A breach means a bound claims less than a real plan achieved.
    if (plan.placements.size() > plan.upperBound || plan.upperBound > plan.minuteBound)
        return QStringLiteral("placed %1, bound %2, minute bound %3")
            .arg(plan.placements.size())
            .arg(plan.upperBound)
            .arg(plan.minuteBound);
    return {};
}

// The most flights any plan can place, by trying every gate (or none) for
// every flight: small days only.
int bestByTrying(const AllocationInput &input)
{
    std::map<int, QList<AllocationBar>> byGate;
    std::map<int, GateRules> rules;
    for (const AllocationRow &row : input.rows) {
        if (!row.heading) {
            // Naming the gate creates its empty list. The search walks this map, so a gate without
            // stored bars would otherwise not be tried.
            byGate[row.gateId];
            rules.emplace(row.gateId, row.rules);
        }
    }
    for (const AllocationBar &bar : input.bars)
        byGate[bar.gateId].append(bar);
    const QList<AllocationFlight> &flights = input.flights;
    int best = 0;
    // Decides flight k, with placed flights already on gates, by putting it on each gate that can
    // take it and then leaving it out. The bars in byGate are the state of the current branch and
    // must be back as they were when a call returns.
    const std::function<void(int, int)> tryFrom = [&](int k, int placed) {
        best = std::max(best, placed);
        // Gives up a branch that could not beat the best even if all the flights left were placed.
        // With 8 of 12 decided, 5 placed and a best of 9, 5 + 4 does not pass 9. Without this cut,
        // three gates and twelve flights would mean up to 4^12 branches, nearly 17 million.
        if (k == flights.size() || placed + int(flights.size()) - k <= best)
            return;
        const int a = *flights.at(k).arrivalMinute;
        const int d = *flights.at(k).departureMinute;
        for (auto &[gate, bars] : byGate) {
            // The same distance rule as in broken(), so that the search and the check agree on
            // what a sound plan is. A change to one has to be made in the other.
            const int gap = std::max(input.gapMinutes, rules[gate].bufferMinutes);
            const bool free = gaterules::takes(rules[gate], flights.at(k).traits) &&
                              std::none_of(bars.begin(), bars.end(), [&](const AllocationBar &b) {
                                  return b.start < d + gap && a < b.end + gap;
                              });
            if (free) {
                bars.append({gate, a, d});
                tryFrom(k + 1, placed + 1);
                // Takes the flight off again before the next gate is tried. Deeper calls have
                // removed their own bars by then, so the last one is this flight's.
                bars.removeLast();
            }
        }
        // Leaving the flight out comes last: placing first reaches a good count early, and the cut
        // above then drops more branches.
        tryFrom(k + 1, placed);
    };
    tryFrom(0, 0);
    return best;
}

} // namespace

// Each slot ending in _data fills the table for the slot named without the ending, and Qt Test
// runs that slot once per row. The names pair them, so both must be renamed together. The tests
// share no members, so none depends on another having run.
class TestAllocation : public QObject
{
    Q_OBJECT

private slots:
    void randomDaysKeepTheRules_data();
    void randomDaysKeepTheRules();
    void smallDaysAgainstEveryPlan_data();
    void smallDaysAgainstEveryPlan();
    void orderByDepartureBeatsArrivalOrder();
    void tightestFitChosen();
    void gaps_data();
    void gaps();
    void reasons_data();
    void reasons();
    void rulesTakingEverythingChangeNothing_data();
    void rulesTakingEverythingChangeNothing();
    void randomDaysWithRules_data();
    void randomDaysWithRules();
    void smallDaysWithRulesAgainstEveryPlan_data();
    void smallDaysWithRulesAgainstEveryPlan();
    void bankedDaysReachTheirBound_data();
    void bankedDaysReachTheirBound();
    void stoppedSearchHandsOutTheBestSoFar();
    void ruleReasons_data();
    void ruleReasons();
};

void TestAllocation::randomDaysKeepTheRules_data()
{
    QTest::addColumn<int>("gateCount");
    QTest::addColumn<double>("load");
    QTest::addColumn<double>("demand");
    QTest::addColumn<int>("gap");
    // The rows run from empty gates to nearly full ones. Gap 0 lets bars touch, and the gaps of 5
    // and 10 close some of the room between stored bars.
    QTest::newRow("empty gates, many flights") << 6 << 0.0 << 1.5 << 0;
    QTest::newRow("light load") << 8 << 0.3 << 1.0 << 0;
    QTest::newRow("light load, gap") << 8 << 0.3 << 1.0 << 10;
    QTest::newRow("half full") << 12 << 0.6 << 1.0 << 0;
    QTest::newRow("half full, gap") << 12 << 0.6 << 1.5 << 10;
    QTest::newRow("nearly full") << 20 << 0.85 << 1.5 << 5;
}

void TestAllocation::randomDaysKeepTheRules()
{
    QFETCH(int, gateCount);
    QFETCH(double, load);
    QFETCH(double, demand);
    QFETCH(int, gap);
    int placed = 0;
    int bound = 0;
    for (quint32 seed = 1; seed <= 8; ++seed) {
        const AllocationInput input = randomDay(seed, gateCount, load, demand, gap);
        const AllocationPlan plan = GateAllocator::allocate(input);
        const QString fault = broken(input, plan);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("seed %1: ").arg(seed) + fault));
        // A second run on the same input must give the same plan, so nothing may hang on chance or
        // on state left by the first run.
        QVERIFY(samePlan(plan, GateAllocator::allocate(input)));
        // The rows' and bars' order says nothing about the plan.
        AllocationInput reordered = input;
        // Rows and bars are turned round while the flights keep their order. Ties between gates
        // must therefore be settled by something other than their place in the list.
        std::reverse(reordered.rows.begin(), reordered.rows.end());
        std::reverse(reordered.bars.begin(), reordered.bars.end());
        QVERIFY(samePlan(plan, GateAllocator::allocate(reordered)));
        placed += int(plan.placements.size());
        bound += plan.upperBound;
    }
    // Measured over all eight seeds together, so one hard day may miss its bound by more. Both
    // sides are multiplied to stay in whole numbers: with bounds adding up to 400, at least 396
    // flights must be placed.
    QVERIFY2(placed * 100 >= bound * 99,
             qPrintable(QStringLiteral("placed %1 of at most %2").arg(placed).arg(bound)));
}

void TestAllocation::smallDaysAgainstEveryPlan_data()
{
    QTest::addColumn<int>("gateCount");
    QTest::addColumn<int>("barCount");
    QTest::addColumn<int>("gap");
    QTest::newRow("some bars") << 3 << 7 << 0;
    QTest::newRow("some bars, gap") << 3 << 7 << 10;
    QTest::newRow("busy gates") << 4 << 12 << 5;
}

void TestAllocation::smallDaysAgainstEveryPlan()
{
    // Crowded mornings small enough to try every plan: the upper bound is
    // never below the best plan, whichever way its relaxation went, and the
    // plan found is the best one.
    QFETCH(int, gateCount);
    QFETCH(int, barCount);
    QFETCH(int, gap);
    int relaxed = 0; // days whose first bounds did not prove the plan
    for (quint32 seed = 1; seed <= 16; ++seed) {
        const AllocationInput input = smallDay(seed, gateCount, barCount, gap);
        const AllocationPlan plan = GateAllocator::allocate(input);
        const int best = bestByTrying(input);
        const QString day = QStringLiteral("seed %1: placed %2, best %3, bound %4")
                                .arg(seed)
                                .arg(plan.placements.size())
                                .arg(best)
                                .arg(plan.upperBound);
        QVERIFY2(broken(input, plan).isEmpty(), qPrintable(day));
        QVERIFY2(plan.upperBound >= best, qPrintable(day));
        QVERIFY2(plan.placements.size() == best, qPrintable(day));
        // Counts the days where the minute bound lies above the true best. On those the plan
        // cannot be shown to be the best by that bound alone, which is what makes the comparison
        // with the full search worth having.
        relaxed += plan.minuteBound > best ? 1 : 0;
    }
    // The days are crowded enough that the simple bound does not prove them.
    QVERIFY(relaxed > 0);
}

void TestAllocation::orderByDepartureBeatsArrivalOrder()
{
    // One gate. The long stay arrives first; taking it first keeps out the
    // two short ones that together fill the same morning.
    AllocationInput input;
    input.day = kDay;
    input.rows = gates({1});
    input.flights = {flight(1, 480, 720), flight(2, 540, 600), flight(3, 600, 660)};
    // Shows that the day does trip the simple way: flight 1 holds the gate from 480 to 720 and
    // shuts out both others. Without this line the case could lose its point unnoticed.
    QCOMPARE(firstFitByArrival(input), 1);
    const AllocationPlan plan = GateAllocator::allocate(input);
    QCOMPARE(plan.placements.size(), 2);
    // Flights 2 and 3 touch at 600 and both fit. The bound of 2 also says that no plan gets all
    // three on the gate.
    QCOMPARE(plan.upperBound, 2);
    QCOMPARE(plan.unplaced.size(), 1);
    QCOMPARE(plan.unplaced.at(0).flightId, 1);
}

void TestAllocation::tightestFitChosen()
{
    // Gate 1 is busy until 9:00, gate 2 until 7:00, gate 3 free all day.
    // The 9:00 flight goes where it fits most tightly.
    AllocationInput input;
    input.day = kDay;
    // Listed with gate 3 first, so taking the first gate that fits would fail the test. Gate 1 is
    // free from 540, the minute flight 10 arrives, while gate 2 has stood empty for 120 minutes.
    input.rows = gates({3, 2, 1});
    input.bars = {{1, 360, 540}, {2, 360, 420}};
    input.flights = {flight(10, 540, 600)};
    AllocationPlan plan = GateAllocator::allocate(input);
    QCOMPARE(plan.placements.size(), 1);
    QCOMPARE(plan.placements.at(0).gateId, 1);

    // With it there, a flight from 7:30 still finds gate 2 and one from
    // 5:00 gate 3: the long free stretches stayed open.
    input.flights.append(flight(11, 450, 610));
    input.flights.append(flight(12, 300, 620));
    plan = GateAllocator::allocate(input);
    // There is one way to place all three: flight 12 spans the bars of gates 1 and 2 and needs
    // gate 3, flight 11 comes while gate 1 is busy and needs gate 2, and flight 10 is left with
    // gate 1.
    QCOMPARE(plan.placements.size(), 3);
    QVERIFY(broken(input, plan).isEmpty());
    QCOMPARE(plan.placements.at(0).flightId, 12);
    QCOMPARE(plan.placements.at(0).gateId, 3);
}

void TestAllocation::gaps_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("arrival");
    QTest::addColumn<int>("departure");
    QTest::addColumn<bool>("placed");
    // A stored bar from 10:00 to 11:00 on the only gate.
    QTest::newRow("touching its end") << 0 << 660 << 720 << true;
    QTest::newRow("touching its start") << 0 << 540 << 600 << true;
    QTest::newRow("one minute over") << 0 << 659 << 720 << false;
    QTest::newRow("gap kept after") << 10 << 670 << 720 << true;
    QTest::newRow("gap short after") << 10 << 669 << 720 << false;
    QTest::newRow("gap kept before") << 10 << 530 << 590 << true;
    QTest::newRow("gap short before") << 10 << 530 << 591 << false;
}

void TestAllocation::gaps()
{
    QFETCH(int, gap);
    QFETCH(int, arrival);
    QFETCH(int, departure);
    QFETCH(bool, placed);
    AllocationInput input;
    input.day = kDay;
    input.gapMinutes = gap;
    input.rows = gates({1});
    input.bars = {{1, 600, 660}};
    input.flights = {flight(1, arrival, departure)};
    const AllocationPlan plan = GateAllocator::allocate(input);
    QCOMPARE(plan.placements.size() == 1, placed);
    // With no room beside the stored bar the bound must fall to 0, so the gap has to count in the
    // bound as well as in the placing.
    QCOMPARE(plan.upperBound, placed ? 1 : 0);

    // Two proposed bars keep the gap between them too.
    input.bars.clear();
    // With a gap of 10 the second flight starts at 670, ten minutes after the first ends, and both
    // fit. One minute earlier, at 669, only one of them can have the gate.
    input.flights = {flight(1, 600, 660), flight(2, 660 + gap, 720 + gap)};
    QCOMPARE(GateAllocator::allocate(input).placements.size(), 2);
    input.flights[1] = flight(2, 659 + gap, 720 + gap);
    QCOMPARE(GateAllocator::allocate(input).placements.size(), 1);
}

void TestAllocation::reasons_data()
{
    QTest::addColumn<AllocationFlight>("subject");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QString>("reason");
    // The only gate holds a stored bar from 9:00 to 12:00, and flight 1
    // (12:10 to 2:10 pm) takes the afternoon before the subject could.
    const auto f = [](int arrival, int departure) { return flight(2, arrival, departure); };
    // Arrives at 23:00 and leaves at 00:30. The departure day is moved on as well; otherwise the
    // case would be one of leaving before it arrives.
    AllocationFlight pastMidnight = f(1380, 30);
    pastMidnight.departureDay = kDay + 1;
    AllocationFlight noDeparture = f(600, 660);
    noDeparture.departureMinute.reset();
    // Both days move back together, so that the stay itself is sound and the arrival day is the
    // one thing wrong with it.
    AllocationFlight otherDay = f(900, 960);
    otherDay.arrivalDay = kDay - 1;
    otherDay.departureDay = kDay - 1;

    QTest::newRow("stays past midnight") << pastMidnight << 0 << "stays past midnight";
    QTest::newRow("missing time") << noDeparture << 0 << "has no arrival or departure time";
    QTest::newRow("departs before arrival") << f(900, 840) << 0 << "departs before it arrives";
    QTest::newRow("departs as it arrives") << f(900, 900) << 0 << "departs before it arrives";
    QTest::newRow("not a time of the day")
        << f(900, 1500) << 0 << "its times are not times of the day";
    QTest::newRow("arrives on another day") << otherDay << 0 << "arrives on another day";
    // 555 to 630 lies inside the stored bar from 540 to 720. The next row ends at 535, clear of
    // the bar by 5 minutes, so it is the gap of 10 that keeps it out, and the reason has to say
    // so.
    QTest::newRow("gate busy") << f(555, 630) << 0 << "no gate free from 09:15a to 10:30a";
    QTest::newRow("gate busy with the gap")
        << f(425, 535) << 10 << "no gate free from 07:05a to 08:55a with 10 minutes between bars";
    QTest::newRow("taken by another flight")
        << f(780, 900) << 0 << "the gates free from 01:00p to 03:00p went to other flights";
    // Carries the id of the flight already in the input, so the first entry is placed and this one
    // is reported.
    AllocationFlight twice = flight(1, 730, 850);
    QTest::newRow("listed twice") << twice << 0 << "listed twice";
}

void TestAllocation::reasons()
{
    QFETCH(AllocationFlight, subject);
    QFETCH(int, gap);
    QFETCH(QString, reason);
    AllocationInput input;
    input.day = kDay;
    input.gapMinutes = gap;
    input.rows = {{-1, true}, {1, false}};
    input.bars = {{1, 540, 720}};
    // Flight 1 starts at 730, exactly 10 minutes after the stored bar ends, so it fits with either
    // gap used in the rows. That it is placed shows that the subject is refused for its own reason
    // and does not disturb the rest of the day.
    input.flights = {flight(1, 730, 850), subject};
    const AllocationPlan plan = GateAllocator::allocate(input);
    QCOMPARE(plan.placements.size(), 1);
    QCOMPARE(plan.placements.at(0).flightId, 1);
    QCOMPARE(plan.unplaced.size(), 1);
    QCOMPARE(plan.unplaced.at(0).reason, reason);
}

void TestAllocation::rulesTakingEverythingChangeNothing_data()
{
    QTest::addColumn<int>("gateCount");
    QTest::addColumn<double>("load");
    QTest::addColumn<int>("gap");
    QTest::newRow("empty gates") << 6 << 0.0 << 0;
    QTest::newRow("half full") << 12 << 0.6 << 0;
    QTest::newRow("half full, gap") << 12 << 0.6 << 10;
    QTest::newRow("nearly full, gap") << 20 << 0.85 << 5;
}

void TestAllocation::rulesTakingEverythingChangeNothing()
{
    QFETCH(int, gateCount);
    QFETCH(double, load);
    QFETCH(int, gap);
    for (quint32 seed = 1; seed <= 4; ++seed) {
        const AllocationInput input = randomDay(seed, gateCount, load, 1.5, gap);
        const AllocationPlan plan = GateAllocator::allocate(input);
        const AllocationPlan ruled = GateAllocator::allocate(withRulesTakingEverything(input));
        QVERIFY(samePlan(plan, ruled));
        // samePlan covers neither the minute bound nor the unplaced flights, so they are compared
        // here. Equal reasons mean that rules which refuse nothing must not show in the wording
        // either.
        QCOMPARE(ruled.minuteBound, plan.minuteBound);
        QCOMPARE(ruled.unplaced.size(), plan.unplaced.size());
        for (qsizetype i = 0; i < plan.unplaced.size(); ++i) {
            QCOMPARE(ruled.unplaced.at(i).flightId, plan.unplaced.at(i).flightId);
            QCOMPARE(ruled.unplaced.at(i).reason, plan.unplaced.at(i).reason);
        }
    }
}

void TestAllocation::randomDaysWithRules_data()
{
    QTest::addColumn<int>("gateCount");
    QTest::addColumn<double>("load");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("rules");
    // The first three rows try one kind of rule at a time, so a failure there points at sizes,
    // kinds or buffers. The later ones combine them on busier days, where the larger of gap and
    // buffer comes into play.
    QTest::newRow("empty gates, sizes") << 8 << 0.0 << 0 << int(Sizes);
    QTest::newRow("light load, kinds") << 8 << 0.3 << 0 << int(Kinds);
    QTest::newRow("light load, buffers") << 8 << 0.3 << 5 << int(Buffers);
    QTest::newRow("half full, all rules") << 12 << 0.6 << 0 << int(AllRules);
    QTest::newRow("half full, all rules, gap") << 12 << 0.6 << 10 << int(AllRules);
    QTest::newRow("nearly full, all rules") << 20 << 0.85 << 5 << int(AllRules);
}

void TestAllocation::randomDaysWithRules()
{
    QFETCH(int, gateCount);
    QFETCH(double, load);
    QFETCH(int, gap);
    QFETCH(int, rules);
    int placed = 0;
    int bound = 0;
    for (quint32 seed = 1; seed <= 6; ++seed) {
        AllocationInput input = randomDay(seed, gateCount, load, 1.5, gap);
        addRandomRules(input, seed, rules);
        const AllocationPlan plan = GateAllocator::allocate(input);
        const QString fault = broken(input, plan);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("seed %1: ").arg(seed) + fault));
        // The rules travel with their rows when these are turned round, so each gate keeps its own
        // and the plan must stay the same.
        AllocationInput reordered = input;
        std::reverse(reordered.rows.begin(), reordered.rows.end());
        std::reverse(reordered.bars.begin(), reordered.bars.end());
        QVERIFY(samePlan(plan, GateAllocator::allocate(reordered)));
        placed += int(plan.placements.size());
        bound += plan.upperBound;
    }
    // The same measure of 99 in 100 as without rules. It asks that the bound takes the rules into
    // account too: one that ignored them could lie far above what can be placed.
    QVERIFY2(placed * 100 >= bound * 99,
             qPrintable(QStringLiteral("placed %1 of at most %2").arg(placed).arg(bound)));
}

void TestAllocation::smallDaysWithRulesAgainstEveryPlan_data()
{
    QTest::addColumn<AllocationInput>("input");
    QTest::addColumn<int>("best"); // known by hand, or -1

    const auto day = [](QList<AllocationRow> rows, QList<AllocationFlight> flights,
                        QList<AllocationBar> bars = {}, int gap = 0) {
        AllocationInput input;
        input.day = kDay;
        input.rows = std::move(rows);
        input.flights = std::move(flights);
        input.bars = std::move(bars);
        input.gapMinutes = gap;
        return input;
    };
    const QString c = QStringLiteral("C");
    const QString d = QStringLiteral("D");
    const QString e = QStringLiteral("E");
    const QString i = QStringLiteral("I");
    // The code D aircraft has the gate to itself at 700, yet may not use it. The times in this row
    // and the next three do not clash, so the rules alone decide the count.
    QTest::newRow("code C gate, code C and code D aircraft")
        << day({{1, false, sizes({}, c)}}, {flight(1, 600, 660, c), flight(2, 700, 760, d)}) << 1;
    QTest::newRow("gate from code D, a code C aircraft")
        << day({{1, false, sizes(d, {})}}, {flight(1, 600, 660, c), flight(2, 700, 760, e)}) << 1;
    QTest::newRow("D-only gate and an I departure")
        << day({{1, false, kinds({}, d)}},
               {flight(1, 600, 660, {}, i, d), flight(2, 700, 760, {}, d, i)})
        << 1;
    QTest::newRow("I-only arrivals, both kinds leaving")
        << day({{1, false, kinds(i, {})}},
               {flight(1, 600, 660, {}, i, d), flight(2, 700, 760, {}, d, d)})
        << 1;
    // Both flights want the same hour, so each gate has to take one. One gate asks for codes D to
    // E and the other for domestic traffic, and blank traits must pass both.
    QTest::newRow("a flight that says nothing fits every gate")
        << day({{1, false, buffer(0, sizes(d, e))}, {2, false, kinds(d, d)}},
               {flight(1, 600, 660), flight(2, 600, 660)})
        << 2;
    // The second flight arrives at 675, exactly 15 minutes after the first leaves at 660. The next
    // row has it at 674, a minute short, and one of the two is lost.
    QTest::newRow("buffer 15, gap of 15")
        << day({{1, false, buffer(15)}}, {flight(1, 600, 660), flight(2, 675, 720)}) << 2;
    QTest::newRow("buffer 15, gap of 14")
        << day({{1, false, buffer(15)}}, {flight(1, 600, 660), flight(2, 674, 720)}) << 1;
    // The buffer holds before a stored bar as well as after it: 585 is 15 minutes before 600, and
    // 675 is 15 after 660. In the next row both flights come a minute closer and neither fits.
    QTest::newRow("buffer 15 to stored bars, 15 either side")
        << day({{1, false, buffer(15)}}, {flight(1, 540, 585), flight(2, 675, 720)},
               {{1, 600, 660}})
        << 2;
    QTest::newRow("buffer 15 to stored bars, 14 either side")
        << day({{1, false, buffer(15)}}, {flight(1, 540, 586), flight(2, 674, 720)},
               {{1, 600, 660}})
        << 0;
    // Five minutes lie between the flights, enough for the buffer of 5 but not for the gap of 10.
    // The next row turns this round: ten minutes satisfy the gap of 5 but not the buffer of 15.
    QTest::newRow("the gap counts where the buffer is shorter")
        << day({{1, false, buffer(5)}}, {flight(1, 600, 660), flight(2, 665, 720)}, {}, 10) << 1;
    QTest::newRow("the buffer counts where the gap is shorter")
        << day({{1, false, buffer(15)}}, {flight(1, 600, 660), flight(2, 670, 720)}, {}, 5) << 1;
    // The code C flight leaves first and fits the large gate most tightly,
    // right after its stored bar; the code E flight needs that gate.
    QTest::newRow("a small flight leaves the large gate to a large one")
        << day({{1, false, sizes({}, c)}, {2, false, sizes({}, e)}},
               {flight(1, 600, 680, c), flight(2, 610, 690, e)}, {{2, 500, 600}})
        << 2;

    struct Random
    {
        const char *name;
        int gates;
        int bars;
        int gap;
        int rules;
    };
    for (const Random &r :
         {Random{"sizes", 3, 4, 0, Sizes}, Random{"kinds", 3, 4, 0, Kinds},
          Random{"buffers", 3, 7, 0, Buffers}, Random{"all rules", 4, 7, 0, AllRules},
          Random{"all rules, gap", 4, 12, 10, AllRules}}) {
        for (quint32 seed = 1; seed <= 8; ++seed) {
            // Both rows with all rules draw from the same seeds but differ in the number of bars
            // and the gap. The -1 marks the best as not known beforehand, which leaves it to the
            // full search.
            AllocationInput input = smallDay(seed * 31 + quint32(r.rules), r.gates, r.bars, r.gap);
            addRandomRules(input, seed, r.rules);
            QTest::addRow("%s, seed %u", r.name, seed) << input << -1;
        }
    }
}

void TestAllocation::smallDaysWithRulesAgainstEveryPlan()
{
    // The plan found is the best one, and the bounds never claim less.
    QFETCH(AllocationInput, input);
    QFETCH(int, best);
    const int tried = bestByTrying(input);
    // The counts worked out by hand test the full search itself, which is the yardstick for the
    // random rows. If this fails, look at bestByTrying or the row before the allocator.
    if (best >= 0)
        QCOMPARE(tried, best);
    const AllocationPlan plan = GateAllocator::allocate(input);
    const QString day = QStringLiteral("placed %1, best %2, bound %3, minute bound %4")
                            .arg(plan.placements.size())
                            .arg(tried)
                            .arg(plan.upperBound)
                            .arg(plan.minuteBound);
    QVERIFY2(broken(input, plan).isEmpty(), qPrintable(broken(input, plan) + u' ' + day));
    // Checked before the count, so a bound that claims too little is told apart from a plan that
    // places too few.
    QVERIFY2(plan.upperBound >= tried, qPrintable(day));
    QVERIFY2(plan.placements.size() == tried, qPrintable(day));
}

void TestAllocation::bankedDaysReachTheirBound_data()
{
    // Days of alike gates where choosing for each gate on its own left a
    // flight or two without a gate: the plan now reaches the bound, so no
    // plan places more.
    QTest::addColumn<int>("gateCount");
    QTest::addColumn<int>("visits");
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("best");
    QTest::newRow("15 gates, seed 7") << 15 << 150 << 7 << 93;
    QTest::newRow("20 gates, seed 1") << 20 << 150 << 1 << 111;
    QTest::newRow("20 gates, seed 3") << 20 << 150 << 3 << 105;
    QTest::newRow("20 gates, seed 10") << 20 << 150 << 10 << 113;
    // The moves alone stop one short here; part of the gates planned afresh
    // reaches the bound.
    QTest::newRow("30 gates, seed 4") << 30 << 150 << 4 << 132;
    // Neither reaches it here: the day solved exactly does.
    QTest::newRow("15 gates, seed 13") << 15 << 150 << 13 << 95;
    QTest::newRow("25 gates, seed 11") << 25 << 150 << 11 << 122;
    QTest::newRow("30 gates, seed 2") << 30 << 150 << 2 << 135;
}

void TestAllocation::bankedDaysReachTheirBound()
{
    QFETCH(int, gateCount);
    QFETCH(int, visits);
    QFETCH(int, seed);
    QFETCH(int, best);
    const AllocationInput input = bankedDay(quint32(seed), gateCount, visits);
    const AllocationPlan plan = GateAllocator::allocate(input);
    QVERIFY2(broken(input, plan).isEmpty(), qPrintable(broken(input, plan)));
    // A day of 150 visits is far too large for bestByTrying. The proof is that bound and count
    // meet: no plan can pass the bound, so one that reaches it is the best.
    QCOMPARE(plan.upperBound, best);
    QCOMPARE(int(plan.placements.size()), best);
    AllocationInput reordered = input;
    std::reverse(reordered.rows.begin(), reordered.rows.end());
    std::reverse(reordered.flights.begin(), reordered.flights.end());
    // With the flights turned round as well, only the number placed is compared. Which flights get
    // a gate may differ between plans that are equally good.
    QCOMPARE(int(GateAllocator::allocate(reordered).placements.size()), best);
}

void TestAllocation::stoppedSearchHandsOutTheBestSoFar()
{
    // On this day only the exact search reaches the best plan; asked to stop
    // before it begins, the allocator hands out the moves' plan, whole and
    // within the rules.
    const AllocationInput input = bankedDay(13, 15, 150);
    // Set before the call, so the outcome does not hang on timing between threads.
    const std::atomic<bool> stop{true};
    const AllocationPlan stopped = GateAllocator::allocate(input, &stop);
    QVERIFY2(broken(input, stopped).isEmpty(), qPrintable(broken(input, stopped)));
    // The same day as the row "15 gates, seed 13", whose best is 95. The bound must stay at that
    // value although the search was stopped, and the count below it shows that the stop took
    // effect.
    QCOMPARE(stopped.upperBound, 95);
    QVERIFY(stopped.placements.size() < 95);
    // Stopping early must not lose flights: those without a gate are still listed as unplaced.
    QCOMPARE(stopped.placements.size() + stopped.unplaced.size(), input.flights.size());
}

void TestAllocation::ruleReasons_data()
{
    QTest::addColumn<GateRules>("first");
    QTest::addColumn<GateRules>("second");
    QTest::addColumn<AllocationFlight>("subject");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QString>("reason");
    // Both gates hold a stored bar from 9:00 to 12:00; flight 1 (code E,
    // 12:20 to 2:10 pm) takes the afternoon of the gate that takes it
    // before the subject could.
    const QString c = QStringLiteral("C");
    const QString d = QStringLiteral("D");
    const QString e = QStringLiteral("E");
    const QString f = QStringLiteral("F");
    const QString i = QStringLiteral("I");
    const auto subject = [](int arrival, int departure, const QString &size,
                            const QString &arrivalKind = {}, const QString &departureKind = {}) {
        return flight(2, arrival, departure, size, arrivalKind, departureKind);
    };
    const GateRules upToC = sizes({}, c);
    const GateRules upToE = sizes({}, e);
    // Both gates take code C, so no rule shut one out and the reason leaves the size unsaid. In
    // the next row the second gate starts at code D, which leaves the busy first gate as the one
    // choice, and the reason names the code.
    QTest::newRow("no rule in the way")
        << upToE << upToE << subject(555, 630, c) << 0 << "no gate free from 09:15a to 10:30a";
    QTest::newRow("no code C gate free") << upToC << sizes(d, e) << subject(555, 630, c) << 0
                                         << "no code C gate free from 09:15a to 10:30a";
    QTest::newRow("no code E gate free") << upToC << upToE << subject(555, 630, e) << 0
                                         << "no code E gate free from 09:15a to 10:30a";
    QTest::newRow("no gate for international departures free")
        << kinds({}, d) << kinds({}, i) << subject(555, 630, {}, d, i) << 0
        << "no gate for international departures free from 09:15a to 10:30a";
    // The first gate refuses the subject twice over, by its size and by its departure. The reason
    // then names both as what the one fitting gate, busy at that hour, offers.
    GateRules smallDomestic = upToC;
    smallDomestic.departures = d;
    QTest::newRow("no code E gate for international departures free")
        << smallDomestic << upToE << subject(555, 630, e, d, i) << 0
        << "no code E gate for international departures free from 09:15a to 10:30a";
    QTest::newRow("no gate takes code F")
        << upToC << upToE << subject(900, 960, f) << 0 << "no gate takes code F aircraft";
    QTest::newRow("no gate takes international departures")
        << kinds({}, d) << kinds({}, d) << subject(900, 960, c, d, i) << 0
        << "no gate takes international departures";
    QTest::newRow("no gate takes international arrivals")
        << kinds(d, {}) << kinds(d, i) << subject(900, 960, c, i, i) << 0
        << "no gate takes international arrivals";
    // Each demand is met by some gate: the first takes international departures but nothing above
    // code C, the second takes code E but domestic departures alone. No gate meets both, so the
    // reason has to name the two together.
    GateRules largeDomestic = upToE;
    largeDomestic.departures = d;
    QTest::newRow("no gate takes the two together")
        << upToC << largeDomestic << subject(900, 960, e, d, i) << 0
        << "no gate takes code E aircraft with international departures";
    // The subject arrives at 734, 14 minutes after the stored bar ends at 720 and one short of the
    // buffer. Flight 1 comes at 740, 20 minutes after it, and is placed.
    QTest::newRow("the buffer in the way")
        << upToC << buffer(15, upToE) << subject(734, 800, e) << 0
        << "no code E gate free from 12:14p to 01:20p with its buffer";
    // The 14 minutes would satisfy the gap of 10, so the buffer is what stands in the way. The
    // reason names the gap too, since one is set for the day.
    QTest::newRow("the buffer in the way, with a gap")
        << upToC << buffer(15, upToE) << subject(734, 800, e) << 10
        << "no code E gate free from 12:14p to 01:20p with 10 minutes between bars or its buffer";
    // Five minutes after the stored bar is enough for the buffer of 5 but not for the gap of 10,
    // so the reason speaks of the gap alone.
    QTest::newRow("the gap in the way, the buffer shorter")
        << upToC << buffer(5, upToE) << subject(725, 800, e) << 10
        << "no code E gate free from 12:05p to 01:20p with 10 minutes between bars";
    // The second gate is free of stored bars from 720, but flight 1 holds it from 740 to 850,
    // across the subject's arrival at 780. The reason must tell this apart from a gate that was
    // busy from the start.
    QTest::newRow("taken by another flight")
        << upToC << upToE << subject(780, 900, e) << 0
        << "the code E gates free from 01:00p to 03:00p went to other flights";
}

void TestAllocation::ruleReasons()
{
    QFETCH(GateRules, first);
    QFETCH(GateRules, second);
    QFETCH(AllocationFlight, subject);
    QFETCH(int, gap);
    QFETCH(QString, reason);
    AllocationInput input;
    input.day = kDay;
    input.gapMinutes = gap;
    input.rows = {{-1, true}, {1, false, first}, {2, false, second}};
    input.bars = {{1, 540, 720}, {2, 540, 720}};
    input.flights = {flight(1, 740, 850, QStringLiteral("E")), subject};
    const AllocationPlan plan = GateAllocator::allocate(input);
    QVERIFY(broken(input, plan).isEmpty());
    // One flight unplaced, and that one the subject, means flight 1 found its gate. Each row
    // therefore needs a gate that takes code E and is free from 740 to 850.
    QCOMPARE(plan.unplaced.size(), 1);
    QCOMPARE(plan.unplaced.at(0).flightId, 2);
    QCOMPARE(plan.unplaced.at(0).reason, reason);
}

// Supplies main() without a graphical session, so the tests also run where there is no display.
// The class is declared in a source file, so its generated code has to be included after it, as
// the next line does.
QTEST_GUILESS_MAIN(TestAllocation)
#include "tst_allocation.moc"
