/*
 * Sets up a small plan, in a file or on a server, and turns edits, rows, log entries and results
 * into short strings that tests can compare alike for both engines. The constructor seeds the plan
 * through a second connection, other, and opens db for the session under test. Requests reach that
 * session through perform, while meanwhile changes the same plan through other, as another user
 * would. The rows, log and differsFromStored methods also read through other, so they show what
 * the plan holds and not what the session believes. Nothing else may be used until ready is true.
 */
#include "sessionplan.h"

#include "db/planschema.h"
#include "db/schedulestore.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

// A flight of the plan as stored at the start of every test.
struct SeedFlight
{
    // Ids run 1, 2, 3, 4 in array order, because seedFlight uses id - 1 as the index.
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

// Days and times are written out here a second time, so a change to kFlights must be made here
// too, or an allocation would carry flight times the plan never stored. The order matters: gates
// and flights come before the bar that names them.
const QStringList kSeed = {
    QStringLiteral("INSERT INTO Gates (GateTerminal, GateDescription) VALUES ('T', 'G1')"),
    QStringLiteral("INSERT INTO Gates (GateTerminal, GateDescription) VALUES ('T', 'G2')"),
    QStringLiteral("INSERT INTO Flights (FlightDescription, FlightNotes, FlightGateInDate, "
                   "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightTimebarID) "
                   "VALUES ('AB 1', 'n1', 100, 480, 100, 540, 0), "
                   "('AB 2', NULL, 100, 600, 100, 660, 0), "
                   "('AB 3', NULL, 100, 700, 100, 760, 0), "
                   "('AB 4', NULL, 101, 600, 101, 660, 0)"),
    QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
                   "TimebarEndDate, TimebarEndTime) VALUES (1, 1, 100, 480, 100, 540)"),
    // The link once its bar exists: the plan refuses a link to no bar.
    QStringLiteral("UPDATE Flights SET FlightTimebarID = 1 WHERE FlightID = 1"),
};

