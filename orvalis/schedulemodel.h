#pragma once

#include "bartextstore.h"

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

// Times inside the control are absolute minutes: day number * 1440 + minute
// of day, so that a span may run across midnight.
namespace ScheduleTime {
constexpr int MinutesPerDay = 1440;
constexpr qint64 absolute(int day, int minute)
{
    return qint64(day) * MinutesPerDay + minute;
}
// Floor division keeps negative minutes on the previous day.
constexpr int dayOf(qint64 absoluteMinute)
{
    qint64 day = absoluteMinute / MinutesPerDay;
    if (absoluteMinute % MinutesPerDay < 0)
        --day;
    return int(day);
}
constexpr int minuteOfDay(qint64 absoluteMinute)
{
    return int(absoluteMinute - qint64(dayOf(absoluteMinute)) * MinutesPerDay);
}
} // namespace ScheduleTime

// One bar. Times are absolute minutes, start <= end.
struct TimeBar
{
    qint64 start = 0;
    qint64 end = 0;
    QString text;   // caption
    BarTexts texts; // where the caller's tag, the key and what assistive
                    // technology says before the times lie in the model's store
    int definition = 0;
    int settingA = 0; // 1 = locked against the mouse
    quint64 id = 0;   // stable identity, also the age that breaks ties in the order
};

// A coloured span behind the bars of a row.
struct TimeBlock
{
    qint64 start = 0;
    qint64 end = 0;
    quint32 colour = 0;
    bool operator==(const TimeBlock &) const = default;
};

struct ScheduleRow
{
    QString text;
    qint32 data = 0;
    bool heading = false; // ItemFlagA
    bool locked = false;  // ItemFlagB
    quint32 colourA = 0x00C0C0C0;
    quint32 colourB = 0x00000000;
    std::vector<TimeBlock> blocks;
    std::vector<TimeBar> bars; // ordered by (start, end, id)
    qint64 longestBar = 0;     // bounds the search for bars that reach into a span
    QString tip;               // shown while the mouse rests on the label; none when empty
};

// A sign on a bar and what it means in words.
struct BarMarkInfo
{
    int kind = 0; // Orvalis::BarMark
    QString note;
};

// The rows and bars of the schedule. A row's bars stay ordered by start, so
// that spans are found by binary search instead of a scan of the row.
//
// Overlap: two spans overlap when each starts before the other ends; bars
// that only touch do not overlap.
class ScheduleModel
{
public:
    void clear();
    int addRow(const QString &text);
    int rowCount() const { return int(m_rows.size()); }
    bool hasRow(int row) const { return row >= 0 && row < rowCount(); }
    bool hasBar(int row, int bar) const
    {
        return hasRow(row) && bar >= 0 && bar < int(m_rows[size_t(row)].bars.size());
    }
    // Neither a heading (ItemFlagA) nor a locked row (ItemFlagB): bars may
    // be drawn, moved or dropped into it.
    bool takesBars(int row) const;

    const ScheduleRow *row(int row) const { return hasRow(row) ? &m_rows[size_t(row)] : nullptr; }
    ScheduleRow *row(int row) { return hasRow(row) ? &m_rows[size_t(row)] : nullptr; }
    // Only members that do not affect the order may be changed through bar().
    const TimeBar *bar(int row, int bar) const
    {
        return hasBar(row, bar) ? &m_rows[size_t(row)].bars[size_t(bar)] : nullptr;
    }
    TimeBar *bar(int row, int bar)
    {
        return hasBar(row, bar) ? &m_rows[size_t(row)].bars[size_t(bar)] : nullptr;
    }

    // Inserts a bar (swapping reversed times), gives it a new id unless it
    // has one, and returns its number in the row; -1 when the row does not exist.
    int insertBar(int row, TimeBar bar);
    TimeBar takeBar(int row, int bar);

    int indexOf(int row, quint64 id) const;     // -1 when not in that row
    std::pair<int, int> find(quint64 id) const; // (row, bar) or (-1, -1)

    static bool overlaps(qint64 s1, qint64 e1, qint64 s2, qint64 e2) { return s1 < e2 && s2 < e1; }
    // Bars of row that overlap [start, end), leaving out the bar with id ignoreId (0: none).
    int overlapCount(int row, qint64 start, qint64 end, quint64 ignoreId = 0) const;
    // The first bar (in the row's order) of row that overlaps [start, end),
    // leaving out ignoreId; -1 when none does.
    int firstOverlap(int row, qint64 start, qint64 end, quint64 ignoreId = 0) const;
    // Bars of row that contain the minute (start <= minute < end).
    int barsAt(int row, qint64 minute) const { return overlapCount(row, minute, minute + 1); }
    // A span of a new bar fits row when the row takes bars, the span lies in
    // [first, last] and it overlaps no bar there.
    bool spanFits(int row, qint64 start, qint64 end, qint64 first, qint64 last) const
    {
        return takesBars(row) && start >= first && end <= last &&
               overlapCount(row, start, end) == 0;
    }
    // Bar numbers [first, last) whose bars may reach into [start, end); each
    // still needs its own test.
    std::pair<int, int> candidates(int row, qint64 start, qint64 end) const;

    void addBlock(int row, const TimeBlock &block);

    // A bar's tag, key and spoken name, of this model's bars and of those
    // taken from it since it was last cleared.
    QString barText(const TimeBar &bar, BarTexts::Field field) const
    {
        return m_texts.get(bar.texts, field);
    }
    void setBarText(TimeBar &bar, BarTexts::Field field, QStringView value)
    {
        m_texts.set(bar.texts, field, value);
    }
    void setBarTagAndSpokenName(TimeBar &bar, QStringView tag, QStringView spokenName)
    {
        m_texts.setTagAndSpokenName(bar.texts, tag, spokenName);
    }

    // Few bars carry a mark, so marks are kept apart from the bars, by id:
    // a bar keeps its mark when it moves. Kind 0 takes the mark away.
    const BarMarkInfo *markOf(quint64 id) const
    {
        const auto it = m_marks.constFind(id);
        return it == m_marks.cend() ? nullptr : &*it;
    }
    void setMark(quint64 id, int kind, const QString &note);
    bool hasMarks() const { return !m_marks.isEmpty(); }

private:
    std::vector<ScheduleRow> m_rows;
    QHash<quint64, BarMarkInfo> m_marks;
    BarTextStore m_texts;
    quint64 m_nextId = 1;
};
