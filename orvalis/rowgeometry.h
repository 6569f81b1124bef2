#pragma once

#include <QRect>

// Where rows lie: every row has the same height, row 0 starts at top.
// left and width give the horizontal extent of a row's rectangle.
class RowGeometry
{
public:
    RowGeometry() = default;
    RowGeometry(int count, int rowHeight, int top, int left, int width);

    int count() const { return m_count; }
    int rowHeight() const { return m_height; }
    int top() const { return m_top; }

    QRect rowRect(int row) const; // empty for rows that do not exist
    int rowAt(int y) const;       // -1 outside the rows
    int totalHeight() const { return m_count * m_height; }
    // The rows that meet the band [y0, y1), clamped to existing rows;
    // first > last when none does.
    void rowsIn(int y0, int y1, int *first, int *last) const;

private:
    int m_count = 0;
    int m_height = 20;
    int m_top = 0;
    int m_left = 0;
    int m_width = 0;
};
