#pragma once

#include <QFont>
#include <QString>

// Fonts of the window designs are asked for by name; where the name is not
// installed, the style hint lets the system pick its nearest font.
inline QFont designFont(const QString &family, double points, bool bold = false)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    const bool fixed = family == QLatin1String("Courier") || family == QLatin1String("Fixedsys");
    font.setStyleHint(fixed ? QFont::TypeWriter : QFont::SansSerif);
    if (fixed)
        font.setFixedPitch(true);
    return font;
}
