#include "db/database.h"
#include "db/planschema.h"
#include "db/schedulestore.h"
#include "orvalis/orvalis.h"
#include "schedule_view/barsetup.h"
#include "schedule_view/dayrules.h"
#include "schedule_view/scheduleloader.h"
#include "scriptedmessageboxes.h"
#include "serverlogins.h"
#include "serverplan.h"
#include "testfolder.h"

#include <QtTest>

// The gates' rules as the loaded day shows them: the marks of the bars that
// break them, with their notes, the gates' label tips, the gates that refuse
// a flight, and the day's figures.

namespace {

constexpr int kDay = 45000;

// A day on a plan file: T1 holds G1 (up to code C, a 15-minute buffer, a
// contact gate), G2 (domestic arrivals only, a remote stand) and G3 (no
// rules). The bars were placed before the rules were set.
//   G1  KL 1234  B77W (code E)  8:00-9:00     bar 11
//       AB 12    code C         9:10-10:00    bar 12  (10 min after KL 1234)
//       CD 34    code C         10:15-11:00   bar 13  (15 min: kept)
//   G2  EF 56    arrives I      8:00-9:30     bar 14
//   G3  IJ 90    A388 (code F)  8:00-12:00    bar 15
// GH 78, an A388, waits for a gate.
const char kFixture[] =
    "INSERT INTO System VALUES (0, 45000);"
    "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (1, 'T1', 'G1');"
    "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (2, 'T1', 'G2');"
    "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (3, 'T1', 'G3');"
    "INSERT INTO Flights (FlightID, FlightDescription, FlightNotes, FlightGateInDate, "
    "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightTimebarID, FlightAircraft, "
    "FlightSize, FlightArrivalKind) VALUES "
    "(1, 'KL 1234', '', 45000, 480, 45000, 540, 11, 'B77W', NULL, NULL),"
    "(2, 'AB 12', '', 45000, 550, 45000, 600, 12, NULL, 'C', NULL),"
    "(3, 'CD 34', '', 45000, 615, 45000, 660, 13, NULL, 'C', NULL),"
    "(4, 'EF 56', '', 45000, 480, 45000, 570, 14, NULL, NULL, 'I'),"
    "(5, 'IJ 90', '', 45000, 480, 45000, 720, 15, 'A388', NULL, NULL),"
    "(6, 'GH 78', '', 45000, 700, 45000, 760, 0, 'A388', NULL, NULL);"
    "INSERT INTO TimeBars VALUES (11, 1, 1, 45000, 480, 45000, 540);"
    "INSERT INTO TimeBars VALUES (12, 2, 1, 45000, 550, 45000, 600);"
    "INSERT INTO TimeBars VALUES (13, 3, 1, 45000, 615, 45000, 660);"
    "INSERT INTO TimeBars VALUES (14, 4, 2, 45000, 480, 45000, 570);"
    "INSERT INTO TimeBars VALUES (15, 5, 3, 45000, 480, 45000, 720);";

// The same rows in an order a server plan takes them: its bars must belong to
// flights that exist, and its flights name their bars once those exist.
const char kServerFixture[] =
    "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES "
    "(1, 'T1', 'G1'), (2, 'T1', 'G2'), (3, 'T1', 'G3');"
    "INSERT INTO Flights (FlightID, FlightDescription, FlightNotes, FlightGateInDate, "
    "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightTimebarID, FlightAircraft, "
    "FlightSize, FlightArrivalKind) VALUES "
    "(1, 'KL 1234', '', 45000, 480, 45000, 540, 0, 'B77W', NULL, NULL),"
    "(2, 'AB 12', '', 45000, 550, 45000, 600, 0, NULL, 'C', NULL),"
    "(3, 'CD 34', '', 45000, 615, 45000, 660, 0, NULL, 'C', NULL),"
    "(4, 'EF 56', '', 45000, 480, 45000, 570, 0, NULL, NULL, 'I'),"
    "(5, 'IJ 90', '', 45000, 480, 45000, 720, 0, 'A388', NULL, NULL),"
    "(6, 'GH 78', '', 45000, 700, 45000, 760, 0, 'A388', NULL, NULL);"
    "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
    "TimebarEndDate, TimebarEndTime) VALUES (11, 1, 1, 45000, 480, 45000, 540),"
    "(12, 2, 1, 45000, 550, 45000, 600), (13, 3, 1, 45000, 615, 45000, 660),"
    "(14, 4, 2, 45000, 480, 45000, 570), (15, 5, 3, 45000, 480, 45000, 720);"
    "UPDATE Flights SET FlightTimebarID = FlightID + 10 WHERE FlightID <= 5;";

const char kRules[] =
    "UPDATE Gates SET GateMaxSize = 'C', GateBuffer = 15, GateContact = 1 WHERE GateID = 1;"
    "UPDATE Gates SET GateArrivals = 'D', GateContact = 0 WHERE GateID = 2;";

struct RulesFixture
{
    TestFolder folder;
    Database db;
    ScheduleStore store{db};
    Orvalis view;
    BarSetup setup{view, view.AddBarDef(15, 6)};
    ScriptedMessageBoxes boxes;
    ScheduleLoader loader{view, store, setup, boxes, nullptr};

