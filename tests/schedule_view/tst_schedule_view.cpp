/*
 * Checks how a day's schedule gets from the database into the Orvalis control. The first tests
 * feed fixed values to the bartexts functions and to BarSetup; the later ones let ScheduleLoader
 * fill a control from a database in a TestFolder. shownRows then flattens the control into plain
 * rows, and expectedRows builds the same rows with its own SQL, so one comparison covers headings,
 * gates, bars, captions and tags. Literal checks stand beside that comparison, because two sides
 * built by similar reasoning could agree on a wrong answer. Loading needs an order: prepare the
 * folder, open the database through LoadFixture, then call LoadSchedule.
 */
#include "db/database.h"
#include "db/schedulestore.h"
#include "orvalis/orvalis.h"
#include "schedule_view/barsetup.h"
#include "schedule_view/bartexts.h"
#include "schedule_view/scheduleloader.h"
#include "scriptedmessageboxes.h"
#include "testfolder.h"
#include "texts/daynumbers.h"

#include <QSqlQuery>
#include <QtTest>
#include <algorithm>

namespace {

// The same number stands as a literal in the bar count query of the sample day test; the two must
// change together.
constexpr int kSampleDay = 46363; // first day of the sample flights
// makeFixture writes 45000 and 45001 into its SQL as literals, so changing this value alone would
// leave the loaded day without its bars.
constexpr int kFixtureDay = 45000;

// What one row of the control shows, for comparing whole schedules.
struct ShownRow
{
    // The defaulted comparison covers all four fields, so a failed QCOMPARE on a list of rows can
    // come from a text, a flag, an id or a single bar.
    QString text;
    bool heading = false;
    qint32 data = 0;
    QStringList bars; // "key|start|end|startDay|endDay|caption|tag", in start order
    bool operator==(const ShownRow &) const = default;
};

// Caption and tag go in through one two-argument arg() call. Both are replaced in a single pass,
// so a percent sign with a digit inside a flight's text is not taken for a placeholder.
QString barSummary(int key, int start, int end, int startDay, int endDay, const QString &caption,
                   const QString &tag)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(key)
        .arg(start)
        .arg(end)
        .arg(startDay)
        .arg(endDay)
        .arg(caption, tag);
}

// Reads the control through its public getters only. Keys are text with a leading blank, such as "
// 12", so they are trimmed and turned into numbers to match the integer ids that expectedRows
// reads.
QList<ShownRow> shownRows(const Orvalis &view)
{
    QList<ShownRow> rows;
    for (int row = 0; row < view.itemCount(); ++row) {
        ShownRow shown{view.itemText(row), view.ItemFlagA(row), view.ItemData(row), {}};
        for (int bar = 0; bar < view.timeBarCount(row); ++bar) {
            shown.bars.append(barSummary(view.TimeBarKey(row, bar).trimmed().toInt(),
                                         view.BarStartTime(row, bar), view.BarEndTime(row, bar),
                                         view.BarStartDate(row, bar), view.BarEndDate(row, bar),
                                         view.TimeBarText(row, bar), view.TimeBarTag(row, bar)));
        }
        // Sorting works on the summary text, which begins with the key, so "100|..." comes before
        // "99|...". expectedRows sorts the same way, which makes the order in which the control
        // holds its bars irrelevant to the comparison.
        std::sort(shown.bars.begin(), shown.bars.end());
        rows.append(shown);
    }
    return rows;
}

