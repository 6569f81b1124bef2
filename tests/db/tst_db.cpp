/*
 * Runs the database layer through Qt Test: number and date texts, the program's start, the
 * schedule store, plan storing, the schema upgrade, copying, the change log and the watcher. A
 * test that needs a database makes its own TestFolder, puts a file into it and drives the classes
 * under test on that file. It then reads the rows back with plain SQL through the folder, so that
 * a store's own answer is not the only witness. No state is shared between tests, and OpenStore,
 * kPlanDay and kPlan only give several of them the same starting point. Times are minutes of the
 * day and days are the numbers that daynumbers deals in.
 */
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
// Compared word for word with DatabaseStartup::errorTitle(), so a change of the wording there has
// to be made here too.
const QString kTitle = QStringLiteral("VELDOR Databinding Error connecting to database");
// This is seven less than the 46370 that dayNumbers expects for 14 December 2026.
constexpr int kSampleBaseDay = 46363; // 7 December 2026, the sample's base day
} // namespace

// Qt Test runs the private slots in the order they are declared and calls each slot ending in
// _data to fill the rows for the slot of the same name. The class has no fields, so a test can be
// added, removed or run alone without touching the others.
class TestDb : public QObject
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

    void gatesSortWithoutRegardToCase();
    void fileReadsMatchQtSql();
    void placeAndEraseKeepFlightLinked();
    void placeRefusesOverlapAndTakenFlight();
    void moveRefusesOverlapOnTargetGate();
    void textsStoredExactly();
    void planStoredWhole();
    void planRefusedWhole_data();
    void planRefusedWhole();
    void planRefusedWhenAnotherWriterPlacedAFlight();

    void olderFileUpgradedKeepingItsBreaks();
    void copyRefusedLeavesTargetEmpty();
    void changeLogHoldsEachChange();
    void watcherSeesOtherProgramsChangesToTheDay();
};

// The padded form keeps one column for the sign: a blank for zero and above, the minus itself
// below zero. Hence 12 becomes " 12" while -3 is "-3" in both forms. The largest row is the
// greatest 32-bit int, because the test also reads the text back as an int.
void TestDb::numberForms_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("padded");
    QTest::newRow("positive") << qint64(12) << "12"
                              << " 12";
    QTest::newRow("zero") << qint64(0) << "0"
                          << " 0";
    QTest::newRow("negative") << qint64(-3) << "-3"
                              << "-3";
    QTest::newRow("large") << qint64(2147483647) << "2147483647"
                           << " 2147483647";
}

void TestDb::numberForms()
{
    QFETCH(qint64, value);
    QFETCH(QString, plain);
    QFETCH(QString, padded);
    QCOMPARE(numberforms::plain(value), plain);
    QCOMPARE(numberforms::signPadded(value), padded);
    // The padded text must read back as the same number, so parseKey has to accept the leading
    // blank: " 12" gives 12. The cast loses nothing because the rows all fit an int.
    QCOMPARE(numberforms::parseKey(padded), std::optional<int>(int(value)));
}

// Day 0 is 30 December 1899, and the days before it count downwards, so 29 December is -1. The
// rows for 2000 and 2026 catch a count that is one day off further along, and "January 01" fixes
// the two-digit day of the month.
void TestDb::dayNumbers_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << QDate(1899, 12, 30) << 0 << "Saturday December 30, 1899";
    QTest::newRow("day one") << QDate(1899, 12, 31) << 1 << "Sunday December 31, 1899";
    QTest::newRow("2000") << QDate(2000, 1, 1) << 36526 << "Saturday January 01, 2000";
    QTest::newRow("2026") << QDate(2026, 12, 14) << 46370 << "Monday December 14, 2026";
    QTest::newRow("before epoch") << QDate(1899, 12, 29) << -1 << "Friday December 29, 1899";
}

void TestDb::dayNumbers()
{
    QFETCH(QDate, date);
    QFETCH(int, day);
    QFETCH(QString, text);
    QCOMPARE(daynumbers::fromDate(date), day);
    QCOMPARE(daynumbers::toDate(day), date);
    // The C locale gives English day and month names whatever the machine is set to.
    QCOMPARE(daynumbers::dayText(day, QLocale::c()), text);
}

// The difference is today minus the sample's base day, 7 December 2026: the 14th gives 7 and the
// 4th gives -3. The negative row makes sure dates also move backwards, and the zero row that a
// start on the base day itself leaves them where they are.
void TestDb::firstStartShiftsSampleDates_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("difference");
    QTest::newRow("a week later") << QDate(2026, 12, 14) << 7;
    QTest::newRow("clock before the base day") << QDate(2026, 12, 4) << -3;
    QTest::newRow("same day") << QDate(2026, 12, 7) << 0;
}

