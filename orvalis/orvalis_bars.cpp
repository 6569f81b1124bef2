// The bars of the rows and their members, the bar definitions and the
// overlap tests.

#include "orvalis.h"
#include "orvalis_p.h"

#include <utility>

// Adds, removes and reads the bars of a row, and answers whether a span would collide with other
// bars. Callers name a bar by row and index, while the hover, focus and edit state in d hold its
// id, because indexes shift as bars come and go. Callers pass a day and a minute of that day,
// which are joined into one absolute minute for storage and split again by the getters. Setters
// for what is drawn repaint the row; those for key, tag and spoken name do not.
int Orvalis::AddTimeBar(int row, int startTime, int endTime, int startDay, int endDay,
                        const QString &key)
{
    if (!d->model.hasRow(row))
        return -1;
    TimeBar bar;
    bar.start = ScheduleTime::absolute(startDay, startTime);
    bar.end = ScheduleTime::absolute(endDay, endTime);
    d->model.setBarText(bar, BarTexts::Key, key);
    const int index = d->model.insertBar(row, std::move(bar));
    d->updateRow(row);
    Q_EMIT TimeBarAdded(row, index, false);
    return index;
}

int Orvalis::InsertTimeBar(int row, int startTime, int endTime, int startDay, int endDay)
{
    return AddTimeBar(row, startTime, endTime, startDay, endDay, QString());
}

// The bar leaves the model first, then what still refers to its id is dropped: mark, running edit,
// hover and focus. The signal comes last, so a handler finds the row already without the bar.
void Orvalis::RemoveTimeBar(int row, int bar)
{
    if (!d->model.hasBar(row, bar))
        return;
    const TimeBar removed = d->model.takeBar(row, bar);
    d->model.setMark(removed.id, NoMark, QString());
    // An edit of this very bar has nothing left to work on; edits of other bars go on.
    if (d->editor.preview().barId == removed.id)
        CancelMouseAction();
    if (d->hotBarId == removed.id)
        d->hotBarId = 0;
    if (d->focusBarId == removed.id)
        d->focusBarId = 0;
    d->updateRow(row);
    // Both times count from midnight of the day the bar starts, so the end may pass 1440. A bar
    // from 23:00 to 01:30 the next day gives 1380 and 1530.
    const qint64 dayStart = ScheduleTime::absolute(ScheduleTime::dayOf(removed.start), 0);
    // Filled just for the length of the signal: the index in TimeBarDeleted no longer leads to the
    // bar, so a handler asks removedBar() for its place and tag.
    d->removed = {row, int(removed.start - dayStart), int(removed.end - dayStart),
                  d->model.barText(removed, BarTexts::Tag)};
    Q_EMIT TimeBarDeleted(row, bar, d->model.barText(removed, BarTexts::Key));
    d->removed = {};
}

// Holds a place while TimeBarDeleted is being handled, and a default one otherwise.
Orvalis::BarPlace Orvalis::removedBar() const
{
    return d->removed;
}

// count is the number of bars about to be added, not the total: a row of 10 bars with count 40
// reserves room for 50. An unknown row or a count of zero or less does nothing.
void Orvalis::reserveTimeBars(int row, int count)
{
    if (ScheduleRow *r = d->model.row(row); r != nullptr && count > 0)
        r->bars.reserve(r->bars.size() + size_t(count));
}

int Orvalis::timeBarCount(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? int(r->bars.size()) : 0;
}

// A missing bar gives 0, which is also midnight, so the answer alone does not tell whether the bar
// exists.
int Orvalis::BarStartTime(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? ScheduleTime::minuteOfDay(b->start) : 0;
}

int Orvalis::BarEndTime(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? ScheduleTime::minuteOfDay(b->end) : 0;
}

int Orvalis::BarStartDate(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? ScheduleTime::dayOf(b->start) : 0;
}

int Orvalis::BarEndDate(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? ScheduleTime::dayOf(b->end) : 0;
}

QString Orvalis::TimeBarText(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? b->text : QString();
}

void Orvalis::setTimeBarText(int row, int bar, const QString &text)
{
    if (TimeBar *b = d->model.bar(row, bar)) {
        b->text = text;
        d->updateRow(row);
    }
}

QString Orvalis::TimeBarTag(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? d->model.barText(*b, BarTexts::Tag) : QString();
}

void Orvalis::setTimeBarTag(int row, int bar, const QString &tag)
{
    if (TimeBar *b = d->model.bar(row, bar))
        d->model.setBarText(*b, BarTexts::Tag, tag);
}

