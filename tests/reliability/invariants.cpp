/*
 * Reads a plan database and reports broken rules as lines of text, with an empty list for a plan
 * that passed. checkPlan opens the target on a connection of its own and hands it to
 * linkViolations and, when a sample path is given, to shiftViolations. The link checks are queries
 * in a table that runCheck runs one by one; the shift check loads day columns from both databases
 * into hashes and compares them by key. A failed open or query becomes a line in the same list, so
 * a check that could not run does not pass.
 */
#include "invariants.h"

#include "db/database.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>

namespace {

struct Check
{
    const char *what;
    const char *sql; // every row returned is one violation
};

// The first query takes 0 as unscheduled; NULL does not satisfy <> 0 either, so empty links need
// the second query. For overlaps, a.TimeBarID < b.TimeBarID reports a pair once and keeps a bar
// from matching itself. The strict time comparisons let bars touch: 600-660 and 660-720 pass
// because 660 < 660 is false. IS NOT also catches a NULL on one side only, and COUNT(*) without
// GROUP BY yields a row even for an empty System.
const Check kLinkChecks[] = {
    {"scheduled flight without a bar naming it back",
     "SELECT f.FlightID, f.FlightTimebarID FROM Flights AS f WHERE f.FlightTimebarID <> 0 "
     "AND NOT EXISTS (SELECT 1 FROM TimeBars AS t WHERE t.TimeBarID = f.FlightTimebarID "
     "AND t.FlightID = f.FlightID)"},
    {"flight whose bar link is empty",
     "SELECT FlightID FROM Flights WHERE FlightTimebarID IS NULL"},
    {"bar whose flight is missing or does not name it",
     "SELECT t.TimeBarID, t.FlightID FROM TimeBars AS t WHERE NOT EXISTS (SELECT 1 FROM Flights "
     "AS f WHERE f.FlightID = t.FlightID AND f.FlightTimebarID = t.TimeBarID)"},
    {"bar on a missing gate",
     "SELECT t.TimeBarID, t.GateID FROM TimeBars AS t WHERE NOT EXISTS (SELECT 1 FROM Gates AS g "
     "WHERE g.GateID = t.GateID)"},
    {"overlapping bars of one gate",
     "SELECT a.TimeBarID, b.TimeBarID, a.GateID, a.TimeBarStartDate FROM TimeBars AS a "
     "JOIN TimeBars AS b ON a.GateID = b.GateID AND a.TimeBarStartDate = b.TimeBarStartDate "
     "AND a.TimeBarID < b.TimeBarID AND a.TimebarStartTime < b.TimebarEndTime "
     "AND b.TimebarStartTime < a.TimebarEndTime"},
    {"bar ending on another day",
     "SELECT TimeBarID, TimeBarStartDate, TimebarEndDate FROM TimeBars "
     "WHERE TimeBarStartDate IS NOT TimebarEndDate"},
    {"System without exactly one row", "SELECT COUNT(*) FROM System HAVING COUNT(*) <> 1"},
};

QString rowText(const QSqlQuery &q)
{
    QStringList values;
    for (int i = 0; i < q.record().count(); ++i)
        values.append(q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
    return values.join(QLatin1Char(' '));
}

void runCheck(const QSqlDatabase &db, const QString &what, const QString &sql,
              const QVariantList &values, QStringList &out)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The same checks on a server, which spells SQLite's IS NOT its own way.
    const QString text =
        db.driverName() == QLatin1String("QPSQL")
            ? QString(sql).replace(QStringLiteral(" IS NOT "), QStringLiteral(" IS DISTINCT FROM "))
            : sql;
    if (!q.prepare(text)) {
        out.append(what + QStringLiteral(": query failed: ") + q.lastError().text());
        return;
    }
    // Binds by position, in the order of the list, and only after prepare(). The link checks pass
    // an empty list.
    for (const QVariant &value : values)
        q.addBindValue(value);
    if (!q.exec()) {
        out.append(what + QStringLiteral(": query failed: ") + q.lastError().text());
        return;
    }
    int shown = 0;
    while (q.next()) {
        // The sixth row is replaced by dots, so a badly broken plan gives at most six lines per
        // check.
        if (++shown > 5) {
            out.append(what + QStringLiteral(": ..."));
            break;
        }
        out.append(what + QStringLiteral(": ") + rowText(q));
    }
}

} // namespace

namespace invariants {

QStringList linkViolations(const QSqlDatabase &db)
{
    QStringList out;
    for (const Check &check : kLinkChecks)
        runCheck(db, QString::fromLatin1(check.what), QString::fromLatin1(check.sql), {}, out);
    return out;
}

namespace {

// Key -> the day columns of one table, as read.
using Days = QHash<qint64, QVariantList>;

// The query must select the key first; the columns after it become the list, so a row 7, 100, 101
// is stored under key 7 as [100, 101]. A key read twice keeps the later row.
bool readDays(const QSqlDatabase &db, const QString &sql, Days &out, QStringList &problems)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        problems.append(sql + QStringLiteral(": ") + q.lastError().text());
        return false;
    }
    while (q.next()) {
        QVariantList days;
        for (int i = 1; i < q.record().count(); ++i)
            days.append(q.value(i));
        out.insert(q.value(0).toLongLong(), days);
    }
    return true;
}

const QString kFlightDays =
    QStringLiteral("SELECT FlightID, FlightGateInDate, FlightGateOutDate FROM Flights");
const QString kBarDays = QStringLiteral("SELECT TimeBarID, TimeBarStartDate FROM TimeBars");

