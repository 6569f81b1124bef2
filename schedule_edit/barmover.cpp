#include "schedule_edit/barmover.h"

#include "orvalis/orvalis.h"
#include "schedule_edit/editfeedback.h"
#include "schedule_edit/gaterows.h"
#include "schedule_view/barsetup.h"
#include "session/plansession.h"
#include "texts/numberforms.h"

BarMover::BarMover(Orvalis &view, PlanSession &session, BarSetup &setup, EditFeedback &feedback)
    : m_view(view)
    , m_session(session)
    , m_setup(setup)
    , m_feedback(feedback)
{
}

void BarMover::Orvalis1_TimeBarChanged(int row, int bar, const QString &key, int startTime,
                                       int endTime)
{
    m_skipRowChange = true;
    if (!acceptPlace(row, bar))
        return;
    if (!write(key, row, bar, startTime, endTime))
        return;
    // The tag keeps the description; the caption gets the new times.
    QString description;
    m_setup.SetUpTimeBar(row, bar, description, QString());
}

void BarMover::Orvalis1_TimeBarItemChanged(int /*oldRow*/, int /*oldBar*/, int row, int bar)
{
    if (m_skipRowChange)
        return;
    if (!acceptPlace(row, bar))
        return;
    // Same times, new gate; the caption shows no gate, so it stays.
    write(m_view.TimeBarKey(row, bar), row, bar, m_view.BarStartTime(row, bar),
          m_view.BarEndTime(row, bar));
}

void BarMover::Orvalis1_AfterTimeBarEdit()
{
    m_skipRowChange = false;
}

bool BarMover::acceptPlace(int row, int bar)
{
    if (!isGateRow(m_view, row)) {
        // The control keeps bars out of heading rows; should one get there
        // all the same, it goes back, since that row has no gate.
        m_view.CancelMouseAction();
        m_view.UndoTimeBarEdit();
        return false;
    }
    if (m_view.TimeBarOverlaps(row, bar, row) > 0) {
        refuse(row, bar);
        return false;
    }
    return true;
}

void BarMover::refuse(int row, int bar)
{
    m_view.CancelMouseAction();
    m_feedback.conflict();
    // Once the message is read, the bar in the way flashes.
    m_view.flashTimeBar(
        row, m_view.firstOverlappingBar(row, bar, row, m_view.BarStartTime(row, bar),
                                        m_view.BarEndTime(row, bar), m_view.BarStartDate(row, bar),
                                        m_view.BarEndDate(row, bar)));
    m_view.UndoTimeBarEdit();
}

bool BarMover::write(const QString &key, int row, int bar, int startTime, int endTime)
{
    // The control has already moved the bar (its events come after the
    // move): the session is asked now, and a refusal takes the move back.
    // A bar without a key has no stored row: no bar has id 0, so the
    // session answers that the bar is gone.
    Orvalis::BarPlace origin = m_view.editedBarOrigin();
    origin.tag = m_view.TimeBarTag(row, bar);
    const BarWithFlight shown = shownBar(m_view, numberforms::parseKey(key).value_or(0), origin);
    const EditOutcome outcome = m_session.moveBar(shown, m_view.ItemData(row), startTime, endTime);
    if (outcome.done())
        return true;
    m_view.CancelMouseAction();
    m_feedback.refused(outcome);
    m_view.UndoTimeBarEdit();
    return false;
}
