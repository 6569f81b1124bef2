#pragma once

#include <QString>
#include <QStringList>

class Database;

// What a plan in a file and a plan on a server do differently in the
// statements they are sent: the one place that says "in a file this, on a
// server that". Everything else in db/ asks it rather than the engine.
// Opening the connection, its transactions and its error texts stay
// Database's own.
class PlanDialect
{
public:
    explicit PlanDialect(const Database &db);

    // Whether rows are read through SQLite's own interface rather than Qt
    // SQL: a file's are, since a day's many small rows read faster so.
    bool readsRowsDirectly() const { return m_file; }
    // The gates in the schedule's order: by terminal, then description,
    // letters folded and missing texts first, then by key.
    const QString &gatesInOrder() const;

    // Whether the plan announces each change itself (a server's
    // notifications) rather than being asked on a timer (a file).
    bool announcesChanges() const { return !m_file; }
    // The count of commits made to the plan through any connection, and a
    // day's version number; for a plan that does not announce its changes.
    const QString &commitCount() const;
    const QString &dayVersion() const;

    // Whether a plan is laid out in a new file made for it, which holds
    // nothing yet, rather than in a server database that exists already and
    // may hold a plan.
    bool laysOutInNewFile() const { return m_file; }
    // The scripts that lay out an empty plan of layout 2, and those that
    // bring a plan of the layout before to the given one (3, 4 or 5).
    QStringList layoutScripts() const;
    QStringList layoutStepScripts(int layout) const;
    // The script that makes (or repairs) who may open the plan: a server's
    // groups of planners and viewers with their rights; empty where a plan
    // has no logins (a file).
    QStringList accessScripts() const;
    // Whether the plan has logins of its own, which its owner lets in.
    bool hasLogins() const { return !m_file; }
    // Whether the login may bring the plan to a new layout: true when it
    // reads 1; empty where whoever opens the plan may (a file).
    const QString &ownsPlan() const;
    // Whether the login may write the plan's rows: true when it reads 1;
    // empty where whoever opens the plan may (a file).
    const QString &mayChange() const;
    // Counts whether the database holds a plan at all; empty when an opened
    // plan always does (a file).
    const QString &holdsPlan() const;
    // Reads the number of the plan's layout.
    const QString &layoutNumber() const;
    // The layout a stored number stands for: a file made before layouts
    // were numbered stores 0 and is of layout 1.
    int layoutOf(int stored) const;
    // Whether the plan's guards check each row as it is written (a file's
    // triggers) rather than a statement's result as a whole (a server's
    // constraints): a statement that moves rows past each other must lift
    // them first.
    bool guardsEachRow() const { return m_file; }
    // Whether a write locks the rows it checks one by one (a server) rather
    // than the whole plan at its start (a file's write lock): the rows'
    // reads then end in FOR UPDATE, which a file does not know.
    bool locksRows() const { return !m_file; }

    // Whether the plan writes its change log itself (a server, in the
    // writer's transaction): the writer then only says why it writes, with
    // causeSetting() bound to the cause's word, and writes no entries.
    bool writesOwnLog() const { return !m_file; }
    const QString &causeSetting() const;
    // Lets the owner's next writes in the transaction go unlogged (a copy
    // of a whole plan); empty where the program writes the log itself.
    const QString &unloggedWrites() const;
    // The first start made by the plan itself, the day bound, giving the
    // first day of the lists; empty where the program makes it (a file).
    const QString &firstStart() const;
    // Whether a text may hold the NUL character: a server's may not.
    bool takesNulInText() const { return m_file; }

    // Sets a table's key counter past its highest key, after rows were
    // written with their keys; empty where keys need no counter (a file).
    QString keyCounterReset(const QString &table, const QString &key) const;
    // Checks the stored pages themselves: one row per damage, "ok" when
    // there is none; empty where there is no such check (a server).
    const QString &integrityCheck() const;

private:
    bool m_file = true;
};
