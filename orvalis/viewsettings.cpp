/*
 * Supplies the default names and fonts, turns day and minute numbers into display text, and
 * compares two whole sets of settings. The texts are put together from the stored pattern, name
 * lists and noon markers, so changing those members changes the next text at once. Painting for a
 * page works on a converted copy and leaves the original fonts alone.
 */
#include "viewsettings.h"

#include <QDate>

namespace {
QFont storedFont(const QString &family, qreal points, QFont::StyleHint hint)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(true);
    font.setStyleHint(hint);
    return font;
}

// The name lists come from split strings and may be shorter than a week or a year; a missing name
// becomes blank text instead of an index out of range.
QString nameAt(const QStringList &names, int index)
{
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}
} // namespace

ViewSettings::ViewSettings()
{
    setDayNames(QStringLiteral("Sunday;Monday;Tuesday;Wednesday;Thursday;Friday;Saturday"));
    setMonthNames(QStringLiteral("January,February,March,April,May,June,July,August,September,"
                                 "October,November,December"));
    const QString verdana = QStringLiteral("Verdana");
    const QString arial = QStringLiteral("Arial");
    fonts[Orvalis::TitleFont] = storedFont(verdana, 14.25, QFont::SansSerif);
    fonts[Orvalis::LabelFont] = storedFont(verdana, 9, QFont::SansSerif);
    fonts[Orvalis::RulerFont] = storedFont(verdana, 8.25, QFont::SansSerif);
    fonts[Orvalis::CaptionFont] = storedFont(arial, 6.75, QFont::Helvetica);
    fonts[Orvalis::HeadingFont] = storedFont(verdana, 11.25, QFont::SansSerif);
    fonts[Orvalis::FooterFont] = storedFont(arial, 8.25, QFont::Helvetica);
    fonts[Orvalis::ColumnHeaderFont] = storedFont(verdana, 9, QFont::SansSerif);
}

ViewSettings ViewSettings::withScreenPixelFonts() const
{
    ViewSettings copy = *this;
    for (QFont &font : copy.fonts) {
        // A font sized in pixels reports a point size of -1 and is left as it is. Otherwise 14.25
        // points become 19 pixels; the floor of 1 is there because a pixel size of 0 is not
        // accepted.
        if (font.pointSizeF() > 0)
            font.setPixelSize(qMax(1, qRound(font.pointSizeF() * 96.0 / 72.0)));
    }
    return copy;
}

// Days are split at semicolons but months at commas, and blanks beside a separator stay in the
// name.
void ViewSettings::setDayNames(const QString &names)
{
    dayNames = names.split(QLatin1Char(';'));
}

void ViewSettings::setMonthNames(const QString &names)
{
    monthNames = names.split(QLatin1Char(','));
}

QString ViewSettings::dateText(int day) const
{
    // Day 0 is 30 December 1899, so day 2 is 1 January 1900, which the default pattern shows as
    // "Monday, January 1/1900".
    const QDate date = QDate(1899, 12, 30).addDays(day);
    QString text;
    for (const QChar c : datePattern) {
        // Each of these letters is replaced wherever it stands, as the pattern has no way to
        // escape one. Note that n is the day of the month and d the month's number.
        switch (c.unicode()) {
        case 'D':
            // Qt counts Monday as 1 and Sunday as 7; the remainder moves Sunday to 0, where the
            // list starts.
            text += nameAt(dayNames, date.dayOfWeek() % 7);
            break;
        case 'M':
            text += nameAt(monthNames, date.month() - 1);
            break;
        case 'n':
            text += QString::number(date.day());
            break;
        case 'd':
            text += QString::number(date.month());
            break;
        case 'Y':
            text += QString::number(date.year());
            break;
        case 'y':
            text += QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
            break;
        default:
            text += c;
        }
    }
    return text;
}

QString ViewSettings::hourText(int hourOfDay) const
{
    // The second remainder brings negative hours into range: -1 becomes 23 and reads "11p".
    const int hour = ((hourOfDay % 24) + 24) % 24;
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(twelve) + (hour < 12 ? beforeNoon : afterNoon);
}

QString ViewSettings::clockText(int minuteOfDay) const
{
    // Wraps as hourText() does, so minute 1440, the end of a day, reads "12:00a".
    const int minute = ((minuteOfDay % 1440) + 1440) % 1440;
    const int hour = minute / 60;
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2").arg(twelve).arg(minute % 60, 2, 10, QLatin1Char('0')) +
           (hour < 12 ? beforeNoon : afterNoon);
}

bool ViewSettings::operator==(const ViewSettings &o) const
{
    // Copies of a pixmap share a cache key, but pixmaps made separately differ even with the same
    // pixels, so settings that look alike may still compare unequal.
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i].cacheKey() != o.pictures[i].cacheKey())
            return false;
    }
    return title == o.title && dayNames == o.dayNames && monthNames == o.monthNames &&
           datePattern == o.datePattern && beforeNoon == o.beforeNoon && afterNoon == o.afterNoon &&
           reportText == o.reportText && pageText == o.pageText && columnHeader == o.columnHeader &&
           fonts == o.fonts && gridLines == o.gridLines && readOnly == o.readOnly &&
           barColour == o.barColour && ticksPerHour == o.ticksPerHour && rowHeight == o.rowHeight &&
           zoom == o.zoom && printScale == o.printScale && snapMinutes == o.snapMinutes &&
           dropKeepsOwnTimes == o.dropKeepsOwnTimes && editMode == o.editMode &&
           background == o.background && gridColour == o.gridColour && hourColour == o.hourColour &&
           labelBackground == o.labelBackground && headerBackground == o.headerBackground &&
           textColour == o.textColour;
}
