#pragma once

#include "orvalis.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <array>

// Everything that says how the view looks and behaves, apart from its rows
// and bars: the stored design texts, fonts and pictures, and the settings
// the program and the settings dialog change at run time.
class ViewSettings
{
public:
    ViewSettings();

    static constexpr int FontCount = Orvalis::ColumnHeaderFont + 1;
    static constexpr int PictureCount = Orvalis::TitleTrailPicture + 1;

    // Stored design texts.
    QString title;
    QStringList dayNames;   // Sunday first
    QStringList monthNames; // January first
    QString datePattern = QStringLiteral("D, M n/Y");
    QString beforeNoon = QStringLiteral("a");
    QString afterNoon = QStringLiteral("p");
    QString reportText = QStringLiteral("Report");
    QString pageText = QStringLiteral("Page");
    QString columnHeader;
    std::array<QFont, FontCount> fonts;
    std::array<QPixmap, PictureCount> pictures;

    // Run-time settings.
    bool gridLines = false;         // ViewFlagA
    bool readOnly = false;          // ViewFlagB
    quint32 barColour = 0x00A05A1E; // ViewSettingA: RGB(30, 90, 160), white text reads well on it
    int ticksPerHour = 4;           // ViewSettingB
    int rowHeight = 20;             // ViewSettingC
    int zoom = 100;                 // ViewSettingD
    int printScale = 100;           // PrintSettingA
    int snapMinutes = 5;
    bool dropKeepsOwnTimes = false;
    Orvalis::MouseMode editMode = Orvalis::DrawMoveResizeMode;

    // Colours of the view itself (changed in the settings dialog).
    QColor background = QColor(255, 255, 255);
    QColor gridColour = QColor(222, 226, 232);
    QColor hourColour = QColor(196, 202, 212);
    QColor labelBackground = QColor(240, 243, 248);
    QColor headerBackground = QColor(226, 233, 243);
    QColor textColour = QColor(24, 32, 48);

    // The day (a day number) as the date pattern gives it.
    QString dateText(int day) const;
    // "6a", "12p": an hour on the 12-hour clock with the markers.
    QString hourText(int hourOfDay) const;
    // "8:45a", "12:00p": a minute of the day on the same clock.
    QString clockText(int minuteOfDay) const;

    // A copy whose fonts are sized in pixels of a 96-dpi surface, for pages
    // that are painted in such pixels and scaled to the printer.
    ViewSettings withScreenPixelFonts() const;

    void setDayNames(const QString &names);
    void setMonthNames(const QString &names);

    // Every member alike (pictures by their cache keys): what is painted
    // from equal settings is equal. A new member belongs here too.
    bool operator==(const ViewSettings &other) const;
};
