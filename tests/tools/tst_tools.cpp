#include "testfolder.h"
#include "texts/daynumbers.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome admin(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(VELDOR_ADMIN), args);
    Outcome outcome;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.exitCode = process.exitCode();
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

// Two gates; A01 holds a bar from 9:00 to 12:00 on 15 June 2025. Waiting
// for a gate: XY10 (9:30 to 10:30), XY20 (12:00 to 1:00 pm) and XY30, which
// leaves after midnight.
const QString kFixture = QStringLiteral(
    "INSERT INTO System (FirstRun, FirstRunDateInteger) VALUES (0, 45823);"
    "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (1, 'T1', 'A01'), "
    "(2, 'T1', 'A02');"
    "INSERT INTO Flights (FlightID, FlightDescription, FlightGateInDate, FlightGateInTime, "
    "FlightGateOutDate, FlightGateOutTime, FlightTimebarID) VALUES "
    "(1, 'AB1', 45823, 540, 45823, 720, 1), (2, 'XY10', 45823, 570, 45823, 630, 0), "
    "(3, 'XY20', 45823, 720, 45823, 780, 0), (4, 'XY30', 45823, 1380, 45824, 60, 0);"
    "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
    "TimebarEndDate, TimebarEndTime) VALUES (1, 1, 1, 45823, 540, 45823, 720);");

// Gate A01 takes aircraft up to code C; A02 codes D and E leaving as
// domestic flights, with 15 minutes between two stays, and holds AB1 from
// 9:00 to 12:00. The flights waiting take their size from their aircraft
// type unless they give one.
const QString kRulesFixture = QStringLiteral(
    "INSERT INTO System (FirstRun, FirstRunDateInteger) VALUES (0, 45823);"
    "INSERT INTO Gates (GateID, GateTerminal, GateDescription, GateMaxSize) "
    "VALUES (1, 'T1', 'A01', 'C');"
    "INSERT INTO Gates (GateID, GateTerminal, GateDescription, GateMinSize, GateMaxSize, "
    "GateDepartures, GateBuffer) VALUES (2, 'T1', 'A02', 'D', 'E', 'D', 15);"
    "INSERT INTO Flights (FlightID, FlightDescription, FlightGateInDate, FlightGateInTime, "
    "FlightGateOutDate, FlightGateOutTime, FlightTimebarID, FlightAircraft, FlightSize, "
    "FlightArrivalKind, FlightDepartureKind) VALUES "
    "(1, 'AB1', 45823, 540, 45823, 720, 1, 'B772', NULL, 'D', 'D'),"
    "(2, 'XY1', 45823, 734, 45823, 800, 0, 'B77W', NULL, 'D', 'D'),"
    "(3, 'XY2', 45823, 900, 45823, 960, 0, 'A388', NULL, NULL, NULL),"
    "(4, 'XY3', 45823, 900, 45823, 960, 0, 'B763', 'D', 'D', 'I'),"
    "(5, 'XY4', 45823, 570, 45823, 630, 0, 'A320', NULL, NULL, NULL),"
    "(6, 'XY5', 45823, 840, 45823, 900, 0, 'A320', 'E', NULL, 'D');"
    "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
    "TimebarEndDate, TimebarEndTime) VALUES (1, 1, 2, 45823, 540, 45823, 720);");

int count(const TestFolder &folder, const QString &sql)
{
    return folder.scalar(sql).toInt();
}

// Two bars of one gate on one day that overlap.
const QString kOverlaps = QStringLiteral(
    "SELECT COUNT(*) FROM TimeBars a JOIN TimeBars b ON a.GateID = b.GateID AND "
    "a.TimeBarStartDate = b.TimeBarStartDate AND a.TimeBarID < b.TimeBarID AND "
    "a.TimebarStartTime < b.TimebarEndTime AND b.TimebarStartTime < a.TimebarEndTime");

// Log entries written as the program writes them: who, when, kind and the
// stored ids (null where none) on 15 June 2025 (day 45823). Gate 3 and
// flight 12 were deleted since; flight 5's text holds an escape sequence.
const QString kFlightWithEscape = QStringLiteral(
    "INSERT INTO Flights (FlightID, FlightDescription, FlightGateInDate, FlightGateInTime, "
    "FlightGateOutDate, FlightGateOutTime, FlightTimebarID) VALUES "
    "(5, 'EV' || char(27) || '[2J', 45823, 840, 45823, 900, 0);");

QString logEntry(const QString &at, const QString &kind, const QString &values)
{
    return QStringLiteral("INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind, FlightID, TimeBarID, "
                          "Day, OldGateID, OldStartTime, OldEndTime, NewGateID, NewStartTime, "
                          "NewEndTime) VALUES ('%1', 'anna@desk1', '%2', %3);")
        .arg(at, kind, values);
}

