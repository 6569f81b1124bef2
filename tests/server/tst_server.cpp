/*
 * Checks a plan kept on a PostgreSQL server: starting on it, editing it, watching it, copying it
 * and getting a lost connection back. SamplePlan puts the sample file in a test folder and has the
 * admin program copy it to a server database, so a test begins with a plan of its own that has not
 * had its first start. The code under test reaches that plan through a Database, with a
 * ScheduleStore, DatabaseStartup or PlanWatcher on top, while the plan's own run() and scalar()
 * play another client. Tests must look at the sample's ready flag before anything else, as its
 * constructor cannot end a test.
 */
#include "db/database.h"
#include "db/databasestartup.h"
#include "db/planschema.h"
#include "db/planwatcher.h"
#include "db/schedulestore.h"
#include "platform/clock.h"
#include "serverplan.h"
#include "testfolder.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

// Days are plain day numbers, so days add and subtract as integers: the clocks below stand at 14
// December, which is 46363 + 7 = 46370.
constexpr int kSampleBaseDay = 46363; // 7 December 2026

// Runs the admin program to its end and returns its exit code. -1 means it did not start, crashed
// or took longer than 120 seconds; out is then left as it was.
int admin(const QStringList &args, QString *out = nullptr)
{
    QProcess process;
    process.start(QStringLiteral(VELDOR_ADMIN), args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    // Both channels go into one text, all of the standard output first and the errors after it, so
    // a caller can look for a message without knowing where it was printed.
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    return process.exitCode();
}

// Every row of the four tables, in key order, as text: two plans hold the
// same when these agree.
QString contents(Database &db)
{
    // The columns are named and the larger tables sorted by key, so neither the column layout nor
    // the order in which an engine returns rows can make equal plans differ. ChangeLog is not
    // among the tables compared.
    const QStringList reads = {
        QStringLiteral("SELECT FirstRun, FirstRunDateInteger FROM System"),
        QStringLiteral("SELECT GateID, GateTerminal, GateDescription FROM Gates ORDER BY GateID"),
        QStringLiteral("SELECT FlightID, FlightDescription, FlightNotes, FlightGateInDate, "
                       "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightTimebarID "
                       "FROM Flights ORDER BY FlightID"),
        QStringLiteral("SELECT TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
                       "TimebarEndDate, TimebarEndTime FROM TimeBars ORDER BY TimeBarID"),
    };
    QStringList rows;
    for (const QString &sql : reads) {
        QSqlQuery q;
        // A failed read gives back the error text in place of the rows, so that a comparison that
        // fails prints the reason.
        if (!db.exec(q, sql))
            return QStringLiteral("unreadable: ") + db.lastErrorText();
        while (q.next()) {
            QStringList values;
            // Values are compared as text because the two engines may hand back different types
            // for the same number. A NULL and an empty string both become empty text here and
            // count as equal.
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(u'|');
        }
    }
    return rows.join(u'\n');
}

// The sample plan on a fresh server database, before its first start.
struct SamplePlan
{
    // The folder and the plan are declared first, so both exist when the constructor body uses
    // them.
    TestFolder folder;
    ServerPlan plan;
    bool ready = false;
    SamplePlan()
    {
        // The steps run left to right and stop at the first failure: the database must be there
        // and the sample file installed before the copy can read one and fill the other. Only an
        // exit code of 0 makes the sample ready.
        ready = plan.isReady() && folder.installSample() &&
                admin({QStringLiteral("copy"), folder.databasePath(), plan.uri()}) == 0;
    }
};

} // namespace

class TestServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void startupFailsPlainly_data();
    void startupFailsPlainly();
    void olderPlanUpgraded();
    void firstStartShiftsOnce();
    void editsWorkAsOnAFile();
    void serverRefusesOverlapsWhoeverWrites();
    void watcherHearsOtherClientsOnly();
    void pausedClientHoldsOnlyItsRows();
    void copyKeepsThePlanBothWays();
    void lostConnectionComesBack();
};

