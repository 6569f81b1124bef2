#pragma once

#include <optional>

class EditFeedback;
class FlightList;
class FlightPlacer;
class Orvalis;
class QObject;

// A flight dragged from the list of unscheduled flights and released over
// the schedule: placed at the minute under the point, as long as its stay at
// the gate, unless it would overlap a bar of that gate. When the control's
// dropKeepsOwnTimes is on, it is placed at its own gate-in time instead, on
// the gate of the drop, with the same checks.
class FlightDrop
{
public:
    FlightDrop(Orvalis &view, FlightList &list, FlightPlacer &placer, EditFeedback &feedback);

    // The drop, in twips from the control's top-left corner; the control
    // answers with DragDropInfo for the point in pixels.
    void Orvalis1_DragDrop(QObject *source, double x, double y);
    void Orvalis1_DragDropInfo(int area, int row, int overlap, int time);

private:
    // time: the minute the bar starts at; none: the flight's own gate-in time.
    void placeSelectedFlight(int row, std::optional<int> time);

    Orvalis &m_view;
    FlightList &m_list;
    FlightPlacer &m_placer;
    EditFeedback &m_feedback;
};
