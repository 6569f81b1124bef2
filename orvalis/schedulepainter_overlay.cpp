// What is painted over the rows and bars: marked bars, the edit preview with
// its times, proposed bars, the drop marker and the now-line.

#include "schedulepainter.h"
#include "schedulepainter_p.h"

#include "bardefinitions.h"
#include "schedulelayout.h"
#include "schedulemodel.h"
#include "viewsettings.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

using namespace SchedulePaint;

// Gives a number for how a row is tinted during a drag: 0 for none, 1 where the span fits, 2 where
// it does not, 3 where the row refuses. Refusal is tested before the fit, so a refusing row gets 3
// even if the span would fit.
int PaintOverlay::dropTint(const ScheduleModel &model, int row) const
{
    const bool spanTints = dropSpan > 0 && dropTimeKnown;
    if ((!spanTints && !movingBar) || !model.takesBars(row))
        return 0;
    if (refuses(row))
        return 3;
    // A moved bar without a known span and minute can only lead to 3 or 0, as there is nothing to
    // test the fit with.
    if (!spanTints)
        return 0;
    // A drop at minute 600 with a span of 90 is tested as 600 to 690.
    return model.spanFits(row, dropMinute, dropMinute + dropSpan, rangeFirst, rangeLast) ? 1 : 2;
}

// The side is at most 9 pixels and shrinks with the bar: 30 wide and 20 high gives 9, 10 wide
// gives 4, and 9 wide gives 3, which is too small and yields an empty rectangle.
QRectF SchedulePainter::markRect(const QRectF &rect)
{
    // Inside the border and the rounding of the corner; too small a bar
    // gets no mark rather than one that cannot be told apart.
    const double side = std::floor(std::min({9.0, rect.height() - 3, rect.width() / 2 - 1}));
    if (side < 4)
        return {};
    // Edges are rounded to whole pixels before the inset, so the mark keeps its size wherever the
    // bar's fractional edges fall: a right edge at 100.4 puts the mark's at 99.
    const double right = nearestPixel(rect.right()) - 1;
    const double top = nearestPixel(rect.top()) + 1;
    return {right - side, top, side, side};
}

void SchedulePainter::paintMark(QPainter &painter, const QRectF &rect, int kind) const
{
    const QRectF box = markRect(rect);
    if (box.isEmpty())
        return;
    // A corner flag: red for what must not be, amber for what should not.
    const QColor fill = kind == 1 ? QColor(220, 20, 30) : QColor(250, 170, 0);
    // The right angle sits in the bar's top right corner. Kind 1 is red; every other kind is
    // amber.
    const QPolygonF flag({box.topLeft(), box.topRight(), box.bottomRight()});
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(255, 255, 255), 1));
    painter.setBrush(fill);
    painter.drawPolygon(flag);
    // Switched off again because plainPaths() turns down the fast paths while antialiasing is on.
    // Pen and brush stay changed.
    painter.setRenderHint(QPainter::Antialiasing, false);
}

namespace {
// A bar that would overlap where it is now: red, hatched, with a strong border.
void paintWarning(QPainter &painter, const QRectF &rect)
{
    const QColor red(200, 40, 30);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // One pixel in on each side, so that the two-pixel frame drawn along it stays within the bar's
    // rectangle.
    const QRectF inner = rect.adjusted(1, 1, -1, -1);
    // Translucent, so a bar painted beforehand still shows through.
    painter.fillRect(rect, withAlpha(red, 170));
    painter.fillRect(inner, QBrush(QColor(255, 255, 255, 120), Qt::BDiagPattern));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(red.darker(140), 2));
    painter.drawRect(inner);
}
} // namespace

