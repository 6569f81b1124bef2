/*
 * Turns a minute of the day into 12-hour clock text: read() splits it into hour, minute and half
 * of the day, and the writers put digits and marker into a char buffer.
 */
#include "texts/clocktext.h"

#include "texts/numberforms.h"

namespace clocktext {

namespace {

struct ClockReading
{
    int hour;
    int minute;
    bool afterNoon;
};

ClockReading read(int minuteOfDay)
{
    const qint16 t = static_cast<qint16>(minuteOfDay);
    // Subtracting only from 780 on keeps the noon hour at 12: 779 gives 12:59, 780 gives (780 -
    // 720) / 60 = 1.
    return {t < 780 ? t / 60 : (t - 720) / 60, t % 60, t >= 720};
}

// A leading "0" below 10, then the number.
char *twoDigits(char *out, int n)
{
    if (n < 10)
        *out++ = '0';
    return numberforms::writePlain(out, n);
}

} // namespace

char *writeShort(char *out, int minute)
{
    const ClockReading clock = read(minute);
    out = twoDigits(out, clock.hour);
    *out++ = ':';
    out = twoDigits(out, clock.minute);
    *out++ = clock.afterNoon ? 'p' : 'a';
    return out;
}

QString shortText(int minute)
{
    char buffer[16];
    const char *end = writeShort(buffer, minute);
    // Nothing writes a terminating null, so the length must be passed.
    return QString::fromLatin1(buffer, end - buffer);
}

QString longText(int minute)
{
    const ClockReading clock = read(minute);
    char buffer[16];
    char *out = numberforms::writePlain(buffer, clock.hour);
    *out++ = ':';
    out = twoDigits(out, clock.minute);
    *out++ = clock.afterNoon ? 'p' : 'a';
    *out++ = 'm';
    return QString::fromLatin1(buffer, out - buffer);
}

} // namespace clocktext
