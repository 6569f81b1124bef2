#pragma once

#include <QString>
#include <functional>

class EditFeedback;
class ScheduleStore;
class UndoHistory;
struct EditState;

// A bar erased with the mouse: its record goes and its flight is listed
// again as unscheduled.
class BarEraser
{
public:
    // reloadList fills the list of unscheduled flights of the shown day anew.
    BarEraser(std::function<void()> reloadList, ScheduleStore &store, EditFeedback &feedback,
              const EditState &state, UndoHistory &history);

    void Orvalis1_TimeBarDeleted(int row, int bar, const QString &key);

private:
    std::function<void()> m_reloadList;
    ScheduleStore &m_store;
    EditFeedback &m_feedback;
    const EditState &m_state;
    UndoHistory &m_history;
};
