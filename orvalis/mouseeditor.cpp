/*
 * Follows one mouse operation on a bar without knowing the bars themselves. The caller decides
 * what was grabbed and starts with pressDraw or pressBar, which store the limits; move then
 * updates the preview from the stored originals, and release or cancel clears it. Limits stay as
 * they were at the press until the next one.
 */
#include "mouseeditor.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

void MouseEditor::pressDraw(int row, double minute, QPoint pos, const Limits &limits)
{
    // The limits come first, since snapping the anchor below reads them.
    m_limits = limits;
    m_pressPos = pos;
    m_pressMinute = minute;
    m_anchor = clampToRange(snapped(minute));
    m_preview = Preview{};
    m_preview.action = Action::Draw;
    m_preview.row = m_preview.originalRow = row;
    m_preview.start = m_preview.end = m_anchor;
    m_preview.originalStart = m_preview.originalEnd = m_anchor;
}

// The action and times are taken as given, neither checked nor snapped, so a bar lying off the
// snap grid keeps its times until it is dragged.
void MouseEditor::pressBar(Action action, int row, quint64 barId, qint64 start, qint64 end,
                           double minute, QPoint pos, const Limits &limits)
{
    m_limits = limits;
    m_pressPos = pos;
    m_pressMinute = minute;
    m_preview = Preview{};
    m_preview.action = action;
    m_preview.row = m_preview.originalRow = row;
    m_preview.barId = barId;
    m_preview.start = m_preview.originalStart = start;
    m_preview.end = m_preview.originalEnd = end;
}

bool MouseEditor::move(QPoint pos, int row, double minute)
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
    const qint64 least = std::max<qint64>(1, std::min<qint64>(m_limits.snap, length));
    switch (p.action) {
    case Action::Draw: {
        const qint64 other = clampToRange(snapped(minute));
        p.start = std::min(m_anchor, other);
        p.end = std::max(m_anchor, other);
        break;
    }
    case Action::Move: {
        // The bar moves by whole snap steps, so it keeps its own alignment.
        const int snap = std::max(1, m_limits.snap);
        const qint64 delta = qint64(std::llround((minute - m_pressMinute) / snap)) * snap;
        const qint64 latest = std::max(m_limits.first, m_limits.last - length);
        // With a range of 480 to 1080, a bar from 1060 to 1120 has a latest start of 1020, yet may
        // stay at 1060 because the upper bound takes in its original start. This also keeps the
        // bounds in the order std::clamp needs.
        p.start = std::clamp(p.originalStart + delta, std::min(m_limits.first, p.originalStart),
                             std::max(latest, p.originalStart));
        p.end = p.start + length;
        // Over a row that takes no bars (or off the rows) the bar stays in
        // its own row, so that a release there never lands it somewhere unseen.
        const bool takes = row >= 0 && (row == p.originalRow || !m_limits.rowTakesBars ||
                                        m_limits.rowTakesBars(row));
        p.row = takes ? row : p.originalRow;
        break;
    }
    case Action::ResizeStart:
        // The start stops short of the fixed end instead of crossing it: for a bar from 480 to 540
        // with a snap of 15, a drag to 600 gives 525.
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

// Hands the preview back unjudged. The caller has to look at dragging to tell a click from a drag,
// and a drawn bar may have its start equal to its end.
MouseEditor::Preview MouseEditor::release()
{
    const Preview done = m_preview;
    m_preview = Preview{};
    return done;
}

void MouseEditor::cancel()
{
    m_preview = Preview{};
}

qint64 MouseEditor::snapped(double minute) const
{
    const int snap = std::max(1, m_limits.snap);
    const double fromBase = minute - double(m_limits.snapBase);
    // Counted from the base, not from 0: with a base of 1440 and a snap of 15, minute 1450 is 0.67
    // steps on, rounded to 1, giving 1455.
    return m_limits.snapBase + qint64(std::llround(fromBase / snap)) * snap;
}

qint64 MouseEditor::clampToRange(qint64 minute) const
{
    return std::clamp(minute, m_limits.first, std::max(m_limits.first, m_limits.last));
}