// Qt Test calls this before each test function and each data row; a skip here keeps the test
// itself from running.
void TestServer::init()
{
    if (!ServerPlan::serverAvailable())
        QSKIP("no PostgreSQL server: run the tests through scripts/test.sh");
}

void TestServer::startupFailsPlainly_data()
{
    // The setup word picks the branch in the test that spoils the start; message is a piece of the
    // error text that the planner must then be shown.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("server down") << "down"
                                 << "Connection refused";
    QTest::newRow("no such database") << "missing"
                                      << "veldor_no_such_plan";
    QTest::newRow("no plan") << "empty"
                             << "holds no plan";
    QTest::newRow("plan of a newer version") << "newer"
                                             << "newer version";
    QTest::newRow("password in the address") << "password"
                                             << "password file";
}

void TestServer::startupFailsPlainly()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    // Both plans are made for each row, though only one row uses the empty one. That lets the last
    // check look at the sample plan whichever way the start was spoiled.
    SamplePlan sample;
    ServerPlan empty;
    QVERIFY(sample.ready && empty.isReady());
    QString uri = sample.plan.uri();
    // Each branch spoils one thing only. Port 1 has no server listening, so the connection is
    // refused at once; the newer plan keeps its address and gets version 99, above the one this
    // program knows.
    if (setup == QLatin1String("down"))
        uri = QStringLiteral("postgresql://postgres@127.0.0.1:1/x");
    else if (setup == QLatin1String("missing"))
        uri = ServerPlan::missingDatabaseUri();
    else if (setup == QLatin1String("empty"))
        uri = empty.uri();
    else if (setup == QLatin1String("newer"))
        QVERIFY(sample.plan.run(QStringLiteral("UPDATE PlanVersion SET Version = 99")));
    else if (setup == QLatin1String("password"))
        uri.replace(QStringLiteral("postgres@"), QStringLiteral("postgres:secret@"));

    Database db;
    FixedClock clock(QDate(2026, 12, 14));
    DatabaseStartup startup(db, clock, sample.folder.path(), uri);
    QVERIFY(!startup.Connect2Database());
    // One failure must give one message: a second entry would mean that the start went on after
    // the first error.
    QCOMPARE(startup.errors().size(), 1);
    QVERIFY2(startup.errors().first().startsWith(QLatin1String("Error Number: ")),
             qPrintable(startup.errors().first()));
    QVERIFY2(startup.errors().first().contains(message), qPrintable(startup.errors().first()));
    // Nothing written: the plan still waits for its first start.
    QCOMPARE(sample.plan.scalar(QStringLiteral("SELECT FirstRun FROM System")).toInt(), 1);
}

// A plan set up by the version before opens and is brought to this layout.
void TestServer::olderPlanUpgraded()
{
    SamplePlan sample;
    QVERIFY(sample.ready);
    // Takes the plan back to an earlier layout: the index goes, and so do the version rows from 3
    // up, so that the highest version left is below 3. The start has to notice this and put both
    // back.
    QVERIFY(sample.plan.run(QStringLiteral("DROP INDEX TimeBarsByDayGateFull")));
    QVERIFY(sample.plan.run(QStringLiteral("DELETE FROM PlanVersion WHERE Version >= 3")));
    Database db;
    FixedClock clock(QDate(2026, 12, 14));
    DatabaseStartup startup(db, clock, sample.folder.path(), sample.plan.uri());
    QVERIFY2(startup.Connect2Database(), qPrintable(startup.errors().join(u'\n')));
    QCOMPARE(sample.plan.scalar(QStringLiteral("SELECT MAX(Version) FROM PlanVersion")).toInt(),
             planschema::kVersion);
    // PostgreSQL folds unquoted names to lower case, so the index created as TimeBarsByDayGateFull
    // is listed in pg_indexes in small letters. A count of 0 would mean that only the version
    // number was raised.
    QCOMPARE(sample.plan
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_indexes "
                                        "WHERE indexname = 'timebarsbydaygatefull'"))
                 .toInt(),
             1);
}

