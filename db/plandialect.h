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
    // The scripts that lay out an empty plan of layout 2, and the one that
    // brings a plan of layout 2 to layout 3.
    QStringList layoutScripts() const;
    QString layoutThreeScript() const;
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

    // Sets a table's key counter past its highest key, after rows were
    // written with their keys; empty where keys need no counter (a file).
    QString keyCounterReset(const QString &table, const QString &key) const;
    // Checks the stored pages themselves: one row per damage, "ok" when
    // there is none; empty where there is no such check (a server).
    const QString &integrityCheck() const;

private:
    bool m_file = true;
};
