// The plan session without any window: each request as the windows make it,
// on a fresh plan file and on a fresh plan on the test server, with what it
// stores, what it logs, and how its undo and redo leave the rows.

#include "db/changelog.h"
#include "db/database.h"
#include "db/historystore.h"
#include "db/planschema.h"
#include "db/schedulestore.h"
#include "foreignwritelock.h"
#include "serverplan.h"
#include "session/historyentry.h"
#include "session/plansession.h"
#include "testfolder.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

namespace {

// The seed statements write both days as literal 100 and 101, placedElsewhere writes 100, and the
// expected texts contain d100, so a change here must be made in all of them or the shown day no
// longer matches the plan.
constexpr int kDay = 100;
constexpr int kNextDay = 101;

// A flight of the plan as stored at the start of every test.
struct SeedFlight
{
    // Equals the key the plan gives the row, and is one more than the entry's index in kFlights;
    // seedFlight counts on both.
    int id;
    int inDay;
    int inTime;
    int outDay;
    int outTime;
};

// Flight 1 on gate G1 (bar 1), flights 2 and 3 unscheduled on the same day,
// flight 4 unscheduled on the next. Keys are left to the plan, so both
// engines number the rows 1, 2, … alike.
const SeedFlight kFlights[] = {{1, kDay, 480, kDay, 540},
                               {2, kDay, 600, kDay, 660},
                               {3, kDay, 700, kDay, 760},
                               {4, kNextDay, 600, kNextDay, 660}};

// The order of the rows decides their keys, and the tests name rows by key: G1 becomes gate 1, AB
// 1 flight 1. Flight 1 already points at bar 1 before that bar is inserted, which holds because
// the bar is the first in its table. A FlightTimebarID of 0 marks a flight without a bar. Days and
// times must agree with kFlights.
const QStringList kSeed = {
    QStringLiteral("INSERT INTO Gates (GateTerminal, GateDescription) VALUES ('T', 'G1')"),
    QStringLiteral("INSERT INTO Gates (GateTerminal, GateDescription) VALUES ('T', 'G2')"),
    QStringLiteral("INSERT INTO Flights (FlightDescription, FlightNotes, FlightGateInDate, "
                   "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightTimebarID) "
                   "VALUES ('AB 1', 'n1', 100, 480, 100, 540, 1), "
                   "('AB 2', NULL, 100, 600, 100, 660, 0), "
                   "('AB 3', NULL, 100, 700, 100, 760, 0), "
                   "('AB 4', NULL, 101, 600, 101, 660, 0)"),
    QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
                   "TimebarEndDate, TimebarEndTime) VALUES (1, 1, 100, 480, 100, 540)"),
};

// What other programs do meanwhile, as plain statements.
QString placedElsewhere(int flight, int gate, int start, int end)
{
    // The new bar's key is looked up through its flight, so the flight must have no other bar at
    // that moment; with two, the subquery would return two rows. The first arg fills %1 in all its
    // places. The bar lands on day 100 whatever the flight's own day, as with flight 4, which
    // belongs to day 101.
    return QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                          "TimebarStartTime, TimebarEndDate, TimebarEndTime) VALUES "
                          "(%1, %2, 100, %3, 100, %4); "
                          "UPDATE Flights SET FlightTimebarID = (SELECT TimeBarID FROM TimeBars "
                          "WHERE FlightID = %1) WHERE FlightID = %1")
        .arg(flight)
        .arg(gate)
        .arg(start)
        .arg(end);
}

QString erasedElsewhere(int flight)
{
    // Both sides of the link are taken back, the bar row and the flight's pointer to it, so the
    // flight reads like a seeded one that was never placed.
    return QStringLiteral("DELETE FROM TimeBars WHERE FlightID = %1; "
                          "UPDATE Flights SET FlightTimebarID = 0 WHERE FlightID = %1")
        .arg(flight);
}

// Text is quoted and numbers are not, so an empty text '' stays apart from NULL, and '100' from
// 100.
QString valueText(const QVariant &value)
{
    // Must come first: a null QVariant still carries its column's type, so a NULL text would
    // otherwise pass the next test and read as ''.
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QString)
        return u'\'' + value.toString() + u'\'';
    return value.toString();
}

// A record's column as valueText shows the column read straight from the
// plan.
QString valueText(const std::optional<QString> &value)
{
    return value ? u'\'' + *value + u'\'' : QStringLiteral("NULL");
}

QString valueText(std::optional<int> value)
{
    // A missing day or time reads NULL and not 0, which would be a value of its own.
    return value ? QString::number(*value) : QStringLiteral("NULL");
}

// One side of a logged change. Gate 2 with 600 and 660 gives "g2 600-660", times without a gate
// give "600-660" as for a flight added or deleted, and a side with nothing gives "_".
QString sideText(std::optional<int> gate, std::optional<int> start, std::optional<int> end)
{
    QStringList parts;
    if (gate)
        parts << QStringLiteral("g%1").arg(*gate);
    // One time alone is still shown, as "600-_", so a half-filled side differs from an empty one.
    if (start || end) {
        parts << QStringLiteral("%1-%2").arg(start ? QString::number(*start) : QStringLiteral("_"),
                                             end ? QString::number(*end) : QStringLiteral("_"));
    }
    return parts.isEmpty() ? QStringLiteral("_") : parts.join(u' ');
}

QString idText(QChar prefix, std::optional<int> id)
{
    return prefix + (id ? QString::number(*id) : QStringLiteral("_"));
}