// Two programs start on the same plan, one after the other. The first moves the sample from its
// base day to the clock's day, and the second must find that done and leave the flights alone.
void TestServer::firstStartShiftsOnce()
{
    SamplePlan sample;
    QVERIFY(sample.ready);
    // The sum of the days shows the shift in one number: moving each flight by 7 days adds 7 times
    // the number of flights. With 100 flights that is 700; a second shift would make it 1400.
    const QString days = QStringLiteral("SELECT SUM(FlightGateInDate) FROM Flights");
    const qint64 before = sample.plan.scalar(days).toLongLong();
    const qint64 flights =
        sample.plan.scalar(QStringLiteral("SELECT COUNT(*) FROM Flights")).toLongLong();
    FixedClock clock(QDate(2026, 12, 14));
    Database first;
    Database second;
    DatabaseStartup a(first, clock, sample.folder.path(), sample.plan.uri());
    DatabaseStartup b(second, clock, sample.folder.path(), sample.plan.uri());
    QVERIFY2(a.Connect2Database(), qPrintable(a.errors().join(u'\n')));
    QVERIFY2(b.Connect2Database(), qPrintable(b.errors().join(u'\n')));
    // Both must list the same first day, although only the first of them did the shifting.
    QCOMPARE(a.FirstListDay(), kSampleBaseDay + 7);
    QCOMPARE(b.FirstListDay(), kSampleBaseDay + 7);
    QCOMPARE(sample.plan.scalar(days).toLongLong(), before + 7 * flights);
    QCOMPARE(sample.plan
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM ChangeLog WHERE Kind = "
                                        "'first-start shift'"))
                 .toInt(),
             1);
}

namespace {

// The same reads on both, in the same order; the server's gates and
// unscheduled flights are handed back for the writes.
void compareReads(ScheduleStore &onFile, ScheduleStore &onServer, QList<GateRow> &serverGates,
                  QList<Flight> &serverList)
{
    // A QVERIFY that fails in here returns from this helper only, so the caller has to ask
    // currentTestFailed() before it uses the lists.
    QList<GateRow> fileGates;
    QVERIFY(onFile.gates(fileGates) && onServer.gates(serverGates));
    QCOMPARE(serverGates.size(), fileGates.size());
    for (qsizetype i = 0; i < fileGates.size(); ++i)
        QCOMPARE(serverGates.at(i).gateId, fileGates.at(i).gateId);
    QList<Flight> fileList;
    QVERIFY(onFile.unscheduledFlights(kSampleBaseDay, fileList) &&
            onServer.unscheduledFlights(kSampleBaseDay, serverList));
    QCOMPARE(serverList.size(), fileList.size());
    // The caller takes the first flight of this list for its writes, so an empty list has to stop
    // the test here.
    QVERIFY(!serverList.isEmpty());
}

// One round of writes, each with the answer both engines must give: the
// flight placed from in to out on the gate, refused a second bar, moved,
// erased; a flight added, and the flight deleted.
void writeTheSameEdits(ScheduleStore *store, int flight, int in, int out, int gate)
{
    // Receives the key of the new bar, which the move and the erasures below need to name it.
    int bar = 0;
    QCOMPARE(store->placeFlight(Bar{.flightId = flight,
                                    .gateId = gate,
                                    .startDay = kSampleBaseDay,
                                    .startTime = in,
                                    .endDay = kSampleBaseDay,
                                    .endTime = out},
                                bar),
             ScheduleStore::WriteResult::Done);
    // The second bar starts at the minute the first one ends, so the two touch without
    // overlapping. The refusal therefore comes from the flight having a bar already, not from the
    // gate being occupied.
    int second = 0;
    QCOMPARE(store->placeFlight(Bar{.flightId = flight,
                                    .gateId = gate,
                                    .startDay = kSampleBaseDay,
                                    .startTime = out,
                                    .endDay = kSampleBaseDay,
                                    .endTime = out + 30},
                                second),
             ScheduleStore::WriteResult::FlightTaken);
    // The bar as a planner saw it before the move. Once it has moved by 5 minutes this picture is
    // out of date, so erasing by it answers Changed and leaves the bar; only the erasure that
    // gives the new times is Done.
    const Bar shown{.timeBarId = bar, .gateId = gate, .startTime = in, .endTime = out};
    QCOMPARE(store->moveBar(shown, gate, in + 5, out + 5), ScheduleStore::WriteResult::Done);
    QCOMPARE(store->eraseBar(shown), ScheduleStore::WriteResult::Changed);
    QCOMPARE(store->eraseBar(
                 Bar{.timeBarId = bar, .gateId = gate, .startTime = in + 5, .endTime = out + 5}),
             ScheduleStore::WriteResult::Done);
    QVERIFY(store->insertFlight(Flight{.description = QStringLiteral("ZZ 1"),
                                       .gateInDay = kSampleBaseDay,
                                       .gateInTime = 600,
                                       .gateOutDay = kSampleBaseDay,
                                       .gateOutTime = 660}));
    // Comes last because the steps above need the flight; by now its bar is gone again.
    QCOMPARE(store->deleteFlight(flight), ScheduleStore::WriteResult::Done);
}

} // namespace

