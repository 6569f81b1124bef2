#include "schedule_edit/bareraser.h"

#include "db/historystore.h"
#include "db/schedulestore.h"
#include "schedule_edit/editfeedback.h"
#include "schedule_edit/editstate.h"
#include "schedule_edit/undohistory.h"
#include "texts/numberforms.h"

BarEraser::BarEraser(std::function<void()> reloadList, ScheduleStore &store, EditFeedback &feedback,
                     const EditState &state, UndoHistory &history)
    : m_reloadList(std::move(reloadList))
    , m_store(store)
    , m_feedback(feedback)
    , m_state(state)
    , m_history(history)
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
    // The bar as stored before, for the undo of the erase.
    std::optional<BarRecord> before;
    HistoryStore history(m_store.database());
    if (!history.bar(*timeBarId, before))
        before.reset();
    const auto result = m_store.eraseBar(*timeBarId);
    if (result != ScheduleStore::WriteResult::Done) {
        m_feedback.writeRefused(result, QStringLiteral("The bar could not be erased."),
                                m_store.lastErrorText());
        return;
    }
    if (before)
        m_history.record(HistoryEntry::erase(*before));
    m_reloadList();
}
