// Season files read without a plan: periods expanded into flight dates, one
// station's legs paired into gate visits (through flights, rotations with
// their layover, lone arrivals and departures), UTC files read as local
// times, and every bad line refused with its number and reason before any
// visit is handed out.

#include "ssim/gatevisits.h"
#include "ssim/ssimreader.h"
#include "ssimrecords.h"
#include "texts/daynumbers.h"

#include <QBuffer>
#include <QtTest>

using namespace ssimtest;

namespace {

// Turns an ISO date such as "2025-06-02" into the day number that legs, options and summaries
// count in, so the tests can state dates as text.
int dayOf(const QString &iso)
{
    return daynumbers::fromDate(QDate::fromString(iso, Qt::ISODate));
}

// Month and day without the year, so two visits a year apart would read the same. The files
// described here keep their visits within June 2025.
QString dayText(int day)
{
    return daynumbers::toDate(day).toString(QStringLiteral("MM-dd"));
}

// Splits a minute of the day into hours and minutes, so 1320 reads "22:00". Nothing wraps at
// midnight: 1500 would read "25:00", so an expected text also proves that the minute lies within
// its own day.
QString timeText(int minute)
{
    return QStringLiteral("%1:%2")
        .arg(minute / 60, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

// "06-02 22:00 06-03 07:00 XX 51/52 onward 320 D/I": a visit on one line.
QString describe(const GateVisit &visit)
{
    // Indexed by the number of the visit's kind, so the words must stand in the order of the
    // enumerators, with one word for each. A new or moved kind needs the same change here.
    static const char *const kKinds[] = {"through", "onward", "lone arrival", "lone departure"};
    // One arg() call fills all six places in a single pass, so a percent sign inside a flight text
    // would not be taken for another place marker.
    QString text =
        QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(dayText(visit.day), timeText(visit.in), dayText(visit.outDay), timeText(visit.out),
                 visit.flight, QLatin1String(kKinds[int(visit.kind)]));
    // An empty aircraft type adds nothing, not even the blank before it.
    if (!visit.traits.aircraft.isEmpty())
        text += u' ' + visit.traits.aircraft;
    // One known side is enough for the slash, and its position tells which side it is: "D/" for a
    // lone arrival, "/D" for a lone departure. With neither side known the text ends before it.
    if (!visit.traits.arrivalKind.isEmpty() || !visit.traits.departureKind.isEmpty())
        text += u' ' + visit.traits.arrivalKind + u'/' + visit.traits.departureKind;
    return text;
}

// Everything except the station keeps its default. The expected texts of the lone flights rest on
// the default stay of 60 minutes: a departure at 07:00 has its gate-in at 06:00.
VisitOptions at(const QString &station)
{
    VisitOptions options;
    options.station = station;
    return options;
}

// The visits of a sound file; the test fails on a refusal.
QStringList visitsOf(const QByteArray &data, const VisitOptions &options,
                     SeasonSummary *summary = nullptr)
{
    // QBuffer takes a pointer to a byte array that is not const, so it gets a copy of its own. The
    // copy has to outlive the buffer that reads from it.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QStringList out;
    // Counted into a fresh summary each time and copied out at the end, so a caller who passes the
    // same summary twice sees the counts of the last reading and no sum of both.
    SeasonSummary counted;
    SsimFault fault;
    const bool read = ssim::readVisits(
        buffer, options,
        [&](const GateVisit &visit) {
            // True asks for the next visit; false would end the reading early, as rotations()
            // checks.
            out << describe(visit);
            return true;
        },
        counted, fault);
    // The comparison in the caller would show no more than the word "refused", so the line and the
    // reason go to the test log.
    if (!read)
        qWarning("refused at line %d: %s", fault.line, qPrintable(fault.reason));
    if (summary)
        *summary = counted;
    // A refusal replaces whatever was gathered with one entry no visit can read like. An empty
    // list would let a test that expects no visits, such as the one for station ZZZ, pass on a
    // refused file.
    return read ? out : QStringList{QStringLiteral("refused")};
}

// The legs as the reader gives them, without any pairing. After a refusal the legs read before the
// bad line are still returned, so callers check the size of the list first.
QList<SsimLeg> legsOf(const QByteArray &data)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    SsimReader reader(buffer);
    QList<SsimLeg> legs;
    SsimLeg leg;
    while (reader.next(leg))
        legs << leg;
    // next() returns false both at the end of the file and at a bad line; failed() tells the two
    // apart.
    if (reader.failed())
        qWarning("refused at line %d: %s", reader.fault().line, qPrintable(reader.fault().reason));
    return legs;
}

// A through flight, a rotation whose onward flight comes first in the file
// and waits a night, and the ends of the rotation's period left alone.
QByteArray rotationsFile()
{
    // Gives one visit of each kind at XXX. XX 51 lands on 2 and 3 June and names XX 52 a day
    // later: the arrival of 2 June takes the departure of 3 June. The departure of 2 June has no
    // arrival before it, and the arrival of 3 June would need an XX 52 on 4 June, which is outside
    // its period, so both stay alone.
    return file({
        header(),
        carrier('L', "XX"),
        Leg("XX", 52).period("02JUN25", "03JUN25").from("XXX", "0700").to("AAA", "0900"),
        Leg("XX", 41).period("02JUN25", "02JUN25").from("AAA", "0800").to("XXX", "1000"),
        Leg("XX", 41)
            .period("02JUN25", "02JUN25")
            .sequence(2)
            .from("XXX", "1100")
            .to("BBB", "1300"),
        Leg("XX", 51)
            .period("02JUN25", "03JUN25")
            .from("AAA", "2000")
            .to("XXX", "2200")
            .onward("XX", 52, '1'),
        trailer("XX"),
    });
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row and fetches the columns
// by their names.
class TestSsim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void periodExpansion_data();
    void periodExpansion();
    void legFields();
    void rotations_data();
    void rotations();
    void utcAgainstLocal();
    void legsLeftOut();
    void trafficKinds();
    void daysAsked();
    void departureNamedTwice();
    void visitText_data();
    void visitText();
    void badLines_data();
    void badLines();
    void airlineFile();
};

void TestSsim::periodExpansion_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QByteArray>("days");
    QTest::addColumn<bool>("everySecondWeek");
    QTest::addColumn<QStringList>("dates");

    QTest::newRow("every day") << QByteArray("02JUN25") << QByteArray("05JUN25")
                               << QByteArray("1234567") << false
                               << QStringList{"2025-06-02", "2025-06-03", "2025-06-04",
                                              "2025-06-05"};
    // Digit n stands at position n and a blank is a day not flown. 1 June and 15 June 2025 are
    // both Sundays, so the dates begin on Monday the 2nd and end on Friday the 13th.
    QTest::newRow("Mondays, Wednesdays and Fridays")
        << QByteArray("01JUN25") << QByteArray("15JUN25") << QByteArray("1 3 5") << false
        << QStringList{"2025-06-02", "2025-06-04", "2025-06-06",
                       "2025-06-09", "2025-06-11", "2025-06-13"};
    // Weeks count from the Monday of the week the period starts in (2 June),
    // although the period starts on a Wednesday.
    QTest::newRow("every second week from a Wednesday")
        << QByteArray("04JUN25") << QByteArray("29JUN25") << QByteArray("1 3") << true
        << QStringList{"2025-06-04", "2025-06-16", "2025-06-18"};
    // 7 June 2025 is a Saturday, day 6, so five blanks come before the digit; days() fills the
    // field up to seven characters.
    QTest::newRow("one day on its weekday")
        << QByteArray("07JUN25") << QByteArray("07JUN25") << QByteArray("     6") << false
        << QStringList{"2025-06-07"};
    // A period may hold no date at all. The leg is still read as a sound one, and its expansion is
    // empty.
    QTest::newRow("one day on another weekday") << QByteArray("07JUN25") << QByteArray("07JUN25")
                                                << QByteArray("1") << false << QStringList{};
    // The carrier record written for this row is valid from 1 June to 31 October 2025, and the leg
    // of 2024 is expanded all the same: the carrier's dates do not cut a leg that states its own.
    QTest::newRow("over a leap day")
        << QByteArray("28FEB24") << QByteArray("01MAR24") << QByteArray("1234567") << false
        << QStringList{"2024-02-28", "2024-02-29", "2024-03-01"};
    // 00XXX00 leaves the period open, and the last day comes from the carrier record, 31OCT25 by
    // the default of carrier(). A carrier without that date makes such a leg a bad line, which
    // badLines() checks.
    QTest::newRow("open end: the carrier's last day")
        << QByteArray("28OCT25") << QByteArray("00XXX00") << QByteArray("1234567") << false
        << QStringList{"2025-10-28", "2025-10-29", "2025-10-30", "2025-10-31"};
}

void TestSsim::periodExpansion()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QByteArray, days);
    QFETCH(bool, everySecondWeek);
    QFETCH(QStringList, dates);

    Leg leg("XX", 41);
    leg.period(from, to).days(days).from("AAA", "0800").to("XXX", "1000");
    if (everySecondWeek)
        leg.everySecondWeek();
    const QList<SsimLeg> legs = legsOf(file({header(), carrier('L', "XX"), leg}));
    // A failed QCOMPARE leaves the test function, so first() below is never called on an empty
    // list.
    QCOMPARE(legs.size(), 1);
    QStringList got;
    // Both ends of the range count: the leg's own first and last day give the whole expansion.
    for (int day : ssim::operatingDays(legs.first(), legs.first().firstDay, legs.first().lastDay))
        got << daynumbers::toDate(day).toString(Qt::ISODate);
    QCOMPARE(got, dates);
    // A window cuts the dates, and each date agrees with operatesOn.
    const QList<int> inJune =
        ssim::operatingDays(legs.first(), dayOf("2025-06-05"), dayOf("2025-06-16"));
    // Runs from a day before the period to a day after it, so operatesOn() must also say no just
    // outside. For the period of the single day 7 June these are the 6th, 7th and 8th.
    for (int day = legs.first().firstDay - 1; day <= legs.first().lastDay + 1; ++day) {
        const bool listed = dates.contains(daynumbers::toDate(day).toString(Qt::ISODate));
        QCOMPARE(ssim::operatesOn(legs.first(), day), listed);
        // The window keeps its two end days. Of the dates 4, 16 and 18 June in the row of every
        // second week it leaves the 16th, and for the period in 2024 it leaves none.
        QCOMPARE(inJune.contains(day),
                 listed && day >= dayOf("2025-06-05") && day <= dayOf("2025-06-16"));
    }
}

