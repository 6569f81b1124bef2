// The plan's rules on both engines: rows the program could not show or keep
// right are refused whoever writes them, in the same words on a file and on
// a server, while the program's own writes pass; rows stored before the
// rules stay, survive the first start and are listed by the check.

#include "db/database.h"
#include "db/databasestartup.h"
#include "db/planmaintenance.h"
#include "db/planschema.h"
#include "platform/clock.h"
#include "serverlogins.h"
#include "serverplan.h"
#include "testfolder.h"

#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

namespace {

// Gates 1 and 2; flight 1 on gate 1 (bar 1, 10:00 to 11:00 on day 100),
// flights 2 and 3 without a gate. Keys are left to the plan, so both engines
// number the rows alike; each flight is added unlinked and linked once its
// bar is in, as the program places one.
const QStringList kSeed = {
    QStringLiteral("INSERT INTO System (FirstRun, FirstRunDateInteger) VALUES (0, 100)"),
    QStringLiteral("INSERT INTO Gates (GateTerminal, GateDescription) VALUES "
                   "('T', 'G1'), ('T', 'G2')"),
    QStringLiteral("INSERT INTO Flights (FlightDescription, FlightGateInDate, "
                   "FlightGateInTime, FlightGateOutDate, FlightGateOutTime) VALUES "
                   "('AB 1', 100, 600, 100, 660), ('AB 2', 100, 700, 100, 760), "
                   "('AB 3', 100, 800, 100, 860)"),
    QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                   "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                   "VALUES (1, 1, 100, 600, 100, 660)"),
    QStringLiteral("UPDATE Flights SET FlightTimebarID = 1 WHERE FlightID = 1"),
};

// A bar of flight 2 on gate 2 of day 100 with the given columns changed:
// "gate", "flight", "start day", "end day", "start", "end" as SQL values.
QString barOf(const QHash<QString, QString> &changed)
{
    const auto value = [&changed](const char *name, const char *fallback) {
        return changed.value(QLatin1String(name), QLatin1String(fallback));
    };
    return QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                          "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                          "VALUES (%1, %2, %3, %4, %5, %6)")
        .arg(value("flight", "2"), value("gate", "2"), value("start day", "100"),
             value("start", "700"), value("end day", "100"), value("end", "760"));
}

// Every row of the four tables, in key order: a refused write changes none.
QString contents(Database &db)
{
    const QStringList reads = {
        QStringLiteral("SELECT GateID, GateDescription FROM Gates ORDER BY GateID"),
        QStringLiteral("SELECT FlightID, FlightDescription, FlightTimebarID FROM Flights "
                       "ORDER BY FlightID"),
        QStringLiteral("SELECT TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
                       "TimebarEndDate, TimebarEndTime FROM TimeBars ORDER BY TimeBarID"),
    };
    QStringList rows;
    for (const QString &sql : reads) {
        QSqlQuery q;
        if (!db.exec(q, sql))
            return QStringLiteral("unreadable: ") + db.lastErrorText();
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            rows << values.join(u'|');
        }
    }
    return rows.join(u'\n');
}

bool runTool(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// A plan of one engine, empty or laid out as the version before this one
// left it (layout 3, without the rules), for rows stored before them.
struct RulesPlan
{
    TestFolder folder;
    ServerLogins groups; // the plan's, made by its set-up; dropped after the plan
    std::unique_ptr<ServerPlan> server;
    QString target;
    bool ready = false;

    RulesPlan(const QString &engine, bool older)
    {
        const QString scripts = QStringLiteral(VELDOR_PLAN_SQL) + u'/';
        if (engine == QLatin1String("server")) {
            server = std::make_unique<ServerPlan>();
            if (!server->isReady())
                return;
            groups.setPlan(server->name());
            target = server->uri();
            if (older) {
                ready = runTool(QStringLiteral("psql"),
                                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-1"),
                                 QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                 QStringLiteral("-f"), scripts + QStringLiteral("server.sql"),
                                 QStringLiteral("-f"),
                                 scripts + QStringLiteral("server-version-3.sql"), target});
                return;
            }
            Database setup;
            ready = setup.open(target) && planschema::create(setup);
            return;
        }
        target = folder.databasePath();
        if (older) {
            QStringList arguments = {QStringLiteral("-bail"), target};
            for (const char *name :
                 {"schema.sql", "file-extras.sql", "file-guards.sql", "file-version-3.sql"})
                arguments << QStringLiteral(".read ") + scripts + QLatin1String(name);
            ready = runTool(QStringLiteral("sqlite3"), arguments);
            return;
        }
        Database setup;
        ready = setup.openNewFile(target) && planschema::create(setup);
    }
};

} // namespace

class TestDbRules : public QObject
{
    Q_OBJECT

private slots:
    void refusedWhoeverWrites_data();
    void refusedWhoeverWrites();
    void olderRowsStayThroughTheFirstStart_data();
    void olderRowsStayThroughTheFirstStart();
};

