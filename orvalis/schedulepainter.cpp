/*
 * Paints a schedule in layers, limited to the rows and minutes that meet a given rectangle.
 * paint() and paintPart() both reach paintRowsOf(), which works out the visible range once in a
 * RowsPaint and hands it to the layers; the order of those calls decides what covers what. Model,
 * definitions and settings are held by reference and must outlive the painter. The paint methods
 * are const but still update mutable caches, such as the caption font and what was measured with
 * it.
 */
#include "schedulepainter.h"
#include "schedulepainter_p.h"

#include "bardefinitions.h"
#include "schedulelayout.h"
#include "schedulemodel.h"
#include "viewsettings.h"

#include <QPainter>

#include <algorithm>

using namespace SchedulePaint;

SchedulePainter::SchedulePainter(const ScheduleModel &model, const BarDefinitions &definitions,
                                 const ViewSettings &settings)
    : m_model(model)
    , m_definitions(definitions)
    , m_settings(settings)
{
}

void SchedulePainter::paint(QPainter &painter, const ScheduleLayout &layout, const QRect &dirty,
                            const PaintOverlay &overlay) const
{
    painter.fillRect(dirty, m_settings.background);
    paintRows(painter, layout, dirty, overlay);
    paintLabels(painter, layout, dirty);
    // paintHeader() takes no dirty rectangle, so it is called only when dirty reaches above the
    // rows.
    if (dirty.top() < layout.rowsArea().top())
        paintHeader(painter, layout);
}

// paint() derives the rows from its dirty rectangle, while here the caller names them and the clip
// cuts off what falls outside. Both must be rows of the model, because the layers use
// m_model.row() for each number in between without a null test. save() and restore() keep the clip
// away from the caller's later drawing.
void SchedulePainter::paintPart(QPainter &painter, const ScheduleLayout &layout, const QRect &clip,
                                const PaintOverlay &overlay, int firstRow, int lastRow) const
{
    painter.save();
    painter.setClipRect(clip);
    painter.fillRect(clip, m_settings.background);
    const QRect bars = layout.barArea() & clip;
    if (!bars.isEmpty())
        paintRowsOf(painter, layout, bars, firstRow, lastRow, overlay);
    const QRect labels = layout.rowsArea() & clip;
    if (!labels.isEmpty())
        paintLabelsOf(painter, layout, labels, firstRow, lastRow);
    painter.restore();
}

void SchedulePainter::paintRows(QPainter &painter, const ScheduleLayout &layout, const QRect &dirty,
                                const PaintOverlay &overlay) const
{
    const QRect area = layout.barArea() & dirty;
    if (area.isEmpty())
        return;
    const auto [first, last] = layout.rowsIn(area.top(), area.bottom() + 1);
    paintRowsOf(painter, layout, area, first, last, overlay);
}

void SchedulePainter::paintRowsOf(QPainter &painter, const ScheduleLayout &layout,
                                  const QRect &area, int first, int last,
                                  const PaintOverlay &overlay) const
{
    RowsPaint rows;
    rows.area = area;
    rows.first = first;
    rows.last = last;
    // The range is widened by a minute on each side and then held to the layout's own. With the
    // left edge at minute 481, from is 480, or 481 if the layout starts there.
    rows.from = std::max(layout.firstMinute(), layout.minuteAt(area.left()) - 1);
    rows.to = std::min(layout.lastMinute(), layout.minuteAt(area.right() + 1) + 1);
    rows.rowsRect = layout.rowRect(first).united(layout.rowRect(last)) & area;

    beginFrame();
    painter.save();
    painter.setClipRect(area);
    // Back to front: blocks, shades and tints, grid lines, rows and bars,
    // then what the program shows over them.
    paintBlocks(painter, layout, rows);
    paintPastShade(painter, layout, rows, overlay);
    paintDropTints(painter, layout, rows, overlay);
    paintGridLines(painter, layout, rows);
    useCaptionFont(painter);
    for (int r = first; r <= last; ++r)
        paintRow(painter, layout, rows, r, overlay);
    paintOverlay(painter, layout, rows, overlay);
    painter.restore();
}

