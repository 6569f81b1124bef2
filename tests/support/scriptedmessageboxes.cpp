#include "scriptedmessageboxes.h"

#include <QApplication>

MessageBoxes::Answer ScriptedMessageBoxes::show(QWidget *, const QString &text,
                                                const QString &title, Buttons buttons)
{
    Box box{text, title.isEmpty() ? QApplication::applicationName() : title, buttons};
    m_boxes.append(box);
    if (onShow)
        onShow(box);
    Answer answer = m_answers.isEmpty() ? Answer::Ok : m_answers.takeFirst();
    if (buttons == Buttons::Ok)
        answer = Answer::Ok;
    return answer;
}

QStringList ScriptedMessageBoxes::texts() const
{
    QStringList out;
    for (const Box &box : m_boxes)
        out.append(box.text);
    return out;
}
