/*
 * Rounds each twip measure to pixels separately, then sets the geometry.
 */
#include "desktop/twips.h"

#include <QWidget>

namespace twips {

void place(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(toPixels(left, top, width, height));
}

} // namespace twips