QString Orvalis::TimeBarKey(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? d->model.barText(*b, BarTexts::Key) : QString();
}

void Orvalis::setTimeBarKey(int row, int bar, const QString &key)
{
    if (TimeBar *b = d->model.bar(row, bar))
        d->model.setBarText(*b, BarTexts::Key, key);
}

int Orvalis::TimeBarDef(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? b->definition : 0;
}

// A definition that does not exist is replaced by 0 rather than refused.
void Orvalis::setTimeBarDef(int row, int bar, int definition)
{
    if (TimeBar *b = d->model.bar(row, bar)) {
        b->definition = d->definitions.has(definition) ? definition : 0;
        d->updateRow(row);
    }
}

void Orvalis::setTimeBarSpokenName(int row, int bar, const QString &name)
{
    if (TimeBar *b = d->model.bar(row, bar))
        d->model.setBarText(*b, BarTexts::SpokenName, name);
}

void Orvalis::setTimeBarTagAndSpokenName(int row, int bar, const QString &tag, const QString &name)
{
    if (TimeBar *b = d->model.bar(row, bar))
        d->model.setBarTagAndSpokenName(*b, tag, name);
}

namespace {
// "6:50 am", "12:00 pm": a minute of the day in words for the ear.
QString spokenTime(qint64 minute)
{
    const int ofDay = ScheduleTime::minuteOfDay(minute);
    const int hour = ofDay / 60;
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(twelve)
        .arg(ofDay % 60, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}
} // namespace

// Puts the name before the times, preferring the spoken name to the drawn text. An unknown bar
// gives an empty string, a nameless one just its times.
QString Orvalis::accessibleBarText(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    if (!b)
        return {};
    const QString spoken = d->model.barText(*b, BarTexts::SpokenName);
    const QString name = spoken.isEmpty() ? b->text : spoken;
    // Taken from the absolute minutes, so it holds across midnight: 23:30 to 00:15 reads "11:30 pm
    // to 12:15 am, 45 minutes".
    const qint64 length = b->end - b->start;
    const QString times =
        QStringLiteral("%1 to %2, %3 %4")
            .arg(spokenTime(b->start), spokenTime(b->end))
            .arg(length)
            .arg(length == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"));
    // The name is joined on rather than passed through arg(), so a "%1" inside it stays as
    // written.
    return name.isEmpty() ? times : name + QStringLiteral(", ") + times;
}

int Orvalis::TimeBarSettingA(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? b->settingA : 0;
}

void Orvalis::setTimeBarSettingA(int row, int bar, int value)
{
    if (TimeBar *b = d->model.bar(row, bar)) {
        b->settingA = value;
        d->updateRow(row);
    }
}

int Orvalis::AddBarDef(int height, int radius)
{
    return d->definitions.add(height, radius);
}

qint32 Orvalis::barDefSetting(char letter, int definition) const
{
    return d->definitions.setting(letter, definition);
}

// Bars in different rows can share a definition, so the whole viewport is repainted.
void Orvalis::setBarDefSetting(char letter, int definition, qint32 value)
{
    d->definitions.setSetting(letter, definition, value);
    viewport()->update();
}

// Counts the bars a span would meet in targetRow, leaving out the bar named by row and bar. If
// that names no bar, id 0 goes in, the value used here for "no bar", and the span is tested as a
// new one.
int Orvalis::TimeSpanOverlaps(int row, int bar, int targetRow, int startTime, int endTime,
                              int startDay, int endDay) const
{
    const TimeBar *own = d->model.bar(row, bar);
    return d->model.overlapCount(targetRow, ScheduleTime::absolute(startDay, startTime),
                                 ScheduleTime::absolute(endDay, endTime), own ? own->id : 0);
}

// Tests the bar with its present times against another row, or its own. An unknown bar has no
// times to test and gives 0.
int Orvalis::TimeBarOverlaps(int row, int bar, int targetRow) const
{
    const TimeBar *own = d->model.bar(row, bar);
    if (!own)
        return 0;
    return d->model.overlapCount(targetRow, own->start, own->end, own->id);
}

int Orvalis::firstOverlappingBar(int row, int bar, int targetRow, int startTime, int endTime,
                                 int startDay, int endDay) const
{
    const TimeBar *own = d->model.bar(row, bar);
    return d->model.firstOverlap(targetRow, ScheduleTime::absolute(startDay, startTime),
                                 ScheduleTime::absolute(endDay, endTime), own ? own->id : 0);
}
