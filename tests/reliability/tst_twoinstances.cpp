// Two programs on one plan, a file or a server plan: a write that meets the
// other's lock waits briefly, then fails with a plain message and changes
// nothing; the plan stays sound whatever the two do at the same time.

#include "db/database.h"
#include "db/schedulestore.h"
#include "foreignwritelock.h"
#include "invariants.h"
#include "runoptions.h"
#include "testplan.h"

#include <QApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>
#include <functional>
#include <random>

namespace {

// The sample's first bar as a program shows it.
constexpr Bar kSampleBar{.timeBarId = 1, .gateId = 4, .startTime = 365, .endTime = 410};

constexpr int kSampleBaseDay = 46363;

// Everything the schedule shows, as one text, to see that nothing changed.
QString contents(const TestPlan &plan)
{
    Database db;
    if (!db.open(plan.target(), 5000))
        return {};
    QStringList parts;
    for (const char *sql :
         {"SELECT FlightID, FlightTimebarID, 0, 0 FROM Flights ORDER BY FlightID",
          "SELECT TimeBarID, GateID, TimebarStartTime, TimebarEndTime FROM TimeBars "
          "ORDER BY TimeBarID"}) {
        QSqlQuery q;
        if (!db.exec(q, QString::fromLatin1(sql)))
            return {};
        QStringList rows;
        while (q.next())
            rows.append(QStringLiteral("%1:%2:%3-%4")
                            .arg(q.value(0).toString(), q.value(1).toString(),
                                 q.value(2).toString(), q.value(3).toString()));
        parts.append(rows.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char('|'));
}

using Write = std::function<bool(ScheduleStore &)>;

bool done(ScheduleStore::WriteResult result)
{
    return result == ScheduleStore::WriteResult::Done;
}

} // namespace

Q_DECLARE_METATYPE(Write)

class TestTwoInstances : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { engines::addEngineRows(); }
    void init() { engines::serverRow(); }
    void writeMeetingLockFailsPlainly_data();
    void writeMeetingLockFailsPlainly();
    void writeWaitsForShortLock();
    void staleListCannotDeletePlacedFlight();
    void concurrentEditorsKeepPlanSound();
};

void TestTwoInstances::writeMeetingLockFailsPlainly_data()
{
    QTest::addColumn<Write>("write");
    // Flight 12 of the sample's first day is unscheduled; bar 1 is on gate 4
    // from 365 to 410; gate 2 is free from 1200 on.
    QTest::newRow("place") << Write([](ScheduleStore &s) {
        int id = 0;
        return done(s.placeFlight(Bar{.flightId = 12,
                                      .gateId = 2,
                                      .startDay = kSampleBaseDay,
                                      .startTime = 1300,
                                      .endDay = kSampleBaseDay,
                                      .endTime = 1340},
                                  id));
    });
    QTest::newRow("move") << Write(
        [](ScheduleStore &s) { return done(s.moveBar(kSampleBar, 2, 1300, 1340)); });
    QTest::newRow("erase") << Write([](ScheduleStore &s) { return done(s.eraseBar(kSampleBar)); });
    QTest::newRow("insert flight") << Write([](ScheduleStore &s) {
        return s.insertFlight(Flight{.description = QStringLiteral("ZZ 1"),
                                     .gateInDay = kSampleBaseDay,
                                     .gateInTime = 600,
                                     .gateOutDay = kSampleBaseDay,
                                     .gateOutTime = 660});
    });
    QTest::newRow("delete flight")
        << Write([](ScheduleStore &s) { return done(s.deleteFlight(12)); });
}

void TestTwoInstances::writeMeetingLockFailsPlainly()
{
    QFETCH(Write, write);
    TestPlan plan(engines::serverRow());
    QVERIFY(plan.install());
    const QString before = contents(plan);
    QVERIFY(!before.isEmpty());

    Database db;
    QVERIFY(db.open(plan.target(), 200));
    ScheduleStore store(db);
    {
        ForeignWriteLock other(plan.target());
        QVERIFY(other.held());
        QVERIFY(!write(store));
        // Plain words a user can read, not a driver's call chain.
        QCOMPARE(store.lastErrorText(), engines::lockedText(plan.isServer()));
        // The view can still be read back from the database meanwhile.
        QList<DayBar> bars;
        QList<Flight> flights;
        QVERIFY(store.barsOfDay(kSampleBaseDay, bars));
        QVERIFY(store.unscheduledFlights(kSampleBaseDay, flights));
        QVERIFY(!bars.isEmpty());
        QVERIFY(other.release());
    }
    QCOMPARE(contents(plan), before);
    // The refused write left no transaction open: the same write now works.
    QVERIFY2(write(store), qPrintable(store.lastErrorText()));
    QVERIFY(contents(plan) != before);
    db.close();
    const QStringList violations = invariants::checkPlan(plan.target());
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
}

void TestTwoInstances::writeWaitsForShortLock()
{
    TestPlan plan(engines::serverRow());
    QVERIFY(plan.install());
    Database db;
    QVERIFY(db.open(plan.target(), 20000));
    ScheduleStore store(db);
    ForeignWriteLock other(plan.target(), 300);
    QVERIFY(other.held());
    int id = 0;
    QCOMPARE(store.placeFlight(Bar{.flightId = 12,
                                   .gateId = 2,
                                   .startDay = kSampleBaseDay,
                                   .startTime = 1300,
                                   .endDay = kSampleBaseDay,
                                   .endTime = 1340},
                               id),
             ScheduleStore::WriteResult::Done);
    QVERIFY(other.release());
}

