#pragma once

// The plan session without any window, as the session test programs share
// it: a fresh plan, seeded alike on a file and on the test server, another
// program on the same plan, and each request as the windows make it.

#include "db/changelog.h"
#include "db/database.h"
#include "db/historystore.h"
#include "serverplan.h"
#include "session/historyentry.h"
#include "session/plansession.h"
#include "testfolder.h"

#include <QString>
#include <QStringList>
#include <memory>

constexpr int kDay = 100;
constexpr int kNextDay = 101;

// What other programs do meanwhile, as plain statements.
QString placedElsewhere(int flight, int gate, int start, int end);
QString erasedElsewhere(int flight);

QString resultText(EditOutcome::Result result);

// The session's plan, on a file or a server, seeded alike on both (flight 1
// on gate G1, flights 2 to 4 waiting); `other` is another program on the
// same plan, which also reads everything back.
struct Plan
{
    TestFolder folder;
    std::unique_ptr<ServerPlan> server;
    QString target;
    Database db;
    Database other;
    HistoryStore otherRows{other};
    ChangeLog otherLog{other};
    std::unique_ptr<PlanSession> session;
    bool ready = false;

    explicit Plan(bool onServer);

    // Another program's statements, separated by semicolons, in one go.
    bool meanwhile(const QString &sql);

    // Every flight and bar, keys and NULLs included, one text a row.
    QStringList rows();

    // The change log, oldest first, as "kind: …".
    QStringList log();

    // Where a side of the outcome's changes differs from the rows stored
    // now; empty when each changed row stands as that side says.
    QString differsFromStored(const QList<StoredChange> &changes, bool afterSide);
};

// One request as the windows make it:
//   place FLIGHT GATE START END      (on the shown day)
//   move BAR GATE START END
//   erase BAR
//   add START END                    (flight 'ZZ 9' with notes 'n5' on the shown day)
//   delete FLIGHT
//   allocate FLIGHT GATE START END, FLIGHT GATE START END, …
EditOutcome perform(PlanSession &session, const QString &request);
// The same, with the bars as the schedule showed them (read before another
// program changed them, say).
EditOutcome perform(PlanSession &session, const QString &request, const QList<DayBar> &shown);
// The bar as the shown day holds it now, as the schedule would show it.
BarWithFlight shownBar(PlanSession &session, int timeBarId);
// The bar among the bars of a day as read earlier; only its key when absent.
BarWithFlight shownBar(const QList<DayBar> &bars, int timeBarId);

// Every test runs on a plan file and on a plan on the test server: the rows
// for initTestCase_data(), and for init() the skip of the server row when
// no server was started.
void addPlanRows();
void skipServerRowWithoutServer();
