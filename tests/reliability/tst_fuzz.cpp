// Damaged data: the sample database changed at random in its content (NULLs,
// text where numbers belong, times and days out of every range, duplicate
// and missing gates, bars naming what does not exist, huge texts, broken
// tables) and in its bytes. For every case the program starts, connects or
// reports the damaged plan plainly, loads every day of its list, shows every
// tip and the list, and never crashes or trips the sanitizers.
//
// On a server plan the same changes come from another client (as psql or a
// script would make them): whatever the server's types and guards let
// through. Changed bytes belong to the file alone.
//
// Each case is printed before it runs, so a crash names it; --only N tells
// case N in full, ready to be kept in fuzz_corpus/ as a .sql file (SQL, plus
// "-- flip <offset> <xor>" lines for changed bytes).

#include "db/database.h"
#include "db/schedulestore.h"
#include "mainwindowfixture.h"
#include "orvalis/orvalis.h"
#include "runoptions.h"
#include "serverplan.h"
#include "testplan.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHelpEvent>
#include <QListWidget>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <random>

namespace {

struct FuzzCase
{
    QStringList statements;
    QList<QPair<qint64, int>> flips; // offset, xor mask
    QString summary;

    QString script() const
    {
        QString text = statements.join(QStringLiteral(";\n"));
        if (!text.isEmpty())
            text += QStringLiteral(";\n");
        for (const auto &flip : flips)
            text += QStringLiteral("-- flip %1 %2\n").arg(flip.first).arg(flip.second);
        return text;
    }

    static FuzzCase fromScript(const QString &text)
    {
        FuzzCase c;
        static const QRegularExpression flipLine(QStringLiteral("^-- flip (\\d+) (\\d+)$"),
                                                 QRegularExpression::MultilineOption);
        auto it = flipLine.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            c.flips.append({m.captured(1).toLongLong(), m.captured(2).toInt()});
        }
        QString sql = text;
        sql.remove(flipLine);
        for (const QString &statement : sql.split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
            if (!statement.trimmed().isEmpty() &&
                !statement.trimmed().startsWith(QLatin1String("--")))
                c.statements.append(statement.trimmed());
        return c;
    }
};

struct Column
{
    const char *table;
    const char *name;
};

const Column kColumns[] = {
    {"System", "FirstRun"},
    {"System", "FirstRunDateInteger"},
    {"Flights", "FlightID"},
    {"Flights", "FlightDescription"},
    {"Flights", "FlightNotes"},
    {"Flights", "FlightGateInDate"},
    {"Flights", "FlightGateInTime"},
    {"Flights", "FlightGateOutDate"},
    {"Flights", "FlightGateOutTime"},
    {"Flights", "FlightTimebarID"},
    {"Gates", "GateID"},
    {"Gates", "GateTerminal"},
    {"Gates", "GateDescription"},
    {"TimeBars", "TimeBarID"},
    {"TimeBars", "FlightID"},
    {"TimeBars", "GateID"},
    {"TimeBars", "TimeBarStartDate"},
    {"TimeBars", "TimebarStartTime"},
    {"TimeBars", "TimebarEndDate"},
    {"TimeBars", "TimebarEndTime"},
};

// Values that do not belong: every kind a damaged or foreign file may hold.
const char *const kOddValues[] = {
    // nothing, and text where numbers belong
    "NULL", "''", "'abc'", "' 12'", "'12abc'", "'1e10'", "'-'", "'0x1F'", "X'00FF10'",
    "'x' || char(0) || 'y'",
    // minutes beyond 16 bits, negative, fractional
    "1440", "32767", "32768", "40000", "65535", "65536", "65896", "-1", "-360", "-32769", "0.5",
    "1439.9", "-0.0",
    // 32 and 64 bits
    "2147483647", "-2147483648", "2147483648", "-2147483649", "4294967296", "9223372036854775807",
    "-9223372036854775808", "1e300", "-1e300", "9e999", "-9e999",
    // days far in the past and the future
    "-693594", "-700000", "-1000000000", "2958465", "2958466", "3000000", "100000000",
    // huge and strange texts
    "replace(hex(zeroblob(50000)), '00', 'W')", "replace(hex(zeroblob(200)), '00', 'ä🛫')",
    "char(10, 13, 9, 8206, 8238) || 'EK 1'", "'%s%n%d'", "'<b>x</b>&amp;'",
    "replace(hex(zeroblob(20000)), '00', char(10))"};

// The sample's days before the first start moves them.
constexpr int kSampleFirstDay = 46363;

class Generator
{
public:
    explicit Generator(quint64 seed)
        : m_random(seed)
    {
    }