void TestSsim::legFields()
{
    // Every field a pairing needs, read from its columns; a date variation
    // of A puts the departure a day before the flight's date.
    const QList<SsimLeg> legs = legsOf(file({
        header(),
        carrier('L', "XX"),
        Leg("XX", 7)
            .suffix('A')
            .itinerary(12)
            .sequence(3)
            .service('F')
            .from("AAA", "2330", "-0500")
            .to("XXX", "0610", "+0100")
            .aircraft("77W")
            .onward("YY", 1234, '2')
            .shifts('A', '0'),
    }));
    // The leg passes the check that it lands after it leaves only because the offsets are counted
    // in: 23:30 the day before at -0500 is 04:30 UTC, and 06:10 at +0100 is 05:10 UTC.
    QCOMPARE(legs.size(), 1);
    const SsimLeg &leg = legs.first();
    // Lines count from 1 and include the header and the carrier record.
    QCOMPARE(leg.line, 3);
    // The number stands right-justified in four columns; the text drops the blanks and joins the
    // suffix to the digits.
    QCOMPARE(leg.flightText(), QStringLiteral("XX 7A"));
    QCOMPARE(leg.itinerary, 12);
    QCOMPARE(leg.legSequence, 3);
    QCOMPARE(leg.serviceType, QChar(u'F'));
    QCOMPARE(leg.departureStation, QStringLiteral("AAA"));
    QCOMPARE(leg.arrivalStation, QStringLiteral("XXX"));
    // Minutes count from midnight of the flight's date, and a time on the day before is negative:
    // -1440 + 1410 = -30. The carrier's times are local, so the offset of -0500 does not enter
    // here.
    QCOMPARE(leg.departureMinute, -24 * 60 + 23 * 60 + 30);
    // The variation '0' puts the arrival on the flight's own date, 370 minutes after its midnight.
    QCOMPARE(leg.arrivalMinute, 6 * 60 + 10);
    QCOMPARE(leg.aircraftType, QStringLiteral("77W"));
    QCOMPARE(leg.onwardAirline, QStringLiteral("YY"));
    QCOMPARE(leg.onwardNumber, 1234);
    QCOMPARE(leg.layoverDays, 2);
}

