#include "orvalis.h"
#include "orvalis_p.h"

#include "scheduleaccessible.h"
#include "scheduleheader.h"
#include "scheduleprinter.h"
#include "scrollbarpictures.h"

#include <QAccessible>
#include <QDate>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace {
int today()
{
    return int(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

std::unique_ptr<QPrinter> defaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return {};
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}
} // namespace

// ---- The inner parts ------------------------------------------------------

Orvalis::Private::Private(Orvalis *control)
    : q(control)
    , startDate(today())
    , endDate(startDate)
{
}

qint64 Orvalis::Private::lastMinute() const
{
    return std::max(firstMinute(), ScheduleTime::absolute(endDate, endTime));
}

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

EditController::Rules Orvalis::Private::editRules() const
{
    EditController::Rules rules;
    rules.erasing = settings.editMode == Orvalis::EraseMode;
    rules.readOnly = settings.readOnly;
    rules.first = firstMinute();
    rules.last = lastMinute();
    rules.snapBase = ScheduleTime::absolute(startDate, 0);
    rules.snap = settings.snapMinutes;
    return rules;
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
    o.flashBarId = flashPhases % 2 == 0 ? flashBarId : 0;
    o.focusBarId = q->hasFocus() ? focusBarId : 0;
    o.nowMinute = nowMinute;
    o.rangeFirst = firstMinute();
    o.rangeLast = lastMinute();
    return o;
}

void Orvalis::Private::updateAll()
{
    if (!viewportDirty) {
        q->viewport()->update();
        viewportDirty = true;
    }
    header->update();
}

void Orvalis::Private::updateRows(int first, int last)
{
    // Filling a day marks rows thousands of times after the whole view
    // already waits for its repaint.
    if (!viewportDirty)
        q->viewport()->update(layout().rowBand(first, last));
}

void Orvalis::Private::updateEdited(const EditController::Outcome &outcome)
{
    updateRow(outcome.originalRow);
    updateRow(outcome.row);
}

void Orvalis::Private::layoutChanged()
{
    if (!scrollBarsQueued) {
        scrollBarsQueued = true;
        QMetaObject::invokeMethod(
            q, [this] { updateScrollBars(); }, Qt::QueuedConnection);
    }
    updateAll();
}

void Orvalis::Private::updateScrollBars()
{
    scrollBarsQueued = false;
    const ScheduleLayout::ScrollRanges r = layout().scrollRanges();
    QScrollBar *h = q->horizontalScrollBar();
    h->setRange(0, r.horizontalMaximum);
    h->setPageStep(r.horizontalPage);
    h->setSingleStep(r.horizontalStep);
    QScrollBar *v = q->verticalScrollBar();
    v->setRange(0, r.verticalMaximum);
    v->setPageStep(r.verticalPage);
    v->setSingleStep(r.verticalStep);
}

void Orvalis::Private::placeHeader()
{
    const int height = viewLayout.headerHeight();
    if (q->viewportMargins().top() != height)
        q->setViewportMargins(0, height, 0, 0);
    const QRect port = q->viewport()->geometry();
    header->setGeometry(port.x(), port.y() - height, port.width(), height);
}

void Orvalis::Private::scrolled(int dx, int dy)
{
    QWidget *port = q->viewport();
    if (painting || (dx != 0 && dy != 0)) {
        updateAll();
        return;
    }
    if (dy != 0) {
        port->scroll(0, dy);
        return;
    }
    if (dx == 0)
        return;
    // Across, only the bar area moves: the labels stay where they are.
    const ScheduleLayout &l = layout();
    const QRect bars = l.barArea();
    port->scroll(dx, 0, bars);
    // The text of a heading row runs on into the bar area and stays too.
    const auto [first, last] = l.rowsIn(bars.top(), bars.bottom() + 1);
    for (int r = first; r <= last; ++r) {
        if (model.row(r)->heading)
            port->update(l.rowBand(r, r) & bars);
    }
    // The ruler's hours follow the bars.
    header->updateViewportRect(l.rulerScaleRect());
}

void Orvalis::Private::setCursorFor(const Hit &hit)
{
    const Qt::CursorShape shape = editor.cursorFor(hit, editRules());
    if (q->viewport()->cursor().shape() != shape)
        q->viewport()->setCursor(shape);
}

void Orvalis::Private::editMoved()
{
    const EditController::Preview &p = editor.preview();
    quint64 hit = 0;
    if (p.dragging && p.end > p.start && p.action != EditController::Action::Erase) {
        const int index = model.firstOverlap(p.row, p.start, p.end, p.barId);
        if (index >= 0)
            hit = model.bar(p.row, index)->id;
    }
    conflictBarId = hit; // in the preview's row, which is repainted with it
}

bool Orvalis::Private::dropMovedTo(QPoint point)
{
    const Hit hit = hitAt(point);
    const bool inBars = hit.part == Hit::RowArea || hit.onBar();
    const bool onRow = inBars && model.takesBars(hit.row);
    const int row = onRow ? hit.row : -1;
    if (row == dropRow && inBars == dropTimeKnown && (!inBars || hit.minute == dropMinute))
        return false;
    const PaintOverlay before = overlay();
    updateRow(dropRow);
    dropRow = row;
    dropMinute = hit.minute;
    dropTimeKnown = inBars;
    updateRow(dropRow);
    if (dropSpan > 0) {
        // Only the rows whose tint changed are painted again.
        const PaintOverlay after = overlay();
        const ScheduleLayout &l = layout();
        const QRect bars = l.barArea();
        const auto [first, last] = l.rowsIn(bars.top(), bars.bottom() + 1);
        for (int r = first; r <= last; ++r) {
            if (before.dropTint(model, r) != after.dropTint(model, r))
                q->viewport()->update(l.rowRect(r));
        }
    }
    return true;
}