// One entry of every kind, a day apart, oldest first.
const QString kLog =
    logEntry("2025-06-10T08:00:00.000Z", "placed", "1, 1, 45823, null, null, null, 1, 540, 720") +
    logEntry("2025-06-11T09:30:00.000Z", "moved", "1, 1, 45823, 1, 540, 720, 2, 600, 780") +
    logEntry("2025-06-12T10:00:00.000Z", "moved", "1, 1, 45823, 2, 600, 780, 2, 600, 840") +
    logEntry("2025-06-13T11:00:00.000Z", "erased", "1, 1, 45823, 2, 600, 840, null, null, null") +
    logEntry("2025-06-14T12:00:00.000Z", "flight added",
             "3, null, 45823, null, null, null, null, 720, 780") +
    logEntry("2025-06-15T13:00:00.000Z", "flight deleted",
             "12, null, 45823, null, 600, 660, null, null, null") +
    logEntry("2025-06-16T14:00:00.000Z", "placed (allocation)",
             "2, 7, 45823, null, null, null, 2, 570, 630") +
    logEntry("2025-06-17T15:00:00.000Z", "erased (undo)",
             "2, 7, 45823, 2, 570, 630, null, null, null") +
    logEntry("2025-06-18T16:00:00.000Z", "placed (redo)",
             "2, 7, 45823, null, null, null, 3, 570, 630") +
    logEntry("2025-06-19T17:00:00.000Z", "first-start shift",
             "null, null, 45823, null, null, null, null, null, null") +
    logEntry("2025-06-19T17:30:00.000Z", "placed", "5, 8, 45823, null, null, null, 1, 840, 900") +
    QStringLiteral("UPDATE ChangeLog SET ChangedBy = 'eve' || char(7) || '@desk2' "
                   "WHERE ChangeID = (SELECT MAX(ChangeID) FROM ChangeLog);");

// What `log` prints of each entry of kLog, in its order.
const QStringList kLogLines = {
    QStringLiteral(
        "2025-06-10T08:00:00.000Z anna@desk1 AB1 placed at A01 09:00a–12:00p on 2025-06-15"),
    QStringLiteral("2025-06-11T09:30:00.000Z anna@desk1 AB1 moved from A01 09:00a–12:00p to A02 "
                   "10:00a–01:00p on 2025-06-15"),
    QStringLiteral("2025-06-12T10:00:00.000Z anna@desk1 AB1 resized at A02 from 10:00a–01:00p to "
                   "10:00a–02:00p on 2025-06-15"),
    QStringLiteral(
        "2025-06-13T11:00:00.000Z anna@desk1 AB1 erased from A02 10:00a–02:00p on 2025-06-15"),
    QStringLiteral("2025-06-14T12:00:00.000Z anna@desk1 flight XY20 added, at the gate "
                   "12:00p–01:00p on 2025-06-15"),
    QStringLiteral("2025-06-15T13:00:00.000Z anna@desk1 flight 12 deleted, at the gate "
                   "10:00a–11:00a on 2025-06-15"),
    QStringLiteral("2025-06-16T14:00:00.000Z anna@desk1 XY10 placed at A02 09:30a–10:30a on "
                   "2025-06-15 by allocation"),
    QStringLiteral("2025-06-17T15:00:00.000Z anna@desk1 XY10 erased from A02 09:30a–10:30a on "
                   "2025-06-15 (undo)"),
    QStringLiteral("2025-06-18T16:00:00.000Z anna@desk1 XY10 placed at gate 3 09:30a–10:30a on "
                   "2025-06-15 (redo)"),
    QStringLiteral("2025-06-19T17:00:00.000Z anna@desk1 first start: the plan's dates moved on "
                   "to begin on 2025-06-15"),
    QStringLiteral("2025-06-19T17:30:00.000Z eve\\x07@desk2 EV\\x1b[2J placed at A01 "
                   "02:00p–03:00p on 2025-06-15"),
};

} // namespace

class TestTools : public QObject
{
    Q_OBJECT

private slots:
    void badInput_data();
    void badInput();
    void planPrintedAndStored();
    void sampleDayStored();
    void checkListsEveryBreak();
    void logReadsAsSentences_data();
    void logReadsAsSentences();
    void allocationLoggedAndEscaped();
    void todayIsTheSystemsDate();
    void allocateNeverShowsPassword_data();
    void allocateNeverShowsPassword();
    void checkNamesOlderRows();
    void checkListsRuleBreaks();
    void allocateKeepsGateRules();
    void filesInAndOut();
};

