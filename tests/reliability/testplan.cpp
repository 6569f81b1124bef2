/*
 * Lets the tests run the same steps on a plan file and on a server plan. addEngineRows adds a
 * global row for each wanted engine, and serverRow and count read the current row. TestPlan
 * installs the sample and, for a server, copies it there with the admin program; target() then
 * names the plan that scalar() reads.
 */
#include "testplan.h"

#include "db/database.h"
#include "runoptions.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTest>

namespace engines {

void addEngineRows()
{
    QTest::addColumn<bool>("server");
    const QByteArray only = qgetenv("VELDOR_ENGINE");
    if (only.isEmpty() || only == "file")
        QTest::newRow("file") << false;
    if (only.isEmpty() || only == "server")
        QTest::newRow("server") << true;
}

bool serverRow()
{
    QFETCH_GLOBAL(bool, server);
    return server;
}

long long count()
{
    return serverRow() ? runOptions().serverCount : runOptions().count;
}

QString lockedText(bool server)
{
    // SQLite's busy timeout, or the lock_timeout the program sets on a server.
    return server ? QStringLiteral("canceling statement due to lock timeout")
                  : QStringLiteral("database is locked");
}

int admin(const QStringList &args, QString *output)
{
    QProcess process;
    process.start(QStringLiteral(VELDOR_ADMIN), args);
    // waitForFinished() gives false after two minutes and also when the program could not be
    // started, so -1 stands for both, and for a crash.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output =
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    return process.exitCode();
}

bool copy(const QString &from, const QString &to)
{
    QString output;
    if (admin({QStringLiteral("copy"), from, to}, &output) == 0)
        return true;
    qWarning("the plan was not copied: %s", qPrintable(output));
    return false;
}

} // namespace engines

TestPlan::TestPlan(bool server)
{
    if (server)
        m_server = std::make_unique<ServerPlan>();
}

bool TestPlan::install()
{
    if (!m_folder.installSample())
        return false;
    if (!m_server)
        return true;
    return m_server->isReady() && engines::copy(m_folder.databasePath(), m_server->uri());
}

QString TestPlan::target() const
{
    return m_server ? m_server->uri() : m_folder.databasePath();
}

QString TestPlan::serverUri() const
{
    return m_server ? m_server->uri() : QString();
}

QVariant TestPlan::scalar(const QString &sql) const
{
    // q is declared after db and so destroyed before it, while the connection still exists. A
    // failure and an empty result both give an invalid QVariant.
    Database db;
    QSqlQuery q;
    if (!db.open(target(), 5000) || !db.exec(q, sql) || !q.next())
        return {};
    return q.value(0);
}
