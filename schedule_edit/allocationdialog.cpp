#include "schedule_edit/allocationdialog.h"

#include "desktop/messageboxes.h"
#include "orvalis/orvalis.h"
#include "schedule_edit/allocationahead.h"
#include "session/plansession.h"
#include "texts/clocktext.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kMaxGap = 240;
// A plan that takes longer than this shows its progress window.
constexpr int kProgressAfterMs = 400;

// The schedule's rows on the screen, with their labels or only the bars
// area, where the proposal is drawn.
QRect rowsOnScreen(const Orvalis &view, bool withLabels)
{
    const QWidget *viewport = view.viewport();
    QRect area = viewport->rect();
    if (!withLabels)
        area.setLeft(view.labelColumnWidth());
    return area.translated(viewport->mapToGlobal(QPoint(0, 0)));
}

// Where a window of the size (frame included) covers least of the area seen
// on the screen. Each strip of the screen beside the area (left of it, right
// of it, below, above) is tried in turn, the window narrowed to the strip
// down to its least size and pushed towards the screen's edge when the strip
// is narrower still; the first that covers nothing wins, the left one (over
// the flight list) first.
QRect besideArea(const QRect &area, QSize size, QSize least, const QRect &screen)
{
    const QRect seen = area & screen;
    const QRect strips[] = {
        QRect(screen.topLeft(), QPoint(seen.left() - 1, screen.bottom())),
        QRect(QPoint(seen.right() + 1, screen.top()), screen.bottomRight()),
        QRect(QPoint(screen.left(), seen.bottom() + 1), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(screen.right(), seen.top() - 1)),
    };
    const auto into = [](int at, int length, int first, int last) {
        return std::max(first, std::min(at, last - length + 1));
    };
    QRect best;
    qint64 leastCovered = -1;
    for (const QRect &strip : strips) {
        QRect placed(QPoint(),
                     size.boundedTo(strip.size()).expandedTo(least).boundedTo(screen.size()));
        placed.moveCenter(seen.center());
        placed.moveTo(into(placed.left(), placed.width(), strip.left(), strip.right()),
                      into(placed.top(), placed.height(), strip.top(), strip.bottom()));
        placed.moveTo(into(placed.left(), placed.width(), screen.left(), screen.right()),
                      into(placed.top(), placed.height(), screen.top(), screen.bottom()));
        const QRect covered = placed & seen;
        const qint64 coveredArea = qint64(covered.width()) * covered.height();
        if (leastCovered < 0 || coveredArea < leastCovered) {
            best = placed;
            leastCovered = coveredArea;
        }
    }
    return best;
}
} // namespace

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
    m_proposed = new QListWidget(this);
    m_proposed->setObjectName(QStringLiteral("listProposed"));
    m_unplaced = new QListWidget(this);
    m_unplaced->setObjectName(QStringLiteral("listUnplaced"));
    // The lines are laid out in columns of letters.
    for (QListWidget *list : {m_proposed, m_unplaced})
        list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *proposedLabel = new QLabel(QStringLiteral("&Proposed bars:"), this);
    proposedLabel->setObjectName(QStringLiteral("labelProposed"));
    proposedLabel->setBuddy(m_proposed);
    m_apply = new QPushButton(QStringLiteral("&Apply"), this);
    m_apply->setObjectName(QStringLiteral("cmdApply"));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *form = new QFormLayout;
    // A narrow dialog beside the schedule puts the field under its label.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addRow(QStringLiteral("Minutes between bars of a gate:"), m_gap);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_apply, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_summary);
    layout->addWidget(proposedLabel);
    layout->addWidget(m_proposed, 2);
    layout->addWidget(new QLabel(QStringLiteral("Not placed:"), this));
    layout->addWidget(m_unplaced, 1);
    layout->addWidget(buttons);
    resize(420, 520);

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
    placeBesideSchedule();
    return true;
}

