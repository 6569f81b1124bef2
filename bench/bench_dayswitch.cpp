// The day switch: the flight list and then the schedule reloaded from the
// SQLite file, as choosing a day in the selector does, on the shared days;
// then the live refresh: another program's commit to the shown day until
// this one shows it, and what watching costs while nothing happens.
//
//   bench_dayswitch [folder with atl.sql and mega.sql.gz] [runs]
//
// With BENCH_SERVER=postgresql://user@host:port set, the same is measured
// again on copies of the days on that server; with BENCH_TURNS=1 as well,
// only the day switch, on the file and on the server in turns, with the
// server's times against the file's run by run. BENCH_SWITCH_ONLY=1 leaves
// out all but the day switch. BENCH_OPS=folder adds the day of that
// folder's ops.sql.gz.
//
// Prints, per workload, the median, min and max of the reload alone and of
// the reload followed by a full repaint of the 1920 x 1080 window: for a day
// not shown before (before each run every bar moves a minute later, so that
// each run's captions are new to the window, as another day's are), and for
// the same day shown again.

#include "benchsupport.h"
#include "db/database.h"
#include "db/planwatcher.h"
#include "db/schedulestore.h"
#include "flights/flightlist.h"
#include "orvalis/orvalis.h"
#include "schedule_edit/allocationahead.h"
#include "schedule_edit/allocationdialog.h"
#include "schedule_view/barsetup.h"
#include "schedule_view/scheduleloader.h"
#include "session/plansession.h"
#include "texts/daynumbers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kDay = bench::kWorkloadDay;

// The whole program's share of one core while the event loop runs five
// seconds with nothing changing, in percent.
double idleCpuShare(QEventLoop &loop, QTimer &giveUp)
{
    const double idleStart = bench::cpuMs();
    QElapsedTimer idle;
    idle.start();
    giveUp.start(5000);
    loop.exec();
    return 100.0 * (bench::cpuMs() - idleStart) / (idle.nsecsElapsed() / 1e6);
}

// What the watcher itself costs: one look at the plan, four times a second.
void printWatchingCost(PlanWatcher &watcher, double idleShare)
{
    QElapsedTimer polls;
    polls.start();
    constexpr int kPolls = 2000;
    for (int i = 0; i < kPolls; ++i)
        watcher.poll();
    const double pollMs = polls.nsecsElapsed() / 1e6 / kPolls;
    std::printf("      watching while idle    %.3f %% of one core for the whole program, "
                "%.4f %% for the watcher (%.1f us a look)\n",
                idleShare, pollMs * 4 / 1000 * 100, pollMs * 1000);
}

