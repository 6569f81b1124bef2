#include "app/dayselector.h"

#include "texts/daynumbers.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace {
constexpr int kListedDays = 14;
}

DaySelector::DaySelector(QComboBox &combo, std::function<void()> reloadDay, QObject *parent)
    : QObject(parent)
    , m_combo(combo)
    , m_reloadDay(std::move(reloadDay))
{
    m_combo.installEventFilter(this);
    connect(&m_combo, &QComboBox::currentIndexChanged, this, [this] { cbScheduleDate_Click(); });
}

void DaySelector::fill(int firstDay)
{
    const QSignalBlocker quiet(&m_combo);
    for (int i = 0; i < kListedDays; ++i)
        m_combo.addItem(daynumbers::dayText(firstDay + i), firstDay + i);
    m_combo.setCurrentIndex(0);
}

bool DaySelector::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_combo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The key-down notice comes before the selection change it causes.
        cbScheduleDate_KeyDown(key);
        cbScheduleDate_KeyPress(key);
    }
    return QObject::eventFilter(watched, event);
}

void DaySelector::cbScheduleDate_Click()
{
    if (m_skipDateReload) {
        m_skipDateReload = false;
        return;
    }
    m_reloadDay();
}

void DaySelector::cbScheduleDate_KeyDown(int key)
{
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        m_skipDateReload = true;
}

void DaySelector::cbScheduleDate_KeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        m_reloadDay();
}