    FuzzCase next()
    {
        FuzzCase c;
        const int changes = pick(1, 4);
        for (int i = 0; i < changes; ++i)
            mutate(c);
        if (pick(0, 5) == 0)
            flipBytes(c);
        return c;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int percent) { return pick(0, 99) < percent; }
    template <typename T, std::size_t N> const T &any(const T (&items)[N])
    {
        return items[pick(0, int(N) - 1)];
    }

    // Some rows, chosen by the seed rather than by SQLite's own random().
    QString someRows()
    {
        switch (pick(0, 3)) {
        case 0:
            return QString(); // all
        case 1:
            return QStringLiteral(" WHERE rowid = %1").arg(pick(1, 120));
        default: {
            const int m = pick(2, 9);
            return QStringLiteral(" WHERE (rowid * %1) % %2 = %3")
                .arg(pick(1, 97))
                .arg(m)
                .arg(pick(0, m - 1));
        }
        }
    }

    void add(FuzzCase &c, const QString &summary, const QString &sql)
    {
        c.statements.append(sql);
        c.summary += (c.summary.isEmpty() ? QString() : QStringLiteral("; ")) + summary;
    }

    // One change to the plan; the kind is chosen first, then each kind draws
    // its own values from the seed.
    void mutate(FuzzCase &c)
    {
        const int kind = pick(0, 99);
        if (kind < 45) {
            oddValueInColumn(c);
            return;
        }
        switch (kind % 11) {
        case 0:
            gatesMissing(c);
            break;
        case 1:
            duplicateGateIds(c);
            break;
        case 2:
            barsOnMissingGates(c);
            break;
        case 3:
            barsOfMissingFlights(c);
            break;
        case 4:
            flightsNamingMissingBars(c);
            break;
        case 5:
            barsPiledOnGate(c);
            break;
        case 6:
            oddSystemRow(c);
            break;
        case 7:
            columnRenamed(c);
            break;
        case 8:
            tableMissing(c);
            break;
        case 9:
            moreGates(c);
            break;
        default:
            dayMovedToOddDay(c);
            break;
        }
    }

    void oddValueInColumn(FuzzCase &c)
    {
        const Column &col = any(kColumns);
        const QString value = QString::fromUtf8(any(kOddValues));
        add(c, QStringLiteral("%1.%2 = %3").arg(col.table, col.name, value.left(20)),
            QStringLiteral("UPDATE %1 SET %2 = %3").arg(col.table, col.name, value) + someRows());
    }

    void gatesMissing(FuzzCase &c)
    {
        add(c, QStringLiteral("gates missing"), QStringLiteral("DELETE FROM Gates") + someRows());
    }

    // The key column loses its key, so ids can repeat.
    void duplicateGateIds(FuzzCase &c)
    {
        add(c, QStringLiteral("duplicate gate ids"),
            QStringLiteral("CREATE TABLE G2 AS SELECT * FROM Gates"));
        c.statements.append(QStringLiteral("DROP TABLE Gates"));
        c.statements.append(QStringLiteral("ALTER TABLE G2 RENAME TO Gates"));
        c.statements.append(QStringLiteral("INSERT INTO Gates SELECT GateID, GateTerminal, 'D' "
                                           "|| GateDescription FROM Gates") +
                            someRows());
    }

    void barsOnMissingGates(FuzzCase &c)
    {
        add(c, QStringLiteral("bars on missing gates"),
            QStringLiteral("UPDATE TimeBars SET GateID = GateID + %1").arg(pick(20, 100000)) +
                someRows());
    }

    void barsOfMissingFlights(FuzzCase &c)
    {
        add(c, QStringLiteral("bars of missing flights"),
            QStringLiteral("DELETE FROM Flights WHERE FlightTimebarID <> 0 AND (FlightID % %1) = 0")
                .arg(pick(1, 7)));
    }

    void flightsNamingMissingBars(FuzzCase &c)
    {
        add(c, QStringLiteral("flights naming missing bars"),
            QStringLiteral("UPDATE Flights SET FlightTimebarID = FlightTimebarID + %1")
                    .arg(pick(1, 100000)) +
                someRows());
    }

