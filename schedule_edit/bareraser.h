#pragma once

#include <QString>

class EditFeedback;
class FlightList;
class Orvalis;
class PlanSession;
struct EditState;

// A bar erased with the mouse: its record goes and its flight is listed
// again as unscheduled.
class BarEraser
{
public:
    BarEraser(Orvalis &view, PlanSession &session, FlightList &list, EditFeedback &feedback,
              const EditState &state);

    void Orvalis1_TimeBarDeleted(int row, int bar, const QString &key);

private:
    Orvalis &m_view;
    PlanSession &m_session;
    FlightList &m_list;
    EditFeedback &m_feedback;
    const EditState &m_state;
};