void TestTools::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // {db} stands for a good database file, {damaged} for a file of noise,
    // {foreign} for an SQLite file of other tables.
    const QString db = QStringLiteral("{db}");
    const QString allocate = QStringLiteral("allocate");
    const QString day = QStringLiteral("--day");
    const QString date = QStringLiteral("2025-06-15");
    QTest::newRow("no arguments") << QStringList() << 2 << "usage: veldor-admin COMMAND";
    QTest::newRow("unknown command")
        << QStringList{QStringLiteral("frobnicate")} << 2 << "unknown command 'frobnicate'";
    QTest::newRow("unknown option")
        << QStringList{allocate, db, day, date, QStringLiteral("--colour")} << 2
        << "unknown option '--colour'";
    QTest::newRow("no file") << QStringList{allocate, day, date} << 2 << "which database file?";
    QTest::newRow("two files") << QStringList{allocate, db, db, day, date} << 2
                               << "one database file only";
    QTest::newRow("no day") << QStringList{allocate, db} << 2 << "which day?";
    QTest::newRow("day without date")
        << QStringList{allocate, db, day} << 2 << "--day needs a date";
    QTest::newRow("impossible date") << QStringList{allocate, db, day, QStringLiteral("2025-02-30")}
                                     << 2 << "bad date '2025-02-30'";
    QTest::newRow("other date form") << QStringList{allocate, db, day, QStringLiteral("15.06.2025")}
                                     << 2 << "bad date '15.06.2025'";
    QTest::newRow("negative gap")
        << QStringList{allocate, db, day, date, QStringLiteral("--gap"), QStringLiteral("-5")} << 2
        << "bad gap '-5'";
    QTest::newRow("gap not a number")
        << QStringList{allocate, db, day, date, QStringLiteral("--gap=ten")} << 2
        << "bad gap 'ten'";
    QTest::newRow("gap over a day")
        << QStringList{allocate, db, day, date, QStringLiteral("--gap"), QStringLiteral("1441")}
        << 2 << "bad gap '1441'";
    QTest::newRow("missing file") << QStringList{allocate,
                                                 QStringLiteral("/nonexistent/VELDORData.mdb"), day,
                                                 date}
                                  << 3 << "no such file: /nonexistent/VELDORData.mdb";
    QTest::newRow("damaged file") << QStringList{allocate, QStringLiteral("{damaged}"), day, date}
                                  << 3 << "cannot open";
    QTest::newRow("foreign file") << QStringList{allocate, QStringLiteral("{foreign}"), day, date}
                                  << 3 << "is not a gate schedule database";
    const QString copy = QStringLiteral("copy");
    const QString check = QStringLiteral("check");
    QTest::newRow("copy onto a plan") << QStringList{copy, db, db} << 1 << "is not empty";
    QTest::newRow("copy without target") << QStringList{copy, db} << 2 << "give the plan to copy";
    QTest::newRow("copy to a wrong address")
        << QStringList{copy, db, QStringLiteral("postgresql://nohost")} << 3
        << "is not a server address";
    QTest::newRow("copy to an unreachable server")
        << QStringList{copy, db, QStringLiteral("postgresql://postgres@127.0.0.1:1/plan")} << 3
        << "Connection refused";
    QTest::newRow("copy a damaged file")
        << QStringList{copy, QStringLiteral("{damaged}"), QStringLiteral("{new}")} << 3
        << "cannot open";
    QTest::newRow("check a damaged file")
        << QStringList{check, QStringLiteral("{damaged}")} << 3 << "cannot open";
    QTest::newRow("init an existing file")
        << QStringList{QStringLiteral("init"), db} << 3 << "exists already";
    const QString log = QStringLiteral("log");
    QTest::newRow("log since a bad time")
        << QStringList{log, db, QStringLiteral("--since"), QStringLiteral("2025-06-15 10:00")} << 2
        << "bad time '2025-06-15 10:00'";
    QTest::newRow("log since without time")
        << QStringList{log, db, QStringLiteral("--since")} << 2 << "--since needs a time";
    QTest::newRow("log for an empty flight")
        << QStringList{log, db, QStringLiteral("--flight=")} << 2 << "--flight needs";
    QTest::newRow("log with a bad day")
        << QStringList{QStringLiteral("log"), db, day, QStringLiteral("soon")} << 2
        << "bad date 'soon'";
    const QString import = QStringLiteral("import");
    const QString exportFiles = QStringLiteral("export");
    const QString flights = QStringLiteral("--flights");
    QTest::newRow("import nothing")
        << QStringList{import, db} << 2 << "give --gates FILE, --flights FILE or both";
    QTest::newRow("import a missing file")
        << QStringList{import, db, flights, QStringLiteral("/nonexistent/day.csv")} << 2
        << "/nonexistent/day.csv: cannot read it";
    QTest::newRow("import with a day")
        << QStringList{import, db, flights, db, day, date} << 2 << "unknown option '--day'";
    QTest::newRow("export flights without a day")
        << QStringList{exportFiles, db, flights, QStringLiteral("{new}")} << 2
        << "which day's flights? give --day YYYY-MM-DD";
    QTest::newRow("export a day without flights")
        << QStringList{exportFiles, db, QStringLiteral("--gates=x.csv"), day, date} << 2
        << "--day goes with --flights FILE";
    const QString season = QStringLiteral("import-ssim");
    const QString station = QStringLiteral("--station");
    const QString nrh = QStringLiteral("NRH");
    QTest::newRow("season without a station")
        << QStringList{season, db, db} << 2 << "which station? give --station";
    QTest::newRow("season without a file")
        << QStringList{season, db, station, nrh} << 2 << "which season file?";
    QTest::newRow("season with a bad station")
        << QStringList{season, db, db, station, QStringLiteral("NR1")} << 2 << "bad station 'NR1'";
    QTest::newRow("season ending before it starts")
        << QStringList{season,
                       db,
                       db,
                       station,
                       nrh,
                       QStringLiteral("--from=2025-06-15"),
                       QStringLiteral("--to"),
                       QStringLiteral("2025-06-14")}
        << 2 << "--to comes before --from";
    QTest::newRow("season with a bad stay")
        << QStringList{season, db, db, station, nrh, QStringLiteral("--stay=0")} << 2
        << "bad stay '0'";
    QTest::newRow("season with a bad domestic list") << QStringList{season,
                                                                    db,
                                                                    db,
                                                                    station,
                                                                    nrh,
                                                                    QStringLiteral("--domestic"),
                                                                    QStringLiteral("CPH,OSLO")}
                                                     << 2 << "bad station 'OSLO' in --domestic";
    QTest::newRow("season file missing")
        << QStringList{season, db, QStringLiteral("/nonexistent/season.ssim"), station, nrh} << 2
        << "cannot read /nonexistent/season.ssim";
    QTest::newRow("season file no season")
        << QStringList{season, db, db, station, nrh} << 1 << "line 1: ";
}

