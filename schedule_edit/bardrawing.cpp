#include "schedule_edit/bardrawing.h"

#include "orvalis/orvalis.h"
#include "schedule_edit/editfeedback.h"
#include "schedule_edit/editstate.h"
#include "schedule_edit/flightplacer.h"
#include "schedule_edit/frmselectflight.h"
#include "schedule_edit/gaterows.h"

BarDrawing::BarDrawing(Orvalis &view, FlightList &list, FlightPlacer &placer,
                       EditFeedback &feedback, EditState &state, QWidget *owner,
                       std::function<void()> pickingChanged)
    : m_view(view)
    , m_list(list)
    , m_placer(placer)
    , m_feedback(feedback)
    , m_state(state)
    , m_owner(owner)
    , m_pickingChanged(std::move(pickingChanged))
{
}

void BarDrawing::Orvalis1_TimeBarAdded(int row, int bar, bool userDrawn)
{
    // Bars the program adds itself (loading a day, a drop) need nothing here.
    if (!userDrawn)
        return;
    if (!isGateRow(m_view, row)) {
        // The control keeps drawing out of heading rows; should one get
        // there all the same, it has no gate to be stored for.
        m_view.CancelMouseAction();
        m_view.UndoTimeBarEdit();
        return;
    }
    const int startTime = m_view.BarStartTime(row, bar);
    const int endTime = m_view.BarEndTime(row, bar);
    const int startDay = m_view.BarStartDate(row, bar);
    const int endDay = m_view.BarEndDate(row, bar);
    if (m_view.TimeSpanOverlaps(row, bar, row, startTime, endTime, startDay, endDay) != 0) {
        m_view.CancelMouseAction();
        m_feedback.conflict();
        m_view.flashTimeBar(
            row, m_view.firstOverlappingBar(row, bar, row, startTime, endTime, startDay, endDay));
        m_view.UndoTimeBarEdit();
        return;
    }
    pickFlight(row, bar);
}

void BarDrawing::pickFlight(int row, int bar)
{
    m_state.PendingBarRow = row;
    m_state.PendingBar = bar;
    m_state.PickingFlight = true;
    m_pickingChanged();
    frmSelectFlight picker(
        m_list, [this](int index, int flightId) { flightSelected(index, flightId); },
        [this] { pickCancelled(); }, m_owner);
    picker.exec();
    // However the picker closed, its bar no longer waits.
    m_state.PickingFlight = false;
    m_pickingChanged();
}

void BarDrawing::flightSelected(int index, int flightId)
{
    const int row = m_state.PendingBarRow;
    const int bar = m_state.PendingBar;
    if (const auto flight = m_placer.lookUp(flightId))
        m_placer.place(row, bar, flightId, *flight, index);
    else
        m_view.RemoveTimeBar(row, bar); // still picking: the removal writes nothing
    m_state.PickingFlight = false;
}

void BarDrawing::pickCancelled()
{
    // Still picking, so the bar's removal leaves the database alone.
    m_view.RemoveTimeBar(m_state.PendingBarRow, m_state.PendingBar);
    m_state.PickingFlight = false;
}
