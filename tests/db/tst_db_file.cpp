// The plan file as a whole: the number and day forms its dates are kept in,
// the first start that shifts the sample's dates, a missing, damaged or
// locked file, an older file upgraded, a copy refused halfway, and the
// watcher of other programs' changes.

#include "db/database.h"
#include "db/databasestartup.h"
#include "db/planmaintenance.h"
#include "db/planschema.h"
#include "db/planwatcher.h"
#include "db/schedulestore.h"
#include "foreignwritelock.h"
#include "platform/clock.h"
#include "testfolder.h"
#include "texts/daynumbers.h"
#include "texts/numberforms.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Compared word for word with DatabaseStartup::errorTitle() in missingFileOrFolder, so a change of
// wording has to be made on both sides.
const QString kTitle = QStringLiteral("VELDOR Databinding Error connecting to database");
// Seven less than 46370, which dayNumbers_data expects for 14 December. The date shift tests and
// the watcher test both count from this day.
constexpr int kSampleBaseDay = 46363; // 7 December 2026, the sample's base day
} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after, which then runs once per row. Tests that need a plan file build their
// own TestFolder, so none depends on what an earlier one left on disk. Most of them write a file,
// run DatabaseStartup over it with a FixedClock, then read the file again through the folder to
// see what was really stored.
class TestDbFile : public QObject
{
    Q_OBJECT

private slots:
    void numberForms_data();
    void numberForms();
    void dayNumbers_data();
    void dayNumbers();

    void firstStartShiftsSampleDates_data();
    void firstStartShiftsSampleDates();
    void laterStartChangesNothing();
    void missingFileOrFolder_data();
    void missingFileOrFolder();
    void damagedFile_data();
    void damagedFile();
    void missingTableShiftsNothing();
    void lockedFileFailsPlainly();
    void namesMatchInAnyCase();

    void olderFileUpgradedKeepingItsBreaks();
    void copyRefusedLeavesTargetEmpty();
    void watcherSeesOtherProgramsChangesToTheDay();
};

void TestDbFile::numberForms_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("padded");
    QTest::newRow("positive") << qint64(12) << "12"
                              << " 12";
    // Zero counts as unsigned and gets the leading space, just as positive numbers do.
    QTest::newRow("zero") << qint64(0) << "0"
                          << " 0";
    // The minus sign takes the place of the space, so both forms are the same text.
    QTest::newRow("negative") << qint64(-3) << "-3"
                              << "-3";
    // The largest value an int can hold. numberForms casts the value to int, so a larger row would
    // fail there.
    QTest::newRow("large") << qint64(2147483647) << "2147483647"
                           << " 2147483647";
}

void TestDbFile::numberForms()
{
    QFETCH(qint64, value);
    QFETCH(QString, plain);
    QFETCH(QString, padded);
    QCOMPARE(numberforms::plain(value), plain);
    QCOMPARE(numberforms::signPadded(value), padded);
    // Parsing has to accept the padded form with its leading space, so a key written by signPadded
    // can be read back.
    QCOMPARE(numberforms::parseKey(padded), std::optional<int>(int(value)));
}

void TestDbFile::dayNumbers_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    // Day 0 is 30 December 1899, and every other day number is the distance in days from it.
    QTest::newRow("epoch") << QDate(1899, 12, 30) << 0 << "Saturday December 30, 1899";
    QTest::newRow("day one") << QDate(1899, 12, 31) << 1 << "Sunday December 31, 1899";
    // The day of the month is written with two digits, hence "01".
    QTest::newRow("2000") << QDate(2000, 1, 1) << 36526 << "Saturday January 01, 2000";
    QTest::newRow("2026") << QDate(2026, 12, 14) << 46370 << "Monday December 14, 2026";
    // Days before the epoch are negative rather than refused: 29 December 1899 is -1.
    QTest::newRow("before epoch") << QDate(1899, 12, 29) << -1 << "Friday December 29, 1899";
}

void TestDbFile::dayNumbers()
{
    QFETCH(QDate, date);
    QFETCH(int, day);
    QFETCH(QString, text);
    QCOMPARE(daynumbers::fromDate(date), day);
    QCOMPARE(daynumbers::toDate(day), date);
    // The C locale fixes the English day and month names, so the result does not depend on the
    // machine's language.
    QCOMPARE(daynumbers::dayText(day, QLocale::c()), text);
}