// The schedule as reading gate by gate and flight by flight gives it,
// written down independently of the loader.
QList<ShownRow> expectedRows(Database &db, int day)
{
    QList<ShownRow> rows;
    QSqlQuery gates(db.connection());
    gates.exec(QStringLiteral("SELECT GateID, GateTerminal, GateDescription FROM Gates "
                              "ORDER BY GateTerminal, GateDescription, GateID"));
    // Starts as a null string, which compares equal to an empty one, so an empty terminal at the
    // top of the list starts no heading.
    QString previous;
    while (gates.next()) {
        const QVariant terminal = gates.value(1);
        // The comparison is case-sensitive. Terminals read as T1, t1, T1 therefore give three
        // headings, even though the query may sort them together. A NULL terminal gives no heading
        // and leaves the remembered one as it was.
        if (!terminal.isNull() && terminal.toString() != previous) {
            rows.append({terminal.toString(), true, 0, {}});
            previous = terminal.toString();
        }
        ShownRow gate{gates.value(2).toString(), false, gates.value(0).toInt(), {}};
        QSqlQuery bars(db.connection());
        // Only the start day selects a bar. One that ends on a later day is still found, and one
        // whose gate id matches no gate is never asked for.
        bars.prepare(QStringLiteral("SELECT TimeBarID, FlightID, TimebarStartTime, TimebarEndTime "
                                    "FROM TimeBars WHERE TimeBarStartDate = ? AND GateID = ?"));
        bars.addBindValue(day);
        bars.addBindValue(gate.data);
        bars.exec();
        while (bars.next()) {
            QSqlQuery flight(db.connection());
            flight.prepare(QStringLiteral(
                "SELECT FlightDescription, FlightNotes FROM Flights WHERE FlightID = ?"));
            flight.addBindValue(bars.value(1));
            flight.exec();
            QString description;
            QString notes;
            if (flight.next()) {
                description = flight.value(0).toString();
                notes = flight.value(1).toString();
            } else {
                // The two blanks before the number match flightNotFoundText for ids that are not
                // negative: the second one is the place a minus sign would take.
                description =
                    QStringLiteral("ERROR: Flight ID  %1 NOT FOUND!").arg(bars.value(1).toInt());
            }
            // A flight without description keeps the new bar's empty tag.
            const QString tag = description.isEmpty()
                                    ? QString()
                                    : description.left(10).leftJustified(10) + "NOTE: " + notes;
            // The control keeps a bar's start before its end.
            const auto [start, end] = std::minmax({bars.value(2).toInt(), bars.value(3).toInt()});
            // The requested day is used for both start and end, so a bar stored as ending on the
            // next day is expected on its start day alone.
            gate.bars.append(barSummary(bars.value(0).toInt(), start, end, day, day,
                                        description + ' ' + bartexts::TimeSpanText(start, end),
                                        tag));
        }
        std::sort(gate.bars.begin(), gate.bars.end());
        rows.append(gate);
    }
    return rows;
}

// A loader with everything it talks to, on one database file.
struct LoadFixture
{
    explicit LoadFixture(int shownDay)
        : day(shownDay)
    {
    }
    bool open(const QString &path) { return db.open(path, 200); }
    Database db;
    ScheduleStore store{db};
    Orvalis view;
    int day;
    int barDef = view.AddBarDef(15, 6);
    BarSetup setup{view, barDef};
    ScriptedMessageBoxes boxes;
    ScheduleLoader loader{view, store, setup, boxes, nullptr};
};

} // namespace

// QtTest runs the private slots in declaration order and pairs each test with the slot of the same
// name ending in _data. makeFixture is no slot, so it is not run as a test. Tests share no
// members; those that load a schedule create their own folder and LoadFixture.
class TestScheduleView : public QObject
{
    Q_OBJECT

private slots:
    void timeSpanText_data();
    void timeSpanText();
    void tagAndCaption_data();
    void tagAndCaption();
    void flightInfoText();
    void setUpTimeBarGivesStyleTagAndCaption();
    void setUpTimeBarRefreshReadsTagBack();

    void loadsSampleDayAsGateByGateReadingDoes();
    void loadsFixtureRowsHeadingsAndBars();
    void dayWithoutBarsShowsAllRows();
    void noGatesLeavesViewEmpty();
    void unreadableTablesAreReportedPlainly_data();
    void unreadableTablesAreReportedPlainly();

private:
    static bool makeFixture(TestFolder &folder);
};