void TestTools::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    TestFolder folder;
    QVERIFY(folder.installSample());
    const QString damaged = folder.path() + QStringLiteral("/damaged.mdb");
    QFile noise(damaged);
    QVERIFY(noise.open(QIODevice::WriteOnly));
    noise.write(QByteArray(4096, '\x5a'));
    noise.close();
    const QString foreign = folder.path() + QStringLiteral("/foreign.mdb");
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {foreign, QStringLiteral("CREATE TABLE Things (Name TEXT);")});
    QVERIFY(sqlite.waitForFinished(30000) && sqlite.exitCode() == 0);
    for (QString &arg : args) {
        arg.replace(QStringLiteral("{db}"), folder.databasePath())
            .replace(QStringLiteral("{damaged}"), damaged)
            .replace(QStringLiteral("{foreign}"), foreign)
            .replace(QStringLiteral("{new}"), folder.path() + QStringLiteral("/new.mdb"));
    }

    const Outcome outcome = admin(args);
    QCOMPARE(outcome.exitCode, exitCode);
    QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    QVERIFY(outcome.out.isEmpty());
    // Nothing was changed, not even the sample's first start.
    QCOMPARE(count(folder, QStringLiteral("SELECT FirstRun FROM System")), 1);
}

void TestTools::planPrintedAndStored()
{
    TestFolder folder;
    QVERIFY(folder.installEmptySchema());
    QVERIFY(folder.runSql(kFixture));
    const QStringList plan = {QStringLiteral("allocate"), folder.databasePath(),
                              QStringLiteral("--day"), QStringLiteral("2025-06-15")};

    Outcome outcome = admin(plan);
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(outcome.err.isEmpty());
    QVERIFY2(outcome.out.contains(QStringLiteral("2025-06-15")), qPrintable(outcome.out));
    QVERIFY2(outcome.out.contains(QStringLiteral("XY10        gate A02     09:30a-10:30a\n")),
             qPrintable(outcome.out));
    // Touching the stored bar's end fits more tightly than the free gate.
    QVERIFY2(outcome.out.contains(QStringLiteral("XY20        gate A01     12:00p-01:00p\n")),
             qPrintable(outcome.out));
    QVERIFY2(outcome.out.contains(QStringLiteral("XY30        stays past midnight\n")),
             qPrintable(outcome.out));
    QVERIFY2(outcome.out.contains(QStringLiteral("Placed 2 of 3; no plan can place more than 2")),
             qPrintable(outcome.out));
    QCOMPARE(count(folder, QStringLiteral("SELECT COUNT(*) FROM TimeBars")), 1);

    // With a gap the noon flight keeps clear of the stored bar; stored now.
    outcome = admin(plan + QStringList{QStringLiteral("--gap"), QStringLiteral("10"),
                                       QStringLiteral("--apply")});
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.out.contains(QStringLiteral("XY20        gate A02     12:00p-01:00p\n")),
             qPrintable(outcome.out));
    QVERIFY2(outcome.out.endsWith(QStringLiteral("Stored 2 bars.\n")), qPrintable(outcome.out));
    QCOMPARE(count(folder, QStringLiteral("SELECT COUNT(*) FROM TimeBars WHERE GateID = 2")), 2);
    QCOMPARE(
        count(folder, QStringLiteral("SELECT COUNT(*) FROM Flights f JOIN TimeBars t ON "
                                     "t.TimeBarID = f.FlightTimebarID AND t.FlightID = "
                                     "f.FlightID AND t.TimebarStartTime = f.FlightGateInTime")),
        3);

    // Planned again: only the flight past midnight is left.
    outcome = admin(plan);
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.out.contains(QStringLiteral("Placed 0 of 1;")), qPrintable(outcome.out));
}

