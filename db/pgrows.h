#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class Database;
struct pg_conn;
struct pg_result;

// Rows read straight through libpq on the connection Qt SQL opened to a
// server plan, for the statements that read a day's thousands of rows. Qt's
// driver prepares and frees a statement on the server for every query (two
// round trips more), fetches each row as a result of its own and copies
// every value into a QVariant; here one round trip brings every row at once
// and values are read where they lie. Values read here are exactly those Qt
// SQL would give: NULLs, texts as UTF-8, numbers as its driver parses them.
//
// The statement is written with ? for its values, as everywhere in the
// program, and runs with them bound when exec() is called. It only reads.
class PgRows
{
public:
    // Whether db is open on a server and its connection free for a
    // statement of its own (no Qt SQL statement is still handing out rows).
    static bool canRead(const Database &db);

    PgRows(Database &db, const QString &sql);
    // Rows handed over by a PgPipeline rather than run here.
    explicit PgRows(Database &db);
    ~PgRows();
    PgRows(const PgRows &) = delete;
    PgRows &operator=(const PgRows &) = delete;

    // Binds values in order (the first ? is 0).
    void bind(int index, qint64 value);
    // Runs the statement and takes all its rows; false, with the reason in
    // db, when the server refused it, failed or did not answer in time.
    bool exec();
    // Whether every column is of a kind read here; the rest (dates, times,
    // byte strings: nothing a plan holds) are for Qt SQL to read.
    bool readsAllColumns() const { return m_readsAll; }

    bool ok() const { return m_result != nullptr; }
    // How many rows the statement gave.
    int size() const { return m_rows; }
    // Steps to the next row; false at the end.
    bool next();
    // Goes to the given row (0 to size() - 1), in any order.
    void seek(int row) { m_row = row; }

    bool isNull(int column) const;
    // As the rest of the store reads values: NULL as 0, a number as int.
    int intAt(int column) const;
    // NULL or a value that is not a number: none.
    std::optional<int> optionalIntAt(int column) const;
    // NULL as a null string.
    QString textAt(int column) const;

private:
    friend class PgPipeline;

    // Takes the answer to a statement: its rows, or its failure kept in db.
    bool adopt(pg_result *result);

    // Int: int2 and int4; Number: the other kinds Qt's driver reads with
    // atoi(); Text: what it takes for text; Other: the rest, read as it does.
    enum class Kind { Int, Number, Text, Other };

    // The value as Qt's PostgreSQL driver gives it.
    QVariant variantOf(int column) const;
    bool fail(const QString &message, const QString &code);

    Database &m_db;
    QByteArray m_sql;
    QList<QByteArray> m_values;
    pg_result *m_result = nullptr;
    QList<Kind> m_kinds;
    bool m_readsAll = true;
    int m_rows = 0;
    int m_row = -1;
};
