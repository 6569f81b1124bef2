#include "db/pgrows.h"

#include "db/database.h"

#include <QMetaObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

// The types as the server numbers them, as Qt's driver tells them apart.
constexpr Oid kBool = 16;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kRegproc = 24;
constexpr Oid kXid = 28;
constexpr Oid kCid = 29;
constexpr Oid kOid = 2278;
constexpr Oid kNumeric = 1700;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
// Qt's driver makes dates, times and byte strings of these; no plan holds
// them, so their rows are left to Qt SQL.
constexpr Oid kNotReadHere[] = {17, 702, 703, 1082, 1083, 1114, 1184, 1266};

// As long as Database waits for any statement's answer: the statement
// limit the server keeps, and a margin for the answer to arrive.
constexpr int kAnswerMarginMs = 3000;
const QString kStatementCanceled = QStringLiteral("57014");

PGconn *connectionOf(const Database &db)
{
    if (db.engine() != Database::Engine::PostgreSQL || !db.isOpen())
        return nullptr;
    // The driver names the type by libpq's struct, not its typedef.
    const QVariant handle = db.connection().driver()->handle();
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.data());
}

// The driver hands on the notifications its own statements brought in
// (another program's commit) after each of them; those that came in with
// this read's answer are waiting in libpq for the same look.
const char kNotificationCheck[] = "_q_handleNotification";

bool driverChecksNotifications(const QSqlDriver *driver)
{
    static const bool known = driver->metaObject()->indexOfMethod(
                                  QMetaObject::normalizedSignature("_q_handleNotification()")) >= 0;
    return known;
}

void checkNotifications(QSqlDriver *driver)
{
    if (!driver->subscribedToNotifications().isEmpty())
        QMetaObject::invokeMethod(driver, kNotificationCheck, Qt::QueuedConnection);
}

// The statement with $1, $2, ... for its ? marks (none stands in a quoted
// text of the program's statements, but they are passed over all the same).
QByteArray numberedMarks(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    QByteArray out;
    out.reserve(text.size() + 8);
    int next = 1;
    char quote = 0;
    for (const char c : text) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            out += '$';
            out += QByteArray::number(next++);
            continue;
        }
        out += c;
    }
    return out;
}

// A number of the server's int2 or int4 columns, as atoi() reads it: the
// server writes them as an optional minus and digits only.
int intOfText(const char *text)
{
    const bool negative = *text == '-';
    if (negative)
        ++text;
    qint64 value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10 + (*text++ - '0');
    return int(negative ? -value : value);
}

using Clock = std::chrono::steady_clock;

// Waits until the answer to the statement sent has come in whole. A server
// that stops answering (its kernel still acknowledges every packet) is given
// up at the deadline by shutting the socket, as Database does for its own
// statements: the connection then counts as lost.
enum class Wait { Answered, Failed, OutOfTime };
Wait waitForAnswer(PGconn *connection, std::optional<Clock::time_point> deadline)
{
    while (PQisBusy(connection) != 0) {
        int timeoutMs = -1;
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) {
                ::shutdown(PQsocket(connection), SHUT_RDWR);
                PQconsumeInput(connection);
                return Wait::OutOfTime;
            }
            timeoutMs = int(left.count()) + 1;
        }
        pollfd socket{PQsocket(connection), POLLIN, 0};
        const int ready = ::poll(&socket, 1, timeoutMs);
        if (ready < 0 && errno != EINTR)
            return Wait::Failed;
        if (ready > 0 && PQconsumeInput(connection) == 0)
            return Wait::Failed;
    }
    return Wait::Answered;
}

} // namespace

bool PgRows::canRead(const Database &db)
{
    PGconn *connection = connectionOf(db);
    return connection != nullptr && PQstatus(connection) == CONNECTION_OK &&
           PQtransactionStatus(connection) != PQTRANS_ACTIVE &&
           driverChecksNotifications(db.connection().driver());
}

PgRows::PgRows(Database &db, const QString &sql)
    : m_db(db)
    , m_sql(numberedMarks(sql))
{
}

PgRows::~PgRows()
{
    PQclear(m_result);
}

void PgRows::bind(int index, qint64 value)
{
    if (m_values.size() <= index)
        m_values.resize(index + 1);
    m_values[index] = QByteArray::number(value);
}

bool PgRows::fail(const QString &message, const QString &code)
{
    PQclear(m_result);
    m_result = nullptr;
    // Worded as Qt's driver words a refused statement, so the store's
    // messages and its reading of the server's codes stay the same.
    const QString text = code.isEmpty() ? message : message + QStringLiteral("(%1)").arg(code);
    m_db.setError(QSqlError(QStringLiteral("QPSQL: Unable to create query"), text,
                            QSqlError::StatementError, code));
    return false;
}

