#pragma once

#include <QString>
#include <optional>

class Database;
struct sqlite3;
struct sqlite3_stmt;

// Rows read straight through SQLite's own interface on a file plan, for the
// statements that read a day's thousands of rows: Qt SQL copies every value
// of every row into a QVariant first, which costs more than SQLite's own
// work. Values read here are exactly those Qt SQL would give (the values of
// unusual storage classes go through the same QVariant conversions).
//
// Only for a Database open on a file; the statement reads, never writes.
class SqliteRows
{
public:
    // Prepares sql on db's connection; on failure ok() is false and db
    // holds the error.
    SqliteRows(Database &db, const char *sql);
    ~SqliteRows();
    SqliteRows(const SqliteRows &) = delete;
    SqliteRows &operator=(const SqliteRows &) = delete;

    bool ok() const { return m_statement != nullptr && !m_failed; }
    // Binds values in order (the first ? is 0).
    bool bind(int index, qint64 value);
    // Steps to the next row; false at the end or on failure (then !ok()).
    bool next();
    // Ready to run again, with new values bound.
    void reset();

    bool isNull(int column) const;
    // As the rest of the store reads values: NULL as 0, a number as int.
    int intAt(int column) const;
    // NULL or a value that is not a number: none.
    std::optional<int> optionalIntAt(int column) const;
    // NULL as a null string.
    QString textAt(int column) const;

private:
    bool fail();

    Database &m_db;
    sqlite3_stmt *m_statement = nullptr;
    bool m_failed = false;
};

// One read transaction over several statements on a file: they all see the
// plan as it stood at the first, and the file's locks are taken once rather
// than for each statement. Nothing happens inside a transaction already open.
class SqliteReadSnapshot
{
public:
    explicit SqliteReadSnapshot(Database &db);
    ~SqliteReadSnapshot();
    SqliteReadSnapshot(const SqliteReadSnapshot &) = delete;
    SqliteReadSnapshot &operator=(const SqliteReadSnapshot &) = delete;

private:
    sqlite3 *m_handle = nullptr; // set while this snapshot's transaction is open
};
