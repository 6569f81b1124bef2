// The gate and flight files read and written without a plan: every bad
// line refused with its number and reason, everything a line may hold read
// as meant and written back the same.

#include "planfiles/csv.h"
#include "planfiles/planfiles.h"
#include "texts/daynumbers.h"

#include <QtTest>

namespace {

const QByteArray kGateHeader =
    "terminal,gate,min_size,max_size,arrivals,departures,buffer,contact\n";
const QByteArray kFlightHeader =
    "flight,day,in,out,out_day,aircraft,size,arrival,departure,notes,terminal,gate\n";

int june(int day)
{
    return daynumbers::fromDate(QDate(2025, 6, day));
}

} // namespace

class TestPlanFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void csvRecords_data();
    void csvRecords();
    void gatesRead();
    void flightsRead();
    void badGateLines_data();
    void badGateLines();
    void badFlightLines_data();
    void badFlightLines();
    void kindOfFile_data();
    void kindOfFile();
    void writtenFilesReadBack();
    void loadNamesTheFile();
};

void TestPlanFiles::csvRecords_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QList<QStringList>>("records");
    using L = QList<QStringList>;
    QTest::newRow("CRLF and LF") << QByteArray("a,b\r\nc,d\ne,f") << QList<int>{1, 2, 3}
                                 << L{{"a", "b"}, {"c", "d"}, {"e", "f"}};
    QTest::newRow("byte-order mark, blank lines skipped")
        << QByteArray("\xEF\xBB\xBF"
                      "a,b\n\n\r\nc,d\n\n")
        << QList<int>{1, 4} << L{{"a", "b"}, {"c", "d"}};
    QTest::newRow("quoted commas, quotes and line breaks count their lines")
        << QByteArray("\"x,1\",\"say \"\"hi\"\"\"\n\"two\nlines\",\"\"\nlast,\n")
        << QList<int>{1, 2, 4} << L{{"x,1", "say \"hi\""}, {"two\nlines", ""}, {"last", ""}};
    QTest::newRow("blanks kept, UTF-8 read")
        << QByteArray(" a , \xC3\xA9t\xC3\xA9 ") << QList<int>{1} << L{{" a ", " \u00e9t\u00e9 "}};
}

void TestPlanFiles::csvRecords()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<int>, lines);
    QFETCH(QList<QStringList>, records);
    QList<csv::Record> read;
    int faultLine = 0;
    QString reason;
    QVERIFY2(csv::read(text, read, faultLine, reason), qPrintable(reason));
    QCOMPARE(read.size(), records.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        QCOMPARE(read.at(i).line, lines.at(i));
        QCOMPARE(read.at(i).fields, records.at(i));
    }
}

void TestPlanFiles::gatesRead()
{
    // Columns in another order, one the program does not know, and a
    // header in capitals.
    const QByteArray text = "GATE,Terminal,contact,buffer,max_size,min_size,arrivals,remark\r\n"
                            "A01,T1,yes,10,c,,id,first\r\n"
                            "A02,,no,,,,,\r\n"
                            "\"B 1\",\"T, two\",,0,F,D,i,\r\n";
    QList<GateLine> gates;
    LineFault fault;
    QVERIFY2(planfiles::readGates(text, gates, fault), qPrintable(fault.reason));
    QCOMPARE(gates.size(), 3);
    QCOMPARE(gates.at(0).line, 2);
    QCOMPARE(gates.at(0).terminal, QStringLiteral("T1"));
    QCOMPARE(gates.at(0).gate, QStringLiteral("A01"));
    GateRules first;
    first.maxSize = QStringLiteral("C");
    first.arrivals = QStringLiteral("DI");
    first.bufferMinutes = 10;
    first.contact = true;
    QCOMPARE(gates.at(0).rules, first);
    GateRules second;
    second.contact = false;
    QCOMPARE(gates.at(1).rules, second);
    QVERIFY(gates.at(1).terminal.isEmpty());
    QCOMPARE(gates.at(2).terminal, QStringLiteral("T, two"));
    QCOMPARE(gates.at(2).rules.minSize, QStringLiteral("D"));
    QCOMPARE(gates.at(2).rules.arrivals, QStringLiteral("I"));
    QCOMPARE(gates.at(2).rules.bufferMinutes, 0);
    QVERIFY(!gates.at(2).rules.contact);
}

