// veldor-admin: set up, copy, check and plan a schedule's plan from the
// command line.

#include "allocatecommand.h"
#include "filecommands.h"
#include "plancommands.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// The text ends in a newline and is streamed as it stands: to out when help is asked for, to err
// after a mistake.
QString usage()
{
    return QStringLiteral(
        "usage: veldor-admin COMMAND ...\n"
        "\n"
        "  init TARGET                  set up an empty plan\n"
        "  copy FROM TO                 copy a whole plan (file to server, server to file)\n"
        "  upgrade TARGET               bring a plan to this program's layout\n"
        "  check TARGET                 list the rows that break the plan's rules\n"
        "  log TARGET [--day DATE]      print the change log as sentences\n"
        "     [--since TIME] [--flight TEXT] [--ids]\n"
        "  allocate TARGET --day DATE   propose gates for a day's flights without one\n"
        "  grant TARGET LOGIN --planner|--viewer\n"
        "                               let a server login into the plan\n"
        "  revoke TARGET LOGIN          take a server login out of the plan\n"
        "  import TARGET [--gates FILE] [--flights FILE]\n"
        "                               bring a gate list and flights in from CSV files\n"
        "  export TARGET [--gates FILE] [--flights FILE --day DATE]\n"
        "                               write the gates and a day's flights as CSV files\n"
        "  import-ssim TARGET FILE --station XXX\n"
        "                               bring an airline season file in as gate visits\n"
        "\n"
        "veldor-admin COMMAND --help tells more about each.\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // arguments() is static but needs the QCoreApplication made above. mid(1) drops the program's
    // own name, so args.first() is the command's word and args.mid(1) below is what follows it.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        err << usage();
        return AllocateCommand::BadUsage;
    }
    const QString command = args.first();
    // Help that was asked for is a result, so it goes to standard output with status Done; the
    // same text after a missing or unknown command goes to standard error with BadUsage.
    if (command == QLatin1String("--help") || command == QLatin1String("help")) {
        out << usage();
        return AllocateCommand::Done;
    }
    if (command == QLatin1String("allocate"))
        return AllocateCommand::run(args.mid(1), out, err);
    if (FileCommands::handles(command))
        return FileCommands::run(command, args.mid(1), out, err);
    // handles() has to be asked before run(): PlanCommands::run() ends in log for a word it has no
    // branch for, so without this test a mistyped command would be taken as log.
    if (PlanCommands::handles(command))
        return PlanCommands::run(command, args.mid(1), out, err);
    err << QStringLiteral("veldor-admin: unknown command '%1'\n\n").arg(command) << usage();
    return AllocateCommand::BadUsage;
}
