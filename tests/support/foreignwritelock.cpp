/*
 * Runs psql or sqlite3 as a child process, so that a second program holds the write lock. The
 * constructor queues the whole script without waiting; held() watches the output for the word the
 * script prints once it has the lock, and release() or the destructor ends the child.
 */
#include "foreignwritelock.h"

#include <QDeadlineTimer>
#include <QtGlobal>

ForeignWriteLock::ForeignWriteLock(const QString &target, int releaseAfterMs)
{
    QByteArray script;
    if (target.startsWith(QLatin1String("postgresql://"))) {
        // ON_ERROR_STOP: a lock that cannot be taken ends psql before it says so.
        m_shell.start(QStringLiteral("psql"),
                      {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                       QStringLiteral("ON_ERROR_STOP=1"), target});
        script = "SET lock_timeout = 5000;\n"
                 "BEGIN;\n"
                 "LOCK TABLE System, Gates, Flights, TimeBars IN EXCLUSIVE MODE;\n"
                 "\\echo locked\n";
        if (releaseAfterMs > 0)
            script += "SELECT pg_sleep(" + QByteArray::number(releaseAfterMs / 1000.0) +
                      ") \\g /dev/null\nROLLBACK;\n";
    } else {
        // -bail: a lock that cannot be taken ends the shell before it says so.
        m_shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), target});
        script = ".timeout 5000\n"
                 "BEGIN IMMEDIATE;\n"
                 "UPDATE System SET FirstRun = FirstRun;\n"
                 ".print locked\n";
        // A time of 1500 gives "sleep 1.5". The shell reads no further line until the sleep ends,
        // which puts off the ROLLBACK.
        if (releaseAfterMs > 0)
            script +=
                ".shell sleep " + QByteArray::number(releaseAfterMs / 1000.0) + "\nROLLBACK;\n";
    }
    m_shell.write(script);
    // The end of input makes the shell quit after its ROLLBACK, and release() then only waits.
    if (releaseAfterMs > 0)
        endInput();
}

ForeignWriteLock::~ForeignWriteLock()
{
    if (m_shell.state() != QProcess::NotRunning && !release()) {
        m_shell.kill();
        m_shell.waitForFinished(10000);
    }
}

bool ForeignWriteLock::held()
{
    // One limit for all the reads together, longer than the script's 5 seconds, so a refused lock
    // shows up as the shell's own error.
    const QDeadlineTimer deadline(10000);
    // Output can arrive in pieces, so it is gathered; a later call finds the word still there.
    while (!m_output.contains("locked\n") &&
           m_shell.waitForReadyRead(int(deadline.remainingTime())))
        m_output += m_shell.readAllStandardOutput();
    if (m_output.contains("locked\n"))
        return true;
    qWarning("the other program did not take the write lock: %s",
             m_shell.readAllStandardError().constData());
    return false;
}

bool ForeignWriteLock::release()
{
    if (m_inputOpen) {
        m_shell.write("ROLLBACK;\n");
        endInput();
    }
    if (m_shell.state() != QProcess::NotRunning && !m_shell.waitForFinished(30000))
        return false;
    return m_shell.exitStatus() == QProcess::NormalExit && m_shell.exitCode() == 0;
}

void ForeignWriteLock::endInput()
{
    m_shell.closeWriteChannel();
    m_inputOpen = false;
}
