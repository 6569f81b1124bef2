#include "planfixture.h"

#include "db/changelog.h"
#include "db/planschema.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

TestPlan::TestPlan(const QString &engine)
{
    if (engine == QLatin1String("server")) {
        server = std::make_unique<ServerPlan>();
        ready = server->isReady() && db.open(server->uri()) && planschema::create(db);
    } else {
        ready = db.openNewFile(folder.databasePath()) && planschema::create(db);
    }
}

QString TestPlan::contents()
{
    const QStringList reads = {
        QStringLiteral("SELECT GateTerminal, GateDescription, GateMinSize, GateMaxSize, "
                       "GateArrivals, GateDepartures, GateBuffer, GateContact FROM Gates"),
        QStringLiteral("SELECT FlightDescription, FlightGateInDate, FlightGateInTime, "
                       "FlightGateOutDate, FlightGateOutTime, FlightNotes, FlightAircraft, "
                       "FlightSize, FlightArrivalKind, FlightDepartureKind, "
                       "FlightTimebarID <> 0 FROM Flights"),
        QStringLiteral("SELECT f.FlightDescription, g.GateDescription, t.TimeBarStartDate, "
                       "t.TimebarStartTime, t.TimebarEndDate, t.TimebarEndTime, "
                       "f.FlightTimebarID = t.TimeBarID FROM TimeBars t "
                       "JOIN Flights f ON f.FlightID = t.FlightID "
                       "JOIN Gates g ON g.GateID = t.GateID"),
    };
    QStringList rows;
    for (const QString &sql : reads) {
        QSqlQuery q;
        if (!db.exec(q, sql))
            return QStringLiteral("unreadable: ") + db.lastErrorText();
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            rows << values.join(u'|');
        }
    }
    rows.sort();
    return rows.join(u'\n');
}

qsizetype TestPlan::logSize()
{
    QList<LoggedChange> entries;
    return ChangeLog(db).read(std::nullopt, entries) ? entries.size() : -1;
}

QStringList TestPlan::logKinds()
{
    QList<LoggedChange> entries;
    ChangeLog(db).read(std::nullopt, entries);
    QStringList kinds;
    for (const LoggedChange &entry : entries)
        kinds << entry.kind;
    return kinds;
}

void addEngines()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("file") << QStringLiteral("file");
    QTest::newRow("server") << QStringLiteral("server");
}
