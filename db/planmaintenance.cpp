/*
 * Copies a whole plan from one database into another, checks a plan for broken rules, and moves
 * server logins between a plan's two groups. Two lists drive the larger jobs: copyTables walks
 * kTables and builds its SELECT and INSERT statements from it, and check runs the queries of
 * kProbes, turning each row returned into one problem. What differs between a file and a server is
 * asked of PlanDialect. Copying and changing groups each run inside one Transaction, committed
 * only after the last statement has succeeded. Methods return false at the first failure, and
 * errors are gathered on m_db, from which lastErrorText reads them, even when the plan copied from
 * caused them.
 */
#include "db/planmaintenance.h"

#include "db/database.h"
#include "db/plandialect.h"
#include "db/planschema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The tables a copy carries, parents first, each with every column it has.
struct TableCopy
{
    QString table;
    // The order here is the order of the SELECT, of the INSERT and of the bound values alike, so a
    // row read by position is written back by the same position.
    QStringList columns;
    // When set, it must also stand in columns: nulRefusal looks up its position there to name the
    // row.
    QString key; // the serial key column, empty for none
};

// The order of the tables matters to copyTables: Flights go in before TimeBars, and the flights
// are linked right after TimeBars is filled. FlightID must stay the first column of Flights,
// because the relinking takes a row's first value as the flight. A column left out here would be
// silently missing from the copy.
const QList<TableCopy> kTables = {
    {QStringLiteral("System"),
     {QStringLiteral("FirstRun"), QStringLiteral("FirstRunDateInteger")},
     QString()},
    {QStringLiteral("Gates"),
     {QStringLiteral("GateID"), QStringLiteral("GateTerminal"), QStringLiteral("GateDescription"),
      QStringLiteral("GateMinSize"), QStringLiteral("GateMaxSize"), QStringLiteral("GateArrivals"),
      QStringLiteral("GateDepartures"), QStringLiteral("GateBuffer"),
      QStringLiteral("GateContact")},
     QStringLiteral("GateID")},
    {QStringLiteral("Flights"),
     {QStringLiteral("FlightID"), QStringLiteral("FlightDescription"),
      QStringLiteral("FlightNotes"), QStringLiteral("FlightGateInDate"),
      QStringLiteral("FlightGateInTime"), QStringLiteral("FlightGateOutDate"),
      QStringLiteral("FlightGateOutTime"), QStringLiteral("FlightTimebarID"),
      QStringLiteral("FlightAircraft"), QStringLiteral("FlightSize"),
      QStringLiteral("FlightArrivalKind"), QStringLiteral("FlightDepartureKind")},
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

// A plan already laid out has its own System row; without this the copied row would stand beside
// it.
const QString kClearSystem = QStringLiteral("DELETE FROM System");

// A flight is copied unlinked and linked to its bar once the bars are in:
// the plan lets a flight link only to a bar that exists, and a bar belong
// only to a flight that exists.
const QString kRelinkFlight =
    QStringLiteral("UPDATE Flights SET FlightTimebarID = ? WHERE FlightID = ?");
// Position, counted from 0, of FlightTimebarID in the Flights columns of kTables: FlightID is 0
// and FlightGateOutTime is 6, so the link is 7. A column put in before it must move this number
// too.
constexpr int kFlightLinkColumn = 7;

// A plan's groups are named after its database (see sql/server-roles.sql);
// the value bound is the group's suffix.
const QString kGroupName = QStringLiteral("SELECT (current_database() || ?)::name");
const QString kGrantGroup =
    QStringLiteral("SELECT format('GRANT %I TO %I', (current_database() || ?)::name, ?::text)");
const QString kRevokeGroup =
    QStringLiteral("SELECT format('REVOKE %I FROM %I', (current_database() || ?)::name, ?::text)");
// No row means that the role does not exist; a row holding false means a role that cannot log in,
// such as a group. knownLogin gives each case its own message.
const QString kLoginOf = QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = ?");

QString groupSuffix(PlanRole role)
{
    return role == PlanRole::Planner ? QStringLiteral("_planners") : QStringLiteral("_viewers");
}

// A server stores no NUL character in a text: said with the row's place
// rather than left to the driver, which would cut the text short or fail
// without saying where. Empty when the row holds none.
QString nulRefusal(const TableCopy &table, const QVariantList &values)
{
    // Stops at the first offending column, so a row with several is reported by the leftmost one.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        // Only values that arrive as strings are looked at; numbers and nulls cannot hold the
        // character.
        if (value.typeId() != QMetaType::QString || !value.toString().contains(QChar(0)))
            continue;
        // For a gate with key 12 this gives "the row with GateID 12"; a table without a key, such
        // as System, has nothing to tell its rows apart by.
        const QString row =
            table.key.isEmpty()
                ? QStringLiteral("its row")
                : QStringLiteral("the row with %1 %2")
                      .arg(table.key, values.at(table.columns.indexOf(table.key)).toString());
        return QStringLiteral("The text in table %1, %2, column %3 holds a NUL character, which "
                              "a server plan cannot store.")
            .arg(table.table, row, table.columns.at(i));
    }
    return {};
}

// The statements of a check, each giving one problem per row.
struct Probe
{
    QString sql;
    // How many values readRows takes from each row, starting at the first. It has to match the
    // SELECT list of sql, since the reader of a PlanProblem finds its values by position.
    int columns;
    PlanProblem::Kind kind;
    int sinceLayout = 1; // a plan of an older layout holds no such rows to read
};

// A bar's span as the earlier and the later of its two times, so that a bar
// stored backwards is still seen lying on the others.
QString spanStart(const QString &t)
{
    // A bar stored from 600 to 540 gives 540 here and 600 from spanEnd. Where either time is null
    // the comparison is not true and the ELSE branch is taken, so one of the two ends comes out
    // null; the overlap test then matches nothing, and such a bar is left to the probe for missing
    // times.
    return QStringLiteral("(CASE WHEN %1.TimebarStartTime < %1.TimebarEndTime "
                          "THEN %1.TimebarStartTime ELSE %1.TimebarEndTime END)")
        .arg(t);
}

QString spanEnd(const QString &t)
{
    return QStringLiteral("(CASE WHEN %1.TimebarStartTime < %1.TimebarEndTime "
                          "THEN %1.TimebarEndTime ELSE %1.TimebarStartTime END)")
        .arg(t);
}

// A bar with its flight's text and its gate's name, for the bars' own rules.
const QString kNamedBar = QStringLiteral(" FROM TimeBars t "
                                         "LEFT JOIN Flights f ON f.FlightID = t.FlightID "
                                         "LEFT JOIN Gates g ON g.GateID = t.GateID ");
const QString kBarWithTimes =
    QStringLiteral("SELECT t.TimeBarID, f.FlightDescription, t.GateID, g.GateDescription, "
                   "t.TimebarStartTime, t.TimebarEndTime, t.TimeBarStartDate") +
    kNamedBar;

// Problems are listed in this order. Overlap is strict: 540 to 600 and 600 to 660 only touch and
// are not reported, and the larger TimeBarID on one side gives each pair once. Comparisons with
// null match no row, so missing days, times and links have probes of their own. For the buffer,
// LAG fetches the end of the gate's bar before it on the same day: an end at 600 and a start at
// 610 leave a gap of 10, reported under a buffer of 15, while a start at 615 is not. Negative gaps
// are left to the overlap probe.
const QList<Probe> kProbes = {
    {QStringLiteral("SELECT a.TimeBarID, b.TimeBarID, a.GateID, a.TimeBarStartDate, "
                    "g.GateDescription FROM TimeBars a "
                    "JOIN TimeBars b ON b.GateID = a.GateID AND b.TimeBarStartDate = "
                    "a.TimeBarStartDate AND b.TimeBarID > a.TimeBarID AND ") +
         spanStart(QStringLiteral("b")) + u'<' + spanEnd(QStringLiteral("a")) +
         QStringLiteral(" AND ") + spanEnd(QStringLiteral("b")) + u'>' +
         spanStart(QStringLiteral("a")) +
         QStringLiteral(" LEFT JOIN Gates g ON g.GateID = a.GateID "
                        "ORDER BY a.TimeBarID, b.TimeBarID"),
     5, PlanProblem::Kind::OverlappingBars},
    {QStringLiteral("SELECT t.FlightID, COUNT(*), MAX(f.FlightDescription) FROM TimeBars t "
                    "LEFT JOIN Flights f ON f.FlightID = t.FlightID WHERE t.FlightID <> 0 "
                    "GROUP BY t.FlightID HAVING COUNT(*) > 1 ORDER BY t.FlightID"),
     3, PlanProblem::Kind::FlightWithSeveralBars},
    {QStringLiteral("SELECT t.TimeBarID, t.FlightID FROM TimeBars t "
                    "LEFT JOIN Flights f ON f.FlightID = t.FlightID WHERE f.FlightID IS NULL "
                    "ORDER BY t.TimeBarID"),
     2, PlanProblem::Kind::BarOfMissingFlight},
    {QStringLiteral("SELECT t.TimeBarID, t.FlightID, f.FlightTimebarID FROM TimeBars t "
                    "JOIN Flights f ON f.FlightID = t.FlightID "
                    "WHERE f.FlightTimebarID IS NULL OR f.FlightTimebarID <> t.TimeBarID "
                    "ORDER BY t.TimeBarID"),
     3, PlanProblem::Kind::BarLinkedElsewhere},
    {QStringLiteral("SELECT f.FlightID, f.FlightTimebarID, f.FlightDescription FROM Flights f "
                    "LEFT JOIN TimeBars t ON t.TimeBarID = f.FlightTimebarID "
                    "WHERE f.FlightTimebarID <> 0 AND t.TimeBarID IS NULL ORDER BY f.FlightID"),
     3, PlanProblem::Kind::LinkToMissingBar},
    {QStringLiteral("SELECT FlightID, FlightDescription FROM Flights "
                    "WHERE FlightTimebarID IS NULL ORDER BY FlightID"),
     2, PlanProblem::Kind::FlightWithoutLink},
    {QStringLiteral("SELECT t.TimeBarID, f.FlightDescription, t.GateID") + kNamedBar +
         QStringLiteral("WHERE g.GateID IS NULL ORDER BY t.TimeBarID"),
     3, PlanProblem::Kind::BarWithoutGate},
    {QStringLiteral("SELECT t.TimeBarID, f.FlightDescription") + kNamedBar +
         QStringLiteral("WHERE t.TimeBarStartDate IS NULL OR t.TimebarEndDate IS NULL "
                        "ORDER BY t.TimeBarID"),
     2, PlanProblem::Kind::BarWithoutDays},
    {QStringLiteral("SELECT t.TimeBarID, f.FlightDescription, t.TimeBarStartDate, "
                    "t.TimebarEndDate") +
         kNamedBar +
         QStringLiteral("WHERE t.TimeBarStartDate <> t.TimebarEndDate ORDER BY t.TimeBarID"),
     4, PlanProblem::Kind::BarOverDays},
    {QStringLiteral("SELECT t.TimeBarID, f.FlightDescription") + kNamedBar +
         QStringLiteral("WHERE t.TimebarStartTime IS NULL OR t.TimebarEndTime IS NULL "
                        "ORDER BY t.TimeBarID"),
     2, PlanProblem::Kind::BarWithoutTimes},
    {kBarWithTimes +
         QStringLiteral("WHERE t.TimebarStartTime >= t.TimebarEndTime ORDER BY t.TimeBarID"),
     7, PlanProblem::Kind::BarNotForward},
    {kBarWithTimes + QStringLiteral("WHERE t.TimebarStartTime < 0 OR t.TimebarEndTime > 1440 "
                                    "ORDER BY t.TimeBarID"),
     7, PlanProblem::Kind::BarOutsideDay},
    // Rules given after the bar was placed leave it where it is, breaking them.
    {QStringLiteral(
         "SELECT t.TimeBarID, f.FlightDescription, t.GateID, g.GateDescription, "
         "t.TimeBarStartDate, g.GateMinSize, g.GateMaxSize, g.GateArrivals, g.GateDepartures, "
         "f.FlightAircraft, s.Size, s.ArrivalKind, s.DepartureKind FROM TimeBars t "
         "JOIN Gates g ON g.GateID = t.GateID JOIN Flights f ON f.FlightID = t.FlightID "
         "JOIN FlightSizes s ON s.FlightID = t.FlightID "
         "WHERE (s.Size IS NOT NULL AND COALESCE(g.GateMinSize, '') <> '' "
         "AND s.Size < g.GateMinSize) "
         "OR (s.Size IS NOT NULL AND COALESCE(g.GateMaxSize, '') <> '' "
         "AND s.Size > g.GateMaxSize) "
         "OR (s.ArrivalKind IS NOT NULL AND COALESCE(g.GateArrivals, '') <> '' "
         "AND g.GateArrivals NOT LIKE '%' || s.ArrivalKind || '%') "
         "OR (s.DepartureKind IS NOT NULL AND COALESCE(g.GateDepartures, '') <> '' "
         "AND g.GateDepartures NOT LIKE '%' || s.DepartureKind || '%') "
         "ORDER BY t.TimeBarID"),
     13, PlanProblem::Kind::BarBreaksGateRule, 5},
    // A planner may place a bar closer than the buffer by hand; a check
    // lists each such bar with the one before it.
    {QStringLiteral(
         "SELECT x.TimeBarID, x.FlightDescription, x.GateID, x.GateDescription, x.Day, x.Gap, "
         "x.GateBuffer, x.PreviousBar FROM (SELECT t.TimeBarID, f.FlightDescription, t.GateID, "
         "g.GateDescription, t.TimeBarStartDate AS Day, g.GateBuffer, "
         "t.TimebarStartTime - LAG(t.TimebarEndTime) OVER w AS Gap, "
         "LAG(t.TimeBarID) OVER w AS PreviousBar FROM TimeBars t "
         "JOIN Gates g ON g.GateID = t.GateID LEFT JOIN Flights f ON f.FlightID = t.FlightID "
         "WHERE g.GateBuffer > 0 "
         "WINDOW w AS (PARTITION BY t.GateID, t.TimeBarStartDate "
         "ORDER BY t.TimebarStartTime, t.TimeBarID)) x "
         "WHERE x.Gap >= 0 AND x.Gap < x.GateBuffer ORDER BY x.TimeBarID"),
     8, PlanProblem::Kind::BarBreaksBuffer, 5},
};

// A statement's rows read to the end: a read that breaks off midway is a
// failure, not fewer rows.
bool readToEnd(Database &db, QSqlQuery &q)
{
    // next() returns false both at the end of the rows and on an error, so only the query's own
    // error tells the two apart once a loop is over.
    if (!q.lastError().isValid())
        return true;
    db.setError(q.lastError());
    return false;
}

} // namespace