    bool make(const QString &extra)
    {
        return folder.installEmptySchema() &&
               folder.runSql(QString::fromLatin1(kFixture) + extra) &&
               db.open(folder.databasePath(), 200);
    }
    DayRules &rules() { return DayRules::of(view); }
    // (row, bar) of the bar with the key; row 0 is T1's heading.
    QPair<int, int> barOf(int key) const
    {
        for (int row = 0; row < view.itemCount(); ++row) {
            for (int bar = 0; bar < view.timeBarCount(row); ++bar) {
                if (view.TimeBarKey(row, bar).trimmed().toInt() == key)
                    return {row, bar};
            }
        }
        return {-1, -1};
    }
    Orvalis::BarMark markOf(int key) const
    {
        const auto [row, bar] = barOf(key);
        return view.timeBarMark(row, bar);
    }
    QString noteOf(int key) const
    {
        const auto [row, bar] = barOf(key);
        return view.timeBarMarkNote(row, bar);
    }
};

} // namespace

Q_DECLARE_METATYPE(DayRules::TooClose)

class TestScheduleViewRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void barsThatBreakARuleAreMarked_data();
    void barsThatBreakARuleAreMarked();
    void gateLabelsShowTheirRules();
    void gatesThatRefuseAFlight();
    void dayFigures();
    void marksFollowChangedRules();
    void withoutRulesNothingMoreIsRead();
    void sameMarksOnAServerPlan();
    void bufferNote_data();
    void bufferNote();
};

void TestScheduleViewRules::barsThatBreakARuleAreMarked_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mark");
    QTest::addColumn<QString>("note");

    QTest::newRow("too big, and too close to the next")
        << 11 << int(Orvalis::WarningMark)
        << QStringLiteral("Gate G1 takes aircraft up to code C; KL 1234 is a B77W, code E.\n"
                          "Breaks the buffer of 15 min at gate G1 (10 min before AB 12).");
    QTest::newRow("too close to the one before")
        << 12 << int(Orvalis::NoticeMark)
        << QStringLiteral("Breaks the buffer of 15 min at gate G1 (10 min after KL 1234).");
    QTest::newRow("the buffer to the minute") << 13 << int(Orvalis::NoMark) << QString();
    QTest::newRow("an arrival kind")
        << 14 << int(Orvalis::WarningMark)
        << QStringLiteral("Gate G2 takes domestic arrivals only; EF 56 arrives as an "
                          "international flight.");
    QTest::newRow("a gate without rules") << 15 << int(Orvalis::NoMark) << QString();
}

void TestScheduleViewRules::barsThatBreakARuleAreMarked()
{
    QFETCH(int, key);
    QFETCH(int, mark);
    QFETCH(QString, note);
    RulesFixture f;
    QVERIFY(f.make(QString::fromLatin1(kRules)));
    QVERIFY(f.loader.LoadSchedule(kDay));
    QCOMPARE(f.boxes.boxes().size(), 0);
    QCOMPARE(f.markOf(key), Orvalis::BarMark(mark));
    QCOMPARE(f.noteOf(key), note);
}

