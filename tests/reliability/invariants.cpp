#include "invariants.h"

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
    if (!q.prepare(sql)) {
        out.append(what + QStringLiteral(": query failed: ") + q.lastError().text());
        return;
    }
    for (const QVariant &value : values)
        q.addBindValue(value);
    if (!q.exec()) {
        out.append(what + QStringLiteral(": query failed: ") + q.lastError().text());
        return;
    }
    int shown = 0;
    while (q.next()) {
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

QStringList shiftViolations(const QSqlDatabase &db, const QString &samplePath, int sampleBaseDay)
{
    QStringList out;
    QSqlQuery attach(db);
    if (!attach.prepare(QStringLiteral("ATTACH DATABASE ? AS sample"))) {
        out.append(QStringLiteral("attach failed: ") + attach.lastError().text());
        return out;
    }
    attach.addBindValue(samplePath);
    if (!attach.exec()) {
        out.append(QStringLiteral("attach failed: ") + attach.lastError().text());
        return out;
    }
    // The first start moves everything by the days between the sample's base
    // day and the day it records; before it, the recorded day is the base day.
    const QString shift = QStringLiteral("((SELECT FirstRunDateInteger FROM main.System) - ?)");
    runCheck(db, QStringLiteral("sample flight shifted wrongly"),
             QStringLiteral("SELECT f.FlightID, f.FlightGateInDate, s.FlightGateInDate FROM "
                            "main.Flights AS f JOIN sample.Flights AS s USING (FlightID) WHERE "
                            "f.FlightGateInDate IS NOT s.FlightGateInDate + ") +
                 shift + QStringLiteral(" OR f.FlightGateOutDate IS NOT s.FlightGateOutDate + ") +
                 shift,
             {sampleBaseDay, sampleBaseDay}, out);
    runCheck(db, QStringLiteral("sample bar shifted wrongly"),
             QStringLiteral("SELECT t.TimeBarID, t.TimeBarStartDate, s.TimeBarStartDate FROM "
                            "main.TimeBars AS t JOIN sample.TimeBars AS s USING (TimeBarID) "
                            "WHERE t.TimeBarStartDate IS NOT s.TimeBarStartDate + ") +
                 shift,
             {sampleBaseDay}, out);
    runCheck(db, QStringLiteral("first start recorded but the flag still set"),
             QStringLiteral("SELECT FirstRun, FirstRunDateInteger FROM main.System "
                            "WHERE FirstRun <> 0 AND FirstRunDateInteger <> ?"),
             {sampleBaseDay}, out);
    QSqlQuery detach(db);
    detach.exec(QStringLiteral("DETACH DATABASE sample"));
    return out;
}

QStringList checkFile(const QString &path, const QString &samplePath, int sampleBaseDay)
{
    QStringList out;
    const QString name = QStringLiteral("invariants-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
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
