#include "schedule_edit/allocationdialog.h"

#include "desktop/messageboxes.h"
#include "orvalis/orvalis.h"
#include "schedule_edit/allocationahead.h"
#include "session/plansession.h"
#include "texts/clocktext.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr int kMaxGap = 240;
}

AllocationDialog::AllocationDialog(Orvalis &view, PlanSession &session, MessageBoxes &messages,
                                   int day, QWidget *parent, AllocationAhead *ahead)
    : QDialog(parent)
    , m_view(view)
    , m_session(session)
    , m_messages(messages)
    , m_ahead(ahead)
    , m_day(day)
{
    setObjectName(QStringLiteral("frmAllocate"));
    setWindowTitle(QStringLiteral("Allocate Unscheduled Flights"));
    setModal(true);

    m_gap = new QSpinBox(this);
    m_gap->setObjectName(QStringLiteral("spinGap"));
    m_gap->setRange(0, kMaxGap);
    m_gap->setSuffix(QStringLiteral(" min"));
    m_gap->setValue(kOpeningGap);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("labelSummary"));
    m_summary->setWordWrap(true);
    m_unplaced = new QListWidget(this);
    m_unplaced->setObjectName(QStringLiteral("listUnplaced"));
    m_apply = new QPushButton(QStringLiteral("&Apply"), this);
    m_apply->setObjectName(QStringLiteral("cmdApply"));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Minutes between bars of a gate:"), m_gap);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_apply, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_summary);
    layout->addWidget(new QLabel(QStringLiteral("Not placed:"), this));
    layout->addWidget(m_unplaced);
    layout->addWidget(buttons);
    resize(420, 360);

    connect(m_gap, &QSpinBox::valueChanged, this, [this] { showProposal(); });
    connect(m_apply, &QPushButton::clicked, this, &AllocationDialog::apply);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Gone before the window shows the day again or tells anything.
    connect(this, &QDialog::finished, this, [this] { m_view.setGhostBars({}); });
}

AllocationDialog::~AllocationDialog()
{
    // The proposal is only shown while the dialog is open.
    m_view.setGhostBars({});
}

bool AllocationDialog::propose()
{
    if (!readAllocationDay(m_session.store(), m_day, m_data)) {
        m_messages.show(this, QStringLiteral("The day could not be read from the database.\n\n") +
                                  m_session.store().lastErrorText());
        return false;
    }
    // The rows stay as they are while the dialog is open.
    for (int row = 0; row < m_view.itemCount(); ++row) {
        if (!m_view.ItemFlagA(row))
            m_rowOfGate.insert(m_view.ItemData(row), row);
    }
    showProposal();
    return true;
}

void AllocationDialog::showProposal()
{
    m_data.input.gapMinutes = m_gap->value();
    // The day was read just now: a plan made ahead from anything else is
    // never shown.
    m_plan = m_ahead ? m_ahead->plan(m_data.input) : GateAllocator::allocate(m_data.input);

    // The proposal drawn where each bar would go.
    QList<Orvalis::GhostBar> ghosts;
    ghosts.reserve(m_plan.placements.size());
    for (const Placement &p : m_plan.placements) {
        ghosts.append({m_rowOfGate.value(p.gateId, -1), p.start, p.end,
                       m_data.flights.value(p.flightId).description.value_or(QString())});
    }
    m_view.setGhostBars(ghosts);

    const int flights = int(m_data.input.flights.size());
    m_summary->setText(QStringLiteral("%1 of %2 flights would be placed; no plan can place more "
                                      "than %3.")
                           .arg(m_plan.placements.size())
                           .arg(flights)
                           .arg(m_plan.upperBound));
    m_unplaced->clear();
    for (const UnplacedFlight &u : m_plan.unplaced) {
        m_unplaced->addItem(
            m_data.flights.value(u.flightId).description.value_or(QString()).leftJustified(10) +
            QStringLiteral("  ") + u.reason);
    }
    m_apply->setEnabled(!m_plan.placements.isEmpty());
}

void AllocationDialog::apply()
{
    m_reloadNeeded = true;
    const QList<BarWithFlight> bars = plannedBars(m_plan, m_data);
    const EditOutcome outcome = m_session.applyAllocation(bars);
    if (outcome.done()) {
        accept();
        return;
    }
    // Nothing was stored: the proposal is not drawn behind the refusal.
    m_view.setGhostBars({});
    m_messages.show(this, outcome.reason);
    reject();
}
