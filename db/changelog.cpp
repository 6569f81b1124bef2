#include "db/changelog.h"

#include "db/database.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString kRecord = QStringLiteral(
    "INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind, FlightID, TimeBarID, Day, OldGateID, "
    "OldStartTime, OldEndTime, NewGateID, NewStartTime, NewEndTime) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString kReadColumns = QStringLiteral(
    "SELECT ChangeID, ChangedAt, ChangedBy, Kind, FlightID, TimeBarID, Day, OldGateID, "
    "OldStartTime, OldEndTime, NewGateID, NewStartTime, NewEndTime FROM ChangeLog ");

QVariant valueOf(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

std::optional<int> optionalOf(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toInt();
}

} // namespace

QString ChangeLog::kindText(Change::Kind kind)
{
    switch (kind) {
    case Change::Kind::Placed:
        return QStringLiteral("placed");
    case Change::Kind::Moved:
        return QStringLiteral("moved");
    case Change::Kind::Erased:
        return QStringLiteral("erased");
    case Change::Kind::FlightAdded:
        return QStringLiteral("flight added");
    case Change::Kind::FlightDeleted:
        return QStringLiteral("flight deleted");
    case Change::Kind::FirstStartShift:
        return QStringLiteral("first-start shift");
    }
    return {};
}

QString ChangeLog::who()
{
    static const QString name = []() -> QString {
        QString login = qEnvironmentVariable("LOGNAME");
        if (login.isEmpty())
            login = qEnvironmentVariable("USER");
        if (login.isEmpty()) {
            const passwd *account = getpwuid(getuid());
            login = account ? QString::fromLocal8Bit(account->pw_name) : QStringLiteral("unknown");
        }
        return login + u'@' + QSysInfo::machineHostName();
    }();
    return name;
}

bool ChangeLog::record(const Change &c)
{
    const QString at =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    QString kind = kindText(c.kind);
    if (c.cause == Change::Cause::Undo)
        kind += QStringLiteral(" (undo)");
    else if (c.cause == Change::Cause::Redo)
        kind += QStringLiteral(" (redo)");
    return m_db.exec(kRecord,
                     {at, who(), kind, valueOf(c.flightId), valueOf(c.timeBarId), valueOf(c.day),
                      valueOf(c.oldGateId), valueOf(c.oldStartTime), valueOf(c.oldEndTime),
                      valueOf(c.newGateId), valueOf(c.newStartTime), valueOf(c.newEndTime)});
}

bool ChangeLog::read(std::optional<int> day, QList<LoggedChange> &out)
{
    out.clear();
    QSqlQuery q;
    const bool ok =
        day ? m_db.exec(q, kReadColumns + QStringLiteral("WHERE Day = ? ORDER BY ChangeID"), {*day})
            : m_db.exec(q, kReadColumns + QStringLiteral("ORDER BY ChangeID"));
    if (!ok)
        return false;
    while (q.next()) {
        LoggedChange entry;
        entry.changeId = q.value(0).toLongLong();
        entry.changedAt = q.value(1).toString();
        entry.changedBy = q.value(2).toString();
        entry.kind = q.value(3).toString();
        Change &c = entry.change;
        c.flightId = optionalOf(q.value(4));
        c.timeBarId = optionalOf(q.value(5));
        c.day = optionalOf(q.value(6));
        c.oldGateId = optionalOf(q.value(7));
        c.oldStartTime = optionalOf(q.value(8));
        c.oldEndTime = optionalOf(q.value(9));
        c.newGateId = optionalOf(q.value(10));
        c.newStartTime = optionalOf(q.value(11));
        c.newEndTime = optionalOf(q.value(12));
        out.append(entry);
    }
    return true;
}
