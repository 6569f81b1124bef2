/*
 * Turns a mouse press, the moves after it and the release into one proposed edit, checked against
 * the model at both ends. press picks the action and copies the rules, the position and the bar's
 * times. move works out new times and a row from those stored values, so rounding does not pile up
 * from one move to the next. release checks the model again before it reports a change.
 */
#include "editcontroller.h"

#include "schedulemodel.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {
// A bar whose TimeBarSettingA is 1 is locked against the mouse.
bool lockedBar(const TimeBar &bar)
{
    return bar.settingA == 1;
}
} // namespace

EditController::EditController(const ScheduleModel &model)
    : m_model(model)
{
}

// Serves resizing as well as moving, since cursorFor asks it for a bar's edges and body alike. A
// bar for which the model gives null counts as not movable.
bool EditController::movable(const Hit &hit) const
{
    const TimeBar *bar = m_model.bar(hit.row, hit.bar);
    return bar && !lockedBar(*bar) && m_model.takesBars(hit.row);
}

Qt::CursorShape EditController::cursorFor(const Hit &hit, const Rules &rules) const
{
    if (rules.readOnly)
        return Qt::ArrowCursor;
    if (hit.onBar()) {
        const TimeBar *bar = m_model.bar(hit.row, hit.bar);
        // Erasing is settled before movable is asked: it needs only an unlocked bar, while moving
        // and resizing also need a row that takes bars. press draws the same line.
        if (rules.erasing)
            return bar && !lockedBar(*bar) ? Qt::PointingHandCursor : Qt::ForbiddenCursor;
        if (!movable(hit))
            return Qt::ForbiddenCursor;
        return hit.part == Hit::BarBody ? Qt::SizeAllCursor : Qt::SizeHorCursor;
    }
    if (!rules.erasing && hit.part == Hit::RowArea && m_model.takesBars(hit.row))
        return Qt::CrossCursor;
    return Qt::ArrowCursor;
}

bool EditController::press(const Hit &hit, double minute, QPoint pos, const Rules &rules)
{
    if (rules.readOnly)
        return false;
    // Built aside and stored only at the end, so a refused press leaves the current preview and
    // rules as they were.
    Preview p;
    if (hit.onBar()) {
        const TimeBar *bar = m_model.bar(hit.row, hit.bar);
        if (!bar || lockedBar(*bar))
            return false;
        p.action = Action::Erase;
        if (!rules.erasing) {
            if (!m_model.takesBars(hit.row))
                return false;
            p.action = hit.part == Hit::LeftEdge    ? Action::ResizeStart
                       : hit.part == Hit::RightEdge ? Action::ResizeEnd
                                                    : Action::Move;
        }
        p.barId = bar->id;
        p.start = p.originalStart = bar->start;
        p.end = p.originalEnd = bar->end;
    } else if (!rules.erasing && hit.part == Hit::RowArea && m_model.takesBars(hit.row) &&
               hit.minute >= rules.first && hit.minute < rules.last) {
        p.action = Action::Draw;
    } else {
        return false;
    }
    p.row = p.originalRow = hit.row;
    // Stored before the anchor is worked out, because snapped and clampToRange read m_rules.
    m_rules = rules;
    m_pressPos = pos;
    m_pressMinute = minute;
    if (p.action == Action::Draw) {
        m_anchor = clampToRange(snapped(minute));
        p.start = p.end = p.originalStart = p.originalEnd = m_anchor;
    }
    m_preview = p;
    return true;
}

