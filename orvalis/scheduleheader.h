#pragma once

#include <QWidget>

#include <functional>

class QDragMoveEvent;
class QDropEvent;
class QHelpEvent;
class QMouseEvent;
class QWheelEvent;

// The title and the time ruler above the rows, in the scroll area's top
// margin: they stay when the rows scroll down, and the ruler follows the
// rows across. The header is part of the view's surface, so what the mouse,
// a tip or a drag does over it goes on to the viewport, at the viewport's
// coordinates (above its top edge).
class ScheduleHeader : public QWidget
{
    Q_OBJECT

public:
    // paint paints the header; the painter's origin is the viewport's top-left
    // corner, the header lies above it. It is given the header and the part
    // to paint, both in the header's own coordinates.
    using Paint = std::function<void(QPainter &, const QRect &header, const QRect &dirty)>;
    ScheduleHeader(QWidget *viewport, Paint paint);

    // Repaints the part of the header at rect, in the viewport's coordinates.
    void updateViewportRect(const QRect &rect);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointF toViewport(QPointF point) const;
    bool forward(QEvent *event);
    void forwardMouse(QMouseEvent *event);
    void forwardWheel(QWheelEvent *event);
    void forwardToolTip(QHelpEvent *event);
    void forwardDragMove(QDragMoveEvent *event); // entering or moving
    void forwardDrop(QDropEvent *event);

    QWidget *m_viewport;
    Paint m_paint;
};
