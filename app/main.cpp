#include "app/frmmain.h"
#include "db/database.h"
#include "desktop/documentopener.h"
#include "desktop/messageboxes.h"
#include "platform/clock.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELDORDatabinding"));
    QApplication::setApplicationVersion(QStringLiteral(VELDOR_VERSION));

    // The one option: a plan on a server in place of the file beside the
    // program. Anything else on the command line is left alone, as before.
    QCommandLineParser options;
    const QCommandLineOption server(
        QStringLiteral("database"),
        QStringLiteral("Open the plan on a PostgreSQL server instead of the file."),
        QStringLiteral("postgresql://[user@]host[:port]/dbname"));
    options.addOption(server);
    options.parse(QApplication::arguments());

    Database db;
    DesktopMessageBoxes messages;
    DesktopDocumentOpener opener;
    SystemClock clock;
    frmMain window(db, messages, opener, clock, QApplication::applicationDirPath());
    window.setServerUri(options.value(server));
    // Ending at once: leave the event loop; every change is already stored.
    QObject::connect(
        &window, &frmMain::endProgram, &app, [](int code) { QApplication::exit(code); },
        Qt::DirectConnection);
    window.showMaximized();
    return app.exec();
}
