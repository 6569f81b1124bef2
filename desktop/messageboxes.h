#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// Every message the program shows goes through this interface, so that tests
// can see and answer each box without a person at the screen.
class MessageBoxes
{
public:
    enum class Buttons { Ok, OkCancel };
    enum class Answer { Ok, Cancel };

    virtual ~MessageBoxes() = default;

    // A modal box with a fixed text, no icon, and OK (the default button) or
    // OK and Cancel. An empty title shows the application's name. Closing the
    // box any other way than with OK answers Cancel where there is one.
    virtual Answer show(QWidget *parent, const QString &text, const QString &title = {},
                        Buttons buttons = Buttons::Ok) = 0;
};

// The real boxes, on screen.
class DesktopMessageBoxes : public MessageBoxes
{
public:
    Answer show(QWidget *parent, const QString &text, const QString &title,
                Buttons buttons) override;

    // The width a box needs so that the window manager can show its whole
    // title: the title in the title bar's font plus the frame's buttons.
    static int widthForTitle(const QString &title);
    // Widens the box to that width; its text, buttons and icon stay.
    static void fitTitle(QMessageBox &box);
};
