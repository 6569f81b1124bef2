#pragma once

#include <QString>
#include <optional>

// A gate's rules. Every part left empty takes everything, so a gate without
// rules takes every flight.
struct GateRules
{
    // Aerodrome reference code letters 'A' (smallest) to 'F'; empty: no limit
    // on that side.
    QString minSize;
    QString maxSize;
    // The traffic kinds taken: "D" domestic, "I" international, "DI" both;
    // empty takes both.
    QString arrivals;
    QString departures;
    int bufferMinutes = 0;       // least time between one stay's gate-out and the next's gate-in
    std::optional<bool> contact; // at the building (true) or a remote stand; empty: not said

    bool any() const
    {
        return !minSize.isEmpty() || !maxSize.isEmpty() || !arrivals.isEmpty() ||
               !departures.isEmpty() || bufferMinutes > 0 || contact.has_value();
    }
    friend bool operator==(const GateRules &, const GateRules &) = default;
};

// What a gate's rules ask of a flight. Every part left empty fits every gate.
struct FlightTraits
{
    QString aircraft;      // aircraft type, as given (for example "B77W")
    QString size;          // the code letter that counts: given, or else the type's
    QString arrivalKind;   // "D" or "I"
    QString departureKind; // "D" or "I"

    friend bool operator==(const FlightTraits &, const FlightTraits &) = default;
};

// The first rule of a gate a flight breaks.
struct RuleBreak
{
    enum class Rule { SizeBelow, SizeAbove, Arrival, Departure };
    Rule rule = Rule::SizeAbove;
};

namespace gaterules {

// The size letter, upper case, when the text is one of A to F (blanks
// around it ignored); an empty text is an empty size; nothing otherwise.
std::optional<QString> sizeOf(const QString &text);
// The kinds a gate takes, as "D", "I" or "DI", from any mix of D and I in
// any case and order; an empty text takes both; nothing otherwise.
std::optional<QString> gateKindsOf(const QString &text);
// A flight's kind: "D" or "I" in any case, or empty; nothing otherwise.
std::optional<QString> flightKindOf(const QString &text);

// The first rule the gate breaks for the flight, checked in the order
// smallest size, largest size, arrival kind, departure kind.
std::optional<RuleBreak> breakOf(const GateRules &gate, const FlightTraits &flight);
inline bool takes(const GateRules &gate, const FlightTraits &flight)
{
    return !breakOf(gate, flight).has_value();
}

// Whether two stays of a gate, one leaving at gateOut and the next coming at
// gateIn (minutes), keep the gate's buffer between them.
inline bool keepsBuffer(const GateRules &gate, int gateOut, int gateIn)
{
    return gateIn - gateOut >= gate.bufferMinutes;
}

// The refusal in plain words, naming the gate, the rule and the flight:
// "Gate B12 takes aircraft up to code C; KL 1234 is a B77W, code E."
QString refusalText(const QString &gateName, const GateRules &gate, const QString &flightName,
                    const FlightTraits &flight, const RuleBreak &broken);

// The gate's rules in a few short lines, for its row's tip; empty without
// rules.
QString describe(const GateRules &gate);

// "domestic", "international" or "domestic and international".
QString kindsText(const QString &kinds);

} // namespace gaterules
