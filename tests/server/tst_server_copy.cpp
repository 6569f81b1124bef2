// A copy onto a server that cannot be made says why in the right words: a
// text the server cannot store is named by its row, and a connection cut
// halfway is said to be the server's, not the copied plan's fault. Either
// way nothing is copied.

#include "serverlogins.h"
#include "serverplan.h"
#include "testfolder.h"

#include <QProcess>
#include <QtTest>

namespace {

struct Outcome
{
    int exitCode = -1;
    QString err;
};

Outcome admin(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(VELDOR_ADMIN), args);
    Outcome outcome;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.exitCode = process.exitCode();
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

} // namespace

class TestServerCopy : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refusedCopies_data();
    void refusedCopies();
};

void TestServerCopy::init()
{
    if (!ServerPlan::serverAvailable())
        QSKIP("no PostgreSQL server: run the tests through scripts/test.sh");
}

void TestServerCopy::refusedCopies_data()
{
    QTest::addColumn<QString>("fileSql");
    QTest::addColumn<QString>("serverSql");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("a note holding NUL")
        << QStringLiteral("UPDATE Flights SET FlightNotes = 'gate ' || char(0) || ' change' "
                          "WHERE FlightID = 7;")
        << QString() << 1
        << QStringLiteral("nothing copied: The text in table Flights, the row with FlightID 7, "
                          "column FlightNotes holds a NUL character, which a server plan cannot "
                          "store.");
    QTest::newRow("a gate's name holding NUL")
        << QStringLiteral("UPDATE Gates SET GateDescription = char(0) WHERE GateID = 3;")
        << QString() << 1
        << QStringLiteral("The text in table Gates, the row with GateID 3, column "
                          "GateDescription holds a NUL character");
    // The server ends the copy's own session as its first bar arrives.
    QTest::newRow("connection cut halfway")
        << QString()
        << QStringLiteral("CREATE FUNCTION cut_copy() RETURNS trigger LANGUAGE plpgsql AS $$ "
                          "BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; "
                          "END $$; CREATE TRIGGER cut_copy BEFORE INSERT ON TimeBars "
                          "FOR EACH ROW EXECUTE FUNCTION cut_copy();")
        << 3 << QStringLiteral("nothing copied: the connection to the server was lost");
}

void TestServerCopy::refusedCopies()
{
    QFETCH(QString, fileSql);
    QFETCH(QString, serverSql);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    TestFolder folder;
    ServerLogins groups; // the plan's, made by init; dropped after the plan
    ServerPlan plan;
    QVERIFY(plan.isReady() && folder.installSample());
    groups.setPlan(plan.name());
    QVERIFY(fileSql.isEmpty() || folder.runSql(fileSql));
    QCOMPARE(admin({QStringLiteral("init"), plan.uri()}).exitCode, 0);
    QVERIFY(serverSql.isEmpty() || plan.run(serverSql));

    const Outcome outcome = admin({QStringLiteral("copy"), folder.databasePath(), plan.uri()});
    QCOMPARE(outcome.exitCode, exitCode);
    QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    // The copied plan is not blamed for the server's failure.
    QCOMPARE(outcome.err.contains(QLatin1String("lists the plan's problems")), exitCode != 3);
    QCOMPARE(plan.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM Flights) + "
                                        "(SELECT COUNT(*) FROM Gates) + "
                                        "(SELECT COUNT(*) FROM TimeBars)"))
                 .toInt(),
             0);
}

QTEST_GUILESS_MAIN(TestServerCopy)
#include "tst_server_copy.moc"
