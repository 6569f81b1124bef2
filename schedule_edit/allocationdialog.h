#pragma once

#include <memory>

#include "allocation/gateallocator.h"
#include "db/allocationday.h"

#include <QDialog>
#include <QHash>

class AllocationAhead;
class MessageBoxes;
class Orvalis;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class PlanSession;

// Edit > Allocate Unscheduled Flights...: proposes a gate for each of the
// shown day's unscheduled flights, shows the proposal on the schedule as
// ghost bars while the dialog is open and lists it (flight, gate, times)
// beside the flights left over, and stores it whole on Apply. The dialog
// stands beside the schedule's bars where the screen leaves room, so the
// ghost bars stay in sight; the user may move it anywhere. Cancel
// stores nothing. The caller reloads the day after an Apply, stored or
// refused (reloadNeeded()). A plan made ahead (ahead, when given) is shown
// when the day read fresh is the one it was made from.
class AllocationDialog : public QDialog
{
    Q_OBJECT

public:
    // The minutes between bars the dialog opens with.
    static constexpr int kOpeningGap = 0;

    AllocationDialog(Orvalis &view, PlanSession &session, MessageBoxes &messages, int day,
                     QWidget *parent, AllocationAhead *ahead = nullptr);
    ~AllocationDialog() override;

    // False when the day could not be read; the user has been told. Places
    // the dialog beside the schedule's bars.
    bool propose();

    const AllocationPlan &plan() const { return m_plan; }
    // An Apply was tried: the database may hold something other than the
    // screen, so the day must be shown again.
    bool reloadNeeded() const { return m_reloadNeeded; }

    QSpinBox &spinGap() const { return *m_gap; }
    QLabel &labelSummary() const { return *m_summary; }
    // "SK 8026   A05   07:20a–08:30a": one line a proposed bar, by start.
    QListWidget &listProposed() const { return *m_proposed; }
    QListWidget &listUnplaced() const { return *m_unplaced; }
    QPushButton &cmdApply() const { return *m_apply; }
    QPushButton &cmdCancel() const { return *m_cancel; }

private:
    void showProposal();
    // The plan of input, made on a worker thread; where that takes long (a
    // hard day solved exactly), a progress window lets the planner stop the
    // search and take the best plan found so far.
    AllocationPlan planned(const AllocationInput &input);
    void listProposedBars();
    void placeBesideSchedule();
    void apply();

    Orvalis &m_view;
    PlanSession &m_session;
    MessageBoxes &m_messages;
    AllocationAhead *m_ahead;
    // Plans what the window did not plan ahead.
    std::unique_ptr<AllocationAhead> m_ownAhead;
    int m_day;
    AllocationDay m_data;
    AllocationPlan m_plan;
    QHash<int, int> m_rowOfGate; // the schedule's row of each gate
    bool m_reloadNeeded = false;

    QSpinBox *m_gap = nullptr;
    QLabel *m_summary = nullptr;
    QListWidget *m_proposed = nullptr;
    QListWidget *m_unplaced = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_cancel = nullptr;
};
