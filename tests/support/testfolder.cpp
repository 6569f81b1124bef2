#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

TestFolder::TestFolder()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
}

QString TestFolder::databasePath() const
{
    return m_dir.path() + QStringLiteral("/Data/VELDORData.mdb");
}

QString TestFolder::sampleDatabase()
{
    return QStringLiteral(VELDOR_SAMPLE_DB);
}

QStringList TestFolder::schemaScripts()
{
    const QString folder = QStringLiteral(VELDOR_PLAN_SQL);
    return {folder + QStringLiteral("/schema.sql"),
            folder + QStringLiteral("/file-extras.sql"),
            folder + QStringLiteral("/file-guards.sql"),
            folder + QStringLiteral("/file-version-3.sql"),
            folder + QStringLiteral("/file-version-5.sql"),
            folder + QStringLiteral("/aircraft-types.sql")};
}

bool TestFolder::installSample()
{
    QFile::remove(databasePath());
    return QFile::copy(sampleDatabase(), databasePath()) &&
           QFile::setPermissions(databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool TestFolder::installEmptySchema()
{
    return installScripts(schemaScripts());
}

bool TestFolder::installLayout3Schema()
{
    return installScripts(schemaScripts().mid(0, 4));
}

bool TestFolder::installScripts(const QStringList &scripts)
{
    QFile::remove(databasePath());
    QProcess sqlite;
    QStringList arguments = {QStringLiteral("-bail"), databasePath()};
    for (const QString &script : scripts)
        arguments.append(QStringLiteral(".read ") + script);
    sqlite.start(QStringLiteral("sqlite3"), arguments);
    sqlite.waitForFinished(30000);
    return sqlite.exitStatus() == QProcess::NormalExit && sqlite.exitCode() == 0;
}

bool TestFolder::runSql(const QString &sql) const
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), databasePath()});
    sqlite.write(sql.toUtf8());
    sqlite.closeWriteChannel();
    sqlite.waitForFinished(30000);
    return sqlite.exitStatus() == QProcess::NormalExit && sqlite.exitCode() == 0;
}

QVariant TestFolder::scalar(const QString &sql) const
{
    const QString name = QUuid::createUuid().toString();
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                value = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}
