/*
 * Turns the bare news that a gate rule was broken into a sentence a planner can act on. One query
 * fetches the gate's rules and the flight's traits, gaterules compares them and words the
 * mismatch, and the result replaces a general sentence set at the start.
 */
#include "db/rulerefusal.h"

#include "db/database.h"
#include "gaterules/gaterules.h"

#include <QSqlQuery>

namespace {

// The gate's rules and the flight's traits, with its size as the rules
// count it (its own, else its aircraft type's).
const QString kGateAndFlight = QStringLiteral(
    "SELECT g.GateDescription, g.GateMinSize, g.GateMaxSize, g.GateArrivals, g.GateDepartures, "
    "f.FlightDescription, f.FlightAircraft, s.Size, s.ArrivalKind, s.DepartureKind "
    "FROM Gates g, Flights f JOIN FlightSizes s ON s.FlightID = f.FlightID "
    "WHERE g.GateID = ? AND f.FlightID = ?");

} // namespace

namespace rulerefusal {

bool explain(Database &db, int gateId, int flightId, QString &out)
{
    // Set before the query, so that an early return, even the failed one, leaves a usable sentence
    // behind.
    out = QStringLiteral("The gate's rules do not take this flight.");
    QSqlQuery q;
    if (!db.exec(q, kGateAndFlight, {gateId, flightId}))
        return false;
    if (!q.next())
        return true;
    GateRules gate;
    gate.minSize = q.value(1).toString();
    gate.maxSize = q.value(2).toString();
    gate.arrivals = q.value(3).toString();
    gate.departures = q.value(4).toString();
    FlightTraits flight;
    flight.aircraft = q.value(6).toString().trimmed();
    flight.size = q.value(7).toString();
    flight.arrivalKind = q.value(8).toString();
    flight.departureKind = q.value(9).toString();
    const std::optional<RuleBreak> broken = gaterules::breakOf(gate, flight);
    if (!broken)
        return true;
    // simplified() trims as well, so a description of blanks alone counts as no name.
    QString flightName = q.value(5).toString().simplified();
    if (flightName.isEmpty())
        flightName = QStringLiteral("the flight");
    out = gaterules::refusalText(q.value(0).toString(), gate, flightName, flight, *broken);
    return true;
}

} // namespace rulerefusal