void TestSsim::rotations_data()
{
    // The number of days paired in one pass. The result may not depend on it, so all rows share
    // the same expected visits.
    QTest::addColumn<int>("windowDays");
    // Pairing a few days at a time finds what pairing the whole file does.
    QTest::newRow("one day at a time") << 1;
    QTest::newRow("two days") << 2;
    QTest::newRow("a month") << 31;
}

void TestSsim::rotations()
{
    QFETCH(int, windowDays);
    VisitOptions options = at(QStringLiteral("XXX"));
    options.windowDays = windowDays;
    SeasonSummary summary;
    // The list stands in parentheses because the macro would otherwise split it at its commas. The
    // visits come in the order of their gate-in, not in that of the file, where XX 52 is first.
    // With a window of one day the visit of XX 51/52 reaches into the next pass, which must not
    // give XX 52 of 3 June again as a lone departure.
    QCOMPARE(visitsOf(rotationsFile(), options, &summary),
             (QStringList{
                 "06-02 06:00 06-02 07:00 XX 52 lone departure 320",
                 "06-02 10:00 06-02 11:00 XX 41 through 320",
                 "06-02 22:00 06-03 07:00 XX 51/52 onward 320",
                 "06-03 22:00 06-03 23:00 XX 51 lone arrival 320",
             }));
    // Counts leg records and not the dates they fly: XX 51 and XX 52 run on two days each and
    // count once each.
    QCOMPARE(summary.legs, 4);
    QCOMPARE(summary.through, 1);
    QCOMPARE(summary.onward, 1);
    QCOMPARE(summary.loneArrivals, 1);
    QCOMPARE(summary.loneDepartures, 1);
    // The sum of the four kinds above.
    QCOMPARE(summary.visits(), 4);
    QCOMPARE(summary.firstDay, dayOf("2025-06-02"));
    QCOMPARE(summary.lastDay, dayOf("2025-06-03"));

    // Progress runs to its end over every pass; a sink's no stops the
    // reading without a fault.
    QByteArray data = rotationsFile();
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    qint64 done = 0;
    qint64 total = 0;
    int handedOut = 0;
    SsimFault fault;
    // The sink takes the first visit and says no to the second. The reading then returns false,
    // just as it does for a bad file.
    QVERIFY(!ssim::readVisits(
        buffer, options, [&](const GateVisit &) { return ++handedOut < 2; }, summary, fault,
        [&](qint64 d, qint64 t) {
            // QVERIFY returns from the lambda and not from the test, which works because the
            // lambda returns nothing. The failure is still recorded. Progress may never run
            // backwards, not even from one pass to the next.
            QVERIFY(d >= done && d <= t);
            done = d;
            total = t;
        }));
    // No third visit is offered once the sink has said no.
    QCOMPARE(handedOut, 2);
    // The empty reason is how a caller tells its own stop from a refused file.
    QVERIFY(fault.reason.isEmpty());
    // The stopped reading left the buffer wherever it was, so it is set back to the start before
    // it is used again.
    QVERIFY(buffer.seek(0));
    QVERIFY(ssim::readVisits(
        buffer, options, [](const GateVisit &) { return true; }, summary, fault,
        [&](qint64 d, qint64 t) {
            done = d;
            total = t;
        }));
    QCOMPARE(done, total);
    // The total is counted in bytes over all passes. The file is read through at least twice,
    // since every line is checked before the first visit is handed out, and each pass adds the
    // whole size of the file.
    QVERIFY(total >= 2 * data.size() && total % data.size() == 0);

    // A longer stay for the lone ones; another station sees other visits.
    options.stayMinutes = 90;
    // The stay of a lone departure is counted back from its time: 07:00 less 90 minutes is 05:30.
    QCOMPARE(visitsOf(rotationsFile(), options).first(),
             QStringLiteral("06-02 05:30 06-02 07:00 XX 52 lone departure 320"));
    // The station is matched whatever its case. Seen from AAA the same legs change their roles:
    // the onward flight of XX 51 belongs to its arrival at XXX, so here XX 51 is a lone departure,
    // and XX 52, which names no onward flight, a lone arrival.
    options.station = QStringLiteral("aaa");
    QCOMPARE(visitsOf(rotationsFile(), options),
             (QStringList{
                 "06-02 06:30 06-02 08:00 XX 41 lone departure 320",
                 "06-02 09:00 06-02 10:30 XX 52 lone arrival 320",
                 "06-02 18:30 06-02 20:00 XX 51 lone departure 320",
                 "06-03 09:00 06-03 10:30 XX 52 lone arrival 320",
                 "06-03 18:30 06-03 20:00 XX 51 lone departure 320",
             }));
}

