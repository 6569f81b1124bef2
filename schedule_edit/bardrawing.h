#pragma once

#include <functional>

class EditFeedback;
class FlightList;
class FlightPlacer;
class Orvalis;
class QWidget;
struct EditState;

// A bar drawn with the mouse: refused when it overlaps another bar of its
// gate, otherwise the flight picker asks which flight it is for.
class BarDrawing
{
public:
    // pickingChanged runs when the picker opens and when it has closed.
    BarDrawing(Orvalis &view, FlightList &list, FlightPlacer &placer, EditFeedback &feedback,
               EditState &state, QWidget *owner, std::function<void()> pickingChanged);

    void Orvalis1_TimeBarAdded(int row, int bar, bool userDrawn);

private:
    void pickFlight(int row, int bar);
    // The picker's two ways out.
    void flightSelected(int index, int flightId);
    void pickCancelled();

    Orvalis &m_view;
    FlightList &m_list;
    FlightPlacer &m_placer;
    EditFeedback &m_feedback;
    EditState &m_state;
    QWidget *m_owner;
    std::function<void()> m_pickingChanged;
};
