// A drag from elsewhere in the program: where it would land, the rows'
// tints for its span and what lies under a drop point.

#include "orvalis.h"
#include "orvalis_p.h"

#include <algorithm>

// Follows a drag from elsewhere over the rows and reports where it would land. dropMovedTo keeps
// the row and minute under the pointer in d, and the overlay built from them decides the tints.
// DragDropAt works apart from that state: it classifies a point afresh and answers with the
// DragDropInfo signal. hoverDropAt lets a caller drive the same hover without drag events.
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

// x and y are pixels from the control's corner, not the viewport's, hence the mapping before the
// hit test.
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
    // The last minute is excluded: a range ending at 1440 takes a point at 1439 but not at 1440.
    const bool inRange = hit.minute >= d->firstMinute() && hit.minute < d->lastMinute();
    if (inRow && !inRange)
        area = OutsideArea;
    const int overlap = inRow && inRange ? d->model.barsAt(hit.row, hit.minute) : 0;
    // Counted from midnight of the first day, not of the day under the point, so 01:30 on the
    // second day is 1530.
    const int time = int(hit.minute - ScheduleTime::absolute(d->startDate, 0));
    Q_EMIT DragDropInfo(area, hit.part == Hit::Nothing ? -1 : hit.row, overlap, time);
}

int Orvalis::dropSpanMinutes() const
{
    return int(d->dropSpan);
}

// Negative lengths become 0, and with 0 dropMovedTo skips its comparison of row tints.
void Orvalis::setDropSpanMinutes(int minutes)
{
    d->dropSpan = std::max(0, minutes);
    viewport()->update();
}

Orvalis::RowTint Orvalis::rowTint(int row) const
{
    return RowTint(d->overlay().dropTint(d->model, row));
}

// A negative coordinate ends the hover and clears the same state as dragLeaveEvent.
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
