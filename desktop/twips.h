#pragma once

#include <QRect>

class QWidget;
#include <cmath>

// Window layouts are designed in twips: 15 twips make one pixel at 96 dpi.
// Qt's device-independent pixels take care of denser screens.
namespace twips {

constexpr int perPixel = 15;

constexpr int toPixels(int twips)
{
    // Round to nearest, so -15 gives -1 and 7 gives 0.
    return twips >= 0 ? (twips + perPixel / 2) / perPixel : -((-twips + perPixel / 2) / perPixel);
}

constexpr int fromPixels(int pixels)
{
    return pixels * perPixel;
}

inline QRect toPixels(int left, int top, int width, int height)
{
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

// A point in twips to whole pixels, rounding halves to the even neighbour.
inline int toPixelsHalfEven(double twipsValue)
{
    return static_cast<int>(std::nearbyint(twipsValue / perPixel));
}

// Places a widget of a window design given in twips.
void place(QWidget *widget, int left, int top, int width, int height);

} // namespace twips