QString PlanMaintenance::lastErrorText() const
{
    // Only m_db is asked, which is why copyTables hands over the error of the other plan whenever
    // a read from it fails.
    return m_db.lastErrorText();
}

bool PlanMaintenance::fail(const QString &message)
{
    // The message takes the place of the engine's text, so a refusal made here reaches the caller
    // through lastErrorText like a database error. Returning false lets callers write return
    // fail(...).
    m_db.setError(QSqlError(QString(), message, QSqlError::StatementError, QStringLiteral("-1")));
    return false;
}

bool PlanMaintenance::copyFrom(Database &from, bool withLog)
{
    // Cleared first, so that a connection lost in an earlier copy is not reported for this one.
    m_lost = false;
    Transaction transaction(m_db);
    if (transaction.isActive() && copyTables(from, withLog) && transaction.commit()) {
        // A server plans its reads by what it knows of the tables' rows:
        // told of the copied ones now, not when its autovacuum gets to them.
        // The copy stands whether or not this goes through.
        if (m_db.engine() == Database::Engine::PostgreSQL) {
            // The ANALYZE may fail and leave its error behind; putting the earlier one back keeps
            // a successful copy from appearing to have failed.
            const QSqlError kept = m_db.lastError();
            m_db.execDirect({QStringLiteral("ANALYZE")});
            m_db.setError(kept);
        }
        return true;
    }
    // Either side can be the one that dropped, whichever statement reported the failure, so both
    // connections are asked.
    m_lost = m_db.connectionLost() || from.connectionLost();
    return false;
}