void TestDbFile::firstStartShiftsSampleDates_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("difference");
    // The difference is today minus the base day: 14 December less 7 December gives 7.
    QTest::newRow("a week later") << QDate(2026, 12, 14) << 7;
    // A clock set before the base day moves the dates backwards: 4 December gives -3.
    QTest::newRow("clock before the base day") << QDate(2026, 12, 4) << -3;
    QTest::newRow("same day") << QDate(2026, 12, 7) << 0;
}

void TestDbFile::firstStartShiftsSampleDates()
{
    QFETCH(QDate, today);
    QFETCH(int, difference);
    TestFolder folder;
    QVERIFY(folder.installSample());
    // Reads through the folder rather than through the Database under test, so the figures come
    // from what the file holds.
    const auto sumOf = [&](const char *sql) {
        return folder.scalar(QString::fromLatin1(sql)).toLongLong();
    };
    const qint64 flights = sumOf("SELECT COUNT(*) FROM Flights");
    const qint64 bars = sumOf("SELECT COUNT(*) FROM TimeBars");
    // Both days of a flight go into one sum, so a shift that moved only one of them would show.
    // The sums are taken before the start, because the start rewrites these columns.
    const qint64 flightDays =
        sumOf("SELECT SUM(FlightGateInDate + FlightGateOutDate) FROM Flights");
    const qint64 barDays = sumOf("SELECT SUM(TimeBarStartDate + TimebarEndDate) FROM TimeBars");

    Database db;
    FixedClock clock(today);
    DatabaseStartup startup(db, clock, folder.path());
    QVERIFY(startup.Connect2Database());
    QVERIFY(startup.errors().isEmpty());
    QCOMPARE(startup.DatabasePath(), folder.path() + "/Data/VELDORData.mdb");
    QCOMPARE(startup.FirstListDay(), daynumbers::fromDate(today));
    db.close();

    // Each row adds its difference twice, once per day column: with a difference of 7 the total
    // grows by 14 per flight. The row count includes all rows, so this works only while every
    // flight in the sample has both days.
    QCOMPARE(sumOf("SELECT SUM(FlightGateInDate + FlightGateOutDate) FROM Flights"),
             flightDays + 2 * difference * flights);
    QCOMPARE(sumOf("SELECT SUM(TimeBarStartDate + TimebarEndDate) FROM TimeBars"),
             barDays + 2 * difference * bars);
    // The flag is cleared and the day of the first start kept, which is what stops a later start
    // from shifting the dates again.
    QCOMPARE(sumOf("SELECT FirstRun FROM System"), 0);
    QCOMPARE(sumOf("SELECT FirstRunDateInteger FROM System"), daynumbers::fromDate(today));
}

void TestDbFile::laterStartChangesNothing()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    {
        Database db;
        FixedClock clock(QDate(2026, 12, 14));
        // The startup object is a temporary that ends with this statement, while the database it
        // was given lives on to the end of the block.
        QVERIFY(DatabaseStartup(db, clock, folder.path()).Connect2Database());
    }
    const auto days = folder.scalar(QStringLiteral("SELECT SUM(FlightGateInDate) FROM Flights"));
    Database db;
    FixedClock clock(QDate(2026, 12, 15));
    DatabaseStartup startup(db, clock, folder.path());
    QVERIFY(startup.Connect2Database());
    // The clock already says 15 December, but the list still begins on the day stored by the first
    // start.
    QCOMPARE(startup.FirstListDay(), daynumbers::fromDate(QDate(2026, 12, 14)));
    db.close();
    QCOMPARE(folder.scalar(QStringLiteral("SELECT SUM(FlightGateInDate) FROM Flights")), days);
}

void TestDbFile::missingFileOrFolder_data()
{
    QTest::addColumn<bool>("removeFolder");
    QTest::newRow("file missing") << false;
    QTest::newRow("Data folder missing") << true;
}

