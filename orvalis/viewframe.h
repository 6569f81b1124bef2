#pragma once

#include "rowgeometry.h"
#include "timescale.h"

#include <QRect>

// Where the parts of the schedule lie on one surface (the viewport, the
// whole-schedule picture or a printed page): the title and time ruler across
// the top, the label column down the left, the rows and bars in the rest.
struct ViewFrame
{
    TimeScale scale;  // x of times in the bar area
    RowGeometry rows; // y of rows; their rectangles cover the bar area
    QRect surface;    // the whole surface
    int labelWidth = 0;
    int titleHeight = 0;
    int rulerHeight = 0;
    // The screen repaints the same texts again and again: there the painter
    // keeps their laid-out glyphs. One-off surfaces (pictures, pages) do not.
    bool onScreen = false;

    int headerHeight() const { return titleHeight + rulerHeight; }
    // The part of the surface where rows and bars show.
    QRect barArea() const
    {
        return QRect(labelWidth, headerHeight(), surface.width() - labelWidth,
                     surface.height() - headerHeight());
    }
};