void TestPlanFiles::flightsRead()
{
    // Only the four columns a flight needs, then the rest.
    QList<FlightLine> flights;
    LineFault fault;
    QVERIFY2(
        planfiles::readFlights("flight,day,in,out\nAB1,2025-06-15,9:05,24:00\n", flights, fault),
        qPrintable(fault.reason));
    QCOMPARE(flights.size(), 1);
    QCOMPARE(flights.at(0).in, 9 * 60 + 5);
    QCOMPARE(flights.at(0).out, 24 * 60);
    QCOMPARE(flights.at(0).outDay, june(15));
    QVERIFY(!flights.at(0).placed());

    const QByteArray text =
        kFlightHeader.trimmed() + ",bar_in,bar_out\n" +
        "KL 1234,2025-06-15,23:00,01:30,2025-06-16,b77w,,i,d,\" late, \"\"VIP\"\"\n"
        "two lines \",,,,\n"
        "SK1,2025-06-15,10:00,11:00,,A320,c,D,D,,T1,A01,10:15,11:20\n";
    QVERIFY2(planfiles::readFlights(text, flights, fault), qPrintable(fault.reason));
    QCOMPARE(flights.size(), 2);
    const FlightLine &late = flights.at(0);
    QCOMPARE(late.flight, QStringLiteral("KL 1234"));
    QCOMPARE(late.day, june(15));
    QCOMPARE(late.outDay, june(16));
    QCOMPARE(late.out, 90);
    QCOMPARE(late.aircraft, QStringLiteral("b77w"));
    QCOMPARE(late.arrival, QStringLiteral("I"));
    QCOMPARE(late.notes, QStringLiteral(" late, \"VIP\"\ntwo lines "));
    const FlightLine &placed = flights.at(1);
    QCOMPARE(placed.line, 4);
    QCOMPARE(placed.size, QStringLiteral("C"));
    QVERIFY(placed.placed());
    QCOMPARE(placed.barStart(), 10 * 60 + 15);
    QCOMPARE(placed.barEnd(), 11 * 60 + 20);
}

void TestPlanFiles::badGateLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty file") << QByteArray() << 1 << "the file is empty";
    QTest::newRow("no gate column")
        << QByteArray("terminal,name\nT1,A01\n") << 1 << "the header names no column \"gate\"";
    QTest::newRow("column twice") << QByteArray("gate,Gate\nA01,A02\n") << 1
                                  << "the column \"gate\" is named twice";
    QTest::newRow("fields short of the header")
        << QByteArray(kGateHeader + "T1,A01,,C,DI,DI,10,yes\nT1,A02,,C\n") << 3
        << "the line has 4 fields where the header has 8";
    QTest::newRow("blank gate") << QByteArray(kGateHeader + "T1, ,,,,,,\n") << 2
                                << "the gate's name is blank";
    QTest::newRow("size not A-F") << QByteArray(kGateHeader + "T1,A01,,G,,,,\n") << 2
                                  << "max_size \"G\" is not a code letter from A to F";
    QTest::newRow("smallest above largest")
        << QByteArray(kGateHeader + "T1,A01,E,C,,,,\n") << 2
        << "the smallest size E is larger than the largest size C";
    QTest::newRow("bad kinds") << QByteArray(kGateHeader + "T1,A01,,,DX,,,\n") << 2
                               << "arrivals \"DX\" is not D (domestic), I (international) or DI";
    QTest::newRow("negative buffer") << QByteArray(kGateHeader + "T1,A01,,,,,-5,\n") << 2
                                     << "buffer \"-5\" is not a whole number of minutes";
    QTest::newRow("buffer in hours") << QByteArray(kGateHeader + "T1,A01,,,,,1.5,\n") << 2
                                     << "buffer \"1.5\" is not a whole number of minutes";
    QTest::newRow("contact maybe") << QByteArray(kGateHeader + "T1,A01,,,,,,maybe\n") << 2
                                   << "contact \"maybe\" is not yes or no";
    QTest::newRow("same gate, other case")
        << QByteArray(kGateHeader + "T1,A01,,,,,,\nT2,A01,,,,,,\nt1,a01,,,,,,\n") << 4
        << "gate A01 is given twice: first on line 2";
    QTest::newRow("quote left open")
        << QByteArray(kGateHeader + "T1,A01,,,,,,\n\"T1,A02,,,,,,\nT1,A03,,,,,,\n") << 3
        << "a quoted field is not closed";
    QTest::newRow("quote inside a field") << QByteArray(kGateHeader + "T1,A\"01,,,,,,\n") << 2
                                          << "a quote stands inside a field that is not quoted";
    QTest::newRow("text after closing quote")
        << QByteArray(kGateHeader + "T1,\"A01\"x,,,,,,\n") << 2
        << "a quoted field goes on after its closing quote";
    QTest::newRow("not UTF-8") << QByteArray(kGateHeader + "T1,A01,,,,,,\nT1,A\xE9,,,,,,\n") << 3
                               << "the line is not UTF-8 text";
}