// Compares sums over the tables before and after the start instead of single rows. Each row has
// two dates, so a shift by 7 days must raise the sum by 14 for each row. SUM passes over a row
// with a NULL date while COUNT(*) counts it, so the sample needs both dates in each row for this
// to hold.
void TestDb::firstStartShiftsSampleDates()
{
    QFETCH(QDate, today);
    QFETCH(int, difference);
    TestFolder folder;
    QVERIFY(folder.installSample());
    const auto sumOf = [&](const char *sql) {
        // Read as 64 bits because two day numbers of about 46000 a row would pass the int range at
        // some 23000 rows.
        return folder.scalar(QString::fromLatin1(sql)).toLongLong();
    };
    const qint64 flights = sumOf("SELECT COUNT(*) FROM Flights");
    const qint64 bars = sumOf("SELECT COUNT(*) FROM TimeBars");
    const qint64 flightDays =
        sumOf("SELECT SUM(FlightGateInDate + FlightGateOutDate) FROM Flights");
    const qint64 barDays = sumOf("SELECT SUM(TimeBarStartDate + TimebarEndDate) FROM TimeBars");

    Database db;
    // The fixed clock makes the expected shift independent of the day on which the tests run.
    FixedClock clock(today);
    DatabaseStartup startup(db, clock, folder.path());
    QVERIFY(startup.Connect2Database());
    QVERIFY(startup.errors().isEmpty());
    QCOMPARE(startup.DatabasePath(), folder.path() + "/Data/VELDORData.mdb");
    // The list opens on today's date in all three rows, also when the clock stands before the
    // sample's base day.
    QCOMPARE(startup.FirstListDay(), daynumbers::fromDate(today));
    db.close();

    QCOMPARE(sumOf("SELECT SUM(FlightGateInDate + FlightGateOutDate) FROM Flights"),
             flightDays + 2 * difference * flights);
    QCOMPARE(sumOf("SELECT SUM(TimeBarStartDate + TimebarEndDate) FROM TimeBars"),
             barDays + 2 * difference * bars);
    // The cleared flag and the stored day show that the first run is recorded along with the
    // shift. laterStartChangesNothing covers the start that follows.
    QCOMPARE(sumOf("SELECT FirstRun FROM System"), 0);
    QCOMPARE(sumOf("SELECT FirstRunDateInteger FROM System"), daynumbers::fromDate(today));
}

// The first start, on 14 December, shifts the sample inside its own block, so that its connection
// is gone before the file is looked at again. The second start comes a day later and must move
// nothing.
void TestDb::laterStartChangesNothing()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    {
        Database db;
        FixedClock clock(QDate(2026, 12, 14));
        QVERIFY(DatabaseStartup(db, clock, folder.path()).Connect2Database());
    }
    // Taken after the first start, so the sum already holds the shift and the comparison at the
    // end sees only what the second start did.
    const auto days = folder.scalar(QStringLiteral("SELECT SUM(FlightGateInDate) FROM Flights"));
    Database db;
    FixedClock clock(QDate(2026, 12, 15));
    DatabaseStartup startup(db, clock, folder.path());
    QVERIFY(startup.Connect2Database());
    // The first day of the list stays that of the first run, 46370, and does not follow the clock
    // to 46371.
    QCOMPARE(startup.FirstListDay(), daynumbers::fromDate(QDate(2026, 12, 14)));
    db.close();
    QCOMPARE(folder.scalar(QStringLiteral("SELECT SUM(FlightGateInDate) FROM Flights")), days);
}

void TestDb::missingFileOrFolder_data()
{
    QTest::addColumn<bool>("removeFolder");
    QTest::newRow("file missing") << false;
    QTest::newRow("Data folder missing") << true;
}

// Both rows expect the same single message, so a missing folder is reported just like a missing
// file. rmdir only removes an empty folder, so the test relies on a new TestFolder having a Data
// folder with nothing in it.
void TestDb::missingFileOrFolder()
{
    QFETCH(bool, removeFolder);
    TestFolder folder;
    if (removeFolder)
        QVERIFY(QDir(folder.path()).rmdir(QStringLiteral("Data")));
    Database db;
    FixedClock clock(QDate(2026, 12, 14));
    DatabaseStartup startup(db, clock, folder.path());
    QVERIFY(!startup.Connect2Database());
    QCOMPARE(startup.errors().size(), 1);
    // The text is compared character by character, including the path running straight into "Does
    // not exist!" and the blank line after it.
    QCOMPARE(startup.errors().at(0), folder.path() +
                                         "/Data/VELDORData.mdbDoes not exist!\n\n"
                                         "Please make sure the VELDORData.mdb file is in the " +
                                         folder.path() + "/Data directory.");
    QCOMPARE(DatabaseStartup::errorTitle(), kTitle);
    QVERIFY(!QFile::exists(folder.databasePath())); // nothing was created
}

// Three kinds of damage: a file with no bytes, 4096 bytes that are no database, and the front part
// of the real sample.
void TestDb::damagedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QByteArray noise(4096, '\0');
    // A fixed formula rather than a random generator, so that each run writes the same bytes: 13
    // first, then (7919 + 13) % 251 = 151.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("random bytes") << noise;
    QFile sample(TestFolder::sampleDatabase());
    sample.open(QIODevice::ReadOnly);
    // The first 3000 bytes keep the file header in place, so the file starts like a proper
    // database and the damage only shows when the content behind it is needed.
    QTest::newRow("truncated database") << sample.read(3000);
}

// SQLite takes a file of zero length for an empty database, so opening need not be the step that
// fails. The test therefore asks only that the start as a whole fails and says why.
void TestDb::damagedFile()
{
    QFETCH(QByteArray, content);
    TestFolder folder;
    QFile file(folder.databasePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    Database db;
    FixedClock clock(QDate(2026, 12, 14));
    DatabaseStartup startup(db, clock, folder.path());
    QVERIFY(!startup.Connect2Database());
    QVERIFY(!startup.errors().isEmpty());
    for (const QString &error : startup.errors()) {
        // Database errors carry a number and a description on a line of their own, unlike the free
        // text that a missing file gives. This is checked for each entry because one start may
        // report several.
        QVERIFY2(error.startsWith("Error Number: ") && error.contains("\nDescription: "),
                 qPrintable(error));
    }
}

// Only TimeBars is gone and Flights could still be shifted. A start that moved one table before
// noticing that the other is missing would leave the flights' dates changed, so the sum of the
// dates and the FirstRun flag must both be as they were.
void TestDb::missingTableShiftsNothing()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    QVERIFY(folder.runSql(QStringLiteral("DROP TABLE TimeBars;")));
    const auto days = folder.scalar(QStringLiteral("SELECT SUM(FlightGateInDate) FROM Flights"));
    Database db;
    FixedClock clock(QDate(2026, 12, 14));
    DatabaseStartup startup(db, clock, folder.path());
    QVERIFY(!startup.Connect2Database());
    db.close();
    QCOMPARE(startup.errors().size(), 1);
    QVERIFY2(startup.errors().at(0).contains("TimeBars"), qPrintable(startup.errors().at(0)));
    QCOMPARE(folder.scalar(QStringLiteral("SELECT SUM(FlightGateInDate) FROM Flights")), days);
    // With the flag still at 1 the shift remains due for a later start.
    QCOMPARE(folder.scalar(QStringLiteral("SELECT FirstRun FROM System")).toInt(), 1);
}

