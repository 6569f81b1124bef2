// Automatic gate allocation on the shared days and on seeded random days: how
// fast a plan for the whole unscheduled list comes, how many flights it
// places against the upper bounds, and how fast the plan is stored. Then the
// same with gate rules: the shared days' CSV files and random days with
// rules, against the exact optimum where a solver found it.
//
//   bench_allocation [folder with atl.json, mega.json, atl.sql and the CSV
//                     files] [runs] [--no-random] [--rules-only]
//                    [--write-models FOLDER] [--optima FILE] [--fingerprints]
//                    [--only TEXT]
//
// --write-models writes each day with rules as an integer programme and
// stops; bench/allocation_optimum.py solves them and writes the optima file
// that --optima reads. --fingerprints prints, for every day without rules
// (the shared days and the random ones), a digest of its whole plan: bars,
// bounds and reasons; two builds whose lists are equal plan those days alike.

#include "allocation/gateallocator.h"
#include "benchsupport.h"
#include "db/allocationday.h"
#include "db/database.h"
#include "db/schedulestore.h"
#include "ruledays.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kDay = bench::kWorkloadDay;

// The day as the program would hand it over: a heading row per terminal
// before its gates, the stored bars, the flights without a bar.
bool readWorkload(const QString &path, AllocationInput &input)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    const QJsonObject day = QJsonDocument::fromJson(file.readAll()).object();
    input = {};
    input.day = day.value(QLatin1String("day")).toInt();
    QString terminal;
    int headingId = -1;
    for (const QJsonValue &g : day.value(QLatin1String("gates")).toArray()) {
        const QJsonObject gate = g.toObject();
        if (gate.value(QLatin1String("terminal")).toString() != terminal) {
            terminal = gate.value(QLatin1String("terminal")).toString();
            input.rows.append({headingId--, true});
        }
        input.rows.append({gate.value(QLatin1String("id")).toInt(), false});
    }
    QSet<int> placed;
    for (const QJsonValue &b : day.value(QLatin1String("bars")).toArray()) {
        const QJsonObject bar = b.toObject();
        placed.insert(bar.value(QLatin1String("flight")).toInt());
        input.bars.append({bar.value(QLatin1String("gate")).toInt(),
                           bar.value(QLatin1String("start")).toInt(),
                           bar.value(QLatin1String("end")).toInt()});
    }
    for (const QJsonValue &f : day.value(QLatin1String("flights")).toArray()) {
        const QJsonObject flight = f.toObject();
        const int id = flight.value(QLatin1String("id")).toInt();
        if (placed.contains(id))
            continue;
        input.flights.append({id, flight.value(QLatin1String("description")).toString(), input.day,
                              flight.value(QLatin1String("in")).toInt(), input.day,
                              flight.value(QLatin1String("out")).toInt()});
    }
    return true;
}

// A day of `gates` gates whose stored bars fill about `load` of their time
// (10 minutes apart), and about `demand` times the flights the free time
// could take; bars and flights last 25 to 120 minutes within 6 am to 11 pm.
AllocationInput randomDay(quint32 seed, int gates, double load, double demand)
{
    QRandomGenerator random(seed);
    AllocationInput input;
    input.day = kDay;
    QList<QList<AllocationBar>> byGate(gates);
    for (int g = 0; g < gates; ++g)
        input.rows.append({g + 1, false});
    const int wanted = int(load * gates * 1020 / 82);
    for (int tries = 0; input.bars.size() < wanted && tries < wanted * 20; ++tries) {
        const int g = random.bounded(gates);
        const int stay = 25 + random.bounded(96);
        const int start = 360 + random.bounded(1020 - stay + 1);
        const bool free =
            std::none_of(byGate[g].begin(), byGate[g].end(), [&](const AllocationBar &b) {
                return b.start < start + stay + 10 && start < b.end + 10;
            });
        if (free) {
            byGate[g].append({g + 1, start, start + stay});
            input.bars.append(byGate[g].last());
        }
    }
    const int flights = int(demand * gates * 1020 / 72 * (1 - load * 0.9)) + 5;
    for (int i = 0; i < flights; ++i) {
        const int stay = 25 + random.bounded(96);
        const int start = 360 + random.bounded(1020 - stay + 1);
        input.flights.append(
            {10000 + i, QStringLiteral("R%1").arg(i), kDay, start, kDay, start + stay});
    }
    return input;
}

