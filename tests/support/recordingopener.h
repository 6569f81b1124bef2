#pragma once

#include "desktop/documentopener.h"

#include <QStringList>

// Records the documents the program hands to the desktop, and can pretend
// that no viewer is installed.
class RecordingOpener : public DocumentOpener
{
public:
    bool open(const QString &filePath) override
    {
        opened.append(filePath);
        return viewerInstalled;
    }
    QStringList opened;
    bool viewerInstalled = true;
};
