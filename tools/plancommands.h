#pragma once

#include <QStringList>
#include <QTextStream>

// The commands that set up and look after a plan, on a file or a server:
//   veldor-admin init TARGET
//   veldor-admin copy FROM TO
//   veldor-admin check TARGET
//   veldor-admin log TARGET [--day YYYY-MM-DD] [--since YYYY-MM-DD[THH:MM]]
//                           [--flight TEXT] [--ids]
//   veldor-admin upgrade TARGET
//   veldor-admin grant TARGET LOGIN --planner|--viewer
//   veldor-admin revoke TARGET LOGIN
// TARGET is a database file or postgresql://[user@]host[:port]/dbname.
class PlanCommands
{
public:
    // What the process returns; the same numbers as `allocate`.
    enum Exit {
        Done = 0,
        Refused = 1,  // check found problems, the target is not empty, the server said no
        BadUsage = 2, // unknown option or argument, bad date
        BadTarget = 3 // missing, damaged or unreachable plan, or a failed read or write
    };

    static bool handles(const QString &command);
    static QString usage(const QString &command);
    // arguments: what follows the command's word.
    static Exit run(const QString &command, const QStringList &arguments, QTextStream &out,
                    QTextStream &err);
};