// Id 0 means no bar in that role. One bar may have several roles: the flash is painted first, then
// the conflict frame on the same rectangle, so red covers orange.
void SchedulePainter::paintMarkedBars(QPainter &painter, const ScheduleLayout &layout, int firstRow,
                                      int lastRow, const PaintOverlay &o) const
{
    const auto outline = [&](quint64 id, const QPen &pen, int grow) {
        if (id == 0)
            return;
        const auto [row, index] = m_model.find(id);
        // Tested before the bar is fetched, so bars in rows outside the painted range cost only
        // the lookup.
        if (row < firstRow || row > lastRow)
            return;
        const TimeBar *bar = m_model.bar(row, index);
        const QRectF rect =
            layout.barRect(row, bar->start, bar->end, m_definitions.at(bar->definition));
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen);
        // Grow 1 puts the frame's centre half a pixel outside the bar, grow 2 one and a half. The
        // dotted focus frame thus runs one pixel further out than the other two.
        painter.drawRect(rect.adjusted(-grow + 0.5, -grow + 0.5, grow - 0.5, grow - 0.5));
    };
    if (o.flashBarId != 0) {
        const auto [row, index] = m_model.find(o.flashBarId);
        if (row >= firstRow && row <= lastRow) {
            const TimeBar *bar = m_model.bar(row, index);
            painter.fillRect(
                layout.barRect(row, bar->start, bar->end, m_definitions.at(bar->definition)),
                QColor(255, 190, 0, 150));
        }
        outline(o.flashBarId, QPen(QColor(230, 120, 0), 2), 1);
    }
    outline(o.conflictBarId, QPen(QColor(200, 30, 20), 2), 1);
    outline(o.focusBarId, QPen(m_settings.textColour, 1, Qt::DotLine), 2);
}

void SchedulePainter::paintNowLine(QPainter &painter, const ScheduleLayout &layout,
                                   const QRect &rows, const PaintOverlay &o) const
{
    // The centre of a pixel column, as verticalLine() expects: 212.7 becomes 212.5.
    const double x = std::floor(layout.xAt(o.nowMinute)) + 0.5;
    painter.setRenderHint(QPainter::Antialiasing, false);
    verticalLine(painter, x, rows.top(), rows.bottom() + 1, QColor(215, 40, 40));
}

void SchedulePainter::paintEditPreview(QPainter &painter, const ScheduleLayout &layout,
                                       const QRect &area, const EditController::Preview &edit,
                                       bool conflict) const
{
    paintPreviewBar(painter, layout, area, edit, conflict);
    // After the bar, since the times may have to lie over it when there is no room beside it.
    paintEditTimes(painter, layout, edit);
}