bool PlanMaintenance::copyTables(Database &from, bool withLog)
{
    const PlanDialect dialect(m_db);
    // The copied log is the plan's history; the copy itself is no change.
    const QString &unlogged = dialect.unloggedWrites();
    // The dialect gives an empty statement where none is needed to keep the log quiet. It has to
    // run before the first row is inserted, or the copied rows would be logged as changes.
    if (!m_db.exec(kClearSystem) || (!unlogged.isEmpty() && !m_db.exec(unlogged)))
        return false;
    QList<QVariantList> links; // flight, bar: linked once the bars are in
    for (const TableCopy &table : kTables) {
        if (table.table == QLatin1String("ChangeLog") && !withLog)
            continue;
        const QString columns = table.columns.join(QStringLiteral(", "));
        QStringList marks;
        // One placeholder for each column: System, with two, gets VALUES (?, ?).
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        QSqlQuery read;
        QSqlQuery write;
        // Columns are asked for by name, so the order in which the source table happens to store
        // them does not matter.
        if (!from.exec(read, QStringLiteral("SELECT %1 FROM %2").arg(columns, table.table))) {
            m_db.setError(from.lastError());
            return false;
        }
        // Prepared once for each table and run again for every row with new values.
        if (!m_db.prepare(write, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(table.table, columns, marks.join(QStringLiteral(", ")))))
            return false;
        const bool flights = table.table == QLatin1String("Flights");
        // One list serves all rows of the table; each pass below overwrites every place in it.
        QVariantList values(table.columns.size());
        while (read.next()) {
            for (qsizetype i = 0; i < values.size(); ++i)
                values[i] = read.value(int(i));
            if (!dialect.takesNulInText()) {
                const QString refused = nulRefusal(table, values);
                if (!refused.isEmpty())
                    return fail(refused);
            }
            if (flights) {
                // A reference into values, so setting it to 0 changes what the INSERT is about to
                // write.
                QVariant &link = values[kFlightLinkColumn];
                bool number = false;
                // Null and the number 0 go in as they are, so a missing link stays missing and
                // check can still report it. Anything else is put off: a flight 8 linked to bar 42
                // is written with 0, and the pair 42, 8 is kept for later. The number flag tells a
                // real 0 from a text that merely converts to 0, which is put off as well.
                if (!link.isNull() && !(link.toLongLong(&number) == 0 && number)) {
                    // Bar first, then flight, in the order of the placeholders in kRelinkFlight,
                    // because the pair is bound as it stands.
                    links.append({link, values.first()});
                    link = 0;
                }
            }
            if (!m_db.run(write, values))
                return false;
        }
        // Without this a source that fails halfway would look like a shorter table, and the copy
        // would be committed with rows missing.
        if (!readToEnd(from, read)) {
            m_db.setError(from.lastError());
            return false;
        }
        // Key counters go on after the copied keys.
        const QString resetKeys =
            table.key.isEmpty() ? QString() : dialect.keyCounterReset(table.table, table.key);
        // The rows came with their own keys, which need not move a server's counter. Left behind,
        // it could hand out a key already taken by a copied row.
        if (!resetKeys.isEmpty() && !m_db.exec(resetKeys))
            return false;
        // All bars are in at this point and the flights went in before them, so both ends of each
        // link exist.
        if (table.table == QLatin1String("TimeBars")) {
            QSqlQuery relink;
            if (!m_db.prepare(relink, kRelinkFlight))
                return false;
            for (const QVariantList &link : std::as_const(links)) {
                if (!m_db.run(relink, link))
                    return false;
            }
        }
    }
    return true;
}

