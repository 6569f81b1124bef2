/*
 * Runs one prepared statement against the SQLite connection underneath Qt's driver and hands its
 * columns out typed. The constructor prepares the statement, bind() fills its parameters, and
 * next() steps from row to row. The column readers apply only while next() has just returned true.
 * To run again, call reset() first and then bind(). An error is put into the Database and makes
 * ok() false for the rest of the object's life, since reset() does not clear it.
 * SqliteReadSnapshot puts a transaction around several such statements.
 */
#include "db/sqliterows.h"

#include "db/database.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace {

// Gives null when the driver's handle is of another type, so a pointer of a different library is
// not read as a sqlite3 one. The connection keeps ownership of the handle.
sqlite3 *handleOf(const Database &db)
{
    const QVariant handle = db.connection().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

// The value as Qt's SQLite driver gives it, for the storage classes read
// here only in damaged or hand-edited plans.
QVariant variantOf(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        // The size comes in bytes and QString wants QChars: 8 bytes make 4.
        return QString(static_cast<const QChar *>(sqlite3_column_text16(statement, column)),
                       sqlite3_column_bytes16(statement, column) / qsizetype(sizeof(QChar)));
    }
}

} // namespace

SqliteRows::SqliteRows(Database &db, const char *sql)
    : m_db(db)
{
    sqlite3 *handle = handleOf(db);
    if (handle == nullptr) {
        db.setError(QSqlError(QString(), QStringLiteral("The plan is not a database file."),
                              QSqlError::StatementError, QStringLiteral("-1")));
        return;
    }
    if (sqlite3_prepare_v2(handle, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        // The error text belongs to the connection's latest call, so it is read before finalize
        // makes another.
        fail();
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteRows::~SqliteRows()
{
    sqlite3_finalize(m_statement);
}

// Returns false so that a caller can report and leave in one expression.
bool SqliteRows::fail()
{
    m_failed = true;
    sqlite3 *handle = handleOf(m_db);
    m_db.setError(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)),
                            QSqlError::StatementError,
                            QString::number(sqlite3_extended_errcode(handle))));
    return false;
}

bool SqliteRows::bind(int index, qint64 value)
{
    if (!ok())
        return false;
    // SQLite counts parameters from 1, so index 0 binds the first. It refuses a bind on a
    // statement still in the middle of its rows, hence reset() before new values.
    return sqlite3_bind_int64(m_statement, index + 1, value) == SQLITE_OK || fail();
}

bool SqliteRows::next()
{
    if (!ok())
        return false;
    // SQLite starts a finished statement again when it is stepped once more, so a loop must stop
    // at the first false.
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE)
        fail();
    return false;
}

void SqliteRows::reset()
{
    if (m_statement != nullptr)
        sqlite3_reset(m_statement);
}

// Each column is read through its value: the column functions take the
// connection's lock on every call, the value functions do not.
bool SqliteRows::isNull(int column) const
{
    return sqlite3_value_type(sqlite3_column_value(m_statement, column)) == SQLITE_NULL;
}

int SqliteRows::intAt(int column) const
{
    sqlite3_value *value = sqlite3_column_value(m_statement, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        // As QVariant::toInt() converts a 64-bit value: the low 32 bits.
        return int(sqlite3_value_int64(value));
    case SQLITE_NULL:
        return 0;
    default:
        // Text "12" gives 12 here, and text "abc" gives 0.
        return variantOf(m_statement, column).toInt();
    }
}

std::optional<int> SqliteRows::optionalIntAt(int column) const
{
    sqlite3_value *value = sqlite3_column_value(m_statement, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return int(sqlite3_value_int64(value));
    case SQLITE_NULL:
        return std::nullopt;
    default: {
        bool isNumber = false;
        const int number = variantOf(m_statement, column).toInt(&isNumber);
        // Unlike intAt(), text "abc" gives none here, so it cannot be mistaken for a stored 0.
        return isNumber ? std::optional<int>(number) : std::nullopt;
    }
    }
}

QString SqliteRows::textAt(int column) const
{
    sqlite3_value *value = sqlite3_column_value(m_statement, column);
    const int type = sqlite3_value_type(value);
    if (type != SQLITE_TEXT)
        return type == SQLITE_NULL ? QString() : variantOf(m_statement, column).toString();
    // Plain ASCII reads the same whatever the decoder; anything else is
    // decoded as Qt SQL decodes it.
    const QLatin1StringView text(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                 sqlite3_value_bytes(value));
    // variantOf() may convert the value to UTF-16 and release the buffer that text points into, so
    // text is not used after that call.
    if (!QtPrivate::isAscii(text))
        return variantOf(m_statement, column).toString();
    return QString(text);
}

SqliteReadSnapshot::SqliteReadSnapshot(Database &db)
{
    sqlite3 *handle = handleOf(db);
    // Autocommit is off while a transaction is open. m_handle then stays null, and the destructor
    // leaves the outer transaction to its owner.
    if (handle != nullptr && sqlite3_get_autocommit(handle) != 0 &&
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
        m_handle = handle;
}

SqliteReadSnapshot::~SqliteReadSnapshot()
{
    // Only reads ran inside: ending it can lose nothing.
    if (m_handle != nullptr && sqlite3_get_autocommit(m_handle) == 0)
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
}
