#pragma once

#include <QObject>
#include <functional>

class QComboBox;

// The handlers of the main window's date list. Moving through the list with
// Up or Down only changes the shown text; Enter, or a pick with the mouse,
// loads the shown day.
class DaySelector : public QObject
{
    Q_OBJECT

public:
    // reloadDay loads the selected day into the list and the schedule.
    DaySelector(QComboBox &combo, std::function<void()> reloadDay, QObject *parent = nullptr);

    // Fills the list with the 14 days from firstDay and selects the first
    // without reloading.
    void fill(int firstDay);

    bool SkipDateReload() const { return m_skipDateReload; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cbScheduleDate_Click();
    void cbScheduleDate_KeyDown(int key);
    void cbScheduleDate_KeyPress(int key);

    QComboBox &m_combo;
    std::function<void()> m_reloadDay;
    bool m_skipDateReload = false;
};
