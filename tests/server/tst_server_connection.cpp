#include "db/database.h"
#include "serverplan.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

qint64 backendPid(Database &db)
{
    QSqlQuery q;
    if (!db.exec(q, QStringLiteral("SELECT pg_backend_pid()")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

} // namespace

// The connection to a server plan: what it asks of libpq, and how it comes
// through a server that hangs or drops it.
class TestServerConnection : public QObject
{
    Q_OBJECT

private slots:
    void options_data();
    void options();
    void displayTarget_data();
    void displayTarget();
    void hungServerGivenUp();
    void droppedConnectionComesBack_data();
    void droppedConnectionComesBack();
};

void TestServerConnection::options_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("sslmode"); // the one sslmode option, or none
    QTest::addColumn<QString>("refused"); // the setting the error names

    const QString gates = QStringLiteral("postgresql://planner@%1/gates%2");
    QTest::newRow("localhost") << gates.arg(QStringLiteral("localhost"), QString()) << QStringList()
                               << QString() << QString();
    QTest::newRow("loopback v4") << gates.arg(QStringLiteral("127.0.0.1:5433"), QString())
                                 << QStringList() << QString() << QString();
    QTest::newRow("loopback v6") << gates.arg(QStringLiteral("[::1]"), QString()) << QStringList()
                                 << QString() << QString();
    QTest::newRow("socket folder") << QStringLiteral("postgresql://%2Fvar%2Frun%2Fpostgresql/gates")
                                   << QStringList() << QString() << QString();
    QTest::newRow("remote host") << gates.arg(QStringLiteral("dbhost"), QString()) << QStringList()
                                 << QStringLiteral("sslmode=verify-full") << QString();
    QTest::newRow("remote address")
        << gates.arg(QStringLiteral("10.0.0.7"), QString()) << QStringList()
        << QStringLiteral("sslmode=verify-full") << QString();
    QTest::newRow("sslmode given")
        << gates.arg(QStringLiteral("dbhost"), QStringLiteral("?sslmode=require")) << QStringList()
        << QStringLiteral("sslmode='require'") << QString();
    QTest::newRow("space quoted") << gates.arg(QStringLiteral("localhost"),
                                               QStringLiteral("?application_name=a%20b"))
                                  << QStringList{QStringLiteral("application_name='a b'")}
                                  << QString() << QString();
    QTest::newRow("quote and backslash escaped")
        << gates.arg(QStringLiteral("localhost"), QStringLiteral("?application_name=it's%5Cx"))
        << QStringList{QStringLiteral("application_name='it\\'s\\\\x'")} << QString() << QString();
    QTest::newRow("own connect timeout replaces the default")
        << gates.arg(QStringLiteral("localhost"), QStringLiteral("?connect_timeout=2"))
        << QStringList{QStringLiteral("connect_timeout='2'")} << QString() << QString();
    QTest::newRow("semicolon refused")
        << gates.arg(QStringLiteral("localhost"), QStringLiteral("?application_name=a%3Bhost=evil"))
        << QStringList() << QString() << QStringLiteral("application_name");
    QTest::newRow("control character refused")
        << gates.arg(QStringLiteral("localhost"), QStringLiteral("?sslrootcert=a%0Ab"))
        << QStringList() << QString() << QStringLiteral("sslrootcert");
    QTest::newRow("unknown setting refused")
        << gates.arg(QStringLiteral("localhost"), QStringLiteral("?options=-c%20x=1"))
        << QStringList() << QString() << QStringLiteral("options");
}

void TestServerConnection::options()
{
    QFETCH(QString, uri);
    QFETCH(QStringList, expected);
    QFETCH(QString, sslmode);
    QFETCH(QString, refused);

    QStringList options;
    QString error;
    const bool taken = Database::serverOptions(uri, options, error);
    if (!refused.isEmpty()) {
        QVERIFY(!taken);
        QVERIFY2(error.contains(refused), qPrintable(error));
        return;
    }
    QVERIFY2(taken, qPrintable(error));
    for (const QString &option : expected)
        QVERIFY2(options.contains(option), qPrintable(options.join(u' ')));
    const auto withKey = [&options](const QString &key) {
        return options.filter(QRegularExpression(u'^' + key + u'='));
    };
    QCOMPARE(withKey(QStringLiteral("sslmode")),
             sslmode.isEmpty() ? QStringList() : QStringList{sslmode});
    QCOMPARE(withKey(QStringLiteral("connect_timeout")).size(), 1);
    // Every connection notices a vanished server by itself.
    QVERIFY(options.contains(QStringLiteral("keepalives=1")));
    for (const char *key :
         {"keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout"})
        QCOMPARE(withKey(QString::fromLatin1(key)).size(), 1);
}

void TestServerConnection::displayTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("shown");

    QTest::newRow("password") << QStringLiteral("postgresql://planner:sekrit@dbhost:5432/gates")
                              << QStringLiteral("postgresql://planner@dbhost:5432/gates");
    QTest::newRow("password holding @") << QStringLiteral("postgres://planner:se@krit@dbhost/gates")
                                        << QStringLiteral("postgres://planner@dbhost/gates");
    QTest::newRow("password setting")
        << QStringLiteral("postgresql://planner@dbhost/gates?password=sekrit&sslmode=require")
        << QStringLiteral("postgresql://planner@dbhost/gates?sslmode=require");
    QTest::newRow("password setting last")
        << QStringLiteral("postgresql://dbhost/gates?sslmode=require&password=sekrit")
        << QStringLiteral("postgresql://dbhost/gates?sslmode=require");
    QTest::newRow("no password") << QStringLiteral("postgresql://planner@dbhost/gates")
                                 << QStringLiteral("postgresql://planner@dbhost/gates");
    QTest::newRow("file") << QStringLiteral("/plans/a:b@c.mdb")
                          << QStringLiteral("/plans/a:b@c.mdb");
}