void TestPlanFiles::badGateLines()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, reason);
    QList<GateLine> gates{GateLine{}};
    LineFault fault;
    QVERIFY(!planfiles::readGates(text, gates, fault));
    QCOMPARE(fault.line, line);
    QVERIFY2(fault.reason.startsWith(reason), qPrintable(fault.reason));
    QVERIFY(gates.isEmpty());
}

void TestPlanFiles::badFlightLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("reason");
    // Each a second line after a good one.
    QTest::newRow("blank flight") << QByteArray(",2025-06-15,09:00,10:00,,,,,,,,")
                                  << "the flight is blank";
    QTest::newRow("eleven characters") << QByteArray("ABCDEFGHIJK,2025-06-15,09:00,10:00,,,,,,,,")
                                       << "the flight \"ABCDEFGHIJK\" is longer than 10 characters";
    QTest::newRow("day as written in words")
        << QByteArray("XY1,15/06/2025,09:00,10:00,,,,,,,,")
        << "day \"15/06/2025\" is not a date given as YYYY-MM-DD";
    QTest::newRow("no such day") << QByteArray("XY1,2025-02-30,09:00,10:00,,,,,,,,")
                                 << "day \"2025-02-30\" is not a date";
    QTest::newRow("hour 25") << QByteArray("XY1,2025-06-15,25:00,26:00,,,,,,,,")
                             << "in \"25:00\" is not a time given as HH:MM from 00:00 to 23:59";
    QTest::newRow("arrival at midnight's end")
        << QByteArray("XY1,2025-06-15,24:00,24:00,,,,,,,,") << "in \"24:00\" is not a time";
    QTest::newRow("one-digit minute")
        << QByteArray("XY1,2025-06-15,09:5,10:00,,,,,,,,") << "in \"09:5\" is not a time";
    QTest::newRow("blank departure") << QByteArray("XY1,2025-06-15,09:00,,,,,,,,,")
                                     << "out \"\" is not a time given as HH:MM from 00:00 to 24:00";
    QTest::newRow("departure before arrival")
        << QByteArray("XY1,2025-06-15,10:00,09:59,,,,,,,,")
        << "departure before arrival: it leaves at 09:59 and arrives at 10:00";
    QTest::newRow("departure at arrival")
        << QByteArray("XY1,2025-06-15,10:00,10:00,,,,,,,,") << "departure before arrival";
    QTest::newRow("departure day before arrival")
        << QByteArray("XY1,2025-06-15,10:00,11:00,2025-06-14,,,,,,,")
        << "departure before arrival: it leaves on 2025-06-14, the day before";
    QTest::newRow("size G") << QByteArray("XY1,2025-06-15,09:00,10:00,,B77W,G,,,,,")
                            << "size \"G\" is not a code letter from A to F";
    QTest::newRow("kind DI on a flight")
        << QByteArray("XY1,2025-06-15,09:00,10:00,,,,DI,,,,")
        << "arrival \"DI\" is not D (domestic) or I (international)";
    QTest::newRow("terminal without gate") << QByteArray("XY1,2025-06-15,09:00,10:00,,,,,,,T1,")
                                           << "it names terminal \"T1\" but no gate";
    QTest::newRow("stay past midnight on a gate")
        << QByteArray("XY1,2025-06-15,23:00,01:00,2025-06-16,,,,,,T1,A01")
        << "it stays past midnight (it leaves on 2025-06-16), so it cannot be placed on gate A01";
    QTest::newRow("same flight, day and arrival")
        << QByteArray("AB1,2025-06-15,09:00,11:00,,,,,,,,")
        << "AB1 arriving on 2025-06-15 at 09:00 "
           "is given twice: first on line 2";
}

