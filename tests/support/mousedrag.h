#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

// Mouse drags for widget tests. Qt's own test mouse moves carry no buttons,
// so the moves of a drag are sent by hand.
inline void moveWithButton(QWidget *target, QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent move(QEvent::MouseMove, pos, target->mapToGlobal(pos), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

// Press at from, then move to to in the given number of steps; no release.
inline void pressAndMove(QWidget *target, QPoint from, QPoint to, int steps = 3)
{
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    for (int step = 1; step <= steps; ++step)
        moveWithButton(target, from + (to - from) * step / steps);
}

// Press at from, move in steps, release at to.
inline void dragMouse(QWidget *target, QPoint from, QPoint to, int steps = 3)
{
    pressAndMove(target, from, to, steps);
    QTest::mouseRelease(target, Qt::LeftButton, {}, to);
}