// The start has to give up and report the lock instead of hanging or claiming success. FirstRun
// must still be 1 afterwards, because clearing it without the shift would leave the sample's dates
// wrong for good.
void TestDb::lockedFileFailsPlainly()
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
    // Only the last message is searched for the cause, since earlier ones may have been collected
    // on the way.
    QVERIFY2(startup.errors().last().contains("locked"), qPrintable(startup.errors().last()));
    QVERIFY(other.release());
    db.close();
    QCOMPARE(folder.scalar(QStringLiteral("SELECT FirstRun FROM System")).toInt(), 1);
}

// SQLite compares table and column names without regard to case. The queries count on this because
// the schema itself mixes spellings, such as TimeBarStartDate beside TimebarEndDate.
void TestDb::namesMatchInAnyCase()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    QVERIFY(folder.scalar(QStringLiteral("SELECT system.firstrun FROM SYSTEM")).isValid());
    QVERIFY(folder.scalar(QStringLiteral("SELECT FLIGHTID FROM flights WHERE flights.FlightID = 1"))
                .isValid());
    QVERIFY(
        folder.scalar(QStringLiteral("SELECT TIMEBARSTARTTIME FROM timebars LIMIT 1")).isValid());
}

// ---- ScheduleStore ------------------------------------------------------------

namespace {
// Gives a store test its folder, open connection and store in one object. The order of the fields
// matters: the store is built from db, and as fields are destroyed in reverse, the connection goes
// before the folder that holds its file.
struct OpenStore
{
    TestFolder folder;
    Database db;
    ScheduleStore store{db};
    explicit OpenStore(const QString &sql = {})
    {
        // The rows go in before the store's connection opens, and an empty text means no rows.
        // qFatal ends the whole run, because a QVERIFY here would return only from the constructor
        // and let the test go on with a half-made store.
        if (!folder.installEmptySchema() || (!sql.isEmpty() && !folder.runSql(sql)))
            qFatal("cannot make the test database");
        if (!db.open(folder.databasePath()))
            qFatal("cannot open the test database");
    }
};
} // namespace

// Gates sort by terminal and then by description, with a missing terminal first. The telling pair
// is 5 before 2: 'g0' comes before 'G1' when case is ignored, while a plain byte comparison puts
// capitals first and would give 4, 2, 5, 3, 1.
void TestDb::gatesSortWithoutRegardToCase()
{
    OpenStore s(
        QStringLiteral("INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES "
                       "(1, 'terminal b', 'g2'), (2, 'Terminal A', 'G1'), (3, 'Terminal B', 'G1'), "
                       "(4, NULL, 'Z9'), (5, 'Terminal A', 'g0');"));
    QList<GateRow> gates;
    QVERIFY(s.store.gates(gates));
    QList<int> ids;
    for (const GateRow &g : gates)
        ids << g.gateId;
    QCOMPARE(ids, (QList<int>{4, 5, 2, 3, 1}));
    // A NULL terminal arrives as no value, not as an empty text.
    QVERIFY(!gates.at(0).terminal.has_value());
}

namespace {

// A text with its null-ness, so that a null and an empty text differ.
QString shown(const QString &text)
{
    return text.isNull() ? QStringLiteral("<null>") : u'"' + text + u'"';
}

QString shown(std::optional<int> value)
{
    return value ? QString::number(*value) : QStringLiteral("<none>");
}

QString shown(const std::optional<QString> &text)
{
    return text ? shown(*text) : QStringLiteral("<none>");
}

QStringList shown(const QList<DayBar> &bars)
{
    QStringList lines;
    for (const DayBar &stored : bars) {
        const Bar &b = stored.bar;
        QString line = QStringLiteral("%1 %2 %3 %4-%5")
                           .arg(b.timeBarId)
                           .arg(b.gateId)
                           .arg(b.flightId)
                           .arg(b.startTime)
                           .arg(b.endTime);
        // The flight's part is added only when the bar has one, so a bar whose flight does not
        // exist yields a visibly shorter line.
        if (const std::optional<Flight> &f = stored.flight) {
            // The id is filled in first and the texts then go in together in one arg call. That
            // form does not search the inserted texts for further place marks, so a "%5" inside a
            // description or note stays as it is.
            line += QStringLiteral(" flight %1 %2 %3 %4-%5")
                        .arg(f->flightId)
                        .arg(shown(f->description), shown(f->notes), shown(f->gateInTime),
                             shown(f->gateOutTime));
        }
        lines << line;
    }
    return lines;
}

QStringList shown(const QList<GateRow> &gates)
{
    QStringList lines;
    for (const GateRow &g : gates)
        lines << QStringLiteral("%1 %2 %3")
                     .arg(g.gateId)
                     .arg(g.terminal ? shown(*g.terminal) : QStringLiteral("<none>"),
                          shown(g.description));
    return lines;
}

// The notes are not in this line; those of placed flights are compared through the bars' lines.
QStringList shown(const QList<Flight> &flights)
{
    QStringList lines;
    for (const Flight &f : flights)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(f.flightId)
                     .arg(shown(f.description), shown(f.gateInTime), shown(f.gateOutTime),
                          shown(f.gateInDay), shown(f.gateOutDay));
    return lines;
}

// Everything the schedule and the list read of day 100, one line a row.
QStringList readDay(ScheduleStore &store)
{
    QList<GateRow> gates;
    QList<DayBar> bars;
    QList<Flight> flights;
    // The first read that fails ends the function with a single "failed:" line in place of the
    // rows, so an error shows up in the comparison as text.
    if (!store.gates(gates) || !store.barsOfDay(100, bars) ||
        !store.unscheduledFlights(100, flights))
        return {QStringLiteral("failed: ") + store.lastErrorText()};
    QStringList lines = shown(gates) + shown(bars) + shown(flights);
    // The same bars handed out gate by gate.
    DayBarsReader reader(store, 100);
    // Gates are asked for in the order gates() returned them, and each bar thus appears a second
    // time. This checks that DayBarsReader hands out the same bars as barsOfDay.
    for (const GateRow &g : gates) {
        QList<DayBar> ofGate;
        if (!reader.barsOfGate(g.gateId, ofGate))
            return {QStringLiteral("failed: ") + store.lastErrorText()};
        lines += shown(ofGate);
    }
    return lines;
}

} // namespace

