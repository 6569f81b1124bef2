/*
 * Builds the handlers behind the user's mouse edits and routes each event of the schedule control
 * to one of them. Drawing and erasing share one EditState, drawing and dropping place flights
 * through the same FlightPlacer, and the handlers that edit bars all hold the same EditFeedback.
 * The lambdas only pass the control's arguments on; what an event leads to is decided in the
 * handler.
 */
#include "schedule_edit/scheduleeditor.h"

#include "orvalis/orvalis.h"
#include "schedule_edit/bardrawing.h"
#include "schedule_edit/bareraser.h"
#include "schedule_edit/barmover.h"
#include "schedule_edit/bartips.h"
#include "schedule_edit/droptints.h"
#include "schedule_edit/editfeedback.h"
#include "schedule_edit/editstate.h"
#include "schedule_edit/flightdrop.h"
#include "schedule_edit/flightplacer.h"
#include "session/plansession.h"

// Members are built in the order the header declares them, so the state, the feedback and the
// placer must stay declared ahead of the handlers that take references to them. The parent goes to
// the feedback and the drawing only; the editor itself gets no QObject parent, so its creator has
// to delete it.
ScheduleEditor::ScheduleEditor(Orvalis &view, FlightList &list, PlanSession &session,
                               BarSetup &setup, MessageBoxes &messages, QWidget *parent)
    : m_state(std::make_unique<EditState>())
    , m_feedback(std::make_unique<EditFeedback>(messages, parent, session))
    , m_placer(std::make_unique<FlightPlacer>(view, list, session, setup, *m_feedback))
    , m_drawing(std::make_unique<BarDrawing>(view, list, *m_placer, *m_feedback, *m_state, parent,
                                             [this] { Q_EMIT pickingFlightChanged(); }))
    , m_mover(std::make_unique<BarMover>(view, session, setup, *m_feedback))
    , m_eraser(std::make_unique<BarEraser>(view, session, list, *m_feedback, *m_state))
    , m_drop(std::make_unique<FlightDrop>(view, list, *m_placer, *m_feedback))
    , m_tips(std::make_unique<BarTips>(view))
{
    new DropTints(view, session.store(), this);
    // Having this as context object ties the connection to the editor's lifetime: Qt drops it with
    // the editor, even when the view lives on.
    connect(&view, &Orvalis::TimeBarAdded, this, [this](int row, int bar, bool userDrawn) {
        m_drawing->Orvalis1_TimeBarAdded(row, bar, userDrawn);
    });
    connect(&view, &Orvalis::TimeBarChanged, this,
            [this](int row, int bar, const QString &key, int start, int end) {
                m_mover->Orvalis1_TimeBarChanged(row, bar, key, start, end);
            });
    connect(&view, &Orvalis::TimeBarItemChanged, this,
            [this](int oldRow, int oldBar, int row, int bar) {
                m_mover->Orvalis1_TimeBarItemChanged(oldRow, oldBar, row, bar);
            });
    connect(&view, &Orvalis::AfterTimeBarEdit, this,
            [this] { m_mover->Orvalis1_AfterTimeBarEdit(); });
    connect(&view, &Orvalis::TimeBarDeleted, this, [this](int row, int bar, const QString &key) {
        m_eraser->Orvalis1_TimeBarDeleted(row, bar, key);
    });
    connect(&view, &Orvalis::DragDrop, this, [this](QObject *source, double x, double y) {
        m_drop->Orvalis1_DragDrop(source, x, y);
    });
    connect(&view, &Orvalis::DragDropInfo, this, [this](int area, int row, int overlap, int time) {
        m_drop->Orvalis1_DragDropInfo(area, row, overlap, time);
    });
    connect(&view, &Orvalis::TimeBarTipsRequest, this, [this](int reserved, int row, int bar) {
        m_tips->Orvalis1_TimeBarTipsRequest(reserved, row, bar);
    });
}

// Defined here because the header only forward-declares the handler types, and unique_ptr needs
// the complete types to delete them.
ScheduleEditor::~ScheduleEditor() = default;

bool ScheduleEditor::PickingFlight() const
{
    // pickingFlightChanged carries no value, so its listeners read the new state through this
    // call.
    return m_state->PickingFlight;
}
