// Start-up of the whole program: from process start to the first day shown
// (list filled, schedule loaded and painted), and the process's peak memory.
//
//   bench_startup [folder with the shared workloads] [runs]
//
// Runs the program's main window in child processes on the delivered sample
// database and on the "mega" airport day, a fresh copy of the file per run;
// first an empty Qt window of the same size, for what Qt itself costs.
// BENCH_OPS=folder adds the day of that folder's ops.sql.gz.
#include "app/frmmain.h"
#include "benchsupport.h"
#include "db/database.h"
#include "platform/clock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

int runChild(int argc, char *argv[], const QString &folder)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELDORDatabinding"));
    Database db;
    bench::CountedMessageBoxes messages;
    bench::NoViewer opener;
    SystemClock clock;
    frmMain window(db, messages, opener, clock, folder);
    window.resize(1920, 1080);
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.startedUp())
            return;
        poll.stop();
        window.repaint(); // the first day on screen
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("ready %ld\n", usage.ru_maxrss);
        std::fflush(stdout);
        QApplication::exit(0);
    });
    poll.start(0);
    return app.exec();
}

// What any Qt program pays before it shows anything of its own: an empty
// window of the same size, shown and painted once.
int runBareWindow(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1920, 1080);
    window.show();
    QTimer::singleShot(0, &window, [&] {
        window.repaint();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("ready %ld\n", usage.ru_maxrss);
        std::fflush(stdout);
        QApplication::exit(0);
    });
    return app.exec();
}

struct Figures
{
    QList<double> ms;
    QList<double> mb;
};

// An empty template runs the bare window instead of the program.
bool measure(const QString &self, const QString &name, const QString &template_, int runs)
{
    Figures f;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir folder;
        QDir(folder.path()).mkpath(QStringLiteral("Data"));
        if (!template_.isEmpty())
            QFile::copy(template_, folder.path() + QStringLiteral("/Data/VELDORData.mdb"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        child.start(self,
                    {template_.isEmpty() ? QStringLiteral("--bare") : QStringLiteral("--child"),
                     folder.path()});
        QByteArray line;
        while (!line.contains('\n') && child.waitForReadyRead(60000))
            line += child.readAllStandardOutput();
        const double ms = clock.nsecsElapsed() / 1e6;
        child.waitForFinished(60000);
        if (!line.startsWith("ready ")) {
            std::fprintf(stderr, "%s: the program did not start\n", qPrintable(name));
            return false;
        }
        f.ms.append(ms);
        f.mb.append(line.mid(6).trimmed().toDouble() / 1024.0);
    }
    std::printf("%-8s start-up %s ms; peak memory %s MB\n", qPrintable(name),
                qPrintable(bench::summary(f.ms, 1)), qPrintable(bench::summary(f.mb, 1)));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && qstrcmp(argv[1], "--bare") == 0)
        return runBareWindow(argc, argv);

    QCoreApplication app(argc, argv);
    const QString workloads =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELDOR_BENCH_DIR);
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 7;
    const QString self = QCoreApplication::applicationFilePath();

    QTemporaryDir work;
    const QString mega = work.path() + QStringLiteral("/mega.mdb");
    // The mega day has started before: the list begins on its day.
    const bool ready = bench::prepareDatabase(mega, QStringLiteral("gzip -dc '") + workloads +
                                                        QStringLiteral("/mega.sql.gz'"));
    if (!ready) {
        std::fprintf(stderr, "cannot prepare the mega workload from %s\n", qPrintable(workloads));
        return 1;
    }
    std::printf("start-up, %d runs each, window 1920 x 1080 offscreen\n", runs);
    bool ok = measure(self, QStringLiteral("bare Qt window"), QString(), runs) &&
              measure(self, QStringLiteral("sample"), QStringLiteral(VELDOR_SAMPLE_DB), runs) &&
              measure(self, QStringLiteral("mega"), mega, runs);
    // The third, larger day, when its folder is given (see README.md).
    const QString opsFolder = qEnvironmentVariable("BENCH_OPS");
    if (ok && !opsFolder.isEmpty()) {
        const QString ops = work.path() + QStringLiteral("/ops.mdb");
        ok = bench::prepareDatabase(ops, QStringLiteral("gzip -dc '") + opsFolder +
                                             QStringLiteral("/ops.sql.gz'")) &&
             measure(self, QStringLiteral("ops"), ops, runs);
    }
    return ok ? 0 : 1;
}
