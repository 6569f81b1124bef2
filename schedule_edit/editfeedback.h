#pragma once

#include "db/schedulestore.h"

#include <QObject>
#include <QString>
#include <functional>

class MessageBoxes;
class QWidget;

// What the user is told when an edit is refused, and the reload that puts
// the screen back in step with the database after a refused write.
class EditFeedback : public QObject
{
    Q_OBJECT

public:
    EditFeedback(MessageBoxes &messages, QWidget *parent, std::function<void()> reloadDay);

    static QString conflictText() { return QStringLiteral("Conflicts with another aircraft!"); }

    // "Conflicts with another aircraft!", OK only, under the program's title.
    void conflict();
    // Any other plain message, OK only.
    void tell(const QString &text);

    // The database did not take a write: says why in words (failedText is
    // the opening sentence for an engine failure, followed by the engine's
    // own message) and reloads the day, since the database may hold
    // something other than the screen (another program may have changed it).
    void writeRefused(ScheduleStore::WriteResult result, const QString &failedText,
                      const QString &engineText);
    // Asks for the reload of the list and the schedule. It runs once the
    // control's current event has finished, so the control is never emptied
    // in the middle of its own mouse operation; several requests coalesce.
    void reloadDay();

private:
    MessageBoxes &m_messages;
    QWidget *m_parent;
    std::function<void()> m_reloadDay;
    bool m_reloadPending = false;
};
