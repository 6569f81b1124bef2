/*
 * Turns a bar that is already on the schedule into a stored one. Callers first get the flight
 * through lookUp, then hand it to place, which captions the bar, stores it through the session,
 * gives it its key and drops the flight's list line. A failure at either step ends in a message
 * and a reload of the day.
 */
#include "schedule_edit/flightplacer.h"

#include "flights/flightlist.h"
#include "orvalis/orvalis.h"
#include "schedule_edit/editfeedback.h"
#include "schedule_view/barsetup.h"
#include "session/plansession.h"
#include "texts/numberforms.h"

FlightPlacer::FlightPlacer(Orvalis &view, FlightList &list, PlanSession &session, BarSetup &setup,
                           EditFeedback &feedback)
    : m_view(view)
    , m_list(list)
    , m_session(session)
    , m_setup(setup)
    , m_feedback(feedback)
{
}

std::optional<bartexts::FlightInfo> FlightPlacer::lookUp(int flightId)
{
    bartexts::FlightInfo info;
    if (!bartexts::lookUpFlightInfo(m_session.store(), flightId, info)) {
        m_feedback.tell(QStringLiteral("The flight could not be read from the database.\n\n") +
                        m_session.store().lastErrorText());
        m_feedback.reloadDay();
        return std::nullopt;
    }
    // The read itself worked here; found alone tells a deleted flight from a database error.
    if (!info.found) {
        m_feedback.tell(
            QStringLiteral("The flight is no longer in the database; it may have been deleted."));
        m_feedback.reloadDay();
        return std::nullopt;
    }
    return info;
}

bool FlightPlacer::place(int row, int bar, int flightId, const bartexts::FlightInfo &flight,
                         int listIndex)
{
    QString description = flight.description;
    m_setup.SetUpTimeBar(row, bar, description, flight.notes);

    // Day and times are read back from the control, so the record holds what the schedule shows.
    Bar placement;
    placement.flightId = flightId;
    placement.gateId = m_view.ItemData(row);
    placement.startDay = m_view.BarStartDate(row, bar);
    placement.startTime = m_view.BarStartTime(row, bar);
    placement.endDay = m_view.BarEndDate(row, bar);
    placement.endTime = m_view.BarEndTime(row, bar);

    const EditOutcome outcome = m_session.placeFlight(placement);
    if (!outcome.done()) {
        // The bar has no key yet, so its removal writes nothing.
        m_view.RemoveTimeBar(row, bar);
        m_feedback.refused(outcome);
        return false;
    }
    // The key comes only after the store succeeded: BarEraser parses it to find the record to
    // erase.
    m_view.setTimeBarKey(row, bar, numberforms::signPadded(outcome.newId));
    m_list.removeLine(listIndex);
    return true;
}
