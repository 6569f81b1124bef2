#include "app/dayselector.h"

#include "texts/daynumbers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace {
constexpr int kListedDays = 14;

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

DaySelector::DaySelector(QComboBox &combo, QObject *parent)
    : QObject(parent)
    , m_combo(combo)
{
    m_combo.installEventFilter(this);
    // With the drop-down open the keys go to its list, not to the box.
    m_combo.view()->installEventFilter(this);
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
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == &m_combo) {
        // The key-down notice comes before the selection change it causes.
        cbScheduleDate_KeyDown(key);
        cbScheduleDate_KeyPress(key);
    } else if (watched == m_combo.view()) {
        QAbstractItemView &view = *m_combo.view();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // An arrow in the open drop-down selects the next entry at once,
            // as it does in the closed box: key-down first, then the change.
            cbScheduleDate_KeyDown(key);
            const int step = key == Qt::Key_Down ? 1 : -1;
            const int row = qBound(0, view.currentIndex().row() + step, m_combo.count() - 1);
            view.setCurrentIndex(m_combo.model()->index(row, m_combo.modelColumn()));
            m_combo.setCurrentIndex(row);
            return true;
        }
        if (isEnter(key)) {
            // An entry highlighted with the mouse becomes the selection
            // first, so that Enter loads the entry the user sees.
            const QModelIndex highlighted = view.currentIndex();
            if (highlighted.isValid())
                m_combo.setCurrentIndex(highlighted.row());
            m_combo.hidePopup();
            cbScheduleDate_KeyPress(key);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DaySelector::cbScheduleDate_Click()
{
    if (m_skipDateReload) {
        m_skipDateReload = false;
        return;
    }
    announceShownDay();
}

void DaySelector::cbScheduleDate_KeyDown(int key)
{
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        m_skipDateReload = true;
}

void DaySelector::cbScheduleDate_KeyPress(int key)
{
    if (isEnter(key))
        announceShownDay();
}

void DaySelector::announceShownDay()
{
    if (m_combo.currentIndex() >= 0)
        Q_EMIT dayChosen(m_combo.currentData(Qt::UserRole).toInt());
}