// "placed: f2 b2 d100 _ > g2 600-660"
QString logText(const Change &c)
{
    // The five texts go into a single arg call, which fills the markers in one pass; a percent
    // sign in one text is then not taken for a marker of the next.
    return QStringLiteral("%1 %2 %3 %4 > %5")
        .arg(idText(u'f', c.flightId), idText(u'b', c.timeBarId), idText(u'd', c.day),
             sideText(c.oldGateId, c.oldStartTime, c.oldEndTime),
             sideText(c.newGateId, c.newStartTime, c.newEndTime));
}

// A bar with its flight as one text, for example "b2 f2 g2 100 600 100 660 'AB 2' linked". A row
// that does not exist reads "none", so the empty before side of a placement equals a bar that is
// not stored.
QString recordText(const std::optional<BarWithFlight> &stored)
{
    if (!stored)
        return QStringLiteral("none");
    const Bar &bar = stored->bar;
    // The numbers fill %1 to %7 one by one; description and link mark follow together in the last
    // call, so nothing is replaced inside the description afterwards. A NULL description reads
    // like an empty one here.
    return QStringLiteral("b%1 f%2 g%3 %4 %5 %6 %7 '%8'%9")
        .arg(bar.timeBarId)
        .arg(bar.flightId)
        .arg(bar.gateId)
        .arg(bar.startDay)
        .arg(bar.startTime)
        .arg(bar.endDay)
        .arg(bar.endTime)
        .arg(stored->flight.description.value_or(QString()),
             stored->linked() ? QStringLiteral(" linked") : QString());
}

// Unlike the text of a bar, this one keeps NULL apart from empty. It leaves out the flight's
// pointer to its bar, which Plan::rows() shows.
QString recordText(const std::optional<Flight> &f)
{
    if (!f)
        return QStringLiteral("none");
    return QStringLiteral("f%1 %2 %3 %4 %5 %6 %7")
        .arg(f->flightId)
        .arg(valueText(f->description), valueText(f->notes), valueText(f->gateInDay),
             valueText(f->gateInTime), valueText(f->gateOutDay), valueText(f->gateOutTime));
}

