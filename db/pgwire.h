#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

class Database;
class QSqlDriver;
struct pg_conn;
struct pg_result;

// What the program's own reads through libpq share: the connection Qt SQL
// opened, the wait for the server's answer within the program's limit, and
// handing on what the server announced meanwhile.
namespace pgwire {

using Clock = std::chrono::steady_clock;

// The libpq connection under db, or null when db is not open on a server.
pg_conn *connectionOf(const Database &db);

// Whether the driver tells the watcher of announcements when asked to.
bool driverChecksNotifications(const QSqlDriver *driver);
// Asks the driver to hand on the announcements that came in with an answer
// read here: they wait in libpq for its next look.
void checkNotifications(QSqlDriver *driver);

// The statement with $1, $2, ... for its ? marks (none stands in a quoted
// text of the program's statements, but they are passed over all the same).
QByteArray numberedMarks(const QString &sql);

// When the wait for an answer that starts now is given up, as Database
// gives up its own statements; none when db has no limit.
std::optional<Clock::time_point> answerDeadline(const Database &db);

// Waits until libpq holds the next answer whole. A server that stops
// answering (its kernel still acknowledges every packet) is given up at the
// deadline by shutting the socket, as Database does for its own statements:
// the connection then counts as lost.
enum class Wait { Answered, Failed, OutOfTime };
Wait waitForAnswer(pg_conn *connection, std::optional<Clock::time_point> deadline);

// Keeps a failure in db worded as Qt's driver words a refused statement, so
// the store's messages and its reading of the server's codes stay the same.
void setFailure(Database &db, const QString &message, const QString &code);
// The same for a statement the server refused, in its own words and code.
void setFailure(Database &db, const pg_result *result);
// The same for an answer that did not come in time: the code of a
// statement the server stopped, as Database reads it.
void setNoAnswer(Database &db);

} // namespace pgwire
