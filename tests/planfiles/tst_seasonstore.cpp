// A season file brought into a plan file and a server plan: its visits
// become flights waiting for a gate, the same file again changes nothing, a
// changed file moves only waiting flights and lists the rest, and a refused
// file or a dry run writes nothing.

#include "db/planfilestore.h"
#include "db/seasonstore.h"
#include "planfixture.h"
#include "ssimrecords.h"
#include "texts/daynumbers.h"

#include <QBuffer>
#include <QSqlQuery>
#include <QtTest>

namespace {

using namespace ssimtest;

const int kJune2 = daynumbers::fromDate(QDate(2025, 6, 2)); // a Monday

// XX 10 lands from Copenhagen (domestic) at 09:00 and flies on to Frankfurt
// at 10:00, Monday to Wednesday; XX 41 lands at 22:00 and leaves the next
// morning at 07:00 as XX 42; XX 77 lands on Monday at 12:00, nothing said
// of where it goes. changed: XX 10 lands at 09:15 and XX 77 is gone.
QByteArray seasonFile(bool changed)
{
    QList<Record> records = {header(), carrier('L', "XX")};
    const QByteArray in10 = changed ? "0915" : "0900";
    records << Leg("XX", 10)
                   .period("02JUN25", "04JUN25")
                   .days("123")
                   .from("CPH", "0800")
                   .to("NRH", in10);
    records << Leg("XX", 10)
                   .period("02JUN25", "04JUN25")
                   .days("123")
                   .sequence(2)
                   .from("NRH", "1000")
                   .to("FRA", "1130");
    records << Leg("XX", 41)
                   .period("02JUN25", "04JUN25")
                   .days("123")
                   .from("FRA", "2030")
                   .to("NRH", "2200")
                   .onward("XX", 42, '1');
    records << Leg("XX", 42)
                   .period("03JUN25", "05JUN25")
                   .days(" 234")
                   .from("NRH", "0700")
                   .to("DUB", "0830");
    if (!changed)
        records << Leg("XX", 77)
                       .period("02JUN25", "02JUN25")
                       .days("1")
                       .from("DUB", "1030")
                       .to("NRH", "1200");
    records << trailer("XX");
    return file(records, true);
}

VisitOptions nrh()
{
    VisitOptions options;
    options.station = QStringLiteral("NRH");
    options.domestic = QSet<QString>{QStringLiteral("CPH")};
    return options;
}

struct Plan : TestPlan
{
    using TestPlan::TestPlan;

    SeasonStore::Result import(const QByteArray &bytes, SeasonReport &report, bool dryRun = false)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        SeasonStore store(db);
        const SeasonStore::Result result = store.import(buffer, nrh(), dryRun, report);
        fault = store.fault();
        if (result == SeasonStore::Result::Failed)
            qWarning("%s", qPrintable(store.lastErrorText()));
        if (result == SeasonStore::Result::BadFile)
            qWarning("%s", qPrintable(ssim::faultText(QStringLiteral("season"), fault)));
        return result;
    }

    // The flight of that text and gate-in day: "in|out day|out|aircraft|
    // size|arrival|departure|placed or waiting".
    QString flight(const QString &text, int day)
    {
        QSqlQuery q;
        if (!db.exec(q,
                     QStringLiteral("SELECT FlightGateInTime, FlightGateOutDate - ?, "
                                    "FlightGateOutTime, FlightAircraft, FlightSize, "
                                    "FlightArrivalKind, FlightDepartureKind, "
                                    "CASE WHEN COALESCE(FlightTimebarID, 0) = 0 THEN 'waiting' "
                                    "ELSE 'placed' END FROM Flights "
                                    "WHERE FlightDescription = ? AND FlightGateInDate = ?"),
                     {day, text, day}))
            return db.lastErrorText();
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < 8; ++i)
                values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            rows << values.join(u'|');
        }
        return rows.join(u'\n');
    }

    SsimFault fault;
};

#define OPEN_PLAN(plan, engine) OPEN_TEST_PLAN(Plan, plan, engine)

} // namespace

class TestSeasonStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importTwiceChangesNothing_data() { addEngines(); }
    void importTwiceChangesNothing();
    void changedFileMovesOnlyWaitingFlights_data() { addEngines(); }
    void changedFileMovesOnlyWaitingFlights();
    void refusedFileAndDryRunWriteNothing_data() { addEngines(); }
    void refusedFileAndDryRunWriteNothing();
};

