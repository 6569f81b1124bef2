/*
 * Builds workload databases by running shell scripts around the sqlite3 program, and gives
 * benchmarks a CPU clock, a summary of their figures and message boxes that need no user. The
 * preparing steps run one after another, each in its own shell, and the first failure skips the
 * rest.
 */
#include "benchsupport.h"

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace bench {

// Answers at once, so an unattended run cannot hang on a dialog.
MessageBoxes::Answer CountedMessageBoxes::show(QWidget *, const QString &text, const QString &,
                                               Buttons)
{
    ++count;
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
    return Answer::Ok;
}

bool sqlite(const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    p.waitForFinished(600000);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
    // A shell ended by a crash or signal fails too, whatever its exit code.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool prepareDatabase(const QString &database, const QString &loadCommand)
{
    const QString quoted = QLatin1Char('\'') + database + QLatin1Char('\'');
    // With -bail, sqlite3 stops at the first SQL error and exits non-zero, which is what makes
    // sqlite() return false.
    return sqlite(QStringLiteral("sqlite3 -bail ") + quoted +
                  QStringLiteral(" '.read " VELDOR_PLAN_SQL "/schema.sql' '.read " VELDOR_PLAN_SQL
                                 "/file-extras.sql' '.read " VELDOR_PLAN_SQL
                                 "/file-guards.sql' '.read " VELDOR_PLAN_SQL
                                 "/file-version-3.sql'")) &&
           // One transaction: the import takes a second, not minutes.
           sqlite(QStringLiteral("{ echo 'PRAGMA synchronous = OFF; BEGIN;'; ") + loadCommand +
                  QStringLiteral("; echo 'COMMIT;'; } | sqlite3 -bail ") + quoted) &&
           // The later layouts after the rows, as the sample is built: the
           // program reads the gates' rules.
           sqlite(QStringLiteral("sqlite3 -bail ") + quoted +
                  QStringLiteral(" '.output /dev/null' '.read " VELDOR_PLAN_SQL
                                 "/file-version-4.sql' '.read " VELDOR_PLAN_SQL
                                 "/file-version-5.sql' '.read " VELDOR_PLAN_SQL
                                 "/aircraft-types.sql'")) &&
           sqlite(QStringLiteral("sqlite3 -bail ") + quoted +
                  QStringLiteral(" 'INSERT INTO System (FirstRun, FirstRunDateInteger) "
                                 "VALUES (0, %1)'")
                      .arg(kWorkloadDay));
}

double cpuMs()
{
    // Counts the calling thread alone: time asleep or spent in other threads is left out, and just
    // the difference of two readings has meaning.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QString summary(QList<double> values, int decimals)
{
    // Sorts its own copy, so the caller's order stays. The list must not be empty; for an even
    // count the median is the upper middle value, so 1, 2, 3, 4 gives 3.
    std::sort(values.begin(), values.end());
    return QStringLiteral("median %1 (min %2, max %3)")
        .arg(values.at(values.size() / 2), 0, 'f', decimals)
        .arg(values.first(), 0, 'f', decimals)
        .arg(values.last(), 0, 'f', decimals);
}

} // namespace bench