// Another program adds a flight to the shown day at a moment unrelated to
// the watcher's timer; the time runs until this program has loaded the day
// again. Then the watcher alone, with nothing changing, for a few seconds.
bool measureRefresh(Database &db, const QString &target, ScheduleStore &store, FlightList &flights,
                    ScheduleLoader &loader, Orvalis &view, int runs)
{
    Database other;
    if (!other.open(target))
        return false;
    ScheduleStore otherStore(other);
    PlanWatcher watcher(db);
    if (!watcher.start())
        return false;
    watcher.watchDay(kDay);
    QElapsedTimer sinceCommit;
    QList<double> latency;
    QEventLoop loop;
    QObject::connect(&watcher, &PlanWatcher::dayChanged, &loop, [&] {
        // As the session's refresh does.
        watcher.watchDay(kDay);
        store.readDayAhead(kDay);
        flights.LoadList(kDay);
        loader.LoadSchedule(kDay);
        view.viewport()->repaint();
        latency.append(sinceCommit.nsecsElapsed() / 1e6);
        loop.quit();
    });
    QTimer write;
    write.setSingleShot(true);
    int written = 0;
    QObject::connect(&write, &QTimer::timeout, &loop, [&] {
        sinceCommit.start();
        otherStore.insertFlight(Flight{.description = QStringLiteral("RF%1").arg(++written),
                                       .gateInDay = kDay,
                                       .gateInTime = 1,
                                       .gateOutDay = kDay,
                                       .gateOutTime = 30});
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (int i = 0; i < runs; ++i) {
        write.start(QRandomGenerator::global()->bounded(50, 400));
        giveUp.start(5000);
        loop.exec();
    }
    giveUp.stop();
    const double idleShare = idleCpuShare(loop, giveUp);
    std::printf("      refresh after another program's commit %s ms (%lld of %d seen)\n",
                qPrintable(bench::summary(latency, 1)), qlonglong(latency.size()), runs);
    printWatchingCost(watcher, idleShare);
    return latency.size() == runs;
}

// Copies a day's file into a fresh database on the server.
QString onServer(const QString &server, const QString &name, const QString &file)
{
    const QString database = QStringLiteral("veldor_bench_") + name;
    const QStringList drop = {QStringLiteral("-q"),
                              QStringLiteral("-d"),
                              QStringLiteral("postgres"),
                              QStringLiteral("-c"),
                              QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database),
                              QStringLiteral("-c"),
                              QStringLiteral("CREATE DATABASE %1").arg(database)};
    const QString uri = server + u'/' + database;
    if (QProcess::execute(QStringLiteral("psql"), drop) != 0 ||
        QProcess::execute(QStringLiteral(VELDOR_ADMIN), {QStringLiteral("copy"), file, uri}) != 0)
        return {};
    return uri;
}

// The program's window in small: the day selector and the flight list on
// the left, the schedule beside them, at full HD.
struct BenchWindow
{
    QWidget window;
    QComboBox *selector = nullptr;
    QListWidget *list = nullptr;
    Orvalis *view = nullptr;

    BenchWindow()
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *left = new QWidget(&window);
        left->setFixedWidth(254);
        auto *leftLayout = new QVBoxLayout(left);
        selector = new QComboBox(left);
        list = new QListWidget(left);
        leftLayout->addWidget(selector);
        leftLayout->addWidget(list);
        view = new Orvalis(&window);
        layout->addWidget(left);
        layout->addWidget(view, 1);
        window.resize(1920, 1080);
        window.show();
        QApplication::processEvents();

        for (int k = 0; k < 14; ++k)
            selector->addItem(daynumbers::dayText(kDay + k), kDay + k);
        selector->setCurrentIndex(0);
    }
};

// What each measurement works on: the plan and the window showing it.
struct Shown
{
    Database &db;
    PlanSession &session;
    bench::CountedMessageBoxes &messages;
    BenchWindow &window;
    FlightList &flights;
    ScheduleLoader &loader;
};

struct DaySwitchTimes
{
    QList<double> listed;
    QList<double> reload;
    QList<double> painted;
    QList<double> cpu;
};

// Every bar a minute later, so that no caption is one the window has laid
// out or kept a picture of. A server keeps the rows the move replaced until
// a vacuum clears them, which its autovacuum does within a minute: cleared
// here at once, so that a day read after this benchmark's hundreds of moves
// a minute meets the table as a running server keeps it.
bool moveBarsAMinute(Database &db)
{
    return db.exec(QStringLiteral("UPDATE TimeBars SET TimebarStartTime = "
                                  "TimebarStartTime + 1, TimebarEndTime = TimebarEndTime + 1 "
                                  "WHERE TimeBarStartDate = ?"),
                   {kDay}) &&
           (db.engine() != Database::Engine::PostgreSQL ||
            db.execDirect({QStringLiteral("VACUUM TimeBars")}));
}

