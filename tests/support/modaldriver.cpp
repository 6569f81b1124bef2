#include "modaldriver.h"

#include <QApplication>
#include <QDialog>

ModalDriver::ModalDriver(Act act, int visits)
    : m_act(std::move(act))
    , m_visits(visits)
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start(1);
}

void ModalDriver::poll()
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    // An act that waits in an event loop of its own must not be entered again.
    if (!dialog || m_busy)
        return;
    if (dialog != m_current) {
        m_current = dialog;
        m_visit = 0;
        ++m_seen;
    }
    m_busy = true;
    if (++m_visit > m_visits)
        dialog->reject();
    else
        m_act(*dialog, m_visit);
    m_busy = false;
}