// Times are minutes since midnight: 545 is 9 * 60 + 5, shown as 09:05a. The rows sit on the edges
// of the twelve-hour form: minute 30 shows as 00:30a, 750 as 12:30p, and 780 is the first to show
// as 01:00p. With the end before the start, 545 - 630 = -85, and the minus sign takes the blank
// after the dash, giving "--85min.".
void TestScheduleView::timeSpanText_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::newRow("morning") << 545 << 630 << "09:05a/10:30a- 85min.";
    QTest::newRow("across 1 pm") << 750 << 810 << "12:30p/01:30p- 60min.";
    QTest::newRow("after midnight") << 30 << 95 << "00:30a/01:35a- 65min.";
    QTest::newRow("12:59 to 1:00 pm") << 779 << 780 << "12:59p/01:00p- 1min.";
    QTest::newRow("short") << 600 << 605 << "10:00a/10:05a- 5min.";
    QTest::newRow("whole view") << 360 << 1380 << "06:00a/11:00p- 1020min.";
    QTest::newRow("end before start") << 630 << 545 << "10:30a/09:05a--85min.";
    QTest::newRow("midnight, noon, last minute") << 0 << 720 << "00:00a/12:00p- 720min.";
    QTest::newRow("11:59 am to 11:59 pm") << 719 << 1439 << "11:59a/11:59p- 720min.";
}

void TestScheduleView::timeSpanText()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QCOMPARE(bartexts::TimeSpanText(start, end), text);
}

// The tag holds the description in a field of exactly ten characters, padded or cut, followed by
// "NOTE: " and the notes. The caption keeps the full description. Reading back therefore returns
// "Z9" without its padding, but only "ERROR: Fli" for a text longer than ten.
void TestScheduleView::tagAndCaption_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("AB123") << "AB123"
                           << "Late arrival"
                           << "AB123     NOTE: Late arrival"
                           << "AB123 09:05a/10:30a- 85min."
                           << "AB123";
    QTest::newRow("ten characters") << "ABCDEFGHIJ"
                                    << "x"
                                    << "ABCDEFGHIJNOTE: x"
                                    << "ABCDEFGHIJ 09:05a/10:30a- 85min."
                                    << "ABCDEFGHIJ";
    QTest::newRow("empty notes") << "Z9"
                                 << ""
                                 << "Z9        NOTE: "
                                 << "Z9 09:05a/10:30a- 85min."
                                 << "Z9";
    QTest::newRow("pack separator inside") << "A*/B"
                                           << "x*/y"
                                           << "A*/B      NOTE: x*/y"
                                           << "A*/B 09:05a/10:30a- 85min."
                                           << "A*/B";
    QTest::newRow("longer than ten is cut in the tag")
        << "ERROR: Flight ID  7 NOT FOUND!"
        << ""
        << "ERROR: FliNOTE: "
        << "ERROR: Flight ID  7 NOT FOUND! 09:05a/10:30a- 85min."
        << "ERROR: Fli";
}

// All captions use the span 545 to 630, so only the texts vary. The read-back starts from the
// expected tag and not from tagText's result, which keeps the two functions' checks apart.
void TestScheduleView::tagAndCaption()
{
    QFETCH(QString, description);
    QFETCH(QString, notes);
    QFETCH(QString, tag);
    QFETCH(QString, caption);
    QFETCH(QString, readBack);
    QCOMPARE(bartexts::tagText(description, notes), tag);
    QCOMPARE(bartexts::captionText(description, 545, 630), caption);
    QCOMPARE(bartexts::descriptionFromTag(tag), readBack);
}

void TestScheduleView::flightInfoText()
{
    const Flight ab{.flightId = 4,
                    .description = QStringLiteral("AB123"),
                    .notes = QStringLiteral("Late arrival"),
                    .gateInTime = 545,
                    .gateOutTime = 630};
    const bartexts::FlightInfo info = bartexts::flightInfoFrom(4, ab);
    QVERIFY(info.found);
    QCOMPARE(info.duration, 85);
    QCOMPARE(bartexts::FlightInfoText(4, info), QStringLiteral("AB123*/ 85*/Late arrival"));

    const Flight backwards{.flightId = 5,
                           .description = QStringLiteral("X"),
                           .notes = QString(),
                           .gateInTime = 630,
                           .gateOutTime = 545};
    QCOMPARE(bartexts::FlightInfoText(5, bartexts::flightInfoFrom(5, backwards)),
             QStringLiteral("X*/-85*/"));

    // An empty optional stands for a flight that was not found. The message then takes the
    // description's place, and FlightInfoText returns it alone, without separators, duration or
    // notes.
    const bartexts::FlightInfo missing = bartexts::flightInfoFrom(7, std::nullopt);
    QVERIFY(!missing.found);
    QCOMPARE(missing.description, QStringLiteral("ERROR: Flight ID  7 NOT FOUND!"));
    QVERIFY(missing.notes.isEmpty());
    QCOMPARE(bartexts::FlightInfoText(7, missing), missing.description);
    QCOMPARE(bartexts::flightNotFoundText(-3), QStringLiteral("ERROR: Flight ID -3 NOT FOUND!"));
}