// A file's rows are read through SQLite itself: they must come out exactly
// as Qt SQL gives them, also where a damaged or hand-edited file holds
// values of the wrong kind.
void TestDb::fileReadsMatchQtSql()
{
    // Numbers are given as text, fractions, blobs and NULL, and texts as numbers and blobs.
    // 4294967896 is 2^32 + 600, so a reader that cut it to 32 bits would show a believable 600.
    // X'00FF' begins with a zero byte, at which a C string would end. Bar 9 names a flight that
    // does not exist and bar 8 names flight 0.
    OpenStore s(QStringLiteral(
        "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES "
        "(1, 'T', 'G1'), (2, NULL, 'Zürich'), (3, '', NULL), (4, 'T', 42), "
        "(5, X'4142', ''), (6, 'T', 'G0');"
        "INSERT INTO Flights (FlightID, FlightDescription, FlightNotes, FlightGateInDate, "
        "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightTimebarID) VALUES "
        "(1, 'A1', NULL, 100, 600, 100, 660, 1), "
        "(2, 'Zürich 北京', 'x', 100, '610', 100, 700.6, 2), "
        "(3, '', '', 100, 'ten', 100, 4294967896, 3), "
        "(4, 12, X'00FF', 100, 720.4, 100, NULL, 0), "
        "(5, NULL, NULL, 100, NULL, '100', '7x', 0), "
        "(6, 'D', 'n', 100, 1e12, 100, -5, 0), "
        "(7, 'E', 'n', 100, 2.5, 100.0, ' 9', 0);"
        "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) VALUES "
        "(1, 1, 1, 100, 600, 100, 660), (3, 3, 1, 100, 700, 100, 720), "
        "(2, 2, 2, 100, 610.5, 100, 700), (9, 99, 4, 100, 4294967896, 100, 4294967900), "
        "(8, 0, 5, 100, 800, 100, 'late'), (4, 5, 6, 100, NULL, 100, X'01');"));
    const QStringList native = readDay(s.store);
    // Only the way of reading changes between the two calls. Store and file stay the same, so a
    // difference can only come from how the values are converted.
    s.store.setReadThroughQt(true);
    const QStringList throughQt = readDay(s.store);
    QCOMPARE(native, throughQt);
    // Two reads that failed alike would compare equal, so the count is checked as well: 6 gates, 6
    // bars, the 4 flights whose FlightTimebarID is 0, and the 6 bars again gate by gate, 22 lines
    // in all.
    QCOMPARE(native.size(), 6 + 6 + 4 + 6);
}

// The link is kept on both sides: the bar holds the flight's id and the flight holds the bar's id,
// so placing and erasing each have to change two tables. The flight is inserted without an id, and
// the test counts on the first row of the empty table getting 1.
void TestDb::placeAndEraseKeepFlightLinked()
{
    OpenStore s(QStringLiteral(
        "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (1, 'T', 'G1');"
        "INSERT INTO Flights (FlightDescription, FlightGateInDate, FlightGateInTime, "
        "FlightGateOutDate, FlightGateOutTime) VALUES ('AB123', 100, 480, 100, 525);"));
    int id = 0;
    // The bar runs from 10:15 to 11:00 although the flight's own times are 8:00 to 8:45. The
    // stored bar must keep the times handed in, which the check for 615 below confirms.
    QCOMPARE(s.store.placeFlight(Bar{.flightId = 1,
                                     .gateId = 1,
                                     .startDay = 100,
                                     .startTime = 615,
                                     .endDay = 100,
                                     .endTime = 660},
                                 id),
             ScheduleStore::WriteResult::Done);
    QVERIFY(id > 0);
    QCOMPARE(s.folder.scalar(QStringLiteral("SELECT FlightTimebarID FROM Flights")).toInt(), id);
    QList<DayBar> bars;
    QVERIFY(s.store.barsOfDay(100, bars));
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.at(0).bar.startTime, 615);
    QVERIFY(bars.at(0).flight.has_value());
    QCOMPARE(bars.at(0).flight->description, QStringLiteral("AB123"));

    QCOMPARE(s.store.eraseBar(id), ScheduleStore::WriteResult::Done);
    // toInt also turns a NULL into 0, so either value passes as a flight without a bar.
    QCOMPARE(s.folder.scalar(QStringLiteral("SELECT FlightTimebarID FROM Flights")).toInt(), 0);
    QCOMPARE(s.folder.scalar(QStringLiteral("SELECT COUNT(*) FROM TimeBars")).toInt(), 0);
}

