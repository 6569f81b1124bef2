#include "schedule_edit/bareraser.h"

#include "flights/flightlist.h"
#include "schedule_edit/editfeedback.h"
#include "schedule_edit/editstate.h"
#include "schedule_edit/gaterows.h"
#include "session/plansession.h"
#include "texts/numberforms.h"

BarEraser::BarEraser(Orvalis &view, PlanSession &session, FlightList &list, EditFeedback &feedback,
                     const EditState &state)
    : m_view(view)
    , m_session(session)
    , m_list(list)
    , m_feedback(feedback)
    , m_state(state)
{
}

void BarEraser::Orvalis1_TimeBarDeleted(int /*row*/, int /*bar*/, const QString &key)
{
    // The drawn bar of a cancelled pick has no record.
    if (m_state.PickingFlight)
        return;
    // Nor has a bar without a key: one whose flight could not be stored.
    const auto timeBarId = numberforms::parseKey(key);
    if (!timeBarId)
        return;
    const EditOutcome outcome =
        m_session.eraseBar(shownBar(m_view, *timeBarId, m_view.removedBar()));
    if (!outcome.done()) {
        m_feedback.refused(outcome);
        return;
    }
    // The bar's flight is unscheduled again.
    m_list.LoadList(m_session.shownDay());
}