void TestScheduleView::setUpTimeBarGivesStyleTagAndCaption()
{
    Orvalis view;
    view.setStartDate(kFixtureDay);
    view.setEndDate(kFixtureDay);
    const int row = view.AddItem(QStringLiteral("G1"));
    const int bar = view.AddTimeBar(row, 545, 630, kFixtureDay, kFixtureDay, QStringLiteral(" 1"));
    // Set to 1 beforehand so that the 0 checked below can only come from SetUpTimeBar.
    view.setTimeBarSettingA(row, bar, 1);
    const int barDef = view.AddBarDef(15, 6);
    QVERIFY(barDef > 0);
    BarSetup setup(view, barDef);
    // Has to be a variable, because SetUpTimeBar can write to this argument. A description that is
    // already filled comes back unchanged; the refresh test below covers the empty one.
    QString description = QStringLiteral("AB123");
    setup.SetUpTimeBar(row, bar, description, QStringLiteral("Late arrival"));
    QCOMPARE(description, QStringLiteral("AB123"));
    QCOMPARE(view.TimeBarDef(row, bar), barDef);
    QCOMPARE(view.TimeBarTag(row, bar), QStringLiteral("AB123     NOTE: Late arrival"));
    QCOMPARE(view.TimeBarText(row, bar), QStringLiteral("AB123 09:05a/10:30a- 85min."));
    QCOMPARE(view.TimeBarSettingA(row, bar), 0);
    QCOMPARE(view.TimeBarKey(row, bar), QStringLiteral(" 1"));
}

void TestScheduleView::setUpTimeBarRefreshReadsTagBack()
{
    // A bar whose times changed (here: a bar at the new times carrying the
    // old tag) is refreshed with an empty description.
    Orvalis view;
    const int row = view.AddItem(QStringLiteral("G1"));
    const int bar = view.AddTimeBar(row, 600, 685, kFixtureDay, kFixtureDay, QStringLiteral(" 1"));
    const QString tag = QStringLiteral("AB123     NOTE: Late arrival");
    view.setTimeBarTag(row, bar, tag);
    BarSetup setup(view, view.AddBarDef(15, 6));
    // An empty description makes SetUpTimeBar take it from the bar's tag and hand it back here.
    // The tag stays as it is, so the notes passed in are not used, while the caption is built from
    // the bar's current times: 600 to 685 gives 10:00a/11:25a and 85 minutes.
    QString description;
    setup.SetUpTimeBar(row, bar, description, QStringLiteral("ignored"));
    QCOMPARE(description, QStringLiteral("AB123"));
    QCOMPARE(view.TimeBarTag(row, bar), tag);
    QCOMPARE(view.TimeBarText(row, bar), QStringLiteral("AB123 10:00a/11:25a- 85min."));
}

