// veldor-admin: work on the schedule's database file from the command line.

#include "allocatecommand.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        err << AllocateCommand::usage();
        return AllocateCommand::BadUsage;
    }
    const QString command = args.first();
    if (command == QLatin1String("--help") || command == QLatin1String("help")) {
        out << AllocateCommand::usage();
        return AllocateCommand::Done;
    }
    if (command == QLatin1String("allocate"))
        return AllocateCommand::run(args.mid(1), out, err);
    err << QStringLiteral("veldor-admin: unknown command '%1'\n\n").arg(command)
        << AllocateCommand::usage();
    return AllocateCommand::BadUsage;
}
