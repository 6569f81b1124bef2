// Who may do what on a server plan: the owner sets it up and lets logins in,
// a planner changes the schedule's rows and nothing else, a viewer only
// reads; the plan writes its change log itself, with the server's login and
// clock. Each test connects as logins of its own, dropped afterwards.

#include "db/database.h"
#include "db/databasestartup.h"
#include "db/historystore.h"
#include "db/planmaintenance.h"
#include "db/planschema.h"
#include "db/schedulestore.h"
#include "platform/clock.h"
#include "serverlogins.h"
#include "serverplan.h"
#include "testfolder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

namespace {

constexpr int kSampleBaseDay = 46363; // 7 December 2026
const QDate kFirstStart(2026, 12, 14);
constexpr int kFirstStartDay = kSampleBaseDay + 7;

int admin(const QStringList &args, QString *out = nullptr)
{
    QProcess process;
    process.start(QStringLiteral(VELDOR_ADMIN), args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    const QString said =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    if (out)
        *out = said;
    return process.exitCode();
}

// A plan on a fresh server database, set up by the owner (the test
// server's superuser) from the sample, before its first start, or empty;
// with a planner and a viewer let in, and a login left out.
struct AccessPlan
{
    ServerLogins logins; // dropped after the plan's database
    TestFolder folder;
    ServerPlan plan;
    QString planner;
    QString viewer;
    QString outsider;
    bool ready = false;

    explicit AccessPlan(bool sample = true)
    {
        if (!plan.isReady())
            return;
        logins.setPlan(plan.name());
        const bool laidOut =
            sample ? folder.installSample() &&
                         admin({QStringLiteral("copy"), folder.databasePath(), plan.uri()}) == 0
                   : admin({QStringLiteral("init"), plan.uri()}) == 0;
        planner = logins.make(QStringLiteral("anna"));
        viewer = logins.make(QStringLiteral("ben"));
        outsider = logins.make(QStringLiteral("carl"));
        ready =
            laidOut && !planner.isEmpty() && !viewer.isEmpty() && !outsider.isEmpty() &&
            admin({QStringLiteral("grant"), plan.uri(), planner, QStringLiteral("--planner")}) ==
                0 &&
            admin({QStringLiteral("grant"), plan.uri(), viewer, QStringLiteral("--viewer")}) == 0;
    }

    QString uriAs(const QString &login) const { return ServerLogins::uri(login, plan.name()); }
    int count(const QString &sql) const { return plan.scalar(sql).toInt(); }
};

// The log's entries after the first start, without when and who: what a
// file and a server must write alike.
QStringList entriesAfterFirstStart(Database &db, QStringList *who = nullptr,
                                   QStringList *when = nullptr)
{
    QSqlQuery q;
    if (!db.exec(q, QStringLiteral(
                        "SELECT ChangedBy, ChangedAt, Kind, FlightID, TimeBarID, Day, OldGateID, "
                        "OldStartTime, OldEndTime, NewGateID, NewStartTime, NewEndTime "
                        "FROM ChangeLog WHERE ChangeID > (SELECT MAX(ChangeID) FROM ChangeLog "
                        "WHERE Kind = 'first-start shift') ORDER BY ChangeID")))
        return {QStringLiteral("unreadable: ") + db.lastErrorText()};
    QStringList out;
    while (q.next()) {
        if (who)
            *who << q.value(0).toString();
        if (when)
            *when << q.value(1).toString();
        QStringList values;
        for (int i = 2; i < 12; ++i)
            values << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
        out << values.join(u' ');
    }
    return out;
}

// One of each write the program makes, as the program makes it: a flight
// placed, moved and the move undone, erased, two flights placed by an
// allocation, a flight added and deleted.
void editRound(Database &db)
{
    ScheduleStore store(db);
    HistoryStore history(db);
    QList<Flight> waiting;
    QVERIFY(store.unscheduledFlights(kFirstStartDay, waiting));
    QVERIFY(waiting.size() >= 3);
    QList<GateRow> gates;
    QVERIFY(store.gates(gates));
    const int gate = gates.last().gateId;
    // Past midnight's first hour no sample flight stays at a gate.
    Bar bar{.flightId = waiting.at(0).flightId,
            .gateId = gate,
            .startDay = kFirstStartDay,
            .startTime = 0,
            .endDay = kFirstStartDay,
            .endTime = 20};
    QCOMPARE(store.placeFlight(bar, bar.timeBarId), ScheduleStore::WriteResult::Done);
    StoredChange moved;
    QCOMPARE(store.moveBar(bar, gate, 25, 45, &moved), ScheduleStore::WriteResult::Done);
    QCOMPARE(history.apply({moved}, HistoryStore::Direction::Undo).result,
             HistoryWrite::Result::Done);
    QCOMPARE(store.eraseBar(bar), ScheduleStore::WriteResult::Done);

    QList<BarWithFlight> planned;
    for (int i = 1; i <= 2; ++i) {
        const Flight &f = waiting.at(i);
        planned.append({Bar{.flightId = f.flightId,
                            .gateId = gate,
                            .startDay = kFirstStartDay,
                            .startTime = 40 * i,
                            .endDay = kFirstStartDay,
                            .endTime = 40 * i + 30},
                        Flight{.flightId = f.flightId,
                               .gateInDay = f.gateInDay,
                               .gateInTime = f.gateInTime,
                               .gateOutDay = f.gateOutDay,
                               .gateOutTime = f.gateOutTime}});
    }
    QCOMPARE(store.placeFlights(planned).result, PlanWrite::Result::Done);

    int added = 0;
    QVERIFY(store.insertFlight(Flight{.description = QStringLiteral("ZZ 1"),
                                      .gateInDay = kFirstStartDay,
                                      .gateInTime = 600,
                                      .gateOutDay = kFirstStartDay,
                                      .gateOutTime = 660},
                               &added));
    QCOMPARE(store.deleteFlight(added), ScheduleStore::WriteResult::Done);
}

} // namespace

class TestServerRoles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void plannerWritesAndThePlanLogsIt();
    void refusedByRole_data();
    void refusedByRole();
    void grantAndRevoke();
    void onlyTheOwnerUpgrades();
    void ownerNeedsItsDatabaseAndRoles();
};

