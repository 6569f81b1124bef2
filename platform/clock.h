#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// Where "today" and the time of day come from; tests fix them.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
    // The local date and time; today() is its date.
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock
{
public:
    QDate today() const override;
    QDateTime now() const override;
};

// A clock that stands still at a chosen day and time (noon unless set).
class FixedClock : public Clock
{
public:
    explicit FixedClock(QDate day)
        : m_day(day)
    {
    }
    QDate today() const override { return m_day; }
    QDateTime now() const override { return QDateTime(m_day, m_time); }
    void setToday(QDate day) { m_day = day; }
    void setTime(QTime time) { m_time = time; }

private:
    QDate m_day;
    QTime m_time{12, 0};
};