// A bar occupies its gate from its start up to, but not including, its end. Bar 7 holds gate 1
// from 600 to 660; the calls try an overlap, a flight that already has a bar, and then both edges
// of bar 7.
void TestDb::placeRefusesOverlapAndTakenFlight()
{
    OpenStore s(QStringLiteral(
        "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (1, 'T', 'G1');"
        "INSERT INTO Flights (FlightID, FlightDescription, FlightGateInDate, FlightTimebarID) "
        "VALUES (1, 'A', 100, 7), (2, 'B', 100, 0), (3, 'C', 100, 0);"
        "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) VALUES (7, 1, 1, 100, 600, 100, 660);"));
    int id = 0;
    // 650 to 700 shares the minutes 650 to 660 with bar 7. The refusal must leave flight 2
    // unplaced, since the same flight is placed successfully further down.
    QCOMPARE(s.store.placeFlight(Bar{.flightId = 2,
                                     .gateId = 1,
                                     .startDay = 100,
                                     .startTime = 650,
                                     .endDay = 100,
                                     .endTime = 700},
                                 id),
             ScheduleStore::WriteResult::Conflict);
    // 800 to 850 is free on the gate, so the refusal can only come from flight 1 already having
    // bar 7.
    QCOMPARE(s.store.placeFlight(Bar{.flightId = 1,
                                     .gateId = 1,
                                     .startDay = 100,
                                     .startTime = 800,
                                     .endDay = 100,
                                     .endTime = 850},
                                 id),
             ScheduleStore::WriteResult::FlightTaken);
    QCOMPARE(s.folder.scalar(QStringLiteral("SELECT COUNT(*) FROM TimeBars")).toInt(), 1);
    // Touching the end of the stored bar is allowed.
    QCOMPARE(s.store.placeFlight(Bar{.flightId = 2,
                                     .gateId = 1,
                                     .startDay = 100,
                                     .startTime = 660,
                                     .endDay = 100,
                                     .endTime = 700},
                                 id),
             ScheduleStore::WriteResult::Done);
    // The other edge: this bar ends at 600, the very minute at which bar 7 starts.
    QCOMPARE(s.store.placeFlight(Bar{.flightId = 3,
                                     .gateId = 1,
                                     .startDay = 100,
                                     .startTime = 560,
                                     .endDay = 100,
                                     .endTime = 600},
                                 id),
             ScheduleStore::WriteResult::Done);
}

// Each successful move is the starting point of the next, so the order of these calls matters.
void TestDb::moveRefusesOverlapOnTargetGate()
{
    OpenStore s(QStringLiteral(
        "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (1, 'T', 'G1'), (2, 'T', "
        "'G2');"
        "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) VALUES (1, 1, 1, 100, 600, 100, 660), "
        "(2, 2, 2, 100, 600, 100, 660), (3, 3, 2, 101, 600, 100, 660);"));
    // 630 to 690 runs into bar 2, which holds gate 2 until 660. Bar 1 stays on gate 1.
    QCOMPARE(s.store.moveBar(1, 2, 630, 690), ScheduleStore::WriteResult::Conflict);
    QCOMPARE(s.store.moveBar(1, 2, 660, 720), ScheduleStore::WriteResult::Done);
    // 665 to 725 overlaps only the bar's own place from the line above, 660 to 720. The check for
    // overlaps must leave out the bar being moved, or small shifts on the same gate would be
    // refused.
    QCOMPARE(s.store.moveBar(1, 2, 665, 725), ScheduleStore::WriteResult::Done); // itself
    // An id without a bar is told apart from a conflict.
    QCOMPARE(s.store.moveBar(99, 2, 0, 10), ScheduleStore::WriteResult::Missing);
    QCOMPARE(s.folder
                 .scalar(QStringLiteral(
                     "SELECT TimebarStartTime || '-' || GateID FROM TimeBars WHERE TimeBarID = 1"))
                 .toString(),
             QStringLiteral("665-2"));
}

void TestDb::textsStoredExactly()
{
    OpenStore s;
    // Quotes, comment marks, a semicolon, letters beyond ASCII and both kinds of line end are what
    // would break if the text were pasted into the SQL or tidied on the way. The 1048576 added
    // letters catch a length limit.
    const QString notes = QStringLiteral("O'Brien -- ; */ Zürich 北京\nsecond line\r\n") +
                          QString(1 << 20, QLatin1Char('x'));
    QVERIFY(s.store.insertFlight(Flight{.description = QStringLiteral(" a'b*/c "),
                                        .notes = notes,
                                        .gateInDay = 100,
                                        .gateInTime = 600,
                                        .gateOutDay = 100,
                                        .gateOutTime = 660}));
    std::optional<Flight> f;
    QVERIFY(s.store.flight(1, f));
    QVERIFY(f.has_value());
    QCOMPARE(f->description, QStringLiteral(" a'b*/c "));
    QCOMPARE(f->notes, notes);
    // f still holds flight 1 at this point. A flight that does not exist is no error: the call
    // succeeds and has to clear f, so callers must look at the optional and not only at the
    // result.
    QVERIFY(s.store.flight(2, f));
    QVERIFY(!f.has_value());
    QVERIFY(s.store.deleteFlight(1));
    QCOMPARE(s.folder.scalar(QStringLiteral("SELECT COUNT(*) FROM Flights")).toInt(), 0);
}

