/*
 * Opens a local file by passing its URL to the desktop's handler.
 */
#include "desktop/documentopener.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopDocumentOpener::open(const QString &filePath)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
}