// These words are what the result columns of the test tables hold. The switch has no default, so a
// compiler can warn when a new result is not handled; the empty text after it matches no expected
// result.
QString resultText(EditOutcome::Result result)
{
    using R = EditOutcome::Result;
    switch (result) {
    case R::Done:
        return QStringLiteral("done");
    case R::Conflict:
        return QStringLiteral("conflict");
    case R::FlightTaken:
        return QStringLiteral("flight taken");
    case R::Missing:
        return QStringLiteral("missing");
    case R::Changed:
        return QStringLiteral("changed");
    case R::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

// What the rows of a diff look like to the table: "-row" left, "+row" came.
QStringList difference(const QStringList &before, const QStringList &after)
{
    // Rows that left come first in their old order, then the rows that came, and the expected
    // lists must follow that order. A changed row appears twice: erasing bar 1 gives -f1 with b1,
    // -b1, then +f1 with b0. Comparing by content is enough because each row text contains its
    // key.
    QStringList out;
    for (const QString &row : before) {
        if (!after.contains(row))
            out << u'-' + row;
    }
    for (const QString &row : after) {
        if (!before.contains(row))
            out << u'+' + row;
    }
    return out;
}

// The session's plan, on a file or a server, seeded as above; `other` is
// another program on the same plan, which also reads everything back.
struct Plan
{
    // The order of the members matters. HistoryStore and ChangeLog are built on `other`, which
    // must exist before them, and destruction runs backwards: the session goes first, then the
    // connections, and the server plan and folder they were opened on go last.
    TestFolder folder;
    std::unique_ptr<ServerPlan> server;
    QString target;
    Database db;
    // Opened separately from the session's connection, so what it reads back is what the session
    // has committed, not what is merely pending there.
    Database other;
    HistoryStore otherRows{other};
    ChangeLog otherLog{other};
    std::unique_ptr<PlanSession> session;
    // Set as the last step of the constructor. While it is false the session may be null, so a
    // test has to check it before using the session.
    bool ready = false;

    // Builds the plan in a fixed order: the schema, the seed rows through `other`, the session's
    // own connection, the session, then its shown day. A step that fails returns early and leaves
    // ready false, as a constructor here has no result to hand back.
    explicit Plan(bool onServer)
    {
        if (onServer) {
            server = std::make_unique<ServerPlan>();
            if (!server->isReady())
                return;
            target = server->uri();
            // This connection is only for creating the schema and ends with the block, before the
            // two lasting ones are opened.
            Database setup;
            if (!setup.open(target) || !planschema::create(setup)) {
                qWarning("no plan on the server: %s", qPrintable(setup.lastErrorText()));
                return;
            }
        } else {
            target = folder.databasePath();
            // The schema has to be there before the System row can be inserted; the || stops at
            // the first step that fails.
            if (!folder.installEmptySchema() ||
                !folder.runSql(QStringLiteral(
                    "INSERT INTO System (FirstRun, FirstRunDateInteger) VALUES (0, 100);")))
                return;
        }
        // Evaluated from left to right, so the session's connection is opened only once the seed
        // rows are stored.
        if (!other.open(target) || !other.execDirect(kSeed) || !db.open(target)) {
            qWarning("the plan was not set up: %s", qPrintable(other.lastErrorText()));
            return;
        }
        session = std::make_unique<PlanSession>(db);
        // The requests take their day from the shown day, so it has to be set before any of them
        // is made.
        session->showDay(kDay);
        ready = true;
    }

    // Another program's statements, separated by semicolons, in one go.
    bool meanwhile(const QString &sql)
    {
        // Table rows in which nothing happens meanwhile pass an empty text, which counts as
        // success without starting a transaction.
        if (sql.isEmpty())
            return true;
        // The statements run as one transaction, so a bar never stands without its flight's
        // pointer to it. The text of placedElsewhere becomes BEGIN, INSERT, UPDATE, COMMIT.
        QStringList statements = {QStringLiteral("BEGIN")};
        // The text is cut at each semicolon, even one inside a quoted value, so the statements
        // passed in must not contain one there.
        for (const QString &s : sql.split(u';', Qt::SkipEmptyParts))
            statements << s.trimmed();
        statements << QStringLiteral("COMMIT");
        if (other.execDirect(statements))
            return true;
        qWarning("%s: %s", qPrintable(sql), qPrintable(other.lastErrorText()));
        // Ends the transaction that failed. Left open, it would make PostgreSQL refuse the later
        // reads on this connection, and could keep SQLite's lock against the session.
        other.execDirect({QStringLiteral("ROLLBACK")});
        return false;
    }

    // Every flight and bar, keys and NULLs included, one text a row.
    QStringList rows()
    {
        // Flights come first, then bars, each ordered by key, so two readings can be compared as
        // lists and the tables can state their expected rows in a known order. A query that fails
        // adds its error as a row, which puts the message into the compared lists.
        QStringList out;
        const auto read = [&](const QString &sql, const QString &format) {
            QSqlQuery q;
            if (!other.exec(q, sql)) {
                out << QStringLiteral("unreadable: ") + other.lastErrorText();
                return;
            }
            while (q.next()) {
                QString row = format;
                // Each arg call fills the lowest marker still open, so the columns go in from left
                // to right and the SELECT must name them in the order of the format.
                for (int i = 0; i < q.record().count(); ++i)
                    row = row.arg(valueText(q.value(i)));
                out << row;
            }
        };
        // The last column, after the b, is the flight's pointer to its bar: b0 without one, b2
        // once bar 2 is placed.
        read(QStringLiteral("SELECT FlightID, FlightDescription, FlightNotes, FlightGateInDate, "
                            "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, "
                            "FlightTimebarID FROM Flights ORDER BY FlightID"),
             QStringLiteral("f%1 %2 %3 %4 %5 %6 %7 b%8"));
        read(QStringLiteral("SELECT TimeBarID, FlightID, GateID, TimeBarStartDate, "
                            "TimebarStartTime, TimebarEndDate, TimebarEndTime FROM TimeBars "
                            "ORDER BY TimeBarID"),
             QStringLiteral("b%1 f%2 g%3 %4 %5 %6 %7"));
        return out;
    }

    // The change log, oldest first, as "kind: …".
    QStringList log()
    {
        // The tests pick out what a single call logged with mid() from the earlier size, which
        // works because new entries stand at the end of this list.
        QList<LoggedChange> entries;
        if (!otherLog.read(std::nullopt, entries))
            return {QStringLiteral("unreadable: ") + other.lastErrorText()};
        QStringList out;
        for (const LoggedChange &entry : entries)
            out << entry.kind + QStringLiteral(": ") + logText(entry.change);
        return out;
    }

    // Where a side of the outcome's changes differs from the rows stored
    // now; empty when each changed row stands as that side says.
    QString differsFromStored(const QList<StoredChange> &changes, bool afterSide)
    {
        // Each changed row is read again by its key through `other` and compared as text with the
        // chosen side. After a request the after side has to match, after its undo the before
        // side. For an undone placement both texts are "none", as the bar had no before side and
        // is gone again.
        QStringList out;
        for (const StoredChange &change : changes) {
            QString expected, stored;
            if (change.subject == StoredChange::Subject::Bar) {
                std::optional<BarWithFlight> now;
                otherRows.bar(change.id(), now);
                expected = recordText(afterSide ? change.barAfter : change.barBefore);
                stored = recordText(now);
            } else {
                std::optional<Flight> now;
                otherRows.flight(change.id(), now);
                expected = recordText(afterSide ? change.flightAfter : change.flightBefore);
                stored = recordText(now);
            }
            if (expected != stored)
                out << expected + QStringLiteral(" but stored ") + stored;
        }
        return out.join(u'\n');
    }
};

const SeedFlight &seedFlight(int id)
{
    // The id has to be one of the seeded keys 1 to 4, as it is not checked; id 1 is entry 0.
    return kFlights[id - 1];
}

// One request as the windows make it:
//   place FLIGHT GATE START END      (on the shown day)
//   move BAR GATE START END
//   erase BAR
//   add START END                    (flight 'ZZ 9' with notes 'n5' on the shown day)
//   delete FLIGHT
//   allocate FLIGHT GATE START END, FLIGHT GATE START END, …
EditOutcome perform(PlanSession &session, const QString &request)
{
    // Splits the verb from its numbers. "allocate 2 2 600 660, 3 2 700 760" gives the verb
    // "allocate" and the flat list 2, 2, 600, 660, 3, 2, 700, 760, since commas separate just as
    // spaces do. The branches index the list without checking, so a request must give all its
    // numbers.
    const QString verb = request.section(u' ', 0, 0);
    const QString rest = request.section(u' ', 1);
    QList<int> n;
    for (const QString &word :
         rest.split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts))
        n << word.toInt();
    // Taken from the session and not from kDay, so a request follows the last showDay().
    const int day = session.shownDay();
    // The bar is handed over without a key; the key of the stored row comes back in the outcome's
    // newId.
    if (verb == QLatin1String("place"))
        return session.placeFlight(Bar{.flightId = n[0],
                                       .gateId = n[1],
                                       .startDay = day,
                                       .startTime = n[2],
                                       .endDay = day,
                                       .endTime = n[3]});
    if (verb == QLatin1String("move"))
        return session.moveBar(n[0], n[1], n[2], n[3]);
    if (verb == QLatin1String("erase"))
        return session.eraseBar(n[0]);
    if (verb == QLatin1String("add"))
        return session.addFlight(Flight{.description = QStringLiteral("ZZ 9"),
                                        .notes = QStringLiteral("n5"),
                                        .gateInDay = day,
                                        .gateInTime = n[0],
                                        .gateOutDay = day,
                                        .gateOutTime = n[1]});
    if (verb == QLatin1String("delete"))
        return session.deleteFlight(n[0]);
    if (verb == QLatin1String("allocate")) {
        // The flights' days and times as the plan read them before anything
        // happened meanwhile.
        QList<BarWithFlight> bars;
        // Four numbers make one bar, and a group that is cut short at the end is left out. With
        // eight numbers i takes 0 and 4.
        for (qsizetype i = 0; i + 3 < n.size(); i += 4) {
            // The flight's side comes from the seed, not from the plan or from the bar's times.
            // When another program has set flight 3's start to 710, the 700 sent here no longer
            // fits the stored row, and that is what the session has to notice.
            const SeedFlight &f = seedFlight(n[i]);
            bars.append({Bar{.flightId = f.id,
                             .gateId = n[i + 1],
                             .startDay = day,
                             .startTime = n[i + 2],
                             .endDay = day,
                             .endTime = n[i + 3]},
                         Flight{.flightId = f.id,
                                .description = QStringLiteral("AB %1").arg(f.id),
                                .gateInDay = f.inDay,
                                .gateInTime = f.inTime,
                                .gateOutDay = f.outDay,
                                .gateOutTime = f.outTime}});
        }
        return session.applyAllocation(bars);
    }
    // Ends the whole test program, so a mistyped verb cannot pass for a refused request. qFatal
    // does not return, so no value is needed after it.
    qFatal("unknown request %s", qPrintable(request));
}

// A redo is logged as the change itself, marked as made again.
// A redo is logged as a redo, whatever made the change first (an
// allocation's bars too).
QStringList asRedone(const QStringList &log)
{
    // Turns the log of a request into the log its redo should leave: "placed (allocation): f2 …"
    // first becomes "placed: f2 …" and then "placed (redo): f2 …".
    QStringList out;
    for (QString entry : log) {
        entry.remove(QStringLiteral(" (allocation)"));
        // The first colon is the one that ends the kind, so the mark goes in just before it. The
        // loop variable is a copy, and the caller's list stays as it was.
        out << entry.replace(entry.indexOf(u':'), 1, QStringLiteral(" (redo):"));
    }
    return out;
}

// Row texts exactly as Plan::rows() writes them for the seeded plan; a change to its formats or to
// kSeed has to be repeated here. The tables put - or + in front.
const QString kFlight1 = QStringLiteral("f1 'AB 1' 'n1' 100 480 100 540 b1");
const QString kFlight1Unplaced = QStringLiteral("f1 'AB 1' 'n1' 100 480 100 540 b0");
const QString kFlight2 = QStringLiteral("f2 'AB 2' NULL 100 600 100 660 b0");
const QString kFlight3 = QStringLiteral("f3 'AB 3' NULL 100 700 100 760 b0");
const QString kBar1 = QStringLiteral("b1 f1 g1 100 480 100 540");

// Begins with a space because it is appended to the sentence that names the refused step. The redo
// cases spell out their own ending, as theirs names the redo list.
const QString kTakenOffUndo = QStringLiteral(
    " The step is taken off the undo list, and the day is shown again as it is stored now.");

} // namespace