void TestTools::allocateKeepsGateRules()
{
    TestFolder folder;
    QVERIFY(folder.installEmptySchema());
    QVERIFY(folder.runSql(kRulesFixture));
    const QStringList plan = {QStringLiteral("allocate"), folder.databasePath(),
                              QStringLiteral("--day"), QStringLiteral("2025-06-15")};
    Outcome outcome = admin(plan);
    QCOMPARE(outcome.exitCode, 0);
    for (const char *line :
         {"XY4         gate A01     09:30a-10:30a\n", "XY5         gate A02     02:00p-03:00p\n",
          "XY1         no code E gate free from 12:14p to 01:20p with its buffer\n",
          "XY2         no gate takes code F aircraft\n",
          "XY3         no gate takes code D aircraft with international departures\n",
          "Placed 2 of 5;"})
        QVERIFY2(outcome.out.contains(QString::fromLatin1(line)), qPrintable(outcome.out));

    outcome = admin(plan + QStringList{QStringLiteral("--apply")});
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.out.endsWith(QStringLiteral("Stored 2 bars.\n")), qPrintable(outcome.out));
    QCOMPARE(count(folder, QStringLiteral("SELECT COUNT(*) FROM TimeBars WHERE GateID = 2")), 2);
}

void TestTools::sampleDayStored()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    const int day = count(folder, QStringLiteral("SELECT FlightGateInDate FROM Flights WHERE "
                                                 "FlightTimebarID = 0 GROUP BY FlightGateInDate "
                                                 "ORDER BY COUNT(*) DESC, 1 LIMIT 1"));
    const int bars = count(folder, QStringLiteral("SELECT COUNT(*) FROM TimeBars"));
    const int overlaps = count(folder, kOverlaps);
    const QString date = QDate(1899, 12, 30).addDays(day).toString(Qt::ISODate);

    const Outcome outcome =
        admin({QStringLiteral("allocate"), folder.databasePath(), QStringLiteral("--day"), date,
               QStringLiteral("--gap"), QStringLiteral("5"), QStringLiteral("--apply")});
    QCOMPARE(outcome.exitCode, 0);
    const QRegularExpressionMatch placed =
        QRegularExpression(QStringLiteral("Placed (\\d+) of (\\d+);")).match(outcome.out);
    QVERIFY2(placed.hasMatch(), qPrintable(outcome.out));
    QVERIFY(placed.captured(1).toInt() > 0);
    QCOMPARE(count(folder, QStringLiteral("SELECT COUNT(*) FROM TimeBars")),
             bars + placed.captured(1).toInt());
    QCOMPARE(count(folder, kOverlaps), overlaps);
    // The tool leaves the first start to the program.
    QCOMPARE(count(folder, QStringLiteral("SELECT FirstRun FROM System")), 1);
}

// A file from before the plan kept its own rule, with every kind of break.
void TestTools::checkListsEveryBreak()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    QVERIFY(folder.runSql(QStringLiteral(
        "DROP TRIGGER TimeBarsNoOverlapAdded; DROP TRIGGER TimeBarsOnePerFlightAdded;"
        "DROP TRIGGER TimeBarsRulesAdded; DROP TRIGGER FlightsRulesChanged;"
        "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) SELECT 9001, FlightID, GateID, TimeBarStartDate, "
        "TimebarStartTime + 1, TimebarEndDate, TimebarEndTime FROM TimeBars "
        "ORDER BY TimeBarID LIMIT 1;"
        "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) VALUES (9002, 999999, 1, 1, 0, 1, 10);"
        "UPDATE Flights SET FlightTimebarID = 9999 WHERE FlightID = "
        "(SELECT MAX(FlightID) FROM Flights WHERE FlightTimebarID = 0);")));
    const Outcome outcome = admin({QStringLiteral("check"), folder.databasePath()});
    QCOMPARE(outcome.exitCode, 1);
    for (const char *finding : {"overlap", "holds 2 bars", "flight 999999, which does not exist",
                                "flight 1, which links to bar 1 instead", "links to bar 9999"})
        QVERIFY2(outcome.out.contains(QLatin1String(finding)), qPrintable(outcome.out));
    const Outcome clean = admin({QStringLiteral("check"), TestFolder::sampleDatabase()});
    QCOMPARE(clean.exitCode, 0);
    QVERIFY2(clean.out.contains(QLatin1String("No problems found")), qPrintable(clean.out));
}