// Each odd bar serves a check further down: 15 ends before it starts, 16 ends on the next day, 17
// names the absent flight 99, 18 the absent gate 77, and 19 starts on day 45001. Flight 1 has
// three bars, and flight 2 has neither description nor notes. Row numbers, keys and captions in
// the checkFixture functions depend on this data. The SQL runs only if the schema was installed.
bool TestScheduleView::makeFixture(TestFolder &folder)
{
    // Terminals that only differ in case sort together, so "t1" splits the
    // gates of "T1"; a gate without terminal and one with an empty terminal
    // sort first and start no heading. The bars break the plan's rules in
    // every way a file from before its guards may, so the guards are lifted.
    return folder.installEmptySchema() &&
           folder.runSql(QStringLiteral(
               "DROP TRIGGER TimeBarsNoOverlapAdded; DROP TRIGGER TimeBarsOnePerFlightAdded;"
               "INSERT INTO System VALUES (0, 45000);"
               "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES "
               "(1, 'T1', 'G1'), (2, 't1', 'G2'), (3, 'T1', 'G3'), (4, NULL, 'N1'), "
               "(5, '', 'E1'), (6, 'T2', 'Z1');"
               "INSERT INTO Flights (FlightID, FlightDescription, FlightNotes, FlightGateInDate, "
               "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightTimebarID) VALUES "
               "(1, 'AB123', 'Late arrival', 45000, 545, 45000, 630, 12),"
               "(2, NULL, NULL, 45000, NULL, 45000, NULL, 13),"
               "(3, 'A*/B', 'x*/y', 45000, 700, 45000, 800, 14),"
               "(4, 'BACK', '', 45000, 630, 45000, 545, 15),"
               "(5, 'NIGHT', 'n', 45000, 600, 45001, 700, 16);"
               // key, flight, gate, start day, start, end day, end
               "INSERT INTO TimeBars VALUES (12, 1, 1, 45000, 545, 45000, 630);"
               "INSERT INTO TimeBars VALUES (13, 2, 3, 45000, 545, 45000, 630);"
               "INSERT INTO TimeBars VALUES (14, 3, 3, 45000, 700, 45000, 800);"
               "INSERT INTO TimeBars VALUES (15, 4, 2, 45000, 630, 45000, 545);"
               "INSERT INTO TimeBars VALUES (16, 5, 4, 45000, 600, 45001, 700);"
               "INSERT INTO TimeBars VALUES (17, 99, 5, 45000, 900, 45000, 960);"
               "INSERT INTO TimeBars VALUES (18, 1, 77, 45000, 900, 45000, 960);"
               "INSERT INTO TimeBars VALUES (19, 1, 1, 45001, 900, 45000, 960);"));
}

void TestScheduleView::loadsSampleDayAsGateByGateReadingDoes()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    // Declared after the folder and so destroyed before it; the database object is gone by the
    // time the folder's destructor runs.
    LoadFixture f(kSampleDay);
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.loader.LoadSchedule(f.day));
    QCOMPARE(f.boxes.count(), 0);
    QCOMPARE(f.view.StartDate(), kSampleDay);
    QCOMPARE(f.view.EndDate(), kSampleDay);
    QCOMPARE(f.view.StartTime(), 360);
    QCOMPARE(f.view.EndTime(), 1380);

    const QList<ShownRow> shown = shownRows(f.view);
    QCOMPARE(shown, expectedRows(f.db, kSampleDay));
    // Fixed facts about the sample data. They keep the comparison above from passing when both
    // sides come out empty or wrong in the same way.
    QCOMPARE(shown.size(), 24);
    QCOMPARE(shown.at(0).text, QStringLiteral("International"));
    QVERIFY(shown.at(0).heading);
    QCOMPARE(f.view.ItemFlagB(0), true);
    QCOMPARE(f.view.ItemColorA(0), 0x993300u);
    QCOMPARE(f.view.ItemColorB(0), 0xFFFFFFu);
    qsizetype bars = 0;
    for (const ShownRow &row : shown)
        bars += row.bars.size();
    // Counts the day's bars without looking at gates, so a bar lost on the way to its row would
    // show up here.
    QCOMPARE(bars, folder
                       .scalar(QStringLiteral("SELECT COUNT(*) FROM TimeBars WHERE "
                                              "TimeBarStartDate = 46363"))
                       .toInt());
    QVERIFY(bars > 20);

    // The same again for the next day: the view starts from empty.
    f.day += 1;
    // Uses the same loader and view again. Rows or bars left from the first load would make this
    // comparison fail.
    QVERIFY(f.loader.LoadSchedule(f.day));
    QCOMPARE(shownRows(f.view), expectedRows(f.db, kSampleDay + 1));
}

