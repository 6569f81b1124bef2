#pragma once

// Pixel-exact drawing steps the painter's files share; not part of its
// interface.

#include "schedulepainter.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace SchedulePaint {
inline QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// The fast paths below paint what the plain ones do, on raster surfaces
// (screen, pictures; never printers), untransformed and aliased. With the
// caches off they are left too, for comparison. A surface of another pixel
// ratio than 1 is scaled: there a one-pixel line is not a one-pixel fill.
inline bool plainPaths(const QPainter &painter)
{
    return !SchedulePainter::pictureCaching() || !painter.paintEngine() ||
           painter.paintEngine()->type() != QPaintEngine::Raster ||
           painter.transform().type() != QTransform::TxNone ||
           painter.deviceTransform().type() > QTransform::TxTranslate ||
           painter.testRenderHint(QPainter::Antialiasing);
}

// Device pixels per pixel of what painter paints on: of the surface itself,
// which a widget rendered into an image of another ratio does not share.
inline double pixelRatio(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *surface = engine ? engine->paintDevice() : nullptr;
    return surface ? surface->devicePixelRatioF() : painter.device()->devicePixelRatioF();
}

// A one-pixel line down at x (a pixel's centre) from y0 to y1, as an aliased
// pen draws it: the pixels of column x from y0 to y1 inclusive. Filled as a
// rectangle: a long line's many spans would be handed to helper threads.
inline void verticalLine(QPainter &painter, double x, int y0, int y1, const QColor &colour)
{
    if (colour.alpha() != 255 || plainPaths(painter)) {
        painter.setPen(QPen(colour, 1));
        painter.drawLine(QPointF(x, y0), QPointF(x, y1));
        return;
    }
    painter.fillRect(QRect(int(std::floor(x)), y0, 1, y1 - y0 + 1), colour);
}

// A one-pixel line across or down from a to b, both ends included, as an
// aliased pen draws it.
inline void axisLine(QPainter &painter, QPoint a, QPoint b, const QColor &colour)
{
    if (colour.alpha() != 255 || plainPaths(painter)) {
        painter.setPen(colour);
        painter.drawLine(a, b);
        return;
    }
    painter.fillRect(QRect(a, b).normalized(), colour);
}

// A translucent fill in bands low enough to be blended on this thread; the
// same pixels as one fill.
inline void fillInBands(QPainter &painter, const QRectF &rect, const QColor &colour)
{
    constexpr int Band = 64;
    const QRect whole = rect.toRect();
    if (plainPaths(painter) || QRectF(whole) != rect) {
        painter.fillRect(rect, colour);
        return;
    }
    for (int y = whole.top(); y <= whole.bottom(); y += Band)
        painter.fillRect(
            QRect(whole.left(), y, whole.width(), std::min(Band, whole.bottom() + 1 - y)), colour);
}

// The whole pixel nearest to x, the same wherever the surface is scrolled to
// (halves go right), so that pixels moved by scrolling match a repaint.
inline int nearestPixel(double x)
{
    return int(std::floor(x + 0.5));
}
} // namespace SchedulePaint
