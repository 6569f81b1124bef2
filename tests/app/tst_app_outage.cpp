// The window on a server plan whose server goes away and comes back: the
// shown day stays on screen read-only and quiet, and once the server answers
// again the window is editable and shows what others changed meanwhile. The
// server is the test's own, so it can be stopped without touching the one
// the other tests share.

#include "app/frmmain.h"
#include "app/planstatus.h"
#include "db/database.h"
#include "db/planschema.h"
#include "db/planwatcher.h"
#include "db/schedulestore.h"
#include "mainwindowfixture.h"
#include "mousedrag.h"
#include "orvalis/orvalis.h"
#include "privateserver.h"
#include "session/plansession.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QtTest>
#include <algorithm>
#include <limits>

namespace {

const QString kPlan = QStringLiteral("plan");
// The watcher's own pace, which the fixture turns off.
constexpr int kPollMs = 250;
// Generous: the window needs about a second to find the server back.
constexpr int kWaitMs = 10000;

const QStringList kEditItems = {QStringLiteral("mnuFlights"), QStringLiteral("mnuScheduleEdit"),
                                QStringLiteral("mnuScheduleErase"), QStringLiteral("mnuUndo")};

using Place = QPair<int, int>; // a bar's start and end, in minutes

// A plan on a private server, one gate with a bar and a flight waiting,
// and the real window on it.
struct OutagePlan
{
    PrivateServer server;
    MainWindowFixture f;
    int day = 0;
    int gateId = 0;
    int barId = 0;

