#include "db/databasestartup.h"

#include "db/changelog.h"
#include "db/database.h"
#include "db/plandialect.h"
#include "db/planschema.h"
#include "platform/clock.h"
#include "texts/daynumbers.h"
#include "texts/numberforms.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

namespace {

const QString kReadSystem = QStringLiteral("SELECT FirstRunDateInteger, FirstRun FROM System");
const QString kMarkStarted =
    QStringLiteral("UPDATE System SET FirstRun = 0, FirstRunDateInteger = ?");
const QString kShiftFlights =
    QStringLiteral("UPDATE Flights SET FlightGateInDate = FlightGateInDate + ?, "
                   "FlightGateOutDate = FlightGateOutDate + ?");
const QString kShiftBars =
    QStringLiteral("UPDATE TimeBars SET TimeBarStartDate = TimeBarStartDate + ?, "
                   "TimebarEndDate = TimebarEndDate + ?");

const QString kClosingMessage =
    QStringLiteral("Application requires the VELDORData.mdb database file.\n\n"
                   "Application is shutting down.");

// The days of the calendar: 1 January 100 to 31 December 9999.
constexpr int kFirstCalendarDay = -657434;
constexpr int kLastCalendarDay = 2958465;

} // namespace

DatabaseStartup::DatabaseStartup(Database &db, const Clock &clock, QString appFolder,
                                 QString serverUri)
    : m_db(db)
    , m_clock(clock)
    , m_appFolder(std::move(appFolder))
    , m_serverUri(std::move(serverUri))
{
}

QString DatabaseStartup::errorTitle()
{
    return QStringLiteral("VELDOR Databinding Error connecting to database");
}

void DatabaseStartup::reportError(int number, const QString &description)
{
    m_errors.append(QStringLiteral("Error Number: ") + numberforms::signPadded(number) +
                    QStringLiteral("\nDescription: ") + description);
}

bool DatabaseStartup::Connect2Database()
{
    m_errors.clear();
    m_closingMessage = kClosingMessage;
    if (!m_serverUri.isEmpty())
        return connectToServer();
    m_databasePath = m_appFolder + QStringLiteral("/Data/VELDORData.mdb");

    if (!QFileInfo::exists(m_databasePath)) {
        m_errors.append(m_databasePath + QStringLiteral("Does not exist!\n\n") +
                        QStringLiteral("Please make sure the VELDORData.mdb file is in the ") +
                        m_appFolder + QStringLiteral("/Data directory."));
        return false;
    }

    // A connection that opened but failed its set-up (a file locked past the
    // busy timeout, say) is no connection to work on: the result is false
    // even when the steps after it happen to succeed.
    const bool opened = m_db.open(m_databasePath);
    if (!opened)
        reportError(m_db.lastErrorNumber(), m_db.lastErrorText());
    // An older file gets the change log and the plan's own guards first, so
    // that even its first start is logged.
    if (opened && !planschema::upgrade(m_db)) {
        reportError(m_db.lastErrorNumber(), m_db.lastErrorText());
        return false;
    }

    // Reading the System row fails on its own when the connection did not
    // open, and says so in a message of its own.
    return startPlan() && opened;
}

// A server plan: the same steps, with the server's own messages. Nothing is
// written unless the plan opens, is of this version and has its first start
// still to make. A login the plan does not let in is told so in one message
// of its own, with whom to ask.
bool DatabaseStartup::connectToServer()
{
    m_databasePath = m_serverUri;
    const bool opened = m_db.open(m_serverUri);
    if (opened && planschema::upgrade(m_db))
        return startPlan();
    if (accessRefused(opened)) {
        m_errors.append(QStringLiteral("The login %1 may not open the plan %2; ask the plan's "
                                       "owner to grant it access with veldor-admin grant.")
                            .arg(login(opened), Database::displayTarget(m_serverUri)));
        m_closingMessage.clear();
        return false;
    }
    reportError(m_db.lastErrorNumber(), m_db.lastErrorText());
    return false;
}

// The server's refusal to let the login in: to connect to the plan's
// database, or to read the plan once connected.
bool DatabaseStartup::accessRefused(bool opened) const
{
    if (opened)
        return m_db.lastError().nativeErrorCode() == QLatin1String("42501");
    // A refused connection carries no error code, only the server's words.
    const QString text = m_db.lastErrorText();
    return text.contains(QLatin1String("permission denied for database")) ||
           text.contains(QLatin1String("CONNECT privilege"));
}