    void barsPiledOnGate(FuzzCase &c)
    {
        const int gate = pick(1, 21);
        const int copies = pick(2, 300);
        add(c, QStringLiteral("%1 bars piled on gate %2").arg(copies).arg(gate),
            QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                           "TimebarStartTime, TimebarEndDate, TimebarEndTime) SELECT "
                           "FlightID, %1, TimeBarStartDate, TimebarStartTime, TimebarEndDate, "
                           "TimebarEndTime FROM TimeBars LIMIT %2")
                .arg(gate)
                .arg(copies));
    }

    void oddSystemRow(FuzzCase &c)
    {
        if (chance(50)) {
            // Both branches of the start-up with a base day of any kind.
            const QString value = QString::fromUtf8(any(kOddValues));
            const int firstRun = pick(0, 1);
            add(c, QStringLiteral("first run %1 on day %2").arg(firstRun).arg(value.left(20)),
                QStringLiteral("UPDATE System SET FirstRun = %1, FirstRunDateInteger = %2")
                    .arg(firstRun)
                    .arg(value));
            return;
        }
        static const char *const system[] = {"DELETE FROM System",
                                             "INSERT INTO System VALUES (1, 0)",
                                             "INSERT INTO System VALUES (0, 2147483647)",
                                             "UPDATE System SET FirstRun = 0",
                                             "UPDATE System SET FirstRun = 'yes'",
                                             "DROP TABLE System"};
        const QString sql = QString::fromLatin1(any(system));
        add(c, sql, sql);
    }

    void columnRenamed(FuzzCase &c)
    {
        static const char *const columns[] = {"Flights RENAME COLUMN FlightNotes TO Notes",
                                              "Flights RENAME COLUMN FlightTimebarID TO Bar",
                                              "TimeBars RENAME COLUMN TimebarEndTime TO EndTime",
                                              "Gates RENAME COLUMN GateTerminal TO Terminal",
                                              "System RENAME COLUMN FirstRunDateInteger TO Day"};
        const QString sql = QStringLiteral("ALTER TABLE ") + QString::fromLatin1(any(columns));
        add(c, sql, sql);
    }

    void tableMissing(FuzzCase &c)
    {
        static const char *const tables[] = {"Flights", "Gates", "TimeBars"};
        const QString table = QString::fromLatin1(any(tables));
        add(c, QStringLiteral("no table ") + table, QStringLiteral("DROP TABLE ") + table);
    }

    void moreGates(FuzzCase &c)
    {
        const int gates = pick(50, 400);
        add(c, QStringLiteral("%1 more gates").arg(gates),
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < %1) INSERT INTO Gates (GateTerminal, GateDescription) "
                           "SELECT 'T' || (i % %2), 'G' || i FROM n")
                .arg(gates)
                .arg(pick(1, 60)));
    }

    // A day's flights and bars moved to one odd day, times kept.
    void dayMovedToOddDay(FuzzCase &c)
    {
        const QString day = QString::fromUtf8(any(kOddValues));
        const int from = kSampleFirstDay + pick(0, 13);
        add(c, QStringLiteral("day %1 moved to %2").arg(from).arg(day.left(20)),
            QStringLiteral("UPDATE TimeBars SET TimeBarStartDate = %1, TimebarEndDate = %1 "
                           "WHERE TimeBarStartDate = %2")
                .arg(day)
                .arg(from));
    }

    void flipBytes(FuzzCase &c)
    {
        const int flips = pick(1, 8);
        for (int i = 0; i < flips; ++i) {
            // Now and then the header, where the file says what it is.
            const qint64 offset = pick(0, 3) == 0 ? pick(0, 99) : pick(100, 400000);
            c.flips.append({offset, pick(1, 255)});
        }
        c.summary += QStringLiteral("; %1 bytes flipped").arg(flips);
    }

    std::mt19937_64 m_random;
};

