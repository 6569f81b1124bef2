#pragma once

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