void TestDbFile::missingFileOrFolder()
{
    QFETCH(bool, removeFolder);
    TestFolder folder;
    // rmdir removes only an empty folder, so this row relies on no sample being installed first.
    if (removeFolder)
        QVERIFY(QDir(folder.path()).rmdir(QStringLiteral("Data")));
    Database db;
    FixedClock clock(QDate(2026, 12, 14));
    DatabaseStartup startup(db, clock, folder.path());
    QVERIFY(!startup.Connect2Database());
    QCOMPARE(startup.errors().size(), 1);
    QCOMPARE(startup.errors().at(0), folder.path() +
                                         "/Data/VELDORData.mdbDoes not exist!\n\n"
                                         "Please make sure the VELDORData.mdb file is in the " +
                                         folder.path() + "/Data directory.");
    QCOMPARE(DatabaseStartup::errorTitle(), kTitle);
    // SQLite by default creates a file it is asked to open and cannot find, which would turn a
    // missing plan into an empty one.
    QVERIFY(!QFile::exists(folder.databasePath())); // nothing was created
}

void TestDbFile::damagedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    // SQLite accepts a file of zero length as an empty database, so opening it is not enough to
    // notice the damage.
    QTest::newRow("empty file") << QByteArray();
    // The bytes follow a formula, so each run gets the same content: the first is 13, the second
    // (7919 + 13) % 251 = 151. They do not begin with the header SQLite looks for.
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("random bytes") << noise;
    QFile sample(TestFolder::sampleDatabase());
    sample.open(QIODevice::ReadOnly);
    // The start of a real database keeps a valid header, while the pages after the cut are gone.
    QTest::newRow("truncated database") << sample.read(3000);
}

void TestDbFile::damagedFile()
{
    QFETCH(QByteArray, content);
    TestFolder folder;
    QFile file(folder.databasePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing writes out the buffered bytes before the startup reads the file.
    file.close();
    Database db;
    FixedClock clock(QDate(2026, 12, 14));
    DatabaseStartup startup(db, clock, folder.path());
    QVERIFY(!startup.Connect2Database());
    QVERIFY(!startup.errors().isEmpty());
    // Whatever the damage, each error has to carry both a number and a description.
    for (const QString &error : startup.errors()) {
        QVERIFY2(error.startsWith("Error Number: ") && error.contains("\nDescription: "),
                 qPrintable(error));
    }
}

void TestDbFile::missingTableShiftsNothing()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    QVERIFY(folder.runSql(QStringLiteral("DROP TABLE TimeBars;")));
    // Taken after the table is dropped and before the start, for comparison with the days left by
    // the failed start.
    const auto days = folder.scalar(QStringLiteral("SELECT SUM(FlightGateInDate) FROM Flights"));
    Database db;
    FixedClock clock(QDate(2026, 12, 14));
    DatabaseStartup startup(db, clock, folder.path());
    QVERIFY(!startup.Connect2Database());
    db.close();
    QCOMPARE(startup.errors().size(), 1);
    QVERIFY2(startup.errors().at(0).contains("TimeBars"), qPrintable(startup.errors().at(0)));
    // The clock would call for a shift of 7 days, and Flights is still intact. Unchanged days show
    // that a failure over one table leaves the other unshifted too.
    QCOMPARE(folder.scalar(QStringLiteral("SELECT SUM(FlightGateInDate) FROM Flights")), days);
    // The flag stays set, so the shift is still due at the next start.
    QCOMPARE(folder.scalar(QStringLiteral("SELECT FirstRun FROM System")).toInt(), 1);
}

void TestDbFile::lockedFileFailsPlainly()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    // Another program holds a write lock for longer than the program waits.
    ForeignWriteLock other(folder.databasePath());
    QVERIFY(other.held());
    Database db;
    FixedClock clock(QDate(2026, 12, 14));
    DatabaseStartup startup(db, clock, folder.path());
    QVERIFY(!startup.Connect2Database());
    QVERIFY(!startup.errors().isEmpty());
    QVERIFY2(startup.errors().last().contains("locked"), qPrintable(startup.errors().last()));
    // The lock is given up before the file is read again for the last check.
    QVERIFY(other.release());
    db.close();
    // The failed start has not used up the first run.
    QCOMPARE(folder.scalar(QStringLiteral("SELECT FirstRun FROM System")).toInt(), 1);
}

