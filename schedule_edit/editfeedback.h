#pragma once

#include <QString>

class MessageBoxes;
class PlanSession;
class QWidget;
struct EditOutcome;

// What the user is told when an edit is refused, and the reload that puts
// the screen back in step with the plan after a refused write.
class EditFeedback
{
public:
    EditFeedback(MessageBoxes &messages, QWidget *parent, PlanSession &session);

    static QString conflictText();

    // "Conflicts with another aircraft!", OK only, under the program's title.
    void conflict();
    // Any other plain message, OK only.
    void tell(const QString &text);

    // The session did not take a change: says why, and shows the day afresh,
    // since the plan may hold something other than the screen (another
    // program may have changed it).
    void refused(const EditOutcome &outcome);
    // The day shown afresh once the control's current event has finished,
    // so the control is never emptied in the middle of its own mouse
    // operation; several requests coalesce.
    void reloadDay();

private:
    MessageBoxes &m_messages;
    QWidget *m_parent;
    PlanSession &m_session;
};
