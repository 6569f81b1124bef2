#pragma once

#include <QPoint>
#include <QString>

#include <functional>

// The mouse's editing of bars as a small state machine: press() stores what
// was grabbed, move() only updates the preview, release() hands back the
// finished operation once and returns to idle. Nothing here changes bars;
// the control applies the result.
class MouseEditor
{
public:
    enum class Action { None, Draw, Move, ResizeStart, ResizeEnd, Erase };

    // What the operation would do if released now.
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

    struct Limits
    {
        qint64 first = 0; // the shown range
        qint64 last = 0;
        qint64 snapBase = 0; // snapping counts from here (the first day's midnight)
        int snap = 5;
        std::function<bool(int)> rowTakesBars; // rows a moved bar may enter
    };

    bool isActive() const { return m_preview.action != Action::None; }
    Action action() const { return m_preview.action; }
    const Preview &preview() const { return m_preview; }

    // Starts drawing a bar in row at the minute.
    void pressDraw(int row, double minute, QPoint pos, const Limits &limits);
    // Starts moving or resizing (or, in erase mode, erasing) a bar.
    void pressBar(Action action, int row, quint64 barId, qint64 start, qint64 end, double minute,
                  QPoint pos, const Limits &limits);
    // Follows the mouse; returns true when the preview changed.
    bool move(QPoint pos, int row, double minute);
    // Ends the operation and returns what it did.
    Preview release();
    void cancel();

    // True when the operation changed something worth reporting.
    static bool changesTimes(const Preview &p)
    {
        return p.start != p.originalStart || p.end != p.originalEnd;
    }
    static bool changesRow(const Preview &p) { return p.row != p.originalRow; }

private:
    qint64 snapped(double minute) const;
    qint64 clampToRange(qint64 minute) const;

    Preview m_preview;
    Limits m_limits;
    QPoint m_pressPos;
    double m_pressMinute = 0;
    qint64 m_anchor = 0;
};