void TestServerRoles::init()
{
    if (!ServerPlan::serverAvailable())
        QSKIP("no PostgreSQL server: run the tests through scripts/test.sh");
    if (qEnvironmentVariableIsEmpty("PGPASSWORD"))
        QSKIP("the test server gives no password for the tests' own logins");
}

// The planner makes the first start through the plan's own function and
// writes as the program does; the plan logs every change with the planner's
// login and the server's clock, and logs the same entries as the program
// does on a file.
void TestServerRoles::plannerWritesAndThePlanLogsIt()
{
    AccessPlan access;
    QVERIFY(access.ready);
    FixedClock clock(kFirstStart);
    Database onServer;
    DatabaseStartup serverStart(onServer, clock, access.folder.path(),
                                access.uriAs(access.planner));
    QVERIFY2(serverStart.Connect2Database(), qPrintable(serverStart.errors().join(u'\n')));
    QCOMPARE(serverStart.FirstListDay(), kFirstStartDay);
    QCOMPARE(access.count(QStringLiteral("SELECT FirstRun FROM System")), 0);
    QCOMPARE(access.plan
                 .scalar(QStringLiteral("SELECT ChangedBy FROM ChangeLog "
                                        "WHERE Kind = 'first-start shift'"))
                 .toString(),
             access.planner);
    editRound(onServer);
    if (QTest::currentTestFailed())
        return;

    Database onFile;
    DatabaseStartup fileStart(onFile, clock, access.folder.path());
    QVERIFY2(fileStart.Connect2Database(), qPrintable(fileStart.errors().join(u'\n')));
    editRound(onFile);
    if (QTest::currentTestFailed())
        return;

    QStringList who;
    QStringList when;
    const QStringList logged = entriesAfterFirstStart(onServer, &who, &when);
    QCOMPARE(logged, entriesAfterFirstStart(onFile));
    QStringList kinds;
    for (const char *kind : {"placed", "moved", "moved (undo)", "erased", "placed (allocation)",
                             "placed (allocation)", "flight added", "flight deleted"})
        kinds << QLatin1String(kind);
    QCOMPARE(logged.size(), kinds.size());
    for (qsizetype i = 0; i < kinds.size(); ++i)
        QVERIFY2(logged.at(i).startsWith(kinds.at(i) + u' '), qPrintable(logged.at(i)));
    QCOMPARE(who, QStringList(kinds.size(), access.planner));
    // The server's clock in the log's own form, so --since compares it.
    const QRegularExpression utc(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
    for (const QString &at : std::as_const(when))
        QVERIFY2(utc.match(at).hasMatch(), qPrintable(at));
    QVERIFY(std::is_sorted(when.cbegin(), when.cend()));
}

void TestServerRoles::refusedByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("statements");
    const QString planner = QStringLiteral("planner");
    const QString viewer = QStringLiteral("viewer");
    const auto row = [](const QString &role, const char *name, QStringList statements) {
        QTest::addRow("%s: %s", qPrintable(role), name) << role << statements;
    };
    // The log is the plan's: written by its triggers, never by hand.
    row(planner, "log entry changed", {QStringLiteral("UPDATE ChangeLog SET Kind = 'moved'")});
    row(planner, "log emptied", {QStringLiteral("DELETE FROM ChangeLog")});
    row(planner, "log truncated", {QStringLiteral("TRUNCATE ChangeLog")});
    row(planner, "log entry made up",
        {QStringLiteral("INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind) "
                        "VALUES ('2026-12-14T00:00:00.000Z', 'someone', 'placed')")});
    row(planner, "writes unlogged",
        {QStringLiteral("SELECT set_config('veldor.cause', 'unlogged', false)"),
         QStringLiteral("DELETE FROM TimeBars WHERE TimeBarID = (SELECT MIN(TimeBarID) FROM "
                        "TimeBars)")});
    row(planner, "first start again", {QStringLiteral("UPDATE System SET FirstRun = 1")});
    row(planner, "System emptied", {QStringLiteral("DELETE FROM System")});
    row(planner, "layout changed", {QStringLiteral("UPDATE PlanVersion SET Version = 99")});
    row(planner, "bars truncated", {QStringLiteral("TRUNCATE TimeBars CASCADE")});
    row(planner, "overlap rule dropped",
        {QStringLiteral("ALTER TABLE TimeBars DROP CONSTRAINT TimeBarsNoOverlap")});
    row(planner, "bar rules dropped", {QStringLiteral("DROP TRIGGER TimeBarsRules ON TimeBars")});
    row(planner, "log trigger switched off",
        {QStringLiteral("ALTER TABLE TimeBars DISABLE TRIGGER TimeBarsLogged")});
    row(planner, "log function dropped",
        {QStringLiteral("DROP FUNCTION veldor_log_change() CASCADE")});
    row(planner, "table of its own", {QStringLiteral("CREATE TABLE Shadow (x integer)")});
    // A viewer reads, and writes nothing at all.
    row(viewer, "flight added",
        {QStringLiteral("INSERT INTO Flights (FlightDescription) VALUES ('XX 1')")});
    row(viewer, "flight changed", {QStringLiteral("UPDATE Flights SET FlightNotes = 'x'")});
    row(viewer, "flight deleted",
        {QStringLiteral("DELETE FROM Flights WHERE FlightTimebarID = 0")});
    row(viewer, "gate added",
        {QStringLiteral("INSERT INTO Gates (GateTerminal, GateDescription) VALUES ('T', 'X')")});
    row(viewer, "gate renamed", {QStringLiteral("UPDATE Gates SET GateDescription = 'X'")});
    row(viewer, "gate deleted",
        {QStringLiteral("DELETE FROM Gates WHERE GateID NOT IN (SELECT GateID FROM TimeBars)")});
    row(viewer, "bar moved", {QStringLiteral("UPDATE TimeBars SET TimebarStartTime = 0")});
    row(viewer, "bar erased", {QStringLiteral("DELETE FROM TimeBars")});
    row(viewer, "first start", {QStringLiteral("SELECT veldor_first_start(46370)")});
    row(viewer, "log emptied", {QStringLiteral("DELETE FROM ChangeLog")});
}