void TestSsim::utcAgainstLocal()
{
    // The same two flights, once in local times and once in UTC: XX 61
    // lands after local midnight, a day after its date, and leaves as XX 62.
    // In UTC it lands the evening before, so its layover counts a day.
    const QByteArray local = file({
        header(),
        carrier('L', "XX"),
        Leg("XX", 61)
            .period("02JUN25", "02JUN25")
            .from("AAA", "2200", "+0100")
            .to("XXX", "0130", "+0200")
            .shifts(' ', '1')
            .onward("XX", 62, '0'),
        Leg("XX", 62)
            .period("03JUN25", "03JUN25")
            .from("XXX", "0600", "+0200")
            .to("AAA", "0700", "+0100"),
    });
    // Each local time less its offset: 22:00 at +0100 is 21:00, and 01:30 at +0200 is 23:30 of the
    // day before, so the arrival needs no date variation. XX 62 leaves at 04:00 UTC on 3 June, a
    // UTC day after that landing, which turns the layover from 0 into 1.
    const QByteArray utc = file({
        header(),
        carrier('U', "XX"),
        Leg("XX", 61)
            .period("02JUN25", "02JUN25")
            .from("AAA", "2100", "+0100")
            .to("XXX", "2330", "+0200")
            .onward("XX", 62, '1'),
        Leg("XX", 62)
            .period("03JUN25", "03JUN25")
            .from("XXX", "0400", "+0200")
            .to("AAA", "0600", "+0100"),
    });
    const QStringList expected{"06-03 01:30 06-03 06:00 XX 61/62 onward 320"};
    QCOMPARE(visitsOf(local, at(QStringLiteral("XXX"))), expected);
    QCOMPARE(visitsOf(utc, at(QStringLiteral("XXX"))), expected);

    // In UTC the days of operation are UTC days: a flight of Mondays at
    // 23:30 UTC is at the gate on Tuesdays in local time.
    const QByteArray mondays = file({
        header(),
        carrier('U', "XX"),
        Leg("XX", 71).days("1").from("AAA", "2200", "+0100").to("XXX", "2330", "+0200"),
    });
    VisitOptions options = at(QStringLiteral("XXX"));
    // The days asked are local ones. The landings on Mondays 2 and 9 June at 23:30 UTC are 01:30
    // on the 3rd and the 10th; the next one falls on the 17th, past the last day asked.
    options.from = dayOf("2025-06-01");
    options.to = dayOf("2025-06-12");
    QCOMPARE(visitsOf(mondays, options),
             (QStringList{"06-03 01:30 06-03 02:30 XX 71 lone arrival 320",
                          "06-10 01:30 06-10 02:30 XX 71 lone arrival 320"}));
}

