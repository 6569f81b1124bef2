/*
 * Hands a help file to the user's viewer through the opener and reports a failure in a message
 * box, while the static page functions only build paths under the program folder.
 */
#include "app/helppages.h"

#include "desktop/documentopener.h"
#include "desktop/messageboxes.h"

#include <QFileInfo>

HelpPages::HelpPages(DocumentOpener &opener, MessageBoxes &messages)
    : m_opener(opener)
    , m_messages(messages)
{
}

QString HelpPages::aboutPage(const QString &appFolder)
{
    return appFolder + QStringLiteral("/Help/About.htm");
}

QString HelpPages::databindingPage(const QString &appFolder)
{
    return appFolder + QStringLiteral("/Help/Databinding.htm");
}

void HelpPages::OpenHelpPage(const QString &file, QWidget *owner, const QString &kind)
{
    // The file is looked for only when kind is exactly "Help", letter case included. With another
    // kind, such as "help", the path goes straight to the opener, and a failure there brings the
    // second message instead of the first.
    const bool exists = kind != QLatin1String("Help") || QFileInfo::exists(file);
    if (!exists) {
        m_messages.show(
            owner, QStringLiteral("Help File ") + file + QStringLiteral(" Not Found!  "),
            QStringLiteral("Tarvica 8") + QStringLiteral(" Warning - Help File Not Found"));
        return;
    }
    // Without a viewer the user would otherwise see nothing happen at all.
    if (!m_opener.open(file)) {
        m_messages.show(owner,
                        QStringLiteral("The help page ") + file +
                            QStringLiteral(" could not be opened: no program to show web pages "
                                           "was found on this computer."),
                        QStringLiteral("Tarvica 8 Warning - Help File Not Opened"));
    }
}
