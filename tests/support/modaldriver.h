#pragma once

#include <QPointer>
#include <QTimer>
#include <functional>

class QDialog;

// Answers the modal dialogs that open while a test waits in the call that
// opened them. Such a dialog runs an event loop of its own, so the test meets
// it from a timer. Each dialog is handed to act, and handed again while it
// stays open, up to `visits` times; one still open after that is rejected,
// so a test never hangs on a dialog.
class ModalDriver
{
public:
    // visit counts from 1 for each dialog.
    using Act = std::function<void(QDialog &dialog, int visit)>;

    explicit ModalDriver(Act act, int visits = 1);
    ModalDriver(const ModalDriver &) = delete;
    ModalDriver &operator=(const ModalDriver &) = delete;

    // How many dialogs were handed to act.
    int dialogsSeen() const { return m_seen; }
    bool opened() const { return m_seen > 0; }

private:
    void poll();

    Act m_act;
    int m_visits;
    QTimer m_timer;
    QPointer<QDialog> m_current;
    int m_visit = 0;
    int m_seen = 0;
    bool m_busy = false;
};