void TestServerConnection::displayTarget()
{
    QFETCH(QString, target);
    QFETCH(QString, shown);
    QCOMPARE(Database::displayTarget(target), shown);
}

// A server that stops answering (its process paused; its kernel still
// acknowledges every packet) is given up shortly after the statement limit,
// and the plan is opened again once it answers.
void TestServerConnection::hungServerGivenUp()
{
    ServerPlan plan;
    if (!ServerPlan::serverAvailable())
        QSKIP("no test server");
    QVERIFY(plan.isReady());
    Database db;
    db.setStatementTimeout(1000);
    QVERIFY2(db.open(plan.uri()), qPrintable(db.lastErrorText()));
    const qint64 pid = backendPid(db);
    QVERIFY(pid > 0);
    // The shared server gets its process back whatever happens here.
    const auto release = qScopeGuard([&plan, pid] {
        ::kill(pid_t(pid), SIGCONT);
        plan.run(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                "WHERE pid = %1")
                     .arg(pid));
    });
    if (::kill(pid_t(pid), SIGSTOP) != 0)
        QSKIP("the test server's processes cannot be signalled from here");

    QElapsedTimer waited;
    waited.start();
    QVERIFY(!db.exec(QStringLiteral("SELECT 1")));
    QVERIFY(db.connectionLost());
    QVERIFY(db.timedOut());
    // Well past the limit (1 s and the margin), far short of never.
    QVERIFY2(waited.elapsed() < 60000, qPrintable(QString::number(waited.elapsed())));

    ::kill(pid_t(pid), SIGCONT);
    QVERIFY2(db.reconnect(), qPrintable(db.lastErrorText()));
    QVERIFY(!db.connectionLost());
    QVERIFY(backendPid(db) > 0);
}

void TestServerConnection::droppedConnectionComesBack_data()
{
    QTest::addColumn<bool>("listening");
    // Listening, the driver watches the socket and closes the connection as
    // soon as it ends; otherwise the next statement finds it broken.
    QTest::newRow("listening") << true;
    QTest::newRow("not listening") << false;
}

void TestServerConnection::droppedConnectionComesBack()
{
    QFETCH(bool, listening);
    ServerPlan plan;
    if (!ServerPlan::serverAvailable())
        QSKIP("no test server");
    QVERIFY(plan.isReady());
    Database db;
    QVERIFY2(db.open(plan.uri()), qPrintable(db.lastErrorText()));
    if (listening)
        QVERIFY(db.connection().driver()->subscribeToNotification(QStringLiteral("veldor_test")));
    const qint64 pid = backendPid(db);
    QVERIFY(pid > 0);
    QVERIFY(db.checkAlive());

    QVERIFY(plan.run(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)));
    if (listening)
        QTRY_VERIFY(!db.checkAlive());
    else
        QTest::qWait(100);
    QVERIFY(!db.exec(QStringLiteral("SELECT 1")));
    QVERIFY(db.connectionLost());
    QVERIFY(!db.timedOut());

    QVERIFY2(db.reconnect(), qPrintable(db.lastErrorText()));
    QVERIFY(!db.connectionLost());
    QVERIFY(db.checkAlive());
    const qint64 again = backendPid(db);
    QVERIFY(again > 0 && again != pid);
}

QTEST_GUILESS_MAIN(TestServerConnection)
#include "tst_server_connection.moc"
