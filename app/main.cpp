#include "app/frmmain.h"
#include "db/database.h"
#include "desktop/documentopener.h"
#include "desktop/messageboxes.h"
#include "platform/clock.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELDORDatabinding"));
    QApplication::setApplicationVersion(QStringLiteral(VELDOR_VERSION));

    Database db;
    DesktopMessageBoxes messages;
    DesktopDocumentOpener opener;
    SystemClock clock;
    frmMain window(db, messages, opener, clock, QApplication::applicationDirPath());
    // Ending at once: leave the event loop; every change is already stored.
    QObject::connect(
        &window, &frmMain::endProgram, &app, [](int code) { QApplication::exit(code); },
        Qt::DirectConnection);
    window.showMaximized();
    return app.exec();
}