void TestServer::editsWorkAsOnAFile()
{
    SamplePlan sample;
    QVERIFY(sample.ready);
    Database file;
    Database server;
    // The same class opens both kinds of plan: a path gives the file, a postgresql address the
    // server.
    QVERIFY(file.open(sample.folder.databasePath()));
    QVERIFY(server.open(sample.plan.uri()));
    ScheduleStore onFile(file);
    ScheduleStore onServer(server);

    QList<GateRow> serverGates;
    QList<Flight> serverList;
    compareReads(onFile, onServer, serverGates, serverList);
    if (QTest::currentTestFailed())
        return;

    // The same answers to the same writes, each logged.
    const int flight = serverList.first().flightId;
    // The times are optional values read without a check, so the first unscheduled flight of the
    // sample must have both of them.
    const int in = *serverList.first().gateInTime;
    const int out = *serverList.first().gateOutTime;
    const int gate = serverGates.last().gateId;
    // The flight and gate keys come from the server's lists but are used on the file too, which
    // works because the copy kept the keys.
    for (ScheduleStore *store : {&onFile, &onServer}) {
        writeTheSameEdits(store, flight, in, out, gate);
        if (QTest::currentTestFailed())
            return;
    }
    // Seven writes were tried but five entries are expected: the refused second bar and the
    // erasure by old times must leave nothing in the log.
    const QString kinds = QStringLiteral("SELECT Kind FROM ChangeLog ORDER BY ChangeID");
    QStringList serverKinds;
    QSqlQuery q;
    QVERIFY(server.exec(q, kinds));
    while (q.next())
        serverKinds << q.value(0).toString();
    QCOMPARE(serverKinds, (QStringList{QStringLiteral("placed"), QStringLiteral("moved"),
                                       QStringLiteral("erased"), QStringLiteral("flight added"),
                                       QStringLiteral("flight deleted")}));
    QCOMPARE(contents(server), contents(file));
}

