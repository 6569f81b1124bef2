/*
 * Converts dates to and from day counts around one shared epoch, and spells a day out.
 */
#include "texts/daynumbers.h"

namespace daynumbers {

QDate epoch()
{
    return QDate(1899, 12, 30);
}

int fromDate(QDate date)
{
    // An invalid date gives 0, the same number as the epoch itself.
    return static_cast<int>(epoch().daysTo(date));
}

QDate toDate(int dayNumber)
{
    return epoch().addDays(dayNumber);
}

QString dayText(int dayNumber, const QLocale &locale)
{
    const QDate date = toDate(dayNumber);
    if (!date.isValid())
        return QString::number(dayNumber);
    // Day 2 gives "Monday January 01, 1900" with English names.
    return locale.dayName(date.dayOfWeek(), QLocale::LongFormat) + QLatin1Char(' ') +
           locale.monthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ') +
           QStringLiteral("%1, %2")
               .arg(date.day(), 2, 10, QLatin1Char('0'))
               .arg(date.year(), 4, 10, QLatin1Char('0'));
}

} // namespace daynumbers
