#include "scheduleheader.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

ScheduleHeader::ScheduleHeader(QWidget *viewport, std::function<void(QPainter &)> paint)
    : QWidget(viewport->parentWidget())
    , m_viewport(viewport)
    , m_paint(std::move(paint))
{
    setObjectName(QStringLiteral("OrvalisHeader"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setAcceptDrops(true);
}

void ScheduleHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.translate(-toViewport(QPointF(0, 0)));
    m_paint(painter);
}

void ScheduleHeader::updateViewportRect(const QRect &rect)
{
    update(rect.translated(-toViewport(QPointF(0, 0)).toPoint()));
}

QPointF ScheduleHeader::toViewport(QPointF point) const
{
    const QWidget *control = parentWidget();
    return m_viewport->mapFrom(control, mapTo(control, point));
}

bool ScheduleHeader::event(QEvent *event)
{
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
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        QMouseEvent mapped(e->type(), toViewport(e->position()), e->scenePosition(),
                           e->globalPosition(), e->button(), e->buttons(), e->modifiers(),
                           e->pointingDevice());
        QApplication::sendEvent(m_viewport, &mapped);
        event->accept(); // the viewport's copy went on to the parents if need be
        return true;
    }
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(event);
        QWheelEvent mapped(toViewport(e->position()), e->globalPosition(), e->pixelDelta(),
                           e->angleDelta(), e->buttons(), e->modifiers(), e->phase(), e->inverted(),
                           e->source(), e->pointingDevice());
        QApplication::sendEvent(m_viewport, &mapped);
        event->accept(); // the viewport's copy went on to the parents if need be
        return true;
    }
    case QEvent::ToolTip: {
        auto *e = static_cast<QHelpEvent *>(event);
        QHelpEvent mapped(QEvent::ToolTip, toViewport(e->pos()).toPoint(), e->globalPos());
        QApplication::sendEvent(m_viewport, &mapped);
        event->accept(); // the viewport's copy went on to the parents if need be
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(event);
        const QPoint at = toViewport(e->position()).toPoint();
        if (event->type() == QEvent::DragEnter) {
            QDragEnterEvent mapped(at, e->possibleActions(), e->mimeData(), e->buttons(),
                                   e->modifiers());
            QApplication::sendEvent(m_viewport, &mapped);
            e->setDropAction(mapped.dropAction());
            e->setAccepted(mapped.isAccepted());
        } else {
            QDragMoveEvent mapped(at, e->possibleActions(), e->mimeData(), e->buttons(),
                                  e->modifiers());
            QApplication::sendEvent(m_viewport, &mapped);
            e->setDropAction(mapped.dropAction());
            e->setAccepted(mapped.isAccepted());
        }
        return true;
    }
    case QEvent::DragLeave: {
        QDragLeaveEvent mapped;
        QApplication::sendEvent(m_viewport, &mapped);
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        QDropEvent mapped(toViewport(e->position()), e->possibleActions(), e->mimeData(),
                          e->buttons(), e->modifiers());
        QApplication::sendEvent(m_viewport, &mapped);
        e->setDropAction(mapped.dropAction());
        e->setAccepted(mapped.isAccepted());
        return true;
    }
    default:
        return false;
    }
}