// Runs each test function once on a file and once on a server. The global row says which, init()
// may skip it, and the function builds its own Plan from it, so no rows, keys or undo steps carry
// over between cases. The session under test works on one connection, while the plan's other
// connection plays the second program and reads the results back. The two table-driven tests take
// their cases from the matching _data functions.
class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void requests_data();
    void requests();
    void stepRefusedAfterOtherChanges_data();
    void stepRefusedAfterOtherChanges();
    void undoWaitsOutAnotherProgramsLock();
    void stepOfAnotherDayShowsItsDayFirst();
};

// Every test runs on a plan file and on a plan on the test server.
void TestSession::initTestCase_data()
{
    // The tests fetch this value by name and type through QFETCH_GLOBAL, so both must stay the
    // same there.
    QTest::addColumn<bool>("server");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

void TestSession::init()
{
    // Skipping here, before the test function runs, passes over just the server's turn; the file's
    // turn still runs in full.
    QFETCH_GLOBAL(bool, server);
    if (server && !ServerPlan::serverAvailable())
        QSKIP("no PostgreSQL server: run the tests through scripts/test.sh");
}

void TestSession::requests_data()
{
    // The values of each row below must follow the order of these columns. A row with an empty
    // step ends after the check of the refusal, so its undoLog is not looked at.
    QTest::addColumn<QString>("meanwhile"); // another program, before the request
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("rows"); // rows that left (-) and came (+)
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("step"); // the undo step's text; empty for none
    QTest::addColumn<QStringList>("undoLog");
    const QString conflict = QStringLiteral("Conflicts with another aircraft!");

    // The seed holds one bar, so the new one gets key 2. The flight's row changes as well, from b0
    // to b2, which is why three rows differ. The undo logs the same change with its two sides
    // exchanged.
    QTest::newRow("place onto a free gate")
        << ""
        << "place 2 2 600 660"
        << "done"
        << ""
        << QStringList{u'-' + kFlight2, "+f2 'AB 2' NULL 100 600 100 660 b2",
                       "+b2 f2 g2 100 600 100 660"}
        << QStringList{"placed: f2 b2 d100 _ > g2 600-660"} << "Placement of AB 2"
        << QStringList{"erased (undo): f2 b2 d100 g2 600-660 > _"};
    // Bar 1 ends at 540 and the new one starts at 540: sharing only the end point is no overlap.
    QTest::newRow("place touching a stored bar")
        << ""
        << "place 2 1 540 600"
        << "done"
        << ""
        << QStringList{u'-' + kFlight2, "+f2 'AB 2' NULL 100 600 100 660 b2",
                       "+b2 f2 g1 100 540 100 600"}
        << QStringList{"placed: f2 b2 d100 _ > g1 540-600"} << "Placement of AB 2"
        << QStringList{"erased (undo): f2 b2 d100 g1 540-600 > _"};
    // 500-560 shares 500-540 with bar 1, which is enough for a conflict.
    QTest::newRow("place overlapping a stored bar")
        << ""
        << "place 2 1 500 560"
        << "conflict" << conflict << QStringList{} << QStringList{} << "" << QStringList{};
    QTest::newRow("place overlapping a bar another program stored")
        << placedElsewhere(3, 2, 620, 700) << "place 2 2 600 660"
        << "conflict" << conflict << QStringList{} << QStringList{} << "" << QStringList{};
    // Gate 1 is free from 600 to 660, so the place is not the reason here: the flight already has
    // a bar on gate 2, and that is a result of its own.
    QTest::newRow("place a flight another program placed")
        << placedElsewhere(2, 2, 600, 660) << "place 2 1 600 660"
        << "flight taken"
        << "The flight has already been placed on a gate." << QStringList{} << QStringList{} << ""
        << QStringList{};

    QTest::newRow("place a flight another program deleted")
        << "DELETE FROM Flights WHERE FlightID = 2"
        << "place 2 1 600 660"
        << "missing"
        << "The flight is no longer in the database; it may have been deleted." << QStringList{}
        << QStringList{} << "" << QStringList{};

    // The new place 500-560 overlaps the bar's own old place 480-540, so a bar must not count as a
    // conflict with itself.
    QTest::newRow("move along the gate")
        << ""
        << "move 1 1 500 560"
        << "done"
        << "" << QStringList{u'-' + kBar1, "+b1 f1 g1 100 500 100 560"}
        << QStringList{"moved: f1 b1 d100 g1 480-540 > g1 500-560"} << "Move of AB 1"
        << QStringList{"moved (undo): f1 b1 d100 g1 500-560 > g1 480-540"};
    QTest::newRow("move to another gate")
        << ""
        << "move 1 2 480 540"
        << "done"
        << "" << QStringList{u'-' + kBar1, "+b1 f1 g2 100 480 100 540"}
        << QStringList{"moved: f1 b1 d100 g1 480-540 > g2 480-540"} << "Move of AB 1"
        << QStringList{"moved (undo): f1 b1 d100 g2 480-540 > g1 480-540"};
    // Gate and start stay and only the end goes from 540 to 600, so the step is called a resize,
    // while the log still says "moved".
    QTest::newRow("resize") << ""
                            << "move 1 1 480 600"
                            << "done"
                            << "" << QStringList{u'-' + kBar1, "+b1 f1 g1 100 480 100 600"}
                            << QStringList{"moved: f1 b1 d100 g1 480-540 > g1 480-600"}
                            << "Resize of AB 1"
                            << QStringList{"moved (undo): f1 b1 d100 g1 480-600 > g1 480-540"};
    QTest::newRow("move onto a bar another program stored")
        << placedElsewhere(2, 2, 600, 660) << "move 1 2 560 620"
        << "conflict" << conflict << QStringList{} << QStringList{} << "" << QStringList{};
    QTest::newRow("move a bar another program erased")
        << erasedElsewhere(1) << "move 1 1 500 560"
        << "missing"
        << "The bar is no longer in the database." << QStringList{} << QStringList{} << ""
        << QStringList{};

    QTest::newRow("erase") << ""
                           << "erase 1"
                           << "done"
                           << ""
                           << QStringList{u'-' + kFlight1, u'-' + kBar1, u'+' + kFlight1Unplaced}
                           << QStringList{"erased: f1 b1 d100 g1 480-540 > _"} << "Erase of AB 1"
                           << QStringList{"placed (undo): f1 b1 d100 _ > g1 480-540"};
    // The bar is already gone, so the request counts as done, yet nothing is written or logged and
    // no undo step is made. Moving such a bar is "missing" instead. A done outcome therefore does
    // not imply a step.
    QTest::newRow("erase a bar another program erased")
        << erasedElsewhere(1) << "erase 1"
        << "done"
        << "" << QStringList{} << QStringList{} << "" << QStringList{};

    // The four seeded flights make this one flight 5. A log entry of a flight has no bar and no
    // gate, hence b_ and bare times.
    QTest::newRow("add a flight") << ""
                                  << "add 610 670"
                                  << "done"
                                  << "" << QStringList{"+f5 'ZZ 9' 'n5' 100 610 100 670 b0"}
                                  << QStringList{"flight added: f5 b_ d100 _ > 610-670"}
                                  << "New Flight ZZ 9"
                                  << QStringList{"flight deleted (undo): f5 b_ d100 610-670 > _"};
    // The undo has to bring the flight back under its old key and with its notes still NULL, as
    // the test compares whole rows.
    QTest::newRow("delete a flight")
        << ""
        << "delete 2"
        << "done"
        << "" << QStringList{u'-' + kFlight2}
        << QStringList{"flight deleted: f2 b_ d100 600-660 > _"} << "Deletion of AB 2"
        << QStringList{"flight added (undo): f2 b_ d100 _ > 600-660"};
    QTest::newRow("delete a flight another program placed")
        << placedElsewhere(2, 2, 600, 660) << "delete 2"
        << "failed"
        << "The flight could not be deleted.\n\nThe flight has been placed on a gate meanwhile."
        << QStringList{} << QStringList{} << "" << QStringList{};
    QTest::newRow("delete a flight another program deleted")
        << "DELETE FROM Flights WHERE FlightID = 2"
        << "delete 2"
        << "done"
        << "" << QStringList{} << QStringList{} << "" << QStringList{};

    // Both bars make up one undo step. The undo takes them back in reverse, bar 3 before bar 2,
    // and its entries no longer carry the allocation mark.
    QTest::newRow("allocate two flights")
        << ""
        << "allocate 2 2 600 660, 3 2 700 760"
        << "done"
        << ""
        << QStringList{u'-' + kFlight2,
                       u'-' + kFlight3,
                       "+f2 'AB 2' NULL 100 600 100 660 b2",
                       "+f3 'AB 3' NULL 100 700 100 760 b3",
                       "+b2 f2 g2 100 600 100 660",
                       "+b3 f3 g2 100 700 100 760"}
        << QStringList{"placed (allocation): f2 b2 d100 _ > g2 600-660",
                       "placed (allocation): f3 b3 d100 _ > g2 700-760"}
        << "Allocation of 2 Flights"
        << QStringList{"erased (undo): f3 b3 d100 g2 700-760 > _",
                       "erased (undo): f2 b2 d100 g2 600-660 > _"};
    const QString proposalRefused = QStringLiteral(
        "The proposal was not stored: flight AB 3 or its gate was changed by another program "
        "meanwhile. Nothing was stored; the day is shown again as it is stored now.");
    // The first bar is stored before the second is refused: none may stay.
    QTest::newRow("allocate when another program moved a flight's times")
        << "UPDATE Flights SET FlightGateInTime = 710 WHERE FlightID = 3"
        << "allocate 2 2 600 660, 3 2 700 760"
        << "changed" << proposalRefused << QStringList{} << QStringList{} << "" << QStringList{};
    // The foreign bar at 720-740 lies within the 700-760 proposed for flight 3. A single placement
    // would report this as a conflict; an allocation reports "changed" and names the flight.
    QTest::newRow("allocate when another program filled a gate")
        << placedElsewhere(4, 2, 720, 740) << "allocate 2 2 600 660, 3 2 700 760"
        << "changed" << proposalRefused << QStringList{} << QStringList{} << "" << QStringList{};
}

// A request: its outcome, the rows and log entries it stored, and its undo
// and redo; a refused one leaves everything as it was.
void TestSession::requests()
{
    QFETCH_GLOBAL(bool, server);
    QFETCH(QString, meanwhile);
    QFETCH(QString, request);
    QFETCH(QString, result);
    QFETCH(QString, reason);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, log);
    QFETCH(QString, step);
    QFETCH(QStringList, undoLog);
    Plan plan(server);
    QVERIFY(plan.ready);
    PlanSession &session = *plan.session;
    // Runs after the session has shown its day, so the session has to judge the request by the
    // rows stored now and not by what it read earlier.
    QVERIFY(plan.meanwhile(meanwhile));
    // Read after the other program's statements, so that the difference below holds only what the
    // request itself did.
    const QStringList before = plan.rows();
    const QStringList logBefore = plan.log();
    const int steps = session.undoStack().count();

    const EditOutcome outcome = perform(session, request);
    QCOMPARE(resultText(outcome.result), result);
    QCOMPARE(outcome.reason, reason);
    const QStringList after = plan.rows();
    QCOMPARE(difference(before, after), rows);
    const QStringList logAfter = plan.log();
    QCOMPARE(logAfter.mid(logBefore.size()), log);
    // The entries that were there before must stand unchanged: a request only adds to the log.
    QCOMPARE(logAfter.mid(0, logBefore.size()), logBefore);
    // One change handed back for each row logged, each as stored now.
    QCOMPARE(outcome.changes.size(), log.size());
    QVERIFY2(plan.differsFromStored(outcome.changes, true).isEmpty(),
             qPrintable(plan.differsFromStored(outcome.changes, true)));
    if (outcome.done() &&
        (request.startsWith(QLatin1String("place")) || request.startsWith(QLatin1String("add"))))
        QCOMPARE(outcome.newId, outcome.changes.value(0).id());

    // Covers refused requests as well as those that were done without changing a row; neither may
    // leave a step.
    if (step.isEmpty()) {
        QCOMPARE(session.undoStack().count(), steps);
        return;
    }
    QCOMPARE(session.undoStack().count(), steps + 1);
    QCOMPARE(session.undoStack().undoText(), step);
    QCOMPARE(session.nextUndo().day, kDay);

    const EditOutcome undone = session.undo();
    QVERIFY2(undone.done(), qPrintable(undone.reason));
    // Whole rows are compared, keys included, so an undone erase has to restore bar 1 as bar 1 and
    // not under a new key.
    QCOMPARE(plan.rows(), before);
    // The undo adds entries of its own after those of the request and removes none.
    QCOMPARE(plan.log().mid(logAfter.size()), undoLog);
    // The original change's before side is what stands again.
    QVERIFY2(plan.differsFromStored(outcome.changes, false).isEmpty(),
             qPrintable(plan.differsFromStored(outcome.changes, false)));
    // The undo hands back changes seen from its own side, so it is their after side that must
    // match the stored rows.
    QVERIFY2(plan.differsFromStored(undone.changes, true).isEmpty(),
             qPrintable(plan.differsFromStored(undone.changes, true)));
    QCOMPARE(session.undoStack().redoText(), step);

    const QStringList logUndone = plan.log();
    const EditOutcome redone = session.redo();
    QVERIFY2(redone.done(), qPrintable(redone.reason));
    // The redo must give the row its first key again, for instance b2, or the rows would differ
    // from those after the request.
    QCOMPARE(plan.rows(), after);
    QCOMPARE(plan.log().mid(logUndone.size()), asRedone(log));
    QVERIFY2(plan.differsFromStored(redone.changes, true).isEmpty(),
             qPrintable(plan.differsFromStored(redone.changes, true)));
    QCOMPARE(session.undoStack().undoText(), step);
    // The redo steps forward on the stack without adding a step.
    QCOMPARE(session.undoStack().count(), steps + 1);
}

