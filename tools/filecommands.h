#pragma once

#include <QStringList>
#include <QTextStream>

// Plans in and out as files (CSV):
//   veldor-admin import TARGET [--gates FILE] [--flights FILE]
//   veldor-admin export TARGET [--gates FILE] [--flights FILE --day YYYY-MM-DD]
// An import is one transaction, gates first: a bad line refuses the whole
// import with its line number and nothing is written. An export writes
// what an import reads.
class FileCommands
{
public:
    // What the process returns; the same numbers as the other commands.
    enum Exit {
        Done = 0,
        Refused = 1,  // a bad line; nothing imported
        BadUsage = 2, // unknown option, bad date, a file to import that cannot be read
        BadTarget = 3 // the plan cannot be opened, read or written, or a file not written
    };

    static bool handles(const QString &command);
    static QString usage(const QString &command);
    // arguments: what follows the command's word.
    static Exit run(const QString &command, const QStringList &arguments, QTextStream &out,
                    QTextStream &err);
};