// What a planner gets by taking the flights in arrival order, each to the
// first gate in the schedule's order whose rules take it and where it fits:
// the method to beat.
int firstFitByArrival(const AllocationInput &input)
{
    QList<AllocationFlight> flights = input.flights;
    std::stable_sort(flights.begin(), flights.end(), [](const auto &x, const auto &y) {
        return *x.arrivalMinute < *y.arrivalMinute;
    });
    QHash<int, QList<AllocationBar>> byGate;
    for (const AllocationBar &b : input.bars)
        byGate[b.gateId].append(b);
    int placed = 0;
    for (const AllocationFlight &f : flights) {
        const int a = *f.arrivalMinute;
        const int d = *f.departureMinute;
        for (const AllocationRow &row : input.rows) {
            if (row.heading || !gaterules::takes(row.rules, f.traits))
                continue;
            const int gap = std::max(input.gapMinutes, row.rules.bufferMinutes);
            QList<AllocationBar> &bars = byGate[row.gateId];
            const bool free = std::none_of(bars.begin(), bars.end(), [&](const AllocationBar &b) {
                return b.start < d + gap && a < b.end + gap;
            });
            if (free) {
                bars.append({row.gateId, a, d});
                ++placed;
                break;
            }
        }
    }
    return placed;
}

AllocationPlan timed(const AllocationInput &input, int runs, QList<double> &ms, QList<double> &cpu)
{
    AllocationPlan plan;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = bench::cpuMs();
        QElapsedTimer clock;
        clock.start();
        plan = GateAllocator::allocate(input);
        ms.append(double(clock.nsecsElapsed()) / 1e6);
        cpu.append(bench::cpuMs() - cpuStart);
    }
    return plan;
}

void workload(const QString &name, const AllocationInput &input, int runs)
{
    for (const int gap : {0, 10}) {
        AllocationInput withGap = input;
        withGap.gapMinutes = gap;
        QList<double> ms;
        QList<double> cpu;
        const AllocationPlan plan = timed(withGap, runs, ms, cpu);
        std::printf("%-5s gap %2d: %zu flights, placed %lld, upper bound %d (%.1f %%), "
                    "free-gate-minute bound %d, arrival order %d; allocation %s ms, cpu %s ms\n",
                    qPrintable(name), gap, size_t(input.flights.size()),
                    qlonglong(plan.placements.size()), plan.upperBound,
                    100.0 * double(plan.placements.size()) / std::max(plan.upperBound, 1),
                    plan.minuteBound, firstFitByArrival(withGap), qPrintable(bench::summary(ms, 2)),
                    qPrintable(bench::summary(cpu, 2)));
    }
}