// One day switch, its times added when counted.
bool switchOnce(const Shown &shown, bool newCaptions, bool counted, DaySwitchTimes &times)
{
    Orvalis *view = shown.window.view;
    if (newCaptions && !moveBarsAMinute(shown.db))
        return false;
    const double cpuStart = bench::cpuMs();
    QElapsedTimer clock;
    clock.start();
    // As the session does before the views load the day it shows.
    shown.session.store().readDayAhead(kDay);
    bool ok = shown.flights.LoadList(kDay);
    const double listedMs = clock.nsecsElapsed() / 1e6;
    ok = ok && shown.loader.LoadSchedule(kDay);
    const double loaded = clock.nsecsElapsed() / 1e6;
    const double loadedCpu = bench::cpuMs() - cpuStart;
    view->viewport()->repaint();
    shown.window.list->viewport()->repaint();
    const double painted = clock.nsecsElapsed() / 1e6;
    if (!ok || shown.messages.count != 0)
        return false;
    if (counted) {
        times.listed.append(listedMs);
        times.reload.append(loaded);
        times.cpu.append(loadedCpu);
        times.painted.append(painted);
    }
    return true;
}

// The day switched to runs + 2 times; the first two warm the file cache and
// the fonts and are not counted.
bool switchDay(const Shown &shown, bool newCaptions, int runs, DaySwitchTimes &times)
{
    for (int i = 0; i < runs + 2; ++i) {
        if (!switchOnce(shown, newCaptions, i >= 2, times))
            return false;
    }
    return true;
}

int barCount(const Orvalis &view)
{
    int bars = 0;
    for (int row = 0; row < view.itemCount(); ++row)
        bars += view.timeBarCount(row);
    return bars;
}

// The machine's load (of the last one, five and fifteen minutes) beside the
// figures: the machine is shared.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine()).section(u' ', 0, 2);
}

void printDaySwitch(const QString &name, const Shown &shown, bool newCaptions,
                    const DaySwitchTimes &times)
{
    const Orvalis *view = shown.window.view;
    if (newCaptions) {
        std::printf("%-5s %d rows, %d bars, %d listed\n", qPrintable(name), view->itemCount(),
                    barCount(*view), shown.flights.count());
    }
    std::printf("    %s\n", newCaptions ? "a day not shown before" : "the same day again");
    std::printf("      LoadList               %s ms\n",
                qPrintable(bench::summary(times.listed, 2)));
    std::printf("      LoadList, LoadSchedule %s ms\n",
                qPrintable(bench::summary(times.reload, 2)));
    std::printf("      the same in CPU time   %s ms\n", qPrintable(bench::summary(times.cpu, 2)));
    std::printf("      and the full repaint   %s ms\n",
                qPrintable(bench::summary(times.painted, 2)));
}

// Edit > Allocate Unscheduled Flights...: from the command until the
// proposal stands on the screen as ghost bars (the day read for the
// allocator, the plan, the ghosts painted).
bool measurePreviewOnTheSpot(const Shown &shown, int runs)
{
    Orvalis *view = shown.window.view;
    QList<double> preview;
    for (int i = 0; i < std::min(runs, 7); ++i) {
        QElapsedTimer clock;
        clock.start();
        AllocationDialog dialog(*view, shown.session, shown.messages, kDay, &shown.window.window);
        if (!dialog.propose())
            return false;
        view->viewport()->repaint();
        preview.append(clock.nsecsElapsed() / 1e6);
    }
    view->setGhostBars({});
    std::printf("      allocation preview     %s ms, planned on the spot\n",
                qPrintable(bench::summary(preview, 1)));
    return true;
}

// The same with the plan made ahead, as the window makes it when the
// planner opens the Edit menu a moment before the command: the day read
// and the plan started then, the plan finished before the command. The
// dialog still reads the day and uses the plan only as the same day's.
bool measurePreviewAhead(const Shown &shown, int runs)
{
    Orvalis *view = shown.window.view;
    QList<double> previewAhead;
    for (int i = 0; i < std::min(runs, 7); ++i) {
        AllocationAhead ahead;
        AllocationDay day;
        if (!readAllocationDay(shown.session.store(), kDay, day))
            return false;
        day.input.gapMinutes = AllocationDialog::kOpeningGap;
        ahead.start(day.input);
        ahead.waitForPlan();
        QElapsedTimer clock;
        clock.start();
        AllocationDialog dialog(*view, shown.session, shown.messages, kDay, &shown.window.window,
                                &ahead);
        if (!dialog.propose())
            return false;
        view->viewport()->repaint();
        previewAhead.append(clock.nsecsElapsed() / 1e6);
        if (ahead.handedOut() != 1)
            return false;
    }
    view->setGhostBars({});
    std::printf("      allocation preview     %s ms, planned ahead\n",
                qPrintable(bench::summary(previewAhead, 1)));
    return true;
}

