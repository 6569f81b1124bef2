#pragma once

#include "desktop/messageboxes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Stands in for the real message boxes in tests: records every box the
// program shows and answers it from a script (OK when the script runs dry).
class ScriptedMessageBoxes : public MessageBoxes
{
public:
    struct Box
    {
        QString text;
        QString title;
        Buttons buttons;
    };

    Answer show(QWidget *parent, const QString &text, const QString &title,
                Buttons buttons) override;

    // Answers for the next boxes, in order.
    void answerNext(Answer answer) { m_answers.append(answer); }
    // Called with each box as it is shown (before it is answered), e.g. to
    // look at the screen while the box would be open.
    std::function<void(const Box &)> onShow;

    const QList<Box> &boxes() const { return m_boxes; }
    QStringList texts() const;
    int count() const { return static_cast<int>(m_boxes.size()); }
    void clear()
    {
        m_boxes.clear();
        m_answers.clear();
    }

private:
    QList<Box> m_boxes;
    QList<Answer> m_answers;
};