bool PlanMaintenance::check(QList<PlanProblem> &out)
{
    // The list holds this check's findings only. After a failure it may hold those gathered up to
    // then, so it means something only when check returns true.
    out.clear();
    const QString &integrityCheck = PlanDialect(m_db).integrityCheck();
    if (!integrityCheck.isEmpty()) {
        QSqlQuery integrity;
        if (!m_db.exec(integrity, integrityCheck))
            return false;
        while (integrity.next()) {
            const QString line = integrity.value(0).toString();
            // A sound file answers with the single row "ok"; any other row describes one piece of
            // damage and is passed on word for word.
            if (line != QLatin1String("ok"))
                out.append({PlanProblem::Kind::Damage, {line}});
        }
        if (!readToEnd(m_db, integrity))
            return false;
    }
    // The layout decides which probes can run: on a plan of layout 4 the two marked 5, for gate
    // rules and buffers, are skipped, as they read columns and a table that an older layout may
    // lack.
    int layout = 0;
    if (!planschema::version(m_db, layout))
        return false;
    for (const Probe &probe : kProbes) {
        if (layout >= probe.sinceLayout && !readRows(probe.sql, probe.columns, probe.kind, out))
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
        // Values are kept as the variants read, nulls included, in the order of the SELECT list.
        for (int i = 0; i < columns; ++i)
            problem.values.append(q.value(i));
        out.append(problem);
    }
    return readToEnd(m_db, q);
}

