#pragma once

#include <QObject>

class Orvalis;
class ScheduleStore;

// While a listed flight is dragged over the schedule, the control tints each
// gate by whether the flight's whole stay would fit there at the minute under
// the mouse. The control knows no flights: this tells it how long the stay
// of the dragged flight is when the drag comes in, and that no span is
// dragged once it leaves or drops. Gates whose rules refuse the dragged
// flight, or the flight of a bar the mouse moves, are shown as refusing it
// (DayRules knows which).
class DropTints : public QObject
{
    Q_OBJECT

public:
    DropTints(Orvalis &view, ScheduleStore &store, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void barDragStarted(int row, int bar);

    Orvalis &m_view;
    ScheduleStore &m_store;
};
