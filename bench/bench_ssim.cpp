// A season of an airline file brought into a fresh plan file and, given a
// server, a fresh server plan: imported, imported again (nothing changes),
// and read in a dry run; wall-clock times and the process's peak memory
// during each import, which must not grow with the file's length.
//
//   bench_ssim [season file] [runs] [postgresql://user@host:port]
//
// Without a file, bench/make_ssim_season.py writes the season of 1,000
// rotations a day over 210 days (420,000 legs) into the temporary folder
// once, and the season of 90 days beside it, for the memory's comparison
// (the import holds a few weeks of the season at a time, so a season
// shorter than that holds less).

#include "benchserver.h"
#include "benchsupport.h"

#include "db/database.h"
#include "db/planschema.h"
#include "db/seasonstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const QString kServerPlan = QStringLiteral("veldor_bench_ssim");

// The season file the generator writes for so many days, made once.
QString generatedSeason(int days)
{
    const QString path =
        QDir::temp().filePath(QStringLiteral("veldor-bench-season-%1.ssim").arg(days));
    if (QFileInfo::exists(path))
        return path;
    const int status = QProcess::execute(
        QStringLiteral("python3"), {QStringLiteral(VELDOR_SOURCE_DIR "/bench/make_ssim_season.py"),
                                    path, QStringLiteral("--days"), QString::number(days)});
    return status == 0 ? path : QString();
}

VisitOptions station()
{
    VisitOptions options;
    options.station = QStringLiteral("NRH");
    options.domestic = QSet<QString>{
        QStringLiteral("NRH"), QStringLiteral("AAL"), QStringLiteral("BRG"), QStringLiteral("CPH"),
        QStringLiteral("OSL"), QStringLiteral("SVG"), QStringLiteral("TRD")};
    return options;
}

// The process's peak resident memory in MB, and its reset, so that each
// import's own peak is seen.
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct Figures
{
    QList<double> import;
    QList<double> reimport;
    QList<double> dryRun;
    QList<double> peak;
    int visits = 0;
};

// One import of the file into the plan; its time in seconds, or -1.
double timedImport(Database &db, const QString &path, bool dryRun, SeasonReport &report)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    SeasonStore store(db);
    QElapsedTimer clock;
    clock.start();
    const SeasonStore::Result result = store.import(file, station(), dryRun, report);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (result != SeasonStore::Result::Done) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(result == SeasonStore::Result::BadFile
                                    ? ssim::faultText(path, store.fault())
                                    : store.lastErrorText()));
        return -1;
    }
    return seconds;
}

// Into an empty plan, then again, then a dry run.
bool run(Database &db, const QString &path, Figures &figures)
{
    SeasonReport report;
    resetPeak();
    const double import = timedImport(db, path, false, report);
    figures.peak << peakMb();
    if (import < 0 || report.added != report.season.visits())
        return false;
    figures.import << import;
    figures.visits = report.season.visits();
    const double again = timedImport(db, path, false, report);
    if (again < 0 || report.unchanged != report.season.visits())
        return false;
    figures.reimport << again;
    const double dry = timedImport(db, path, true, report);
    if (dry < 0)
        return false;
    figures.dryRun << dry;
    return true;
}

void print(const char *engine, const QString &path, const Figures &f)
{
    std::printf("%s, %s (%d visits): import %s s; again (nothing changes) %s s; dry run %s s; "
                "peak memory of an import %s MB\n",
                engine, qPrintable(QFileInfo(path).fileName()), f.visits,
                qPrintable(bench::summary(f.import, 2)), qPrintable(bench::summary(f.reimport, 2)),
                qPrintable(bench::summary(f.dryRun, 2)), qPrintable(bench::summary(f.peak, 1)));
}

bool onFile(const QString &path, int runs)
{
    Figures figures;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir dir;
        Database db;
        if (!db.openNewFile(dir.filePath(QStringLiteral("plan.mdb"))) || !planschema::create(db) ||
            !run(db, path, figures))
            return false;
    }
    print("plan file", path, figures);
    return true;
}

bool onServer(const QString &server, const QString &path, int runs)
{
    Figures figures;
    for (int i = 0; i < runs; ++i) {
        Database db;
        if (!bench::openFreshServerPlan(server, kServerPlan, db) || !run(db, path, figures))
            return false;
        db.close();
        bench::dropServerPlan(server, kServerPlan);
    }
    print("server plan", path, figures);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int runs = args.value(1, QStringLiteral("3")).toInt();
    const QString server = args.value(2);
    QStringList seasons;
    if (!args.value(0).isEmpty())
        seasons << args.value(0);
    else
        seasons << generatedSeason(90) << generatedSeason(210);
    if (runs < 1 || seasons.contains(QString())) {
        std::fprintf(stderr, "usage: bench_ssim [season file] [runs] [postgresql://server]\n");
        return 2;
    }
    for (const QString &path : seasons) {
        if (!onFile(path, runs) || (!server.isEmpty() && !onServer(server, path, runs)))
            return 1;
    }
    return 0;
}
