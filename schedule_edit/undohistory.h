#pragma once

#include "db/historystore.h"

#include <QList>
#include <QObject>
#include <QString>

// One step of the undo list: what the user changed, named as the Edit menu
// names it ("Move of SK 4964"), the day it was made on, and the rows it
// changed, before and after.
struct HistoryEntry
{
    QString name;
    int day = 0;
    QList<StoredChange> changes;

    static HistoryEntry placement(const BarRecord &bar);
    // A move, or a resize when the bar's length changed.
    static HistoryEntry barChange(const BarRecord &before, const BarRecord &after);
    static HistoryEntry erase(const BarRecord &bar);
    static HistoryEntry newFlight(const FlightRecord &flight);
    static HistoryEntry flightDeletion(const FlightRecord &flight);
    // The stored plan of an automatic allocation, undone as one step.
    static HistoryEntry allocation(const QList<BarRecord> &bars, int day);
};

// The changes the user made in this run of the program, for undo and redo:
// many levels, newest last. It only keeps the list; the commands that undo
// and redo take entries from it and say how that went.
class UndoHistory : public QObject
{
    Q_OBJECT

public:
    // A new change: it goes on the undo list and the redo list is emptied.
    void record(HistoryEntry entry);

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    // The entry the next undo or redo works on; only while there is one.
    const HistoryEntry &nextUndo() const { return m_undo.last(); }
    const HistoryEntry &nextRedo() const { return m_redo.last(); }

    // The next undo was done: its entry is now the next redo.
    void undone();
    // The next redo was done: its entry is again the next undo.
    void redone();
    // The entry can no longer be applied (its rows were changed elsewhere).
    void dropNextUndo();
    void dropNextRedo();

    int undoCount() const { return int(m_undo.size()); }
    int redoCount() const { return int(m_redo.size()); }

Q_SIGNALS:
    // Either list changed: what the Edit menu offers may be different.
    void changed();

private:
    QList<HistoryEntry> m_undo;
    QList<HistoryEntry> m_redo;
};