// Refused, and the plan as it was: its rows, its log and its rules.
void TestServerRoles::refusedByRole()
{
    QFETCH(QString, role);
    QFETCH(QStringList, statements);
    AccessPlan access;
    QVERIFY(access.ready);
    const QString state = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM ChangeLog) || '/' || (SELECT COUNT(*) FROM TimeBars) || "
        "'/' || (SELECT SUM(TimebarStartTime) FROM TimeBars) || '/' || "
        "(SELECT COUNT(*) FROM Flights) || '/' || (SELECT COUNT(*) FROM Gates) || '/' || "
        "(SELECT FirstRun || ' ' || FirstRunDateInteger FROM System) || '/' || "
        "(SELECT MAX(Version) FROM PlanVersion) || '/' || "
        "(SELECT COUNT(*) FROM pg_trigger WHERE NOT tgisinternal AND tgenabled = 'O') || '/' || "
        "(SELECT COUNT(*) FROM pg_constraint WHERE conname = 'timebarsnooverlap')");
    const QString before = access.plan.scalar(state).toString();
    QVERIFY(!before.isEmpty());

    Database db;
    QVERIFY2(
        db.open(access.uriAs(role == QLatin1String("planner") ? access.planner : access.viewer)),
        qPrintable(db.lastErrorText()));
    QVERIFY(!db.execDirect(statements));
    QCOMPARE(access.plan.scalar(state).toString(), before);
    // What each may do, it still may.
    bool mayChange = false;
    QVERIFY(planschema::mayChange(db, mayChange));
    QCOMPARE(mayChange, role == QLatin1String("planner"));
    QList<GateRow> gates;
    QVERIFY(ScheduleStore(db).gates(gates));
    QVERIFY(!gates.isEmpty());
}

