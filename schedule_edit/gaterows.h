#pragma once

#include "db/records.h"
#include "orvalis/orvalis.h"
#include "schedule_view/bartexts.h"

// Bars belong in gate rows only. Terminal heading rows carry no gate; the
// control already keeps the mouse out of them, and the handlers check again
// before they write a row's item data as a gate.
inline bool isGateRow(const Orvalis &view, int row)
{
    return row >= 0 && row < view.itemCount() && !view.ItemFlagA(row);
}

// A bar as the schedule showed it before a change: its key, gate and times,
// and its flight's name from its tag; what a change to it expects to find
// stored.
inline BarWithFlight shownBar(const Orvalis &view, int timeBarId, const Orvalis::BarPlace &place)
{
    BarWithFlight shown;
    shown.bar.timeBarId = timeBarId;
    shown.bar.gateId = isGateRow(view, place.row) ? view.ItemData(place.row) : 0;
    shown.bar.startTime = place.startTime;
    shown.bar.endTime = place.endTime;
    shown.flight.description = bartexts::descriptionFromTag(place.tag);
    return shown;
}