bool PlanMaintenance::groupName(PlanRole role, QString &out)
{
    QSqlQuery q;
    // The server puts the name together, so it comes out exactly as the GRANT and REVOKE
    // statements build it.
    if (!m_db.exec(q, kGroupName, {groupSuffix(role)}))
        return false;
    out = q.next() ? q.value(0).toString() : QString();
    return true;
}

bool PlanMaintenance::grant(const QString &login, PlanRole role)
{
    // A login is meant to be in one group at a time, so joining one always comes with leaving the
    // other, whether or not the login was in it; PostgreSQL only warns when there is no membership
    // to revoke.
    const PlanRole other = role == PlanRole::Planner ? PlanRole::Viewer : PlanRole::Planner;
    return changeGroups(login, {role}, {other});
}

bool PlanMaintenance::revoke(const QString &login)
{
    return changeGroups(login, {}, {PlanRole::Planner, PlanRole::Viewer});
}

bool PlanMaintenance::knownLogin(const QString &login)
{
    // Asked first, because the query on pg_roles that follows exists only on a PostgreSQL server.
    if (!PlanDialect(m_db).hasLogins())
        return fail(QStringLiteral("A plan file has no logins; logins are let into plans on a "
                                   "server."));
    QSqlQuery q;
    if (!m_db.exec(q, kLoginOf, {login}))
        return false;
    if (!q.next())
        return fail(QStringLiteral("The server has no login %1; make it first (createuser "
                                   "--pwprompt %1).")
                        .arg(login));
    if (!q.value(0).toBool())
        return fail(
            QStringLiteral("%1 is not a login: it cannot log in to the server.").arg(login));
    return true;
}