void TestTools::logReadsAsSentences_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("lines");
    const QString since = QStringLiteral("--since");
    const QString flight = QStringLiteral("--flight");
    QTest::newRow("every kind") << QStringList() << kLogLines;
    QTest::newRow("since a day") << QStringList{since, QStringLiteral("2025-06-19")}
                                 << kLogLines.mid(9);
    QTest::newRow("since a minute")
        << QStringList{QStringLiteral("--since=2025-06-19T17:01")} << kLogLines.mid(10);
    QTest::newRow("since the last entry to the minute")
        << QStringList{since, QStringLiteral("2025-06-19T17:30")} << kLogLines.mid(10);
    QTest::newRow("since after the last") << QStringList{since, QStringLiteral("2025-06-20")}
                                          << QStringList{QStringLiteral("No changes logged.")};
    QTest::newRow("one flight") << QStringList{flight, QStringLiteral("XY10")}
                                << kLogLines.mid(6, 3);
    QTest::newRow("one flight in other case")
        << QStringList{QStringLiteral("--flight=ab1")} << kLogLines.mid(0, 4);
    QTest::newRow("part of a flight's text") << QStringList{flight, QStringLiteral("XY")}
                                             << QStringList{QStringLiteral("No changes logged.")};
    QTest::newRow("a flight with a control character")
        << QStringList{flight, QStringLiteral("ev\x1b[2j")} << kLogLines.mid(10);
    QTest::newRow("flight and since")
        << QStringList{flight, QStringLiteral("AB1"), since, QStringLiteral("2025-06-12T10:00")}
        << kLogLines.mid(2, 2);
    QTest::newRow("another day") << QStringList{QStringLiteral("--day"),
                                                QStringLiteral("2025-06-16")}
                                 << QStringList{QStringLiteral("No changes logged.")};
    QTest::newRow("ids") << QStringList{QStringLiteral("--ids"), flight, QStringLiteral("ab1")}
                         << QStringList{
                                QStringLiteral("2025-06-10T08:00:00.000Z anna@desk1 placed "
                                               "2025-06-15 flight 1 bar 1 to gate 1 09:00a-12:00p"),
                                QStringLiteral("2025-06-11T09:30:00.000Z anna@desk1 moved "
                                               "2025-06-15 flight 1 bar 1 from gate 1 "
                                               "09:00a-12:00p to gate 2 10:00a-01:00p"),
                                QStringLiteral("2025-06-12T10:00:00.000Z anna@desk1 moved "
                                               "2025-06-15 flight 1 bar 1 from gate 2 "
                                               "10:00a-01:00p to gate 2 10:00a-02:00p"),
                                QStringLiteral("2025-06-13T11:00:00.000Z anna@desk1 erased "
                                               "2025-06-15 flight 1 bar 1 from gate 2 "
                                               "10:00a-02:00p"),
                            };
    QTest::newRow("ids of a control character")
        << QStringList{QStringLiteral("--ids"), since, QStringLiteral("2025-06-19T17:30")}
        << QStringList{QStringLiteral("2025-06-19T17:30:00.000Z eve\\x07@desk2 placed "
                                      "2025-06-15 flight 5 bar 8 to gate 1 02:00p-03:00p")};
}

void TestTools::logReadsAsSentences()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, lines);
    TestFolder folder;
    QVERIFY(folder.installEmptySchema());
    QVERIFY(folder.runSql(kFixture + kFlightWithEscape + kLog));

    const Outcome outcome = admin(QStringList{QStringLiteral("log"), folder.databasePath()} + args);
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));
    QCOMPARE(outcome.out.split(u'\n', Qt::SkipEmptyParts), lines);
}

// An allocation the tool stores is logged as one, and neither command lets
// a control character of a flight's text reach the terminal.
void TestTools::allocationLoggedAndEscaped()
{
    TestFolder folder;
    QVERIFY(folder.installEmptySchema());
    QVERIFY(folder.runSql(kFixture + kFlightWithEscape));
    const Outcome allocated =
        admin({QStringLiteral("allocate"), folder.databasePath(), QStringLiteral("--day"),
               QStringLiteral("2025-06-15"), QStringLiteral("--apply")});
    QCOMPARE(allocated.exitCode, 0);
    QVERIFY2(allocated.out.contains(QStringLiteral("  EV\\x1b[2J   gate A01     02:00p-03:00p\n")),
             qPrintable(allocated.out));

    const Outcome log = admin({QStringLiteral("log"), folder.databasePath()});
    QCOMPARE(log.exitCode, 0);
    const QStringList lines = log.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    for (const QString &line : lines)
        QVERIFY2(line.endsWith(QStringLiteral(" on 2025-06-15 by allocation")), qPrintable(line));
    QVERIFY2(lines.last().contains(QStringLiteral(" EV\\x1b[2J placed at A01 02:00p–03:00p ")),
             qPrintable(lines.last()));
    for (const QString &text : {allocated.out, log.out})
        QVERIFY(!text.contains(QChar(0x1b)));
}

// The README's example plans "today", which the program's first start makes
// the sample's first day.
void TestTools::todayIsTheSystemsDate()
{
    TestFolder folder;
    QVERIFY(folder.installEmptySchema());
    QVERIFY(folder.runSql(kFixture));
    const QDate before = QDate::currentDate();
    const Outcome outcome = admin({QStringLiteral("allocate"), folder.databasePath(),
                                   QStringLiteral("--day"), QStringLiteral("today")});
    const QDate after = QDate::currentDate();
    QCOMPARE(outcome.exitCode, 0);
    // Either side of a midnight passed while the tool ran.
    QVERIFY2(outcome.out.startsWith(before.toString(Qt::ISODate) + u' ') ||
                 outcome.out.startsWith(after.toString(Qt::ISODate) + u' '),
             qPrintable(outcome.out));
}

void TestTools::allocateNeverShowsPassword_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("in the user part")
        << QStringLiteral("postgresql://planner:sekrit@localhost:1/gates");
    QTest::newRow("as a setting") << QStringLiteral(
        "postgresql://planner@localhost:1/gates?password=sekrit");
    QTest::newRow("in an address it cannot read")
        << QStringLiteral("postgresql://planner:sekrit@/gates/more");
}

