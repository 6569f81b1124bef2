/*
 * Shows the plan's gates in a table with entries below, and adds, changes or removes one gate at a
 * time through the session. Picking a row fills the entries; a button reads them back, has
 * gateentry::check turn them into a row and passes that to the session. follow handles each
 * outcome, and after a success the table is read again from the store, so the table is not patched
 * by hand. The table's selection decides which gate Save and Remove act on. The constructor reads
 * no gates, so loadGates must be called before the dialog is of use.
 */
#include "gates/gatesdialog.h"

#include "desktop/messageboxes.h"
#include "gates/gatetablemodel.h"
#include "session/plansession.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kEntryErrorTitle = QStringLiteral("Data Entry Error");

QLineEdit *entry(QWidget *parent, const char *name, const QString &accessibleName,
                 int maxLength = 0)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessibleName);
    // 0 leaves the line edit's own default limit in place.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Enter in an entry must not store anything: only a button does.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

GatesDialog::GatesDialog(PlanSession &session, MessageBoxes &messages, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("GatesDialog"));
    setWindowTitle(QStringLiteral("Gates"));
    setAccessibleName(windowTitle());
    setModal(true);
    buildControls();
    resize(760, 520);
}

GatesDialog::~GatesDialog() = default;

void GatesDialog::buildControls()
{
    m_model = new GateTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("gateTable"));
    m_table->setAccessibleName(QStringLiteral("Gates"));
    // The model must be set before selectionModel() is used below: setting a model gives the view
    // a new selection model, and a connection to an earlier one would not follow it.
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The selection, not the current cell: a click moves the current cell
    // before it selects the row.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &GatesDialog::showPicked);

    m_terminal = entry(this, "txtTerminal", QStringLiteral("Terminal"));
    m_gate = entry(this, "txtGate", QStringLiteral("Gate"));
    // Three characters leave room for a letter with a blank on each side, which the parser trims;
    // the kinds get four for the same reason.
    m_minSize = entry(this, "txtMinSize", QStringLiteral("Smallest aircraft code"), 3);
    m_maxSize = entry(this, "txtMaxSize", QStringLiteral("Largest aircraft code"), 3);
    m_arrivals = entry(this, "txtArrivals", QStringLiteral("Arrival kinds"), 4);
    m_departures = entry(this, "txtDepartures", QStringLiteral("Departure kinds"), 4);
    m_buffer = entry(this, "txtBuffer", QStringLiteral("Buffer in minutes"), 6);
    m_stand = new QComboBox(this);
    m_stand->setObjectName(QStringLiteral("cbStand"));
    m_stand->setAccessibleName(QStringLiteral("Stand"));
    // Each item carries its Stand value as data, so showPicked and typedEntry do not depend on the
    // order or wording of the items.
    m_stand->addItem(QString(), int(GateEntry::Stand::Unsaid));
    m_stand->addItem(QStringLiteral("Contact gate"), int(GateEntry::Stand::Contact));
    m_stand->addItem(QStringLiteral("Remote stand"), int(GateEntry::Stand::Remote));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Terminal"), m_terminal);
    form->addRow(QStringLiteral("&Gate"), m_gate);
    form->addRow(QStringLiteral("Smallest aircraft code (A-F)"), m_minSize);
    form->addRow(QStringLiteral("Largest aircraft code (A-F)"), m_maxSize);
    form->addRow(QStringLiteral("Arrivals (D, I or DI)"), m_arrivals);
    form->addRow(QStringLiteral("Departures (D, I or DI)"), m_departures);
    form->addRow(QStringLiteral("Buffer (minutes)"), m_buffer);
    form->addRow(QStringLiteral("Stand"), m_stand);
    // This loop has to run before the note on blanks is added. That row spans both columns and has
    // no label item, so itemAt would give null and the call to widget() would crash.
    for (int row = 0; row < form->rowCount(); ++row) {
        if (auto *label =
                qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget()))
            label->setBuddy(form->itemAt(row, QFormLayout::FieldRole)->widget());
    }
    auto *blanks = new QLabel(QStringLiteral("A blank rule takes every flight."), this);
    blanks->setObjectName(QStringLiteral("lblBlanks"));
    form->addRow(blanks);

    m_add = button(this, "cmdAddGate", QStringLiteral("&Add Gate"));
    m_save = button(this, "cmdSaveGate", QStringLiteral("&Save Changes"));
    m_remove = button(this, "cmdRemoveGate", QStringLiteral("&Remove Gate"));
    m_close = button(this, "cmdClose", QStringLiteral("Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_save);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &GatesDialog::addGate);
    connect(m_save, &QPushButton::clicked, this, &GatesDialog::saveGate);
    connect(m_remove, &QPushButton::clicked, this, &GatesDialog::removeGate);
    // Closing stores nothing and drops whatever is typed; each edit was stored when its own button
    // was pressed.
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    // No row is selected yet, so this turns Save and Remove off from the start.
    showPicked();
}

bool GatesDialog::loadGates()
{
    // Remembered by value before the model gets its new list, because the row number may mean
    // another gate afterwards.
    const std::optional<GateRow> picked = pickedGate();
    QList<GateRow> gates;
    const bool read = m_session.store().gates(gates);
    // A failed read empties the table, so no old rows stay open to editing.
    m_model->setGates(read ? gates : QList<GateRow>{});
    if (!read) {
        m_messages.show(this, QStringLiteral("The gates could not be read.\n\n") +
                                  m_session.store().lastErrorText());
    }
    // pickGate refreshes the entries itself when it finds the gate. When nothing was picked or the
    // gate is gone, showPicked still has to set the buttons.
    if (!picked || !pickGate(picked->gateId))
        showPicked();
    return read;
}

std::optional<GateRow> GatesDialog::pickedGate() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return m_model->gate(rows.first().row());
}