void TestScheduleViewRules::gateLabelsShowTheirRules()
{
    RulesFixture f;
    QVERIFY(f.make(QString::fromLatin1(kRules)));
    QVERIFY(f.loader.LoadSchedule(kDay));
    QCOMPARE(f.view.itemText(1), QStringLiteral("G1"));
    QCOMPARE(f.view.itemTipText(0), QString()); // the heading
    QCOMPARE(f.view.itemTipText(1),
             QStringLiteral("Aircraft: up to code C\nBuffer: 15 min\nContact gate"));
    QCOMPARE(f.view.itemTipText(2), QStringLiteral("Arrivals: domestic\nRemote stand"));
    QCOMPARE(f.view.itemTipText(3), QString());
}

void TestScheduleViewRules::gatesThatRefuseAFlight()
{
    RulesFixture f;
    QVERIFY(f.make(QString::fromLatin1(kRules)));
    QVERIFY(f.loader.LoadSchedule(kDay));
    // The waiting A388 and the A388 on G3 fit nowhere but G2 and G3; the
    // international arrival not on G2; a flight or bar not known, anywhere.
    QCOMPARE(f.rules().rowsRefusingFlight(6), QList<int>({1}));
    QCOMPARE(f.rules().rowsRefusingBar(QStringLiteral(" 15")), QList<int>({1}));
    QCOMPARE(f.rules().rowsRefusingBar(QStringLiteral(" 14")), QList<int>({2}));
    QCOMPARE(f.rules().rowsRefusingBar(QStringLiteral(" 13")), QList<int>());
    QCOMPARE(f.rules().rowsRefusingFlight(1), QList<int>()); // placed: not waiting
    QCOMPARE(f.rules().rowsRefusingBar(QString()), QList<int>());
}

void TestScheduleViewRules::dayFigures()
{
    RulesFixture f;
    QVERIFY(f.make(QString::fromLatin1(kRules)));
    QVERIFY(f.loader.LoadSchedule(kDay));
    const DayFigures figures = f.rules().figures();
    QCOMPARE(figures.onGates, 5);
    QCOMPARE(figures.onContactGates, 3);
    QVERIFY(figures.contactKnown);
    QCOMPARE(figures.minutesUsed, qint64(60 + 50 + 45 + 90 + 240));
    QCOMPARE(figures.minutesOpen, qint64(3 * (1380 - 360)));
    QCOMPARE(figures.ruleBreaks, 3);
}

void TestScheduleViewRules::marksFollowChangedRules()
{
    RulesFixture f;
    QVERIFY(f.make(QString::fromLatin1(kRules)));
    QVERIFY(f.loader.LoadSchedule(kDay));

    // G1 now takes every size but keeps its buffer; G2 loses its rules.
    QVERIFY(f.folder.runSql(QStringLiteral(
        "UPDATE Gates SET GateMaxSize = NULL WHERE GateID = 1;"
        "UPDATE Gates SET GateArrivals = NULL, GateContact = NULL WHERE GateID = 2;")));
    QVERIFY(f.rules().refresh(f.store, kDay));
    f.rules().mark();
    QCOMPARE(f.markOf(11), Orvalis::NoticeMark);
    QCOMPARE(f.noteOf(11),
             QStringLiteral("Breaks the buffer of 15 min at gate G1 (10 min before AB 12)."));
    QCOMPARE(f.markOf(14), Orvalis::NoMark);
    QCOMPARE(f.view.itemTipText(2), QString());

    // No rules at all: every mark and tip goes.
    QVERIFY(f.folder.runSql(QStringLiteral(
        "UPDATE Gates SET GateBuffer = NULL, GateContact = NULL WHERE GateID = 1;")));
    QVERIFY(f.rules().refresh(f.store, kDay));
    QVERIFY(!f.rules().any());
    f.rules().mark();
    for (const int key : {11, 12, 14})
        QCOMPARE(f.markOf(key), Orvalis::NoMark);
    QCOMPARE(f.view.itemTipText(1), QString());
    QCOMPARE(f.rules().figures().ruleBreaks, 0);
    QVERIFY(!f.rules().figures().contactKnown);
}

