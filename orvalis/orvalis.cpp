// The control's parts, its construction, the shown range and the repaints
// the other parts ask for.

#include "orvalis.h"
#include "orvalis_p.h"

#include "scheduleaccessible.h"
#include "scheduleheader.h"
#include "scrollbarpictures.h"

#include <QDate>
#include <QScrollBar>

#include <algorithm>

namespace {
// Day numbers count from 30 December 1899 as day 0, so 1 January 1900 is day 2.
int today()
{
    return int(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}
} // namespace

Orvalis::Private::Private(Orvalis *control)
    : q(control)
    , startDate(today())
    , endDate(startDate)
{
}

// Keeps the range from running backwards: with a first minute of 480 and an end at 420, the result
// is 480, an empty range.
qint64 Orvalis::Private::lastMinute() const
{
    return std::max(firstMinute(), ScheduleTime::absolute(endDate, endTime));
}

// Refreshes the one shared viewLayout from the current range, viewport size and scroll position on
// each call, so setters need not invalidate it. The reference shows later changes too; copy it to
// keep a snapshot.
const ScheduleLayout &Orvalis::Private::layout() const
{
    viewLayout.setRange(firstMinute(), lastMinute());
    viewLayout.setViewport(q->viewport()->size(), QPoint(q->horizontalScrollBar()->value(),
                                                         q->verticalScrollBar()->value()));
    return viewLayout;
}

Hit Orvalis::Private::hitAt(QPoint viewportPoint) const
{
    return HitTester(model, definitions, layout()).hitTest(viewportPoint);
}

PaintOverlay Orvalis::Private::overlay() const
{
    PaintOverlay o;
    o.edit = editor.preview();
    o.hotBarId = hotBarId;
    o.dropRow = dropRow;
    o.dropMinute = dropMinute;
    o.ghosts = ghosts;
    o.conflictBarId = conflictBarId;
    o.dropSpan = dropSpan;
    o.dropTimeKnown = dropTimeKnown;
    // The flashed bar is passed on in even phases and 0 in odd ones, which makes it blink as
    // flashPhases changes.
    o.flashBarId = flashPhases % 2 == 0 ? flashBarId : 0;
    o.focusBarId = q->hasFocus() ? focusBarId : 0;
    o.nowMinute = nowMinute;
    o.rangeFirst = firstMinute();
    o.rangeLast = lastMinute();
    o.refusing = refusing;
    // A mere press on a bar already has the Move action; dragging tells it from a real move.
    o.movingBar =
        editor.preview().dragging && editor.preview().action == EditController::Action::Move;
    return o;
}

void Orvalis::Private::updateAll()
{
    // While viewportDirty is set, a repaint of the whole viewport is already pending, so further
    // requests are skipped here and in updateRows.
    if (!viewportDirty) {
        q->viewport()->update();
        viewportDirty = true;
    }
    // The flag covers the viewport alone, so the header is asked every time.
    header->update();
}

void Orvalis::Private::updateRows(int first, int last)
{
    // Filling a day marks rows thousands of times after the whole view
    // already waits for its repaint.
    if (!viewportDirty)
        q->viewport()->update(layout().rowBand(first, last));
}

void Orvalis::Private::layoutChanged()
{
    // A run of setters queues a single updateScrollBars, which runs from the event loop once they
    // have all finished.
    if (!scrollBarsQueued) {
        scrollBarsQueued = true;
        QMetaObject::invokeMethod(
            q, [this] { updateScrollBars(); }, Qt::QueuedConnection);
    }
    updateAll();
}

Orvalis::Orvalis(QWidget *parent)
    : QAbstractScrollArea(parent)
    , d(std::make_unique<Private>(this))
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    // Qt no longer clears the background, so painting must cover every exposed pixel.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Must exist before anything calls updateAll, which uses header unchecked. The callback reads
    // the date and layout at paint time.
    d->header = new ScheduleHeader(
        viewport(), [this](QPainter &painter, const QRect &header, const QRect &dirty) {
            d->painter.setShownDay(d->startDate);
            d->headerPicture.paint(painter, d->layout(), header, dirty, d->startDate);
        });
    d->placeHeader();
    d->updateScrollBars();
    auto *scrollBars = new ScrollBarPictures(this);
    scrollBars->watch(horizontalScrollBar());
    scrollBars->watch(verticalScrollBar());
    ScheduleAccessible::installFactory();
    connect(&d->flashTimer, &QTimer::timeout, this, [this] { d->flashTick(); });
    d->nowTimer.setSingleShot(true);
    connect(&d->nowTimer, &QTimer::timeout, this, [this] { d->updateNow(); });
    connect(&d->autoScrollTimer, &QTimer::timeout, this, [this] { d->autoScrollTick(); });
}

// Defined here because unique_ptr needs the complete Private to delete it.
Orvalis::~Orvalis() = default;

QColor Orvalis::colorOf(quint32 bgr)
{
    return BarDefinitions::colour(bgr);
}

int Orvalis::StartDate() const
{
    return d->startDate;
}

// Leaves the end date alone; a start moved past it gives an empty range until setEndDate follows.
void Orvalis::setStartDate(int day)
{
    d->startDate = day;
    d->layoutChanged();
    d->updateNow();
}

int Orvalis::EndDate() const
{
    return d->endDate;
}

void Orvalis::setEndDate(int day)
{
    d->endDate = day;
    d->layoutChanged();
    d->updateNow();
}

int Orvalis::StartTime() const
{
    return d->startTime;
}

void Orvalis::setStartTime(int minute)
{
    d->startTime = minute;
    d->layoutChanged();
}

int Orvalis::EndTime() const
{
    return d->endTime;
}

// Stored as given, even before the start time; lastMinute does the limiting.
void Orvalis::setEndTime(int minute)
{
    d->endTime = minute;
    d->layoutChanged();
}
