#pragma once

#include "gaterules/gaterules.h"

#include <QString>
#include <optional>

// One row of TimeBars: a flight's stay at a gate. timeBarId is 0 until the
// bar is stored; a statement that reads fewer columns leaves the others 0.
struct Bar
{
    int timeBarId = 0;
    int flightId = 0;
    int gateId = 0;
    int startDay = 0;
    int startTime = 0; // minutes after midnight
    int endDay = 0;
    int endTime = 0;

    friend bool operator==(const Bar &, const Bar &) = default;
};

// One row of Flights. A column the row leaves empty (NULL) is nullopt, and is
// written back as NULL; so is a column the reading statement does not name.
struct Flight
{
    int flightId = 0;
    std::optional<QString> description;
    std::optional<QString> notes;
    std::optional<int> gateInDay;
    std::optional<int> gateInTime; // minutes after midnight
    std::optional<int> gateOutDay;
    std::optional<int> gateOutTime;
    std::optional<int> timeBarId; // FlightTimebarID: the flight's bar, 0 while unscheduled
    // What gate rules ask of the flight; each may be left empty.
    std::optional<QString> aircraft;      // aircraft type, for example "B77W"
    std::optional<QString> size;          // code letter A-F; else the type's
    std::optional<QString> arrivalKind;   // "D" domestic or "I" international
    std::optional<QString> departureKind; // the same

    friend bool operator==(const Flight &, const Flight &) = default;
};

// One gate of the airport, in the order the schedule lists them.
struct GateRow
{
    int gateId = 0;
    std::optional<QString> terminal; // nullopt where the column holds no value
    QString description;
    GateRules rules; // empty where the gate takes every flight

    friend bool operator==(const GateRow &, const GateRow &) = default;
};

// A stored bar of a day, with its flight while that still exists.
struct DayBar
{
    Bar bar;
    std::optional<Flight> flight;
};

// A bar with the columns of its flight that its write needs. For a bar of an
// automatic plan: the flight's days and times as the plan read them (the bar
// is stored only while the flight still has them and no bar of its own) and
// its description for messages. For a bar as stored, which an undo puts
// back: the flight's description and FlightTimebarID, as the bar's row joins
// them (both empty when the flight is gone).
struct BarWithFlight
{
    Bar bar;
    Flight flight;

    // The flight names this bar as its own.
    bool linked() const { return flight.timeBarId == bar.timeBarId; }
};