// Strings are quoted and numbers left bare, so NULL, an empty text ('') and 0 stay three different
// results in a comparison.
QString valueText(const QVariant &value)
{
    // Tested before the type, since a null string value still has the string type and would
    // otherwise show as ''.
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

// Must give the same text as the QVariant form for a whole number: 480 is "480", and an empty
// optional is NULL.
QString valueText(std::optional<int> value)
{
    return value ? QString::number(*value) : QStringLiteral("NULL");
}

// One side of a log entry. Gate 2 from 600 to 660 gives "g2 600-660", a gate alone "g2", a start
// alone "600-_", and a side with nothing set "_".
QString sideText(std::optional<int> gate, std::optional<int> start, std::optional<int> end)
{
    QStringList parts;
    if (gate)
        parts << QStringLiteral("g%1").arg(*gate);
    if (start || end) {
        parts << QStringLiteral("%1-%2").arg(start ? QString::number(*start) : QStringLiteral("_"),
                                             end ? QString::number(*end) : QStringLiteral("_"));
    }
    return parts.isEmpty() ? QStringLiteral("_") : parts.join(u' ');
}

// A missing id keeps its prefix, as in "f_", so a gap in an entry shows which id is absent.
QString idText(QChar prefix, std::optional<int> id)
{
    return prefix + (id ? QString::number(*id) : QStringLiteral("_"));
}

// "placed: f2 b2 d100 _ > g2 600-660"
QString logText(const Change &c)
{
    // All five parts go into one arg call, which fills the markers in a single pass and never
    // reads inserted text as a marker.
    return QStringLiteral("%1 %2 %3 %4 > %5")
        .arg(idText(u'f', c.flightId), idText(u'b', c.timeBarId), idText(u'd', c.day),
             sideText(c.oldGateId, c.oldStartTime, c.oldEndTime),
             sideText(c.newGateId, c.newStartTime, c.newEndTime));
}

// No bar gives "none", so a bar that should be gone compares equal to one that is not stored. A
// missing description and an empty one both show as ''.
QString recordText(const std::optional<BarWithFlight> &stored)
{
    if (!stored)
        return QStringLiteral("none");
    const Bar &bar = stored->bar;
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

// Here NULL and empty texts do differ, because the texts pass through valueText. The link to a bar
// is not part of the result.
QString recordText(const std::optional<Flight> &f)
{
    if (!f)
        return QStringLiteral("none");
    return QStringLiteral("f%1 %2 %3 %4 %5 %6 %7")
        .arg(f->flightId)
        .arg(valueText(f->description), valueText(f->notes), valueText(f->gateInDay),
             valueText(f->gateInTime), valueText(f->gateOutDay), valueText(f->gateOutTime));
}

// The id must be 1 to 4; it is not checked.
const SeedFlight &seedFlight(int id)
{
    return kFlights[id - 1];
}

} // namespace

// SQL for meanwhile: two statements parted by a semicolon. The flight must have no bar yet, since
// the inner SELECT has to yield a single TimeBarID for the link. The day is fixed at 100 at both
// ends.
QString placedElsewhere(int flight, int gate, int start, int end)
{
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

// Removes the flight's bar and sets its link to 0, the value the seed gives unscheduled flights.
QString erasedElsewhere(int flight)
{
    return QStringLiteral("DELETE FROM TimeBars WHERE FlightID = %1; "
                          "UPDATE Flights SET FlightTimebarID = 0 WHERE FlightID = %1")
        .arg(flight);
}

QString resultText(EditOutcome::Result result)
{
    using R = EditOutcome::Result;
    switch (result) {
    case R::Done:
        return QStringLiteral("done");
    case R::Conflict:
        return QStringLiteral("conflict");
    case R::ReadOnly:
        return QStringLiteral("read-only");
    case R::FlightTaken:
        return QStringLiteral("flight taken");
    case R::Missing:
        return QStringLiteral("missing");
    case R::Changed:
        return QStringLiteral("changed");
    case R::RuleBroken:
        return QStringLiteral("rule");
    case R::Failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the cases above. With no default label, a compiler that
    // checks switches over enums can point out a newly added result.
    return {};
}

// Each failure returns early, before the session is made and ready is set, so a test must check
// ready before it touches session.
Plan::Plan(bool onServer)
{
    if (onServer) {
        server = std::make_unique<ServerPlan>();
        if (!server->isReady())
            return;
        target = server->uri();
        Database setup;
        if (!setup.open(target) || !planschema::create(setup)) {
            qWarning("no plan on the server: %s", qPrintable(setup.lastErrorText()));
            return;
        }
    } else {
        target = folder.databasePath();
        if (!folder.installEmptySchema() ||
            !folder.runSql(QStringLiteral(
                "INSERT INTO System (FirstRun, FirstRunDateInteger) VALUES (0, 100);")))
            return;
    }
    // The order counts: the seed rows go in through other before db opens, so the session starts
    // on a finished plan.
    if (!other.open(target) || !other.execDirect(kSeed) || !db.open(target)) {
        qWarning("the plan was not set up: %s", qPrintable(other.lastErrorText()));
        return;
    }
    session = std::make_unique<PlanSession>(db);
    session->showDay(kDay);
    ready = true;
}

// Runs the statements as one transaction, so the session meets either all of the change or none of
// it. The text is cut at every semicolon, so none may stand inside a quoted value. Empty SQL
// counts as success, for tests in which nothing happens meanwhile.
bool Plan::meanwhile(const QString &sql)
{
    if (sql.isEmpty())
        return true;
    QStringList statements = {QStringLiteral("BEGIN")};
    for (const QString &s : sql.split(u';', Qt::SkipEmptyParts))
        statements << s.trimmed();
    statements << QStringLiteral("COMMIT");
    if (other.execDirect(statements))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(other.lastErrorText()));
    // Ends the transaction the failed statement left open; otherwise later reads through other
    // would still run inside it.
    other.execDirect({QStringLiteral("ROLLBACK")});
    return false;
}

// Flights first, then bars, each in key order, so two snapshots can be compared line by line.
// Flight 2 as seeded reads "f2 'AB 2' NULL 100 600 100 660 b0".
QStringList Plan::rows()
{
    QStringList out;
    const auto read = [&](const QString &sql, const QString &format) {
        QSqlQuery q;
        if (!other.exec(q, sql)) {
            // A failed read becomes a line of the result, so the comparison fails and shows the
            // reason.
            out << QStringLiteral("unreadable: ") + other.lastErrorText();
            return;
        }
        while (q.next()) {
            QString row = format;
            // Each arg call fills the lowest marker left, so the markers in format must be
            // numbered in the order of the selected columns.
            for (int i = 0; i < q.record().count(); ++i)
                row = row.arg(valueText(q.value(i)));
            out << row;
        }
    };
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

QStringList Plan::log()
{
    QList<LoggedChange> entries;
    if (!otherLog.read(std::nullopt, entries))
        return {QStringLiteral("unreadable: ") + other.lastErrorText()};
    QStringList out;
    for (const LoggedChange &entry : entries)
        out << entry.kind + QStringLiteral(": ") + logText(entry.change);
    return out;
}

// Compares one side of each change with the plan's present row: the after side once changes are
// made, the before side once they are undone. An empty result means that all agree; otherwise
// there is one line per difference.
QString Plan::differsFromStored(const QList<StoredChange> &changes, bool afterSide)
{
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

// Reads the shown day afresh, so the bar is as the plan holds it at the time of the call.
BarWithFlight shownBar(PlanSession &session, int timeBarId)
{
    QList<DayBar> bars;
    session.store().barsOfDay(session.shownDay(), bars);
    return shownBar(bars, timeBarId);
}

// If the bar is not in the list, the result carries only the id asked for, so a request can still
// be made for a bar that is not shown.
BarWithFlight shownBar(const QList<DayBar> &bars, int timeBarId)
{
    BarWithFlight shown;
    shown.bar.timeBarId = timeBarId;
    for (const DayBar &bar : bars) {
        if (bar.bar.timeBarId == timeBarId) {
            shown.bar = bar.bar;
            if (bar.flight)
                shown.flight = *bar.flight;
        }
    }
    return shown;
}

// Takes the bars as they are now. To act on a view that has since gone stale, read the bars first,
// call meanwhile, and pass them to the other overload.
EditOutcome perform(PlanSession &session, const QString &request)
{
    QList<DayBar> shown;
    session.store().barsOfDay(session.shownDay(), shown);
    return perform(session, request, shown);
}

// A request is a verb and its numbers, parted by spaces or commas: "move 1 2 500 560" puts bar 1
// on gate 2 from 500 to 560. The count is not checked, so each verb must be given all its numbers.
EditOutcome perform(PlanSession &session, const QString &request, const QList<DayBar> &shown)
{
    const QString verb = request.section(u' ', 0, 0);
    const QString rest = request.section(u' ', 1);
    QList<int> n;
    for (const QString &word :
         rest.split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts))
        n << word.toInt();
    // Used as both start and end day below, so no request can make a bar that runs past midnight.
    const int day = session.shownDay();
    if (verb == QLatin1String("place"))
        return session.placeFlight(Bar{.flightId = n[0],
                                       .gateId = n[1],
                                       .startDay = day,
                                       .startTime = n[2],
                                       .endDay = day,
                                       .endTime = n[3]});
    if (verb == QLatin1String("move"))
        return session.moveBar(shownBar(shown, n[0]), n[1], n[2], n[3]);
    if (verb == QLatin1String("erase"))
        return session.eraseBar(shownBar(shown, n[0]));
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
        // Four numbers per flight: id, gate, start, end. "allocate 2 2 600 660, 3 2 700 760" gives
        // eight numbers and two bars, at i = 0 and i = 4; an incomplete last group is dropped.
        for (qsizetype i = 0; i + 3 < n.size(); i += 4) {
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
    // Ends the test program, so a mistyped verb cannot pass as an edit, and no return is needed
    // after it.
    qFatal("unknown request %s", qPrintable(request));
}

// Has to be called from initTestCase_data, because the column is fetched as global data; every
// test then runs once per engine.
void addPlanRows()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

// QSKIP returns from this function only, so call it from init, where Qt Test then leaves out the
// test itself.
void skipServerRowWithoutServer()
{
    QFETCH_GLOBAL(bool, server);
    if (server && !ServerPlan::serverAvailable())
        QSKIP("no PostgreSQL server: run the tests through scripts/test.sh");
}