void randomDays()
{
    std::printf("\nSeeded random days (5 seeds each, gap 0 and 10): placed / upper bound\n");
    std::printf("gates  load  demand |  placed   bound  min day | free-gate-minute bound | "
                "arrival order | slowest cpu ms\n");
    for (const int gates : {10, 40, 200}) {
        for (const double load : {0.0, 0.3, 0.6, 0.85}) {
            for (const double demand : {0.6, 1.0, 1.5}) {
                long placed = 0;
                long bound = 0;
                long minute = 0;
                long arrivalOrder = 0;
                double worst = 1.0;
                double slowest = 0;
                for (quint32 seed = 1; seed <= 5; ++seed) {
                    for (const int gap : {0, 10}) {
                        AllocationInput input =
                            randomDay(seed * 7919 + quint32(gates), gates, load, demand);
                        input.gapMinutes = gap;
                        QList<double> ms;
                        QList<double> cpu;
                        const AllocationPlan plan = timed(input, 1, ms, cpu);
                        slowest = std::max(slowest, cpu.first());
                        placed += plan.placements.size();
                        bound += plan.upperBound;
                        minute += plan.minuteBound;
                        arrivalOrder += firstFitByArrival(input);
                        if (plan.upperBound > 0)
                            worst = std::min(worst, double(plan.placements.size()) /
                                                        double(plan.upperBound));
                    }
                }
                std::printf("%5d  %4.2f  %6.1f | %7ld %7ld  %6.1f %% | %7ld (%5.1f %%)       | "
                            "%7ld       | %7.1f\n",
                            gates, load, demand, placed, bound, 100 * worst, minute,
                            100.0 * double(placed) / double(std::max(minute, 1L)), arrivalOrder,
                            slowest);
            }
        }
    }
}

// The plan for the whole atl day stored in one transaction, each run on a
// fresh copy of the day's file: the checks, the bars, the links, the commit.
bool apply(const QString &folder, int runs)
{
    QTemporaryDir dir;
    const QString prepared = dir.filePath(QStringLiteral("atl.mdb"));
    if (!bench::prepareDatabase(prepared,
                                QStringLiteral("cat '") + folder + QStringLiteral("/atl.sql'")))
        return false;
    QList<double> ms;
    qsizetype stored = 0;
    for (int i = 0; i < runs; ++i) {
        const QString path = dir.filePath(QStringLiteral("run%1.mdb").arg(i));
        if (!QFile::copy(prepared, path))
            return false;
        Database db;
        if (!db.open(path))
            return false;
        ScheduleStore store(db);
        AllocationDay day;
        if (!readAllocationDay(store, kDay, day))
            return false;
        const QList<BarWithFlight> planned = plannedBars(GateAllocator::allocate(day.input), day);
        QElapsedTimer clock;
        clock.start();
        const PlanWrite write = store.placeFlights(planned);
        ms.append(double(clock.nsecsElapsed()) / 1e6);
        if (write.result != PlanWrite::Result::Done) {
            std::fprintf(stderr, "apply: %s\n", qPrintable(store.lastErrorText()));
            return false;
        }
        stored = write.timeBarIds.size();
    }
    std::printf("atl   apply: %lld bars stored in one transaction, %s ms\n", qlonglong(stored),
                qPrintable(bench::summary(ms, 2)));
    return true;
}

// A day with gate rules, by the name its optimum is filed under.
struct RuleDay
{
    QString name;
    AllocationInput input;
};

// The shared days with rules, with no gap and with 10 minutes, seeded
// random days with rules of 10, 40 and 100 gates, and banked days.
bool ruleDays(const QString &folder, QList<RuleDay> &out)
{
    for (const QString &name : {QStringLiteral("atl"), QStringLiteral("mega")}) {
        AllocationInput input;
        QString error;
        const QString base = folder + QLatin1Char('/') + name;
        if (!ruledays::readRuleDay(base + QStringLiteral("-gates.csv"),
                                   base + QStringLiteral("-flights.csv"), kDay, input, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        for (const int gap : {0, 10}) {
            input.gapMinutes = gap;
            out.append({QStringLiteral("%1-gap%2").arg(name).arg(gap), input});
        }
    }
    for (const int gates : {10, 40, 100}) {
        for (const double load : {0.0, 0.3, 0.6}) {
            for (quint32 seed = 1; seed <= 2; ++seed) {
                for (const int gap : {0, 10}) {
                    AllocationInput input =
                        randomDay(seed * 7919 + quint32(gates), gates, load, 1.0);
                    ruledays::addRandomRules(input, seed + quint32(gates));
                    input.gapMinutes = gap;
                    out.append({QStringLiteral("random-%1-%2-s%3-gap%4")
                                    .arg(gates)
                                    .arg(load, 0, 'f', 1)
                                    .arg(seed)
                                    .arg(gap),
                                input});
                }
            }
        }
    }
    // Days like the one a real airport hands over: every visit waiting, in
    // banks, on 69 gates.
    for (const int visits : {303, 400}) {
        for (quint32 seed = 1; seed <= 6; ++seed)
            out.append({QStringLiteral("banked-69-%1-s%2-gap0").arg(visits).arg(seed),
                        ruledays::bankedDay(seed, 69, visits, kDay)});
    }
    return true;
}

bool writeModels(const QList<RuleDay> &days, const QString &folder)
{
    for (const RuleDay &day : days) {
        QFile file(folder + QLatin1Char('/') + day.name + QStringLiteral(".lp"));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(ruledays::integerProgramme(day.input)) < 0) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return false;
        }
    }
    std::printf("%lld models written to %s\n", qlonglong(days.size()), qPrintable(folder));
    return true;
}