namespace {

// Two gates; flight 1 is placed on gate 1 from 10:00 to 11:00, flights 2 to
// 4 wait for a gate on day 100.
const QString kPlanDay = QStringLiteral(
    "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (1, 'T', 'G1'), "
    "(2, 'T', 'G2');"
    "INSERT INTO Flights (FlightID, FlightDescription, FlightGateInDate, FlightGateInTime, "
    "FlightGateOutDate, FlightGateOutTime, FlightTimebarID) VALUES "
    "(1, 'A1', 100, 600, 100, 660, 7), (2, 'B2', 100, 480, 100, 540, 0), "
    "(3, 'C3', 100, 660, 100, 720, 0), (4, 'D4', 100, 600, 100, 700, 0);"
    "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
    "TimebarEndDate, TimebarEndTime) VALUES (7, 1, 1, 100, 600, 100, 660);");

// The plan read the flight with the bar's own day and times.
BarWithFlight planned(int flightId, int gateId, int start, int end)
{
    BarWithFlight out;
    out.bar = {.flightId = flightId,
               .gateId = gateId,
               .startDay = 100,
               .startTime = start,
               .endDay = 100,
               .endTime = end};
    // This is the flight as the planner saw it. placeFlights compares it with the stored row, so
    // these values must agree with kPlanDay for the plan to be accepted: planned(2, 1, 480, 540)
    // matches flight B2 there.
    out.flight = {.flightId = flightId,
                  .gateInDay = 100,
                  .gateInTime = start,
                  .gateOutDay = 100,
                  .gateOutTime = end};
    return out;
}

// Flight 2 before the stored bar, flight 3 touching its end, flight 4 on
// the other gate.
const QList<BarWithFlight> kPlan = {planned(2, 1, 480, 540), planned(3, 1, 660, 720),
                                    planned(4, 2, 600, 700)};

// Counts against kPlanDay, which starts with one bar and one linked flight. A failing QCOMPARE
// returns only from this helper; the test is marked as failed, but the caller goes on.
void verifyNothingWritten(const TestFolder &folder)
{
    QCOMPARE(folder.scalar(QStringLiteral("SELECT COUNT(*) FROM TimeBars")).toInt(), 1);
    QCOMPARE(
        folder.scalar(QStringLiteral("SELECT COUNT(*) FROM Flights WHERE FlightTimebarID <> 0"))
            .toInt(),
        1);
}

} // namespace

// The returned ids stand in the order of the plan, so id i belongs to bar i. Each bar is read back
// by its id, and the link from its flight is checked against the same id.
void TestDb::planStoredWhole()
{
    OpenStore s(kPlanDay);
    const PlanWrite write = s.store.placeFlights(kPlan);
    QCOMPARE(write.result, PlanWrite::Result::Done);
    // Checked before the loop, which uses the plan's indexes on this list.
    QCOMPARE(write.timeBarIds.size(), kPlan.size());
    for (int i = 0; i < kPlan.size(); ++i) {
        const Bar &bar = kPlan.at(i).bar;
        const QString id = QString::number(write.timeBarIds.at(i));
        // All six values are joined into one text, so the first bar of the plan must read "2 1 100
        // 480 100 540".
        QCOMPARE(s.folder
                     .scalar(QStringLiteral("SELECT FlightID || ' ' || GateID || ' ' || "
                                            "TimeBarStartDate || ' ' || TimebarStartTime || ' ' "
                                            "|| TimebarEndDate || ' ' || TimebarEndTime FROM "
                                            "TimeBars WHERE TimeBarID = ") +
                             id)
                     .toString(),
                 QStringLiteral("%1 %2 100 %3 100 %4")
                     .arg(bar.flightId)
                     .arg(bar.gateId)
                     .arg(bar.startTime)
                     .arg(bar.endTime));
        QCOMPARE(
            s.folder
                .scalar(QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = ") +
                        QString::number(bar.flightId))
                .toString(),
            id);
    }
}

// The column "meanwhile" is a statement that changes the file after the plan was made, and
// flightId is the flight the refusal has to name. Results are passed as int, so the enum needs no
// registration with Qt's type system.
void TestDb::planRefusedWhole_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QList<BarWithFlight>>("plan");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("flightId");

    const int changed = int(PlanWrite::Result::FlightChanged);
    const int conflict = int(PlanWrite::Result::Conflict);
    QTest::newRow("arrival moved")
        << "UPDATE Flights SET FlightGateInTime = 485 WHERE FlightID = 2" << kPlan << changed << 2;
    QTest::newRow("departure on the next day")
        << "UPDATE Flights SET FlightGateOutDate = 101 WHERE FlightID = 3" << kPlan << changed << 3;
    // The arrival time is unchanged here, so the day has to be compared along with the time.
    QTest::newRow("arrival on another day")
        << "UPDATE Flights SET FlightGateInDate = 99 WHERE FlightID = 4" << kPlan << changed << 4;
    // A cleared time must count as a change from the planned 700 and not as a value that is free
    // to differ.
    QTest::newRow("times cleared")
        << "UPDATE Flights SET FlightGateOutTime = NULL WHERE FlightID = 4" << kPlan << changed
        << 4;
    QTest::newRow("deleted") << "DELETE FROM Flights WHERE FlightID = 3" << kPlan << changed << 3;
    // Flight 2 fits before the stored bar, but flight 4 from 600 runs over bar 7 on gate 1. The
    // first bar is acceptable by itself, so this row shows that it is not kept when a later one is
    // refused.
    QTest::newRow("last bar over a stored bar")
        << QString() << QList<BarWithFlight>{planned(2, 1, 480, 540), planned(4, 1, 600, 700)}
        << conflict << 4;
    // Gate 2 has no stored bar, so flight 3 from 660 can only collide with flight 4 of the same
    // plan, which lasts until 700. The later one in the plan is the one reported.
    QTest::newRow("two bars of the plan overlap")
        << QString() << QList<BarWithFlight>{planned(4, 2, 600, 700), planned(3, 2, 660, 720)}
        << conflict << 3;
}