bool PgRows::exec()
{
    PQclear(m_result);
    m_result = nullptr;
    PGconn *connection = connectionOf(m_db);
    if (connection == nullptr)
        return fail(QStringLiteral("The plan is not open on a server."), QString());

    std::vector<const char *> values;
    values.reserve(size_t(m_values.size()));
    for (const QByteArray &value : std::as_const(m_values))
        values.push_back(value.constData());
    // The values' types are the server's to infer from the columns, as for
    // the values Qt's driver writes into its statements.
    if (PQsendQueryParams(connection, m_sql.constData(), int(values.size()), nullptr, values.data(),
                          nullptr, nullptr, 0) == 0)
        return fail(QString::fromUtf8(PQerrorMessage(connection)), QString());

    const int limitMs = m_db.statementTimeout();
    std::optional<Clock::time_point> deadline;
    if (limitMs > 0)
        deadline = Clock::now() + std::chrono::milliseconds(limitMs + kAnswerMarginMs);
    PGresult *first = nullptr;
    for (;;) {
        const Wait wait = waitForAnswer(connection, deadline);
        if (wait == Wait::OutOfTime) {
            PQclear(first);
            return fail(QStringLiteral("The server did not answer within %1 seconds.")
                            .arg((limitMs + kAnswerMarginMs) / 1000),
                        kStatementCanceled);
        }
        if (wait == Wait::Failed) {
            PQclear(first);
            return fail(QString::fromUtf8(PQerrorMessage(connection)), QString());
        }
        PGresult *result = PQgetResult(connection);
        if (result == nullptr)
            break;
        if (first == nullptr)
            first = result;
        else
            PQclear(result);
    }
    checkNotifications(m_db.connection().driver());
    if (first == nullptr)
        return fail(QString::fromUtf8(PQerrorMessage(connection)), QString());
    if (PQresultStatus(first) != PGRES_TUPLES_OK) {
        // Copied before the result goes: its texts go with it.
        const char *state = PQresultErrorField(first, PG_DIAG_SQLSTATE);
        const QString code = state != nullptr ? QString::fromLatin1(state) : QString();
        const QString message = QString::fromUtf8(PQresultErrorMessage(first));
        PQclear(first);
        return fail(message, code);
    }

    m_result = first;
    m_rows = PQntuples(first);
    m_row = -1;
    const int columns = PQnfields(first);
    m_kinds.resize(columns);
    m_readsAll = true;
    for (int column = 0; column < columns; ++column) {
        const Oid type = PQftype(first, column);
        switch (type) {
        case kInt2:
        case kInt4:
            m_kinds[column] = Kind::Int;
            break;
        case kOid:
        case kRegproc:
        case kXid:
        case kCid:
            m_kinds[column] = Kind::Number;
            break;
        case kBool:
        case kInt8:
        case kNumeric:
        case kFloat4:
        case kFloat8:
            m_kinds[column] = Kind::Other;
            break;
        default:
            m_kinds[column] = Kind::Text;
            for (const Oid notRead : kNotReadHere) {
                if (type == notRead)
                    m_readsAll = false;
            }
        }
    }
    return true;
}

bool PgRows::next()
{
    if (m_result == nullptr || m_row + 1 >= m_rows)
        return false;
    ++m_row;
    return true;
}

bool PgRows::isNull(int column) const
{
    return PQgetisnull(m_result, m_row, column) != 0;
}

int PgRows::intAt(int column) const
{
    if (isNull(column))
        return 0;
    const Kind kind = m_kinds.at(column);
    if (kind == Kind::Int)
        return intOfText(PQgetvalue(m_result, m_row, column));
    if (kind == Kind::Number)
        return std::atoi(PQgetvalue(m_result, m_row, column));
    return variantOf(column).toInt();
}

std::optional<int> PgRows::optionalIntAt(int column) const
{
    if (isNull(column))
        return std::nullopt;
    const Kind kind = m_kinds.at(column);
    if (kind == Kind::Int)
        return intOfText(PQgetvalue(m_result, m_row, column));
    if (kind == Kind::Number)
        return std::atoi(PQgetvalue(m_result, m_row, column));
    bool isNumber = false;
    const int number = variantOf(column).toInt(&isNumber);
    return isNumber ? std::optional<int>(number) : std::nullopt;
}

QString PgRows::textAt(int column) const
{
    if (isNull(column))
        return QString();
    if (m_kinds.at(column) == Kind::Text)
        return QString::fromUtf8(PQgetvalue(m_result, m_row, column),
                                 PQgetlength(m_result, m_row, column));
    return variantOf(column).toString();
}

QVariant PgRows::variantOf(int column) const
{
    const char *value = PQgetvalue(m_result, m_row, column);
    switch (PQftype(m_result, column)) {
    case kBool:
        return QVariant(value[0] == 't');
    case kInt8:
        if (value[0] == '-')
            return QByteArray::fromRawData(value, qstrlen(value)).toLongLong();
        return QByteArray::fromRawData(value, qstrlen(value)).toULongLong();
    case kNumeric:
    case kFloat4:
    case kFloat8: {
        bool isNumber = false;
        const double number = QByteArray::fromRawData(value, qstrlen(value)).toDouble(&isNumber);
        if (isNumber)
            return number;
        if (qstricmp(value, "NaN") == 0)
            return qQNaN();
        if (qstricmp(value, "Infinity") == 0)
            return qInf();
        if (qstricmp(value, "-Infinity") == 0)
            return -qInf();
        return QVariant();
    }
    default:
        if (m_kinds.at(column) != Kind::Text)
            return std::atoi(value);
        return QString::fromUtf8(value, PQgetlength(m_result, m_row, column));
    }
}