void Orvalis::Private::flashTick()
{
    if (flashPhases > 0)
        --flashPhases;
    if (flashPhases == 0) {
        flashTimer.stop();
        flashBarId = 0;
    }
    // The flash repaints the bar's whole row, wherever the bar is now.
    updateAll();
}

void Orvalis::Private::updateNow()
{
    qint64 minute = -1;
    if (nowSource) {
        const QDateTime now = nowSource();
        const int day = int(QDate(1899, 12, 30).daysTo(now.date()));
        if (now.isValid() && day >= startDate && day <= endDate)
            minute = ScheduleTime::absolute(day, now.time().hour() * 60 + now.time().minute());
    }
    scheduleNowTimer();
    if (minute == nowMinute)
        return;
    const qint64 before = nowMinute;
    nowMinute = minute;
    // Only the strip between the old line and the new one changes.
    const ScheduleLayout &l = layout();
    const QRect bars = l.barArea();
    const double x0 = before < 0 ? bars.left() : l.xAt(before);
    const double x1 = minute < 0 ? bars.left() : l.xAt(minute);
    const int left = int(std::floor(std::min(x0, x1))) - 1;
    const int right = int(std::ceil(std::max(x0, x1))) + 2;
    if (before < 0 || minute < 0) {
        // Appearing or going, the shade changes from the range's start.
        q->viewport()->update(
            QRect(QPoint(bars.left(), bars.top()), QPoint(std::max(left, right), bars.bottom())) &
            bars);
        return;
    }
    q->viewport()->update(QRect(QPoint(left, bars.top()), QPoint(right, bars.bottom())) & bars);
}

void Orvalis::Private::scheduleNowTimer()
{
    if (!nowSource) {
        nowTimer.stop();
        return;
    }
    const QTime time = nowSource().time();
    const int intoMinute = time.isValid() ? time.second() * 1000 + time.msec() : 0;
    nowTimer.start(60000 - intoMinute + 20);
}

bool Orvalis::Private::zoomAround(int steps, double x)
{
    const int zoom = settings.zoom;
    int target = zoom;
    for (int i = 0; i < std::abs(steps); ++i) {
        target = steps > 0 ? std::max(target + 1, int(std::lround(target * 1.25)))
                           : std::min(target - 1, int(std::lround(target / 1.25)));
    }
    target = std::clamp(target, Orvalis::MinZoom, Orvalis::MaxZoom);
    if (target == zoom)
        return false;
    setZoomAround(target, x);
    return true;
}

void Orvalis::Private::setZoomAround(int zoom, double x)
{
    const QRect bars = layout().barArea();
    x = std::clamp<double>(x, bars.left(), std::max(bars.left(), bars.right()));
    // The minute under x stays under x.
    const double minute = layout().exactMinuteAt(x);
    settings.zoom = zoom;
    updateScrollBars();
    const ScheduleLayout &l = layout();
    const double shift = (minute - l.exactMinuteAt(x)) * l.pixelsPerMinute();
    QScrollBar *h = q->horizontalScrollBar();
    h->setValue(h->value() + int(std::lround(shift)));
    updateAll();
}

void Orvalis::Private::autoScrollFollow(QPoint point, bool forDrop)
{
    autoScrollPos = point;
    autoScrollForDrop = forDrop;
    if (layout().autoScrollVelocity(point).isNull())
        autoScrollTimer.stop();
    else if (!autoScrollTimer.isActive())
        autoScrollTimer.start(30);
}

void Orvalis::Private::autoScrollTick()
{
    const QPoint velocity = layout().autoScrollVelocity(autoScrollPos);
    QScrollBar *h = q->horizontalScrollBar();
    QScrollBar *v = q->verticalScrollBar();
    const QPoint before(h->value(), v->value());
    h->setValue(h->value() + velocity.x());
    v->setValue(v->value() + velocity.y());
    if (QPoint(h->value(), v->value()) == before) {
        autoScrollTimer.stop();
        return;
    }
    // What lies under the standing mouse moved: the drag follows it.
    if (autoScrollForDrop)
        dropMovedTo(autoScrollPos);
    else if (editor.isActive())
        editFollow(autoScrollPos, autoScrollPos.x());
}

void Orvalis::Private::editFollow(QPoint pos, double x)
{
    const ScheduleLayout &l = layout();
    if (editor.move(pos, l.rowAt(pos.y()), l.exactMinuteAt(x))) {
        const EditController::Preview &p = editor.preview();
        editMoved();
        updateRow(p.originalRow);
        updateRow(previewRow);
        updateRow(p.row);
        previewRow = p.row;
    }
}

