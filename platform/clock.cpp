/*
 * Reads the system clock afresh on each call, in local time.
 */
#include "platform/clock.h"

QDate SystemClock::today() const
{
    return QDate::currentDate();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}
