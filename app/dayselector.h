#pragma once

#include <QObject>

class QComboBox;

// The handlers of the main window's date list. Moving through the list with
// Up or Down only changes the shown text; Enter, or a pick with the mouse,
// announces the shown day to be loaded. The keys work the same with the
// drop-down open.
class DaySelector : public QObject
{
    Q_OBJECT

public:
    explicit DaySelector(QComboBox &combo, QObject *parent = nullptr);

    // Fills the list with the 14 days from firstDay and selects the first
    // without announcing it.
    void fill(int firstDay);

Q_SIGNALS:
    // The user asked for this day (a day number) to be loaded.
    void dayChosen(int day);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cbScheduleDate_Click();
    void cbScheduleDate_KeyDown(int key);
    void cbScheduleDate_KeyPress(int key);
    void announceShownDay();

    QComboBox &m_combo;
    bool m_skipDateReload = false;
};