namespace {

// The fixture's rows: gates under their terminals' headings, in order.
void checkFixtureRows(Orvalis &view)
{
    // Headings are put in brackets so that one list comparison checks order, text and kind of row
    // together. The other checkFixture functions address rows by their position in this list: 0 is
    // N1, 1 is E1, 3 is G1, 5 is G2, 7 is G3 and 9 is Z1.
    QStringList texts;
    for (int row = 0; row < view.itemCount(); ++row)
        texts << (view.ItemFlagA(row) ? "[" + view.itemText(row) + "]" : view.itemText(row));
    QCOMPARE(texts,
             QStringList({"N1", "E1", "[T1]", "G1", "[t1]", "G2", "[T1]", "G3", "[T2]", "Z1"}));
    // Gate rows carry their GateID as item data: N1 is gate 4, G1 is gate 1 and Z1 is gate 6.
    QCOMPARE(view.ItemData(0), 4);
    QCOMPARE(view.ItemData(3), 1);
    QCOMPARE(view.ItemData(9), 6);
    for (int heading : {2, 4, 6, 8}) {
        QVERIFY(view.ItemFlagB(heading));
        QCOMPARE(view.ItemColorA(heading), 0x993300u);
        QCOMPARE(view.ItemColorB(heading), 0xFFFFFFu);
        QCOMPARE(view.timeBarCount(heading), 0);
    }
}

// The fixture's bars on the gates G1, G2 and G3.
void checkFixtureGateBars(Orvalis &view, int barDef)
{
    // G1: the flight's texts; the bar of another day and the bar of a
    // missing gate are not shown.
    QCOMPARE(view.timeBarCount(3), 1);
    QCOMPARE(view.TimeBarKey(3, 0), QStringLiteral(" 12"));
    QCOMPARE(view.TimeBarText(3, 0), QStringLiteral("AB123 09:05a/10:30a- 85min."));
    QCOMPARE(view.TimeBarTag(3, 0), QStringLiteral("AB123     NOTE: Late arrival"));
    QVERIFY(barDef > 0);
    QCOMPARE(view.TimeBarDef(3, 0), barDef);

    // G2: stored end before start; the control puts the times in order and
    // the caption follows the bar as drawn.
    QCOMPARE(view.timeBarCount(5), 1);
    QCOMPARE(view.TimeBarText(5, 0), QStringLiteral("BACK 09:05a/10:30a- 85min."));

    // G3: a flight without description or notes keeps the new bar's tag and
    // shows its times only; "*/" inside a flight's texts shifts nothing.
    QCOMPARE(view.timeBarCount(7), 2);
    QCOMPARE(view.TimeBarKey(7, 0), QStringLiteral(" 13"));
    // The caption begins with a blank because the empty description is still followed by its
    // separator.
    QCOMPARE(view.TimeBarText(7, 0), QStringLiteral(" 09:05a/10:30a- 85min."));
    QCOMPARE(view.TimeBarTag(7, 0), QString());
    QCOMPARE(view.TimeBarKey(7, 1), QStringLiteral(" 14"));
    QCOMPARE(view.TimeBarText(7, 1), QStringLiteral("A*/B 11:40a/01:20p- 100min."));
    QCOMPARE(view.TimeBarTag(7, 1), QStringLiteral("A*/B      NOTE: x*/y"));
}

// The fixture's bars on N1, E1 and Z1.
void checkFixtureOtherBars(Orvalis &view)
{
    // N1: a bar ending on the next day is drawn on its start day.
    QCOMPARE(view.timeBarCount(0), 1);
    QCOMPARE(view.BarStartDate(0, 0), kFixtureDay);
    QCOMPARE(view.BarEndDate(0, 0), kFixtureDay);
    // The stored end time 700 is kept although the end day was brought back from 45001 to 45000,
    // so the bar runs from 600 to 700 on one day.
    QCOMPARE(view.BarEndTime(0, 0), 700);

    // E1: the flight is gone; the bar shows the lookup's text and loading
    // went on.
    QCOMPARE(view.timeBarCount(1), 1);
    QCOMPARE(view.TimeBarText(1, 0),
             QStringLiteral("ERROR: Flight ID  99 NOT FOUND! 03:00p/04:00p- 60min."));
    QCOMPARE(view.TimeBarTag(1, 0), QStringLiteral("ERROR: FliNOTE: "));
    // Z1 has no bars but keeps its row and its heading.
    QCOMPARE(view.timeBarCount(9), 0);
}

} // namespace

void TestScheduleView::loadsFixtureRowsHeadingsAndBars()
{
    TestFolder folder;
    QVERIFY(makeFixture(folder));
    LoadFixture f(kFixtureDay);
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.loader.LoadSchedule(f.day));
    QCOMPARE(f.boxes.count(), 0);

    checkFixtureRows(f.view);
    // A failing QCOMPARE or QVERIFY returns only from the helper it stands in. Without this check
    // the test would go on, and the next helper could ask for rows or bars that do not exist.
    if (QTest::currentTestFailed())
        return;
    checkFixtureGateBars(f.view, f.barDef);
    if (QTest::currentTestFailed())
        return;
    checkFixtureOtherBars(f.view);
    if (QTest::currentTestFailed())
        return;

    // Comes last, so that the checks above name the exact detail first. This one covers what they
    // leave out, such as the remaining item data and bar times.
    QCOMPARE(shownRows(f.view), expectedRows(f.db, kFixtureDay));
}

