#pragma once

#include <QStringList>
#include <QTextStream>

// `veldor-admin allocate FILE --day YYYY-MM-DD [--gap MINUTES] [--apply]`:
// proposes gates for the day's flights without one, prints the plan and,
// with --apply, stores it whole in one transaction.
class AllocateCommand
{
public:
    // What the process returns.
    enum Exit {
        Done = 0,
        NotStored = 1, // --apply: refused or failed; nothing was stored
        BadUsage = 2,  // unknown option, bad date or gap, missing file name
        BadFile = 3    // missing, damaged or foreign file, or a failed read
    };

    static QString usage();
    // arguments: what follows the word "allocate".
    static Exit run(const QStringList &arguments, QTextStream &out, QTextStream &err);
};