// SQL in this program spells names in differing case, such as TimeBarStartDate beside
// TimebarStartTime, so the lookup must ignore case. Only a valid result is asked for, not a
// particular value.
void TestDbFile::namesMatchInAnyCase()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    QVERIFY(folder.scalar(QStringLiteral("SELECT system.firstrun FROM SYSTEM")).isValid());
    QVERIFY(folder.scalar(QStringLiteral("SELECT FLIGHTID FROM flights WHERE flights.FlightID = 1"))
                .isValid());
    QVERIFY(
        folder.scalar(QStringLiteral("SELECT TIMEBARSTARTTIME FROM timebars LIMIT 1")).isValid());
}

// A file from before the change log: four tables, one pair of overlapping
// bars already stored. It opens as it is and refuses only new breaks.
void TestDbFile::olderFileUpgradedKeepingItsBreaks()
{
    TestFolder folder;
    QVERIFY(folder.installLayout3Schema());
    // Takes the newer layout back to the old one. The triggers have to go before the bars are
    // added, since these overlap on gate 1 of day 100: 600 to 700 and 650 to 750. FirstRun is 0,
    // so the start upgrades the file without shifting any dates.
    QVERIFY(folder.runSql(QStringLiteral(
        "DROP TABLE ChangeLog; DROP TABLE PlanDays; DROP INDEX TimeBarsByDayGateFull;"
        "PRAGMA user_version = 0;"
        "DROP TRIGGER TimeBarsNoOverlapAdded; DROP TRIGGER TimeBarsNoOverlapChanged;"
        "DROP TRIGGER TimeBarsOnePerFlightAdded; DROP TRIGGER TimeBarsOnePerFlightChanged;"
        "DROP TRIGGER PlanDaysBarAdded; DROP TRIGGER PlanDaysBarChanged;"
        "DROP TRIGGER PlanDaysBarRemoved; DROP TRIGGER PlanDaysFlightAdded;"
        "DROP TRIGGER PlanDaysFlightChanged; DROP TRIGGER PlanDaysFlightRemoved;"
        "INSERT INTO System (FirstRun, FirstRunDateInteger) VALUES (0, 100);"
        "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (1, 'T', 'G1');"
        "INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) VALUES (0, 1, 100, 600, 100, 700), "
        "(0, 1, 100, 650, 100, 750);")));
    Database db;
    FixedClock clock(QDate(2026, 12, 14));
    DatabaseStartup startup(db, clock, folder.path());
    QVERIFY2(startup.Connect2Database(), qPrintable(startup.errors().join(u'\n')));
    db.close();
    QCOMPARE(folder.scalar(QStringLiteral("PRAGMA user_version")).toInt(), planschema::kVersion);
    QCOMPARE(folder
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master "
                                        "WHERE name = 'TimeBarsByDayGateFull'"))
                 .toInt(),
             1);
    QCOMPARE(folder.scalar(QStringLiteral("SELECT COUNT(*) FROM TimeBars")).toInt(), 2);
    // New bars keep the rules, each for a flight that exists.
    QVERIFY(folder.runSql(QStringLiteral("INSERT INTO Flights (FlightID) VALUES (5), (6);")));
    // arg() fills the lowest numbered place first, so the calls below pass start, end and flight
    // in that order.
    const QString bar = QStringLiteral(
        "INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) VALUES (%3, 1, 100, %1, 100, %2);");
    // 720 lies inside the stored bar from 650 to 750.
    QVERIFY(!folder.runSql(bar.arg(720).arg(800).arg(6))); // overlaps
    // A bar may start at the very minute another ends. Flight 6 is still free, because the refused
    // insert stored nothing.
    QVERIFY(folder.runSql(bar.arg(750).arg(800).arg(6)));  // touches
    // Changes are guarded as well as inserts: starting at 700 would cover the stored bar's last 50
    // minutes.
    QVERIFY(
        !folder.runSql(QStringLiteral("UPDATE TimeBars SET TimebarStartTime = 700 "
                                      "WHERE TimebarStartTime = 750 AND TimebarEndTime = 800;")));
    QVERIFY(
        folder.runSql(QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                                     "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                                     "VALUES (5, 1, 101, 0, 101, 10);")));
    // 900 to 910 is free on gate 1, so only the rule of one bar per flight can refuse this.
    QVERIFY(!folder.runSql(bar.arg(900).arg(910).arg(5))); // a second bar of flight 5
}

// A copy that its target refuses halfway (an overlap its guards catch) is
// rolled back whole and says why.
void TestDbFile::copyRefusedLeavesTargetEmpty()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    // With the source's own guard dropped, its first bar is stored again one minute later on the
    // same gate. The new bar goes to a flight without one, so the overlap is the only rule it
    // breaks in the target.
    QVERIFY(folder.runSql(QStringLiteral(
        "DROP TRIGGER TimeBarsNoOverlapAdded;"
        "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) SELECT 9001, (SELECT MIN(FlightID) FROM Flights "
        "WHERE FlightTimebarID = 0), GateID, TimeBarStartDate, "
        "TimebarStartTime + 1, TimebarEndDate, TimebarEndTime FROM TimeBars "
        "ORDER BY TimeBarID LIMIT 1;")));
    Database from;
    QVERIFY(from.open(folder.databasePath()));
    Database to;
    const QString target = folder.path() + QStringLiteral("/copy.mdb");
    QVERIFY(to.openNewFile(target));
    // The target gets the full layout, guards included, and it is these guards that stop the copy.
    QVERIFY(planschema::create(to));

    PlanMaintenance maintenance(to);
    QVERIFY(!maintenance.copyFrom(from, true));
    QCOMPARE(maintenance.lastErrorText(),
             QStringLiteral("The gate is taken at that time by another bar."));
    // Starts as false so that the last check passes only if isEmpty() sets it. Its return value
    // tells only whether the question could be answered.
    bool empty = false;
    QVERIFY(planschema::isEmpty(to, empty));
    QVERIFY(empty);
}