void TestScheduleView::dayWithoutBarsShowsAllRows()
{
    TestFolder folder;
    QVERIFY(makeFixture(folder));
    // Removes bar 19, the only one starting on day 45001. Bar 16 stays: it ends on that day but
    // starts the day before, so it must not appear.
    QVERIFY(folder.runSql(QStringLiteral("DELETE FROM TimeBars WHERE TimeBarStartDate = 45001;")));
    LoadFixture f(kFixtureDay);
    QVERIFY(f.open(folder.databasePath()));
    f.day += 1;
    QVERIFY(f.loader.LoadSchedule(f.day));
    // Six gates and four headings; rows do not depend on there being bars.
    QCOMPARE(f.view.itemCount(), 10);
    QCOMPARE(f.view.StartDate(), kFixtureDay + 1);
    for (int row = 0; row < f.view.itemCount(); ++row)
        QCOMPARE(f.view.timeBarCount(row), 0);
    QVERIFY(f.view.ItemFlagA(2));
    QCOMPARE(f.boxes.count(), 0);
}

void TestScheduleView::noGatesLeavesViewEmpty()
{
    TestFolder folder;
    QVERIFY(folder.installEmptySchema());
    LoadFixture f(kFixtureDay);
    QVERIFY(f.open(folder.databasePath()));
    // Gives the loader something to clear, so the count of 0 below shows that old rows are removed
    // even when there are no gates. An empty gate table counts as a successful load: the result is
    // true, no box appears, and the day and the hours from 360 to 1380 (06:00 to 23:00) are set.
    f.view.AddItem(QStringLiteral("left over"));
    QVERIFY(f.loader.LoadSchedule(f.day));
    QCOMPARE(f.view.itemCount(), 0);
    QCOMPARE(f.view.StartDate(), kFixtureDay);
    QCOMPARE(f.view.EndDate(), kFixtureDay);
    QCOMPARE(f.view.StartTime(), 360);
    QCOMPARE(f.view.EndTime(), 1380);
    QCOMPARE(f.boxes.count(), 0);
}

// The row counts show how far loading gets. Without Gates nothing can be listed; without TimeBars
// all ten rows of the fixture are already in place when the failure is reported.
void TestScheduleView::unreadableTablesAreReportedPlainly_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("rows");
    QTest::newRow("gates") << "Gates" << 0;
    QTest::newRow("bars: the gates still show") << "TimeBars" << 10;
}

void TestScheduleView::unreadableTablesAreReportedPlainly()
{
    QFETCH(QString, table);
    QFETCH(int, rows);
    TestFolder folder;
    QVERIFY(makeFixture(folder));
    // A table name cannot be a bound parameter in SQL, so it is joined into the statement.
    QVERIFY(folder.runSql("DROP TABLE " + table + ";"));
    LoadFixture f(kFixtureDay);
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(!f.loader.LoadSchedule(f.day));
    // Exactly one box per failed load. This check also guards the next line, since first() needs a
    // list that is not empty.
    QCOMPARE(f.boxes.count(), 1);
    const ScriptedMessageBoxes::Box box = f.boxes.boxes().first();
    QVERIFY2(box.text.startsWith("The schedule could not be read from the database.\n\n"),
             qPrintable(box.text));
    // SQLite's own wording, which shows that the database's error text is passed on after the
    // plain sentence.
    QVERIFY2(box.text.contains("no such table"), qPrintable(box.text));
    QCOMPARE(box.buttons, MessageBoxes::Buttons::Ok);
    QCOMPARE(f.view.itemCount(), rows);
    // The requested day is set on the view even though loading failed.
    QCOMPARE(f.view.StartDate(), kFixtureDay);
}

// Generates main(). The moc file is included below because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_MAIN(TestScheduleView)
#include "tst_schedule_view.moc"
