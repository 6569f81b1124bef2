/*
 * Lends the connection that Qt's PostgreSQL driver opened to code that speaks libpq directly.
 * connectionOf gives the raw handle, numberedMarks rewrites a statement for it, and the time point
 * from answerDeadline is what waitForAnswer measures its wait against. Failures end in one
 * setFailure overload, which stores them in the Database as a QSqlError.
 */
#include "db/pgwire.h"

#include "db/database.h"

#include <QMetaObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <cerrno>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

namespace pgwire {

PGconn *connectionOf(const Database &db)
{
    if (db.engine() != Database::Engine::PostgreSQL || !db.isOpen())
        return nullptr;
    // The driver names the type by libpq's struct, not its typedef.
    const QVariant handle = db.connection().driver()->handle();
    // The cast below reads the variant's raw bytes as a pointer, so the type name must match
    // first.
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.data());
}

bool driverChecksNotifications(const QSqlDriver *driver)
{
    // Looked up on the first call only; later calls get the same answer whatever driver they pass.
    static const bool known = driver->metaObject()->indexOfMethod(
                                  QMetaObject::normalizedSignature("_q_handleNotification()")) >= 0;
    return known;
}

void checkNotifications(QSqlDriver *driver)
{
    // Queued, so the slot runs from the event loop and not inside the caller's read.
    if (!driver->subscribedToNotifications().isEmpty())
        QMetaObject::invokeMethod(driver, "_q_handleNotification", Qt::QueuedConnection);
}

QByteArray numberedMarks(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    QByteArray out;
    out.reserve(text.size() + 8);
    int next = 1;
    char quote = 0;
    for (const char c : text) {
        if (quote != 0) {
            // A doubled quote inside a text closes it and opens it again at once, so the state
            // stays right.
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

std::optional<Clock::time_point> answerDeadline(const Database &db)
{
    const int limitMs = db.answerLimitMs();
    if (limitMs <= 0)
        return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(limitMs);
}

Wait waitForAnswer(PGconn *connection, std::optional<Clock::time_point> deadline)
{
    while (PQisBusy(connection) != 0) {
        int timeoutMs = -1;
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            // Once the socket is shut, the read lets libpq notice the end of the stream.
            if (left.count() <= 0) {
                ::shutdown(PQsocket(connection), SHUT_RDWR);
                PQconsumeInput(connection);
                return Wait::OutOfTime;
            }
            // The cast cut off part of a millisecond; one more keeps poll from waking just short
            // of the deadline.
            timeoutMs = int(left.count()) + 1;
        }
        pollfd socket{PQsocket(connection), POLLIN, 0};
        const int ready = ::poll(&socket, 1, timeoutMs);
        // An interrupted poll goes round again with the time left worked out anew.
        if (ready < 0 && errno != EINTR)
            return Wait::Failed;
        if (ready > 0 && PQconsumeInput(connection) == 0)
            return Wait::Failed;
    }
    return Wait::Answered;
}

void setNoAnswer(Database &db)
{
    setFailure(db,
               QStringLiteral("The server did not answer within %1 seconds.")
                   .arg(db.answerLimitMs() / 1000),
               QStringLiteral("57014"));
}

void setFailure(Database &db, const PGresult *result)
{
    const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    setFailure(db, QString::fromUtf8(PQresultErrorMessage(result)),
               state != nullptr ? QString::fromLatin1(state) : QString());
}

void setFailure(Database &db, const QString &message, const QString &code)
{
    // "no such table" with code 42P01 becomes "no such table(42P01)".
    const QString text = code.isEmpty() ? message : message + QStringLiteral("(%1)").arg(code);
    db.setError(QSqlError(QStringLiteral("QPSQL: Unable to create query"), text,
                          QSqlError::StatementError, code));
}

} // namespace pgwire
