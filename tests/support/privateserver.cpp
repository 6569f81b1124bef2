/*
 * Sets up and runs a PostgreSQL server of its own inside a temporary folder. start() creates the
 * data folder on its first success path and then launches the server, stop() halts it but keeps
 * the data, and the destructor halts one that is still up. The server's tools all go through
 * runTool(), which changes user when the test is root, while SQL goes through exec(), which opens
 * a connection for each call. Folder and port together name the socket, so the configuration,
 * uri() and exec() must agree on both.
 */
#include "privateserver.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <pwd.h>
#include <unistd.h>

namespace {

// Numbers the connections, as Qt keeps them in one table by name and a repeated name would replace
// an earlier one.
QAtomicInt connectionCounter;

// Serves both as the system account for the tools in a root test and as the database role that
// initdb creates.
const QString kSuperuser = QStringLiteral("postgres");
// Longer than the 60 seconds pg_ctl is given, so pg_ctl can report its own timeout first.
constexpr int kToolTimeoutMs = 120000;

// initdb refuses to run as root: a root test runs the tools as this user.
bool runningAsRoot()
{
    return geteuid() == 0;
}

QString binFolder()
{
    QProcess config;
    config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    // The answer counts only if initdb is really there: pg_config can be installed without the
    // server.
    if (config.waitForFinished(10000) && config.exitCode() == 0) {
        const QString folder = QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed();
        if (QFileInfo(folder + QStringLiteral("/initdb")).isExecutable())
            return folder;
    }
    // Debian keeps the server's binaries out of PATH; the newest wins.
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    const QStringList found =
        versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &version : found) {
        const QString folder = versions.filePath(version + QStringLiteral("/bin"));
        if (QFileInfo(folder + QStringLiteral("/initdb")).isExecutable())
            return folder;
    }
    return {};
}

QString runuserPath()
{
    // With folders given, only these are searched and not PATH, which may lack the sbin ones.
    return QStandardPaths::findExecutable(QStringLiteral("runuser"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                           QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

} // namespace

// The port falls between 20000 and 49999: process id 45678 gives 20000 + 15678 = 35678.
PrivateServer::PrivateServer()
    // Short: the socket's path must fit in a Unix socket address.
    : m_folder(QDir::tempPath() + QStringLiteral("/pg-XXXXXX"))
    // Any port serves behind a private socket folder; one per process
    // keeps the names apart in logs and listings all the same.
    , m_port(20000 + int(QCoreApplication::applicationPid() % 30000))
{
}

PrivateServer::~PrivateServer()
{
    // Goes by the server's own pid file and not by m_running, so a server that came up although
    // start() reported failure is stopped too. The data is thrown away, so an immediate stop will
    // do.
    if (QFileInfo::exists(dataFolder() + QStringLiteral("/postmaster.pid")))
        pgCtl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("immediate")});
    // The folder goes with m_folder.
}

QString PrivateServer::unavailableReason()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral("the PostgreSQL driver is not installed");
    if (binFolder().isEmpty())
        return QStringLiteral("the PostgreSQL server binaries were not found");
    if (runningAsRoot() && (runuserPath().isEmpty() || !getpwnam(qPrintable(kSuperuser))))
        return QStringLiteral("running as root without runuser or a postgres user");
    return {};
}

QString PrivateServer::dataFolder() const
{
    return m_folder.path() + QStringLiteral("/data");
}

bool PrivateServer::runTool(const QString &tool, const QStringList &arguments) const
{
    QString program = binFolder() + u'/' + tool;
    QStringList all = arguments;
    if (runningAsRoot()) {
        // The "--" ends runuser's own options; what follows, such as -D, reaches the tool.
        all = QStringList{QStringLiteral("-u"), kSuperuser, QStringLiteral("--"), program} + all;
        program = runuserPath();
    }
    QProcess process;
    // The test's own folder may be closed to the server's user.
    process.setWorkingDirectory(m_folder.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, all);
    // A tool still running at the timeout is killed when process goes out of scope.
    const bool ok = process.waitForFinished(kToolTimeoutMs) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok)
        qWarning("%s %s failed: %s", qPrintable(tool), qPrintable(arguments.join(u' ')),
                 process.readAll().constData());
    return ok;
}

