#pragma once

#include "app/frmmain.h"
#include "db/database.h"
#include "platform/clock.h"
#include "recordingopener.h"
#include "scriptedmessageboxes.h"
#include "testfolder.h"

#include <memory>

// The real main window on a fresh copy of the sample database, with every
// message box and document hand-over recorded. The clock says 14 December
// 2026, a week after the sample's base day. Printing goes into a PDF file in
// the test's folder, never to a printer.
struct MainWindowFixture
{
    TestFolder folder;
    Database db;
    ScriptedMessageBoxes boxes;
    RecordingOpener opener;
    FixedClock clock{QDate(2026, 12, 14)};
    std::unique_ptr<frmMain> window;
    QList<int> endRequests;
    QSize windowSize{1280, 800};
    // When set, the window starts on this server plan instead of the file.
    QString serverUri;

    // Installs the sample unless told otherwise, then opens the window and
    // waits for its start-up.
    bool start(bool installSample = true);
    // Where the window's Print command puts the schedule.
    QString printout() const;
};