// The preview's parts: the day read for the allocator, and the plan alone.
bool measurePreviewParts(ScheduleStore &store, int runs)
{
    QList<double> read;
    QList<double> planned;
    for (int i = 0; i < std::min(runs, 7); ++i) {
        QElapsedTimer clock;
        clock.start();
        AllocationDay day;
        if (!readAllocationDay(store, kDay, day))
            return false;
        read.append(clock.nsecsElapsed() / 1e6);
        clock.restart();
        GateAllocator::allocate(day.input);
        planned.append(clock.nsecsElapsed() / 1e6);
    }
    std::printf("        of which the reading %s ms, the plan %s ms\n",
                qPrintable(bench::summary(read, 1)), qPrintable(bench::summary(planned, 1)));
    return true;
}

// A plan open in a window of its own, as the program shows it.
struct OpenPlan
{
    Database db;
    std::unique_ptr<PlanSession> session;
    bench::CountedMessageBoxes messages;
    BenchWindow window;
    QAction deleteFlight;
    std::unique_ptr<FlightList> flights;
    std::unique_ptr<BarSetup> setup;
    std::unique_ptr<ScheduleLoader> loader;

    bool open(const QString &name, const QString &database)
    {
        if (!db.open(database)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(db.lastErrorText()));
            return false;
        }
        session = std::make_unique<PlanSession>(db);
        flights = std::make_unique<FlightList>(*window.list, deleteFlight, *session, messages,
                                               &window.window);
        setup = std::make_unique<BarSetup>(*window.view, window.view->AddBarDef(15, 6));
        loader = std::make_unique<ScheduleLoader>(*window.view, session->store(), *setup, messages,
                                                  &window.window);
        return true;
    }
    Shown shown() { return {db, *session, messages, window, *flights, *loader}; }
};

// The same day on a file and on a server, switched to in turns (the file
// first in even runs, the server first in odd ones), so that both meet the
// machine in the same state: the server's times against the file's, run by
// run.
bool measureInTurns(const QString &name, const QString &file, const QString &server, int runs)
{
    OpenPlan onFile;
    OpenPlan onServer;
    if (!onFile.open(name, file) || !onServer.open(name, server))
        return false;
    const Shown shown[2] = {onFile.shown(), onServer.shown()};
    for (const bool newCaptions : {true, false}) {
        DaySwitchTimes times[2];
        for (int i = 0; i < runs + 2; ++i) {
            for (const int which : {i % 2, 1 - i % 2}) {
                if (!switchOnce(shown[which], newCaptions, i >= 2, times[which]))
                    return false;
            }
        }
        if (newCaptions) {
            std::printf("%-5s %d bars, %d listed, file and server in turns (load average %s)\n",
                        qPrintable(name), barCount(*onFile.window.view), onFile.flights->count(),
                        qPrintable(loadAverage()));
        }
        std::printf("    %s\n", newCaptions ? "a day not shown before" : "the same day again");
        const auto row = [&times](const char *label, QList<double> DaySwitchTimes::*figure) {
            QList<double> ratios;
            for (qsizetype i = 0; i < (times[0].*figure).size(); ++i)
                ratios.append((times[1].*figure).at(i) / (times[0].*figure).at(i));
            std::printf("      %-22s file %s ms\n      %-22s server %s ms, server / file run by "
                        "run %s\n",
                        label, qPrintable(bench::summary(times[0].*figure, 2)), "",
                        qPrintable(bench::summary(times[1].*figure, 2)),
                        qPrintable(bench::summary(ratios, 2)));
        };
        row("LoadList", &DaySwitchTimes::listed);
        row("LoadList, LoadSchedule", &DaySwitchTimes::reload);
        row("the same in CPU time", &DaySwitchTimes::cpu);
        row("and the full repaint", &DaySwitchTimes::painted);
    }
    return true;
}

