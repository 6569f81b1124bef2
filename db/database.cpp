#include "db/database.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlQuery>

namespace {
QAtomicInt connectionCounter;
}

Database::Database()
    : m_connectionName(
          QStringLiteral("dbConnection-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

Database::~Database()
{
    close();
}

bool Database::open(const QString &path, int busyTimeoutMs)
{
    close();
    if (!QFileInfo(path).isFile()) {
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
    // change survives a crash or a power cut.
    QSqlQuery durable(db);
    if (!durable.exec(QStringLiteral("PRAGMA synchronous = FULL"))) {
        m_lastError = durable.lastError();
        return false;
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
        return false;
    }
    return true;
}

bool Database::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query;
    return exec(query, sql, values);
}

bool Database::beginTransaction()
{
    return exec(QStringLiteral("BEGIN IMMEDIATE"));
}

bool Database::commit()
{
    return exec(QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    const QSqlError kept = m_lastError;
    exec(QStringLiteral("ROLLBACK"));
    m_lastError = kept;
}

QString Database::lastErrorText() const
{
    QString text = m_lastError.databaseText();
    if (text.isEmpty())
        text = m_lastError.driverText();
    if (text.isEmpty())
        text = m_lastError.text();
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