void TestDbFile::watcherSeesOtherProgramsChangesToTheDay()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    // Two connections to one file: mine stands for this program, other for a second program.
    Database mine;
    Database other;
    QVERIFY(mine.open(folder.databasePath()));
    QVERIFY(other.open(folder.databasePath()));
    PlanWatcher watcher(mine);
    watcher.setPollInterval(24 * 3600 * 1000); // the test asks by itself
    QVERIFY(watcher.start());
    watcher.watchDay(kSampleBaseDay);
    QSignalSpy changed(&watcher, &PlanWatcher::dayChanged);
    const Flight onTheDay{.description = QStringLiteral("XX1"),
                          .gateInDay = kSampleBaseDay,
                          .gateInTime = 600,
                          .gateOutDay = kSampleBaseDay,
                          .gateOutTime = 660};
    const Flight nextDay{.description = QStringLiteral("XX2"),
                         .gateInDay = kSampleBaseDay + 1,
                         .gateInTime = 600,
                         .gateOutDay = kSampleBaseDay + 1,
                         .gateOutTime = 660};

    // Three polls follow that must all stay silent: one with nothing changed, one after a change
    // through the watched connection, and one after a foreign change to another day.
    watcher.poll();
    QVERIFY(ScheduleStore(mine).insertFlight(onTheDay)); // this program's own change
    watcher.poll();
    QVERIFY(ScheduleStore(other).insertFlight(nextDay)); // another day
    watcher.poll();
    QCOMPARE(changed.count(), 0);

    QVERIFY(ScheduleStore(other).insertFlight(onTheDay));
    watcher.poll();
    QCOMPARE(changed.count(), 1);
    // A change already reported is not reported again by the next poll.
    watcher.poll();
    QCOMPARE(changed.count(), 1);

    // A plain write by another tool counts as well.
    QVERIFY(folder.runSql(QStringLiteral("UPDATE Flights SET FlightNotes = 'x' WHERE "
                                         "FlightGateInDate = %1;")
                              .arg(kSampleBaseDay)));
    watcher.poll();
    // The update touches at least the two XX1 flights, yet adds a single signal: changes found by
    // one poll are reported together.
    QCOMPARE(changed.count(), 2);
}

// Runs the tests without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestDbFile)
#include "tst_db_file.moc"