void TestSsim::legsLeftOut()
{
    // Legs of other stations, and services that carry nobody, are counted
    // and give no visit; cargo does.
    const QByteArray data = file({
        header(),
        carrier('L', "XX"),
        Leg("XX", 1).period("02JUN25", "02JUN25").from("BBB", "0800").to("CCC", "0900"),
        Leg("XX", 2)
            .period("02JUN25", "02JUN25")
            .service('P')
            .from("AAA", "0800")
            .to("XXX", "0900"),
        Leg("XX", 3)
            .period("02JUN25", "02JUN25")
            .service('F')
            .from("AAA", "1000")
            .to("XXX", "1100"),
        Leg("XX", 4)
            .period("02JUN25", "02JUN25")
            .service('T')
            .from("XXX", "1200")
            .to("AAA", "1300"),
        trailer("XX"),
    });
    SeasonSummary summary;
    QCOMPARE(visitsOf(data, at(QStringLiteral("XXX")), &summary),
             QStringList{"06-02 11:00 06-02 12:00 XX 3 lone arrival 320"});
    // Every leg read is accounted for: one of other stations, two of the services P and T, and XX
    // 3, which gives the visit.
    QCOMPARE(summary.legs, 4);
    QCOMPARE(summary.otherStationLegs, 1);
    QCOMPARE(summary.nonTrafficLegs, 2);
    QCOMPARE(summary.visits(), 1);

    // A station with no leg at all: nothing, and no days.
    QVERIFY(visitsOf(data, at(QStringLiteral("ZZZ")), &summary).isEmpty());
    // The services P and T count here too: a leg that does not touch the station is one of other
    // stations, whatever it carries.
    QCOMPARE(summary.otherStationLegs, 4);
    // With no visit there is no first day, and the empty optional says so where a day number of 0
    // could be mistaken for a date.
    QVERIFY(!summary.firstDay.has_value());
}

void TestSsim::trafficKinds()
{
    const QByteArray data = file({
        header(),
        carrier('L', "XX"),
        Leg("XX", 41).period("02JUN25", "02JUN25").from("AAA", "0800").to("XXX", "1000"),
        Leg("XX", 41)
            .period("02JUN25", "02JUN25")
            .sequence(2)
            .from("XXX", "1100")
            .to("BBB", "1300"),
        Leg("XX", 43).period("02JUN25", "02JUN25").from("XXX", "1500").to("AAA", "1600"),
    });
    VisitOptions options = at(QStringLiteral("XXX"));
    // Without a set of domestic stations no kind is given, so the texts end at the aircraft.
    QCOMPARE(visitsOf(data, options),
             (QStringList{"06-02 10:00 06-02 11:00 XX 41 through 320",
                          "06-02 14:00 06-02 15:00 XX 43 lone departure 320"}));
    // The names in the set are matched without regard to case or blanks around them: "aaa " stands
    // for AAA. BBB is not in the set, so the through flight comes in as D and goes out as I.
    options.domestic = QSet<QString>{QStringLiteral("aaa "), QStringLiteral("XXX")};
    QCOMPARE(visitsOf(data, options),
             (QStringList{"06-02 10:00 06-02 11:00 XX 41 through 320 D/I",
                          "06-02 14:00 06-02 15:00 XX 43 lone departure 320 /D"}));
}

void TestSsim::daysAsked()
{
    // Only visits whose gate-in falls on the days asked; a rotation that
    // starts on the last day asked is kept whole.
    const QByteArray data = file({
        header(),
        carrier('L', "XX"),
        Leg("XX", 51).from("AAA", "2000").to("XXX", "2200").onward("XX", 52, '1'),
        Leg("XX", 52).from("XXX", "0700").to("AAA", "0900"),
    });
    VisitOptions options = at(QStringLiteral("XXX"));
    options.from = dayOf("2025-06-10");
    options.to = dayOf("2025-06-11");
    options.windowDays = 1;
    SeasonSummary summary;
    // The rotation that arrives on 9 June and leaves on the 10th is left out whole: its departure
    // must not turn up as a lone one on the first day asked. The arrival of the 11th finds its
    // departure on the 12th, although that day lies past the days asked.
    QCOMPARE(visitsOf(data, options, &summary),
             (QStringList{"06-10 22:00 06-11 07:00 XX 51/52 onward 320",
                          "06-11 22:00 06-12 07:00 XX 51/52 onward 320"}));
    QCOMPARE(summary.firstDay, dayOf("2025-06-10"));
    // Days are counted by the gate-in, so the last day is the 11th although that visit ends on the
    // 12th.
    QCOMPARE(summary.lastDay, dayOf("2025-06-11"));
}

