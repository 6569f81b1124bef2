// The schedule store on a plan file: what it reads, exactly as Qt SQL reads
// it, the bars and plans it stores or refuses whole, and the change log it
// keeps.

#include "db/database.h"
#include "db/schedulestore.h"
#include "testfolder.h"

#include <QtTest>

// Runs a schedule store against a plan file and checks the outcome through the store's own reads,
// its change log or plain scalar queries on the file. Each test opens its own OpenStore, which
// installs the schema, runs the test's SQL and only then opens the database. The shown() helpers
// turn rows into text, so two ways of reading the same file can be compared as string lists. The
// plan tests share the kPlanDay rows and the bars of kPlan, and those about refusal also check
// that no part of the plan stayed in the tables.
class TestDbStore : public QObject
{
    Q_OBJECT

private slots:
    void gatesSortWithoutRegardToCase();
    void fileReadsMatchQtSql();
    void placeAndEraseKeepFlightLinked();
    void placeRefusesOverlapAndTakenFlight();
    void moveRefusesOverlapOnTargetGate();
    void textsStoredExactly();
    void planStoredWhole();
    // Qt Test calls the _data slot first and then runs planRefusedWhole once for each row it
    // added. The two are tied together by name alone, so renaming one without the other leaves the
    // test without its rows.
    void planRefusedWhole_data();
    void planRefusedWhole();
    void planRefusedWhenAnotherWriterPlacedAFlight();
    void changeLogHoldsEachChange();
};

namespace {
// Members are built in the order they are declared and destroyed in reverse. The store takes db
// when it is built, so db must stand above it, and the folder comes first so that it is still
// there when the database goes away.
struct OpenStore
{
    TestFolder folder;
    Database db;
    ScheduleStore store{db};
    // Failures end the program through qFatal because QVERIFY would only return from this
    // constructor, and the test body would go on with a half-made fixture.
    explicit OpenStore(const QString &sql = {})
    {
        // Each step depends on the one before it: the rows need the tables, and the database is
        // opened on a file that already holds both. An empty text, the default, leaves the tables
        // without test rows.
        if (!folder.installEmptySchema() || (!sql.isEmpty() && !folder.runSql(sql)))
            qFatal("cannot make the test database");
        if (!db.open(folder.databasePath()))
            qFatal("cannot open the test database");
    }
};
} // namespace

void TestDbStore::gatesSortWithoutRegardToCase()
{
    // Rows 5 and 2 tell the two orders apart: by character code 'G1' sorts before 'g0', without
    // regard to case 'g0' comes first. The ids run against the expected order, so returning rows
    // by id fails too.
    OpenStore s(
        QStringLiteral("INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES "
                       "(1, 'terminal b', 'g2'), (2, 'Terminal A', 'G1'), (3, 'Terminal B', 'G1'), "
                       "(4, NULL, 'Z9'), (5, 'Terminal A', 'g0');"));
    QList<GateRow> gates;
    QVERIFY(s.store.gates(gates));
    QList<int> ids;
    for (const GateRow &g : gates)
        ids << g.gateId;
    // Gate 4 leads because it has no terminal. Terminal A follows with g0 (5) and G1 (2), then
    // terminal B in either spelling with G1 (3) and g2 (1).
    QCOMPARE(ids, (QList<int>{4, 5, 2, 3, 1}));
    // A NULL terminal must arrive as no value, not as an empty text.
    QVERIFY(!gates.at(0).terminal.has_value());
}