void AllocationDialog::showProposal()
{
    m_data.input.gapMinutes = m_gap->value();
    // The day was read just now: a plan made ahead from anything else is
    // never shown.
    m_plan = planned(m_data.input);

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
    listProposedBars();
    m_unplaced->clear();
    for (const UnplacedFlight &u : m_plan.unplaced) {
        m_unplaced->addItem(
            m_data.flights.value(u.flightId).description.value_or(QString()).leftJustified(10) +
            QStringLiteral("  ") + u.reason);
    }
    m_apply->setEnabled(!m_plan.placements.isEmpty());
}

AllocationPlan AllocationDialog::planned(const AllocationInput &input)
{
    // A plan the window made ahead of an equal input, or one made here.
    if (!m_ownAhead)
        m_ownAhead = std::make_unique<AllocationAhead>();
    AllocationAhead &ahead = m_ahead && m_ahead->holds(input) ? *m_ahead : *m_ownAhead;
    ahead.start(input);
    if (!ahead.isReady()) {
        // Nothing here may start another plan meanwhile.
        const QList<QWidget *> controls = {m_gap, m_apply, m_cancel};
        for (QWidget *control : controls)
            control->setEnabled(false);
        QEventLoop waiting;
        QFutureWatcher<AllocationPlan> watcher;
        connect(&watcher, &QFutureWatcherBase::finished, &waiting, &QEventLoop::quit);
        watcher.setFuture(ahead.future());
        QProgressDialog progress(
            QStringLiteral("Looking for the plan that places the most flights..."),
            QStringLiteral("&Stop"), 0, 0, this);
        progress.setObjectName(QStringLiteral("dlgAllocating"));
        progress.setWindowTitle(windowTitle());
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(kProgressAfterMs);
        progress.setValue(0);
        connect(&progress, &QProgressDialog::canceled, &waiting, [&ahead] { ahead.stopSearch(); });
        if (!ahead.isReady())
            waiting.exec();
        for (QWidget *control : controls)
            control->setEnabled(true);
    }
    return ahead.plan(input);
}

void AllocationDialog::listProposedBars()
{
    // In the order of the day, then of the schedule's rows.
    QList<Placement> bars = m_plan.placements;
    std::stable_sort(bars.begin(), bars.end(), [this](const Placement &a, const Placement &b) {
        return std::pair(a.start, m_rowOfGate.value(a.gateId)) <
               std::pair(b.start, m_rowOfGate.value(b.gateId));
    });
    m_proposed->clear();
    for (const Placement &p : bars) {
        m_proposed->addItem(
            m_data.flights.value(p.flightId).description.value_or(QString()).leftJustified(9) +
            QLatin1Char(' ') + m_data.gateNames.value(p.gateId).leftJustified(5) +
            QLatin1Char(' ') + clocktext::shortText(p.start) + QChar(0x2013) +
            clocktext::shortText(p.end));
    }
}

void AllocationDialog::placeBesideSchedule()
{
    const QScreen *screen = m_view.screen();
    const QRect bars = rowsOnScreen(m_view, false);
    if (!screen || !bars.intersects(screen->availableGeometry()))
        return; // where a dialog opens by itself
    // The window manager's frame is not known before the dialog is shown;
    // the main window's stands in for it.
    const QWidget *main = m_view.window();
    const QSize frame = main->frameGeometry().size() - main->geometry().size();
    const auto beside = [&](const QRect &area) {
        return besideArea(area, size() + frame, minimumSizeHint() + frame,
                          screen->availableGeometry());
    };
    // Clear of the gates' labels too where there is room: they name the
    // rows the ghost bars stand in.
    const QRect rows = rowsOnScreen(m_view, true);
    QRect placed = beside(rows);
    if (placed.intersects(rows & screen->availableGeometry()))
        placed = beside(bars);
    resize(placed.size() - frame);
    move(placed.topLeft()); // a window's position is its frame's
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
