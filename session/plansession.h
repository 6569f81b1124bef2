#pragma once

#include "db/historystore.h"
#include "db/records.h"
#include "db/schedulestore.h"
#include "session/editoutcome.h"

#include <QObject>
#include <QUndoStack>
#include <memory>

class Database;
class PlanWatcher;
struct HistoryEntry;

// The plan as the windows see it: the day they show, and the one road every
// change walks. A window asks for a change (place, move, resize, erase, add
// or delete a flight, apply an allocation, undo, redo); the session writes
// it in one transaction with its change-log entry, reads the rows before and
// after inside that transaction, records it as one undo step, and hands back
// one outcome. It never calls back into a window: windows learn what to show
// from the outcome and from the session's signals.
class PlanSession : public QObject
{
    Q_OBJECT

public:
    // Why a day is shown: the user chose it (the day list, start-up), or it
    // is shown afresh after the user's own change (an undo or redo, an
    // applied allocation, a refused edit). Only a chosen day tells the user
    // it has nothing to place.
    enum class Showing { Chosen, Afresh };
    Q_ENUM(Showing)

    explicit PlanSession(Database &db, QObject *parent = nullptr);
    ~PlanSession() override;

    // The views read the day through the same store the changes go through.
    ScheduleStore &store() { return m_store; }

    // --- The shown day ---
    int shownDay() const { return m_day; }
    // Shows a day the user chose: dayShown is emitted, and the views load it.
    void showDay(int day);
    // The shown day afresh, now.
    void reloadDay();
    // The shown day again once the current event has finished, so the
    // schedule is never emptied inside its own mouse operation; several
    // requests make one reload.
    void reloadDaySoon();

    // --- Other programs' changes ---
    // Starts telling of other programs' changes to the shown day.
    void startWatching();
    // Null before startWatching().
    PlanWatcher *watcher() const { return m_watcher.get(); }
    // The shown day read again after another program's change: dayRefreshed
    // is emitted.
    void refreshDay();

    // --- Whether changes may be asked for ---
    // The login may change the plan (a viewer's may not; a file always may).
    bool mayChange() const { return m_mayChange; }
    // The plan's server answers; a file always does.
    bool connected() const;
    // Changes may be asked for now. While not, every request is refused as
    // ReadOnly, and the shown day stays on screen as it was.
    bool editable() const { return m_mayChange && connected(); }
    // What the status line says while the plan is read-only; empty while
    // it is editable.
    QString readOnlyText() const;

    // --- Changes ---
    // A bar drawn or dropped for its flight.
    EditOutcome placeFlight(const Bar &bar);
    // A move or a resize: new times and gate of a stored bar. shown is the
    // bar as the screen showed it (key, gate, times) with its flight's
    // name: a bar another program changed meanwhile is left as that program
    // stored it, and the refusal names the flight.
    EditOutcome moveBar(const BarWithFlight &shown, int gateId, int startTime, int endTime);
    EditOutcome eraseBar(const BarWithFlight &shown);
    EditOutcome addFlight(const Flight &flight);
    EditOutcome deleteFlight(int flightId);
    // The bars of an automatic plan for the shown day, all or none; one step.
    EditOutcome applyAllocation(const QList<BarWithFlight> &bars);

    // --- Gates ---
    // A gate added, given another name or other rules, or removed: each one
    // step, made on the shown day. shown is the gate as the planner saw it
    // (every column): one another program changed meanwhile is left as it
    // stands and the refusal says so; one on which bars stand is not
    // removed. The new gate's id is the outcome's newId.
    EditOutcome addGate(const GateRow &gate);
    EditOutcome changeGate(const GateRow &shown, const GateRow &wanted);
    EditOutcome removeGate(const GateRow &shown);

    // --- Undo and redo ---
    QUndoStack &undoStack() { return m_undo; }
    // The next step taken back or made again, on the day it was made on
    // (which is shown first). A step another program's change made
    // impossible leaves the stack; one the database refused stays.
    EditOutcome undo();
    EditOutcome redo();
    // The step the next undo or redo works on; only while there is one.
    const HistoryEntry &nextUndo() const;
    const HistoryEntry &nextRedo() const;

    // What the user is told when a bar would overlap another.
    static QString conflictText() { return QStringLiteral("Conflicts with another aircraft!"); }

Q_SIGNALS:
    // Load the day: the list first, then the schedule.
    void dayShown(int day, PlanSession::Showing why);
    // Another program changed the shown day; refreshDay() when the user is
    // not in the middle of something.
    void changedElsewhere();
    // The shown day was read again after another program's change: show it
    // without moving the view.
    void dayRefreshed(int day);
    // What the next undo or redo would do may be different. The stack says
    // nothing when a refused step leaves it without moving its index.
    void stepsChanged();
    // editable() may be different: the server went away or came back.
    void editableChanged(bool editable);

private:
    void show(int day, Showing why);
    // The refusal of a request while the plan is read-only, or of one that
    // met a lost connection; nothing when the request may go on.
    std::optional<EditOutcome> refusedWhileReadOnly() const;
    // After a write failed: a lost connection is taken as the plan going
    // read-only until the server is back.
    EditOutcome failedWrite(EditOutcome refused);
    EditOutcome takeStep(HistoryStore::Direction direction);
    void record(HistoryEntry entry);
    // action names the kind of change ("move") and flight its flight, for
    // a refusal because another program changed the rows meanwhile.
    EditOutcome refusedWrite(ScheduleStore::WriteResult result, const QString &action,
                             const QString &flight, const QString &failedText) const;
    EditOutcome refusedStep(const HistoryEntry &entry, const HistoryWrite &write, bool undo);
    // A write the gate's rules refused, in words naming the gate, the rule
    // and the flight.
    EditOutcome ruleRefusal(int gateId, int flightId);

    Database &m_db;
    ScheduleStore m_store;
    HistoryStore m_rows;
    QUndoStack m_undo;
    HistoryWrite m_stepWrite; // what the last undo or redo wrote
    std::unique_ptr<PlanWatcher> m_watcher;
    int m_day = 0;
    bool m_reloadPending = false;
    bool m_mayChange = true;
};
