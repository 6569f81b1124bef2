#include "mainwindowfixture.h"

#include <QApplication>
#include <QTest>

bool MainWindowFixture::start(bool installSample)
{
    // Message boxes without a title of their own show the program's name.
    QApplication::setApplicationName(QStringLiteral("VELDORDatabinding"));
    if (installSample && !folder.installSample())
        return false;
    window = std::make_unique<frmMain>(db, boxes, opener, clock, folder.path());
    QObject::connect(window.get(), &frmMain::endProgram,
                     [this](int code) { endRequests.append(code); });
    window->resize(windowSize);
    window->show();
    return QTest::qWaitFor([this] { return window->startedUp(); }, 5000);
}
