// Scrolling, zoom and where rows, bars and times lie in the viewport.

#include "orvalis.h"
#include "orvalis_p.h"

#include "scheduleheader.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

void Orvalis::Private::updateScrollBars()
{
    // Cleared first, so that a change made from here on can queue another update. The method may
    // also be called directly, ahead of the queued call, as setZoomAround and scrollToTime do.
    scrollBarsQueued = false;
    const ScheduleLayout::ScrollRanges r = layout().scrollRanges();
    QScrollBar *h = q->horizontalScrollBar();
    // Qt clamps the bar's value to the new range, so a shrinking range can itself scroll the view.
    h->setRange(0, r.horizontalMaximum);
    h->setPageStep(r.horizontalPage);
    h->setSingleStep(r.horizontalStep);
    QScrollBar *v = q->verticalScrollBar();
    v->setRange(0, r.verticalMaximum);
    v->setPageStep(r.verticalPage);
    v->setSingleStep(r.verticalStep);
}

// The header is no part of the viewport: it lies in the top margin, just above it. The margin is
// set first because that moves the viewport, whose geometry is read next. It is set only on a
// change, since each setting lays the viewport out again.
void Orvalis::Private::placeHeader()
{
    const int height = viewLayout.headerHeight();
    if (q->viewportMargins().top() != height)
        q->setViewportMargins(0, height, 0, 0);
    const QRect port = q->viewport()->geometry();
    header->setGeometry(port.x(), port.y() - height, port.width(), height);
}

// Shifts the pixels already on screen and leaves only the uncovered strip to be painted. A move on
// both axes, or one that comes during painting, repaints everything instead.
void Orvalis::Private::scrolled(int dx, int dy)
{
    QWidget *port = q->viewport();
    if (painting || (dx != 0 && dy != 0)) {
        updateAll();
        return;
    }
    if (dy != 0) {
        // Up and down, the labels move with their bars, so the whole viewport shifts.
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

// Each step changes the zoom by a quarter, rounded, and by at least 1, so that rounding cannot
// hold a small zoom in place. Two steps in from 100 give 125 and then 156; two steps out give 80
// and then 64.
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

// The minute under x is read at the old zoom, before settings.zoom changes. The difference is then
// scrolled away: if 600 stood under x and 580 stands there now, at 2 pixels a minute the view
// scrolls 40 pixels on.
void Orvalis::Private::setZoomAround(int zoom, double x)
{
    const QRect bars = layout().barArea();
    // An empty bar area has its right edge left of its left edge, and std::clamp needs its bounds
    // in order; the inner max sees to that.
    x = std::clamp<double>(x, bars.left(), std::max(bars.left(), bars.right()));
    // The minute under x stays under x.
    const double minute = layout().exactMinuteAt(x);
    settings.zoom = zoom;
    // Must run at once, not queued: setValue below clamps to the range, which has to be that of
    // the new zoom. Near the ends of the schedule the range still cuts the shift short.
    updateScrollBars();
    const ScheduleLayout &l = layout();
    const double shift = (minute - l.exactMinuteAt(x)) * l.pixelsPerMinute();
    QScrollBar *h = q->horizontalScrollBar();
    h->setValue(h->value() + int(std::lround(shift)));
    updateAll();
}

// True means the key was a zoom key, even when the zoom stood at its limit and nothing changed.
// The modifier is not tested here.
bool Orvalis::Private::zoomKey(int key)
{
    // The same commands as a window's menu gives them.
    if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
        q->zoomIn();
        return true;
    }
    if (key == Qt::Key_Minus) {
        q->zoomOut();
        return true;
    }
    if (key == Qt::Key_0) {
        q->zoomHome();
        return true;
    }
    return false;
}

void Orvalis::Private::autoScrollFollow(QPoint point, bool forDrop)
{
    autoScrollPos = point;
    autoScrollForDrop = forDrop;
    // A running timer is left alone: starting it again at every mouse move would keep putting off
    // its next tick.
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
    // Scroll bars clamp their values, so unchanged values mean that the end is reached or the
    // velocity is zero. Either way the timer has no more to do.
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

int Orvalis::homeZoom() const
{
    return d->homeZoom;
}

QRect Orvalis::rowRect(int row) const
{
    return d->layout().rowRect(row);
}

QRect Orvalis::barRect(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    if (!b)
        return {};
    // The exact rectangle has fractional edges; toAlignedRect rounds outwards, so the result
    // covers every pixel the bar touches.
    return d->layout()
        .barRect(row, b->start, b->end, d->definitions.at(b->definition))
        .toAlignedRect();
}

int Orvalis::rowAt(int viewportY) const
{
    const ScheduleLayout &layout = d->layout();
    // Tested first, so that a point above the rows' area hits no row, not even one scrolled up
    // past its top.
    if (viewportY < layout.rowsArea().top())
        return -1;
    return layout.rowAt(viewportY);
}

double Orvalis::xForTime(int day, int minute) const
{
    return d->layout().xAt(ScheduleTime::absolute(day, minute));
}

// Counts from midnight of the first day, not from the shown start time, and runs on past it: 01:00
// on the second day is 1500.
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

// With wholeSchedule the answer is for the layout that printing and SaveImage use, not for the
// viewport as scrolled now.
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

QStringList Orvalis::rulerLabelTexts(bool wholeSchedule) const
{
    const auto labels = wholeSchedule ? d->painter.rulerLabels(d->layout().wholeSchedule())
                                      : d->painter.rulerLabels(d->layout());
    QStringList texts;
    for (const SchedulePainter::RulerLabel &label : labels)
        texts.append(label.text);
    return texts;
}
