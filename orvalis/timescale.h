#pragma once

#include <QtGlobal>

// The one place where time and x meet. A time is an absolute minute: day
// number * 1440 + minute of day, so that ranges may span several days.
// originX is the x at which the first shown minute lies (it moves with the
// horizontal scroll bar on screen, and with the page on a printout).
class TimeScale
{
public:
    TimeScale() = default;
    TimeScale(qint64 firstMinute, qint64 lastMinute, double pixelsPerMinute, double originX);

    qint64 firstMinute() const { return m_first; }
    qint64 lastMinute() const { return m_last; }
    qint64 minutes() const { return m_last - m_first; }
    double pixelsPerMinute() const { return m_ppm; }
    double originX() const { return m_origin; }
    // Width of the whole range in pixels.
    double width() const { return double(minutes()) * m_ppm; }

    double xAt(qint64 minute) const;
    // The exact (fractional) minute at x; used for snapping.
    double exactMinuteAt(double x) const;
    // The whole minute under x (rounded down, also left of the origin).
    qint64 minuteAt(double x) const;

    static constexpr int MinutesPerDay = 1440;
    static qint64 absolute(int day, int minute) { return qint64(day) * MinutesPerDay + minute; }
    // Floor division keeps negative minutes on the previous day.
    static int dayOf(qint64 absoluteMinute);
    static int minuteOfDay(qint64 absoluteMinute);

private:
    qint64 m_first = 0;
    qint64 m_last = MinutesPerDay;
    double m_ppm = 1.0;
    double m_origin = 0.0;
};