void TestDbRules::refusedWhoeverWrites_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    const QString noGate = QStringLiteral("A bar must lie on a gate that exists.");
    const QString noFlight = QStringLiteral("A bar must belong to a flight that exists.");
    const QString noDays = QStringLiteral("A bar must have a start day and an end day.");
    const QString twoDays = QStringLiteral("A bar must start and end on the same day.");
    const QString noTimes = QStringLiteral("A bar must have a start time and an end time.");
    const QString backwards = QStringLiteral("A bar must start before it ends.");
    const QString outside =
        QStringLiteral("A bar must lie within its day, from minute 0 to minute 1440.");
    const QString badLink =
        QStringLiteral("A flight must link to no bar (0) or to a bar that exists.");
    const struct
    {
        const char *name;
        QString sql;
        QString message;
    } cases[] = {
        {"bar without a gate", barOf({{"gate", "NULL"}}), noGate},
        {"bar on a gate that does not exist", barOf({{"gate", "9"}}), noGate},
        {"bar without a flight", barOf({{"flight", "0"}}), noFlight},
        {"bar of a flight that does not exist", barOf({{"flight", "99"}}), noFlight},
        {"bar without its start day", barOf({{"start day", "NULL"}}), noDays},
        {"bar without its end day", barOf({{"end day", "NULL"}}), noDays},
        {"bar over two days", barOf({{"end day", "101"}}), twoDays},
        {"bar without its end", barOf({{"end", "NULL"}}), noTimes},
        {"bar from 07:00 back to 06:00", barOf({{"start", "420"}, {"end", "360"}}), backwards},
        {"bar that ends where it starts", barOf({{"start", "420"}, {"end", "420"}}), backwards},
        {"bar before its day", barOf({{"start", "-30"}, {"end", "60"}}), outside},
        {"bar from 23:00 to minute 1900", barOf({{"start", "1380"}, {"end", "1900"}}), outside},
        {"bar moved to a gate that does not exist",
         QStringLiteral("UPDATE TimeBars SET GateID = 9 WHERE TimeBarID = 1"), noGate},
        {"bar given to a flight that does not exist",
         QStringLiteral("UPDATE TimeBars SET FlightID = 99 WHERE TimeBarID = 1"), noFlight},
        {"bar stretched past midnight",
         QStringLiteral("UPDATE TimeBars SET TimebarEndTime = 1441 WHERE TimeBarID = 1"), outside},
        {"bar turned around",
         QStringLiteral("UPDATE TimeBars SET TimebarStartTime = 700 WHERE TimeBarID = 1"),
         backwards},
        {"bar ending on the next day",
         QStringLiteral("UPDATE TimeBars SET TimebarEndDate = 101 WHERE TimeBarID = 1"), twoDays},
        {"bar losing its day",
         QStringLiteral("UPDATE TimeBars SET TimeBarStartDate = NULL WHERE TimeBarID = 1"), noDays},
        {"bar renumbered under its flight",
         QStringLiteral("UPDATE TimeBars SET TimeBarID = 50 WHERE TimeBarID = 1"),
         QStringLiteral("The number of a bar that a flight links to cannot change.")},
        {"flight linked to a bar that does not exist",
         QStringLiteral("UPDATE Flights SET FlightTimebarID = 77 WHERE FlightID = 2"), badLink},
        {"flight with an empty link",
         QStringLiteral("UPDATE Flights SET FlightTimebarID = NULL WHERE FlightID = 2"), badLink},
        {"flight added linked to a bar that does not exist",
         QStringLiteral("INSERT INTO Flights (FlightDescription, FlightTimebarID) "
                        "VALUES ('XX 1', 77)"),
         badLink},
        {"flight that holds a bar deleted",
         QStringLiteral("DELETE FROM Flights WHERE FlightID = 1"),
         QStringLiteral("A flight that holds a bar cannot be deleted.")},
        {"flight that holds a bar renumbered",
         QStringLiteral("UPDATE Flights SET FlightID = 50 WHERE FlightID = 1"),
         QStringLiteral("The number of a flight that holds a bar cannot change.")},
        {"gate that holds a bar deleted", QStringLiteral("DELETE FROM Gates WHERE GateID = 1"),
         QStringLiteral("A gate that holds bars cannot be deleted.")},
        {"gate that holds a bar renumbered",
         QStringLiteral("UPDATE Gates SET GateID = 50 WHERE GateID = 1"),
         QStringLiteral("The number of a gate that holds bars cannot change.")},
    };
    for (const char *engine : {"file", "server"}) {
        for (const auto &c : cases)
            QTest::addRow("%s: %s", engine, c.name)
                << QString::fromLatin1(engine) << c.sql << c.message;
    }
}

