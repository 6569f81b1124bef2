/*
 * Carries out menu commands by passing them to the schedule view, and reports through message
 * boxes how printing and saving went. The view and the message boxes are held by reference, so
 * both must outlive this object. When an output call returns false, its reason is fetched from the
 * view's lastOutputError.
 */
#include "app/schedulecommands.h"

#include "desktop/messageboxes.h"
#include "orvalis/orvalis.h"

ScheduleCommands::ScheduleCommands(Orvalis &view, MessageBoxes &messages, QString appFolder,
                                   QWidget *parent)
    : m_view(view)
    , m_messages(messages)
    , m_appFolder(std::move(appFolder))
    , m_parent(parent)
{
}

QString ScheduleCommands::pictureFile() const
{
    // The folder is expected without a trailing slash: /opt/app gives /opt/app/Schedule.jpg. The
    // name is fixed, so each save goes to the same path.
    return m_appFolder + QStringLiteral("/Schedule.jpg");
}

void ScheduleCommands::mnuPrintSchedule_Click()
{
    // However the box is closed, printing goes on.
    m_messages.show(m_parent, QStringLiteral("Please set printer to landscape"),
                    QStringLiteral("Print Schedule Plan"));
    // The print setting is taken from the view's current one just before printing, so a change
    // made since the last print counts.
    m_view.setPrintSettingA(static_cast<qint16>(m_view.ViewSettingD()));
    if (!m_view.PrintView()) {
        m_messages.show(m_parent,
                        QStringLiteral("The schedule could not be printed.\n\n") +
                            m_view.lastOutputError(),
                        QStringLiteral("Print Schedule Plan"));
    }
}

void ScheduleCommands::mnuSaveJPG_Click()
{
    const QString file = pictureFile();
    if (!m_view.SaveImage(file, -1, -1)) {
        // Never claim a picture was saved when it was not.
        m_messages.show(m_parent,
                        QStringLiteral("The schedule could not be saved in ") + file +
                            QStringLiteral(".\n\n") + m_view.lastOutputError(),
                        QStringLiteral("Schedule Not Saved"));
        // Leaving here keeps the success message below from following the failure message.
        return;
    }
    m_messages.show(m_parent, QStringLiteral("Schedule has been saved in ") + pictureFile(),
                    QStringLiteral("Schedule Saved as JPG"));
}

void ScheduleCommands::mnuScheduleEdit_Click()
{
    m_view.setEditMode(Orvalis::DrawMoveResizeMode);
}

void ScheduleCommands::mnuScheduleErase_Click()
{
    m_view.setEditMode(Orvalis::EraseMode);
}

void ScheduleCommands::mnuPropertyPages_Click()
{
    m_view.setPropertyPages(1);
}