void TestSsim::departureNamedTwice()
{
    // Two arrivals name XX 12 as their onward flight: the aircraft that
    // came last leaves on it, the other stays alone. A flight's own next
    // leg goes before any onward flight that names it.
    const QByteArray data = file({
        header(),
        carrier('L', "XX"),
        Leg("XX", 11)
            .period("02JUN25", "02JUN25")
            .from("AAA", "0700")
            .to("XXX", "0800")
            .onward("XX", 12),
        Leg("XX", 13)
            .period("02JUN25", "02JUN25")
            .from("AAA", "0800")
            .to("XXX", "0900")
            .onward("XX", 12),
        Leg("XX", 12).period("02JUN25", "02JUN25").from("XXX", "1000").to("AAA", "1100"),
        Leg("XX", 21).period("02JUN25", "02JUN25").from("AAA", "1100").to("XXX", "1200"),
        Leg("XX", 21)
            .period("02JUN25", "02JUN25")
            .sequence(2)
            .from("XXX", "1400")
            .to("BBB", "1500"),
        Leg("YY", 5)
            .period("02JUN25", "02JUN25")
            .from("CCC", "1200")
            .to("XXX", "1300")
            .onward("XX", 21),
        // An onward flight that leaves before the arrival lands is no rotation.
        Leg("XX", 31)
            .period("02JUN25", "02JUN25")
            .from("AAA", "1700")
            .to("XXX", "1800")
            .onward("XX", 32),
        Leg("XX", 32).period("02JUN25", "02JUN25").from("XXX", "1730").to("AAA", "1830"),
    });
    // The onward flights here leave the layover blank, which pairs them on the day of the arrival.
    // XX 12 leaves at 10:00 and goes to XX 13, in at 09:00, and not to XX 11, in at 08:00. XX 32
    // comes before XX 31 because its lone stay begins at 16:30, an hour before it leaves.
    QCOMPARE(visitsOf(data, at(QStringLiteral("XXX"))),
             (QStringList{
                 "06-02 08:00 06-02 09:00 XX 11 lone arrival 320",
                 "06-02 09:00 06-02 10:00 XX 13/12 onward 320",
                 "06-02 12:00 06-02 14:00 XX 21 through 320",
                 "06-02 13:00 06-02 14:00 YY 5 lone arrival 320",
                 "06-02 16:30 06-02 17:30 XX 32 lone departure 320",
                 "06-02 18:00 06-02 19:00 XX 31 lone arrival 320",
             }));

    // A stay of no minutes, or of more than a day, is refused.
    for (int stay : {0, 24 * 60 + 1}) {
        QByteArray copy = data;
        QBuffer buffer(&copy);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        VisitOptions options = at(QStringLiteral("XXX"));
        // 0 and 1441 lie just outside the two ends of the allowed range.
        options.stayMinutes = stay;
        SeasonSummary summary;
        SsimFault fault;
        QVERIFY(!ssim::readVisits(
            buffer, options, [](const GateVisit &) { return true; }, summary, fault));
        // A refused option is reported through the same fault as a bad line, although the file
        // itself is sound.
        QCOMPARE(fault.reason, QStringLiteral("a lone flight's stay must be 1 to 1440 minutes"));
    }
}

void TestSsim::visitText_data()
{
    QTest::addColumn<QString>("airline");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("onwardAirline");
    QTest::addColumn<int>("onwardNumber");
    QTest::addColumn<QString>("text");

    // An empty airline and the number 0 stand for no onward flight.
    QTest::newRow("alone") << "XX" << 41 << "" << 0 << "XX 41";
    QTest::newRow("the same number") << "XX" << 41 << "XX" << 41 << "XX 41";
    QTest::newRow("an onward number") << "XX" << 41 << "XX" << 42 << "XX 41/42";
    // "XX 1234/567" has 11 characters, one too many; without the space it has exactly ten.
    QTest::newRow("the space left out") << "XX" << 1234 << "XX" << 567 << "XX1234/567";
    // The full text would have 13 characters, and 12 without its space. Leaving out the digits 123
    // that both numbers begin with brings it to ten with the space kept.
    QTest::newRow("shared digits left out") << "XXX" << 1234 << "XXX" << 1235 << "XXX 1234/5";
    QTest::newRow("no shared digits, no space") << "XXX" << 123 << "XXX" << 456 << "XXX123/456";
    QTest::newRow("another airline") << "XX" << 41 << "YY" << 7 << "XX 41/YY7";
    // Even without its space "XXX1234/YYY5678" has 15 characters, so the onward flight is dropped
    // whole and the space stays.
    QTest::newRow("no room for the onward flight") << "XXX" << 1234 << "YYY" << 5678 << "XXX 1234";
}

void TestSsim::visitText()
{
    QFETCH(QString, airline);
    QFETCH(int, number);
    QFETCH(QString, onwardAirline);
    QFETCH(int, onwardNumber);
    QFETCH(QString, text);
    const QString got = ssim::visitText(airline, number, onwardAirline, onwardNumber);
    QCOMPARE(got, text);
    // Ten characters is the limit that all the shortening serves, so it is checked for each row
    // besides the text itself.
    QVERIFY(got.size() <= 10);
}

