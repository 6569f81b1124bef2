/*
 * Turns a row and two times into a bar's rectangle, empty when the row is.
 */
#include "barlayout.h"

#include "bardefinitions.h"
#include "viewframe.h"

QRectF barRectOn(const ViewFrame &frame, int row, qint64 start, qint64 end,
                 const BarDefinition &definition)
{
    const QRect r = frame.rows.rowRect(row);
    if (r.isEmpty())
        return {};
    // In a row of 12 pixels a 14-pixel bar becomes 10.
    const double height = qMin(definition.height, r.height() - 2);
    const double top = r.top() + (r.height() - height) / 2.0;
    const double left = frame.scale.xAt(start);
    return QRectF(left, top, frame.scale.xAt(end) - left, height);
}