bool measure(const QString &name, const QString &database, int runs)
{
    OpenPlan plan;
    if (!plan.open(name, database))
        return false;
    const Shown shown = plan.shown();
    PlanSession &session = *plan.session;
    Database &db = plan.db;
    FlightList &flights = *plan.flights;
    ScheduleLoader &loader = *plan.loader;
    BenchWindow &window = plan.window;

    // A day never shown before (every bar a minute later than in the run
    // before), then the same day shown again and again.
    for (const bool newCaptions : {true, false}) {
        DaySwitchTimes times;
        if (!switchDay(shown, newCaptions, runs, times))
            return false;
        printDaySwitch(name, shown, newCaptions, times);
    }

    // For profiling the day switch alone.
    if (qEnvironmentVariableIsSet("BENCH_SWITCH_ONLY"))
        return true;

    if (!measurePreviewOnTheSpot(shown, runs) || !measurePreviewAhead(shown, runs) ||
        !measurePreviewParts(session.store(), runs))
        return false;
    return measureRefresh(db, database, session.store(), flights, loader, *window.view,
                          std::max(10, runs));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString workloads =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELDOR_BENCH_DIR);
    const int runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 21;

    QTemporaryDir work;
    const QString atl = work.path() + QStringLiteral("/atl.mdb");
    const QString mega = work.path() + QStringLiteral("/mega.mdb");
    if (!bench::prepareDatabase(atl, QStringLiteral("cat '") + workloads +
                                         QStringLiteral("/atl.sql'")) ||
        !bench::prepareDatabase(mega, QStringLiteral("gzip -dc '") + workloads +
                                          QStringLiteral("/mega.sql.gz'"))) {
        std::fprintf(stderr, "cannot prepare the workloads from %s\n", qPrintable(workloads));
        return 1;
    }
    std::printf("day switch, %d runs each, window 1920 x 1080\n", runs);
    const QString server = qEnvironmentVariable("BENCH_SERVER");
    // The file and the server in turns, day switch only.
    if (!server.isEmpty() && qEnvironmentVariableIsSet("BENCH_TURNS")) {
        std::printf("the file against the server %s\n", qPrintable(server));
        const QString atlServer = onServer(server, QStringLiteral("atl"), atl);
        const QString megaServer = onServer(server, QStringLiteral("mega"), mega);
        const bool inTurns = !atlServer.isEmpty() && !megaServer.isEmpty() &&
                             measureInTurns(QStringLiteral("atl"), atl, atlServer, runs) &&
                             measureInTurns(QStringLiteral("mega"), mega, megaServer, runs);
        return inTurns ? 0 : 1;
    }
    bool ok =
        measure(QStringLiteral("atl"), atl, runs) && measure(QStringLiteral("mega"), mega, runs);
    // The third, larger day, when its folder is given (see README.md).
    const QString opsFolder = qEnvironmentVariable("BENCH_OPS");
    if (ok && !opsFolder.isEmpty()) {
        const QString ops = work.path() + QStringLiteral("/ops.mdb");
        ok = bench::prepareDatabase(ops, QStringLiteral("gzip -dc '") + opsFolder +
                                             QStringLiteral("/ops.sql.gz'")) &&
             measure(QStringLiteral("ops"), ops, runs);
    }
    if (ok && !server.isEmpty()) {
        std::printf("the same on the server %s\n", qPrintable(server));
        const QString atlServer = onServer(server, QStringLiteral("atl"), atl);
        const QString megaServer = onServer(server, QStringLiteral("mega"), mega);
        ok = !atlServer.isEmpty() && !megaServer.isEmpty() &&
             measure(QStringLiteral("atl"), atlServer, runs) &&
             measure(QStringLiteral("mega"), megaServer, runs);
    }
    return ok ? 0 : 1;
}
