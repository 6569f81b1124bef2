#include "mainwindowfixture.h"

#include "db/planwatcher.h"
#include "orvalis/orvalis.h"

#include <QApplication>
#include <QPrinter>
#include <QTest>
#include <limits>

bool MainWindowFixture::start(bool installSample)
{
    // Message boxes without a title of their own show the program's name.
    QApplication::setApplicationName(QStringLiteral("VELDORDatabinding"));
    if (installSample && !folder.installSample())
        return false;
    window = std::make_unique<frmMain>(db, boxes, opener, clock, folder.path());
    window->setServerUri(serverUri);
    window->Orvalis1().setPrinterSource([file = printout()] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        return printer;
    });
    QObject::connect(window.get(), &frmMain::endProgram,
                     [this](int code) { endRequests.append(code); });
    window->resize(windowSize);
    window->show();
    if (!QTest::qWaitFor([this] { return window->startedUp(); }, 5000))
        return false;
    // Tests write as another program would and then check what this one
    // does; the watcher looks only when a test asks it to (poll()), never on
    // its own timer in between.
    if (PlanWatcher *watcher = window->planWatcher())
        watcher->setPollInterval(std::numeric_limits<int>::max());
    return true;
}

QString MainWindowFixture::printout() const
{
    return folder.path() + QStringLiteral("/printout.pdf");
}