// The other program placed a flight that this one still lists as
// unscheduled: deleting it must not leave the other's bar without its flight.
void TestTwoInstances::staleListCannotDeletePlacedFlight()
{
    TestPlan plan(engines::serverRow());
    QVERIFY(plan.install());
    Database mine;
    Database other;
    QVERIFY(mine.open(plan.target()));
    QVERIFY(other.open(plan.target()));
    ScheduleStore myStore(mine);
    ScheduleStore otherStore(other);
    int id = 0;
    QCOMPARE(otherStore.placeFlight(Bar{.flightId = 12,
                                        .gateId = 2,
                                        .startDay = kSampleBaseDay,
                                        .startTime = 1300,
                                        .endDay = kSampleBaseDay,
                                        .endTime = 1340},
                                    id),
             ScheduleStore::WriteResult::Done);
    QCOMPARE(myStore.deleteFlight(12), ScheduleStore::WriteResult::FlightTaken);
    QCOMPARE(plan.scalar(QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = 12"))
                 .toInt(),
             id);
    // A flight the other program deleted already is simply gone.
    QCOMPARE(otherStore.deleteFlight(36), ScheduleStore::WriteResult::Done);
    QCOMPARE(myStore.deleteFlight(36), ScheduleStore::WriteResult::Done);
    mine.close();
    other.close();
    const QStringList violations = invariants::checkPlan(plan.target());
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
}

namespace {

// What the editors of a run did: operations done, refused for the other's
// lock, and deletes refused for a flight the other placed meanwhile.
struct EditorTally
{
    long long done = 0;
    long long refused = 0;
    long long staleDeletes = 0;
};

// Two editors on the plan, each with a seed of its own from random.
void startEditors(QProcess (&editors)[2], quint64 (&seeds)[2], const TestPlan &plan, bool server,
                  std::mt19937_64 &random, int operations)
{
    for (int i = 0; i < 2; ++i) {
        seeds[i] = random();
        QStringList args = {QStringLiteral("edit"), plan.folder(), QString::number(seeds[i]),
                            QString::number(operations)};
        if (server)
            args.append(plan.serverUri());
        editors[i].start(QStringLiteral(VELDOR_CRASHWORKER), args);
    }
}

// One editor's end and its operations, each done or refused plainly.
void tallyEditor(QProcess &editor, const QString &where, const QByteArray &locked,
                 EditorTally &tally)
{
    QVERIFY2(editor.waitForFinished(300000), qPrintable(where));
    QVERIFY2(editor.exitStatus() == QProcess::NormalExit && editor.exitCode() == 0,
             qPrintable(where + QStringLiteral(": ") +
                        QString::fromLocal8Bit(editor.readAllStandardError())));
    const QList<QByteArray> lines = editor.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("op "))
            continue;
        if (line.contains("FAILED")) {
            // The other's lock, or a flight it placed meanwhile: plain
            // refusals, the only ones two editors may meet.
            QVERIFY2(line.endsWith(locked) ||
                         line.endsWith("FAILED The flight has been placed on a gate "
                                       "meanwhile."),
                     qPrintable(where + QStringLiteral(": ") + QString::fromLocal8Bit(line)));
            ++(line.contains("meanwhile") ? tally.staleDeletes : tally.refused);
        } else {
            ++tally.done;
        }
    }
}

} // namespace

// Two programs started together on a freshly delivered plan, both editing at
// random: refusals are the other's lock only, and the plan stays sound, the
// first start's shift included.
void TestTwoInstances::concurrentEditorsKeepPlanSound()
{
    const bool server = engines::serverRow();
    const QByteArray locked = "FAILED " + engines::lockedText(server).toUtf8();
    const long long rounds = engines::count();
    const quint64 seed = runOptions().seed;
    std::mt19937_64 random(seed);
    const int operations = 150;
    EditorTally tally;
    for (long long round = 1; round <= rounds; ++round) {
        TestPlan plan(server);
        QVERIFY(plan.install());
        QProcess editors[2];
        quint64 seeds[2];
        startEditors(editors, seeds, plan, server, random, operations);
        for (int i = 0; i < 2; ++i) {
            const QString where = QStringLiteral("seed %1 round %2 editor %3 (seed %4)")
                                      .arg(seed)
                                      .arg(round)
                                      .arg(i)
                                      .arg(seeds[i]);
            tallyEditor(editors[i], where, locked, tally);
            if (QTest::currentTestFailed())
                return;
        }
        const QStringList violations =
            invariants::checkPlan(plan.target(), TestFolder::sampleDatabase(), kSampleBaseDay);
        QVERIFY2(violations.isEmpty(),
                 qPrintable(QStringLiteral("seed %1 round %2 (editor seeds %3, %4):\n%5")
                                .arg(seed)
                                .arg(round)
                                .arg(seeds[0])
                                .arg(seeds[1])
                                .arg(violations.join(QLatin1Char('\n')))));
    }
    qInfo("rounds: %lld, operations done: %lld, refused as locked: %lld, deletes of flights the "
          "other placed meanwhile refused: %lld, invariant violations: 0",
          rounds, tally.done, tally.refused, tally.staleDeletes);
}

RELIABILITY_MAIN(TestTwoInstances, "VELDOR_SOAK_ROUNDS", 4, 2)
#include "tst_twoinstances.moc"
