#pragma once

#include "db/historystore.h"
#include "session/historyentry.h"

#include <QUndoCommand>

// One step of the undo stack. The change itself is already stored when the
// step is pushed, so its first redo writes nothing. Undo and redo write the
// step's rows back or forward through the history store, checked as every
// edit is; a step whose rows another program changed, or whose bar would now
// overlap, is made obsolete and so leaves the stack. A write the database
// refused leaves the rows where they were, and the step knows it: the
// session then moves the stack back without writing.
class PlanStepCommand : public QUndoCommand
{
public:
    // result receives what each write came to; it outlives the step.
    PlanStepCommand(HistoryStore &rows, HistoryWrite &result, HistoryEntry entry);

    const HistoryEntry &entry() const { return m_entry; }

    void undo() override;
    void redo() override;

private:
    void write(HistoryStore::Direction direction);

    HistoryStore &m_rows;
    HistoryWrite &m_result;
    HistoryEntry m_entry;
    // The rows stand as the change left them (as opposed to as before it).
    bool m_applied = true;
};