void TestScheduleViewRules::withoutRulesNothingMoreIsRead()
{
    // Without rules the flights' traits are not read: a plan whose view of
    // them is gone loads all the same.
    RulesFixture f;
    QVERIFY(f.make(QStringLiteral("DROP VIEW FlightSizes;")));
    QVERIFY(f.loader.LoadSchedule(kDay));
    QCOMPARE(f.boxes.boxes().size(), 0);
    QCOMPARE(f.markOf(11), Orvalis::NoMark);
    QCOMPARE(f.view.itemTipText(1), QString());
    QCOMPARE(f.rules().rowsRefusingFlight(6), QList<int>());
    QCOMPARE(f.rules().figures().onGates, 5);

    // With rules, a read that fails is told like any other.
    QVERIFY(f.folder.runSql(QString::fromLatin1(kRules)));
    QVERIFY(!f.loader.LoadSchedule(kDay));
    QCOMPARE(f.boxes.boxes().size(), 1);
    QVERIFY(f.boxes.boxes().constFirst().text.startsWith(
        QStringLiteral("The schedule could not be read from the database.")));
}

void TestScheduleViewRules::sameMarksOnAServerPlan()
{
    if (!ServerPlan::serverAvailable())
        QSKIP("no test server was started (run under pg_virtualenv)");
    // The marks as a file shows them.
    RulesFixture file;
    QVERIFY(file.make(QString::fromLatin1(kRules)));
    QVERIFY(file.loader.LoadSchedule(kDay));

    ServerLogins groups; // the plan's, made by its set-up; dropped after the plan
    ServerPlan server;
    groups.setPlan(server.name());
    QVERIFY(server.isReady());
    {
        Database setup;
        QVERIFY(setup.open(server.uri()) && planschema::create(setup));
    }
    QVERIFY(server.run(QString::fromLatin1(kServerFixture) + QString::fromLatin1(kRules)));
    Database db;
    QVERIFY(db.open(server.uri()));
    ScheduleStore store{db};
    Orvalis view;
    BarSetup setup{view, view.AddBarDef(15, 6)};
    ScriptedMessageBoxes boxes;
    ScheduleLoader loader{view, store, setup, boxes, nullptr};
    QVERIFY(loader.LoadSchedule(kDay));
    QCOMPARE(boxes.boxes().size(), 0);
    for (int row = 0; row < file.view.itemCount(); ++row) {
        QCOMPARE(view.itemTipText(row), file.view.itemTipText(row));
        QCOMPARE(view.timeBarCount(row), file.view.timeBarCount(row));
        for (int bar = 0; bar < view.timeBarCount(row); ++bar) {
            QCOMPARE(view.timeBarMark(row, bar), file.view.timeBarMark(row, bar));
            QCOMPARE(view.timeBarMarkNote(row, bar), file.view.timeBarMarkNote(row, bar));
        }
    }
    QCOMPARE(DayRules::of(view).rowsRefusingFlight(6), QList<int>({1}));
    QCOMPARE(DayRules::of(view).figures().ruleBreaks, 3);
}

void TestScheduleViewRules::bufferNote_data()
{
    QTest::addColumn<QList<DayRules::TooClose>>("neighbours");
    QTest::addColumn<QString>("note");

    QTest::newRow("after") << QList<DayRules::TooClose>{{10, true, QStringLiteral("AB 12")}}
                           << QStringLiteral(
                                  "Breaks the buffer of 15 min at gate B12 (10 min after AB 12).");
    QTest::newRow("both sides")
        << QList<DayRules::TooClose>{{0, true, QStringLiteral("AB 12")},
                                     {14, false, QStringLiteral("CD 34")}}
        << QStringLiteral(
               "Breaks the buffer of 15 min at gate B12 (0 min after AB 12; 14 min before CD 34).");
}

void TestScheduleViewRules::bufferNote()
{
    QFETCH(QList<DayRules::TooClose>, neighbours);
    QFETCH(QString, note);
    QCOMPARE(DayRules::bufferNote(15, QStringLiteral("B12"), neighbours), note);
}

QTEST_MAIN(TestScheduleViewRules)
#include "tst_schedule_view_rules.moc"