void TestDb::planRefusedWhole()
{
    QFETCH(QString, meanwhile);
    QFETCH(QList<BarWithFlight>, plan);
    QFETCH(int, result);
    QFETCH(int, flightId);
    OpenStore s(kPlanDay);
    if (!meanwhile.isEmpty())
        QVERIFY(s.folder.runSql(meanwhile + QLatin1Char(';')));
    // The plan is all or nothing: the first flight that does not fit ends it, no ids are returned
    // and the file keeps the one bar it had.
    const PlanWrite write = s.store.placeFlights(plan);
    QCOMPARE(int(write.result), result);
    QCOMPARE(write.flightId, flightId);
    QVERIFY(write.timeBarIds.isEmpty());
    verifyNothingWritten(s.folder);
    // Rolled back, not left open: a new transaction can begin.
    QVERIFY(s.db.beginTransaction());
    s.db.rollback();
}

void TestDb::planRefusedWhenAnotherWriterPlacedAFlight()
{
    OpenStore s(kPlanDay);
    // Another program places flight 3 between the plan and its storing.
    Database other;
    QVERIFY(other.open(s.folder.databasePath()));
    ScheduleStore otherStore(other);
    int id = 0;
    // Gate 2 from 900 to 960 is clear of all bars in kPlan. The plan can therefore be refused only
    // because flight 3 is no longer waiting for a gate, which is why FlightChanged and not
    // Conflict is expected.
    QCOMPARE(otherStore.placeFlight(Bar{.flightId = 3,
                                        .gateId = 2,
                                        .startDay = 100,
                                        .startTime = 900,
                                        .endDay = 100,
                                        .endTime = 960},
                                    id),
             ScheduleStore::WriteResult::Done);
    other.close();

    const PlanWrite write = s.store.placeFlights(kPlan);
    QCOMPARE(write.result, PlanWrite::Result::FlightChanged);
    QCOMPARE(write.flightId, 3);
    // Two bars: the one in kPlanDay and the one the other program placed.
    QCOMPARE(s.folder.scalar(QStringLiteral("SELECT COUNT(*) FROM TimeBars")).toInt(), 2);
    // Flight 2 stands before flight 3 in the plan, so a 0 here shows that nothing written for it
    // survived the refusal.
    QCOMPARE(
        s.folder.scalar(QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = 2"))
            .toInt(),
        0);
    // The other program's placement must outlast the refused plan.
    QCOMPARE(
        s.folder.scalar(QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = 3"))
            .toInt(),
        id);
}

// A file from before the change log: four tables, one pair of overlapping
// bars already stored. It opens as it is and refuses only new breaks.
void TestDb::olderFileUpgradedKeepingItsBreaks()
{
    TestFolder folder;
    QVERIFY(folder.installEmptySchema());
    // Turns a new schema back into the older shape, so a table, index or trigger added to the
    // schema later has to be dropped here too. The overlap triggers must go before the bars 600 to
    // 700 and 650 to 750 are inserted, or they would refuse the second. FirstRun is 0 so that the
    // start shifts no dates and the bars stay on day 100, where the inserts below expect them.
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
    // The version, the index and the guards tried below must all be in place after the start,
    // while the two overlapping bars are still there.
    QCOMPARE(folder.scalar(QStringLiteral("PRAGMA user_version")).toInt(), planschema::kVersion);
    QCOMPARE(folder
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master "
                                        "WHERE name = 'TimeBarsByDayGateFull'"))
                 .toInt(),
             1);
    QCOMPARE(folder.scalar(QStringLiteral("SELECT COUNT(*) FROM TimeBars")).toInt(), 2);
    // The statements run directly on the file and not through ScheduleStore, so it is the
    // database's own triggers that accept or refuse them.
    const QString bar = QStringLiteral(
        "INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) VALUES (0, 1, 100, %1, 100, %2);");
    QVERIFY(!folder.runSql(bar.arg(720).arg(800))); // overlaps
    QVERIFY(folder.runSql(bar.arg(750).arg(800)));  // touches
    // The bar just added starts at 750. Pulling it back to 700 runs into the bar that lasts until
    // 750, so changes are guarded as well as inserts.
    QVERIFY(
        !folder.runSql(QStringLiteral("UPDATE TimeBars SET TimebarStartTime = 700 "
                                      "WHERE TimebarStartTime = 750 AND TimebarEndTime = 800;")));
    QVERIFY(
        folder.runSql(QStringLiteral("INSERT INTO Flights (FlightID) VALUES (5);"
                                     "INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                                     "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                                     "VALUES (5, 1, 101, 0, 101, 10);")));
    // 900 to 910 is free on the gate, so only the rule of one bar for each flight can refuse this:
    // flight 5 already has a bar on day 101. The bars with flight 0 show that 0 is exempt from the
    // rule.
    QVERIFY(!folder.runSql(
        bar.arg(900).arg(910).replace(QStringLiteral("(0, 1, 100"), QStringLiteral("(5, 1, 100"))));
}

// A copy that its target refuses halfway (an overlap its guards catch) is
// rolled back whole and says why.
void TestDb::copyRefusedLeavesTargetEmpty()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    // The source must lose its own overlap guard first, or it would not take the extra bar. That
    // bar copies the first one but starts a minute later, so 600 to 660 would gain a neighbour
    // from 601 to 660.
    QVERIFY(folder.runSql(QStringLiteral(
        "DROP TRIGGER TimeBarsNoOverlapAdded;"
        "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) SELECT 9001, 0, GateID, TimeBarStartDate, "
        "TimebarStartTime + 1, TimebarEndDate, TimebarEndTime FROM TimeBars "
        "ORDER BY TimeBarID LIMIT 1;")));
    Database from;
    QVERIFY(from.open(folder.databasePath()));
    Database to;
    const QString target = folder.path() + QStringLiteral("/copy.mdb");
    QVERIFY(to.openNewFile(target));
    // The target gets the full schema with its guards, and these are what stop the copy.
    QVERIFY(planschema::create(to));

    PlanMaintenance maintenance(to);
    QVERIFY(!maintenance.copyFrom(from, true));
    QCOMPARE(maintenance.lastErrorText(),
             QStringLiteral("The gate is taken at that time by another bar."));
    // Starts as false, so the test fails if isEmpty reports success without setting it.
    bool empty = false;
    QVERIFY(planschema::isEmpty(to, empty));
    QVERIFY(empty);
}

