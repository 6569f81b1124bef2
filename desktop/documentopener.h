#pragma once

#include <QString>

// Hands a document to the user's default viewer (a help page to the browser).
class DocumentOpener
{
public:
    virtual ~DocumentOpener() = default;
    // False when no program could be started for the file.
    virtual bool open(const QString &filePath) = 0;
};

class DesktopDocumentOpener : public DocumentOpener
{
public:
    bool open(const QString &filePath) override;
};