void TestSession::stepRefusedAfterOtherChanges_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("redo"); // the step is undone first, then refused its redo
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("reason");

    // The step left the bar ending at 560 and it now ends at 570, so the row is no longer the one
    // the step wrote.
    QTest::newRow("undo a move of a bar moved again")
        << "move 1 1 500 560" << false
        << "UPDATE TimeBars SET TimebarEndTime = 570 WHERE TimeBarID = 1"
        << "changed"
        << "The undo of Move of AB 1 was refused: AB 1 has been changed by another program "
           "meanwhile." +
               kTakenOffUndo;
    // Here the moved bar is just as the step left it. Its old place on gate 1, 470-530 after the
    // test's first move, now holds a bar at 500-520, so the result is "conflict" and not
    // "changed".
    QTest::newRow("undo a move whose old place was taken")
        << "move 1 2 480 540" << false << placedElsewhere(2, 1, 500, 520) << "conflict"
        << "The undo of Move of AB 1 was refused: AB 1 would overlap another aircraft at its "
           "gate." +
               kTakenOffUndo;
    QTest::newRow("undo a placement erased elsewhere")
        << "place 2 2 600 660" << false << erasedElsewhere(2) << "changed"
        << "The undo of Placement of AB 2 was refused: AB 2 has been changed by another program "
           "meanwhile." +
               kTakenOffUndo;
    // The old place on gate 1 is still free; the step is refused because flight 1 has another bar
    // by now.
    QTest::newRow("undo an erase whose flight was placed elsewhere")
        << "erase 1" << false << placedElsewhere(1, 2, 600, 660) << "changed"
        << "The undo of Erase of AB 1 was refused: AB 1 has been changed by another program "
           "meanwhile." +
               kTakenOffUndo;
    // Flight 5 is the key the added flight gets after the four seeded ones.
    QTest::newRow("undo a new flight placed elsewhere")
        << "add 610 670" << false << placedElsewhere(5, 2, 610, 670) << "changed"
        << "The undo of New Flight ZZ 9 was refused: ZZ 9 has been changed by another program "
           "meanwhile." +
               kTakenOffUndo;
    // Key 2 is taken again by a different flight, so the deleted one cannot return under its key.
    // The message still names AB 2, the flight of the step.
    QTest::newRow("undo a deletion of a flight added again elsewhere")
        << "delete 2" << false
        << "INSERT INTO Flights (FlightID, FlightDescription, FlightGateInDate, "
           "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightTimebarID) VALUES "
           "(2, 'XY 2', 100, 600, 100, 660, 0)"
        << "changed"
        << "The undo of Deletion of AB 2 was refused: AB 2 has been changed by another program "
           "meanwhile." +
               kTakenOffUndo;
    // The later bar is taken back first; the earlier one refused takes it
    // back with it.
    QTest::newRow("undo an allocation with its first bar moved")
        << "allocate 2 2 600 660, 3 2 700 760" << false
        << "UPDATE TimeBars SET TimebarStartTime = 590 WHERE FlightID = 2"
        << "changed"
        << "The undo of Allocation of 2 Flights was refused: AB 2 has been changed by another "
           "program meanwhile." +
               kTakenOffUndo;
    // After the undo the bar stands on gate 1 again, and the redo expects it there; gate 2 shows
    // that someone else changed it.
    QTest::newRow("redo a move of a bar moved meanwhile")
        << "move 1 1 500 560" << true << "UPDATE TimeBars SET GateID = 2 WHERE TimeBarID = 1"
        << "changed"
        << "The redo of Move of AB 1 was refused: AB 1 has been changed by another program "
           "meanwhile. The step is taken off the redo list, and the day is shown again as it is "
           "stored now.";
    // The foreign bar at 650-700 shares 650-660 with the placement to be redone, while flight 2
    // itself is as the undo left it.
    QTest::newRow("redo a placement whose place was taken")
        << "place 2 2 600 660" << true << placedElsewhere(3, 2, 650, 700) << "conflict"
        << "The redo of Placement of AB 2 was refused: AB 2 would overlap another aircraft at "
           "its gate. The step is taken off the redo list, and the day is shown again as it is "
           "stored now.";
}