void TestSsim::badLines_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    // The bad record comes on line 8: after the header and its padding, the
    // carrier and one sound leg.
    auto withLeg = [](const Record &bad) {
        return file({header(), carrier('L', "XX"),
                     Leg("XX", 1).from("AAA", "0800").to("XXX", "0900"), bad, trailer("XX")},
                    true);
    };
    // Makes a fresh sound leg for each row, so that one change is the only thing wrong with it.
    auto leg = [] { return Leg("XX", 41).from("AAA", "0800").to("XXX", "0900"); };

    // file() writes its serial number only into records of exactly 200 characters, so this one
    // keeps its wrong length. Many rows below give just a part of the reason, which is searched
    // for and not compared whole.
    QTest::newRow("a short line") << withLeg(leg().resized(199)) << 8
                                  << "the line has 199 characters; every line of a schedule "
                                     "file has 200";
    QTest::newRow("a very long line")
        << withLeg(leg().resized(100000)) << 8 << "the line has 100000 characters";
    QTest::newRow("an unknown record type")
        << withLeg(Record('7')) << 8 << "the record type \"7\" in column 1 is none of 1 to 5";
    // Padding is a line of zeros throughout. With other digits in it the line is taken for a
    // record, and 0 is no record type.
    QTest::newRow("a line of zeros and a digit")
        << withLeg(Record('0').put(2, QByteArray(199, '0')).put(100, "1")) << 8
        << "the record type \"0\"";
    QTest::newRow("an unknown month")
        << withLeg(leg().period("01JUX25", "30JUN25")) << 8
        << "the period's first day 01JUX25 has an unknown month \"JUX\"";
    QTest::newRow("a day the month has not") << withLeg(leg().period("01JUN25", "31JUN25")) << 8
                                             << "the period's last day 31JUN25 is not a date";
    QTest::newRow("a period that ends before it starts")
        << withLeg(leg().period("10JUN25", "01JUN25")) << 8
        << "the period ends on 01JUN25, before it starts on 10JUN25";
    // from() writes the time into both the passenger and the aircraft columns; the reason names
    // the passenger's, which are the ones at columns 40 to 43.
    QTest::newRow("a time of 2460") << withLeg(leg().from("AAA", "2460")) << 8
                                    << "the passenger departure time \"2460\" (columns 40 to 43) "
                                       "is not a time of day";
    QTest::newRow("a departure at 2400")
        << withLeg(leg().from("AAA", "2400")) << 8 << "is not a time of day";
    QTest::newRow("a letter in a time")
        << withLeg(leg().to("XXX", "09O0")) << 8 << "the aircraft arrival time \"09O0\"";
    // The 4 stands at position 5. The reason shows the field at its full seven characters, blanks
    // included.
    QTest::newRow("a day in the wrong place")
        << withLeg(leg().days("1 3 4")) << 8
        << "the days of operation \"1 3 4  \" hold 4 at position 5; position n may hold only "
           "the digit n or a blank";
    QTest::newRow("a day that is no digit")
        << withLeg(leg().days("12x")) << 8 << "hold x at position 3";
    QTest::newRow("no day") << withLeg(leg().days("")) << 8
                            << "the days of operation (columns 29 to 35) name no day";
    QTest::newRow("a frequency rate of 3")
        << withLeg(leg().put(36, "3")) << 8 << "the frequency rate \"3\" (column 36)";
    QTest::newRow("a flight number with a letter")
        << withLeg(leg().put(6, "4X1 ")) << 8 << "the flight number \"4X1 \"";
    QTest::newRow("no leg sequence number")
        << withLeg(leg().put(12, "  ")) << 8 << "the leg sequence number \"  \"";
    QTest::newRow("no service type")
        << withLeg(leg().put(14, " ")) << 8 << "the service type (column 14) is blank";
    QTest::newRow("no arrival station")
        << withLeg(leg().put(55, "   ")) << 8 << "the arrival station (columns 55 to 57) is blank";
    QTest::newRow("an offset without its sign") << withLeg(leg().from("AAA", "0800", "02000")) << 8
                                                << "the departure station's UTC offset \"02000\"";
    QTest::newRow("a date variation of 3")
        << withLeg(leg().shifts(' ', '3')) << 8 << "the date variation \"3\" (column 194)";
    QTest::newRow("a layover that is no number")
        << withLeg(leg().onward("XX", 42, 'X')) << 8 << "the aircraft's layover \"X\" (column 145)";
    // Both offsets are +0000, so the times are compared as they stand; without a date variation
    // 09:00 lies an hour before 10:00 of the same day.
    QTest::newRow("a leg that lands before it leaves")
        << withLeg(leg().from("AAA", "1000").to("XXX", "0900")) << 8
        << "the leg lands before it leaves (departure 1000, arrival 0900, in UTC)";
    QTest::newRow("a time mode other than U or L")
        << file({header(), carrier('X', "XX"), leg()}) << 2 << "gives the time mode \"X\"";
    QTest::newRow("a leg before any carrier")
        << file({header(), leg()}) << 2 << "a flight leg comes before any carrier record";
    // The carrier record is put together by hand because carrier() fills in both dates. Here its
    // last day stays blank, and the open period has nothing to end on.
    QTest::newRow("an open period the carrier does not end")
        << file({header(), Record('2').put(2, "L").put(3, "XX "),
                 leg().period("01JUN25", "00XXX00")})
        << 3 << "the period has no last day (00XXX00)";
}

void TestSsim::badLines()
{
    QFETCH(QByteArray, data);
    QFETCH(int, line);
    QFETCH(QString, reason);

    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    int handedOut = 0;
    SeasonSummary summary;
    SsimFault fault;
    QVERIFY(!ssim::readVisits(
        buffer, at(QStringLiteral("XXX")),
        [&](const GateVisit &) {
            // The sink asks for more each time, so a false result can only come from a refusal and
            // not from a stop.
            ++handedOut;
            return true;
        },
        summary, fault));
    QCOMPARE(fault.line, line);
    // QFAIL prints the whole reason, which a plain QVERIFY on contains() would not show.
    if (!fault.reason.contains(reason))
        QFAIL(qPrintable(QStringLiteral("the reason reads: ") + fault.reason));
    // The file is refused before any visit, even of the sound leg before.
    QCOMPARE(handedOut, 0);
    // The text for the user keeps the file's name and drops its folders.
    QCOMPARE(ssim::faultText(QStringLiteral("/tmp/season.ssim"), fault),
             QStringLiteral("season.ssim, line %1: %2").arg(line).arg(fault.reason));
}

