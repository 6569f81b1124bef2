#include "schedule_edit/scheduleeditor.h"

ScheduleEditor::ScheduleEditor(Orvalis &view, FlightList &list, ScheduleStore &store,
                               BarSetup &setup, MessageBoxes &messages, QWidget *parent,
                               std::function<void()> reloadDay)
    : m_view(view)
    , m_list(list)
    , m_store(store)
    , m_setup(setup)
    , m_messages(messages)
    , m_parent(parent)
    , m_reloadDay(std::move(reloadDay))
{
}

ScheduleEditor::~ScheduleEditor() = default;
