#pragma once

#include "hittester.h"

#include <QPoint>
#include <Qt>

class ScheduleModel;

// The mouse's editing of bars: which presses start an operation, what the
// cursor shows, and what an operation comes to. Press stores what was
// grabbed, moves only update the preview, and release hands back the outcome
// once, as a value: what happened, to which bar, from where to where.
// Nothing here changes the bars; the control applies the outcome and reports
// it.
class EditController
{
public:
    enum class Action { None, Draw, Move, ResizeStart, ResizeEnd, Erase };

    // What the mouse may do, as the view is set up at the moment.
    struct Rules
    {
        bool erasing = false;  // a press on a bar erases it; nothing is drawn
        bool readOnly = false; // the mouse changes nothing
        qint64 first = 0;      // the shown range, where bars may lie
        qint64 last = 0;
        qint64 snapBase = 0; // snapping counts from here (the first day's midnight)
        int snap = 5;
    };

    // The operation in progress: what it would do if released now.
    struct Preview
    {
        Action action = Action::None;
        bool dragging = false; // the mouse went further than a click
        int row = -1;          // where the bar is (or would be)
        qint64 start = 0;
        qint64 end = 0;
        quint64 barId = 0; // the grabbed bar; 0 while drawing
        int originalRow = -1;
        qint64 originalStart = 0;
        qint64 originalEnd = 0;
    };

    // What a finished or cancelled operation did.
    struct Outcome
    {
        enum Kind { Nothing, Drawn, Moved, Resized, Erased, Cancelled };
        Kind kind = Nothing;
        int row = -1;      // Drawn, Moved, Resized: the bar's new row; Erased: its row
        int bar = -1;      // Moved, Resized: the bar's number before; Erased: its number
        quint64 barId = 0; // Moved, Resized, Erased
        qint64 start = 0;  // Drawn, Moved, Resized: the new times
        qint64 end = 0;
        int originalRow = -1; // where the operation began; with row, what to repaint
        qint64 originalStart = 0;
        qint64 originalEnd = 0;

        bool timesChanged() const { return start != originalStart || end != originalEnd; }
        bool rowChanged() const { return row != originalRow; }
    };

    explicit EditController(const ScheduleModel &model);

    bool isActive() const { return m_preview.action != Action::None; }
    const Preview &preview() const { return m_preview; }

    // The cursor over what lies at a point.
    Qt::CursorShape cursorFor(const Hit &hit, const Rules &rules) const;
    // A press on what lies at a point, at the exact minute under it: starts
    // drawing, moving, resizing or erasing, or nothing. True when it started.
    bool press(const Hit &hit, double minute, QPoint pos, const Rules &rules);
    // Follows the mouse over row (-1: no row) at the exact minute; true when
    // the preview changed.
    bool move(QPoint pos, int row, double minute);
    // Ends the operation over what lies at the release point.
    Outcome release(const Hit &hit);
    // Ends the operation without finishing it: Cancelled, or Nothing when
    // none was in progress.
    Outcome cancel();

private:
    bool movable(const Hit &hit) const;
    qint64 snapped(double minute) const;
    qint64 clampToRange(qint64 minute) const;

    const ScheduleModel &m_model;
    Preview m_preview;
    Rules m_rules;
    QPoint m_pressPos;
    double m_pressMinute = 0;
    qint64 m_anchor = 0;
};