void Orvalis::Private::setFocusBar(quint64 id)
{
    if (id == focusBarId)
        return;
    updateRow(model.find(focusBarId).first);
    focusBarId = id;
    const auto [row, index] = model.find(id);
    updateRow(row);
    if (index < 0)
        return;
    ensureVisible(row, index);
    // Assistive technology follows the frame (Qt drops the event when none listens).
    if (q->hasFocus()) {
        auto *schedule =
            static_cast<ScheduleAccessible *>(QAccessible::queryAccessibleInterface(q));
        if (QAccessibleInterface *bar = schedule ? schedule->barInterface(id) : nullptr) {
            QAccessibleEvent event(bar, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void Orvalis::Private::moveFocus(int key)
{
    auto [row, index] = model.find(focusBarId);
    const auto barsIn = [this](int r) {
        const ScheduleRow *sr = model.row(r);
        return sr && !sr->heading ? int(sr->bars.size()) : 0;
    };
    if (index < 0) {
        // No frame yet: any of the keys puts it on the first bar of the
        // rows in view, or else of the whole schedule.
        const QRect bars = layout().barArea();
        const int firstShown = std::max(0, layout().rowsIn(bars.top(), bars.bottom() + 1).first);
        for (const int from : {firstShown, 0}) {
            for (int r = from; r < model.rowCount(); ++r) {
                if (barsIn(r) > 0) {
                    setFocusBar(model.bar(r, 0)->id);
                    return;
                }
            }
        }
        return; // an empty day: nothing to go to
    }
    const int count = barsIn(row);
    switch (key) {
    case Qt::Key_Left:
        index = std::max(0, index - 1);
        break;
    case Qt::Key_Right:
        index = std::min(count - 1, index + 1);
        break;
    case Qt::Key_Home:
        index = 0;
        break;
    case Qt::Key_End:
        index = count - 1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // To the nearest row with bars (heading rows have none), to the bar
        // nearest in time.
        const int step = key == Qt::Key_Up ? -1 : 1;
        int r = row + step;
        while (r >= 0 && r < model.rowCount() && barsIn(r) == 0)
            r += step;
        if (r < 0 || r >= model.rowCount())
            return;
        const qint64 from = model.bar(row, index)->start;
        const std::vector<TimeBar> &bars = model.row(r)->bars;
        const auto nearest =
            std::min_element(bars.begin(), bars.end(), [from](const TimeBar &a, const TimeBar &b) {
                return std::abs(a.start - from) < std::abs(b.start - from);
            });
        row = r;
        index = int(nearest - bars.begin());
        break;
    }
    default:
        return;
    }
    setFocusBar(model.bar(row, index)->id);
}

void Orvalis::Private::ensureVisible(int row, int bar)
{
    const TimeBar *b = model.bar(row, bar);
    if (!b)
        return;
    const ScheduleLayout &l = layout();
    const QRectF rect = l.barRect(row, b->start, b->end, definitions.at(b->definition));
    const QRect area = l.barArea();
    QScrollBar *h = q->horizontalScrollBar();
    QScrollBar *v = q->verticalScrollBar();
    constexpr int margin = 8;
    // The bar's start is what counts most when it is wider than the view.
    if (rect.right() > area.right() - margin)
        h->setValue(h->value() + int(std::ceil(rect.right() - area.right() + margin)));
    const QRectF moved = layout().barRect(row, b->start, b->end, definitions.at(b->definition));
    if (moved.left() < area.left() + margin)
        h->setValue(h->value() - int(std::ceil(area.left() + margin - moved.left())));
    const QRect rowRect = layout().rowRect(row);
    if (rowRect.bottom() > area.bottom())
        v->setValue(v->value() + rowRect.bottom() - area.bottom());
    else if (rowRect.top() < area.top())
        v->setValue(v->value() - (area.top() - rowRect.top()));
}

void Orvalis::Private::showFocusTip()
{
    auto [row, index] = model.find(focusBarId);
    if (index < 0)
        return;
    const quint64 id = focusBarId;
    Q_EMIT q->TimeBarTipsRequest(0, row, index);
    // The handler may have changed the bars: look the bar up again.
    std::tie(row, index) = model.find(id);
    QString text = tipsText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (index < 0 || text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    const QRect rect = q->barRect(row, index);
    QToolTip::showText(q->viewport()->mapToGlobal(rect.bottomLeft()), text, q->viewport(), rect);
}

void Orvalis::Private::apply(const EditController::Outcome &outcome)
{
    switch (outcome.kind) {
    case EditController::Outcome::Erased:
        q->RemoveTimeBar(outcome.row, outcome.bar);
        return;
    case EditController::Outcome::Drawn: {
        TimeBar bar;
        bar.start = outcome.start;
        bar.end = outcome.end;
        const int index = model.insertBar(outcome.row, std::move(bar));
        const TimeBar *made = model.bar(outcome.row, index);
        undo = {Undo::Added, made->id, outcome.row, outcome.start, outcome.end};
        Q_EMIT q->TimeBarAdded(outcome.row, index, true);
        Q_EMIT q->AfterTimeBarEdit();
        return;
    }
    case EditController::Outcome::Moved:
    case EditController::Outcome::Resized:
        applyMove(outcome);
        return;
    case EditController::Outcome::Nothing:
    case EditController::Outcome::Cancelled:
        return;
    }
}

void Orvalis::Private::applyMove(const EditController::Outcome &o)
{
    TimeBar bar = model.takeBar(o.originalRow, o.bar);
    bar.start = o.start;
    bar.end = o.end;
    const QString key = model.barText(bar, BarTexts::Key);
    int index = model.insertBar(o.row, std::move(bar));
    undo = {Undo::Changed, o.barId, o.originalRow, o.originalStart, o.originalEnd};
    const quint64 undosBefore = undoCount;

    if (o.timesChanged())
        Q_EMIT q->TimeBarChanged(o.row, index, key, ScheduleTime::minuteOfDay(o.start),
                                 ScheduleTime::minuteOfDay(o.end));
    // A handler may have undone the change or changed the bars meanwhile:
    // report the row change only for a bar that is still where it went.
    if (o.rowChanged() && undoCount == undosBefore) {
        index = model.indexOf(o.row, o.barId);
        if (index >= 0)
            Q_EMIT q->TimeBarItemChanged(o.originalRow, o.bar, o.row, index);
    }
    Q_EMIT q->AfterTimeBarEdit();
}

// ---- Construction -------------------------------------------------------

Orvalis::Orvalis(QWidget *parent)
    : QAbstractScrollArea(parent)
    , d(std::make_unique<Private>(this))
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    d->header = new ScheduleHeader(viewport(), [this](QPainter &painter) {
        d->painter.setShownDay(d->startDate);
        d->painter.paintHeader(painter, d->layout());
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

Orvalis::~Orvalis() = default;

QColor Orvalis::colorOf(quint32 bgr)
{
    return BarDefinitions::colour(bgr);
}

// ---- The shown range ----------------------------------------------------

int Orvalis::StartDate() const
{
    return d->startDate;
}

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

void Orvalis::setEndTime(int minute)
{
    d->endTime = minute;
    d->layoutChanged();
}

// ---- Rows -----------------------------------------------------------------

void Orvalis::Clear()
{
    d->editor.cancel();
    d->model.clear();
    d->undo = {};
    d->hotBarId = 0;
    d->dropRow = -1;
    d->ghosts.clear();
    d->conflictBarId = 0;
    d->focusBarId = 0;
    d->flashBarId = 0;
    d->flashPhases = 0;
    d->flashTimer.stop();
    d->autoScrollTimer.stop();
    verticalScrollBar()->setValue(0);
    d->viewLayout.labelsChanged();
    d->layoutChanged();
}

int Orvalis::AddItem(const QString &text)
{
    const int row = d->model.addRow(text);
    d->viewLayout.labelAdded(text);
    d->layoutChanged();
    return row;
}

bool Orvalis::editInProgress() const
{
    return d->editor.isActive();
}

int Orvalis::itemCount() const
{
    return d->model.rowCount();
}

QString Orvalis::itemText(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? r->text : QString();
}

qint32 Orvalis::ItemData(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? r->data : 0;
}

void Orvalis::setItemData(int row, qint32 value)
{
    if (ScheduleRow *r = d->model.row(row))
        r->data = value;
}

bool Orvalis::ItemFlagA(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r && r->heading;
}

void Orvalis::setItemFlagA(int row, bool on)
{
    if (ScheduleRow *r = d->model.row(row)) {
        r->heading = on;
        d->viewLayout.labelsChanged();
        d->updateAll();
    }
}

bool Orvalis::ItemFlagB(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r && r->locked;
}

void Orvalis::setItemFlagB(int row, bool on)
{
    if (ScheduleRow *r = d->model.row(row))
        r->locked = on;
}

quint32 Orvalis::ItemColorA(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? r->colourA : 0;
}

void Orvalis::setItemColorA(int row, quint32 colour)
{
    if (ScheduleRow *r = d->model.row(row)) {
        r->colourA = colour & 0x00FFFFFF;
        d->updateRow(row);
    }
}

quint32 Orvalis::ItemColorB(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? r->colourB : 0;
}

void Orvalis::setItemColorB(int row, quint32 colour)
{
    if (ScheduleRow *r = d->model.row(row)) {
        r->colourB = colour & 0x00FFFFFF;
        d->updateRow(row);
    }
}

void Orvalis::AddTimeBlock(int startTime, int endTime, int startDay, int endDay, quint32 colour,
                           int row)
{
    TimeBlock block;
    block.start = ScheduleTime::absolute(startDay, startTime);
    block.end = ScheduleTime::absolute(endDay, endTime);
    if (block.end < block.start)
        std::swap(block.start, block.end);
    block.colour = colour & 0x00FFFFFF;
    d->model.addBlock(row, block);
    d->updateRow(row);
}

// ---- Bars -----------------------------------------------------------------

int Orvalis::AddTimeBar(int row, int startTime, int endTime, int startDay, int endDay,
                        const QString &key)
{
    if (!d->model.hasRow(row))
        return -1;
    TimeBar bar;
    bar.start = ScheduleTime::absolute(startDay, startTime);
    bar.end = ScheduleTime::absolute(endDay, endTime);
    d->model.setBarText(bar, BarTexts::Key, key);
    const int index = d->model.insertBar(row, std::move(bar));
    d->updateRow(row);
    Q_EMIT TimeBarAdded(row, index, false);
    return index;
}

int Orvalis::InsertTimeBar(int row, int startTime, int endTime, int startDay, int endDay)
{
    return AddTimeBar(row, startTime, endTime, startDay, endDay, QString());
}

void Orvalis::RemoveTimeBar(int row, int bar)
{
    if (!d->model.hasBar(row, bar))
        return;
    const TimeBar removed = d->model.takeBar(row, bar);
    if (d->editor.preview().barId == removed.id)
        CancelMouseAction();
    if (d->hotBarId == removed.id)
        d->hotBarId = 0;
    if (d->focusBarId == removed.id)
        d->focusBarId = 0;
    d->updateRow(row);
    Q_EMIT TimeBarDeleted(row, bar, d->model.barText(removed, BarTexts::Key));
}

void Orvalis::reserveTimeBars(int row, int count)
{
    if (ScheduleRow *r = d->model.row(row); r != nullptr && count > 0)
        r->bars.reserve(r->bars.size() + size_t(count));
}

int Orvalis::timeBarCount(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? int(r->bars.size()) : 0;
}

int Orvalis::BarStartTime(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? ScheduleTime::minuteOfDay(b->start) : 0;
}

int Orvalis::BarEndTime(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? ScheduleTime::minuteOfDay(b->end) : 0;
}

int Orvalis::BarStartDate(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? ScheduleTime::dayOf(b->start) : 0;
}

int Orvalis::BarEndDate(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? ScheduleTime::dayOf(b->end) : 0;
}

QString Orvalis::TimeBarText(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? b->text : QString();
}

void Orvalis::setTimeBarText(int row, int bar, const QString &text)
{
    if (TimeBar *b = d->model.bar(row, bar)) {
        b->text = text;
        d->updateRow(row);
    }
}

QString Orvalis::TimeBarTag(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? d->model.barText(*b, BarTexts::Tag) : QString();
}

void Orvalis::setTimeBarTag(int row, int bar, const QString &tag)
{
    if (TimeBar *b = d->model.bar(row, bar))
        d->model.setBarText(*b, BarTexts::Tag, tag);
}

QString Orvalis::TimeBarKey(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? d->model.barText(*b, BarTexts::Key) : QString();
}

void Orvalis::setTimeBarKey(int row, int bar, const QString &key)
{
    if (TimeBar *b = d->model.bar(row, bar))
        d->model.setBarText(*b, BarTexts::Key, key);
}

int Orvalis::TimeBarDef(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? b->definition : 0;
}

void Orvalis::setTimeBarDef(int row, int bar, int definition)
{
    if (TimeBar *b = d->model.bar(row, bar)) {
        b->definition = d->definitions.has(definition) ? definition : 0;
        d->updateRow(row);
    }
}

void Orvalis::setTimeBarSpokenName(int row, int bar, const QString &name)
{
    if (TimeBar *b = d->model.bar(row, bar))
        d->model.setBarText(*b, BarTexts::SpokenName, name);
}

void Orvalis::setTimeBarTagAndSpokenName(int row, int bar, const QString &tag, const QString &name)
{
    if (TimeBar *b = d->model.bar(row, bar))
        d->model.setBarTagAndSpokenName(*b, tag, name);
}

namespace {
// "6:50 am", "12:00 pm": a minute of the day in words for the ear.
QString spokenTime(qint64 minute)
{
    const int ofDay = ScheduleTime::minuteOfDay(minute);
    const int hour = ofDay / 60;
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(twelve)
        .arg(ofDay % 60, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}
} // namespace

QString Orvalis::accessibleBarText(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    if (!b)
        return {};
    const QString spoken = d->model.barText(*b, BarTexts::SpokenName);
    const QString name = spoken.isEmpty() ? b->text : spoken;
    const qint64 length = b->end - b->start;
    const QString times =
        QStringLiteral("%1 to %2, %3 %4")
            .arg(spokenTime(b->start), spokenTime(b->end))
            .arg(length)
            .arg(length == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"));
    return name.isEmpty() ? times : name + QStringLiteral(", ") + times;
}

QString Orvalis::accessibleRowText(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    if (!r)
        return {};
    if (r->heading)
        return r->text + QStringLiteral(", heading");
    if (d->settings.columnHeader.isEmpty())
        return r->text;
    return d->settings.columnHeader + QLatin1Char(' ') + r->text;
}

int Orvalis::TimeBarSettingA(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? b->settingA : 0;
}

void Orvalis::setTimeBarSettingA(int row, int bar, int value)
{
    if (TimeBar *b = d->model.bar(row, bar)) {
        b->settingA = value;
        d->updateRow(row);
    }
}

// ---- Bar definitions ----------------------------------------------------

int Orvalis::AddBarDef(int height, int radius)
{
    return d->definitions.add(height, radius);
}

qint32 Orvalis::barDefSetting(char letter, int definition) const
{
    return d->definitions.setting(letter, definition);
}

void Orvalis::setBarDefSetting(char letter, int definition, qint32 value)
{
    d->definitions.setSetting(letter, definition, value);
    viewport()->update();
}

// ---- Overlap --------------------------------------------------------------

int Orvalis::TimeSpanOverlaps(int row, int bar, int targetRow, int startTime, int endTime,
                              int startDay, int endDay) const
{
    const TimeBar *own = d->model.bar(row, bar);
    return d->model.overlapCount(targetRow, ScheduleTime::absolute(startDay, startTime),
                                 ScheduleTime::absolute(endDay, endTime), own ? own->id : 0);
}

int Orvalis::TimeBarOverlaps(int row, int bar, int targetRow) const
{
    const TimeBar *own = d->model.bar(row, bar);
    if (!own)
        return 0;
    return d->model.overlapCount(targetRow, own->start, own->end, own->id);
}

// ---- Mouse ----------------------------------------------------------------

Orvalis::MouseMode Orvalis::EditMode() const
{
    return d->settings.editMode;
}

void Orvalis::setEditMode(MouseMode mode)
{
    if (mode != DrawMoveResizeMode && mode != EraseMode)
        return;
    if (mode != d->settings.editMode)
        CancelMouseAction();
    d->settings.editMode = mode;
}

void Orvalis::CancelMouseAction()
{
    const EditController::Outcome cancelled = d->editor.cancel();
    if (cancelled.kind != EditController::Outcome::Cancelled)
        return;
    d->updateEdited(cancelled);
    d->previewRow = -1;
    d->conflictBarId = 0;
    d->autoScrollTimer.stop();
}

void Orvalis::UndoTimeBarEdit()
{
    const Private::Undo undo = d->undo;
    if (undo.kind == Private::Undo::None)
        return;
    d->undo = {};
    ++d->undoCount;
    d->editor.cancel();
    const auto [row, index] = d->model.find(undo.barId);
    if (index < 0)
        return; // the bar went meanwhile
    TimeBar bar = d->model.takeBar(row, index);
    if (undo.kind == Private::Undo::Changed) {
        bar.start = undo.start;
        bar.end = undo.end;
        d->model.insertBar(undo.row, std::move(bar));
    }
    viewport()->update();
}

void Orvalis::DragDropAt(int x, int y)
{
    const QPoint point = viewport()->mapFrom(this, QPoint(x, y));
    const Hit hit = d->hitAt(point);
    DropArea area = OutsideArea;
    switch (hit.part) {
    case Hit::Title:
    case Hit::Ruler:
        area = HeaderArea;
        break;
    case Hit::Label:
        area = LabelArea;
        break;
    case Hit::RowArea:
    case Hit::BarBody:
    case Hit::LeftEdge:
    case Hit::RightEdge:
        area = d->model.takesBars(hit.row) ? BarArea : LockedBarArea;
        break;
    case Hit::Nothing:
        area = OutsideArea;
        break;
    }
    // Beside the shown range (a narrow range in a wide window) nothing lies.
    const bool inRow = area == BarArea || area == LockedBarArea;
    const bool inRange = hit.minute >= d->firstMinute() && hit.minute < d->lastMinute();
    if (inRow && !inRange)
        area = OutsideArea;
    const int overlap = inRow && inRange ? d->model.barsAt(hit.row, hit.minute) : 0;
    const int time = int(hit.minute - ScheduleTime::absolute(d->startDate, 0));
    Q_EMIT DragDropInfo(area, hit.part == Hit::Nothing ? -1 : hit.row, overlap, time);
}

int Orvalis::snapMinutes() const
{
    return d->settings.snapMinutes;
}

void Orvalis::setSnapMinutes(int minutes)
{
    d->settings.snapMinutes = std::clamp(minutes, MinSnapMinutes, MaxSnapMinutes);
}

// ---- Live feedback --------------------------------------------------------

int Orvalis::editConflictBar() const
{
    if (d->conflictBarId == 0)
        return -1;
    return d->model.indexOf(d->editor.preview().row, d->conflictBarId);
}

int Orvalis::dropSpanMinutes() const
{
    return int(d->dropSpan);
}

void Orvalis::setDropSpanMinutes(int minutes)
{
    d->dropSpan = std::max(0, minutes);
    viewport()->update();
}

Orvalis::RowTint Orvalis::rowTint(int row) const
{
    return RowTint(d->overlay().dropTint(d->model, row));
}

void Orvalis::hoverDropAt(QPoint viewportPoint)
{
    if (viewportPoint.x() < 0 || viewportPoint.y() < 0) {
        d->autoScrollTimer.stop();
        d->dropRow = -1;
        d->dropTimeKnown = false;
        viewport()->update();
        return;
    }
    d->dropMovedTo(viewportPoint);
}

int Orvalis::firstOverlappingBar(int row, int bar, int targetRow, int startTime, int endTime,
                                 int startDay, int endDay) const
{
    const TimeBar *own = d->model.bar(row, bar);
    return d->model.firstOverlap(targetRow, ScheduleTime::absolute(startDay, startTime),
                                 ScheduleTime::absolute(endDay, endTime), own ? own->id : 0);
}

void Orvalis::flashTimeBar(int row, int bar)
{
    const TimeBar *b = d->model.bar(row, bar);
    if (!b)
        return;
    d->flashBarId = b->id;
    d->flashPhases = 6; // bright, dark, bright, dark, bright, dark
    d->flashTimer.start(140);
    d->updateAll();
}

bool Orvalis::timeBarFlashing(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b && d->flashPhases > 0 && b->id == d->flashBarId;
}

// ---- Now-line -------------------------------------------------------------

void Orvalis::setNowSource(NowSource source)
{
    d->nowSource = std::move(source);
    d->updateNow();
}

void Orvalis::refreshNow()
{
    d->updateNow();
}

QRect Orvalis::nowLineRect() const
{
    if (d->nowMinute < d->firstMinute() || d->nowMinute > d->lastMinute())
        return {};
    const ScheduleLayout &l = d->layout();
    const int x = int(std::floor(l.xAt(d->nowMinute)));
    return QRect(x, l.barArea().top(), 1, l.barArea().height()) & l.barArea();
}

// ---- Zoom and keyboard -------------------------------------------------------

int Orvalis::homeZoom() const
{
    return d->homeZoom;
}

int Orvalis::focusedRow() const
{
    return d->model.find(d->focusBarId).first;
}

int Orvalis::focusedBar() const
{
    return d->model.find(d->focusBarId).second;
}

void Orvalis::setFocusedBar(int row, int bar)
{
    const TimeBar *b = d->model.bar(row, bar);
    d->setFocusBar(b ? b->id : 0);
}

// ---- Tips -----------------------------------------------------------------

QString Orvalis::TipsText() const
{
    return d->tipsText;
}

void Orvalis::setTipsText(const QString &text)
{
    d->tipsText = text;
}

// ---- View settings ------------------------------------------------------

bool Orvalis::ViewFlagA() const
{
    return d->settings.gridLines;
}

void Orvalis::setViewFlagA(bool on)
{
    d->settings.gridLines = on;
    viewport()->update();
}

bool Orvalis::ViewFlagB() const
{
    return d->settings.readOnly;
}

void Orvalis::setViewFlagB(bool on)
{
    d->settings.readOnly = on;
    if (on)
        CancelMouseAction();
}

qint32 Orvalis::ViewSettingA() const
{
    return qint32(d->settings.barColour);
}

void Orvalis::setViewSettingA(qint32 colour)
{
    d->settings.barColour = quint32(colour) & 0x00FFFFFF;
    viewport()->update();
}

int Orvalis::ViewSettingB() const
{
    return d->settings.ticksPerHour;
}

void Orvalis::setViewSettingB(int ticksPerHour)
{
    int chosen = TicksPerHourChoices.front();
    for (const int a : TicksPerHourChoices) {
        if (a <= ticksPerHour)
            chosen = a;
    }
    d->settings.ticksPerHour = chosen;
    d->updateAll();
}

int Orvalis::ViewSettingC() const
{
    return d->settings.rowHeight;
}

void Orvalis::setViewSettingC(int pixels)
{
    d->settings.rowHeight = std::clamp(pixels, MinRowHeight, MaxRowHeight);
    d->layoutChanged();
}

int Orvalis::ViewSettingD() const
{
    return d->settings.zoom;
}

void Orvalis::setViewSettingD(int percent)
{
    d->settings.zoom = std::clamp(percent, MinZoom, MaxZoom);
    d->layoutChanged();
}

int Orvalis::PrintSettingA() const
{
    return d->settings.printScale;
}

void Orvalis::setPrintSettingA(int percent)
{
    d->settings.printScale = percent;
}

// ---- Stored design settings ---------------------------------------------

QString Orvalis::title() const
{
    return d->settings.title;
}

void Orvalis::setTitle(const QString &title)
{
    d->settings.title = title;
    d->header->update();
}

void Orvalis::setDayNames(const QString &names)
{
    d->settings.setDayNames(names);
    d->header->update();
}

void Orvalis::setMonthNames(const QString &names)
{
    d->settings.setMonthNames(names);
    d->header->update();
}

void Orvalis::setDatePattern(const QString &pattern)
{
    d->settings.datePattern = pattern;
    d->header->update();
}

QString Orvalis::dateText() const
{
    return d->settings.dateText(d->startDate);
}

void Orvalis::setTimeMarkers(const QString &beforeNoon, const QString &afterNoon)
{
    d->settings.beforeNoon = beforeNoon;
    d->settings.afterNoon = afterNoon;
    d->header->update();
}

void Orvalis::setPrintTexts(const QString &report, const QString &page)
{
    d->settings.reportText = report;
    d->settings.pageText = page;
}

void Orvalis::setColumnHeader(const QString &header)
{
    d->settings.columnHeader = header;
    d->viewLayout.labelsChanged();
    d->layoutChanged();
}

void Orvalis::setRoleFont(FontRole role, const QFont &font)
{
    if (role < 0 || role >= ViewSettings::FontCount)
        return;
    d->settings.fonts[size_t(role)] = font;
    d->viewLayout.fontsChanged();
    d->placeHeader();
    d->layoutChanged();
}

QFont Orvalis::roleFont(FontRole role) const
{
    if (role < 0 || role >= ViewSettings::FontCount)
        return QFont();
    return d->settings.fonts[size_t(role)];
}

void Orvalis::setPicture(PictureSlot slot, const QPixmap &picture)
{
    if (slot < 0 || slot >= ViewSettings::PictureCount)
        return;
    d->settings.pictures[size_t(slot)] = picture;
    d->updateAll();
}

// ---- Output ---------------------------------------------------------------

bool Orvalis::PrintView()
{
    const std::unique_ptr<QPrinter> printer =
        d->printerSource ? d->printerSource() : defaultPrinter();
    if (!printer) {
        d->lastOutputError = QStringLiteral("No printer is installed.");
        return false;
    }
    printer->setPageOrientation(QPageLayout::Landscape);
    return printViewTo(*printer);
}

void Orvalis::setPrinterSource(PrinterSource source)
{
    d->printerSource = std::move(source);
}

bool Orvalis::printViewTo(QPrinter &printer)
{
    d->lastOutputError.clear();
    // Pages are painted in 96-dpi pixels, scaled to the printer: the fonts
    // must be sized in those pixels, not in the printer's points.
    const ViewSettings pageSettings = d->settings.withScreenPixelFonts();
    SchedulePainter pagePainter(d->model, d->definitions, pageSettings);
    pagePainter.setShownDay(d->startDate);
    const SchedulePrinter out(pagePainter, pageSettings, d->layout().wholeSchedule(), d->startDate);
    return out.print(printer, d->settings.printScale, &d->lastOutputError);
}

int Orvalis::printPageCount(const QPrinter &printer) const
{
    const SchedulePrinter out(d->painter, d->settings, d->layout().wholeSchedule(), d->startDate);
    return out.pages(SchedulePrinter::printableSize(printer), d->settings.printScale).pageCount();
}

bool Orvalis::SaveImage(const QString &file, int maxWidth, int maxHeight)
{
    d->lastOutputError.clear();
    QImage image = renderImage();
    if (image.isNull()) {
        d->lastOutputError = QStringLiteral("The schedule is too large to be saved as a picture.");
        return false;
    }
    if ((maxWidth > 0 && image.width() > maxWidth) ||
        (maxHeight > 0 && image.height() > maxHeight)) {
        const QSize limit(maxWidth > 0 ? maxWidth : image.width(),
                          maxHeight > 0 ? maxHeight : image.height());
        image = image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QImageWriter writer(file, "jpg");
    writer.setQuality(90);
    if (!writer.write(image)) {
        d->lastOutputError = QStringLiteral("The picture could not be written to %1: %2.")
                                 .arg(file, writer.errorString());
        return false;
    }
    return true;
}

QString Orvalis::lastOutputError() const
{
    return d->lastOutputError;
}

void Orvalis::setGhostBars(const QList<GhostBar> &ghosts)
{
    // Kept in the painter's terms, so a paint takes them as they are.
    d->ghosts.clear();
    d->ghosts.reserve(ghosts.size());
    for (const GhostBar &ghost : ghosts) {
        d->ghosts.append({ghost.row, ScheduleTime::absolute(d->startDate, ghost.startTime),
                          ScheduleTime::absolute(d->startDate, ghost.endTime), ghost.text});
    }
    viewport()->update();
}

QList<Orvalis::GhostBar> Orvalis::ghostBars() const
{
    const qint64 midnight = ScheduleTime::absolute(d->startDate, 0);
    QList<GhostBar> ghosts;
    ghosts.reserve(d->ghosts.size());
    for (const PaintOverlay::Ghost &ghost : d->ghosts) {
        ghosts.append(
            {ghost.row, int(ghost.start - midnight), int(ghost.end - midnight), ghost.text});
    }
    return ghosts;
}

QRect Orvalis::rulerRect(bool wholeSchedule) const
{
    return wholeSchedule ? d->layout().wholeSchedule().rulerRect() : d->layout().rulerRect();
}

QList<QRect> Orvalis::rulerLabelRects(bool wholeSchedule) const
{
    const auto labels = wholeSchedule ? d->painter.rulerLabels(d->layout().wholeSchedule())
                                      : d->painter.rulerLabels(d->layout());
    QList<QRect> rects;
    for (const SchedulePainter::RulerLabel &label : labels)
        rects.append(label.rect);
    return rects;
}

QImage Orvalis::renderImage() const
{
    const ScheduleLayout whole = d->layout().wholeSchedule();
    const QRect surface = whole.surface();
    // JPEG cannot hold more than 65535 pixels a side.
    if (surface.width() > 65535 || surface.height() > 65535)
        return {};
    QImage image(surface.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    d->painter.setShownDay(d->startDate);
    d->painter.paint(painter, whole, surface);
    return image;
}

void Orvalis::setPropertyPages(int page)
{
    if (page != 1)
        return;
    if (!d->dialog) {
        d->dialog = new SettingsDialog(this, d->settings, [this] { d->updateAll(); });
        d->dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    d->dialog->open();
}

// ---- Geometry ---------------------------------------------------------------

QRect Orvalis::rowRect(int row) const
{
    return d->layout().rowRect(row);
}

QRect Orvalis::barRect(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    if (!b)
        return {};
    return d->layout()
        .barRect(row, b->start, b->end, d->definitions.at(b->definition))
        .toAlignedRect();
}

int Orvalis::rowAt(int viewportY) const
{
    const ScheduleLayout &layout = d->layout();
    if (viewportY < layout.rowsArea().top())
        return -1;
    return layout.rowAt(viewportY);
}

double Orvalis::xForTime(int day, int minute) const
{
    return d->layout().xAt(ScheduleTime::absolute(day, minute));
}

int Orvalis::minuteAt(int viewportX) const
{
    return int(d->layout().minuteAt(viewportX) - ScheduleTime::absolute(d->startDate, 0));
}

int Orvalis::labelColumnWidth() const
{
    return d->layout().labelWidth();
}

int Orvalis::headerHeight() const
{
    return d->layout().headerHeight();
}

// ---- Events -------------------------------------------------------------------

bool Orvalis::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = d->hitAt(help->pos());
        if (!hit.onBar() || d->editor.isActive()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        Q_EMIT TimeBarTipsRequest(0, hit.row, hit.bar);
        // The handler may have changed the bars: look the point up again.
        const Hit now = d->hitAt(help->pos());
        QString text = d->tipsText;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (text.isEmpty() || !now.onBar()) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(help->globalPos(), text, viewport(), barRect(now.row, now.bar));
        return true;
    }
    if (event->type() == QEvent::Leave && d->hotBarId != 0) {
        d->hotBarId = 0;
        d->updateRow(d->hotRow);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void Orvalis::paintEvent(QPaintEvent *event)
{
    d->viewportDirty = false;
    if (d->scrollBarsQueued) {
        d->painting = true;
        d->updateScrollBars();
        d->painting = false;
    }
    QPainter painter(viewport());
    d->painter.setShownDay(d->startDate);
    d->painter.paint(painter, d->layout(), event->rect(), d->overlay());
}

// Called for the control's resizing and for the viewport's.
void Orvalis::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    d->placeHeader();
    d->updateScrollBars();
}

void Orvalis::scrollContentsBy(int dx, int dy)
{
    d->scrolled(dx, dy);
}

void Orvalis::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    d->updateScrollBars();
    if (!d->readyQueued) {
        d->readyQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                Q_EMIT Ready();
                // What the program set up is where Ctrl+0 comes back to.
                d->homeZoom = d->settings.zoom;
            },
            Qt::QueuedConnection);
    }
}

void Orvalis::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || d->editor.isActive()) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const double minute = d->layout().exactMinuteAt(event->position().x());
    d->editor.press(d->hitAt(pos), minute, pos, d->editRules());
}

void Orvalis::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (d->editor.isActive()) {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        d->editFollow(pos, event->position().x());
        if (d->editor.preview().dragging)
            d->autoScrollFollow(pos, false);
        return;
    }
    const Hit hit = d->hitAt(pos);
    d->setCursorFor(hit);
    const TimeBar *bar = hit.onBar() ? d->model.bar(hit.row, hit.bar) : nullptr;
    const quint64 hot = bar ? bar->id : 0;
    if (hot != d->hotBarId) {
        d->updateRow(d->hotRow);
        d->hotBarId = hot;
        d->hotRow = hot ? hit.row : -1;
        d->updateRow(d->hotRow);
    }
}

void Orvalis::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !d->editor.isActive())
        return;
    const EditController::Outcome done = d->editor.release(d->hitAt(event->position().toPoint()));
    d->updateEdited(done);
    d->previewRow = -1;
    d->conflictBarId = 0;
    d->autoScrollTimer.stop();
    d->apply(done);
}

void Orvalis::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && d->editor.isActive()) {
        CancelMouseAction();
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int key = event->key();
    if (modifiers == Qt::ControlModifier) {
        const double centre = d->layout().barArea().center().x();
        if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
            d->zoomAround(1, centre);
            event->accept();
            return;
        }
        if (key == Qt::Key_Minus) {
            d->zoomAround(-1, centre);
            event->accept();
            return;
        }
        if (key == Qt::Key_0) {
            if (d->settings.zoom != d->homeZoom)
                d->setZoomAround(d->homeZoom, centre);
            event->accept();
            return;
        }
    }
    if (d->editor.isActive()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if ((key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) || key == Qt::Key_Menu) {
        d->showFocusTip();
        event->accept();
        return;
    }
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            d->moveFocus(key);
            event->accept();
            return;
        default:
            break;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void Orvalis::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (event->modifiers() & Qt::ControlModifier) {
        if (delta != 0)
            d->zoomAround(delta > 0 ? 1 : -1, event->position().x());
        event->accept();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        QScrollBar *h = horizontalScrollBar();
        h->setValue(h->value() - delta * 3 * h->singleStep() / 120);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void Orvalis::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    d->updateRow(focusedRow());
}

void Orvalis::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    d->updateRow(focusedRow());
}

void Orvalis::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that start inside this program (a flight from its list).
    if (!event->source()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dragMoveEvent(event);
}

void Orvalis::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->source()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPoint point = event->position().toPoint();
    d->dropMovedTo(point);
    d->autoScrollFollow(point, true);
}

void Orvalis::dragLeaveEvent(QDragLeaveEvent *)
{
    d->dropRow = -1;
    d->dropTimeKnown = false;
    d->autoScrollTimer.stop();
    viewport()->update();
}

void Orvalis::dropEvent(QDropEvent *event)
{
    d->dropRow = -1;
    d->dropTimeKnown = false;
    d->autoScrollTimer.stop();
    viewport()->update();
    if (!event->source()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Twips from the control's top-left corner, as DragDropAt expects (in pixels).
    const QPoint point = viewport()->mapTo(this, event->position().toPoint());
    Q_EMIT DragDrop(event->source(), point.x() * 15.0, point.y() * 15.0);
}
