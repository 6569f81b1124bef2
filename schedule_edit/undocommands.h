#pragma once

#include "db/historystore.h"

#include <functional>

class BarSetup;
class MessageBoxes;
class Orvalis;
class QWidget;
class ScheduleStore;
class UndoHistory;
struct HistoryEntry;

// Edit > Undo and Edit > Redo: the next entry of the history is taken back
// or made again in one checked transaction, on the day it was made on, and
// the screen follows. A refused entry is named to the user and dropped when
// another program changed its rows; the day is then loaded again, so the
// screen shows what is stored.
class UndoCommands
{
public:
    // What the commands ask of the owner of the shown day.
    struct Day
    {
        std::function<int()> shownDay;
        // Shows a day of the day list (the list, then the schedule) and
        // chooses it in the day list.
        std::function<void(int)> showDay;
        std::function<void()> reloadDay;
        std::function<void()> reloadList;
    };

    UndoCommands(Orvalis &view, ScheduleStore &store, BarSetup &setup, UndoHistory &history,
                 MessageBoxes &messages, QWidget *parent, Day day);

    void undo();
    void redo();

private:
    void run(HistoryStore::Direction direction);
    void refused(const HistoryEntry &entry, const HistoryWrite &write, bool undo);
    // The screen after a stored undo or redo; false when it could not follow
    // (the day is then loaded whole).
    bool showStored(const HistoryEntry &entry);
    bool showStoredBar(int timeBarId);

    Orvalis &m_view;
    ScheduleStore &m_store;
    HistoryStore m_historyStore;
    BarSetup &m_setup;
    UndoHistory &m_history;
    MessageBoxes &m_messages;
    QWidget *m_parent;
    Day m_day;
};