// The delivered sample's days, read on a connection of its own, so the plan
// may be on either engine.
void readSampleDays(const QString &samplePath, Days &flights, Days &bars, QStringList &out)
{
    // addDatabase() replaces a connection of the same name, so each call makes up a new one.
    const QString name = QStringLiteral("sample-") + QUuid::createUuid().toString();
    {
        // The handle lives in this inner block so that it is gone when removeDatabase() runs;
        // otherwise Qt warns that the connection is still in use.
        QSqlDatabase sample = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        sample.setDatabaseName(samplePath);
        // Has to be set before open(). Read-only also makes a wrong path fail instead of creating
        // an empty database.
        sample.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!sample.open()) {
            out.append(QStringLiteral("the sample does not open: ") + sample.lastError().text());
        } else {
            readDays(sample, kFlightDays, flights, out);
            readDays(sample, kBarDays, bars, out);
            sample.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

// Only what both hold: the program deletes and adds rows of its own. At most
// five rows are named.
void compareShifted(const Days &now, const Days &delivered, qint64 shift, const QString &what,
                    QStringList &out)
{
    int shown = 0;
    for (auto it = delivered.cbegin(); it != delivered.cend(); ++it) {
        const auto found = now.constFind(it.key());
        if (found == now.cend())
            continue;
        // With a shift of 30, delivered days 100, 100 must now read 130, 130; with 130, 131 the
        // row is reported as 131 against 100. NULL in the plan is a mismatch whatever the shift.
        // Both sides were read with the same query text, so an index means the same column in
        // each.
        for (int i = 0; i < it->size(); ++i) {
            const QVariant &value = found->at(i);
            if (!value.isNull() && value.toLongLong() == it->at(i).toLongLong() + shift)
                continue;
            if (++shown <= 5)
                out.append(QStringLiteral("%1: %2 %3 %4")
                               .arg(what)
                               .arg(it.key())
                               .arg(value.isNull() ? QStringLiteral("NULL") : value.toString(),
                                    it->at(i).toString()));
            // Leaves the column loop, so a flight with both days wrong counts as one row.
            break;
        }
    }
}

} // namespace

QStringList shiftViolations(const QSqlDatabase &db, const QString &samplePath, int sampleBaseDay)
{
    QStringList out;
    Days sampleFlights;
    Days sampleBars;
    readSampleDays(samplePath, sampleFlights, sampleBars, out);
    // A sample read only in part would compare fewer rows, or none, and look like a pass.
    if (!out.isEmpty())
        return out;

    Days flights;
    Days bars;
    Days system;
    if (!readDays(db, kFlightDays, flights, out) || !readDays(db, kBarDays, bars, out) ||
        !readDays(db, QStringLiteral("SELECT 0, FirstRun, FirstRunDateInteger FROM System"), system,
                  out))
        return out;
    // The constant 0 in the query is the key of the System row. An empty table leaves no entry, so
    // value() returns an empty list and the size test catches it before at() is used.
    const QVariantList flag = system.value(0);
    if (flag.size() != 2) {
        out.append(QStringLiteral("System unreadable"));
        return out;
    }
    // The first start moves everything by the days between the sample's base
    // day and the day it records; before it, the recorded day is the base day.
    const qint64 shift = flag.at(1).toLongLong() - sampleBaseDay;
    // With base day 45000 and recorded day 45010 the shift is 10, so the first start has happened
    // and its flag must be 0. With a shift of 0 a set flag is accepted.
    if (flag.at(0).toInt() != 0 && shift != 0)
        out.append(QStringLiteral("first start recorded but the flag still set: %1 %2")
                       .arg(flag.at(0).toString(), flag.at(1).toString()));
    compareShifted(flights, sampleFlights, shift, QStringLiteral("sample flight shifted wrongly"),
                   out);
    compareShifted(bars, sampleBars, shift, QStringLiteral("sample bar shifted wrongly"), out);
    return out;
}

QStringList checkPlan(const QString &target, const QString &samplePath, int sampleBaseDay)
{
    if (Database::isServerUri(target)) {
        QStringList out;
        Database db;
        if (!db.open(target, 5000)) {
            out.append(QStringLiteral("the plan does not open: ") + db.lastErrorText());
            return out;
        }
        // One snapshot for every read: a killed program's server session may
        // still commit its last statement while the plan is being read.
        if (!db.execDirect({QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")})) {
            out.append(QStringLiteral("the plan cannot be read: ") + db.lastErrorText());
            return out;
        }
        // The reads go through db.connection() because the snapshot belongs to that session's
        // transaction; another connection could see later commits.
        out += linkViolations(db.connection());
        if (!samplePath.isEmpty())
            out += shiftViolations(db.connection(), samplePath, sampleBaseDay);
        db.rollback();
        return out;
    }
    QStringList out;
    const QString name = QStringLiteral("invariants-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(target);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            out.append(QStringLiteral("the file does not open: ") + db.lastError().text());
        } else {
            QSqlQuery integrity(db);
            if (!integrity.exec(QStringLiteral("PRAGMA integrity_check"))) {
                out.append(QStringLiteral("integrity_check failed: ") +
                           integrity.lastError().text());
            } else {
                QStringList lines;
                while (integrity.next())
                    lines.append(integrity.value(0).toString());
                // A sound file answers with the single row "ok", a damaged one with its problems.
                // Comparing the whole list also reports an empty answer.
                if (lines != QStringList{QStringLiteral("ok")})
                    out.append(QStringLiteral("integrity_check: ") + lines.join(QLatin1Char('|')));
            }
            integrity.finish();
            out += linkViolations(db);
            if (!samplePath.isEmpty())
                out += shiftViolations(db, samplePath, sampleBaseDay);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

} // namespace invariants