bool PrivateServer::pgCtl(const QStringList &arguments) const
{
    // -w makes pg_ctl return only when the server is up or down, so callers need no waiting of
    // their own.
    return runTool(QStringLiteral("pg_ctl"),
                   QStringList{QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                               QStringLiteral("-D"), dataFolder()} +
                       arguments);
}

bool PrivateServer::initialize()
{
    if (!m_folder.isValid())
        return false;
    // initdb will run as the other user and has to create the data folder in here, so the owner
    // changes first.
    if (runningAsRoot()) {
        const passwd *user = getpwnam(qPrintable(kSuperuser));
        if (!user ||
            chown(QFile::encodeName(m_folder.path()).constData(), user->pw_uid, user->pw_gid) != 0)
            return false;
    }
    // With trust authentication no password is asked for, which is why uri() and exec() give none.
    if (!runTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dataFolder(), QStringLiteral("-A"), QStringLiteral("trust"),
                  QStringLiteral("-U"), kSuperuser, QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}))
        return false;
    // Only the socket in the test's folder: nothing else can reach it, and
    // it meets no other server. Durability is not wanted here.
    QFile conf(dataFolder() + QStringLiteral("/postgresql.conf"));
    // Appending is enough: where a setting occurs twice, PostgreSQL takes the last one.
    if (!conf.open(QIODevice::Append | QIODevice::Text))
        return false;
    conf.write(QStringLiteral("\nlisten_addresses = ''\n"
                              "unix_socket_directories = '%1'\n"
                              "port = %2\n"
                              "fsync = off\n"
                              "shared_buffers = 16MB\n")
                   .arg(m_folder.path())
                   .arg(m_port)
                   .toUtf8());
    return true;
}

bool PrivateServer::start()
{
    // Only success is remembered: a start after stop() finds the old data, and a failed set-up is
    // tried again.
    if (!m_initialized && !(m_initialized = initialize()))
        return false;
    // The -l file takes the server's output, which would otherwise stay tied to the pipe of
    // pg_ctl.
    m_running = pgCtl({QStringLiteral("-l"), m_folder.path() + QStringLiteral("/server.log"),
                       QStringLiteral("start")});
    return m_running;
}

bool PrivateServer::stop()
{
    // A fast stop disconnects open sessions instead of waiting for them to leave.
    if (!pgCtl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast")}))
        return false;
    m_running = false;
    return true;
}

QString PrivateServer::uri(const QString &database) const
{
    // The folder percent-encoded in place of the host, as libpq reads it;
    // joined by hand, since its %2F would be taken as a placeholder by arg().
    return QStringLiteral("postgresql://") + kSuperuser + u'@' +
           QString::fromLatin1(QUrl::toPercentEncoding(m_folder.path())) + u':' +
           QString::number(m_port) + u'/' + database;
}

bool PrivateServer::run(const QString &database, const QString &sql) const
{
    return exec(database, sql, nullptr);
}

QVariant PrivateServer::scalar(const QString &database, const QString &sql) const
{
    QVariant value;
    // The value stays invalid when the statement fails or gives no row; only the first column of
    // the first row is read.
    exec(database, sql, &value);
    return value;
}

bool PrivateServer::exec(const QString &database, const QString &sql, QVariant *result) const
{
    const QString name =
        QStringLiteral("privateserver-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        // The inner block destroys db and the query before removeDatabase(), which must not run
        // while either still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // A host that starts with a slash is read by libpq as the folder of the Unix socket.
        db.setHostName(m_folder.path());
        db.setPort(m_port);
        db.setUserName(kSuperuser);
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            else if (result)
                *result = q.next() ? q.value(0) : QVariant();
        } else {
            qWarning("cannot reach the private server: %s", qPrintable(db.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