// Writes plain SQL and not through the store, so a refusal can only come from the rules in the
// database itself.
void TestServer::serverRefusesOverlapsWhoeverWrites()
{
    SamplePlan sample;
    QVERIFY(sample.ready);
    const QString insert = QStringLiteral(
        "INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) VALUES (%1, 1, 50000, %2, 50000, %3)");
    // Three flights without a bar, a bar each.
    const auto waiting = [&sample](int skip) {
        // Looks the flight up at the moment of the call. Each insert asks with a larger offset, so
        // no flight is used twice and a refusal cannot be put down to a flight that already has a
        // bar.
        return sample.plan
            .scalar(QStringLiteral("SELECT FlightID FROM Flights WHERE FlightTimebarID = 0 "
                                   "ORDER BY FlightID OFFSET %1 LIMIT 1")
                        .arg(skip))
            .toInt();
    };
    // All bars stand on gate 1 on day 50000. The first holds minutes 600 to 660; 630 to 700 cuts
    // into it by 30 minutes and is refused, while 660 to 700 begins just as it ends and is taken.
    QVERIFY(sample.plan.run(insert.arg(waiting(0)).arg(600).arg(660)));
    QVERIFY(!sample.plan.run(insert.arg(waiting(1)).arg(630).arg(700))); // overlaps
    QVERIFY(sample.plan.run(insert.arg(waiting(2)).arg(660).arg(700)));  // touches
    // An update must be held to the same rule as an insert: starting the third bar at 650 would
    // put it 10 minutes into the first.
    QVERIFY(!sample.plan.run(QStringLiteral("UPDATE TimeBars SET TimebarStartTime = 650 "
                                            "WHERE TimeBarStartDate = 50000 AND "
                                            "TimebarStartTime = 660")));
    // Picks a flight that has a bar. Minutes 800 to 820 are clear of the bars placed above, which
    // leaves the second bar as the reason for the refusal.
    const int flight =
        sample.plan.scalar(QStringLiteral("SELECT MIN(FlightID) FROM TimeBars WHERE FlightID <> 0"))
            .toInt();
    QVERIFY(!sample.plan.run(insert.arg(flight).arg(800).arg(820))); // a second bar
    // The refused writes left no overlap for the check to find.
    QString report;
    // The exit code is not looked at; the test asks only whether the report speaks of an overlap.
    admin({QStringLiteral("check"), sample.plan.uri()}, &report);
    QVERIFY2(!report.contains(QLatin1String("overlap")), qPrintable(report));
}

void TestServer::watcherHearsOtherClientsOnly()
{
    SamplePlan sample;
    QVERIFY(sample.ready);
    Database db;
    QVERIFY(db.open(sample.plan.uri()));
    PlanWatcher watcher(db);
    QVERIFY(watcher.start());
    watcher.watchDay(kSampleBaseDay);
    // The spy is connected before the first write, so that no signal can be missed.
    QSignalSpy changed(&watcher, &PlanWatcher::dayChanged);

    // This program's own change is no news.
    ScheduleStore store(db);
    // This write goes through the connection the watcher itself uses, which is how it counts as
    // the program's own.
    QVERIFY(store.insertFlight(Flight{.description = QStringLiteral("OWN 1"),
                                      .gateInDay = kSampleBaseDay,
                                      .gateInTime = 600,
                                      .gateOutDay = kSampleBaseDay,
                                      .gateOutTime = 660}));
    // Another client's change to another day neither.
    QVERIFY(sample.plan.run(QStringLiteral("UPDATE Flights SET FlightNotes = 'x' WHERE "
                                           "FlightGateInDate = %1")
                                .arg(kSampleBaseDay + 1)));
    // A plain write to the shown day is.
    QVERIFY(sample.plan.run(QStringLiteral("UPDATE Flights SET FlightNotes = 'y' WHERE "
                                           "FlightGateInDate = %1")
                                .arg(kSampleBaseDay)));
    // The two writes that should stay unheard come before the one that counts, so a signal from
    // either would push the count past 1. The extra wait gives a late signal time to arrive before
    // the count is checked again.
    QTRY_COMPARE(changed.count(), 1);
    QTest::qWait(200);
    QCOMPARE(changed.count(), 1);
    // A burst of writes (another program storing a whole plan, say) makes
    // one reload, not one per row.
    for (int i = 0; i < 50; ++i)
        QVERIFY(sample.plan.run(QStringLiteral("UPDATE Flights SET FlightNotes = 'z%1' WHERE "
                                               "FlightGateInDate = %2")
                                    .arg(i)
                                    .arg(kSampleBaseDay)));
    // The 50 writes may raise the count by one only, from 1 to 2; a signal for each would take it
    // to 51.
    QTRY_COMPARE(changed.count(), 2);
    QTest::qWait(400);
    QCOMPARE(changed.count(), 2);
}

