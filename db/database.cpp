#include "db/database.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>
#include <sys/socket.h>
#include <utility>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {
QAtomicInt connectionCounter;

// libpq settings a URI may carry besides host, port, user and database.
const QStringList kServerOptions = {
    QStringLiteral("sslmode"),
    QStringLiteral("connect_timeout"),
    QStringLiteral("sslrootcert"),
    QStringLiteral("sslcert"),
    QStringLiteral("sslkey"),
    QStringLiteral("application_name"),
    QStringLiteral("target_session_attrs"),
};

// A server that went away unseen (a cable pulled, a machine off) is noticed
// within seconds: by keepalives on an idle connection, by the kernel giving
// up unacknowledged data on a busy one.
const QStringList kConnectionDefaults = {
    QStringLiteral("connect_timeout=5"),  QStringLiteral("keepalives=1"),
    QStringLiteral("keepalives_idle=5"),  QStringLiteral("keepalives_interval=2"),
    QStringLiteral("keepalives_count=3"), QStringLiteral("tcp_user_timeout=9000"),
};

// A transaction left open by a program that stopped holds its rows from
// everyone else; the server ends its session after this long.
constexpr int kIdleInTransactionMs = 10000;
// How much longer than the server's own limit the program waits for an
// answer before it gives the connection up: time for the server's refusal
// to arrive.
constexpr int kAnswerMarginMs = 3000;

const QString kSqlStateStatementCanceled = QStringLiteral("57014");
const QString kSqlStateLockTimeout = QStringLiteral("55P03");

using Clock = std::chrono::steady_clock;

// One statement waiting for a server's answer.
struct PendingAnswer
{
    int socket = -1;
    Clock::time_point deadline;
    bool givenUp = false;
};

// Gives up the connection of a statement that waited too long for its
// answer: a server that hangs (stopped, or its machine frozen) still has its
// kernel acknowledge every packet, so neither keepalives nor the server's
// own limits end the wait in libpq. Shutting the socket down makes the
// waiting call return at once with a broken connection. One thread serves
// every connection; a statement only adds itself to a list and takes itself
// off again, and wakes the thread only when it must be woken sooner.
class AnswerWatchdog
{
public:
    static AnswerWatchdog &shared()
    {
        static AnswerWatchdog watchdog;
        return watchdog;
    }

    void watch(PendingAnswer *answer)
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { serve(); });
        m_pending.push_back(answer);
        if (answer->deadline < m_nextWake) {
            m_nextWake = answer->deadline;
            m_wake.notify_one();
        }
    }

    // After it returns, the socket is no longer touched for this answer.
    void forget(PendingAnswer *answer)
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_pending, answer);
    }

private:
    AnswerWatchdog() = default;
    ~AnswerWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_wake.notify_one();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

    void serve()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            const Clock::time_point now = Clock::now();
            m_nextWake = Clock::time_point::max();
            for (PendingAnswer *answer : m_pending) {
                if (answer->givenUp)
                    continue;
                if (answer->deadline <= now) {
                    ::shutdown(answer->socket, SHUT_RDWR);
                    answer->givenUp = true;
                } else {
                    m_nextWake = std::min(m_nextWake, answer->deadline);
                }
            }
            if (m_nextWake == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, m_nextWake);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<PendingAnswer *> m_pending;
    Clock::time_point m_nextWake = Clock::time_point::max();
    bool m_stopping = false;
    std::thread m_thread;
};

// Watches one statement's wait for the server from construction to
// finish(); does nothing without a socket or a limit.
class AnswerBound
{
public:
    AnswerBound(int socket, int limitMs)
    {
        if (socket < 0 || limitMs <= 0)
            return;
        m_answer.socket = socket;
        m_answer.deadline = Clock::now() + std::chrono::milliseconds(limitMs);
        AnswerWatchdog::shared().watch(&m_answer);
        m_watched = true;
    }
    ~AnswerBound() { finish(); }
    AnswerBound(const AnswerBound &) = delete;
    AnswerBound &operator=(const AnswerBound &) = delete;