    // What failed on the way; empty when the window shows the plan.
    QString start()
    {
        if (!server.start())
            return QStringLiteral("the server did not start");
        if (!server.run(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE ") + kPlan))
            return QStringLiteral("no database");
        {
            // Laid out as the admin tool's init leaves it.
            Database admin;
            if (!admin.open(server.uri(kPlan)) || !planschema::create(admin))
                return QStringLiteral("no plan: ") + admin.lastErrorText();
        }
        day = scalar(QStringLiteral("SELECT FirstRunDateInteger FROM System")).toInt();
        gateId = scalar(QStringLiteral("INSERT INTO Gates (GateTerminal, GateDescription) "
                                       "VALUES ('Terminal 1', 'Gate 1') RETURNING GateID"))
                     .toInt();
        const int placed = addFlight(QStringLiteral("SK 101"), 600, 660);
        barId = scalar(QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                                      "TimebarStartTime, TimebarEndDate, TimebarEndTime) VALUES "
                                      "(%1, %2, %3, 600, %3, 660) RETURNING TimeBarID")
                           .arg(placed)
                           .arg(gateId)
                           .arg(day))
                    .toInt();
        // A waiting flight: a day with none would greet the user with a box.
        if (day <= 0 || gateId <= 0 || barId <= 0 ||
            !run(QStringLiteral("UPDATE Flights SET FlightTimebarID = %1 WHERE FlightID = %2")
                     .arg(barId)
                     .arg(placed)) ||
            addFlight(QStringLiteral("SK 202"), 700, 760) <= 0)
            return QStringLiteral("the plan was not seeded");
        f.serverUri = server.uri(kPlan);
        if (!f.start())
            return QStringLiteral("the window did not start: ") + f.boxes.texts().join(u'|');
        if (f.window->shownDay() != day || shownBar() != Place(600, 660))
            return QStringLiteral("the window shows day %1, the bar at %2-%3")
                .arg(f.window->shownDay())
                .arg(shownBar().first)
                .arg(shownBar().second);
        return {};
    }

    int addFlight(const QString &name, int in, int out) const
    {
        return scalar(QStringLiteral("INSERT INTO Flights (FlightDescription, FlightGateInDate, "
                                     "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, "
                                     "FlightTimebarID) VALUES ('%1', %2, %3, %2, %4, 0) "
                                     "RETURNING FlightID")
                          .arg(name)
                          .arg(day)
                          .arg(in)
                          .arg(out))
            .toInt();
    }

    bool run(const QString &sql) const { return server.run(kPlan, sql); }
    QVariant scalar(const QString &sql) const { return server.scalar(kPlan, sql); }

    frmMain &window() const { return *f.window; }
    PlanSession &session() const { return f.window->session(); }
    Orvalis &view() const { return f.window->Orvalis1(); }

    // Where the schedule shows the bar; (-1, -1) when it shows none.
    Place shownBar() const
    {
        for (int row = 0; row < view().itemCount(); ++row) {
            for (int bar = 0; bar < view().timeBarCount(row); ++bar) {
                if (view().TimeBarKey(row, bar).trimmed().toInt() == barId)
                    return {view().BarStartTime(row, bar), view().BarEndTime(row, bar)};
            }
        }
        return {-1, -1};
    }

    // Where the plan keeps the bar, read as another client.
    Place storedBar() const
    {
        const QString where = QStringLiteral(" FROM TimeBars WHERE TimeBarID = %1").arg(barId);
        return {scalar(QStringLiteral("SELECT TimebarStartTime") + where).toInt(),
                scalar(QStringLiteral("SELECT TimebarEndTime") + where).toInt()};
    }

    // The bar as the screen shows it, as a window hands it to the session.
    BarWithFlight shownRecord() const
    {
        QList<DayBar> bars;
        session().store().barsOfDay(day, bars);
        for (const DayBar &stored : bars) {
            if (stored.bar.timeBarId == barId && stored.flight)
                return {stored.bar, *stored.flight};
        }
        return {};
    }

    // Drags the bar across by the given minutes with the mouse.
    void dragBar(int minutes) const
    {
        for (int row = 0; row < view().itemCount(); ++row) {
            for (int bar = 0; bar < view().timeBarCount(row); ++bar) {
                if (view().TimeBarKey(row, bar).trimmed().toInt() != barId)
                    continue;
                const QPoint from = view().barRect(row, bar).center();
                const int across =
                    qRound(view().xForTime(day, 600 + minutes) - view().xForTime(day, 600));
                dragMouse(view().viewport(), from, from + QPoint(across, 0));
                return;
            }
        }
    }

    QLabel &readOnlyLine() const { return window().planStatus().labelReadOnly(); }
    QLabel &connectionLine() const { return window().planStatus().labelConnection(); }

    bool editItemsOn() const
    {
        return std::all_of(kEditItems.cbegin(), kEditItems.cend(), [this](const QString &name) {
            return window().menuItem(name)->isEnabled();
        });
    }
    bool editItemsOff() const
    {
        return std::none_of(kEditItems.cbegin(), kEditItems.cend(), [this](const QString &name) {
            return window().menuItem(name)->isEnabled();
        });
    }
};

#define SKIP_WITHOUT_PRIVATE_SERVER()                                                              \
    if (const QString reason = PrivateServer::unavailableReason(); !reason.isEmpty())              \
    QSKIP(qPrintable(reason))

} // namespace

class TestAppOutage : public QObject
{
    Q_OBJECT

private slots:
    void dayStaysReadOnlyWhileServerIsAwayAndFreshOnReturn();
    void editWhileServerIsAwayIsRefusedQuietly();
};

void TestAppOutage::dayStaysReadOnlyWhileServerIsAwayAndFreshOnReturn()
{
    SKIP_WITHOUT_PRIVATE_SERVER();
    OutagePlan p;
    const QString failed = p.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QCOMPARE(p.f.boxes.texts(), QStringList());
    p.window().planWatcher()->setPollInterval(kPollMs);

    // A change of the user's own, so that Undo has something to offer.
    const EditOutcome moved = p.session().moveBar(p.shownRecord(), p.gateId, 620, 680);
    QVERIFY2(moved.done(), qPrintable(moved.reason));
    p.window().reloadDay();
    QCOMPARE(p.shownBar(), Place(620, 680));
    QVERIFY(p.session().editable());
    QVERIFY(p.editItemsOn());
    QVERIFY(!p.view().ViewFlagB());
    QVERIFY(!p.readOnlyLine().isVisible());
    QCOMPARE(p.connectionLine().text(), QStringLiteral("Connected"));

    QVERIFY(p.server.stop());
    QTRY_VERIFY_WITH_TIMEOUT(!p.session().connected(), kWaitMs);
    QVERIFY(!p.session().editable());
    QVERIFY(p.editItemsOff());
    QVERIFY(p.window().menuItem(QStringLiteral("mnuPrintSchedule"))->isEnabled());
    QVERIFY(p.view().ViewFlagB());
    QVERIFY(!p.window().cbScheduleDate().isEnabled());
    QVERIFY(p.readOnlyLine().isVisible());
    QCOMPARE(p.readOnlyLine().text(), p.session().readOnlyText());
    QVERIFY(!p.readOnlyLine().text().isEmpty());
    QVERIFY(!p.readOnlyLine().text().contains(u'\n'));
    QCOMPARE(p.connectionLine().text(), QStringLiteral("Reconnecting..."));

    // Several tries to reconnect later the day is still there as it was.
    QTest::qWait(2500);
    QVERIFY(!p.session().connected());
    QCOMPARE(p.window().shownDay(), p.day);
    QCOMPARE(p.shownBar(), Place(620, 680));
    QCOMPARE(p.window().listFlights().count(), 1);
    // A disabled item does nothing even when triggered.
    p.window().menuItem(QStringLiteral("mnuUndo"))->trigger();
    QCOMPARE(p.session().undoStack().index(), 1);
    QCOMPARE(p.f.boxes.texts(), QStringList());

    // Another planner moves the bar before this program finds the server
    // back: no announcement of it ever reaches this program.
    p.window().planWatcher()->setPollInterval(std::numeric_limits<int>::max());
    QVERIFY(p.server.start());
    QVERIFY(p.run(QStringLiteral("UPDATE TimeBars SET TimebarStartTime = 900, TimebarEndTime = 960 "
                                 "WHERE TimeBarID = %1")
                      .arg(p.barId)));
    QVERIFY(!p.session().connected());
    p.window().planWatcher()->setPollInterval(kPollMs);
    QTRY_VERIFY_WITH_TIMEOUT(p.session().connected(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(p.shownBar(), Place(900, 960), kWaitMs);
    QVERIFY(p.session().editable());
    QVERIFY(p.editItemsOn());
    QVERIFY(!p.view().ViewFlagB());
    QVERIFY(p.window().cbScheduleDate().isEnabled());
    QVERIFY(!p.readOnlyLine().isVisible());
    QCOMPARE(p.connectionLine().text(), QStringLiteral("Connected"));
    QCOMPARE(p.window().listFlights().count(), 1);
    QCOMPARE(p.f.boxes.texts(), QStringList());
}

void TestAppOutage::editWhileServerIsAwayIsRefusedQuietly()
{
    SKIP_WITHOUT_PRIVATE_SERVER();
    OutagePlan p;
    const QString failed = p.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QCOMPARE(p.f.boxes.texts(), QStringList());

    // The watcher does not look (the fixture's setting): the write itself is
    // the first to meet the lost connection.
    QVERIFY(p.server.stop());
    const EditOutcome refused = p.session().moveBar(p.shownRecord(), p.gateId, 620, 680);
    QCOMPARE(refused.result, EditOutcome::Result::ReadOnly);
    QVERIFY(refused.quiet());
    QCOMPARE(refused.reason, p.session().readOnlyText());
    // The window turned read-only with it, without waiting for the watcher.
    QVERIFY(!p.session().connected());
    QVERIFY(p.editItemsOff());
    QVERIFY(p.view().ViewFlagB());
    QVERIFY(p.readOnlyLine().isVisible());
    QCOMPARE(p.connectionLine().text(), QStringLiteral("Reconnecting..."));

    // The mouse cannot move the bar either.
    p.dragBar(60);
    QCOMPARE(p.shownBar(), Place(600, 660));
    QVERIFY(!p.view().editInProgress());
    QCOMPARE(p.session().undoStack().count(), 0);
    QCOMPARE(p.f.boxes.texts(), QStringList());

    p.window().planWatcher()->setPollInterval(kPollMs);
    QVERIFY(p.server.start());
    QTRY_VERIFY_WITH_TIMEOUT(p.session().editable(), kWaitMs);
    QCOMPARE(p.storedBar(), Place(600, 660));
    QVERIFY(!p.view().ViewFlagB());

    // Back: the same drag is stored.
    p.dragBar(60);
    QCOMPARE(p.f.boxes.texts(), QStringList());
    QCOMPARE(p.session().undoStack().count(), 1);
    const Place stored = p.storedBar();
    QVERIFY(stored.first > 600);
    QCOMPARE(stored.second - stored.first, 60);
    QCOMPARE(p.shownBar(), stored);
}

QTEST_MAIN(TestAppOutage)
#include "tst_app_outage.moc"
