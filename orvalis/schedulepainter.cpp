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
    if (dirty.top() < layout.rowsArea().top())
        paintHeader(painter, layout);
}

void SchedulePainter::paintRows(QPainter &painter, const ScheduleLayout &layout, const QRect &dirty,
                                const PaintOverlay &overlay) const
{
    const QRect area = layout.barArea() & dirty;
    if (area.isEmpty())
        return;
    const auto [first, last] = layout.rowsIn(area.top(), area.bottom() + 1);
    const qint64 from = std::max(layout.firstMinute(), layout.minuteAt(area.left()) - 1);
    const qint64 to = std::min(layout.lastMinute(), layout.minuteAt(area.right() + 1) + 1);

    beginFrame();
    painter.save();
    painter.setClipRect(area);

    // Blocks behind everything else of their row.
    for (int r = first; r <= last; ++r) {
        const ScheduleRow *row = m_model.row(r);
        const QRect rowRect = layout.rowRect(r);
        for (const TimeBlock &block : row->blocks) {
            if (!ScheduleModel::overlaps(block.start, block.end, from, to))
                continue;
            const double x0 = layout.xAt(std::max(block.start, from));
            const double x1 = layout.xAt(std::min(block.end, to));
            painter.fillRect(QRectF(x0, rowRect.top(), x1 - x0, rowRect.height()),
                             BarDefinitions::colour(block.colour));
        }
    }

    const QRect rowsRect = layout.rowRect(first).united(layout.rowRect(last)) & area;
    // On today's schedule the time already past is faintly shaded.
    if (overlay.nowMinute > from && !rowsRect.isEmpty()) {
        const double x1 = layout.xAt(std::min(overlay.nowMinute, to));
        fillInBands(
            painter,
            QRectF(rowsRect.left(), rowsRect.top(), x1 - rowsRect.left(), rowsRect.height()),
            QColor(120, 130, 150, 28));
    }
    // While a span is dragged, each row tells whether it would fit there.
    if (overlay.dropSpan > 0 && overlay.dropTimeKnown) {
        for (int r = first; r <= last; ++r) {
            const int tint = overlay.dropTint(m_model, r);
            if (tint != 0)
                painter.fillRect(layout.rowRect(r),
                                 tint == 1 ? QColor(60, 180, 90, 50) : QColor(225, 60, 50, 50));
        }
    }

    // Grid lines: hours stronger than their subdivisions.
    if (m_settings.gridLines && !rowsRect.isEmpty()) {
        const int step = 60 / std::clamp(m_settings.ticksPerHour, 1, 12);
        const qint64 firstLine = from - (from % step + step) % step;
        for (qint64 m = firstLine; m <= to; m += step) {
            const double x = std::floor(layout.xAt(m)) + 0.5;
            verticalLine(painter, x, rowsRect.top(), rowsRect.bottom() + 1,
                         m % 60 == 0 ? m_settings.hourColour : m_settings.gridColour);
        }
    }

    // Row separators, heading rows and bars.
    const QFont &captionFont = m_settings.fonts[Orvalis::CaptionFont];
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
    for (int r = first; r <= last; ++r) {
        const ScheduleRow *row = m_model.row(r);
        const QRect rowRect = layout.rowRect(r);
        if (row->heading) {
            painter.fillRect(rowRect, BarDefinitions::colour(row->colourA));
            continue;
        }
        axisLine(painter, QPoint(area.left(), rowRect.bottom()),
                 QPoint(area.right(), rowRect.bottom()), m_settings.gridColour);
        const auto [firstBar, lastBar] = m_model.candidates(r, from, to);
        for (int b = firstBar; b < lastBar; ++b) {
            const TimeBar &bar = row->bars[size_t(b)];
            if (bar.end < from || bar.start > to)
                continue;
            const BarDefinition &definition = m_definitions.at(bar.definition);
            const QRectF rect = layout.barRect(r, bar.start, bar.end, definition);
            if (overlay.edit.dragging && overlay.edit.barId == bar.id) {
                // The bar's old place stays faintly visible while it is dragged.
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.fillRect(rect, withAlpha(m_settings.textColour, 40));
                continue;
            }
            paintBar(painter, rect, area, bar, definition, bar.id == overlay.hotBarId,
                     layout.onScreen());
        }
    }

    paintMarkedBars(painter, layout, first, last, overlay);
    if (!overlay.ghosts.isEmpty())
        paintGhosts(painter, layout, area, first, last, overlay);
    if (overlay.edit.dragging)
        paintEditPreview(painter, layout, area, overlay.edit, overlay.conflictBarId != 0);
    if (overlay.dropRow >= 0)
        paintDropMarker(painter, layout, overlay);
    if (overlay.nowMinute >= from && overlay.nowMinute <= to)
        paintNowLine(painter, layout, rowsRect, overlay);
    painter.restore();
}
