/*
 * Keeps each row's bars sorted by time so that overlap questions look at only a stretch of the
 * row. insertBar() finds a bar's sorted place and raises the row's longestBar; candidates() turns
 * both facts into a range by binary search, and overlapCount() and firstOverlap() test the bars in
 * it. Bar numbers shift when bars are inserted or taken, so a bar is followed over time by its id.
 */
#include "schedulemodel.h"

#include <algorithm>
#include <tuple>

namespace {
bool before(const TimeBar &a, const TimeBar &b)
{
    return std::tie(a.start, a.end, a.id) < std::tie(b.start, b.end, b.id);
}
} // namespace

// m_nextId is not reset, so ids given out afterwards differ from those given out before.
void ScheduleModel::clear()
{
    m_rows.clear();
    m_texts.clear();
    m_marks.clear();
}

void ScheduleModel::setMark(quint64 id, int kind, const QString &note)
{
    if (kind == 0)
        m_marks.remove(id);
    else
        m_marks.insert(id, {kind, note});
}

int ScheduleModel::addRow(const QString &text)
{
    ScheduleRow r;
    r.text = text;
    m_rows.push_back(std::move(r));
    return rowCount() - 1;
}

bool ScheduleModel::takesBars(int row) const
{
    const ScheduleRow *r = this->row(row);
    return r && !r->heading && !r->locked;
}

int ScheduleModel::insertBar(int row, TimeBar bar)
{
    ScheduleRow *r = this->row(row);
    if (!r)
        return -1;
    // Swap and id come before the search because before() compares start, end and id. A bar given
    // as 600 to 540 becomes 540 to 600 and counts as 60 for longestBar.
    if (bar.end < bar.start)
        std::swap(bar.start, bar.end);
    if (bar.id == 0)
        bar.id = m_nextId++;
    r->longestBar = std::max(r->longestBar, bar.end - bar.start);
    const auto at = std::upper_bound(r->bars.begin(), r->bars.end(), bar, before);
    const auto placed = r->bars.insert(at, std::move(bar));
    return int(placed - r->bars.begin());
}

// The taken bar keeps its id and its mark stays in m_marks, so insertBar() can put it into another
// row with both intact. A missing bar gives an empty one with id 0.
TimeBar ScheduleModel::takeBar(int row, int bar)
{
    if (!hasBar(row, bar))
        return {};
    auto &bars = m_rows[size_t(row)].bars;
    TimeBar taken = std::move(bars[size_t(bar)]);
    bars.erase(bars.begin() + bar);
    // longestBar stays as an upper bound; it is exact again after the next clear.
    return taken;
}

int ScheduleModel::indexOf(int row, quint64 id) const
{
    const ScheduleRow *r = this->row(row);
    if (!r || id == 0)
        return -1;
    const auto it =
        std::find_if(r->bars.begin(), r->bars.end(), [id](const TimeBar &b) { return b.id == id; });
    return it == r->bars.end() ? -1 : int(it - r->bars.begin());
}

std::pair<int, int> ScheduleModel::find(quint64 id) const
{
    for (int r = 0; r < rowCount(); ++r) {
        const int b = indexOf(r, id);
        if (b >= 0)
            return {r, b};
    }
    return {-1, -1};
}

std::pair<int, int> ScheduleModel::candidates(int row, qint64 start, qint64 end) const
{
    const ScheduleRow *r = this->row(row);
    if (!r)
        return {0, 0};
    const auto &bars = r->bars;
    // A bar reaching into the span ends after start, so it starts after
    // start - longestBar; and it starts before end.
    const qint64 from = start - r->longestBar;
    // Even an empty span looks one minute ahead: 600 to 600 searches below 601. With longestBar
    // 120 the range opens after 480, as a bar from 480 ends by 600 and can only touch.
    const qint64 to = std::max(end, start + 1);
    const auto first = std::upper_bound(bars.begin(), bars.end(), from,
                                        [](qint64 v, const TimeBar &b) { return v < b.start; });
    const auto last = std::lower_bound(first, bars.end(), to,
                                       [](const TimeBar &b, qint64 v) { return b.start < v; });
    return {int(first - bars.begin()), int(last - bars.begin())};
}

int ScheduleModel::overlapCount(int row, qint64 start, qint64 end, quint64 ignoreId) const
{
    const ScheduleRow *r = this->row(row);
    if (!r)
        return 0;
    // candidates() does not reorder its arguments, so reversed times are swapped first.
    if (end < start)
        std::swap(start, end);
    const auto [first, last] = candidates(row, start, end);
    int count = 0;
    for (int i = first; i < last; ++i) {
        const TimeBar &b = r->bars[size_t(i)];
        if (b.id != ignoreId && overlaps(start, end, b.start, b.end))
            ++count;
    }
    return count;
}

int ScheduleModel::firstOverlap(int row, qint64 start, qint64 end, quint64 ignoreId) const
{
    const ScheduleRow *r = this->row(row);
    if (!r)
        return -1;
    if (end < start)
        std::swap(start, end);
    const auto [first, last] = candidates(row, start, end);
    for (int i = first; i < last; ++i) {
        const TimeBar &b = r->bars[size_t(i)];
        if (b.id != ignoreId && overlaps(start, end, b.start, b.end))
            return i;
    }
    return -1;
}

void ScheduleModel::addBlock(int row, const TimeBlock &block)
{
    if (ScheduleRow *r = this->row(row))
        r->blocks.push_back(block);
}
