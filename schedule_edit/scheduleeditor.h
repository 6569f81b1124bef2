#pragma once

#include <QObject>
#include <memory>

class BarDrawing;
class BarEraser;
class BarMover;
class BarSetup;
class BarTips;
class EditFeedback;
class FlightDrop;
class FlightList;
class FlightPlacer;
class MessageBoxes;
class Orvalis;
class PlanSession;
class QWidget;
struct EditState;

// Everything the user changes on the schedule with the mouse: drawing a bar
// and choosing its flight, moving and resizing bars, erasing them, dropping a
// listed flight onto a gate, and the tips of bars. It connects one handler
// per event of the schedule control; each change is a request to the plan
// session, which stores it at once and records it for undo.
class ScheduleEditor : public QObject
{
    Q_OBJECT

public:
    // parent owns the dialogs and message boxes.
    ScheduleEditor(Orvalis &view, FlightList &list, PlanSession &session, BarSetup &setup,
                   MessageBoxes &messages, QWidget *parent);
    ~ScheduleEditor() override;

    // The flight picker is open for a drawn bar.
    bool PickingFlight() const;

Q_SIGNALS:
    // The flight picker opened or closed: undo and redo wait while it is open.
    void pickingFlightChanged();

private:
    std::unique_ptr<EditState> m_state;
    std::unique_ptr<EditFeedback> m_feedback;
    std::unique_ptr<FlightPlacer> m_placer;
    std::unique_ptr<BarDrawing> m_drawing;
    std::unique_ptr<BarMover> m_mover;
    std::unique_ptr<BarEraser> m_eraser;
    std::unique_ptr<FlightDrop> m_drop;
    std::unique_ptr<BarTips> m_tips;
};