void SchedulePainter::paintBlocks(QPainter &painter, const ScheduleLayout &layout,
                                  const RowsPaint &rows) const
{
    // Blocks lie behind everything else of their row.
    for (int r = rows.first; r <= rows.last; ++r) {
        const ScheduleRow *row = m_model.row(r);
        const QRect rowRect = layout.rowRect(r);
        for (const TimeBlock &block : row->blocks) {
            if (!ScheduleModel::overlaps(block.start, block.end, rows.from, rows.to))
                continue;
            // Blocks are cut to the visible range before conversion: one from 0 to 1440, seen from
            // 470 to 730, fills only 470 to 730. They are kept in the order they were added, so a
            // later block paints over an earlier one.
            const double x0 = layout.xAt(std::max(block.start, rows.from));
            const double x1 = layout.xAt(std::min(block.end, rows.to));
            painter.fillRect(QRectF(x0, rowRect.top(), x1 - x0, rowRect.height()),
                             BarDefinitions::colour(block.colour));
        }
    }
}

void SchedulePainter::paintPastShade(QPainter &painter, const ScheduleLayout &layout,
                                     const RowsPaint &rows, const PaintOverlay &overlay) const
{
    // On today's schedule the time already past is faintly shaded.
    const QRect &rowsRect = rows.rowsRect;
    if (overlay.nowMinute <= rows.from || rowsRect.isEmpty())
        return;
    // With rows.to at 720, a now of 600 ends the shade at 600, and a now of 900 shades everything
    // up to 720.
    const double x1 = layout.xAt(std::min(overlay.nowMinute, rows.to));
    fillInBands(painter,
                QRectF(rowsRect.left(), rowsRect.top(), x1 - rowsRect.left(), rowsRect.height()),
                QColor(120, 130, 150, 28));
}

void SchedulePainter::paintDropTints(QPainter &painter, const ScheduleLayout &layout,
                                     const RowsPaint &rows, const PaintOverlay &overlay) const
{
    // While a span is dragged, each row tells whether it would fit there;
    // a row that refuses what is dragged says so whatever the time.
    const bool spanTints = overlay.dropSpan > 0 && overlay.dropTimeKnown;
    // There are two separate reasons to tint: a span of known length over a known time, or a bar
    // on the move while refusals are recorded. Without either, no row needs to be asked.
    if (!spanTints && !(overlay.movingBar && !overlay.refusing.isEmpty()))
        return;
    for (int r = rows.first; r <= rows.last; ++r) {
        const int tint = overlay.dropTint(m_model, r);
        // A refusing row gets hatching over its grey, so it differs from the red of a span that
        // does not fit by pattern as well as by colour.
        if (tint == 3) {
            const QRect rowRect = layout.rowRect(r);
            painter.fillRect(rowRect, QColor(110, 110, 110, 70));
            painter.fillRect(rowRect, QBrush(QColor(70, 70, 70, 110), Qt::BDiagPattern));
        } else if (tint != 0) {
            painter.fillRect(layout.rowRect(r),
                             tint == 1 ? QColor(60, 180, 90, 50) : QColor(225, 60, 50, 50));
        }
    }
}

void SchedulePainter::paintGridLines(QPainter &painter, const ScheduleLayout &layout,
                                     const RowsPaint &rows) const
{
    // Hours stronger than their subdivisions.
    if (!m_settings.gridLines || rows.rowsRect.isEmpty())
        return;
    const int step = 60 / std::clamp(m_settings.ticksPerHour, 1, 12);
    // The first line is the last multiple of step at or before rows.from. Adding step before the
    // second remainder handles negative minutes, where % gives a negative result: with step 15,
    // from 7 starts at 0 and from -1 starts at -15. A line that falls left of the area is cut by
    // the clip.
    const qint64 firstLine = rows.from - (rows.from % step + step) % step;
    for (qint64 m = firstLine; m <= rows.to; m += step) {
        // Half a pixel past a whole number is the middle of a pixel column: 103.7 becomes 103.5.
        const double x = std::floor(layout.xAt(m)) + 0.5;
        verticalLine(painter, x, rows.rowsRect.top(), rows.rowsRect.bottom() + 1,
                     m % 60 == 0 ? m_settings.hourColour : m_settings.gridColour);
    }
}

