#include "schedule_edit/barmover.h"

#include "db/historystore.h"
#include "db/schedulestore.h"
#include "orvalis/orvalis.h"
#include "schedule_edit/editfeedback.h"
#include "schedule_edit/gaterows.h"
#include "schedule_edit/undohistory.h"
#include "schedule_view/barsetup.h"
#include "texts/numberforms.h"

BarMover::BarMover(Orvalis &view, ScheduleStore &store, BarSetup &setup, EditFeedback &feedback,
                   UndoHistory &history)
    : m_view(view)
    , m_store(store)
    , m_setup(setup)
    , m_feedback(feedback)
    , m_history(history)
{
}

void BarMover::Orvalis1_TimeBarChanged(int row, int bar, const QString &key, int startTime,
                                       int endTime)
{
    m_skipRowChange = true;
    if (!acceptPlace(row, bar))
        return;
    if (!write(key, row, startTime, endTime))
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
    write(m_view.TimeBarKey(row, bar), row, m_view.BarStartTime(row, bar),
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

bool BarMover::write(const QString &key, int row, int startTime, int endTime)
{
    using R = ScheduleStore::WriteResult;
    const auto timeBarId = numberforms::parseKey(key);
    // The bar as stored before, for the undo of this change.
    std::optional<BarRecord> before;
    HistoryStore history(m_store.database());
    if (timeBarId && !history.bar(*timeBarId, before))
        before.reset();
    const int gateId = m_view.ItemData(row);
    const R result =
        timeBarId ? m_store.moveBar(*timeBarId, gateId, startTime, endTime) : R::Missing;
    if (result == R::Done) {
        if (before) {
            BarRecord after = *before;
            after.gateId = gateId;
            after.startTime = startTime;
            after.endTime = endTime;
            m_history.record(HistoryEntry::barChange(*before, after));
        }
        return true;
    }
    const QString engineText = m_store.lastErrorText();
    m_view.CancelMouseAction();
    m_feedback.writeRefused(result, QStringLiteral("The change to the bar could not be saved."),
                            engineText);
    m_view.UndoTimeBarEdit();
    return false;
}