// The optimum per day, as allocation_optimum.py files it: name, the best
// plan the solver found, its bound, and "proven" or "limit".
struct Optimum
{
    int best = -1;
    int bound = -1;
    bool proven = false;
};

QHash<QString, Optimum> readOptima(const QString &path)
{
    QHash<QString, Optimum> optima;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return optima;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split('\t');
        if (f.size() >= 4)
            optima.insert(QString::fromUtf8(f[0]),
                          {f[1].toInt(), f[2].toInt(), f[3] == QByteArrayLiteral("proven")});
    }
    return optima;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}

void withRules(const QList<RuleDay> &days, const QHash<QString, Optimum> &optima, int runs,
               const QString &only)
{
    std::printf("\nWith gate rules (load average %s)\n", qPrintable(loadAverage()));
    std::printf("%-22s %6s %7s %6s %6s %7s %9s | %-22s | %s\n", "day", "flights", "placed", "bound",
                "minute", "arrival", "optimum", "allocation ms", "cpu ms");
    long placedAll = 0;
    long optimumAll = 0;
    int reached = 0;
    int proven = 0;
    for (const RuleDay &day : days) {
        if (!day.name.contains(only))
            continue;
        const bool shared =
            day.name.startsWith(QLatin1String("atl")) || day.name.startsWith(QLatin1String("mega"));
        QList<double> ms;
        QList<double> cpu;
        const AllocationPlan plan = timed(day.input, shared ? runs : 1, ms, cpu);
        const Optimum optimum = optima.value(day.name);
        QString optimumText = QStringLiteral("-");
        // No plan found in time: only the solver's bound.
        if (optimum.best < 0 && optimum.bound >= 0)
            optimumText = QStringLiteral("<=%1").arg(optimum.bound);
        if (optimum.best >= 0) {
            optimumText = optimum.proven
                              ? QString::number(optimum.best)
                              : QStringLiteral("%1-%2").arg(optimum.best).arg(optimum.bound);
            // Where the solver stopped short, its best plan stands for the
            // optimum and its bound above it.
            placedAll += plan.placements.size();
            optimumAll += optimum.best;
            proven += optimum.proven ? 1 : 0;
            reached += optimum.proven && plan.placements.size() >= optimum.best ? 1 : 0;
        }
        std::printf("%-22s %6lld %7lld %6d %6d %7d %9s | %-22s | %s\n", qPrintable(day.name),
                    qlonglong(day.input.flights.size()), qlonglong(plan.placements.size()),
                    plan.upperBound, plan.minuteBound, firstFitByArrival(day.input),
                    qPrintable(optimumText), qPrintable(bench::summary(ms, 2)),
                    qPrintable(bench::summary(cpu, 2)));
    }
    if (optimumAll > 0)
        std::printf("Optimum reached on %d of the %d days the solver proved; placed %ld of %ld "
                    "(%.2f %%) over all days with a solver's figure\n",
                    reached, proven, placedAll, optimumAll,
                    100.0 * double(placedAll) / double(optimumAll));
}