// The refusal names the address, but never the password in it.
void TestTools::allocateNeverShowsPassword()
{
    QFETCH(QString, target);
    const Outcome outcome = admin({QStringLiteral("allocate"), target, QStringLiteral("--day"),
                                   QStringLiteral("2025-06-15")});
    QCOMPARE(outcome.exitCode, 3);
    QVERIFY2(!outcome.err.isEmpty(), "no reason given");
    QVERIFY2(!(outcome.out + outcome.err).contains(QLatin1String("sekrit")),
             qPrintable(outcome.err));
}

// A file of the layout before, whose rows break the rules that came later:
// check names each such row as a planner would, and the upgrade keeps them.
// Rules given after bars were placed leave the bars where they are; check
// names each bar that breaks a rule, and each bar placed within a buffer.
void TestTools::checkListsRuleBreaks()
{
    TestFolder folder;
    QVERIFY(folder.installEmptySchema());
    QVERIFY(folder.runSql(
        kRulesFixture +
        QStringLiteral("UPDATE Gates SET GateMinSize = NULL, GateMaxSize = NULL, "
                       "GateDepartures = NULL WHERE GateID = 2;"
                       "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, "
                       "TimebarStartTime, TimebarEndDate, TimebarEndTime) VALUES "
                       "(2, 3, 2, 45823, 900, 45823, 960), (3, 4, 2, 45823, 734, 45823, 800);"
                       "UPDATE Flights SET FlightTimebarID = 2 WHERE FlightID = 3;"
                       "UPDATE Flights SET FlightTimebarID = 3 WHERE FlightID = 4;"
                       "UPDATE Gates SET GateMaxSize = 'C' WHERE GateID = 2;")));
    const Outcome checked = admin({QStringLiteral("check"), folder.databasePath()});
    QCOMPARE(checked.exitCode, 1);
    QCOMPARE(checked.out.split(u'\n', Qt::SkipEmptyParts),
             (QStringList{
                 QStringLiteral("bar 1 (AB1) on gate A02 on 2025-06-15: Gate A02 takes aircraft "
                                "up to code C; AB1 is a B772, code E."),
                 QStringLiteral("bar 2 (XY2) on gate A02 on 2025-06-15: Gate A02 takes aircraft "
                                "up to code C; XY2 is an A388, code F."),
                 QStringLiteral("bar 3 (XY3) on gate A02 on 2025-06-15: Gate A02 takes aircraft "
                                "up to code C; XY3 is a B763, code D."),
                 QStringLiteral("bar 3 (XY3) on gate A02 comes 14 min after bar 1 on "
                                "2025-06-15, within the gate's buffer of 15 min"),
                 QStringLiteral("4 problem(s) found."),
             }));
}

void TestTools::checkNamesOlderRows()
{
    TestFolder folder;
    QVERIFY(folder.installLayout3Schema());
    QVERIFY(folder.runSql(
        kFixture +
        QStringLiteral(
            "DROP TRIGGER IF EXISTS TimeBarsRulesAdded; DROP TRIGGER IF EXISTS FlightsRulesChanged;"
            "PRAGMA user_version = 3;"
            "INSERT INTO Flights (FlightID, FlightDescription, FlightGateInDate, FlightGateInTime, "
            "FlightGateOutDate, FlightGateOutTime) VALUES (6, 'CD1', 45823, 375, 45823, 405), "
            "(7, 'EF1', 45823, 1380, 45824, 60);"
            "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, "
            "TimebarStartTime, TimebarEndDate, TimebarEndTime) VALUES "
            "(9001, 2, 2, 45823, 420, 45823, 360), (9002, 4, 2, 45823, 1380, 45823, 1900), "
            "(9003, 3, NULL, 45823, 360, 45823, 400), (9004, 6, 2, 45823, 375, 45823, 405);"
            "UPDATE Flights SET FlightTimebarID = (SELECT TimeBarID FROM TimeBars "
            "WHERE TimeBars.FlightID = Flights.FlightID) WHERE FlightID IN (2, 3, 4, 6);")));
    const QStringList problems = {
        QStringLiteral("bars 9001 and 9004 of gate A02 overlap on 2025-06-15"),
        QStringLiteral("bar 9003 (XY20) lies on no gate"),
        QStringLiteral("bar 9001 (XY10) on gate A02 runs from 07:00a back to 06:00a on 2025-06-15"),
        QStringLiteral("bar 9002 (XY30) on gate A02 runs from 11:00p to minute 1900 on "
                       "2025-06-15, outside its day"),
        QStringLiteral("4 problem(s) found."),
    };
    const Outcome before = admin({QStringLiteral("check"), folder.databasePath()});
    QCOMPARE(before.exitCode, 1);
    QCOMPARE(before.out.split(u'\n', Qt::SkipEmptyParts), problems);

    const Outcome upgraded = admin({QStringLiteral("upgrade"), folder.databasePath()});
    QCOMPARE(upgraded.exitCode, 0);
    QVERIFY2(upgraded.out.contains(QLatin1String("from layout 3 to layout 5")),
             qPrintable(upgraded.out));
    const Outcome after = admin({QStringLiteral("check"), folder.databasePath()});
    QCOMPARE(after.out.split(u'\n', Qt::SkipEmptyParts), problems);
    // From now on the file itself refuses such a row.
    QVERIFY(!folder.runSql(QStringLiteral(
        "INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) VALUES (7, 1, 45823, 1380, 45823, 1900);")));
}