// The login the server knows this program by: as the server says once
// connected, else as libpq chose it (the address, PGUSER, the system's).
QString DatabaseStartup::login(bool opened) const
{
    if (opened) {
        QSqlQuery q;
        if (m_db.exec(q, QStringLiteral("SELECT session_user")) && q.next())
            return q.value(0).toString();
    }
    const QString named = QUrl(m_serverUri).userName(QUrl::FullyDecoded);
    if (!named.isEmpty())
        return named;
    const QString fromEnvironment = qEnvironmentVariable("PGUSER");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return ChangeLog::who().section(u'@', 0, 0);
}

// Reads the System row and makes the plan's first start when it is still to
// come.
bool DatabaseStartup::startPlan()
{
    QSqlQuery system;
    if (!m_db.exec(system, kReadSystem)) {
        reportError(m_db.lastErrorNumber(), m_db.lastErrorText());
        return false;
    }
    if (!system.next()) {
        reportError(-1, QStringLiteral("The System table holds no row."));
        return false;
    }
    const int storedDay = system.value(0).toInt();
    const bool firstRun = system.value(1).toInt() != 0;
    system.finish();

    if (firstRun) {
        if (!shiftSampleDates(daynumbers::fromDate(m_clock.today())))
            return false;
    } else {
        m_firstListDay = storedDay;
    }
    return checkFirstListDay();
}

bool DatabaseStartup::checkFirstListDay()
{
    // The lists' 14 days must be days of the calendar: a damaged first day
    // would run their day numbers out of range.
    if (m_firstListDay < kFirstCalendarDay || m_firstListDay > kLastCalendarDay - 13) {
        reportError(-1, QStringLiteral("The first day of the schedule, %1, is not a day of the "
                                       "calendar.")
                            .arg(m_firstListDay));
        return false;
    }
    return true;
}

// Moves every flight and bar by the days between the file's base day and
// today, and records today as the first start, all in one transaction: the
// data ends up shifted exactly once, or not at all. System is read again
// inside the transaction, because another copy of the program started on the
// same file may have made the first start since it was read above.
bool DatabaseStartup::shiftSampleDates(int today)
{
    // A server plan makes it itself, since planners may not write System:
    // the same steps in the plan's own function, in one statement.
    const QString &firstStart = PlanDialect(m_db).firstStart();
    if (!firstStart.isEmpty()) {
        QSqlQuery started;
        if (m_db.exec(started, firstStart, {today}) && started.next()) {
            m_firstListDay = started.value(0).toInt();
            return true;
        }
        if (m_db.lastError().nativeErrorCode() == QLatin1String("42501"))
            reportError(-1, QStringLiteral("The plan's first start is still to make, and the "
                                           "login %1 may only read the plan: a planner must "
                                           "open it first.")
                                .arg(login(true)));
        else
            reportError(m_db.lastErrorNumber(), m_db.lastErrorText());
        return false;
    }
    Transaction transaction(m_db);
    QSqlQuery system;
    if (!transaction.isActive() || !m_db.exec(system, kReadSystem)) {
        reportError(m_db.lastErrorNumber(), m_db.lastErrorText());
        return false;
    }
    if (!system.next()) {
        reportError(-1, QStringLiteral("The System table holds no row."));
        return false;
    }
    if (system.value(1).toInt() == 0) {
        m_firstListDay = system.value(0).toInt();
        return true; // shifted already; the transaction changed nothing
    }
    // A damaged file may hold any base day; only a day of the calendar gives
    // a shift that keeps the dates days of the calendar.
    const qint64 baseDay = system.value(0).toLongLong();
    if (baseDay < kFirstCalendarDay || baseDay > kLastCalendarDay) {
        reportError(-1, QStringLiteral("The base day of the sample dates, %1, is not a day of "
                                       "the calendar.")
                            .arg(system.value(0).toString()));
        return false;
    }
    const qint64 difference = qint64(today) - baseDay;
    system.finish();
    // Guards that check each row would see each bar meet the next day's bars
    // on the way.
    const bool guarded = PlanDialect(m_db).guardsEachRow();
    Change shift{Change::Kind::FirstStartShift};
    shift.day = today;
    ChangeLog log(m_db);
    const bool done = m_db.exec(kMarkStarted, {today}) &&
                      (!guarded || planschema::dropFileGuards(m_db)) &&
                      m_db.exec(kShiftFlights, {difference, difference}) &&
                      m_db.exec(kShiftBars, {difference, difference}) &&
                      (!guarded || planschema::createFileGuards(m_db)) && log.record(shift) &&
                      transaction.commit();
    if (!done) {
        reportError(m_db.lastErrorNumber(), m_db.lastErrorText());
        return false;
    }
    m_firstListDay = today;
    return true;
}