bool PlanMaintenance::changeGroups(const QString &login, const QList<PlanRole> &join,
                                   const QList<PlanRole> &leave)
{
    // Checked before the transaction opens, so a mistyped login gets a plain message instead of
    // the server's error from GRANT.
    if (!knownLogin(login))
        return false;
    Transaction transaction(m_db);
    if (!transaction.isActive())
        return false;
    // Role names cannot be bound in GRANT or REVOKE: the server quotes them
    // itself, from bound values, and the statement it gives back is run.
    const auto run = [this, &login](const QString &pattern, PlanRole role) {
        QSqlQuery q;
        // The suffix is bound before the login, matching the two placeholders in both kGrantGroup
        // and kRevokeGroup.
        if (!m_db.exec(q, pattern, {groupSuffix(role), login}) || !q.next())
            return false;
        const QString statement = q.value(0).toString();
        // The text is already copied out, so the query can be closed before the next statement
        // goes over the same connection.
        q.finish();
        return m_db.execDirect({statement});
    };
    // Joining and leaving share the transaction: if a REVOKE fails after its GRANT, the method
    // returns before the commit, and the login does not end up in both groups.
    for (const PlanRole role : join) {
        if (!run(kGrantGroup, role))
            return false;
    }
    for (const PlanRole role : leave) {
        if (!run(kRevokeGroup, role))
            return false;
    }
    return transaction.commit();
}
