#include "schedule_edit/editfeedback.h"

#include "desktop/messageboxes.h"

#include <QTimer>
#include <QWidget>

EditFeedback::EditFeedback(MessageBoxes &messages, QWidget *parent, std::function<void()> reloadDay)
    : m_messages(messages)
    , m_parent(parent)
    , m_reloadDay(std::move(reloadDay))
{
}

void EditFeedback::conflict()
{
    tell(conflictText());
}

void EditFeedback::tell(const QString &text)
{
    m_messages.show(m_parent, text);
}

void EditFeedback::writeRefused(ScheduleStore::WriteResult result, const QString &failedText,
                                const QString &engineText)
{
    using R = ScheduleStore::WriteResult;
    switch (result) {
    case R::Done:
        return;
    case R::Conflict:
        // Another bar of the gate is stored there, though the screen did not
        // show it: the same refusal as for a bar on the screen.
        tell(conflictText());
        break;
    case R::FlightTaken:
        tell(QStringLiteral("The flight has already been placed on a gate."));
        break;
    case R::Missing:
        tell(QStringLiteral("The bar is no longer in the database."));
        break;
    case R::Failed:
        tell(failedText + QStringLiteral("\n\n") + engineText);
        break;
    }
    reloadDay();
}

void EditFeedback::reloadDay()
{
    if (m_reloadPending || !m_reloadDay)
        return;
    m_reloadPending = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadPending = false;
        m_reloadDay();
    });
}