// Another program changed the step's rows: the step is refused, writes and
// logs nothing, and leaves the stack for good.
void TestSession::stepRefusedAfterOtherChanges()
{
    QFETCH_GLOBAL(bool, server);
    QFETCH(QString, request);
    QFETCH(bool, redo);
    QFETCH(QString, meanwhile);
    QFETCH(QString, result);
    QFETCH(QString, reason);
    Plan plan(server);
    QVERIFY(plan.ready);
    PlanSession &session = *plan.session;
    // An older step below stays where it is.
    QVERIFY(session.moveBar(1, 1, 470, 530).done());
    const EditOutcome change = perform(session, request);
    QVERIFY2(change.done(), qPrintable(change.reason));
    if (redo)
        QVERIFY(session.undo().done());
    QVERIFY(plan.meanwhile(meanwhile));
    const QStringList before = plan.rows();
    const QStringList log = plan.log();
    // An undone step still counts, so both the undo and the redo cases start with two.
    QCOMPARE(session.undoStack().count(), 2);
    // Created only now, so that it counts the signals of the refused step and not those of the
    // preparation.
    QSignalSpy stepsChanged(&session, &PlanSession::stepsChanged);

    const EditOutcome refused = redo ? session.redo() : session.undo();
    QCOMPARE(resultText(refused.result), result);
    QCOMPARE(refused.reason, reason);
    QVERIFY(refused.changes.isEmpty());
    QCOMPARE(plan.rows(), before);
    QCOMPARE(plan.log(), log);
    // Only the older move is left. The count matters because some of the refused steps are also
    // called "Move of AB 1", and the undo text alone could not tell them apart.
    QCOMPARE(session.undoStack().count(), 1);
    QVERIFY(!session.undoStack().canRedo());
    QCOMPARE(session.undoStack().undoText(), QStringLiteral("Move of AB 1"));
    QVERIFY(stepsChanged.count() > 0);
}

