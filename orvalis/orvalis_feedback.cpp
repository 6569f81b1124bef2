// What is shown over the rows as the program works: the bar an edit would
// hit, a refused bar's flash, proposed bars and the now-line.

#include "orvalis.h"
#include "orvalis_p.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <utility>

// Supplies what is laid over the rows: the edit's conflict, a flashing bar, ghost bars, the
// now-line, refusing rows and marks. Flash, conflict and marks are tied to bar ids and so follow a
// bar to another index or row. Times are held as absolute minutes and turned into minutes from the
// first day's midnight for callers. The now-line keeps itself going: updateNow reads the clock,
// sets the timer for the next minute and repaints what changed.
int Orvalis::editConflictBar() const
{
    if (d->conflictBarId == 0)
        return -1;
    return d->model.indexOf(d->editor.preview().row, d->conflictBarId);
}

QString Orvalis::editPreviewTimes() const
{
    return d->painter.editTimes(d->layout(), d->editor.preview()).text;
}

// Uses up one phase per tick. The last one stops the timer and forgets the bar, and still repaints
// so the bar returns to its normal look.
void Orvalis::Private::flashTick()
{
    if (flashPhases > 0)
        --flashPhases;
    if (flashPhases == 0) {
        flashTimer.stop();
        flashBarId = 0;
    }
    // The flash repaints the bar's whole row, wherever the bar is now.
    updateAll();
}

// Six phases of 140 ms last 840 ms. A second call replaces a flash still running, on this bar or
// another.
void Orvalis::flashTimeBar(int row, int bar)
{
    const TimeBar *b = d->model.bar(row, bar);
    if (!b)
        return;
    d->flashBarId = b->id;
    d->flashPhases = 6; // bright, dark, bright, dark, bright, dark
    d->flashTimer.start(140);
    d->updateAll();
}

bool Orvalis::timeBarFlashing(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b && d->flashPhases > 0 && b->id == d->flashBarId;
}

// Replaces the whole set. Times are minutes from midnight of the first day, so 1500 means 01:00 on
// the second.
void Orvalis::setGhostBars(const QList<GhostBar> &ghosts)
{
    // Kept in the painter's terms, so a paint takes them as they are.
    d->ghosts.clear();
    d->ghosts.reserve(ghosts.size());
    for (const GhostBar &ghost : ghosts) {
        d->ghosts.append({ghost.row, ScheduleTime::absolute(d->startDate, ghost.startTime),
                          ScheduleTime::absolute(d->startDate, ghost.endTime), ghost.text});
    }
    viewport()->update();
}

QList<Orvalis::GhostBar> Orvalis::ghostBars() const
{
    const qint64 midnight = ScheduleTime::absolute(d->startDate, 0);
    QList<GhostBar> ghosts;
    ghosts.reserve(d->ghosts.size());
    for (const PaintOverlay::Ghost &ghost : d->ghosts) {
        ghosts.append(
            {ghost.row, int(ghost.start - midnight), int(ghost.end - midnight), ghost.text});
    }
    return ghosts;
}

// Sets nowMinute to -1 when there is no source, no valid time or a day outside the shown dates.
void Orvalis::Private::updateNow()
{
    qint64 minute = -1;
    if (nowSource) {
        const QDateTime now = nowSource();
        // Days are counted from 30 December 1899, which makes 1 January 1900 day 2.
        const int day = int(QDate(1899, 12, 30).daysTo(now.date()));
        if (now.isValid() && day >= startDate && day <= endDate)
            minute = ScheduleTime::absolute(day, now.time().hour() * 60 + now.time().minute());
    }
    // Before the early return, since the timer must be set again even when the line stays put.
    scheduleNowTimer();
    if (minute == nowMinute)
        return;
    const qint64 before = nowMinute;
    nowMinute = minute;
    // Only the strip between the old line and the new one changes.
    const ScheduleLayout &l = layout();
    const QRect bars = l.barArea();
    const double x0 = before < 0 ? bars.left() : l.xAt(before);
    const double x1 = minute < 0 ? bars.left() : l.xAt(minute);
    // Widened beyond the rounded edges to cover the line at both ends: a step from 100.4 to 101.2
    // repaints from 99 to 104.
    const int left = int(std::floor(std::min(x0, x1))) - 1;
    const int right = int(std::ceil(std::max(x0, x1))) + 2;
    if (before < 0 || minute < 0) {
        // Appearing or going, the shade changes from the range's start.
        q->viewport()->update(
            QRect(QPoint(bars.left(), bars.top()), QPoint(std::max(left, right), bars.bottom())) &
            bars);
        return;
    }
    q->viewport()->update(QRect(QPoint(left, bars.top()), QPoint(right, bars.bottom())) & bars);
}