bool applyCase(const FuzzCase &c, const QString &path)
{
    const QString name = QStringLiteral("fuzz-mutation");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            return false;
        for (const QString &statement : c.statements) {
            QSqlQuery q(db);
            q.exec(statement); // a change that does not apply is just skipped
        }
        db.close(); // also folds the journal back into the file
    }
    QSqlDatabase::removeDatabase(name);
    if (c.flips.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    for (const auto &flip : c.flips)
        if (!bytes.isEmpty())
            bytes[flip.first % bytes.size()] = char(bytes[flip.first % bytes.size()] ^ flip.second);
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

// A change written for the file, in the server's words where they differ;
// what has no such words is left for the server to refuse.
QString forServer(QString sql)
{
    static const QRegularExpression table(QStringLiteral("(?:UPDATE|FROM|INTO) (\\w+)"));
    static const QHash<QString, QString> keys = {
        {QStringLiteral("Flights"), QStringLiteral("FlightID")},
        {QStringLiteral("Gates"), QStringLiteral("GateID")},
        {QStringLiteral("TimeBars"), QStringLiteral("TimeBarID")},
        {QStringLiteral("System"), QStringLiteral("FirstRunDateInteger")}};
    const QString key = keys.value(table.match(sql).captured(1));
    if (!key.isEmpty())
        sql.replace(QStringLiteral("rowid"), key);
    static const QRegularExpression chars(QStringLiteral("char\\(([\\d, ]+)\\)"));
    for (auto m = chars.match(sql); m.hasMatch(); m = chars.match(sql)) {
        QStringList codes;
        for (const QString &code : m.captured(1).split(QLatin1Char(',')))
            codes.append(QStringLiteral("chr(%1)").arg(code.trimmed()));
        sql.replace(m.capturedStart(), m.capturedLength(),
                    QLatin1Char('(') + codes.join(QStringLiteral(" || ")) + QLatin1Char(')'));
    }
    static const QRegularExpression blob(QStringLiteral(
        "replace\\(hex\\(zeroblob\\((\\d+)\\)\\), '00', ('[^']*'|\\(chr\\(\\d+\\)\\))\\)"));
    sql.replace(blob, QStringLiteral("repeat(\\2, \\1)"));
    return sql;
}

// How many of the cases' changes a server let through, of those tried.
long long serverChangesTried = 0;
long long serverChangesApplied = 0;

// The sample with the case's changes: in the folder's file, or, given a
// server plan, copied there and changed by another client.
bool damage(const FuzzCase &c, TestFolder &folder, const ServerPlan *server)
{
    if (!folder.installSample())
        return false;
    if (!server)
        return applyCase(c, folder.databasePath());
    if (!server->isReady() || !engines::copy(folder.databasePath(), server->uri()))
        return false;
    Database db;
    if (!db.open(server->uri(), 5000))
        return false;
    for (const QString &statement : c.statements) {
        // One the server refuses is just skipped.
        ++serverChangesTried;
        serverChangesApplied += db.execDirect({forServer(statement)}) ? 1 : 0;
    }
    return true;
}

struct Tally
{
    long long cases = 0;
    long long connected = 0;
    long long refused = 0;
    long long daysLoaded = 0;
    long long tips = 0;
};

// The program on the damaged plan, through every day and every tip.
void runProgram(const FuzzCase &c, Tally &tally, bool server)
{
    const std::unique_ptr<ServerPlan> plan = server ? std::make_unique<ServerPlan>() : nullptr;
    MainWindowFixture f;
    QVERIFY(damage(c, f.folder, plan.get()));
    if (plan)
        f.serverUri = plan->uri();
    QVERIFY(f.start(false));
    ++tally.cases;
    if (!f.endRequests.isEmpty()) {
        // A plan it cannot use: said plainly, then the program ends.
        ++tally.refused;
        QVERIFY(f.boxes.count() >= 1);
        QVERIFY2(f.boxes.texts().last().contains(QLatin1String("Application is shutting down")),
                 qPrintable(f.boxes.texts().join(QLatin1Char('|'))));
        for (const QString &text : f.boxes.texts())
            QVERIFY(!text.trimmed().isEmpty());
        return;
    }
    ++tally.connected;
    frmMain &w = *f.window;
    Orvalis &o = w.Orvalis1();
    QComboBox &days = w.cbScheduleDate();
    QVERIFY(days.count() > 0);
    for (int d = 0; d < days.count(); ++d) {
        if (d > 0)
            days.setCurrentIndex(d); // a pick in the list loads the day
        ++tally.daysLoaded;
        for (int row = 0; row < o.itemCount(); ++row) {
            for (int bar = 0; bar < o.timeBarCount(row); ++bar) {
                const QRect r = o.barRect(row, bar);
                // On the first and the last day the tips are shown as the
                // mouse resting on a bar asks for them; on the others only
                // their texts are made.
                const bool shown = d == 0 || d == days.count() - 1;
                if (shown && r.isValid() && o.viewport()->rect().contains(r.center())) {
                    // The real tip, as the mouse resting on the bar asks for it.
                    QHelpEvent help(QEvent::ToolTip, r.center(),
                                    o.viewport()->mapToGlobal(r.center()));
                    QApplication::sendEvent(o.viewport(), &help);
                } else {
                    Q_EMIT o.TimeBarTipsRequest(0, row, bar);
                }
                (void)o.TipsText();
                ++tally.tips;
            }
        }
        for (int i = 0; i < w.listFlights().count(); ++i)
            (void)w.listFlights().item(i)->text();
        // Painting the list and the schedule as they stand.
        if (d == 0 || d == days.count() - 1)
            (void)w.grab();
    }
    for (const QString &text : f.boxes.texts())
        QVERIFY(!text.trimmed().isEmpty());
}

// The store's writes on damaged rows: refused or done, never a crash.
void runWrites(const FuzzCase &c, quint64 seed, bool server)
{
    TestFolder folder;
    const std::unique_ptr<ServerPlan> plan = server ? std::make_unique<ServerPlan>() : nullptr;
    QVERIFY(damage(c, folder, plan.get()));
    Database db;
    if (!db.open(plan ? plan->uri() : folder.databasePath(), 200))
        return;
    ScheduleStore store(db);
    std::mt19937_64 random(seed);
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int i = 0; i < 10; ++i) {
        const int day = kSampleFirstDay + 7 + pick(-2, 15);
        QList<DayBar> bars;
        QList<Flight> flights;
        store.barsOfDay(day, bars);
        store.unscheduledFlights(day, flights);
        int id = 0;
        if (!flights.isEmpty())
            store.placeFlight(Bar{.flightId = flights.first().flightId,
                                  .gateId = pick(1, 30),
                                  .startDay = day,
                                  .startTime = pick(0, 1500),
                                  .endDay = day,
                                  .endTime = pick(0, 1500)},
                              id);
        if (!bars.isEmpty()) {
            const Bar &bar = bars.at(pick(0, int(bars.size()) - 1)).bar;
            const int start = pick(0, 1400);
            store.moveBar(bar, bar.gateId, start, start + pick(5, 120));
            if (pick(0, 1) == 0)
                store.eraseBar(bar);
        }
        if (!flights.isEmpty())
            store.deleteFlight(flights.last().flightId);
    }
}

} // namespace

