#pragma once

#include "schedule_view/bartexts.h"

#include <optional>

class BarSetup;
class EditFeedback;
class FlightList;
class Orvalis;
class PlanSession;

// The step that a drawn bar's Select and a drop share: a bar on the schedule
// gets its flight. The bar is set up, stored with its flight in one
// transaction, keyed with its new id, and the flight's line leaves the list.
class FlightPlacer
{
public:
    FlightPlacer(Orvalis &view, FlightList &list, PlanSession &session, BarSetup &setup,
                 EditFeedback &feedback);

    // The flight as a bar shows it; nullopt when it cannot be read or no
    // longer exists, after the user has been told and the day's reload has
    // been asked for (the list on screen is then out of date).
    std::optional<bartexts::FlightInfo> lookUp(int flightId);

    // Sets the bar (row, bar) up for the flight and stores it. True when the
    // bar is stored, keyed, and the list's line listIndex
    // removed. Otherwise
    // the user has been told, the bar is gone from the schedule and the
    // day's reload has been asked for; nothing was written.
    bool place(int row, int bar, int flightId, const bartexts::FlightInfo &flight, int listIndex);

private:
    Orvalis &m_view;
    FlightList &m_list;
    PlanSession &m_session;
    BarSetup &m_setup;
    EditFeedback &m_feedback;
};
