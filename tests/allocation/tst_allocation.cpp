#include "allocation/gateallocator.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <map>

namespace {

constexpr int kDay = 45823;

AllocationFlight flight(int id, int arrival, int departure)
{
    return {id, QStringLiteral("F%1").arg(id), kDay, arrival, kDay, departure};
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
        if (g % 5 == 1)
            input.rows.append({-g, true});
        input.rows.append({g, false});
    }
    const int wanted = int(load * gateCount * 1020 / 82);
    for (int tries = 0; input.bars.size() < wanted && tries < wanted * 20; ++tries) {
        const int gate = 1 + random.bounded(gateCount);
        const int stay = 25 + random.bounded(96);
        const int start = 360 + random.bounded(1020 - stay + 1);
        const bool free =
            std::none_of(input.bars.begin(), input.bars.end(), [&](const AllocationBar &b) {
                return b.gateId == gate && b.start < start + stay + 10 && start < b.end + 10;
            });
        if (free)
            input.bars.append({gate, start, start + stay});
    }
    const int count = int(demand * gateCount * 1020 / 72 * (1 - load * 0.9)) + 5;
    for (int i = 0; i < count; ++i) {
        const int stay = 25 + random.bounded(96);
        const int start = 360 + random.bounded(1020 - stay + 1);
        input.flights.append(flight(1000 + i, start, start + stay));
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
    std::map<int, AllocationFlight> flights;
    for (const AllocationFlight &f : input.flights)
        flights.emplace(f.flightId, f);
    std::map<int, bool> isGate;
    for (const AllocationRow &row : input.rows)
        isGate.emplace(row.gateId, !row.heading);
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
        if (p.start != f->second.arrivalMinute || p.end != f->second.departureMinute)
            return QStringLiteral("flight %1 moved").arg(p.flightId);
        if (!isGate[p.gateId])
            return QStringLiteral("flight %1 on row %2, not a gate").arg(p.flightId).arg(p.gateId);
        for (const AllocationBar &b : byGate[p.gateId]) {
            if (b.start < p.end + input.gapMinutes && p.start < b.end + input.gapMinutes)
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
    for (const AllocationRow &row : input.rows) {
        if (!row.heading)
            byGate[row.gateId];
    }
    for (const AllocationBar &bar : input.bars)
        byGate[bar.gateId].append(bar);
    const int gap = input.gapMinutes;
    const QList<AllocationFlight> &flights = input.flights;
    int best = 0;
    const std::function<void(int, int)> tryFrom = [&](int k, int placed) {
        best = std::max(best, placed);
        if (k == flights.size() || placed + int(flights.size()) - k <= best)
            return;
        const int a = *flights.at(k).arrivalMinute;
        const int d = *flights.at(k).departureMinute;
        for (auto &[gate, bars] : byGate) {
            const bool free = std::none_of(bars.begin(), bars.end(), [&](const AllocationBar &b) {
                return b.start < d + gap && a < b.end + gap;
            });
            if (free) {
                bars.append({gate, a, d});
                tryFrom(k + 1, placed + 1);
                bars.removeLast();
            }
        }
        tryFrom(k + 1, placed);
    };
    tryFrom(0, 0);
    return best;
}

} // namespace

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
};

void TestAllocation::randomDaysKeepTheRules_data()
{
    QTest::addColumn<int>("gateCount");
    QTest::addColumn<double>("load");
    QTest::addColumn<double>("demand");
    QTest::addColumn<int>("gap");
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
        QVERIFY(samePlan(plan, GateAllocator::allocate(input)));
        // The rows' and bars' order says nothing about the plan.
        AllocationInput reordered = input;
        std::reverse(reordered.rows.begin(), reordered.rows.end());
        std::reverse(reordered.bars.begin(), reordered.bars.end());
        QVERIFY(samePlan(plan, GateAllocator::allocate(reordered)));
        placed += int(plan.placements.size());
        bound += plan.upperBound;
    }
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
            const int start = 360 + random.bounded(360 - stay);
            input.flights.append(flight(100 + i, start, start + stay));
        }
        // Stored bars of a gate do not overlap one another.
        for (qsizetype b = input.bars.size(); b-- > 0;) {
            const AllocationBar bar = input.bars.at(b);
            const bool clash = std::any_of(
                input.bars.begin(), input.bars.begin() + b, [&bar](const AllocationBar &o) {
                    return o.gateId == bar.gateId && o.start < bar.end && bar.start < o.end;
                });
            if (clash)
                input.bars.remove(b);
        }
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
    QCOMPARE(firstFitByArrival(input), 1);
    const AllocationPlan plan = GateAllocator::allocate(input);
    QCOMPARE(plan.placements.size(), 2);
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
    QCOMPARE(plan.upperBound, placed ? 1 : 0);

    // Two proposed bars keep the gap between them too.
    input.bars.clear();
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
    AllocationFlight pastMidnight = f(1380, 30);
    pastMidnight.departureDay = kDay + 1;
    AllocationFlight noDeparture = f(600, 660);
    noDeparture.departureMinute.reset();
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
    QTest::newRow("gate busy") << f(555, 630) << 0 << "no gate free from 09:15a to 10:30a";
    QTest::newRow("gate busy with the gap")
        << f(425, 535) << 10 << "no gate free from 07:05a to 08:55a with 10 minutes between bars";
    QTest::newRow("taken by another flight")
        << f(780, 900) << 0 << "the gates free from 01:00p to 03:00p went to other flights";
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
    input.flights = {flight(1, 730, 850), subject};
    const AllocationPlan plan = GateAllocator::allocate(input);
    QCOMPARE(plan.placements.size(), 1);
    QCOMPARE(plan.placements.at(0).flightId, 1);
    QCOMPARE(plan.unplaced.size(), 1);
    QCOMPARE(plan.unplaced.at(0).reason, reason);
}

QTEST_GUILESS_MAIN(TestAllocation)
#include "tst_allocation.moc"
