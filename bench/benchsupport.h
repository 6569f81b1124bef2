#pragma once

// What the benchmarks of the whole program share: stand-ins for the desktop,
// the making of a database of a workload day, and the figures' text.

#include "desktop/documentopener.h"
#include "desktop/messageboxes.h"

#include <QList>
#include <QString>

namespace bench {

// The day of the shared workloads.
constexpr int kWorkloadDay = 45823;

// A box would wait for a person: print its text, count it and go on. The
// measured work shows none, so a count above zero spoils the run.
class CountedMessageBoxes : public MessageBoxes
{
public:
    Answer show(QWidget *parent, const QString &text, const QString &title,
                Buttons buttons) override;
    int count = 0;
};

// Opens nothing: the benchmarks never show a help page.
class NoViewer : public DocumentOpener
{
public:
    bool open(const QString &) override { return false; }
};

// Runs a shell script (the sqlite3 command line); prints its errors.
bool sqlite(const QString &script);

// A new database file of the program's schema holding one workload day, read
// from the output of loadCommand (such as "cat 'folder/atl.sql'"), with the
// first start of the program behind it on that day.
bool prepareDatabase(const QString &database, const QString &loadCommand);

// CPU time of this thread, in milliseconds: less disturbed than the clock on
// a machine shared with other work.
double cpuMs();

// "median M (min A, max B)" of the values, with the given decimals.
QString summary(QList<double> values, int decimals);

} // namespace bench