void TestSeasonStore::importTwiceChangesNothing()
{
    QFETCH(QString, engine);
    OPEN_PLAN(plan, engine);
    SeasonReport report;
    QCOMPARE(plan.import(seasonFile(false), report), SeasonStore::Result::Done);
    QCOMPARE(report.season.visits(), 7);
    QCOMPARE(report.added, 7);
    QCOMPARE(report.notInFile, 0);

    // Local times as the file gives them, the size from the type table, the
    // kinds from the domestic list; the night stay ends the next day.
    QCOMPARE(plan.flight(QStringLiteral("XX 10"), kJune2),
             QStringLiteral("540|0|600|320|C|D|I|waiting"));
    QCOMPARE(plan.flight(QStringLiteral("XX 41/42"), kJune2 + 2),
             QStringLiteral("1320|1|420|320|C|I|I|waiting"));
    QCOMPARE(plan.flight(QStringLiteral("XX 77"), kJune2),
             QStringLiteral("720|0|780|320|C|I|NULL|waiting"));
    QCOMPARE(plan.logKinds(), QStringList(7, QStringLiteral("flight added (import)")));

    const QString before = plan.contents();
    QCOMPARE(plan.import(seasonFile(false), report), SeasonStore::Result::Done);
    QCOMPARE(report.added, 0);
    QCOMPARE(report.updated, 0);
    QCOMPARE(report.unchanged, 7);
    QCOMPARE(plan.contents(), before);
    QCOMPARE(plan.logSize(), 7);
}

void TestSeasonStore::changedFileMovesOnlyWaitingFlights()
{
    QFETCH(QString, engine);
    OPEN_PLAN(plan, engine);
    SeasonReport report;
    QCOMPARE(plan.import(seasonFile(false), report), SeasonStore::Result::Done);
    // Monday's XX 10 goes on a gate.
    QList<GateLine> gates;
    QList<FlightLine> flights;
    LineFault lineFault;
    QVERIFY(planfiles::readGates("terminal,gate\nT1,G1\n", gates, lineFault));
    QVERIFY(planfiles::readFlights("flight,day,in,out,aircraft,size,arrival,departure,terminal,"
                                   "gate\nXX 10,2025-06-02,09:00,10:00,320,C,D,I,T1,G1\n",
                                   flights, lineFault));
    ImportCounts counts;
    QCOMPARE(PlanFileStore(plan.db).import(gates, flights, counts), PlanFileStore::Result::Done);
    QCOMPARE(counts.flightsPlaced, 1);
    // A planner's own flight that day is no business of the season's.
    QVERIFY(plan.db.exec(QStringLiteral("INSERT INTO Flights (FlightDescription, "
                                        "FlightGateInDate, FlightGateInTime, FlightGateOutDate, "
                                        "FlightGateOutTime) VALUES ('ZZ 1', ?, 600, ?, 660)"),
                         {kJune2, kJune2}));
    const qsizetype logged = plan.logSize();

    QCOMPARE(plan.import(seasonFile(true), report), SeasonStore::Result::Done);
    QCOMPARE(report.added, 0);
    QCOMPARE(report.updated, 2);
    QCOMPARE(report.unchanged, 3);
    QCOMPARE(report.placedChanged, 1);
    QCOMPARE(report.placedChangedList,
             QStringList(QStringLiteral("XX 10, 2025-06-02 09:00 to 10:00 on a gate; the file "
                                        "has 2025-06-02 09:15 to 10:00")));
    QCOMPARE(report.notInFile, 1);
    QCOMPARE(report.notInFileList, QStringList(QStringLiteral("XX 77, 2025-06-02 12:00 to 13:00")));

    QCOMPARE(plan.flight(QStringLiteral("XX 10"), kJune2),
             QStringLiteral("540|0|600|320|C|D|I|placed"));
    QCOMPARE(plan.flight(QStringLiteral("XX 10"), kJune2 + 1),
             QStringLiteral("555|0|600|320|C|D|I|waiting"));
    QVERIFY(!plan.flight(QStringLiteral("XX 77"), kJune2).isEmpty());
    QCOMPARE(plan.logSize(), logged + 2);
    QCOMPARE(plan.logKinds().last(), QStringLiteral("flight changed (import)"));
}

void TestSeasonStore::refusedFileAndDryRunWriteNothing()
{
    QFETCH(QString, engine);
    OPEN_PLAN(plan, engine);
    SeasonReport report;
    QCOMPARE(plan.import(seasonFile(false), report, true), SeasonStore::Result::Done);
    QCOMPARE(report.added, 7);
    QCOMPARE(plan.contents(), QString());

    // A time past the day's last minute on the file's last leg.
    QByteArray bad = seasonFile(false);
    const int at = bad.indexOf("\n3 XX   77");
    QVERIFY(at > 0);
    bad.replace(at + 1 + 57, 4, "2460");
    QCOMPARE(plan.import(bad, report), SeasonStore::Result::BadFile);
    QCOMPARE(plan.fault.line, bad.left(at + 1).count('\n') + 1);
    QCOMPARE(report.added, 0);
    QCOMPARE(plan.contents(), QString());
    QCOMPARE(plan.logSize(), 0);
}

QTEST_GUILESS_MAIN(TestSeasonStore)
#include "tst_seasonstore.moc"
