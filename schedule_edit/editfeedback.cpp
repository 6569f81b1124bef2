/*
 * Passes refusal messages to the message boxes and, after a refused write, asks the session to
 * show the day again.
 */
#include "schedule_edit/editfeedback.h"

#include "desktop/messageboxes.h"
#include "session/plansession.h"

EditFeedback::EditFeedback(MessageBoxes &messages, QWidget *parent, PlanSession &session)
    : m_messages(messages)
    , m_parent(parent)
    , m_session(session)
{
}

QString EditFeedback::conflictText()
{
    return PlanSession::conflictText();
}

void EditFeedback::conflict()
{
    tell(conflictText());
}

void EditFeedback::tell(const QString &text)
{
    m_messages.show(m_parent, text);
}

// A quiet outcome brings neither message nor reload; other refusals bring both, the reason first.
void EditFeedback::refused(const EditOutcome &outcome)
{
    // The status line says why the plan is read-only; the day stays.
    if (outcome.quiet())
        return;
    tell(outcome.reason);
    reloadDay();
}

void EditFeedback::reloadDay()
{
    m_session.reloadDaySoon();
}
