// A program killed at any moment must leave a plan that opens and keeps
// every link between its tables (a file also passes SQLite's integrity
// check), and veldor-admin check finds nothing. A second process edits at
// random and is killed with SIGKILL, many times in a row on the same plan,
// the first start's date shift included; on the file and on a server.

#include "invariants.h"
#include "runoptions.h"
#include "testplan.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <algorithm>
#include <random>

namespace {
constexpr int kSampleBaseDay = 46363; // 7 December 2026, the sample's base day
}

class TestCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { engines::addEngineRows(); }
    void init() { engines::serverRow(); }
    void killedEditorLeavesSoundPlan();
    void killedFirstStartShiftsOnceOrNever();
};

namespace {

// The checks an administrator would run after the crash, and the tests' own.
QStringList problemsOf(const TestPlan &plan)
{
    QStringList problems =
        invariants::checkPlan(plan.target(), TestFolder::sampleDatabase(), kSampleBaseDay);
    QString report;
    if (const int code = engines::admin({QStringLiteral("check"), plan.target()}, &report))
        problems.append(QStringLiteral("veldor-admin check (exit %1): %2").arg(code).arg(report));
    return problems;
}

QStringList workerArgs(const TestPlan &plan, quint64 seed, long long operations = 0)
{
    QStringList args = {QStringLiteral("edit"), plan.folder(), QString::number(seed),
                        QString::number(operations)};
    if (plan.isServer())
        args.append(plan.serverUri());
    return args;
}

int pick(std::mt19937_64 &random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

// One round of the killed editor: the run's seed, the kill's number and the
// editor's own seed, for the messages.
struct KillRound
{
    quint64 seed;
    long long kill;
    quint64 workerSeed;
};

// Mostly in the middle of the editing; now and then during start-up, where
// the first start shifts the sample's dates. Returns what the editor wrote;
// wasRunning says whether it still ran when killed.
QByteArray killAtRandom(QProcess &worker, std::mt19937_64 &random, bool &wasRunning)
{
    QByteArray out;
    if (pick(random, 0, 9) == 0) {
        QTest::qWait(pick(random, 0, 300));
    } else {
        while (!out.contains("ready\n") && worker.state() == QProcess::Running) {
            worker.waitForReadyRead(200);
            out += worker.readAllStandardOutput();
        }
        QTest::qWait(pick(random, 1, 200));
    }
    wasRunning = worker.state() == QProcess::Running;
    worker.kill();
    worker.waitForFinished(10000);
    out += worker.readAllStandardOutput();
    return out;
}

// The editor's finished operations, counted; lastOp is the last of them.
void countOperations(const QByteArray &out, const KillRound &round, long long &operations,
                     QByteArray &lastOp)
{
    const QList<QByteArray> lines = out.split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("op "))
            continue;
        ++operations;
        lastOp = line;
        // One program alone on its plan: nothing may be refused.
        QVERIFY2(!line.contains("FAILED"),
                 qPrintable(QStringLiteral("seed %1 kill %2 worker seed %3: %4")
                                .arg(round.seed)
                                .arg(round.kill)
                                .arg(round.workerSeed)
                                .arg(QString::fromLocal8Bit(line))));
    }
}

// An editor started on the plan and killed at a random moment.
void killOneEditor(const TestPlan &plan, std::mt19937_64 &random, const KillRound &round,
                   long long &operations, QByteArray &lastOp)
{
    QProcess worker;
    worker.setProcessChannelMode(QProcess::SeparateChannels);
    worker.start(QStringLiteral(VELDOR_CRASHWORKER), workerArgs(plan, round.workerSeed));
    QVERIFY2(worker.waitForStarted(), qPrintable(worker.errorString()));
    bool wasRunning = false;
    const QByteArray out = killAtRandom(worker, random, wasRunning);
    const QByteArray err = worker.readAllStandardError();
    QVERIFY2(wasRunning, qPrintable(QStringLiteral("seed %1 kill %2: the editor ended by itself "
                                                   "(exit %3): %4")
                                        .arg(round.seed)
                                        .arg(round.kill)
                                        .arg(worker.exitCode())
                                        .arg(QString::fromLocal8Bit(err))));
    countOperations(out, round, operations, lastOp);
}

} // namespace

void TestCrash::killedEditorLeavesSoundPlan()
{
    const long long kills = engines::count();
    const quint64 seed = runOptions().seed;
    std::mt19937_64 random(seed);

    TestPlan plan(engines::serverRow());
    QVERIFY(plan.install());
    long long operations = 0;
    long long killedBeforeReady = 0;
    for (long long kill = 1; kill <= kills; ++kill) {
        const KillRound round{seed, kill, random()};
        QByteArray lastOp;
        killOneEditor(plan, random, round, operations, lastOp);
        if (QTest::currentTestFailed())
            return;
        if (lastOp.isEmpty())
            ++killedBeforeReady;

        const QStringList violations = problemsOf(plan);
        QVERIFY2(
            violations.isEmpty(),
            qPrintable(QStringLiteral("seed %1 kill %2 worker seed %3, killed after \"%4\":\n%5")
                           .arg(seed)
                           .arg(kill)
                           .arg(round.workerSeed)
                           .arg(QString::fromLocal8Bit(lastOp))
                           .arg(violations.join(QLatin1Char('\n')))));
    }
    qInfo("kills survived: %lld, operations completed before them: %lld (%lld kills before "
          "the first), invariant violations: 0",
          kills, operations, killedBeforeReady);
    // The kills must land while the file is being changed, not only at start.
    QVERIFY(operations > kills);
}

// Kills spread over the start-up of a freshly delivered plan, where the first
// start moves every sample date: the dates move by the whole difference with
// the flag cleared, or not at all.
void TestCrash::killedFirstStartShiftsOnceOrNever()
{
    const bool server = engines::serverRow();
    const long long kills = std::max(server ? 5LL : 10LL, engines::count() / 5);
    std::mt19937_64 random(runOptions().seed + 1);
    // How long a start-up takes here, to spread the kills over it.
    qint64 startupMs = 0;
    {
        TestPlan plan(server);
        QVERIFY(plan.install());
        QProcess worker;
        QElapsedTimer timer;
        timer.start();
        worker.start(QStringLiteral(VELDOR_CRASHWORKER), workerArgs(plan, 1, 1));
        QVERIFY(worker.waitForFinished(60000));
        QCOMPARE(worker.exitCode(), 0);
        startupMs = timer.elapsed();
    }
    long long shifted = 0;
    for (long long kill = 1; kill <= kills; ++kill) {
        TestPlan plan(server);
        QVERIFY(plan.install());
        QProcess worker;
        worker.start(QStringLiteral(VELDOR_CRASHWORKER), workerArgs(plan, random()));
        QVERIFY(worker.waitForStarted());
        QTest::qWait(std::uniform_int_distribution<int>(0, int(startupMs + startupMs / 4))(random));
        worker.kill();
        worker.waitForFinished(10000);
        const QStringList violations = problemsOf(plan);
        QVERIFY2(violations.isEmpty(), qPrintable(QStringLiteral("seed %1 kill %2:\n%3")
                                                      .arg(runOptions().seed)
                                                      .arg(kill)
                                                      .arg(violations.join(QLatin1Char('\n')))));
        if (plan.scalar(QStringLiteral("SELECT FirstRun FROM System")).toInt() == 0)
            ++shifted;
    }
    qInfo("kills during start-up: %lld (%lld after the shift), invariant violations: 0", kills,
          shifted);
}

RELIABILITY_MAIN(TestCrash, "VELDOR_SOAK_KILLS", 60, 3)
#include "tst_crash.moc"
