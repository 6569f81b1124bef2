#pragma once

#include <QString>

class MessageBoxes;
class Orvalis;
class QWidget;

// The menu commands that act on the schedule view as a whole.
class ScheduleCommands
{
public:
    ScheduleCommands(Orvalis &view, MessageBoxes &messages, QString appFolder, QWidget *parent);

    void mnuPrintSchedule_Click();
    void mnuSaveJPG_Click();
    void mnuScheduleEdit_Click();
    void mnuScheduleErase_Click();
    void mnuPropertyPages_Click();

    QString pictureFile() const;

private:
    Orvalis &m_view;
    MessageBoxes &m_messages;
    QString m_appFolder;
    QWidget *m_parent;
};
