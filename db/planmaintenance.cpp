#include "db/planmaintenance.h"

#include "db/database.h"
#include "db/plandialect.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

// The tables a copy carries, parents first, each with every column it has.
struct TableCopy
{
    QString table;
    QStringList columns;
    QString key; // the serial key column, empty for none
};

const QList<TableCopy> kTables = {
    {QStringLiteral("System"),
     {QStringLiteral("FirstRun"), QStringLiteral("FirstRunDateInteger")},
     QString()},
    {QStringLiteral("Gates"),
     {QStringLiteral("GateID"), QStringLiteral("GateTerminal"), QStringLiteral("GateDescription")},
     QStringLiteral("GateID")},
    {QStringLiteral("Flights"),
     {QStringLiteral("FlightID"), QStringLiteral("FlightDescription"),
      QStringLiteral("FlightNotes"), QStringLiteral("FlightGateInDate"),
      QStringLiteral("FlightGateInTime"), QStringLiteral("FlightGateOutDate"),
      QStringLiteral("FlightGateOutTime"), QStringLiteral("FlightTimebarID")},
     QStringLiteral("FlightID")},
    {QStringLiteral("TimeBars"),
     {QStringLiteral("TimeBarID"), QStringLiteral("FlightID"), QStringLiteral("GateID"),
      QStringLiteral("TimeBarStartDate"), QStringLiteral("TimebarStartTime"),
      QStringLiteral("TimebarEndDate"), QStringLiteral("TimebarEndTime")},
     QStringLiteral("TimeBarID")},
    {QStringLiteral("ChangeLog"),
     {QStringLiteral("ChangeID"), QStringLiteral("ChangedAt"), QStringLiteral("ChangedBy"),
      QStringLiteral("Kind"), QStringLiteral("FlightID"), QStringLiteral("TimeBarID"),
      QStringLiteral("Day"), QStringLiteral("OldGateID"), QStringLiteral("OldStartTime"),
      QStringLiteral("OldEndTime"), QStringLiteral("NewGateID"), QStringLiteral("NewStartTime"),
      QStringLiteral("NewEndTime")},
     QStringLiteral("ChangeID")},
};

const QString kClearSystem = QStringLiteral("DELETE FROM System");

// The statements of a check, each giving one problem per row.
struct Probe
{
    QString sql;
    int columns;
    PlanProblem::Kind kind;
};

const QList<Probe> kProbes = {
    {QStringLiteral("SELECT a.TimeBarID, b.TimeBarID, a.GateID, a.TimeBarStartDate FROM TimeBars a "
                    "JOIN TimeBars b ON b.GateID = a.GateID AND b.TimeBarStartDate = "
                    "a.TimeBarStartDate AND b.TimeBarID > a.TimeBarID AND b.TimebarStartTime < "
                    "a.TimebarEndTime AND b.TimebarEndTime > a.TimebarStartTime "
                    "ORDER BY a.TimeBarID, b.TimeBarID"),
     4, PlanProblem::Kind::OverlappingBars},
    {QStringLiteral("SELECT FlightID, COUNT(*) FROM TimeBars WHERE FlightID <> 0 "
                    "GROUP BY FlightID HAVING COUNT(*) > 1 ORDER BY FlightID"),
     2, PlanProblem::Kind::FlightWithSeveralBars},
    {QStringLiteral("SELECT t.TimeBarID, t.FlightID FROM TimeBars t "
                    "LEFT JOIN Flights f ON f.FlightID = t.FlightID WHERE f.FlightID IS NULL "
                    "ORDER BY t.TimeBarID"),
     2, PlanProblem::Kind::BarOfMissingFlight},
    {QStringLiteral("SELECT t.TimeBarID, t.FlightID, f.FlightTimebarID FROM TimeBars t "
                    "JOIN Flights f ON f.FlightID = t.FlightID "
                    "WHERE f.FlightTimebarID IS NULL OR f.FlightTimebarID <> t.TimeBarID "
                    "ORDER BY t.TimeBarID"),
     3, PlanProblem::Kind::BarLinkedElsewhere},
    {QStringLiteral("SELECT f.FlightID, f.FlightTimebarID FROM Flights f "
                    "LEFT JOIN TimeBars t ON t.TimeBarID = f.FlightTimebarID "
                    "WHERE f.FlightTimebarID <> 0 AND t.TimeBarID IS NULL ORDER BY f.FlightID"),
     2, PlanProblem::Kind::LinkToMissingBar},
};

// A statement's rows read to the end: a read that breaks off midway is a
// failure, not fewer rows.
bool readToEnd(Database &db, QSqlQuery &q)
{
    if (!q.lastError().isValid())
        return true;
    db.setError(q.lastError());
    return false;
}

} // namespace

QString PlanMaintenance::lastErrorText() const
{
    return m_db.lastErrorText();
}

bool PlanMaintenance::copyFrom(Database &from, bool withLog)
{
    Transaction transaction(m_db);
    return transaction.isActive() && copyTables(from, withLog) && transaction.commit();
}

bool PlanMaintenance::copyTables(Database &from, bool withLog)
{
    if (!m_db.exec(kClearSystem))
        return false;
    const PlanDialect dialect(m_db);
    for (const TableCopy &table : kTables) {
        if (table.table == QLatin1String("ChangeLog") && !withLog)
            continue;
        const QString columns = table.columns.join(QStringLiteral(", "));
        QStringList marks;
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        QSqlQuery read;
        QSqlQuery write;
        if (!from.exec(read, QStringLiteral("SELECT %1 FROM %2").arg(columns, table.table))) {
            m_db.setError(from.lastError());
            return false;
        }
        if (!m_db.prepare(write, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(table.table, columns, marks.join(QStringLiteral(", ")))))
            return false;
        QVariantList values(table.columns.size());
        while (read.next()) {
            for (qsizetype i = 0; i < values.size(); ++i)
                values[i] = read.value(int(i));
            if (!m_db.run(write, values))
                return false;
        }
        if (!readToEnd(m_db, read))
            return false;
        // Key counters go on after the copied keys.
        const QString resetKeys =
            table.key.isEmpty() ? QString() : dialect.keyCounterReset(table.table, table.key);
        if (!resetKeys.isEmpty() && !m_db.exec(resetKeys))
            return false;
    }
    return true;
}

bool PlanMaintenance::check(QList<PlanProblem> &out)
{
    out.clear();
    const QString &integrityCheck = PlanDialect(m_db).integrityCheck();
    if (!integrityCheck.isEmpty()) {
        QSqlQuery integrity;
        if (!m_db.exec(integrity, integrityCheck))
            return false;
        while (integrity.next()) {
            const QString line = integrity.value(0).toString();
            if (line != QLatin1String("ok"))
                out.append({PlanProblem::Kind::Damage, {line}});
        }
        if (!readToEnd(m_db, integrity))
            return false;
    }
    for (const Probe &probe : kProbes) {
        if (!readRows(probe.sql, probe.columns, probe.kind, out))
            return false;
    }
    return true;
}

bool PlanMaintenance::readRows(const QString &sql, int columns, PlanProblem::Kind kind,
                               QList<PlanProblem> &out)
{
    QSqlQuery q;
    if (!m_db.exec(q, sql))
        return false;
    while (q.next()) {
        PlanProblem problem{kind, {}};
        for (int i = 0; i < columns; ++i)
            problem.values.append(q.value(i));
        out.append(problem);
    }
    return readToEnd(m_db, q);
}
