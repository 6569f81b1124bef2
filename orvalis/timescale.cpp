/*
 * Converts between absolute minutes and x positions by one linear rule, and splits absolute
 * minutes into day and minute of day.
 */
#include "timescale.h"

#include <cmath>

// A range that ends before it starts becomes empty, and a rate not above zero becomes 1, so
// exactMinuteAt() never divides by zero.
TimeScale::TimeScale(qint64 firstMinute, qint64 lastMinute, double pixelsPerMinute, double originX)
    : m_first(firstMinute)
    , m_last(qMax(lastMinute, firstMinute))
    , m_ppm(pixelsPerMinute > 0 ? pixelsPerMinute : 1.0)
    , m_origin(originX)
{
}

double TimeScale::xAt(qint64 minute) const
{
    return m_origin + double(minute - m_first) * m_ppm;
}

double TimeScale::exactMinuteAt(double x) const
{
    return double(m_first) + (x - m_origin) / m_ppm;
}

qint64 TimeScale::minuteAt(double x) const
{
    // A tiny tolerance keeps x = xAt(m) on m despite rounding in the division.
    return qint64(std::floor(exactMinuteAt(x) + 1e-9));
}

int TimeScale::dayOf(qint64 absoluteMinute)
{
    // Division rounds towards zero, so minute -1 first gives day 0 with remainder -1; the step
    // down makes it day -1, minute 1439.
    qint64 day = absoluteMinute / MinutesPerDay;
    if (absoluteMinute % MinutesPerDay < 0)
        --day;
    return int(day);
}

int TimeScale::minuteOfDay(qint64 absoluteMinute)
{
    return int(absoluteMinute - qint64(dayOf(absoluteMinute)) * MinutesPerDay);
}
