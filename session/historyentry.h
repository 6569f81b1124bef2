#pragma once

#include "db/historystore.h"

#include <QList>
#include <QString>

// One step of the undo list: what the user changed, named as the Edit menu
// names it ("Move of SK 4964", "Change of Gate B12"), the day it was made
// on, and the rows it changed, before and after.
struct HistoryEntry
{
    QString name;
    int day = 0;
    QList<StoredChange> changes;

    // The step of one stored change: a placement, a move or a resize (when
    // the bar's length changed), an erase, a new flight or a deletion, a
    // gate added, changed or removed, told apart by which of its sides
    // exist. A gate's step is made on shownDay, the day on screen; the
    // others on their own day.
    static HistoryEntry of(const StoredChange &change, int shownDay = 0);
    // The stored plan of an automatic allocation, undone as one step.
    static HistoryEntry allocation(const QList<StoredChange> &bars, int day);
};
