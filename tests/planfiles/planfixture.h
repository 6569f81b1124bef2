#pragma once

// An empty plan of this program's layout on a file or on the test server,
// and the plan's contents read as text, so that two plans compare.

#include "db/database.h"
#include "serverplan.h"
#include "testfolder.h"

#include <QString>
#include <QStringList>
#include <memory>

struct TestPlan
{
    TestFolder folder;
    std::unique_ptr<ServerPlan> server;
    Database db;
    bool ready = false;

    // engine: "file" or "server".
    explicit TestPlan(const QString &engine);

    // Every gate, flight and bar by their texts, not their keys.
    QString contents();
    // How many entries the change log holds, and their kinds.
    qsizetype logSize();
    QStringList logKinds();
};

// The engine column of a test's rows: a file and a server plan.
void addEngines();

#define OPEN_TEST_PLAN(Type, plan, engine)                                                         \
    if (engine == QLatin1String("server") && !ServerPlan::serverAvailable())                       \
        QSKIP("no PostgreSQL server: run the tests through scripts/test.sh");                      \
    Type plan(engine);                                                                             \
    QVERIFY2(plan.ready, qPrintable(plan.db.lastErrorText()))