void SchedulePainter::useCaptionFont(QPainter &painter) const
{
    const QFont &captionFont = m_settings.fonts[Orvalis::CaptionFont];
    // The comparison uses the font as it was set, since m_captionFont has its hinting changed.
    // Metrics, character widths, laid-out captions and pictures all depend on the font and must be
    // dropped together; one left behind would measure or draw new captions by the old font.
    if (!(captionFont == m_captionSource)) {
        m_captionSource = captionFont;
        // Fully hinted glyphs sit on whole pixels: crisper at caption sizes,
        // and each glyph is rendered once instead of once per sub-pixel place.
        m_captionFont = captionFont;
        m_captionFont.setHintingPreference(QFont::PreferFullHinting);
        m_captionMetrics = QFontMetricsF(m_captionFont);
        m_characterWidths.fill(-1);
        m_captions.clear();
        clearBarPictures();
    }
    painter.setFont(m_captionFont);
}

void SchedulePainter::paintRow(QPainter &painter, const ScheduleLayout &layout,
                               const RowsPaint &rows, int r, const PaintOverlay &overlay) const
{
    // A heading row is one band of colour; other rows have a separator
    // below and their bars.
    const ScheduleRow *row = m_model.row(r);
    const QRect rowRect = layout.rowRect(r);
    // The early return also means that bars stored in a heading row are not drawn; insertBar()
    // itself does not refuse such a row.
    if (row->heading) {
        painter.fillRect(rowRect, BarDefinitions::colour(row->colourA));
        return;
    }
    axisLine(painter, QPoint(rows.area.left(), rowRect.bottom()),
             QPoint(rows.area.right(), rowRect.bottom()), m_settings.gridColour);
    const auto [firstBar, lastBar] = m_model.candidates(r, rows.from, rows.to);
    for (int b = firstBar; b < lastBar; ++b) {
        const TimeBar &bar = row->bars[size_t(b)];
        // The candidate range is bounded by the row's longest bar, so shorter bars in it may end
        // too early. With longestBar 120 and from 600, a bar from 500 to 530 is in the range but
        // is skipped here.
        if (bar.end < rows.from || bar.start > rows.to)
            continue;
        const BarDefinition &definition = m_definitions.at(bar.definition);
        const QRectF rect = layout.barRect(r, bar.start, bar.end, definition);
        // The model still holds the old times during a drag, so rect is the old place;
        // paintOverlay() draws the preview later, above all rows. Skipping the rest leaves out the
        // bar's mark as well.
        if (overlay.edit.dragging && overlay.edit.barId == bar.id) {
            // The bar's old place stays faintly visible while it is dragged.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillRect(rect, withAlpha(m_settings.textColour, 40));
            continue;
        }
        paintBar(painter, rect, rows.area, bar, definition, bar.id == overlay.hotBarId,
                 layout.onScreen());
        // Asking once whether there are marks at all spares a hash lookup for each bar of an
        // unmarked schedule.
        if (m_model.hasMarks()) {
            if (const BarMarkInfo *mark = m_model.markOf(bar.id))
                paintMark(painter, rect, mark->kind);
        }
    }
}

// Runs after the last row so that nothing here is covered by a bar of a lower row. Later calls lie
// on top: outlines, proposed bars, the edit preview, the drop marker and finally the now-line,
// which is drawn only while its minute is within the visible range, both ends included.
void SchedulePainter::paintOverlay(QPainter &painter, const ScheduleLayout &layout,
                                   const RowsPaint &rows, const PaintOverlay &overlay) const
{
    paintMarkedBars(painter, layout, rows.first, rows.last, overlay);
    if (!overlay.ghosts.isEmpty())
        paintGhosts(painter, layout, rows.area, rows.first, rows.last, overlay);
    if (overlay.edit.dragging)
        paintEditPreview(painter, layout, rows.area, overlay.edit, overlay.conflictBarId != 0);
    if (overlay.dropRow >= 0)
        paintDropMarker(painter, layout, overlay);
    if (overlay.nowMinute >= rows.from && overlay.nowMinute <= rows.to)
        paintNowLine(painter, layout, rows.rowsRect, overlay);
}
