#pragma once

#include <QString>

class DocumentOpener;
class MessageBoxes;
class QWidget;

// Opens the help pages installed beside the program in the user's viewer.
class HelpPages
{
public:
    HelpPages(DocumentOpener &opener, MessageBoxes &messages);

    // Hands file to the user's default viewer. With kind exactly "Help" the
    // file must exist, or a warning naming it is shown instead.
    void OpenHelpPage(const QString &file, QWidget *owner, const QString &kind);

    static QString aboutPage(const QString &appFolder);
    static QString databindingPage(const QString &appFolder);

private:
    DocumentOpener &m_opener;
    MessageBoxes &m_messages;
};