// Makes six changes through the store and expects six entries, oldest first. The order of the
// calls is therefore the order of the list of kinds below.
void TestDb::changeLogHoldsEachChange()
{
    OpenStore s(QStringLiteral(
        "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (1, 'T', 'G1'), "
        "(2, 'T', 'G2');"
        "INSERT INTO Flights (FlightID, FlightDescription, FlightGateInDate, FlightGateInTime, "
        "FlightGateOutDate, FlightGateOutTime) VALUES (7, 'AB123', 100, 480, 100, 525);"));
    int bar = 0;
    QCOMPARE(s.store.placeFlight(Bar{.flightId = 7,
                                     .gateId = 1,
                                     .startDay = 100,
                                     .startTime = 480,
                                     .endDay = 100,
                                     .endTime = 525},
                                 bar),
             ScheduleStore::WriteResult::Done);
    QCOMPARE(s.store.moveBar(bar, 2, 490, 535), ScheduleStore::WriteResult::Done);
    // The end, 2535, lies beyond the 1440 minutes of a day. Such a move is accepted and logged as
    // one entry like any other.
    QCOMPARE(s.store.moveBar(bar, 2, 490, 535 + 2000), ScheduleStore::WriteResult::Done);
    QCOMPARE(s.store.eraseBar(bar), ScheduleStore::WriteResult::Done);
    QVERIFY(s.store.insertFlight(Flight{.description = QStringLiteral("CD1"),
                                        .gateInDay = 100,
                                        .gateInTime = 600,
                                        .gateOutDay = 100,
                                        .gateOutTime = 660}));
    QVERIFY(s.store.deleteFlight(7));
    QList<LoggedChange> entries;
    QVERIFY(ChangeLog(s.db).read(100, entries));
    QStringList kinds;
    for (const LoggedChange &e : entries)
        kinds << e.kind;
    QCOMPARE(kinds,
             (QStringList{QStringLiteral("placed"), QStringLiteral("moved"),
                          QStringLiteral("moved"), QStringLiteral("erased"),
                          QStringLiteral("flight added"), QStringLiteral("flight deleted")}));
    // Entry 1 is the first move. It holds both sides of the change: gate 1 from 480 before, gate 2
    // until 535 after.
    const Change &moved = entries.at(1).change;
    QCOMPARE(moved.flightId, std::optional<int>(7));
    QCOMPARE(moved.timeBarId, std::optional<int>(bar));
    QCOMPARE(moved.oldGateId, std::optional<int>(1));
    QCOMPARE(moved.oldStartTime, std::optional<int>(480));
    QCOMPARE(moved.newGateId, std::optional<int>(2));
    QCOMPARE(moved.newEndTime, std::optional<int>(535));
    // The erased entry names gate 2, where the bar stood last, and not gate 1, where it was first
    // placed.
    QCOMPARE(entries.at(3).change.oldGateId, std::optional<int>(2));
    QVERIFY(entries.first().changedBy.contains(u'@'));
    // The trailing Z is the ISO 8601 mark for UTC, so entries from machines in different time
    // zones can be compared.
    QVERIFY(entries.first().changedAt.endsWith(u'Z'));
}

// Two connections to one file stand for two running programs. A signal is due only when both
// conditions hold: the change came from elsewhere and it touches the watched day. The polls before
// the first count try each condition without the other.
void TestDb::watcherSeesOtherProgramsChangesToTheDay()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    Database mine;
    Database other;
    QVERIFY(mine.open(folder.databasePath()));
    QVERIFY(other.open(folder.databasePath()));
    PlanWatcher watcher(mine);
    // 86400000 milliseconds, a whole day, so the watcher's own timer does not fire during the test
    // and each count follows from the polls made here.
    watcher.setPollInterval(24 * 3600 * 1000); // the test asks by itself
    QVERIFY(watcher.start());
    watcher.watchDay(kSampleBaseDay);
    // Listens before the first poll, so that a signal sent too early would be counted.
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

    watcher.poll();
    QVERIFY(ScheduleStore(mine).insertFlight(onTheDay)); // this program's own change
    watcher.poll();
    QVERIFY(ScheduleStore(other).insertFlight(nextDay)); // another day
    watcher.poll();
    // Three polls have passed: one with no change, one after this connection's own insert, and one
    // after the other connection's insert for the following day.
    QCOMPARE(changed.count(), 0);

    QVERIFY(ScheduleStore(other).insertFlight(onTheDay));
    watcher.poll();
    QCOMPARE(changed.count(), 1);
    // A change is reported once; a further poll with nothing new stays silent.
    watcher.poll();
    QCOMPARE(changed.count(), 1);

    // A plain write by another tool counts as well.
    QVERIFY(folder.runSql(QStringLiteral("UPDATE Flights SET FlightNotes = 'x' WHERE "
                                         "FlightGateInDate = %1;")
                              .arg(kSampleBaseDay)));
    watcher.poll();
    // The UPDATE touches at least the two XX1 flights on that day, yet one poll adds one signal,
    // not one for each row.
    QCOMPARE(changed.count(), 2);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because a Q_OBJECT class defined in a source file needs its generated code in the same file.
QTEST_GUILESS_MAIN(TestDb)
#include "tst_db.moc"
