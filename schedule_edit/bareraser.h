#pragma once

#include <QString>

class EditFeedback;
class FlightList;
class ScheduleStore;
struct EditState;

// A bar erased with the mouse: its record goes and its flight is listed
// again as unscheduled.
class BarEraser
{
public:
    BarEraser(FlightList &list, ScheduleStore &store, EditFeedback &feedback,
              const EditState &state);

    void Orvalis1_TimeBarDeleted(int row, int bar, const QString &key);

private:
    FlightList &m_list;
    ScheduleStore &m_store;
    EditFeedback &m_feedback;
    const EditState &m_state;
};