void Orvalis::Private::scheduleNowTimer()
{
    if (!nowSource) {
        nowTimer.stop();
        return;
    }
    const QTime time = nowSource().time();
    const int intoMinute = time.isValid() ? time.second() * 1000 + time.msec() : 0;
    nowTimer.start(60000 - intoMinute + 20);
}

// An empty source removes the line and stops the timer.
void Orvalis::setNowSource(NowSource source)
{
    d->nowSource = std::move(source);
    d->updateNow();
}

void Orvalis::refreshNow()
{
    d->updateNow();
}

QRect Orvalis::nowLineRect() const
{
    if (d->nowMinute < d->firstMinute() || d->nowMinute > d->lastMinute())
        return {};
    const ScheduleLayout &l = d->layout();
    const int x = int(std::floor(l.xAt(d->nowMinute)));
    return QRect(x, l.barArea().top(), 1, l.barArea().height()) & l.barArea();
}

// Rows outside the model are skipped and duplicates fall on the same bit, so 3, 1, 3 reads back
// from refusingRows as 1, 3.
void Orvalis::setRefusingRows(const QList<int> &rows)
{
    QBitArray refusing;
    for (const int row : rows) {
        if (row < 0 || row >= d->model.rowCount())
            continue;
        // Sized at the first valid row, so a list without one leaves the array empty, which
        // movingChanged takes as nothing to hatch.
        if (refusing.size() <= row)
            refusing.resize(d->model.rowCount());
        refusing.setBit(row);
    }
    if (refusing == d->refusing)
        return;
    d->refusing = refusing;
    d->updateAll();
}

QList<int> Orvalis::refusingRows() const
{
    QList<int> rows;
    for (qsizetype row = 0; row < d->refusing.size(); ++row) {
        if (d->refusing.testBit(row))
            rows.append(int(row));
    }
    return rows;
}

void Orvalis::setTimeBarMark(int row, int bar, BarMark mark, const QString &note)
{
    const TimeBar *b = d->model.bar(row, bar);
    if (!b)
        return;
    const BarMarkInfo *before = d->model.markOf(b->id);
    // Nothing changes if kind and note are both the same, or if NoMark is set on an unmarked bar.
    // A new note alone counts as a change.
    if (before ? before->kind == mark && before->note == note : mark == NoMark)
        return;
    d->model.setMark(b->id, mark, note);
    d->updateRow(row);
}

Orvalis::BarMark Orvalis::timeBarMark(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    const BarMarkInfo *mark = b ? d->model.markOf(b->id) : nullptr;
    return mark ? BarMark(mark->kind) : NoMark;
}

QString Orvalis::timeBarMarkNote(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    const BarMarkInfo *mark = b ? d->model.markOf(b->id) : nullptr;
    return mark ? mark->note : QString();
}

QRect Orvalis::timeBarMarkRect(int row, int bar) const
{
    if (timeBarMark(row, bar) == NoMark)
        return {};
    // The bar exists here, because timeBarMark gives NoMark for a missing one.
    const TimeBar *b = d->model.bar(row, bar);
    // Computed in fractions of a pixel, then rounded outwards so the whole mark is covered.
    return SchedulePainter::markRect(
               d->layout().barRect(row, b->start, b->end, d->definitions.at(b->definition)))
        .toAlignedRect();
}

// Works on a copy of tipsText and adds the mark's note on a line of its own. With no tip text the
// note stands alone, without a leading line break.
QString Orvalis::Private::barTip(int row, int index) const
{
    QString text = tipsText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const TimeBar *bar = model.bar(row, index);
    const BarMarkInfo *mark = bar ? model.markOf(bar->id) : nullptr;
    if (mark && !mark->note.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + mark->note;
    return text;
}

QString Orvalis::itemTipText(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? r->tip : QString();
}

// No repaint is needed, as viewportEvent reads the tip when it is asked for.
void Orvalis::setItemTipText(int row, const QString &text)
{
    if (ScheduleRow *r = d->model.row(row))
        r->tip = text;
}
