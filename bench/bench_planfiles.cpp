// Plans in and out as files on the mega day: its gate file (1,000 gates with
// rules) and flight file (17,250 flights, 15,000 of them placed) read and
// imported into a fresh plan, then the gates and the day's flights exported
// again; on a plan file and, given a server, on a server plan. Wall-clock
// times, since the work is the plan's as much as this program's.
//
//   bench_planfiles [folder with mega-gates.csv and mega-flights.csv] [runs]
//                   [postgresql://user@host:port]

#include "benchserver.h"
#include "benchsupport.h"

#include "db/database.h"
#include "db/planfilestore.h"
#include "db/planschema.h"
#include "planfiles/planfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

const QString kServerPlan = QStringLiteral("veldor_bench_planfiles");

struct Figures
{
    QList<double> read;
    QList<double> import;
    QList<double> reimport;
    QList<double> exportDay;
};

double timed(const std::function<bool()> &work, bool &ok)
{
    QElapsedTimer clock;
    clock.start();
    ok = work() && ok;
    return double(clock.nsecsElapsed()) / 1e6;
}

// One run on an empty plan: read the files, import them, import them again
// (nothing changes), export the gates and the day.
bool run(Database &db, const QString &folder, Figures &figures)
{
    bool ok = true;
    QList<GateLine> gates;
    QList<FlightLine> flights;
    QString error;
    figures.read << timed(
        [&] {
            return planfiles::loadGates(folder + QStringLiteral("/mega-gates.csv"), gates, error) &&
                   planfiles::loadFlights(folder + QStringLiteral("/mega-flights.csv"), flights,
                                          error);
        },
        ok);
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    PlanFileStore store(db);
    ImportCounts counts;
    const auto import = [&] {
        const PlanFileStore::Result result = store.import(gates, flights, counts);
        if (result == PlanFileStore::Result::BadLine)
            std::fprintf(stderr, "line %d: %s\n", store.fault().fault.line,
                         qPrintable(store.fault().fault.reason));
        else if (result != PlanFileStore::Result::Done)
            std::fprintf(stderr, "%s\n", qPrintable(store.lastErrorText()));
        return result == PlanFileStore::Result::Done;
    };
    figures.import << timed(import, ok);
    ok = ok && counts.flightsAdded == flights.size() && counts.flightsPlaced == 15000;
    figures.reimport << timed(import, ok);
    ok = ok && counts.flightsUnchanged == flights.size();
    QTemporaryDir out;
    figures.exportDay << timed(
        [&] {
            QList<GateLine> gatesOut;
            QList<FlightLine> flightsOut;
            int leftOut = 0;
            if (!store.gates(gatesOut) ||
                !store.flightsOfDay(bench::kWorkloadDay, flightsOut, leftOut))
                return false;
            QFile gateFile(out.filePath(QStringLiteral("gates.csv")));
            QFile flightFile(out.filePath(QStringLiteral("flights.csv")));
            return gateFile.open(QIODevice::WriteOnly) &&
                   gateFile.write(planfiles::writeGates(gatesOut)) > 0 &&
                   flightFile.open(QIODevice::WriteOnly) &&
                   flightFile.write(planfiles::writeFlights(flightsOut)) > 0 &&
                   flightsOut.size() == flights.size();
        },
        ok);
    if (!ok)
        std::fprintf(stderr, "a run went wrong: %s\n", qPrintable(db.lastErrorText()));
    return ok;
}

void print(const char *engine, const Figures &f)
{
    std::printf("%s: read the two files %s ms; import %s ms; import again (nothing changes) "
                "%s ms; export gates and day %s ms\n",
                engine, qPrintable(bench::summary(f.read, 0)),
                qPrintable(bench::summary(f.import, 0)), qPrintable(bench::summary(f.reimport, 0)),
                qPrintable(bench::summary(f.exportDay, 0)));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString folder = args.value(0, QStringLiteral(VELDOR_BENCH_DIR));
    const int runs = args.value(1, QStringLiteral("3")).toInt();
    const QString server = args.value(2);
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_planfiles [folder] [runs] [postgresql://server]\n");
        return 2;
    }

    Figures file;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir dir;
        Database db;
        if (!db.openNewFile(dir.filePath(QStringLiteral("plan.mdb"))) || !planschema::create(db) ||
            !run(db, folder, file))
            return 1;
    }
    print("plan file", file);

    if (server.isEmpty())
        return 0;
    Figures onServer;
    for (int i = 0; i < runs; ++i) {
        // A fresh database each run, as an administrator makes one.
        Database db;
        if (!bench::openFreshServerPlan(server, kServerPlan, db) || !run(db, folder, onServer))
            return 1;
        db.close();
        bench::dropServerPlan(server, kServerPlan);
    }
    print("server plan", onServer);
    return 0;
}
