// The zoom keys' commands and scrolling to a time, for the keys and for a
// window's menu alike.

#include "orvalis.h"
#include "orvalis_p.h"

#include <QScrollBar>

#include <cmath>

namespace {
// The keys zoom around the middle of the bar area: they have no mouse point.
double centreOf(const ScheduleLayout &layout)
{
    return layout.barArea().center().x();
}
} // namespace

void Orvalis::zoomIn()
{
    d->zoomAround(1, centreOf(d->layout()));
}

void Orvalis::zoomOut()
{
    d->zoomAround(-1, centreOf(d->layout()));
}

void Orvalis::zoomHome()
{
    if (d->settings.zoom != d->homeZoom)
        d->setZoomAround(d->homeZoom, centreOf(d->layout()));
}

void Orvalis::scrollToTime(int day, int minute)
{
    const qint64 at = ScheduleTime::absolute(day, minute);
    if (at < d->firstMinute() || at > d->lastMinute())
        return;
    // A day just loaded or a zoom just set has its scroll range still queued.
    if (d->scrollBarsQueued)
        d->updateScrollBars();
    const ScheduleLayout &l = d->layout();
    const QRect bars = l.barArea();
    const double x = l.xAt(at);
    if (x >= bars.left() && x <= bars.right())
        return;
    QScrollBar *across = horizontalScrollBar();
    across->setValue(across->value() + int(std::lround(x - bars.center().x())));
}
