#pragma once

#include "gaterules/gaterules.h"

#include <QList>
#include <QString>
#include <atomic>
#include <optional>

// A row of the schedule. Heading rows (the terminals) never take bars.
struct AllocationRow
{
    int gateId = 0;
    bool heading = false;
    // The sizes and kinds the gate takes and its buffer; empty takes every
    // flight.
    GateRules rules;

    bool operator==(const AllocationRow &) const = default;
};

// A bar stored on the chosen day, in minutes of that day.
struct AllocationBar
{
    int gateId = 0;
    int start = 0;
    int end = 0;

    bool operator==(const AllocationBar &) const = default;
};

// An unscheduled flight with its times as stored; a time is absent where
// its column holds none.
struct AllocationFlight
{
    int flightId = 0;
    QString description;
    std::optional<int> arrivalDay;
    std::optional<int> arrivalMinute;
    std::optional<int> departureDay;
    std::optional<int> departureMinute;
    // Its size and kinds, as the gates' rules see them; empty fits every
    // gate.
    FlightTraits traits;

    bool operator==(const AllocationFlight &) const = default;
};

struct AllocationInput
{
    QList<AllocationRow> rows;
    QList<AllocationBar> bars;
    QList<AllocationFlight> flights;
    int day = 0;
    // Least time between two consecutive bars of a gate, stored or proposed;
    // a gate whose buffer is longer keeps its buffer instead.
    int gapMinutes = 0;

    // Equal inputs give equal plans: a plan made from one stands for the other.
    bool operator==(const AllocationInput &) const = default;
};

// A proposed bar: the flight's own arrival to departure on the chosen day.
struct Placement
{
    int flightId = 0;
    int gateId = 0;
    int start = 0;
    int end = 0;
};

struct UnplacedFlight
{
    int flightId = 0;
    // Plain words: "no gate free from 09:15a to 10:30a", naming the rule
    // where one stopped it: "no code E gate free from 09:15a to 10:30a",
    // "no gate takes code F aircraft".
    QString reason;
};

struct AllocationPlan
{
    QList<Placement> placements;    // by start, then flight id
    QList<UnplacedFlight> unplaced; // in the order of the input
    // No plan can place more flights than this: the smaller of minuteBound
    // and a bound that also knows each flight must fit one gate's free
    // stretch whole.
    int upperBound = 0;
    // The most flights that fit if only the count of free gates at each
    // minute mattered (each bar taken with the gap after it).
    int minuteBound = 0;

    // True when no plan can place more.
    bool isBest() const { return placements.size() == upperBound; }
};

// Places as many of the day's unscheduled flights as possible on free gates,
// without touching the stored bars. A flight goes only to a gate whose rules
// take it. Bars of a gate never overlap (touching is allowed) and keep the
// larger of the gap and the gate's buffer between them. Among plans that place equally
// many, bars go where they fit tightly between their neighbours, so long
// free stretches stay open. The same input always gives the same plan.
//
// Where the moves stop short of the bound under gate rules, the day is also
// solved exactly, which can take seconds: stop, when given and set from
// another thread, ends that search and the best plan so far is returned. A
// search stopped so, or by its time limit, may give another plan next time.
class GateAllocator
{
public:
    static AllocationPlan allocate(const AllocationInput &input,
                                   const std::atomic<bool> *stop = nullptr);
};