// While another program holds the plan's write lock the undo cannot be
// stored: the step stays, and is taken once the lock is given up.
void TestSession::undoWaitsOutAnotherProgramsLock()
{
    QFETCH_GLOBAL(bool, server);
    Plan plan(server);
    QVERIFY(plan.ready);
    PlanSession &session = *plan.session;
    const QStringList start = plan.rows();
    QVERIFY(session.moveBar(1, 2, 500, 560).done());
    const QStringList moved = plan.rows();
    const QStringList log = plan.log();

    // Taken after the move is stored and its rows are read. The rows and the log are read again
    // while it is held, so it has to keep out writers only.
    ForeignWriteLock lock(plan.target);
    QVERIFY(lock.held());
    const EditOutcome locked = session.undo();
    // "failed" leaves the step on the stack to be tried again, whereas a step refused as "changed"
    // or "conflict" is dropped.
    QCOMPARE(resultText(locked.result), QStringLiteral("failed"));
    QVERIFY2(
        locked.reason.startsWith(QLatin1String("The undo of Move of AB 1 could not be saved.\n\n")),
        qPrintable(locked.reason));
    // The engine's own message differs between PostgreSQL and SQLite, and is looked for within the
    // reason, after the session's sentence.
    const QString lockText = server ? QStringLiteral("canceling statement due to lock timeout")
                                    : QStringLiteral("database is locked");
    QVERIFY2(locked.reason.contains(lockText), qPrintable(locked.reason));
    QCOMPARE(plan.rows(), moved);
    QCOMPARE(plan.log(), log);
    QCOMPARE(session.undoStack().count(), 1);
    QVERIFY(session.undoStack().canUndo());
    QVERIFY(!session.undoStack().canRedo());
    QCOMPARE(session.undoStack().undoText(), QStringLiteral("Move of AB 1"));
    QVERIFY(lock.release());

    // The same step is taken once more without any new request, which shows that the failed try
    // left it whole.
    const EditOutcome undone = session.undo();
    QVERIFY2(undone.done(), qPrintable(undone.reason));
    QCOMPARE(plan.rows(), start);
    QCOMPARE(plan.log().mid(log.size()),
             QStringList{QStringLiteral("moved (undo): f1 b1 d100 g2 500-560 > g1 480-540")});
    QVERIFY(session.undoStack().canRedo());
}