void TestSsim::airlineFile()
{
    // Several carriers, one in UTC, each block of five lines padded with
    // zeros, segment data between the legs, CR LF line ends, and a last
    // line break missing.
    Record segment('4');
    // A record of type 4 gives no leg, but its line still counts.
    segment.put(2, " XX   410101J").put(29, "AAAXXX");
    QByteArray data = file(
        {
            header(),
            carrier('L', "XX", "30MAR25", "25OCT25"),
            Leg("XX", 41).days("1 3 5").from("AAA", "0800", "+0100").to("XXX", "1000", "+0200"),
            segment,
            Leg("XX", 41)
                .days("1 3 5")
                .sequence(2)
                .from("XXX", "1045", "+0200")
                .to("BBB", "1230", "+0300"),
            Leg("XX", 51)
                .from("AAA", "2100", "+0100")
                .to("XXX", "2330", "+0200")
                .onward("XX", 52, '1'),
            trailer("XX"),
            carrier('U', "YY", "30MAR25", "25OCT25"),
            Leg("YY", 8)
                .period("02JUN25", "08JUN25")
                .from("XXX", "0500", "+0200")
                .to("CCC", "0700"),
            Leg("YY", 7)
                .period("02JUN25", "08JUN25")
                .from("CCC", "1900")
                .to("XXX", "2100", "+0200")
                .aircraft("32N")
                .onward("YY", 8, '1'),
            Leg("YY", 9)
                .service('P')
                .period("02JUN25", "08JUN25")
                .from("CCC", "1900")
                .to("XXX", "2100", "+0200"),
            trailer("YY"),
            carrier('L', "ZZ", "30MAR25", "25OCT25"),
            Leg("ZZ", 100).from("BBB", "0600").to("CCC", "0800"),
            trailer("ZZ"),
        },
        true);
    // The line ends are changed before the last one is cut, so that the two characters chopped
    // below are exactly CR and LF. The other way round a zero of the last padding line would go
    // too, leaving it with 199 characters.
    data.replace("\n", "\r\n");
    data.chop(2);

    VisitOptions options = at(QStringLiteral("XXX"));
    options.from = dayOf("2025-06-02");
    options.to = dayOf("2025-06-04");
    options.domestic = QSet<QString>{QStringLiteral("XXX"), QStringLiteral("AAA")};
    SeasonSummary summary;
    // XX 52 is not in the file, so each XX 51 stays alone, and its hour from 23:30 ends on the
    // next day. YY 7 lands at 21:00 UTC, 23:00 local, and YY 8 leaves at 05:00 UTC, 07:00 local.
    // Their shared visit shows 32N, the aircraft of the arriving leg, where YY 8 by itself has
    // 320.
    QCOMPARE(visitsOf(data, options, &summary),
             (QStringList{
                 // YY 8 leaves on Monday morning; no YY 7 came the night before.
                 "06-02 06:00 06-02 07:00 YY 8 lone departure 320 /I",
                 "06-02 10:00 06-02 10:45 XX 41 through 320 D/I",
                 "06-02 23:00 06-03 07:00 YY 7/8 onward 32N I/I",
                 "06-02 23:30 06-03 00:30 XX 51 lone arrival 320 D/",
                 "06-03 23:00 06-04 07:00 YY 7/8 onward 32N I/I",
                 "06-03 23:30 06-04 00:30 XX 51 lone arrival 320 D/",
                 "06-04 10:00 06-04 10:45 XX 41 through 320 D/I",
                 "06-04 23:00 06-05 07:00 YY 7/8 onward 32N I/I",
                 "06-04 23:30 06-05 00:30 XX 51 lone arrival 320 D/",
             }));
    // The legs are counted over the whole file, the segment record left out, while the visits
    // below count for the three days asked: 2 + 3 + 3 + 1 are the nine listed above.
    QCOMPARE(summary.legs, 7);
    QCOMPARE(summary.otherStationLegs, 1);
    QCOMPARE(summary.firstDay, dayOf("2025-06-02"));
    QCOMPARE(summary.lastDay, dayOf("2025-06-04"));
    QCOMPARE(summary.nonTrafficLegs, 1);
    QCOMPARE(summary.through, 2);
    QCOMPARE(summary.onward, 3);
    QCOMPARE(summary.loneArrivals, 3);
    QCOMPARE(summary.loneDepartures, 1);

    // The reader hands out each leg as it comes to it: the first after the
    // header's block and the carrier, the file read no further.
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    SsimReader reader(buffer);
    SsimLeg leg;
    QVERIFY(reader.next(leg));
    QCOMPARE(leg.line, 7);
    QCOMPARE(reader.lines(), 7);
    // Each line is 200 characters with its CR and LF. A reader that fetched ahead and counted it
    // would give more than 1414 here.
    QCOMPARE(reader.bytesRead(), 7 * 202);
    int legs = 1;
    while (reader.next(leg))
        ++legs;
    // The last line has no line break, and that is an ordinary end of the file and no fault.
    QVERIFY(!reader.failed());
    QCOMPARE(legs, 7);
    // The bytes counted must be those really there, two fewer than 25 full lines of 202, so that
    // progress ends exactly at the file's size.
    QCOMPARE(reader.bytesRead(), data.size());
}

// Reading season files needs no event loop, so the tests run without an application object. The
// moc file is included below because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_APPLESS_MAIN(TestSsim)
#include "tst_ssim.moc"
