#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// Another program holding the plan's write lock: it has begun a change of
// its own and not finished it, so every write from elsewhere waits for it
// while reading goes on. On a file it is the sqlite3 shell; on a server plan
// (a postgresql:// target) psql, holding the plan's tables in EXCLUSIVE mode,
// which lets reads through. The lock ends with release() or with the object.
class ForeignWriteLock
{
public:
    // With releaseAfterMs the other program gives the lock up by itself after
    // that time.
    explicit ForeignWriteLock(const QString &target, int releaseAfterMs = 0);
    ~ForeignWriteLock();
    ForeignWriteLock(const ForeignWriteLock &) = delete;
    ForeignWriteLock &operator=(const ForeignWriteLock &) = delete;

    // Waits until the lock is taken; false when it could not be.
    bool held();
    // Ends the other program's change without storing it (or waits for the
    // timed release); true when the program ended cleanly.
    bool release();

private:
    void endInput();

    QProcess m_shell;
    bool m_inputOpen = true;
    QByteArray m_output;
};