void TestTools::filesInAndOut()
{
    TestFolder folder;
    const QString plan = folder.path() + QStringLiteral("/plan.mdb");
    const QString gates = folder.path() + QStringLiteral("/gates.csv");
    const QString flights = folder.path() + QStringLiteral("/flights.csv");
    const auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    QVERIFY(write(gates, "terminal,gate,max_size,buffer,contact\nT1,A01,C,10,yes\nT1,A02,,,no\n"));
    QVERIFY(write(flights, "flight,day,in,out,aircraft,terminal,gate\n"
                           "AB1,2025-06-15,09:00,10:00,A320,T1,A01\n"
                           "AB2,2025-06-15,09:30,10:30,B77W,,\n"));
    QCOMPARE(admin({QStringLiteral("init"), plan}).exitCode, 0);
    // A new plan file has had its first start, as a new server plan has: the
    // program opens it, and moves none of the dates brought in.
    {
        QSqlDatabase made =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("made by init"));
        made.setDatabaseName(plan);
        QVERIFY(made.open());
        QSqlQuery system(QStringLiteral("SELECT FirstRun, FirstRunDateInteger FROM System"), made);
        QVERIFY(system.next());
        QCOMPARE(system.value(0).toInt(), 0);
        // Today, or yesterday when midnight came in between.
        const int today = daynumbers::fromDate(QDate::currentDate());
        QVERIFY(system.value(1).toInt() == today || system.value(1).toInt() == today - 1);
        QVERIFY(!system.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("made by init"));
    Outcome outcome = admin({QStringLiteral("import"), plan, QStringLiteral("--flights"), flights,
                             QStringLiteral("--gates"), gates});
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.out.contains(QStringLiteral("Gates: 2 added, 0 given new rules, 0 unchanged. "
                                                 "Flights: 2 added, 0 changed, 1 placed on gates, "
                                                 "0 unchanged.")),
             qPrintable(outcome.out + outcome.err));

    // A bad line refuses the file, naming it and the line; nothing is written.
    const QString bad = folder.path() + QStringLiteral("/bad.csv");
    QVERIFY(write(bad, "flight,day,in,out,aircraft,terminal,gate\n"
                       "AB3,2025-06-15,11:00,12:00,A320,T1,A01\n"
                       "AB4,2025-06-15,11:30,12:00,B77W,T1,A02\n"
                       "AB5,2025-06-15,13:00,14:00,B77W,T1,A01\n"));
    outcome = admin({QStringLiteral("import"), plan, QStringLiteral("--flights"), bad});
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.err, QStringLiteral("veldor-admin import: bad.csv, line 4: Gate A01 takes "
                                         "aircraft up to code C; AB5 is a B77W, code E. Nothing "
                                         "was imported.\n"));
    QVERIFY(outcome.out.isEmpty());
    // A flight file is no gate file, though it names a gate column.
    outcome = admin({QStringLiteral("import"), plan, QStringLiteral("--gates"), flights});
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral("is a flight file")), qPrintable(outcome.err));

    const QString gatesOut = folder.path() + QStringLiteral("/gates-out.csv");
    const QString flightsOut = folder.path() + QStringLiteral("/flights-out.csv");
    outcome = admin({QStringLiteral("export"), plan, QStringLiteral("--gates"), gatesOut,
                     QStringLiteral("--flights"), flightsOut, QStringLiteral("--day"),
                     QStringLiteral("2025-06-15")});
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(outcome.out, QStringLiteral("Wrote 2 gates to %1.\nWrote 2 flights of 2025-06-15 to "
                                         "%2.\n")
                              .arg(gatesOut, flightsOut));
    QFile exported(flightsOut);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QCOMPARE(exported.readAll(),
             QByteArray("flight,day,in,out,out_day,aircraft,size,arrival,departure,notes,terminal,"
                        "gate,bar_in,bar_out\r\n"
                        "AB1,2025-06-15,09:00,10:00,,A320,,,,,T1,A01,,\r\n"
                        "AB2,2025-06-15,09:30,10:30,,B77W,,,,,,,,\r\n"));
    // What export wrote, import finds there already.
    outcome = admin({QStringLiteral("import"), plan, QStringLiteral("--gates"), gatesOut,
                     QStringLiteral("--flights"), flightsOut});
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.out.contains(QStringLiteral("Gates: 0 added, 0 given new rules, 2 unchanged. "
                                                 "Flights: 0 added, 0 changed, 0 placed on gates, "
                                                 "2 unchanged.")),
             qPrintable(outcome.out));
}

QTEST_GUILESS_MAIN(TestTools)
#include "tst_tools.moc"
