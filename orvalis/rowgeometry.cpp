/*
 * Turns row numbers into rectangles and y positions back into rows, for rows of equal height
 * stacked downwards from a top edge. The constructor keeps the height at 1 or more, so the lookups
 * can divide by it.
 */
#include "rowgeometry.h"

#include <QtGlobal>

RowGeometry::RowGeometry(int count, int rowHeight, int top, int left, int width)
    : m_count(qMax(0, count))
    , m_height(qMax(1, rowHeight))
    , m_top(top)
    , m_left(left)
    , m_width(width)
{
}

QRect RowGeometry::rowRect(int row) const
{
    if (row < 0 || row >= m_count)
        return {};
    return QRect(m_left, m_top + row * m_height, m_width, m_height);
}

int RowGeometry::rowAt(int y) const
{
    // Division rounds towards zero: with top 40 and height 20, a y of 30 would otherwise land in
    // row 0.
    if (y < m_top)
        return -1;
    const int row = (y - m_top) / m_height;
    return row < m_count ? row : -1;
}

void RowGeometry::rowsIn(int y0, int y1, int *first, int *last) const
{
    *first = y0 <= m_top ? 0 : (y0 - m_top) / m_height;
    *last = y1 <= m_top ? -1 : qMin(m_count - 1, (y1 - 1 - m_top) / m_height);
}