// Written as any other client would (psql, a script): refused in plain
// words, and nothing of it stored.
void TestDbRules::refusedWhoeverWrites()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    QFETCH(QString, message);
    if (engine == QLatin1String("server") && !ServerPlan::serverAvailable())
        QSKIP("no PostgreSQL server: run the tests through scripts/test.sh");
    RulesPlan plan(engine, false);
    QVERIFY(plan.ready);
    Database other;
    QVERIFY(other.open(plan.target));
    QVERIFY2(other.execDirect(kSeed), qPrintable(other.lastErrorText()));
    const QString before = contents(other);

    QVERIFY(!other.execDirect({sql}));
    // The sentence is the plan's; a server's driver may add where it came
    // from on lines of its own.
    QCOMPARE(other.lastErrorText().section(u'\n', 0, 0), message);
    QCOMPARE(contents(other), before);
    // The same plan still takes what keeps the rules: flight 2 placed.
    QVERIFY2(
        other.execDirect({barOf({}), QStringLiteral("UPDATE Flights SET FlightTimebarID = (SELECT "
                                                    "TimeBarID FROM TimeBars WHERE FlightID = 2) "
                                                    "WHERE FlightID = 2")}),
        qPrintable(other.lastErrorText()));
}

void TestDbRules::olderRowsStayThroughTheFirstStart_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("file") << QStringLiteral("file");
    QTest::newRow("server") << QStringLiteral("server");
}

// A plan of the layout before, whose rows already break the rules, opens,
// is brought to this layout and has its first start: its rows stay, every
// bar's days moved alike, and the check names each break.
void TestDbRules::olderRowsStayThroughTheFirstStart()
{
    QFETCH(QString, engine);
    if (engine == QLatin1String("server") && !ServerPlan::serverAvailable())
        QSKIP("no PostgreSQL server: run the tests through scripts/test.sh");
    RulesPlan plan(engine, true);
    QVERIFY(plan.ready);
    {
        Database other;
        QVERIFY(other.open(plan.target));
        QStringList rows = kSeed;
        rows[0] = QStringLiteral("INSERT INTO System (FirstRun, FirstRunDateInteger) "
                                 "VALUES (1, 100)");
        rows << QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                               "TimebarStartTime, TimebarEndDate, TimebarEndTime) VALUES "
                               "(2, 1, 100, 700, 100, 580), (3, 2, 100, 1380, 100, 1900), "
                               "(99, NULL, NULL, 500, NULL, 560)")
             << QStringLiteral("UPDATE Flights SET FlightTimebarID = TimeBarID FROM TimeBars "
                               "WHERE TimeBars.FlightID = Flights.FlightID");
        QVERIFY2(other.execDirect(rows), qPrintable(other.lastErrorText()));
    }

    Database db;
    FixedClock clock(QDate(1900, 4, 19)); // day 110
    DatabaseStartup startup(db, clock, plan.folder.path(),
                            engine == QLatin1String("server") ? plan.target : QString());
    QVERIFY2(startup.Connect2Database(), qPrintable(startup.errors().join(u'\n')));
    QCOMPARE(startup.FirstListDay(), 110);
    int layout = 0;
    QVERIFY(planschema::version(db, layout));
    QCOMPARE(layout, planschema::kVersion);
    QCOMPARE(contents(db).split(u'\n').filter(QStringLiteral("|")).size(), 2 + 3 + 4);
    // Every bar's days moved on by the same ten days; missing days stay so.
    QSqlQuery days;
    QVERIFY(db.exec(days, QStringLiteral("SELECT TimeBarStartDate, TimebarEndDate FROM TimeBars "
                                         "ORDER BY TimeBarID")));
    QStringList stored;
    while (days.next())
        stored << (days.isNull(0) ? QString() : days.value(0).toString()) + u'-' +
                      (days.isNull(1) ? QString() : days.value(1).toString());
    QCOMPARE(stored, (QStringList{QStringLiteral("110-110"), QStringLiteral("110-110"),
                                  QStringLiteral("110-110"), QStringLiteral("-")}));

    QList<PlanProblem> problems;
    QVERIFY(PlanMaintenance(db).check(problems));
    QList<PlanProblem::Kind> kinds;
    for (const PlanProblem &problem : problems)
        kinds << problem.kind;
    using K = PlanProblem::Kind;
    // Bar 2 runs backwards over bar 1; bar 3 runs past midnight; bar 4 has
    // neither gate, flight nor days.
    QCOMPARE(kinds, (QList<K>{K::OverlappingBars, K::BarOfMissingFlight, K::BarWithoutGate,
                              K::BarWithoutDays, K::BarNotForward, K::BarOutsideDay}));
    QCOMPARE(problems.at(0).values.mid(0, 2), (QVariantList{1, 2}));
    QCOMPARE(problems.at(4).values.first().toInt(), 2);
    QCOMPARE(problems.at(5).values.first().toInt(), 3);
}

QTEST_GUILESS_MAIN(TestDbRules)
#include "tst_db_rules.moc"