// A client paused in the middle of a change (a frozen program, say) holds
// only the rows it changed: other planners go on with the rest of the plan,
// and a write to its rows gives up plainly after the lock timeout.
void TestServer::pausedClientHoldsOnlyItsRows()
{
    SamplePlan sample;
    QVERIFY(sample.ready);
    Database paused;
    QVERIFY(paused.open(sample.plan.uri()));
    QList<DayBar> bars;
    ScheduleStore(paused).barsOfDay(kSampleBaseDay, bars);
    // With two bars or more, the first and the last are different rows: one to be held, one to
    // stay free.
    QVERIFY(bars.size() >= 2);
    const Bar held = bars.first().bar;
    Bar other = bars.last().bar;
    // The transaction is left open on purpose. The update sets the end time to itself, which
    // alters nothing but locks the row until the rollback.
    QVERIFY(paused.execDirect({QStringLiteral("BEGIN")}));
    QVERIFY(paused.exec(QStringLiteral("UPDATE TimeBars SET TimebarEndTime = TimebarEndTime "
                                       "WHERE TimeBarID = ?"),
                        {held.timeBarId}));

    Database planner;
    // The short timeout makes the write to the held row give up soon instead of waiting for the
    // paused client.
    QVERIFY(planner.open(sample.plan.uri(), 500));
    ScheduleStore store(planner);
    // Ending 5 minutes earlier cannot run into another bar, so nothing but a lock could stop this
    // move.
    QCOMPARE(store.moveBar(other, other.gateId, other.startTime, other.endTime - 5),
             ScheduleStore::WriteResult::Done);
    QCOMPARE(store.insertFlight(Flight{.description = QStringLiteral("ZZ 2"),
                                       .gateInDay = kSampleBaseDay,
                                       .gateInTime = 600,
                                       .gateOutDay = kSampleBaseDay,
                                       .gateOutTime = 660}),
             true);
    // The answer is Failed and not Changed: the row is still as shown, it just could not be
    // reached, and the planner is owed an error text.
    QCOMPARE(store.moveBar(held, held.gateId, held.startTime, held.endTime - 5),
             ScheduleStore::WriteResult::Failed);
    QVERIFY(!store.lastErrorText().isEmpty());
    // The rollback frees the row. The very same move then succeeds, as neither the paused update
    // nor the failed move altered the bar.
    paused.rollback();
    QCOMPARE(store.moveBar(held, held.gateId, held.startTime, held.endTime - 5),
             ScheduleStore::WriteResult::Done);
}

// The sample was copied from file to server when it was set up; copying it back to a new file and
// comparing that with the first file covers both directions at once.
void TestServer::copyKeepsThePlanBothWays()
{
    SamplePlan sample;
    QVERIFY(sample.ready);
    const QString back = sample.folder.path() + QStringLiteral("/back.mdb");
    QString report;
    QCOMPARE(admin({QStringLiteral("copy"), sample.plan.uri(), back}, &report), 0);
    Database original, copied;
    QVERIFY(original.open(sample.folder.databasePath()));
    QVERIFY(copied.open(back));
    QCOMPARE(contents(copied), contents(original));
    // Keys go on after the copied ones on the server.
    Database server;
    QVERIFY(server.open(sample.plan.uri()));
    // PostgreSQL does not advance a key sequence when rows bring their own keys. After a copy
    // whose highest flight is 40, the next one must be 41 and not clash with a copied key.
    const int highest =
        sample.plan.scalar(QStringLiteral("SELECT MAX(FlightID) FROM Flights")).toInt();
    QVERIFY(ScheduleStore(server).insertFlight(Flight{.description = QStringLiteral("NEW"),
                                                      .gateInDay = kSampleBaseDay,
                                                      .gateInTime = 600,
                                                      .gateOutDay = kSampleBaseDay,
                                                      .gateOutTime = 660}));
    QCOMPARE(sample.plan.scalar(QStringLiteral("SELECT MAX(FlightID) FROM Flights")).toInt(),
             highest + 1);
    // A plan is never copied over another.
    const QString before = contents(server);
    // Code 1 is the program's own refusal; a crash or a timeout would give -1 and fail here. The
    // contents were read after the new flight went in, so losing that flight would show as well.
    QCOMPARE(admin({QStringLiteral("copy"), back, sample.plan.uri()}, &report), 1);
    QVERIFY2(report.contains(QLatin1String("not empty")), qPrintable(report));
    QCOMPARE(contents(server), before);
}