// The owner lets a login in as a viewer, then as a planner, then out again;
// until let in, and once let out, the login is told in one plain message
// whom to ask.
void TestServerRoles::grantAndRevoke()
{
    AccessPlan access(false);
    QVERIFY(access.ready);
    const QString uri = access.uriAs(access.outsider);
    FixedClock clock(kFirstStart);
    const auto start = [&](Database &db, QStringList &errors, QString &closing) {
        DatabaseStartup startup(db, clock, access.folder.path(), uri);
        const bool started = startup.Connect2Database();
        errors = startup.errors();
        closing = startup.closingMessage();
        return started;
    };
    const QString refusal = QStringLiteral("The login %1 may not open the plan %2; ask the "
                                           "plan's owner to grant it access with veldor-admin "
                                           "grant.")
                                .arg(access.outsider, Database::displayTarget(uri));
    QStringList errors;
    QString closing;
    bool mayChange = true;
    {
        Database db;
        QVERIFY(!start(db, errors, closing));
        QCOMPARE(errors, QStringList{refusal});
        QVERIFY(closing.isEmpty());
    }
    // Nobody else may connect at all, and an idle transaction is ended.
    QCOMPARE(access.plan
                 .scalar(QStringLiteral(
                     "SELECT has_database_privilege('public', current_database(), 'CONNECT')"))
                 .toBool(),
             false);
    QCOMPARE(
        access.plan.scalar(QStringLiteral("SHOW idle_in_transaction_session_timeout")).toString(),
        QStringLiteral("30s"));

    QString said;
    QCOMPARE(admin({QStringLiteral("grant"), access.plan.uri(), access.outsider,
                    QStringLiteral("--viewer")},
                   &said),
             0);
    QVERIFY2(said.contains(QStringLiteral("is now a viewer")), qPrintable(said));
    {
        Database db;
        QVERIFY2(start(db, errors, closing), qPrintable(errors.join(u'\n')));
        QVERIFY(planschema::mayChange(db, mayChange));
        QVERIFY(!mayChange);
    }
    QCOMPARE(admin({QStringLiteral("grant"), access.plan.uri(), access.outsider,
                    QStringLiteral("--planner")}),
             0);
    {
        Database db;
        QVERIFY2(start(db, errors, closing), qPrintable(errors.join(u'\n')));
        QVERIFY(planschema::mayChange(db, mayChange));
        QVERIFY(mayChange);
        // One group at a time.
        QSqlQuery member;
        QVERIFY(db.exec(member, QStringLiteral("SELECT pg_has_role(session_user, "
                                               "current_database() || '_viewers', 'MEMBER')")));
        QVERIFY(member.next());
        QVERIFY(!member.value(0).toBool());
    }
    QCOMPARE(admin({QStringLiteral("revoke"), access.plan.uri(), access.outsider}, &said), 0);
    {
        Database db;
        QVERIFY(!start(db, errors, closing));
        QCOMPARE(errors, QStringList{refusal});
    }
    // Let in to the database but not to the plan's rows: the same words.
    {
        Database owner;
        QVERIFY(owner.open(access.plan.uri()));
        QVERIFY(ServerLogins::runQuoted(
            owner,
            QStringLiteral("SELECT format('GRANT CONNECT ON DATABASE %I TO %I', ?::text, ?::text)"),
            {access.plan.name(), access.outsider}));
        Database db;
        QVERIFY(!start(db, errors, closing));
        QCOMPARE(errors, QStringList{refusal});
    }

    // Only logins, only on a server.
    QCOMPARE(admin({QStringLiteral("grant"), access.plan.uri(),
                    access.plan.name() + QStringLiteral("_nobody"), QStringLiteral("--planner")},
                   &said),
             1);
    QVERIFY2(said.contains(QStringLiteral("has no login")), qPrintable(said));
    QCOMPARE(admin({QStringLiteral("grant"), access.plan.uri(),
                    access.plan.name() + QStringLiteral("_planners"), QStringLiteral("--viewer")},
                   &said),
             1);
    QVERIFY2(said.contains(QStringLiteral("is not a login")), qPrintable(said));
    QCOMPARE(admin({QStringLiteral("grant"), access.folder.databasePath(), access.planner,
                    QStringLiteral("--planner")},
                   &said),
             2);
    bool fileMayChange = false;
    Database file;
    QVERIFY(access.folder.installSample() && file.open(access.folder.databasePath()));
    QVERIFY(planschema::mayChange(file, fileMayChange));
    QVERIFY(fileMayChange);
}

