/*
 * Finds what a point lies on by narrowing down from the whole surface: title, ruler, row, label,
 * then the bars of that row. Each step returns as soon as the answer is known, so later steps can
 * rely on the earlier ones having passed. The layout supplies the geometry, the model the bars.
 */
#include "hittester.h"

#include "bardefinitions.h"
#include "schedulelayout.h"
#include "schedulemodel.h"

namespace {
constexpr double MaxEdgeZone = 5.0;
}

HitTester::HitTester(const ScheduleModel &model, const BarDefinitions &definitions,
                     const ScheduleLayout &layout)
    : m_model(model)
    , m_definitions(definitions)
    , m_layout(layout)
{
}

// At most half of a bar's width goes to its two ends: a bar 12 pixels wide has zones of 3 and a
// middle of 6. From 20 pixels on, the zone stays at its maximum.
double HitTester::edgeZone(double barWidth)
{
    return qMin(MaxEdgeZone, barWidth / 4.0);
}

Hit HitTester::hitTest(QPoint point) const
{
    Hit hit;
    if (!m_layout.surface().contains(point))
        return hit;
    hit.minute = m_layout.minuteAt(point.x());
    if (point.y() < m_layout.rulerRect().top()) {
        hit.part = Hit::Title;
        return hit;
    }
    if (point.y() < m_layout.rowsArea().top()) {
        hit.part = Hit::Ruler;
        return hit;
    }
    hit.row = m_layout.rowAt(point.y());
    if (hit.row < 0)
        return hit;
    if (point.x() < m_layout.labelWidth()) {
        hit.part = Hit::Label;
        return hit;
    }
    hit.part = Hit::RowArea;
    const ScheduleRow *row = m_model.row(hit.row);
    if (row->heading)
        return hit; // heading rows show no bars

    // Only bars that can reach the point's minute (give or take the grab
    // zone) are looked at.
    const double slack = MaxEdgeZone / m_layout.pixelsPerMinute() + 1;
    const auto [first, last] =
        m_model.candidates(hit.row, qint64(hit.minute - slack), qint64(hit.minute + slack + 1));
    // Later bars are drawn on top, so they win.
    for (int i = last - 1; i >= first; --i) {
        const TimeBar &bar = row->bars[size_t(i)];
        const QRectF rect =
            m_layout.barRect(hit.row, bar.start, bar.end, m_definitions.at(bar.definition));
        // A miss in height goes on to the next bar, since one drawn beneath may still contain the
        // point.
        if (point.y() < rect.top() || point.y() >= rect.bottom())
            continue;
        // Tests the middle of the pixel, as bar edges may fall between whole pixels.
        const double x = point.x() + 0.5;
        if (x < rect.left() || x > rect.right())
            continue;
        hit.bar = i;
        const double zone = edgeZone(rect.width());
        if (x < rect.left() + zone)
            hit.part = Hit::LeftEdge;
        else if (x > rect.right() - zone)
            hit.part = Hit::RightEdge;
        else
            hit.part = Hit::BarBody;
        return hit;
    }
    return hit;
}