bool GatesDialog::pickGate(int gateId)
{
    const int row = m_model->rowOf(gateId);
    // The gate is not in the list just read; the selection is left alone and the caller decides
    // what to do.
    if (row < 0)
        return false;
    m_table->selectRow(row);
    m_table->scrollTo(m_model->index(row, 0));
    // Selecting a row that is already selected sends no selectionChanged, so the entries are
    // refilled here. Otherwise they would keep old text after a reload.
    showPicked();
    return true;
}

void GatesDialog::showPicked()
{
    const std::optional<GateRow> picked = pickedGate();
    m_save->setEnabled(picked.has_value());
    m_remove->setEnabled(picked.has_value());
    if (!picked)
        return; // the entries stay, ready for a new gate
    const GateEntry shown = GateEntry::of(*picked);
    m_terminal->setText(shown.terminal);
    m_gate->setText(shown.gate);
    m_minSize->setText(shown.minSize);
    m_maxSize->setText(shown.maxSize);
    m_arrivals->setText(shown.arrivals);
    m_departures->setText(shown.departures);
    m_buffer->setText(shown.buffer);
    // Finds the item by its stored Stand value, the counterpart of the cast in typedEntry.
    m_stand->setCurrentIndex(m_stand->findData(int(shown.stand)));
}

GateEntry GatesDialog::typedEntry() const
{
    GateEntry typed;
    typed.terminal = m_terminal->text();
    typed.gate = m_gate->text();
    typed.minSize = m_minSize->text();
    typed.maxSize = m_maxSize->text();
    typed.arrivals = m_arrivals->text();
    typed.departures = m_departures->text();
    typed.buffer = m_buffer->text();
    typed.stand = GateEntry::Stand(m_stand->currentData().toInt());
    return typed;
}

// Returns the row to store, or shows the problem, puts the focus on its entry and returns nothing.
// All gates in the table are passed on, the edited one included; check leaves that one out by the
// id in stored. For a new gate stored is empty, so every row counts as a possible clash.
std::optional<GateRow> GatesDialog::checkedRow(const std::optional<GateRow> &stored)
{
    const GateEntryCheck checked = gateentry::check(typedEntry(), m_model->gates(), stored);
    if (checked.row)
        return checked.row;
    QWidget *focus = nullptr;
    switch (checked.field) {
    case GateEntry::Field::Terminal:
        focus = m_terminal;
        break;
    case GateEntry::Field::Gate:
        focus = m_gate;
        break;
    case GateEntry::Field::MinSize:
        focus = m_minSize;
        break;
    case GateEntry::Field::MaxSize:
        focus = m_maxSize;
        break;
    case GateEntry::Field::Arrivals:
        focus = m_arrivals;
        break;
    case GateEntry::Field::Departures:
        focus = m_departures;
        break;
    case GateEntry::Field::Buffer:
        focus = m_buffer;
        break;
    case GateEntry::Field::None:
        break;
    }
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    m_messages.show(this, checked.problem, kEntryErrorTitle);
    return std::nullopt;
}

bool GatesDialog::follow(const EditOutcome &outcome)
{
    // After a refusal the table is read again, since it may no longer match the store. If the
    // picked gate still exists, its stored values replace what was typed.
    if (!outcome.done()) {
        m_messages.show(this, outcome.reason);
        loadGates();
        return false;
    }
    // The flag is set and not cleared here, so one real change is remembered through later edits
    // that change nothing or are refused.
    if (!outcome.changes.isEmpty())
        m_changed = true;
    return true;
}

void GatesDialog::addGate()
{
    const std::optional<GateRow> row = checkedRow(std::nullopt);
    if (!row)
        return;
    const EditOutcome outcome = m_session.addGate(*row);
    if (!follow(outcome))
        return;
    // loadGates picks the formerly selected gate again, so pickGate has to come after it to move
    // the selection to the new one.
    loadGates();
    pickGate(outcome.newId);
}

void GatesDialog::saveGate()
{
    const std::optional<GateRow> shown = pickedGate();
    if (!shown)
        return;
    // Passing the shown gate keeps its id in the new row and lets it keep its own name.
    const std::optional<GateRow> row = checkedRow(shown);
    // An unchanged entry is no change: nothing to store or undo.
    if (!row || *row == *shown)
        return;
    // The session gets both the row as shown and the row as typed. loadGates then finds the gate
    // by id, so it stays picked even if a new name moves it in the list.
    if (follow(m_session.changeGate(*shown, *row)))
        loadGates();
}

void GatesDialog::removeGate()
{
    const std::optional<GateRow> shown = pickedGate();
    if (!shown)
        return;
    // The position must be taken before the reload, when the gate is still in the model. With five
    // gates, removing row 1 picks the new row 1; removing row 4 gives min(4, 3) = 3, the new last
    // row. An empty table picks nothing.
    const int row = m_model->rowOf(shown->gateId);
    if (!follow(m_session.removeGate(*shown)))
        return;
    loadGates();
    // The next gate down is picked, or the last one.
    if (m_model->rowCount() > 0)
        pickGate(m_model->gate(std::min(row, m_model->rowCount() - 1)).gateId);
}
