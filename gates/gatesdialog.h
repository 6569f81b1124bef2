#pragma once

#include "db/records.h"
#include "gates/gateentry.h"

#include <QDialog>
#include <optional>

class GateTableModel;
class MessageBoxes;
class PlanSession;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
struct EditOutcome;

// Edit > Gates...: the plan's gates with their rules. The planner picks a
// gate in the table, edits its entries and saves them, adds a gate from the
// entries, or removes the picked one; each stored change is one step of
// the session's undo list. Entries are checked before anything is written;
// a change the plan refuses is told in plain words and the gates are read
// again. The caller shows the day afresh when the gates changed.
class GatesDialog : public QDialog
{
    Q_OBJECT

public:
    GatesDialog(PlanSession &session, MessageBoxes &messages, QWidget *parent = nullptr);
    ~GatesDialog() override;

    // False when the gates could not be read; the user has been told.
    bool loadGates();
    // A change was stored: the schedule's rows must be shown afresh.
    bool gatesChanged() const { return m_changed; }

    const GateTableModel &model() const { return *m_model; }
    QTableView &gateTable() const { return *m_table; }
    // The gate picked in the table; none while no row is picked.
    std::optional<GateRow> pickedGate() const;
    // Picks the gate's row and shows its entries; false when not listed.
    bool pickGate(int gateId);

private:
    void buildControls();
    void showPicked();
    GateEntry typedEntry() const;
    // The entries checked; the first problem is shown and focused.
    std::optional<GateRow> checkedRow(const std::optional<GateRow> &stored);
    void addGate();
    void saveGate();
    void removeGate();
    // After a request: a refusal is told and the gates read again; true
    // when it was stored.
    bool follow(const EditOutcome &outcome);

    PlanSession &m_session;
    MessageBoxes &m_messages;
    GateTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    QLineEdit *m_terminal = nullptr;
    QLineEdit *m_gate = nullptr;
    QLineEdit *m_minSize = nullptr;
    QLineEdit *m_maxSize = nullptr;
    QLineEdit *m_arrivals = nullptr;
    QLineEdit *m_departures = nullptr;
    QLineEdit *m_buffer = nullptr;
    QComboBox *m_stand = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_close = nullptr;
    bool m_changed = false;
};