void SchedulePainter::paintPreviewBar(QPainter &painter, const ScheduleLayout &layout,
                                      const QRect &area, const EditController::Preview &edit,
                                      bool conflict) const
{
    if (edit.action == EditController::Action::Draw) {
        // A bar being drawn is not looked up in the model, so it takes its place from definition
        // 0.
        const QRectF rect = layout.barRect(edit.row, edit.start, edit.end, m_definitions.at(0));
        if (conflict) {
            // Here the warning stands in for the dashed preview, whereas an existing bar is
            // painted first and the warning laid over it.
            paintWarning(painter, rect);
            return;
        }
        QColor fill = BarDefinitions::colour(m_settings.barColour);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(withAlpha(fill, 140));
        painter.setPen(QPen(fill.darker(150), 1, Qt::DashLine));
        painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    const auto [row, index] = m_model.find(edit.barId);
    const TimeBar *bar = m_model.bar(row, index);
    if (!bar)
        return;
    // A copy takes the previewed times; the model's bar keeps its own while the edit is only
    // shown.
    TimeBar shown = *bar;
    shown.start = edit.start;
    shown.end = edit.end;
    const BarDefinition &definition = m_definitions.at(bar->definition);
    // Uses the preview's row, not the one the bar was found in, so a bar dragged to another row
    // appears there.
    const QRectF rect = layout.barRect(edit.row, edit.start, edit.end, definition);
    paintBar(painter, rect, area, shown, definition, true, layout.onScreen());
    if (conflict)
        paintWarning(painter, rect);
}

// Works out the label's text and place without painting. An empty text means there is no label,
// and paintEditTimes() relies on that.
SchedulePainter::EditTimes SchedulePainter::editTimes(const ScheduleLayout &layout,
                                                      const EditController::Preview &edit) const
{
    using Action = EditController::Action;
    const QRect row = layout.rowRect(edit.row);
    if (!edit.dragging || row.isEmpty() || edit.action == Action::None ||
        edit.action == Action::Erase)
        return {};
    const QString text = m_settings.clockText(ScheduleTime::minuteOfDay(edit.start)) +
                         QChar(0x2013) + m_settings.clockText(ScheduleTime::minuteOfDay(edit.end));
    const QFontMetrics metrics(m_settings.fonts[Orvalis::RulerFont]);
    const int width = metrics.horizontalAdvance(text) + 8;
    // A low row limits the label: with text metrics of 18 and a row of 16, the height is 14 rather
    // than 20.
    const int height = std::min(metrics.height() + 2, row.height() - 2);
    // Rounded outwards, so the gap is measured from the outermost pixels the bar touches.
    const int barLeft = int(std::floor(layout.xAt(edit.start)));
    const int barRight = int(std::ceil(layout.xAt(edit.end)));
    constexpr int gap = 4;
    // Right of the bar, else left of it, else over the right end of what
    // shows of it: never beyond the row, which is repainted as the bar moves.
    int left = barRight + gap;
    // QRect::right() is the last pixel, hence the 1. In a row from 0 to 799, a label 80 wide for a
    // bar from 300 to 750 would end at 834, so it moves left to 216.
    if (left + width > row.right() + 1)
        left = barLeft - gap - width;
    // For a bar from 20 to 790 in that row, the left side would give -64, so the label goes over
    // the bar at 708.
    if (left < row.left())
        left = std::max(row.left(), std::min(barRight, row.right() + 1) - 2 - width);
    return {QRect(left, row.top() + (row.height() - height) / 2, width, height), text};
}

void SchedulePainter::paintEditTimes(QPainter &painter, const ScheduleLayout &layout,
                                     const EditController::Preview &edit) const
{
    const EditTimes times = editTimes(layout, edit);
    if (times.text.isEmpty())
        return;
    painter.save();
    // Intersected, so that a clip already set on the painter still holds.
    painter.setClipRect(layout.rowRect(edit.row), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(m_settings.textColour);
    painter.setBrush(QColor(255, 252, 222));
    painter.drawRect(QRectF(times.rect).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(m_settings.fonts[Orvalis::RulerFont]);
    painter.drawText(times.rect, Qt::AlignCenter | Qt::TextSingleLine, times.text);
    painter.restore();
}

void SchedulePainter::paintGhosts(QPainter &painter, const ScheduleLayout &layout,
                                  const QRect &area, int firstRow, int lastRow,
                                  const PaintOverlay &overlay) const
{
    const QColor fill(40, 170, 90, 110);
    const QColor line(20, 110, 55);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const PaintOverlay::Ghost &ghost : overlay.ghosts) {
        // The range is tested first, so the model is asked only for rows being painted. Headings
        // show no ghosts.
        if (ghost.row < firstRow || ghost.row > lastRow || m_model.row(ghost.row)->heading)
            continue;
        const QRectF rect = layout.barRect(ghost.row, ghost.start, ghost.end, m_definitions.at(0));
        if (!rect.intersects(area))
            continue;
        painter.setBrush(fill);
        painter.setPen(QPen(line, 1, Qt::DashLine));
        painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(line.darker(130));
        // Cut to the area, so the text of a ghost that begins left of it starts at the area's
        // edge: with the ghost at 40 and the area at 100, the text starts at 100, not 43.
        painter.drawText(rect.adjusted(3, 0, -2, 0).toRect() & area,
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ghost.text);
    }
}

void SchedulePainter::paintDropMarker(QPainter &painter, const ScheduleLayout &layout,
                                      const PaintOverlay &o) const
{
    const QRect rowRect = layout.rowRect(o.dropRow);
    if (rowRect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rowRect, QColor(255, 200, 40, 70));
    // Kept inside its row: the line's ends would reach into the rows above and
    // below, which are not repainted when the drag moves on.
    painter.setClipRect(rowRect, Qt::IntersectClip);
    // Taken to a pixel's centre, as for the now-line.
    const double x = std::floor(layout.xAt(o.dropMinute)) + 0.5;
    painter.setPen(QPen(QColor(220, 60, 20), 2));
    painter.drawLine(QPointF(x, rowRect.top()), QPointF(x, rowRect.bottom()));
    painter.restore();
}