// A plan of the layout before is its owner's to bring up to date: the
// planner's program says so and changes nothing; the owner's upgrade makes
// the plan's groups, and its rules hold from then on.
void TestServerRoles::onlyTheOwnerUpgrades()
{
    AccessPlan access;
    QVERIFY(access.ready);
    QVERIFY(access.plan.run(QStringLiteral("DELETE FROM PlanVersion WHERE Version > 3")));
    FixedClock clock(kFirstStart);
    {
        Database db;
        DatabaseStartup startup(db, clock, access.folder.path(), access.uriAs(access.planner));
        QVERIFY(!startup.Connect2Database());
        QCOMPARE(startup.errors().size(), 1);
        QVERIFY2(startup.errors().first().contains(
                     QStringLiteral("The owner must run: veldor-admin upgrade %1")
                         .arg(Database::displayTarget(access.uriAs(access.planner)))),
                 qPrintable(startup.errors().first()));
    }
    QCOMPARE(access.count(QStringLiteral("SELECT MAX(Version) FROM PlanVersion")), 3);
    QCOMPARE(access.count(QStringLiteral("SELECT FirstRun FROM System")), 1);

    // A plan truly laid out by the version before: no groups, no rules.
    ServerLogins olderLogins; // dropped after the plan's database
    ServerPlan older;
    QVERIFY(older.isReady());
    olderLogins.setPlan(older.name());
    const QString scripts = QStringLiteral(VELDOR_PLAN_SQL) + u'/';
    QProcess psql;
    psql.start(QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-1"),
                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"),
                scripts + QStringLiteral("server.sql"), QStringLiteral("-f"),
                scripts + QStringLiteral("server-version-3.sql"), older.uri()});
    QVERIFY(psql.waitForFinished(60000) && psql.exitCode() == 0);
    QVERIFY(older.run(QStringLiteral("INSERT INTO System VALUES (0, 46370)")));
    QString said;
    QCOMPARE(admin({QStringLiteral("upgrade"), older.uri()}, &said), 0);
    QVERIFY2(said.contains(QStringLiteral("from layout 3 to layout 5")), qPrintable(said));
    QCOMPARE(older.scalar(QStringLiteral("SELECT MAX(Version) FROM PlanVersion")).toInt(), 5);
    QCOMPARE(older
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname IN "
                                        "(current_database() || '_planners', "
                                        "current_database() || '_viewers')"))
                 .toInt(),
             2);
    QVERIFY(older.run(QStringLiteral("INSERT INTO Gates VALUES (1, 'T', 'G1')")));
    QVERIFY(older.run(QStringLiteral("INSERT INTO Flights (FlightID) VALUES (1)")));
    QVERIFY(!older.run(QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                                      "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                                      "VALUES (1, 1, 46370, 1380, 46370, 1900)")));
    QCOMPARE(admin({QStringLiteral("upgrade"), older.uri()}, &said), 0);
    QVERIFY2(said.contains(QStringLiteral("layout 5 already")), qPrintable(said));
}

// The owner is an ordinary login: it must own the plan's database and may
// make roles; short of either, the set-up says so and leaves nothing behind.
void TestServerRoles::ownerNeedsItsDatabaseAndRoles()
{
    ServerLogins logins; // dropped after the plan's database
    ServerPlan plan;
    QVERIFY(plan.isReady());
    logins.setPlan(plan.name());
    const QString owner = logins.make(QStringLiteral("owner"));
    const QString planner = logins.make(QStringLiteral("anna"));
    QVERIFY(!owner.isEmpty() && !planner.isEmpty());
    const QString ownersUri = ServerLogins::uri(owner, plan.name());
    Database superuser;
    QVERIFY(superuser.open(plan.uri()));
    QString said;
    QCOMPARE(admin({QStringLiteral("init"), ownersUri}, &said), 1);
    QVERIFY2(said.contains(QLatin1String("does not own the database")), qPrintable(said));
    QVERIFY(ServerLogins::runQuoted(
        superuser,
        QStringLiteral("SELECT format('ALTER DATABASE %I OWNER TO %I', ?::text, ?::text)"),
        {plan.name(), owner}));
    QCOMPARE(admin({QStringLiteral("init"), ownersUri}, &said), 1);
    QVERIFY2(said.contains(QLatin1String("may not make them")), qPrintable(said));
    QCOMPARE(plan.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE tablename = "
                                        "'planversion'"))
                 .toInt(),
             0);
    QVERIFY(ServerLogins::runQuoted(
        superuser, QStringLiteral("SELECT format('ALTER ROLE %I CREATEROLE', ?::text)"), {owner}));
    QCOMPARE(admin({QStringLiteral("init"), ownersUri}, &said), 0);
    QCOMPARE(admin({QStringLiteral("grant"), ownersUri, planner, QStringLiteral("--planner")}), 0);
    Database db;
    FixedClock clock(kFirstStart);
    TestFolder folder;
    DatabaseStartup startup(db, clock, folder.path(), ServerLogins::uri(planner, plan.name()));
    QVERIFY2(startup.Connect2Database(), qPrintable(startup.errors().join(u'\n')));
}

QTEST_GUILESS_MAIN(TestServerRoles)
#include "tst_server_roles.moc"
