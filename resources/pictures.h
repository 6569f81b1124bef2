#pragma once

// The program's pictures, compiled in as SVG resources (see CMakeLists.txt).

#include <QPixmap>
#include <QSize>
#include <QString>

namespace pictures {

// Logo of the main window: blue square with arrows and aircraft above the
// name "Norrhaven"; drawn for 74 x 78 pixels.
inline QString logo()
{
    return QStringLiteral(":/pictures/logo.svg");
}

// The logo without its name, for the 32 x 32 window icon.
inline QString appIcon()
{
    return QStringLiteral(":/pictures/appicon.svg");
}

// Drag picture of the flight lists: a white airliner with blue windows,
// nose to the lower right; drawn for 32 x 32, legible at 16 x 16.
inline QString aircraft()
{
    return QStringLiteral(":/pictures/aircraft.svg");
}

// The schedule view's three pictures, 24 x 24, red on white.
inline QString tailFin()
{
    return QStringLiteral(":/pictures/tailfin.svg");
}
inline QString nose1()
{
    return QStringLiteral(":/pictures/nose1.svg");
}
inline QString nose2()
{
    return QStringLiteral(":/pictures/nose2.svg");
}

// Renders the SVG picture at path to a pixmap of the given size in
// device-independent pixels (sharp on high-density screens). Returns a null
// pixmap when the picture cannot be read. Needs a QGuiApplication.
QPixmap render(const QString &path, QSize size);

} // namespace pictures
