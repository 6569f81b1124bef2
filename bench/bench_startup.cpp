// Start-up of the whole program: from process start to the first day shown
// (list filled, schedule loaded and painted), and the process's peak memory.
//
//   bench_startup [folder with the shared workloads] [runs]
//
// Runs the program's main window in child processes on the delivered sample
// database and on the "mega" airport day, a fresh copy of the file per run.
#include "app/frmmain.h"
#include "db/database.h"
#include "platform/clock.h"
#include "platform/documentopener.h"
#include "platform/messageboxes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// A start-up that shows a message would wait for a person: print and go on.
class PrintedMessages : public MessageBoxes
{
public:
    Answer show(QWidget *, const QString &text, const QString &, Buttons) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return Answer::Ok;
    }
};

class NoViewer : public DocumentOpener
{
public:
    bool open(const QString &) override { return false; }
};

int runChild(int argc, char *argv[], const QString &folder)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELDORDatabinding"));
    Database db;
    PrintedMessages messages;
    NoViewer opener;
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

bool sqlite(const QString &database, const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), script.arg(database)});
    p.waitForFinished(600000);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct Figures
{
    QList<double> ms;
    QList<double> mb;
};

QString summary(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return QStringLiteral("median %1 (min %2, max %3)")
        .arg(values.at(values.size() / 2), 0, 'f', 1)
        .arg(values.first(), 0, 'f', 1)
        .arg(values.last(), 0, 'f', 1);
}

bool measure(const QString &self, const QString &name, const QString &template_, int runs)
{
    Figures f;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir folder;
        QDir(folder.path()).mkpath(QStringLiteral("Data"));
        QFile::copy(template_, folder.path() + QStringLiteral("/Data/VELDORData.mdb"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        child.start(self, {QStringLiteral("--child"), folder.path()});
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
                qPrintable(summary(f.ms)), qPrintable(summary(f.mb)));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const QString workloads =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELDOR_BENCH_DIR);
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 7;
    const QString self = QCoreApplication::applicationFilePath();

    QTemporaryDir work;
    const QString mega = work.path() + QStringLiteral("/mega.mdb");
    // The mega day has started before: the list begins on its day.
    const bool ready = sqlite(mega, QStringLiteral("sqlite3 -bail %1 '.read ") +
                                        QStringLiteral(VELDOR_SCHEMA_SQL "'")) &&
                       sqlite(mega, QStringLiteral("gzip -dc '") + workloads +
                                        QStringLiteral("/mega.sql.gz' | sqlite3 -bail %1")) &&
                       sqlite(mega, QStringLiteral("sqlite3 -bail %1 'INSERT INTO System "
                                                   "(FirstRun, FirstRunDateInteger) VALUES "
                                                   "(0, 45823)'"));
    if (!ready) {
        std::fprintf(stderr, "cannot prepare the mega workload from %s\n", qPrintable(workloads));
        return 1;
    }
    std::printf("start-up, %d runs each, window 1920 x 1080 offscreen\n", runs);
    const bool ok =
        measure(self, QStringLiteral("sample"), QStringLiteral(VELDOR_SAMPLE_DB), runs) &&
        measure(self, QStringLiteral("mega"), mega, runs);
    return ok ? 0 : 1;
}
