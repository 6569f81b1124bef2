/*
 * Runs a read statement through libpq and hands out its values the way Qt SQL's driver would.
 * exec() sends the statement with its bound values, gathers the answer and passes it to adopt(),
 * which keeps the result and sorts its columns into kinds. next() or seek() then picks a row, and
 * the readers take values from the kept result, going through variantOf() when a column has no
 * quick path. A PgPipeline skips exec() and calls adopt() itself.
 */
#include "db/pgrows.h"

#include "db/database.h"
#include "db/pgwire.h"

#include <QSqlDriver>
#include <cstdlib>
#include <libpq-fe.h>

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

// A number of the server's int2 or int4 columns, as atoi() reads it: the
// server writes them as an optional minus and digits only.
int intOfText(const char *text)
{
    const bool negative = *text == '-';
    if (negative)
        ++text;
    // Wider than int so the lowest int fits before its sign is put back: "-2147483648" gathers
    // 2147483648 first, one more than an int holds.
    qint64 value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10 + (*text++ - '0');
    return int(negative ? -value : value);
}

} // namespace

bool PgRows::canRead(const Database &db)
{
    PGconn *connection = pgwire::connectionOf(db);
    // An open transaction is no hindrance, only a statement still running; while a pipeline is
    // open the answer is false, since that mode changes how answers arrive.
    return connection != nullptr && PQstatus(connection) == CONNECTION_OK &&
           PQtransactionStatus(connection) != PQTRANS_ACTIVE &&
           PQpipelineStatus(connection) == PQ_PIPELINE_OFF &&
           pgwire::driverChecksNotifications(db.connection().driver());
}

PgRows::PgRows(Database &db, const QString &sql)
    : m_db(db)
    , m_sql(pgwire::numberedMarks(sql))
{
}

PgRows::PgRows(Database &db)
    : m_db(db)
{
}

PgRows::~PgRows()
{
    PQclear(m_result);
}

void PgRows::bind(int index, qint64 value)
{
    // Values stay bound after exec(), so a statement can run again with only some replaced; an
    // index passed over goes out as empty text, not NULL.
    if (m_values.size() <= index)
        m_values.resize(index + 1);
    m_values[index] = QByteArray::number(value);
}

bool PgRows::fail(const QString &message, const QString &code)
{
    PQclear(m_result);
    m_result = nullptr;
    pgwire::setFailure(m_db, message, code);
    return false;
}

bool PgRows::exec()
{
    PQclear(m_result);
    m_result = nullptr;
    // A read sent ahead of this one is finished first: the connection takes
    // one at a time.
    m_db.settlePendingRead();
    PGconn *connection = pgwire::connectionOf(m_db);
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

    const auto deadline = pgwire::answerDeadline(m_db);
    PGresult *first = nullptr;
    // libpq takes no new statement until PQgetResult() has given null, so the loop reads on to
    // that end; the first result is kept and later ones freed.
    for (;;) {
        const pgwire::Wait wait = pgwire::waitForAnswer(connection, deadline);
        if (wait == pgwire::Wait::OutOfTime) {
            PQclear(first);
            pgwire::setNoAnswer(m_db);
            return false;
        }
        if (wait == pgwire::Wait::Failed) {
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
    pgwire::checkNotifications(m_db.connection().driver());
    if (first == nullptr)
        return fail(QString::fromUtf8(PQerrorMessage(connection)), QString());
    return adopt(first);
}

bool PgRows::adopt(PGresult *result)
{
    // The result belongs to this object from here on, kept or freed, so callers must not clear it.
    // A statement that succeeds without returning rows counts as a failure too.
    PQclear(m_result);
    m_result = nullptr;
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        pgwire::setFailure(m_db, result);
        PQclear(result);
        return false;
    }

    m_result = result;
    m_rows = PQntuples(result);
    m_row = -1;
    const int columns = PQnfields(result);
    m_kinds.resize(columns);
    m_readsAll = true;
    for (int column = 0; column < columns; ++column) {
        const Oid type = PQftype(result, column);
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
            // An unlisted type is read as text. The types set apart are marked so too, but turn
            // readsAllColumns() false, which is to be checked before values are used.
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
    // At the end the row stays on the last one: with 3 rows, m_row stops at 2 and further calls
    // give false.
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
    // A fraction is rounded, not cut: 2.6 gives 3. Text that is no number gives 0.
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
    // The flag tells a real 0 from a failed conversion, which intAt() reports as 0 alike.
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
        // The unsigned parse refuses a minus sign, so negative values need the signed one;
        // fromRawData() spares a copy of the text.
        if (value[0] == '-')
            return QByteArray::fromRawData(value, qstrlen(value)).toLongLong();
        return QByteArray::fromRawData(value, qstrlen(value)).toULongLong();
    case kNumeric:
    case kFloat4:
    case kFloat8: {
        bool isNumber = false;
        // A double cannot hold every long numeric exactly: 9007199254740993 comes out as
        // 9007199254740992.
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
        // Whole-number columns get here only from textAt(), as the integer readers take them
        // earlier.
        if (m_kinds.at(column) != Kind::Text)
            return std::atoi(value);
        return QString::fromUtf8(value, PQgetlength(m_result, m_row, column));
    }
}
