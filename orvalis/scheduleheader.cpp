/*
 * Paints the strip above the rows through a callback and passes input on to the viewport. event()
 * offers each event to forward() first; mouse, wheel, tip and drag events are copied with their
 * position mapped by toViewport() and sent on at once, and what is left goes to QWidget. For drags
 * and drops the viewport's answer is copied back to the original event.
 */
#include "scheduleheader.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

// The viewport must already have a parent: the header becomes its sibling, and toViewport() maps
// through that shared parent.
ScheduleHeader::ScheduleHeader(QWidget *viewport, Paint paint)
    : QWidget(viewport->parentWidget())
    , m_viewport(viewport)
    , m_paint(std::move(paint))
{
    setObjectName(QStringLiteral("OrvalisHeader"));
    // Qt no longer clears the background, so the paint callback has to fill the whole dirty part.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves with no button down would not arrive and the viewport would miss
    // hovering.
    setMouseTracking(true);
    setAcceptDrops(true);
}

void ScheduleHeader::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Moves the origin to the viewport's corner. With a header 60 pixels high directly above it,
    // toViewport(0, 0) is (0, -60), so painting at y = -60 lands on the header's first line.
    painter.translate(-toViewport(QPointF(0, 0)));
    m_paint(painter, rect(), event->rect());
}

void ScheduleHeader::updateViewportRect(const QRect &rect)
{
    // The reverse mapping: viewport y = -60 becomes header y = 0 in that case.
    update(rect.translated(-toViewport(QPointF(0, 0)).toPoint()));
}

QPointF ScheduleHeader::toViewport(QPointF point) const
{
    const QWidget *control = parentWidget();
    return m_viewport->mapFrom(control, mapTo(control, point));
}

bool ScheduleHeader::event(QEvent *event)
{
    // A forwarded event skips QWidget's own handling, so the usual handlers such as
    // mousePressEvent() do not run for the header.
    if (forward(event))
        return true;
    return QWidget::event(event);
}

bool ScheduleHeader::forward(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        forwardMouse(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::Wheel:
        forwardWheel(static_cast<QWheelEvent *>(event));
        return true;
    case QEvent::ToolTip:
        forwardToolTip(static_cast<QHelpEvent *>(event));
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        forwardDragMove(static_cast<QDragMoveEvent *>(event));
        return true;
    // Leaving carries no position, so a new event is enough.
    case QEvent::DragLeave: {
        QDragLeaveEvent mapped;
        QApplication::sendEvent(m_viewport, &mapped);
        return true;
    }
    case QEvent::Drop:
        forwardDrop(static_cast<QDropEvent *>(event));
        return true;
    default:
        return false;
    }
}

void ScheduleHeader::forwardMouse(QMouseEvent *e)
{
    // Only the local position is mapped; scene and global positions mean the same for both
    // widgets.
    QMouseEvent mapped(e->type(), toViewport(e->position()), e->scenePosition(),
                       e->globalPosition(), e->button(), e->buttons(), e->modifiers(),
                       e->pointingDevice());
    QApplication::sendEvent(m_viewport, &mapped);
    e->accept(); // the viewport's copy went on to the parents if need be
}

void ScheduleHeader::forwardWheel(QWheelEvent *e)
{
    QWheelEvent mapped(toViewport(e->position()), e->globalPosition(), e->pixelDelta(),
                       e->angleDelta(), e->buttons(), e->modifiers(), e->phase(), e->inverted(),
                       e->source(), e->pointingDevice());
    QApplication::sendEvent(m_viewport, &mapped);
    e->accept(); // the viewport's copy went on to the parents if need be
}

void ScheduleHeader::forwardToolTip(QHelpEvent *e)
{
    QHelpEvent mapped(QEvent::ToolTip, toViewport(e->pos()).toPoint(), e->globalPos());
    QApplication::sendEvent(m_viewport, &mapped);
    e->accept(); // the viewport's copy went on to the parents if need be
}

void ScheduleHeader::forwardDragMove(QDragMoveEvent *e)
{
    // A drag entering the header enters the viewport.
    const QPoint at = toViewport(e->position()).toPoint();
    // The viewport needs a real enter event before moves, so the two types are built separately.
    if (e->type() == QEvent::DragEnter) {
        QDragEnterEvent mapped(at, e->possibleActions(), e->mimeData(), e->buttons(),
                               e->modifiers());
        QApplication::sendEvent(m_viewport, &mapped);
        // The drag source sees only the header's event, so action and acceptance must be copied
        // back for the cursor and the drop to follow the viewport.
        e->setDropAction(mapped.dropAction());
        e->setAccepted(mapped.isAccepted());
    } else {
        QDragMoveEvent mapped(at, e->possibleActions(), e->mimeData(), e->buttons(),
                              e->modifiers());
        QApplication::sendEvent(m_viewport, &mapped);
        e->setDropAction(mapped.dropAction());
        e->setAccepted(mapped.isAccepted());
    }
}

void ScheduleHeader::forwardDrop(QDropEvent *e)
{
    QDropEvent mapped(toViewport(e->position()), e->possibleActions(), e->mimeData(), e->buttons(),
                      e->modifiers());
    QApplication::sendEvent(m_viewport, &mapped);
    // The action set here is what the drag reports to its source as the result.
    e->setDropAction(mapped.dropAction());
    e->setAccepted(mapped.isAccepted());
}
