#pragma once

#include <QListWidget>
#include <QTest>

// A click on a line of a list, in the middle of the line as the user would.
inline void clickLine(QListWidget &list, int line, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(list.viewport(), button, {}, list.visualItemRect(list.item(line)).center());
}
