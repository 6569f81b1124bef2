#pragma once

#include <QObject>
#include <functional>

class BarSetup;
class FlightList;
class MessageBoxes;
class Orvalis;
class QWidget;
class ScheduleStore;

// Everything the user changes on the schedule with the mouse: drawing a bar
// and choosing its flight, moving and resizing bars, erasing them, dropping a
// listed flight onto a gate, and the tips of bars. It connects its handlers
// to the schedule control's events; each change is written to the database
// as it happens.
class ScheduleEditor : public QObject
{
    Q_OBJECT

public:
    // reloadDay reloads the list and the schedule from the database; it is
    // used after a refused write, so the screen shows what is stored.
    ScheduleEditor(Orvalis &view, FlightList &list, ScheduleStore &store, BarSetup &setup,
                   MessageBoxes &messages, QWidget *parent, std::function<void()> reloadDay);
    ~ScheduleEditor() override;

private:
    Orvalis &m_view;
    FlightList &m_list;
    ScheduleStore &m_store;
    BarSetup &m_setup;
    MessageBoxes &m_messages;
    QWidget *m_parent;
    std::function<void()> m_reloadDay;
};