void TestServer::lostConnectionComesBack()
{
    SamplePlan sample;
    QVERIFY(sample.ready);
    Database db;
    QVERIFY(db.open(sample.plan.uri()));
    PlanWatcher watcher(db);
    // One day in milliseconds. No poll of the watcher's own can then restore the connection before
    // the test has looked at the lost state.
    watcher.setPollInterval(24 * 3600 * 1000); // the test asks by itself
    QVERIFY(watcher.start());
    watcher.watchDay(kSampleBaseDay);
    QSignalSpy changed(&watcher, &PlanWatcher::dayChanged);
    ScheduleStore store(db);
    const QString flights = QStringLiteral("SELECT COUNT(*) FROM Flights");
    const int before = sample.plan.scalar(flights).toInt();

    // A statement the server refuses inside a transaction is no lost
    // connection, though the server refuses the rest of that transaction.
    QVERIFY(db.beginTransaction());
    // PostgreSQL rejects further statements in a transaction after one has failed, so the rollback
    // below is needed before the connection can be used again.
    QVERIFY(!db.exec(QStringLiteral("SELECT NoSuchColumn FROM Flights")));
    QVERIFY(!db.connectionLost());
    db.rollback();

    // Ends all other sessions on this plan's database, the one behind db among them; the session
    // running the statement leaves itself out.
    QVERIFY(sample.plan.run(
        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                       "current_database() AND pid <> pg_backend_pid()")));
    // The write must fail openly. The count, read through another connection, then shows that the
    // flight was not stored after all.
    QVERIFY(!store.insertFlight(Flight{.description = QStringLiteral("LOST"),
                                       .gateInDay = kSampleBaseDay,
                                       .gateInTime = 600,
                                       .gateOutDay = kSampleBaseDay,
                                       .gateOutTime = 660}));
    QVERIFY(db.connectionLost());
    QCOMPARE(sample.plan.scalar(flights).toInt(), before);

    // One poll has to reconnect and report the watched day as changed before it returns, since the
    // count is checked right after it without waiting. Changes made while the connection was down
    // would otherwise go unseen.
    watcher.poll();
    QVERIFY(!db.connectionLost());
    QCOMPARE(changed.count(), 1); // the views are loaded again
    // The store was made before the loss and is used again as it is, so the same Database object
    // must carry the new connection.
    QVERIFY2(store.insertFlight(Flight{.description = QStringLiteral("BACK"),
                                       .gateInDay = kSampleBaseDay,
                                       .gateInTime = 600,
                                       .gateOutDay = kSampleBaseDay,
                                       .gateOutTime = 660}),
             qPrintable(store.lastErrorText()));
    QCOMPARE(sample.plan.scalar(flights).toInt(), before + 1);
    // Still listening on the new connection.
    QVERIFY(sample.plan.run(QStringLiteral("UPDATE Flights SET FlightNotes = 'z' WHERE "
                                           "FlightGateInDate = %1")
                                .arg(kSampleBaseDay)));
    // The program's own insert adds no signal, so the step from 1 to 2 is due to the other
    // client's write.
    QTRY_COMPARE(changed.count(), 2);
}

// Runs without a window system but still with an event loop, which the watcher's signals and the
// waiting checks need.
QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