bool EditController::move(QPoint pos, int row, double minute)
{
    Preview &p = m_preview;
    if (p.action == Action::None || p.action == Action::Erase)
        return false;
    if (!p.dragging) {
        // A click that wobbles by a pixel or two is still a click.
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return false;
        p.dragging = true;
    }
    const Preview before = p;
    const qint64 length = p.originalEnd - p.originalStart;
    // The shortest length a resize may leave: one snap step, or the bar's own length if that is
    // less, but at least 1. With a snap of 15, a 60-minute bar can shrink to 15, a 10-minute bar
    // only to 10.
    const qint64 least = std::max<qint64>(1, std::min<qint64>(m_rules.snap, length));
    switch (p.action) {
    case Action::Draw: {
        const qint64 other = clampToRange(snapped(minute));
        p.start = std::min(m_anchor, other);
        p.end = std::max(m_anchor, other);
        break;
    }
    case Action::Move: {
        // The bar moves by whole snap steps, so it keeps its own alignment.
        const int snap = std::max(1, m_rules.snap);
        // Pressed at 500 and now at 512 with a snap of 5, the mouse has gone 2.4 steps, rounded to
        // 2: a bar that began at 482 goes to 492.
        const qint64 delta = qint64(std::llround((minute - m_pressMinute) / snap)) * snap;
        const qint64 latest = std::max(m_rules.first, m_rules.last - length);
        // Both bounds are widened to take in the original start, so a bar that already lies
        // outside the range does not jump when it is dragged.
        p.start = std::clamp(p.originalStart + delta, std::min(m_rules.first, p.originalStart),
                             std::max(latest, p.originalStart));
        p.end = p.start + length;
        // Over a row that takes no bars (or off the rows) the bar stays in
        // its own row, so that a release there never lands it somewhere unseen.
        const bool takes = row >= 0 && (row == p.originalRow || m_model.takesBars(row));
        p.row = takes ? row : p.originalRow;
        break;
    }
    case Action::ResizeStart:
        p.start = std::min(clampToRange(snapped(minute)), p.originalEnd - least);
        break;
    case Action::ResizeEnd:
        p.end = std::max(clampToRange(snapped(minute)), p.originalStart + least);
        break;
    case Action::None:
    case Action::Erase:
        break;
    }
    return p.start != before.start || p.end != before.end || p.row != before.row ||
           !before.dragging;
}

EditController::Outcome EditController::release(const Hit &hit)
{
    const Preview p = m_preview;
    // Cleared before anything is checked, so every return below leaves the controller idle.
    m_preview = Preview{};
    const auto done = [&p](Outcome::Kind kind) {
        Outcome o;
        o.kind = kind;
        o.row = p.row;
        o.barId = p.barId;
        o.start = p.start;
        o.end = p.end;
        o.originalRow = p.originalRow;
        o.originalStart = p.originalStart;
        o.originalEnd = p.originalEnd;
        return o;
    };
    switch (p.action) {
    case Action::Erase: {
        // Erased only when released over the bar that was pressed.
        const TimeBar *bar = hit.onBar() ? m_model.bar(hit.row, hit.bar) : nullptr;
        if (!bar || bar->id != p.barId)
            return done(Outcome::Nothing);
        Outcome o = done(Outcome::Erased);
        o.row = hit.row;
        o.bar = hit.bar;
        return o;
    }
    case Action::Draw:
        // A drag that snaps back to its anchor is empty and draws nothing: with a snap of 5
        // counted from 0, minutes 481 and 482 both give 480.
        if (!p.dragging || p.end <= p.start || !m_model.takesBars(p.row))
            return done(Outcome::Nothing);
        return done(Outcome::Drawn);
    case Action::Move:
    case Action::ResizeStart:
    case Action::ResizeEnd: {
        Outcome o = done(p.action == Action::Move ? Outcome::Moved : Outcome::Resized);
        if (!p.dragging || (!o.timesChanged() && !o.rowChanged()))
            return done(Outcome::Nothing);
        // The bar's number is looked up by its id at release; if the row no longer has that bar,
        // nothing is reported as changed.
        o.bar = m_model.indexOf(p.originalRow, p.barId);
        if (o.bar < 0 || (o.rowChanged() && !m_model.takesBars(p.row)))
            return done(Outcome::Nothing);
        return o;
    }
    case Action::None:
        break;
    }
    return done(Outcome::Nothing);
}

EditController::Outcome EditController::cancel()
{
    Outcome o;
    if (!isActive())
        return o;
    o.kind = Outcome::Cancelled;
    // The rows must be read before the preview is cleared.
    o.row = m_preview.row;
    o.originalRow = m_preview.originalRow;
    m_preview = Preview{};
    return o;
}

qint64 EditController::snapped(double minute) const
{
    const int snap = std::max(1, m_rules.snap);
    const double fromBase = minute - double(m_rules.snapBase);
    return m_rules.snapBase + qint64(std::llround(fromBase / snap)) * snap;
}

qint64 EditController::clampToRange(qint64 minute) const
{
    // std::clamp needs its bounds in order; should last lie before first, every minute becomes
    // first.
    return std::clamp(minute, m_rules.first, std::max(m_rules.first, m_rules.last));
}