    // True when the answer did not come in time and the connection was
    // given up.
    bool finish()
    {
        if (m_watched) {
            AnswerWatchdog::shared().forget(&m_answer);
            m_watched = false;
        }
        return m_answer.givenUp;
    }

private:
    PendingAnswer m_answer;
    bool m_watched = false;
};

PGconn *serverHandle(const QSqlDatabase &db)
{
    if (!db.isValid())
        return nullptr;
    // The driver names the type by libpq's struct, not its typedef.
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.data());
}

bool isThisComputer(const QString &host)
{
    return host.startsWith(u'/') ||
           host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

// A value as libpq reads it from a list of settings: quoted, with a
// backslash before each backslash and quote. The driver turns each ';'
// into a space, so a value may not hold one.
bool quotedSetting(const QString &value, QString &quoted)
{
    const QList<uint> codes = value.toUcs4();
    for (const uint code : codes) {
        if (code == u';' || !QChar::isPrint(char32_t(code)))
            return false;
    }
    quoted = value;
    quoted.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'"));
    quoted = u'\'' + quoted + u'\'';
    return true;
}

// A socket folder written in place of the host, percent-encoded as libpq
// takes it (postgresql://%2Fvar%2Frun%2Fpostgresql/gates), which QUrl does
// not read as a host: the folder, and the address with localhost in its
// place.
QString socketFolder(QString &uri)
{
    static const QRegularExpression folderHost(
        QStringLiteral("^(postgres(?:ql)?://(?:[^@/]*@)?)(%2F[^:/?#]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = folderHost.match(uri);
    if (!match.hasMatch())
        return {};
    uri.replace(match.capturedStart(2), match.capturedLength(2), QStringLiteral("localhost"));
    return QUrl::fromPercentEncoding(match.captured(2).toUtf8());
}

} // namespace

Database::Database()
    : m_connectionName(
          QStringLiteral("dbConnection-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

Database::~Database()
{
    close();
}

bool Database::isServerUri(const QString &target)
{
    return target.startsWith(QLatin1String("postgresql://")) ||
           target.startsWith(QLatin1String("postgres://"));
}

QString Database::displayTarget(const QString &target)
{
    if (!isServerUri(target))
        return target;
    // libpq ends the user part at the first '/'; everything between the
    // user name's ':' and the last '@' before it is taken for a password, so
    // a password holding an '@' is hidden whole.
    const qsizetype start = target.indexOf(QLatin1String("://")) + 3;
    qsizetype end = target.indexOf(u'/', start);
    if (end < 0)
        end = target.size();
    QString shown = target;
    const qsizetype at = end > start ? target.lastIndexOf(u'@', end - 1) : -1;
    if (at >= start) {
        const qsizetype colon = target.indexOf(u':', start);
        if (colon >= 0 && colon < at)
            shown = target.left(colon) + target.mid(at);
    }
    static const QRegularExpression passwordSetting(QStringLiteral("([?&])password=[^&#]*&?"));
    const qsizetype settings = shown.indexOf(u'?');
    if (settings >= 0) {
        QString tail = shown.mid(settings);
        tail.replace(passwordSetting, QStringLiteral("\\1"));
        while (tail.endsWith(u'&') || tail.endsWith(u'?'))
            tail.chop(1);
        shown = shown.left(settings) + tail;
    }
    return shown;
}

bool Database::fail(const QString &message, const QString &number)
{
    m_lastError = QSqlError(QString(), message, QSqlError::ConnectionError, number);
    return false;
}

bool Database::open(const QString &target, int busyTimeoutMs)
{
    close();
    m_target = target;
    m_busyTimeoutMs = busyTimeoutMs;
    m_lost = false;
    if (isServerUri(target)) {
        m_engine = Engine::PostgreSQL;
        return openServer(target, busyTimeoutMs);
    }
    m_engine = Engine::SQLite;
    return openFile(target, busyTimeoutMs);
}

bool Database::serverOptions(const QString &uri, QStringList &options, QString &error)
{
    QString address = uri;
    const QString folder = socketFolder(address);
    const QUrl url(address, QUrl::StrictMode);
    const QString host = folder.isEmpty() ? url.host() : folder;
    options = kConnectionDefaults;
    bool sslGiven = false;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (!kServerOptions.contains(key)) {
            error = QStringLiteral("The server address setting %1 is not supported.").arg(key);
            return false;
        }
        QString quoted;
        if (!quotedSetting(value, quoted)) {
            error = QStringLiteral("The server address setting %1 may hold neither a ';' nor a "
                                   "control character.")
                        .arg(key);
            return false;
        }
        // The address's own connect timeout replaces the program's.
        if (key == QLatin1String("connect_timeout"))
            options.removeIf([](const QString &option) {
                return option.startsWith(QLatin1String("connect_timeout="));
            });
        sslGiven = sslGiven || key == QLatin1String("sslmode");
        options.append(key + u'=' + quoted);
    }
    // The password file hands the password to whoever answers at the
    // address: a server elsewhere must prove it is the one named.
    if (!sslGiven && !isThisComputer(host))
        options.append(QStringLiteral("sslmode=verify-full"));
    error.clear();
    return true;
}

bool Database::openServer(const QString &uri, int busyTimeoutMs)
{
    QString address = uri;
    const QString folder = socketFolder(address);
    const QUrl url(address, QUrl::StrictMode);
    const QString name = url.path().mid(1);
    if (!url.isValid() || url.host().isEmpty() || name.isEmpty() || name.contains(u'/'))
        return fail(QStringLiteral("%1 is not a server address of the form "
                                   "postgresql://[user@]host[:port]/database.")
                        .arg(displayTarget(uri)),
                    QStringLiteral("-1"));
    if (!url.password().isEmpty() || QUrlQuery(url).hasQueryItem(QStringLiteral("password")))
        return fail(QStringLiteral("A password is not taken in the server address; keep it in "
                                   "the password file (~/.pgpass) instead."),
                    QStringLiteral("-1"));
    QStringList options;
    QString error;
    if (!serverOptions(uri, options, error))
        return fail(error, QStringLiteral("-1"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    if (!db.isValid()) {
        m_lastError = db.lastError();
        if (lastErrorText().isEmpty())
            m_lastError =
                QSqlError(QString(), QStringLiteral("The PostgreSQL driver is not installed."),
                          QSqlError::ConnectionError, QStringLiteral("-1"));
        QSqlDatabase::removeDatabase(m_connectionName);
        return false;
    }
    db.setHostName(folder.isEmpty() ? url.host() : folder);
    if (url.port() > 0)
        db.setPort(url.port());
    db.setUserName(url.userName(QUrl::FullyDecoded));
    db.setDatabaseName(QUrl::fromPercentEncoding(name.toUtf8()));
    db.setConnectOptions(options.join(u';'));
    if (!db.open()) {
        m_lastError = db.lastError();
        return false;
    }
    const PGconn *handle = serverHandle(db);
    m_socket = handle ? PQsocket(handle) : -1;
    m_serverOpened = true;
    // A write that waits for another program's lock gives up as a file does;
    // no statement runs longer than the program waits for it.
    const QStringList settings = {
        QStringLiteral("SET lock_timeout = %1").arg(busyTimeoutMs),
        QStringLiteral("SET statement_timeout = %1").arg(m_statementTimeoutMs),
        QStringLiteral("SET idle_in_transaction_session_timeout = %1")
            .arg(std::max(kIdleInTransactionMs, m_statementTimeoutMs)),
        QStringLiteral("SET client_min_messages = warning"),
    };
    if (!execDirect(settings))
        return false;
    m_lastError = QSqlError();
    return true;
}

bool Database::openNewFile(const QString &path)
{
    close();
    m_target = path;
    m_engine = Engine::SQLite;
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("%1 exists already.").arg(path), QStringLiteral("-1"));
    return openFile(path, 2000, true);
}

bool Database::openFile(const QString &path, int busyTimeoutMs, bool create)
{
    if (!create && !QFileInfo(path).isFile()) {
        m_lastError = QSqlError(QString(), QStringLiteral("%1 is not a database file.").arg(path),
                                QSqlError::ConnectionError, QStringLiteral("14"));
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    if (!db.isValid()) {
        m_lastError = db.lastError();
        QSqlDatabase::removeDatabase(m_connectionName);
        return false;
    }
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open()) {
        m_lastError = db.lastError();
        return false;
    }
    // Reading the schema makes a damaged or foreign file fail here, not later.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("PRAGMA schema_version"))) {
        m_lastError = probe.lastError();
        return false;
    }
    probe.finish();
    // Every commit reaches the disk before the program goes on, so a stored
    // change survives a crash or a power cut. A day's bars and their flights
    // are read from pages kept in memory (up to 8 MB, taken only as the plan
    // needs them): a busy day's flights no longer fit the default 2 MB, so
    // each of its bars would read its flight's page from the file again.
    QSqlQuery setup(db);
    for (const char *pragma : {"PRAGMA synchronous = FULL", "PRAGMA cache_size = -8192"}) {
        if (!setup.exec(QString::fromLatin1(pragma))) {
            m_lastError = setup.lastError();
            return false;
        }
    }
    m_lastError = QSqlError();
    return true;
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

void Database::close()
{
    settlePendingRead();
    m_socket = -1;
    m_serverOpened = false;
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::exec(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    return prepare(query, sql) && run(query, values);
}

bool Database::prepare(QSqlQuery &query, const QString &sql)
{
    settlePendingRead();
    if (!isOpen())
        return failNotOpen();
    query = QSqlQuery(connection());
    query.setForwardOnly(true);
    // The driver prepares a statement on the server, so this waits for it.
    AnswerBound bound(m_socket, answerLimitMs());
    if (!query.prepare(sql)) {
        noteFailure(query.lastError(), bound.finish());
        return false;
    }
    return true;
}

bool Database::failNotOpen()
{
    fail(QStringLiteral("The database is not open."), QStringLiteral("21"));
    if (m_engine == Engine::PostgreSQL && m_serverOpened)
        m_lost = true;
    return false;
}

void Database::noteFailure(const QSqlError &error, bool outOfTime)
{
    if (outOfTime) {
        m_lastError = QSqlError(QString(),
                                QStringLiteral("The server did not answer within %1 seconds.")
                                    .arg(answerLimitMs() / 1000),
                                QSqlError::ConnectionError, kSqlStateStatementCanceled);
        m_lost = true;
        return;
    }
    m_lastError = error;
    checkConnection();
}

int Database::answerLimitMs() const
{
    return m_statementTimeoutMs > 0 ? m_statementTimeoutMs + kAnswerMarginMs : 0;
}

bool Database::serverGone() const
{
    if (m_engine != Engine::PostgreSQL || !m_serverOpened)
        return false;
    // The driver closes a connection whose socket it saw end; libpq marks
    // one broken when a read or write on it failed.
    if (!isOpen())
        return true;
    const PGconn *handle = serverHandle(connection());
    return !handle || PQstatus(handle) == CONNECTION_BAD;
}

bool Database::connectionLost() const
{
    return m_lost || serverGone();
}

bool Database::checkAlive()
{
    m_lost = connectionLost();
    return !m_lost;
}

bool Database::timedOut() const
{
    const QString state = m_lastError.nativeErrorCode();
    return m_engine == Engine::PostgreSQL &&
           (state == kSqlStateStatementCanceled || state == kSqlStateLockTimeout);
}

void Database::checkConnection()
{
    if (m_engine != Engine::PostgreSQL || m_lost)
        return;
    if (serverGone()) {
        m_lost = true;
        return;
    }
    QSqlQuery ping(connection());
    AnswerBound bound(m_socket, answerLimitMs());
    const bool answered = ping.exec(QStringLiteral("SELECT 1"));
    if (bound.finish()) {
        m_lost = true;
        return;
    }
    if (answered)
        return;
    // A refused statement inside a transaction makes the server refuse the
    // rest of it (SQLSTATE 25P02) until the rollback: the connection itself
    // is sound then.
    m_lost = ping.lastError().nativeErrorCode() != QLatin1String("25P02");
}

bool Database::reconnect()
{
    const QSqlError kept = m_lastError;
    if (!open(m_target, m_busyTimeoutMs)) {
        m_lost = true;
        m_lastError = kept;
        return false;
    }
    return true;
}

bool Database::run(QSqlQuery &query, const QVariantList &values)
{
    settlePendingRead();
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    AnswerBound bound(m_socket, answerLimitMs());
    if (!query.exec()) {
        noteFailure(query.lastError(), bound.finish());
        return false;
    }
    return true;
}

bool Database::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query;
    return exec(query, sql, values);
}

bool Database::execDirect(const QStringList &statements)
{
    settlePendingRead();
    if (!isOpen())
        return failNotOpen();
    QSqlQuery query(connection());
    for (const QString &sql : statements) {
        AnswerBound bound(m_socket, answerLimitMs());
        if (!query.exec(sql)) {
            noteFailure(query.lastError(), bound.finish());
            return false;
        }
    }
    return true;
}

qint64 Database::insert(QSqlQuery &query, const QVariantList &values)
{
    if (!run(query, values))
        return -1;
    if (!query.next()) {
        m_lastError = query.lastError();
        return -1;
    }
    const qint64 key = query.value(0).toLongLong();
    query.finish();
    return key;
}

void Database::setPendingRead(PendingRead *read)
{
    if (m_pendingRead != read)
        settlePendingRead();
    m_pendingRead = read;
}

void Database::forgetPendingRead(const PendingRead *read)
{
    if (m_pendingRead == read)
        m_pendingRead = nullptr;
}

void Database::settlePendingRead()
{
    if (PendingRead *read = std::exchange(m_pendingRead, nullptr))
        read->settle();
}

// A file's writer takes the whole plan for itself from the start, so the
// checks a change makes still hold when it commits. A server's writer only
// locks the rows it checks (FOR UPDATE), and the plan's own constraints
// refuse the rest (two bars of a gate overlapping, two bars of one flight):
// a client paused mid-change then holds up only those rows, not everyone.
bool Database::beginTransaction()
{
    if (m_engine == Engine::SQLite)
        return execDirect({QStringLiteral("BEGIN IMMEDIATE")});
    return execDirect({QStringLiteral("BEGIN")});
}

bool Database::commit()
{
    return execDirect({QStringLiteral("COMMIT")});
}

void Database::rollback()
{
    const QSqlError kept = m_lastError;
    execDirect({QStringLiteral("ROLLBACK")});
    m_lastError = kept;
}

QString Database::lastErrorText() const
{
    QString text = m_lastError.databaseText();
    if (text.isEmpty())
        text = m_lastError.driverText();
    if (text.isEmpty())
        text = m_lastError.text();
    if (m_engine == Engine::PostgreSQL) {
        // The server's words without the driver's wrapping: the severity in
        // front ("ERROR:  ") and the SQLSTATE after; the code stays in
        // nativeErrorCode().
        static const QRegularExpression wrapping(
            QStringLiteral("^(?:ERROR|FATAL|PANIC):\\s+|\\s*\\([0-9A-Z]{5}\\)\\s*$"));
        text.remove(wrapping);
        // Nor the statement the server points into ("LINE 1: ...") or the
        // plan's function that refused ("CONTEXT: ..."): the program's own
        // words, no use to a planner.
        for (const char *detail : {"\nLINE ", "\nCONTEXT:"}) {
            const qsizetype at = text.indexOf(QLatin1String(detail));
            if (at >= 0)
                text.truncate(at);
        }
        text.remove(wrapping);
    }
    return text.trimmed();
}

int Database::lastErrorNumber() const
{
    bool ok = false;
    const int number = m_lastError.nativeErrorCode().toInt(&ok);
    return ok ? number : -1;
}

Transaction::Transaction(Database &db)
    : m_db(db)
{
    m_active = m_db.beginTransaction();
}

Transaction::~Transaction()
{
    if (m_active)
        m_db.rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    if (!m_db.commit()) {
        return false; // the destructor rolls back
    }
    m_active = false;
    return true;
}