class TestFuzz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { engines::addEngineRows(); }
    void init() { engines::serverRow(); }
    void corpus_data();
    void corpus();
    void randomCases();
};

void TestFuzz::corpus_data()
{
    QTest::addColumn<QString>("file");
    const QDir dir(QStringLiteral(VELDOR_FUZZ_CORPUS));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << dir.filePath(file);
    if (files.isEmpty())
        QTest::newRow("none") << QString();
}

void TestFuzz::corpus()
{
    QFETCH(QString, file);
    if (file.isEmpty())
        return;
    QFile script(file);
    QVERIFY(script.open(QIODevice::ReadOnly));
    const FuzzCase c = FuzzCase::fromScript(QString::fromUtf8(script.readAll()));
    Tally tally;
    runProgram(c, tally, engines::serverRow());
    if (QTest::currentTestFailed())
        return;
    runWrites(c, 1, engines::serverRow());
}

void TestFuzz::randomCases()
{
    const RunOptions &options = runOptions();
    const bool server = engines::serverRow();
    Tally tally;
    const long long first = options.only > 0 ? options.only : 1;
    const long long last = options.only > 0 ? options.only : engines::count();
    for (long long n = first; n <= last; ++n) {
        // Each case from a seed of its own, so one case can be replayed alone.
        const quint64 caseSeed = options.seed * 1000003ULL + quint64(n);
        const FuzzCase c = Generator(caseSeed).next();
        std::printf("case %lld: %s\n", n, qPrintable(c.summary));
        if (options.only > 0)
            std::printf("%s", qPrintable(c.script()));
        std::fflush(stdout);
        runProgram(c, tally, server);
        if (QTest::currentTestFailed()) {
            std::printf("failed: seed %llu case %lld; its script:\n%s",
                        static_cast<unsigned long long>(options.seed), n, qPrintable(c.script()));
            return;
        }
        runWrites(c, caseSeed, server);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("fuzz cases tried: %lld (%lld connected, %lld refused plainly), days loaded: %lld, "
          "tips shown: %lld, crashes: 0",
          tally.cases, tally.connected, tally.refused, tally.daysLoaded, tally.tips);
    if (server)
        qInfo("changes the server let through: %lld of %lld", serverChangesApplied,
              serverChangesTried);
}

RELIABILITY_MAIN(TestFuzz, "VELDOR_SOAK_CASES", 200, 10)
#include "tst_fuzz.moc"