// The windows load the day the session shows; a step made on another day
// is undone and redone with that day shown, before its rows change.
void TestSession::stepOfAnotherDayShowsItsDayFirst()
{
    QFETCH_GLOBAL(bool, server);
    Plan plan(server);
    QVERIFY(plan.ready);
    PlanSession &session = *plan.session;
    // Connected after the constructor has shown the first day, so that signal is not counted.
    QSignalSpy shown(&session, &PlanSession::dayShown);
    // Filled at the moment the signal arrives, through the other connection, so it tells whether
    // the step had already changed the plan by then.
    QStringList rowsWhenShown;
    connect(&session, &PlanSession::dayShown, this,
            [&] { rowsWhenShown = plan.rows(); }); // what the views would load

    session.showDay(kNextDay);
    QCOMPARE(shown.count(), 1);
    // takeFirst() also empties the spy, so the next count starts from zero.
    QCOMPARE(shown.takeFirst().value(0).toInt(), kNextDay);
    QCOMPARE(session.shownDay(), kNextDay);
    const QStringList start = plan.rows();
    const EditOutcome placed = session.placeFlight(Bar{.flightId = 4,
                                                       .gateId = 1,
                                                       .startDay = kNextDay,
                                                       .startTime = 600,
                                                       .endDay = kNextDay,
                                                       .endTime = 660});
    QVERIFY2(placed.done(), qPrintable(placed.reason));
    const QStringList after = plan.rows();
    QCOMPARE(session.nextUndo().day, kNextDay);

    session.showDay(kDay);
    // Showing the first day sends the signal too; it is cleared so that only the undo's own is
    // counted.
    shown.clear();
    QVERIFY(session.undo().done());
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.takeFirst().value(0).toInt(), kNextDay);
    QCOMPARE(session.shownDay(), kNextDay);
    // Equal to the rows with the bar still placed, so the day was shown before the undo wrote. In
    // the opposite order this would equal `start`.
    QCOMPARE(rowsWhenShown, after);
    QCOMPARE(plan.rows(), start);

    // On its own day nothing is shown again before the step.
    QVERIFY(session.redo().done());
    // The undo left the session on the next day, which is also the day of the step, so there is no
    // reason to show it again.
    QCOMPARE(shown.count(), 0);
    QCOMPARE(plan.rows(), after);

    // A step refused on another day still shows that day, as it is stored.
    session.showDay(kDay);
    shown.clear();
    QVERIFY(plan.meanwhile(erasedElsewhere(4)));
    const QStringList erased = plan.rows();
    QCOMPARE(resultText(session.undo().result), QStringLiteral("changed"));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.takeFirst().value(0).toInt(), kNextDay);
    // The views load the rows with the other program's erase in them, so the user sees why the
    // step was refused.
    QCOMPARE(rowsWhenShown, erased);
    QCOMPARE(plan.rows(), erased);
}

// Runs with a QCoreApplication, so no display is needed. The class is declared in this source
// file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