namespace {

// A text with its null-ness, so that a null and an empty text differ.
QString shown(const QString &text)
{
    // QString's == counts a null and an empty text as equal, so comparing the strings themselves
    // would miss the difference. The quotes also make spaces at either end visible.
    return text.isNull() ? QStringLiteral("<null>") : u'"' + text + u'"';
}

// A missing number gets a word of its own, so it cannot be mistaken for a stored 0.
QString shown(std::optional<int> value)
{
    return value ? QString::number(*value) : QStringLiteral("<none>");
}

QString shown(const std::optional<QString> &text)
{
    return text ? shown(*text) : QStringLiteral("<none>");
}

// One line for each bar in the order given, so a different row order also shows up as a
// difference. The flight part is added only when the bar came with a flight; a bar without one
// gives a shorter line.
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
        if (const std::optional<Flight> &f = stored.flight) {
            // The four texts go into one arg() call because that call fills all its places in a
            // single pass. With chained calls, a description holding something like %3 would be
            // taken for a place still to be filled.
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

// Flights are printed with their days as well as their times, since each of these values may be
// absent.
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
    // The reads stop at the first failure, and the error becomes the only line of the result. Two
    // failing reads could then look equal, which is why the caller also checks the number of
    // lines.
    if (!store.gates(gates) || !store.barsOfDay(100, bars) ||
        !store.unscheduledFlights(100, flights))
        return {QStringLiteral("failed: ") + store.lastErrorText()};
    // The order of gates, bars and flights is fixed, so the lists of two readings can be compared
    // line by line.
    QStringList lines = shown(gates) + shown(bars) + shown(flights);
    // The same bars handed out gate by gate.
    DayBarsReader reader(store, 100);
    // The reader is asked for gates in the order in which the store listed them. A gate without
    // bars adds no lines, and the list is new for each gate, so nothing carries over from the one
    // before.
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
void TestDbStore::fileReadsMatchQtSql()
{
    // The odd values sit next to ordinary ones: text, fractions, blobs and NULL where a number
    // belongs. 4294967896 is 2^32 + 600, so a reader that kept only the low 32 bits would show a
    // believable 600. Bar 9 names flight 99, which has no row, and bar 4 names flight 5, whose own
    // link is 0.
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
    // This reading must come before setReadThroughQt, which switches the same store over for the
    // second one.
    const QStringList native = readDay(s.store);
    s.store.setReadThroughQt(true);
    const QStringList throughQt = readDay(s.store);
    QCOMPARE(native, throughQt);
    // Six gates, six bars, the four flights whose link is 0 (4 to 7), and the six bars once more
    // through the reader, 22 lines in all. Gate 3 has no bar, but every bar stands on a listed
    // gate, so the last part is complete.
    QCOMPARE(native.size(), 6 + 6 + 4 + 6);
}

void TestDbStore::placeAndEraseKeepFlightLinked()
{
    // The flight is inserted without an id and, as the first row of an empty table, gets id 1,
    // which the bar below relies on.
    OpenStore s(QStringLiteral(
        "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (1, 'T', 'G1');"
        "INSERT INTO Flights (FlightDescription, FlightGateInDate, FlightGateInTime, "
        "FlightGateOutDate, FlightGateOutTime) VALUES ('AB123', 100, 480, 100, 525);"));
    int id = 0;
    // The bar is placed at 615 to 660 although the flight itself has 480 to 525. The check for 615
    // further down therefore proves that the bar's own times were stored.
    QCOMPARE(s.store.placeFlight(Bar{.flightId = 1,
                                     .gateId = 1,
                                     .startDay = 100,
                                     .startTime = 615,
                                     .endDay = 100,
                                     .endTime = 660},
                                 id),
             ScheduleStore::WriteResult::Done);
    QVERIFY(id > 0);
    // The link is kept on both sides: the bar names its flight, and the flight names its bar.
    // Other tests read a flight with link 0 as waiting for a gate, so both sides must be written
    // together.
    QCOMPARE(s.folder.scalar(QStringLiteral("SELECT FlightTimebarID FROM Flights")).toInt(), id);
    QList<DayBar> bars;
    QVERIFY(s.store.barsOfDay(100, bars));
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.at(0).bar.startTime, 615);
    QVERIFY(bars.at(0).flight.has_value());
    QCOMPARE(bars.at(0).flight->description, QStringLiteral("AB123"));

    // Erasing is given the bar just as it was read back, because a bar that differs from the
    // stored row is refused.
    QCOMPARE(s.store.eraseBar(bars.at(0).bar), ScheduleStore::WriteResult::Done);
    // The flight row stays and only its link returns to 0, so the flight can be placed again.
    QCOMPARE(s.folder.scalar(QStringLiteral("SELECT FlightTimebarID FROM Flights")).toInt(), 0);
    QCOMPARE(s.folder.scalar(QStringLiteral("SELECT COUNT(*) FROM TimeBars")).toInt(), 0);
}

void TestDbStore::placeRefusesOverlapAndTakenFlight()
{
    // Flight 1 already holds bar 7 at 600 to 660 on the only gate, while flights 2 and 3 are free.
    OpenStore s(QStringLiteral(
        "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (1, 'T', 'G1');"
        "INSERT INTO Flights (FlightID, FlightDescription, FlightGateInDate, FlightTimebarID) "
        "VALUES (1, 'A', 100, 7), (2, 'B', 100, 0), (3, 'C', 100, 0);"
        "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) VALUES (7, 1, 1, 100, 600, 100, 660);"));
    int id = 0;
    // Flight 2 is free, so the conflict can come only from the place: 650 to 700 shares ten
    // minutes with the stored 600 to 660.
    QCOMPARE(s.store.placeFlight(Bar{.flightId = 2,
                                     .gateId = 1,
                                     .startDay = 100,
                                     .startTime = 650,
                                     .endDay = 100,
                                     .endTime = 700},
                                 id),
             ScheduleStore::WriteResult::Conflict);
    // Here the place is free, 800 to 850, and the refusal comes from the flight, which is already
    // linked to bar 7.
    QCOMPARE(s.store.placeFlight(Bar{.flightId = 1,
                                     .gateId = 1,
                                     .startDay = 100,
                                     .startTime = 800,
                                     .endDay = 100,
                                     .endTime = 850},
                                 id),
             ScheduleStore::WriteResult::FlightTaken);
    // Neither refusal may leave a row behind, so bar 7 is still alone.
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
    // The same rule at the other end: a bar ending at 600 may stand right before one that starts
    // at 600.
    QCOMPARE(s.store.placeFlight(Bar{.flightId = 3,
                                     .gateId = 1,
                                     .startDay = 100,
                                     .startTime = 560,
                                     .endDay = 100,
                                     .endTime = 600},
                                 id),
             ScheduleStore::WriteResult::Done);
}

void TestDbStore::moveRefusesOverlapOnTargetGate()
{
    OpenStore s(QStringLiteral(
        "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (1, 'T', 'G1'), (2, 'T', "
        "'G2');"
        "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
        "TimebarEndDate, TimebarEndTime) VALUES (1, 1, 1, 100, 600, 100, 660), "
        "(2, 2, 2, 100, 600, 100, 660), (3, 3, 2, 101, 600, 100, 660);"));
    // Builds a bar as the caller last saw it, which the store compares with the row it holds.
    // Flight and days keep their defaults. Inside this test the name hides the shown() helpers
    // above.
    const auto shown = [](int id, int gateId, int start, int end) {
        return Bar{.timeBarId = id, .gateId = gateId, .startTime = start, .endTime = end};
    };
    // On gate 2 the place 630 to 690 runs into bar 2, which stands at 600 to 660.
    QCOMPARE(s.store.moveBar(shown(1, 1, 600, 660), 2, 630, 690),
             ScheduleStore::WriteResult::Conflict);
    // Starting at 660, where bar 2 ends, is only a touch, so the same bar may now change gates.
    QCOMPARE(s.store.moveBar(shown(1, 1, 600, 660), 2, 660, 720), ScheduleStore::WriteResult::Done);
    // The new place 665 to 725 overlaps the bar's own stored 660 to 720. The overlap check has to
    // leave out the bar being moved, or small shifts would be impossible.
    QCOMPARE(s.store.moveBar(shown(1, 2, 660, 720), 2, 665, 725),
             ScheduleStore::WriteResult::Done); // itself
    // No row has id 99. That is reported apart from a bar that exists but stands elsewhere.
    QCOMPARE(s.store.moveBar(shown(99, 2, 0, 10), 2, 0, 10), ScheduleStore::WriteResult::Missing);
    // Shown where it stood before another program moved it: left alone.
    QCOMPARE(s.store.moveBar(shown(1, 2, 660, 720), 1, 700, 760),
             ScheduleStore::WriteResult::Changed);
    // Erasing follows the same rule as moving: the bar now stands at 665, so a caller still
    // showing 660 may not remove it.
    QCOMPARE(s.store.eraseBar(shown(1, 2, 660, 720)), ScheduleStore::WriteResult::Changed);
    // The row keeps the values of the last accepted move, so the refused calls after it wrote
    // nothing.
    QCOMPARE(s.folder
                 .scalar(QStringLiteral(
                     "SELECT TimebarStartTime || '-' || GateID FROM TimeBars WHERE TimeBarID = 1"))
                 .toString(),
             QStringLiteral("665-2"));
}

void TestDbStore::textsStoredExactly()
{
    OpenStore s;
    // Quotes, comment marks and a semicolon would break or cut a statement if the text were pasted
    // into the SQL as it is. The 1,048,576 added characters catch a limit on length, and the two
    // kinds of line end must both survive.
    const QString notes = QStringLiteral("O'Brien -- ; */ Zürich 北京\nsecond line\r\n") +
                          QString(1 << 20, QLatin1Char('x'));
    // The description begins and ends with a space, so trimming on the way in or out would show.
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
    // A missing flight is no error: the call succeeds and gives no value. Since f still holds
    // flight 1 from the read above, this also proves that the store clears it.
    QVERIFY(s.store.flight(2, f));
    QVERIFY(!f.has_value());
    QCOMPARE(s.store.deleteFlight(1), ScheduleStore::WriteResult::Done);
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
    // The store compares the planned flight with the stored row, so start and end must equal that
    // flight's times in kPlanDay. Otherwise the plan is refused as changed before its place
    // matters.
    BarWithFlight out;
    // No bar id is given here; the store hands out the ids and returns them in timeBarIds.
    out.bar = {.flightId = flightId,
               .gateId = gateId,
               .startDay = 100,
               .startTime = start,
               .endDay = 100,
               .endTime = end};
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

// The expected counts are those of kPlanDay: bar 7 and the link of flight 1. Counting links as
// well catches a flight that was marked as placed although its bar was taken back. A failed
// QCOMPARE returns only from this helper, but the test is still marked as failed.
void verifyNothingWritten(const TestFolder &folder)
{
    QCOMPARE(folder.scalar(QStringLiteral("SELECT COUNT(*) FROM TimeBars")).toInt(), 1);
    QCOMPARE(
        folder.scalar(QStringLiteral("SELECT COUNT(*) FROM Flights WHERE FlightTimebarID <> 0"))
            .toInt(),
        1);
}

} // namespace

void TestDbStore::planStoredWhole()
{
    OpenStore s(kPlanDay);
    const PlanWrite write = s.store.placeFlights(kPlan);
    QCOMPARE(write.result, PlanWrite::Result::Done);
    // The ids must come in the order of the plan, one for each bar. A wrong size ends the test
    // here, before the loop reads past the end of the list.
    QCOMPARE(write.timeBarIds.size(), kPlan.size());
    for (int i = 0; i < kPlan.size(); ++i) {
        const Bar &bar = kPlan.at(i).bar;
        const QString id = QString::number(write.timeBarIds.at(i));
        // Joining the six columns into one text lets a single comparison cover the whole row. It
        // would turn NULL if one of them were NULL, and so fail as well.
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
        // The link is compared as text because id was already made into text for the query above.
        QCOMPARE(
            s.folder
                .scalar(QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = ") +
                        QString::number(bar.flightId))
                .toString(),
            id);
    }
}

void TestDbStore::planRefusedWhole_data()
{
    // Each row gives its values in the order of these columns, and QFETCH later takes them by name
    // with the same types. An empty meanwhile stands for no outside change.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QList<BarWithFlight>>("plan");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("flightId");

    const int changed = int(PlanWrite::Result::FlightChanged);
    const int conflict = int(PlanWrite::Result::Conflict);
    // The plan has flight 2 arriving at 480 and the file now says 485, so the plan rests on old
    // times.
    QTest::newRow("arrival moved")
        << "UPDATE Flights SET FlightGateInTime = 485 WHERE FlightID = 2" << kPlan << changed << 2;
    // Only the day differs here; the time of day is still 720. Comparing times alone would let
    // this plan through.
    QTest::newRow("departure on the next day")
        << "UPDATE Flights SET FlightGateOutDate = 101 WHERE FlightID = 3" << kPlan << changed << 3;
    QTest::newRow("arrival on another day")
        << "UPDATE Flights SET FlightGateInDate = 99 WHERE FlightID = 4" << kPlan << changed << 4;
    // A cleared time counts as a change too, and must not be passed over as nothing to compare.
    QTest::newRow("times cleared")
        << "UPDATE Flights SET FlightGateOutTime = NULL WHERE FlightID = 4" << kPlan << changed
        << 4;
    QTest::newRow("deleted") << "DELETE FROM Flights WHERE FlightID = 3" << kPlan << changed << 3;
    // Flight 2 fits at 480 to 540, then flight 4 at 600 to 700 meets stored bar 7. The first bar
    // was acceptable, so this row shows that it does not stay behind when a later one fails.
    QTest::newRow("last bar over a stored bar")
        << QString() << QList<BarWithFlight>{planned(2, 1, 480, 540), planned(4, 1, 600, 700)}
        << conflict << 4;
    // Gate 2 has no stored bars, so 660 to 720 can clash only with the plan's own 600 to 700. The
    // later of the two, flight 3, is the one reported.
    QTest::newRow("two bars of the plan overlap")
        << QString() << QList<BarWithFlight>{planned(4, 2, 600, 700), planned(3, 2, 660, 720)}
        << conflict << 3;
}

void TestDbStore::planRefusedWhole()
{
    QFETCH(QString, meanwhile);
    QFETCH(QList<BarWithFlight>, plan);
    QFETCH(int, result);
    QFETCH(int, flightId);
    OpenStore s(kPlanDay);
    // The change runs after the fixture is open and before the plan is stored, as another
    // program's write would.
    if (!meanwhile.isEmpty())
        QVERIFY(s.folder.runSql(meanwhile + QLatin1Char(';')));
    const PlanWrite write = s.store.placeFlights(plan);
    QCOMPARE(int(write.result), result);
    QCOMPARE(write.flightId, flightId);
    // A refused plan returns no ids, not even for bars that would have fitted.
    QVERIFY(write.timeBarIds.isEmpty());
    verifyNothingWritten(s.folder);
    // Rolled back, not left open: a new transaction can begin.
    QVERIFY(s.db.beginTransaction());
    s.db.rollback();
}

void TestDbStore::planRefusedWhenAnotherWriterPlacedAFlight()
{
    OpenStore s(kPlanDay);
    // Another program places flight 3 between the plan and its storing.
    Database other;
    // A second connection to the same file stands in for the other program, while the first one
    // stays open.
    QVERIFY(other.open(s.folder.databasePath()));
    ScheduleStore otherStore(other);
    int id = 0;
    // The place 900 to 960 on gate 2 is clear of all of kPlan, and the flight's own times stay as
    // planned. The refusal below can therefore come only from the new link of flight 3.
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
    // A flight placed meanwhile is reported as FlightChanged here, where placing a single flight
    // answers FlightTaken.
    QCOMPARE(write.result, PlanWrite::Result::FlightChanged);
    QCOMPARE(write.flightId, 3);
    // Bar 7 and the other writer's bar remain, and none from the plan.
    QCOMPARE(s.folder.scalar(QStringLiteral("SELECT COUNT(*) FROM TimeBars")).toInt(), 2);
    // Flight 2 stands before flight 3 in the plan, so it must be without a link after the refusal.
    QCOMPARE(
        s.folder.scalar(QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = 2"))
            .toInt(),
        0);
    // The other writer's link has to survive the refused plan unchanged.
    QCOMPARE(
        s.folder.scalar(QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = 3"))
            .toInt(),
        id);
}

void TestDbStore::changeLogHoldsEachChange()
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
    // The bar id is captured by value, so this must stand after placeFlight has filled it in.
    const auto shown = [bar](int gateId, int start, int end) {
        return Bar{.timeBarId = bar, .gateId = gateId, .startTime = start, .endTime = end};
    };
    // Each call names the place the previous one left behind; a stale one would be refused, and
    // the steps after it would no longer match the expected log.
    QCOMPARE(s.store.moveBar(shown(1, 480, 525), 2, 490, 535), ScheduleStore::WriteResult::Done);
    // Only the end changes, from 535 to 600 on the same gate, and it is still logged as a move.
    QCOMPARE(s.store.moveBar(shown(2, 490, 535), 2, 490, 600), ScheduleStore::WriteResult::Done);
    QCOMPARE(s.store.eraseBar(shown(2, 490, 600)), ScheduleStore::WriteResult::Done);
    QVERIFY(s.store.insertFlight(Flight{.description = QStringLiteral("CD1"),
                                        .gateInDay = 100,
                                        .gateInTime = 600,
                                        .gateOutDay = 100,
                                        .gateOutTime = 660}));
    QCOMPARE(s.store.deleteFlight(7), ScheduleStore::WriteResult::Done);
    QList<LoggedChange> entries;
    QVERIFY(ChangeLog(s.db).read(100, entries));
    QStringList kinds;
    for (const LoggedChange &e : entries)
        kinds << e.kind;
    // Entries come oldest first, one for each successful write. This comparison also guards the
    // fixed positions read below.
    QCOMPARE(kinds,
             (QStringList{QStringLiteral("placed"), QStringLiteral("moved"),
                          QStringLiteral("moved"), QStringLiteral("erased"),
                          QStringLiteral("flight added"), QStringLiteral("flight deleted")}));
    // Entry 1 is the first move. Its new end of 535 tells it from the second, which ended at 600.
    const Change &moved = entries.at(1).change;
    QCOMPARE(moved.flightId, std::optional<int>(7));
    QCOMPARE(moved.timeBarId, std::optional<int>(bar));
    QCOMPARE(moved.oldGateId, std::optional<int>(1));
    QCOMPARE(moved.oldStartTime, std::optional<int>(480));
    QCOMPARE(moved.newGateId, std::optional<int>(2));
    QCOMPARE(moved.newEndTime, std::optional<int>(535));
    // The erased entry records the gate where the bar last stood, 2, and not gate 1 where it was
    // first placed.
    QCOMPARE(entries.at(3).change.oldGateId, std::optional<int>(2));
    QVERIFY(entries.first().changedBy.contains(u'@'));
    // The closing Z marks the time as UTC.
    QVERIFY(entries.first().changedAt.endsWith(u'Z'));
}

// The tests need no windows, so they run on a QCoreApplication and work without a display.
QTEST_GUILESS_MAIN(TestDbStore)
#include "tst_db_store.moc"