// A digest of everything a plan says: its bars, its bounds, the flights left
// and why.
QByteArray fingerprint(const AllocationPlan &plan)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray text =
        QByteArray::number(plan.upperBound) + ' ' + QByteArray::number(plan.minuteBound) + '\n';
    for (const Placement &p : plan.placements)
        text += QByteArray::number(p.flightId) + ' ' + QByteArray::number(p.gateId) + ' ' +
                QByteArray::number(p.start) + ' ' + QByteArray::number(p.end) + '\n';
    for (const UnplacedFlight &u : plan.unplaced)
        text += QByteArray::number(u.flightId) + ' ' + u.reason.toUtf8() + '\n';
    hash.addData(text);
    return hash.result().toHex().left(16);
}

// The digests of the plans of every day without rules: the shared days with
// both gaps and the random days of the benchmark.
bool printFingerprints(const QString &folder)
{
    for (const QString &name : {QStringLiteral("atl"), QStringLiteral("mega")}) {
        AllocationInput input;
        if (!readWorkload(folder + QLatin1Char('/') + name + QStringLiteral(".json"), input))
            return false;
        for (const int gap : {0, 10}) {
            input.gapMinutes = gap;
            std::printf("%s-gap%d %s\n", qPrintable(name), gap,
                        fingerprint(GateAllocator::allocate(input)).constData());
        }
    }
    for (const int gates : {10, 40, 200}) {
        for (const double load : {0.0, 0.3, 0.6, 0.85}) {
            for (const double demand : {0.6, 1.0, 1.5}) {
                for (quint32 seed = 1; seed <= 5; ++seed) {
                    for (const int gap : {0, 10}) {
                        AllocationInput input =
                            randomDay(seed * 7919 + quint32(gates), gates, load, demand);
                        input.gapMinutes = gap;
                        std::printf("random-%d-%.2f-%.1f-s%u-gap%d %s\n", gates, load, demand, seed,
                                    gap, fingerprint(GateAllocator::allocate(input)).constData());
                    }
                }
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const auto option = [&args](const QString &name) {
        const qsizetype at = args.indexOf(name);
        if (at < 0 || at + 1 >= args.size())
            return QString();
        const QString value = args.at(at + 1);
        args.remove(at, 2);
        return value;
    };
    const QString models = option(QStringLiteral("--write-models"));
    const QHash<QString, Optimum> optima = readOptima(option(QStringLiteral("--optima")));
    // Only the days with rules whose name holds this text.
    const QString only = option(QStringLiteral("--only"));
    const bool rulesOnly = args.removeAll(QStringLiteral("--rules-only")) > 0;
    const bool noRandom = args.removeAll(QStringLiteral("--no-random")) > 0;
    const bool fingerprints = args.removeAll(QStringLiteral("--fingerprints")) > 0;
    const QString folder = args.size() > 1 ? args.at(1) : QStringLiteral(VELDOR_BENCH_DIR);
    const int runs = args.size() > 2 ? args.at(2).toInt() : 15;
    if (fingerprints)
        return printFingerprints(folder) ? 0 : 1;

    QList<RuleDay> days;
    if (!ruleDays(folder, days))
        return 1;
    if (!models.isEmpty())
        return writeModels(days, models) ? 0 : 1;
    if (rulesOnly) {
        withRules(days, optima, runs, only);
        return 0;
    }

    for (const QString &name : {QStringLiteral("atl"), QStringLiteral("mega")}) {
        AllocationInput input;
        if (!readWorkload(folder + QLatin1Char('/') + name + QStringLiteral(".json"), input))
            return 1;
        workload(name, input, runs);
    }
    if (!apply(folder, runs))
        return 1;
    if (!noRandom)
        randomDays();
    withRules(days, optima, runs, only);
    return 0;
}
