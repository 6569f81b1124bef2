#include "db/database.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

namespace {
QAtomicInt connectionCounter;

// libpq settings a URI may carry besides host, port, user and database.
// Their values are restricted to plain words, since the driver passes them on
// unquoted.
const QStringList kServerOptions = {
    QStringLiteral("sslmode"),
    QStringLiteral("connect_timeout"),
    QStringLiteral("sslrootcert"),
    QStringLiteral("sslcert"),
    QStringLiteral("sslkey"),
    QStringLiteral("application_name"),
    QStringLiteral("target_session_attrs"),
};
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

bool Database::openServer(const QString &uri, int busyTimeoutMs)
{
    const QUrl url(uri, QUrl::StrictMode);
    const QString name = url.path().mid(1);
    if (!url.isValid() || url.host().isEmpty() || name.isEmpty() || name.contains(u'/'))
        return fail(QStringLiteral("%1 is not a server address of the form "
                                   "postgresql://[user@]host[:port]/database.")
                        .arg(displayTarget(uri)),
                    QStringLiteral("-1"));
    if (!url.password().isEmpty())
        return fail(QStringLiteral("A password is not taken in the server address; keep it in "
                                   "the password file (~/.pgpass) instead."),
                    QStringLiteral("-1"));
    QStringList options = {QStringLiteral("connect_timeout=5")};
    static const QRegularExpression plainWord(QStringLiteral("^[A-Za-z0-9_./:-]+$"));
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!kServerOptions.contains(key) || !plainWord.match(value).hasMatch())
            return fail(QStringLiteral("The server address setting %1 is not supported.").arg(key),
                        QStringLiteral("-1"));
        options.append(key + u'=' + value);
    }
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
    db.setHostName(url.host());
    if (url.port() > 0)
        db.setPort(url.port());
    db.setUserName(url.userName(QUrl::FullyDecoded));
    db.setDatabaseName(QUrl::fromPercentEncoding(name.toUtf8()));
    db.setConnectOptions(options.join(u';'));
    if (!db.open()) {
        m_lastError = db.lastError();
        return false;
    }
    // A write that waits for another program's lock gives up as a file does.
    QSqlQuery setup(db);
    if (!setup.exec(QStringLiteral("SET lock_timeout = %1").arg(busyTimeoutMs)) ||
        !setup.exec(QStringLiteral("SET client_min_messages = warning"))) {
        m_lastError = setup.lastError();
        return false;
    }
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
    if (!isOpen()) {
        m_lastError = QSqlError(QString(), QStringLiteral("The database is not open."),
                                QSqlError::ConnectionError, QStringLiteral("21"));
        return false;
    }
    query = QSqlQuery(connection());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        m_lastError = query.lastError();
        checkConnection();
        return false;
    }
    return true;
}

void Database::checkConnection()
{
    if (m_engine != Engine::PostgreSQL || m_lost)
        return;
    QSqlQuery ping(connection());
    if (ping.exec(QStringLiteral("SELECT 1")))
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
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        m_lastError = query.lastError();
        checkConnection();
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
    if (!isOpen())
        return fail(QStringLiteral("The database is not open."), QStringLiteral("21"));
    QSqlQuery query(connection());
    for (const QString &sql : statements) {
        if (!query.exec(sql)) {
            m_lastError = query.lastError();
            checkConnection();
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
