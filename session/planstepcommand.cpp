/*
 * Writes one undo step back or forward and leaves the outcome in a result shared with the stack's
 * owner, because QUndoCommand's undo and redo return nothing themselves.
 */
#include "session/planstepcommand.h"

PlanStepCommand::PlanStepCommand(HistoryStore &rows, HistoryWrite &result, HistoryEntry entry)
    : m_rows(rows)
    , m_result(result)
    , m_entry(std::move(entry))
{
    setText(m_entry.name);
}

void PlanStepCommand::undo()
{
    if (m_applied)
        write(HistoryStore::Direction::Undo);
}

void PlanStepCommand::redo()
{
    if (!m_applied)
        write(HistoryStore::Direction::Redo);
}

void PlanStepCommand::write(HistoryStore::Direction direction)
{
    m_result = m_rows.apply(m_entry.changes, direction);
    switch (m_result.result) {
    case HistoryWrite::Result::Done:
        m_applied = direction == HistoryStore::Direction::Redo;
        break;
    case HistoryWrite::Result::Changed:
    case HistoryWrite::Result::Conflict:
    case HistoryWrite::Result::RuleBroken:
        // It can never be applied again: the stack drops it.
        setObsolete(true);
        break;
    // m_applied keeps its value, so a call in the opposite direction, which only moves the stack's
    // index back, skips the write.
    case HistoryWrite::Result::Failed:
        break;
    }
}