void TestPlanFiles::badFlightLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, reason);
    // The same flight arriving at another time, or on another day, is
    // another flight.
    const QByteArray text = kFlightHeader + "AB1,2025-06-15,09:00,10:00,,,,,,,,\n" +
                            "AB1,2025-06-15,09:01,10:00,,,,,,,,\n" +
                            "AB1,2025-06-16,09:00,10:00,,,,,,,,\n" + line + "\n";
    QList<FlightLine> flights;
    LineFault fault;
    QVERIFY(!planfiles::readFlights(text, flights, fault));
    QCOMPARE(fault.line, 5);
    QVERIFY2(fault.reason.startsWith(reason), qPrintable(fault.reason));
}

void TestPlanFiles::kindOfFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    QTest::newRow("gates") << kGateHeader << int(planfiles::Kind::Gates);
    // A flight file names a gate column too.
    QTest::newRow("flights") << kFlightHeader << int(planfiles::Kind::Flights);
    QTest::newRow("neither") << QByteArray("a,b\n1,2\n") << int(planfiles::Kind::Unknown);
    QTest::newRow("empty") << QByteArray() << int(planfiles::Kind::Unknown);
}

void TestPlanFiles::kindOfFile()
{
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QCOMPARE(int(planfiles::kindOf(text)), kind);
}

void TestPlanFiles::writtenFilesReadBack()
{
    GateRules rules;
    rules.minSize = QStringLiteral("D");
    rules.maxSize = QStringLiteral("F");
    rules.arrivals = QStringLiteral("I");
    rules.departures = QStringLiteral("DI");
    rules.bufferMinutes = 15;
    rules.contact = false;
    const QList<GateLine> gates = {
        GateLine{2, QStringLiteral("Terminal \"A\", north"), QStringLiteral("A01"), rules},
        GateLine{3, QString(), QStringLiteral(" R 7"), GateRules{}},
    };
    QList<GateLine> gatesRead;
    LineFault fault;
    QVERIFY2(planfiles::readGates(planfiles::writeGates(gates), gatesRead, fault),
             qPrintable(fault.reason));
    // Names lose the blanks at their ends, as they do when typed.
    QList<GateLine> expected = gates;
    expected[1].gate = QStringLiteral("R 7");
    QCOMPARE(gatesRead, expected);

    FlightLine late;
    late.line = 2;
    late.flight = QStringLiteral("KL 1234");
    late.day = june(15);
    late.in = 23 * 60;
    late.outDay = june(16);
    late.out = 30;
    late.aircraft = QStringLiteral("B77W");
    late.arrival = QStringLiteral("I");
    late.departure = QStringLiteral("D");
    late.notes = QStringLiteral("  gate 4, \"VIP\"\r\nwheelchair \u00e9 ");
    FlightLine placed;
    placed.line = 4; // the notes above take two lines
    placed.flight = QStringLiteral("SK1");
    placed.day = june(15);
    placed.in = 0;
    placed.outDay = june(15);
    placed.out = 24 * 60;
    placed.size = QStringLiteral("C");
    placed.terminal = QStringLiteral("T1");
    placed.gate = QStringLiteral("A01");
    placed.barIn = 60;
    placed.barOut = 120;
    const QList<FlightLine> flights = {late, placed};
    QList<FlightLine> flightsRead;
    QVERIFY2(planfiles::readFlights(planfiles::writeFlights(flights), flightsRead, fault),
             qPrintable(fault.reason));
    QCOMPARE(flightsRead, flights);
}

void TestPlanFiles::loadNamesTheFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString flights = dir.filePath(QStringLiteral("day.csv"));
    QFile file(flights);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kFlightHeader + "XY1,2025-06-15,09:00,10:00,,,,,,,T1,A01\n");
    file.close();
    QList<GateLine> gates;
    QString error;
    // A flight file holds a gate column, and is no gate file for it.
    QVERIFY(!planfiles::loadGates(flights, gates, error));
    QVERIFY2(error.contains(QStringLiteral("is a flight file")), qPrintable(error));
    QVERIFY(!planfiles::loadGates(dir.filePath(QStringLiteral("none.csv")), gates, error));
    QVERIFY2(error.contains(QStringLiteral("none.csv: cannot read it")), qPrintable(error));
    QList<FlightLine> lines;
    QVERIFY2(planfiles::loadFlights(flights, lines, error), qPrintable(error));
    QCOMPARE(lines.size(), 1);
}

QTEST_GUILESS_MAIN(TestPlanFiles)
#include "tst_planfiles.moc"
