#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

// Mouse drags for widget tests. Qt's own test mouse moves carry no buttons,
// so the moves of a drag are sent by hand.
inline void moveWithButton(QWidget *target, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, target->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

// Press at from, move in three steps, release at to.
inline void dragMouse(QWidget *target, QPoint from, QPoint to)
{
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    moveWithButton(target, from + (to - from) / 3);
    moveWithButton(target, from + (to - from) * 2 / 3);
    moveWithButton(target, to);
    QTest::mouseRelease(target, Qt::LeftButton, {}, to);
}
