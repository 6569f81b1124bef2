#pragma once

#include <QSqlError>
#include <QString>
#include <QVariant>
#include <optional>

// Statements both the edits and their undo send, written once so the two
// always check and write the same way.
namespace sharedstatements {

inline const QString kFlightBar =
    QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = ?");

inline const QString kFlightExists =
    QStringLiteral("SELECT COUNT(*) FROM Flights WHERE FlightID = ?");

// Another bar of the gate on that day overlapping [start, end); bars that
// only touch do not. Values: day, gate, the bar's own key (0 for none), end,
// start.
inline const QString kOverlapping =
    QStringLiteral("SELECT COUNT(*) FROM TimeBars WHERE TimeBarStartDate = ? AND GateID = ? "
                   "AND TimeBarID <> ? AND TimebarStartTime < ? AND TimebarEndTime > ?");

inline const QString kDeleteBar = QStringLiteral("DELETE FROM TimeBars WHERE TimeBarID = ?");

// Only a flight without a bar is linked, so a flight placed meanwhile by
// another program is not taken over.
inline const QString kLinkFlight = QStringLiteral(
    "UPDATE Flights SET FlightTimebarID = ? WHERE FlightID = ? AND FlightTimebarID = 0");

inline const QString kUnlinkFlights =
    QStringLiteral("UPDATE Flights SET FlightTimebarID = 0 WHERE FlightTimebarID = ?");

// What the plan's own guards said when they refused a write: another
// program's commit slipped in between a check and the write it allowed.
enum class GuardRefusal {
    None,      // not a guard's refusal: the database failed
    Overlap,   // the no-overlap constraint
    SecondBar, // one bar per flight
    RowGone,   // the bar's flight or gate, or a linked bar, is gone
    RuleBroken // the gate's size or kind rules do not take the bar's flight
};

// The words of the plan's guard on gate rules, the same on both engines.
inline const QString kRuleGuardText =
    QStringLiteral("A bar must lie on a gate whose rules take its flight.");

inline GuardRefusal guardRefusal(const QSqlError &error)
{
    if (error.databaseText().contains(kRuleGuardText))
        return GuardRefusal::RuleBroken;
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("23P01"))
        return GuardRefusal::Overlap;
    if (code == QLatin1String("23505"))
        return GuardRefusal::SecondBar;
    if (code == QLatin1String("23503"))
        return GuardRefusal::RowGone;
    return GuardRefusal::None;
}

// The common aircraft types with their code letters, as the plan ships them.
inline const QString kAircraftTypes =
    QStringLiteral("SELECT AircraftType, AircraftSize FROM AircraftTypes");

// A text read back: a null string where the column holds NULL.
inline QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// A text to bind: a blank one is stored as no value.
inline QVariant storedText(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// A number read back: 0 where the column holds NULL.
inline int intOf(const QVariant &value)
{
    return value.isNull() ? 0 : value.toInt();
}

// A number read back: nothing where the column holds NULL or no number.
inline std::optional<int> optionalIntOf(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// A record's column as a bound value: NULL where the record holds none.
template <typename T> QVariant boundValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant(QMetaType::fromType<T>());
}

} // namespace sharedstatements
