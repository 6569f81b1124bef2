// The View menu (zoom and Go to Now, from the menu and by key wherever the
// focus is) and the status bar that says which plan is open.

#include "app/frmmain.h"
#include "app/planstatus.h"
#include "db/planschema.h"
#include "db/planwatcher.h"
#include "db/schedulestore.h"
#include "mainwindowfixture.h"
#include "orvalis/orvalis.h"
#include "serverlogins.h"
#include "serverplan.h"
#include "session/plansession.h"
#include "texts/daynumbers.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

namespace {

const int kToday = daynumbers::fromDate(QDate(2026, 12, 14));

// The window started and active, so that its shortcuts reach it.
bool startActive(MainWindowFixture &f)
{
    if (!f.start())
        return false;
    f.window->activateWindow();
    return QTest::qWaitForWindowActive(f.window.get());
}

// Where the schedule stands: its zoom and how far it is scrolled across.
QPair<int, int> viewPlace(const Orvalis &view)
{
    return {view.ViewSettingD(), view.horizontalScrollBar()->value()};
}

// The now-line lies in the part of the bar area the user sees.
bool nowLineInView(const Orvalis &view)
{
    const QRect line = view.nowLineRect();
    return !line.isEmpty() && line.left() >= view.labelColumnWidth() &&
           line.right() < view.viewport()->width();
}

} // namespace

class TestAppView : public QObject
{
    Q_OBJECT

private slots:
    void viewMenuComesAfterEdit();
    void zoomFromTheMenuAndByKey_data();
    void zoomFromTheMenuAndByKey();
    void goToNow_data();
    void goToNow();
    void statusBarNamesThePlanFile();
    void statusBarNamesTheServerAndItsConnection();
    void planTextNeverShowsAPassword_data();
    void planTextNeverShowsAPassword();
    void loginOfAGroupSeesThePlanAsItMay_data();
    void loginOfAGroupSeesThePlanAsItMay();
};

void TestAppView::viewMenuComesAfterEdit()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    QStringList menus;
    for (QAction *menu : f.window->menuBar()->actions())
        menus.append(menu->menu()->objectName());
    QCOMPARE(menus, (QStringList{"mnuFile", "mnuEdit", "mnuView", "mnuHelp"}));
    QCOMPARE(f.window->menuBar()->actions().at(2)->text(), QStringLiteral("&View"));

    QStringList items;
    for (QAction *item : f.window->menuBar()->actions().at(2)->menu()->actions()) {
        items.append(item->objectName() + QLatin1Char(' ') + item->text() + QLatin1Char(' ') +
                     QKeySequence::listToString(item->shortcuts()));
    }
    QCOMPARE(items, (QStringList{"mnuZoomIn Zoom In Ctrl++; Ctrl+=", "mnuZoomOut Zoom Out Ctrl+-",
                                 "mnuActualSize Actual Size Ctrl+0", "mnuViewSpace1  ",
                                 "mnuGoToNow Go to Now "}));
    QCOMPARE(f.boxes.count(), 0);
}

void TestAppView::zoomFromTheMenuAndByKey_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("startZoom"); // 0: the start-up zoom
    QTest::addColumn<int>("direction"); // of the zoom reached, from the start-up zoom
    QTest::newRow("Zoom In, Ctrl+plus") << "mnuZoomIn" << int(Qt::Key_Plus) << 0 << 1;
    QTest::newRow("Zoom In, Ctrl+equals") << "mnuZoomIn" << int(Qt::Key_Equal) << 0 << 1;
    QTest::newRow("Zoom Out, Ctrl+minus") << "mnuZoomOut" << int(Qt::Key_Minus) << 0 << -1;
    QTest::newRow("Actual Size after zooming in") << "mnuActualSize" << int(Qt::Key_0) << 300 << 0;
    QTest::newRow("Actual Size after zooming out") << "mnuActualSize" << int(Qt::Key_0) << 50 << 0;
}

// The menu item and its key, pressed in the flight list, do what the
// schedule's own key does when it has the focus.
void TestAppView::zoomFromTheMenuAndByKey()
{
    QFETCH(QString, item);
    QFETCH(int, key);
    QFETCH(int, startZoom);
    QFETCH(int, direction);
    MainWindowFixture f;
    QVERIFY(startActive(f));
    Orvalis &view = f.window->Orvalis1();
    const int home = view.homeZoom();
    const auto startOver = [&] {
        view.setViewSettingD(startZoom ? startZoom : home);
        QCoreApplication::processEvents(); // the scroll range follows the zoom
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
    };

    startOver();
    f.window->menuItem(item)->trigger();
    const QPair<int, int> fromMenu = viewPlace(view);

    startOver();
    QListWidget &list = f.window->listFlights();
    list.setFocus();
    QTest::keyClick(&list, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), &list);
    const QPair<int, int> byKeyInList = viewPlace(view);

    startOver();
    view.setFocus();
    QTest::keyClick(&view, Qt::Key(key), Qt::ControlModifier);
    const QPair<int, int> byKeyInSchedule = viewPlace(view);

    QCOMPARE(fromMenu, byKeyInSchedule);
    QCOMPARE(byKeyInList, byKeyInSchedule);
    const int zoom = fromMenu.first;
    QCOMPARE(zoom > home ? 1 : zoom < home ? -1 : 0, direction);
    QCOMPARE(f.boxes.count(), 0);
}

void TestAppView::goToNow_data()
{
    QTest::addColumn<int>("shownIndex"); // the day list's entry shown before
    QTest::addColumn<QTime>("now");
    QTest::addColumn<int>("todayFromFirst"); // days after the first listed day
    QTest::addColumn<bool>("todayShown");
    QTest::newRow("today shown, the evening scrolled out of view")
        << 0 << QTime(21, 30) << 0 << true;
    QTest::newRow("another day shown, the morning") << 4 << QTime(7, 15) << 0 << true;
    QTest::newRow("today is a later day of the list") << 0 << QTime(20, 0) << 2 << true;
    QTest::newRow("today is not in the day list") << 3 << QTime(12, 0) << 30 << false;
}

void TestAppView::goToNow()
{
    QFETCH(int, shownIndex);
    QFETCH(QTime, now);
    QFETCH(int, todayFromFirst);
    QFETCH(bool, todayShown);
    MainWindowFixture f;
    f.clock.setTime(now);
    QVERIFY(startActive(f));
    frmMain &w = *f.window;
    Orvalis &view = w.Orvalis1();
    // Wide hours: most of the day lies outside the view.
    view.setViewSettingD(400);
    w.cbScheduleDate().setCurrentIndex(shownIndex);
    QCOMPARE(w.shownDay(), kToday + shownIndex);
    f.clock.setToday(QDate(2026, 12, 14).addDays(todayFromFirst));
    view.refreshNow();
    QVERIFY(!nowLineInView(view));
    const int across = view.horizontalScrollBar()->value();

    w.menuItem(QStringLiteral("mnuGoToNow"))->trigger();
    if (todayShown) {
        QCOMPARE(w.shownDay(), kToday + todayFromFirst);
        QCOMPARE(w.cbScheduleDate().currentData().toInt(), kToday + todayFromFirst);
        QVERIFY(nowLineInView(view));
    } else {
        QCOMPARE(w.shownDay(), kToday + shownIndex);
        QCOMPARE(w.cbScheduleDate().currentIndex(), shownIndex);
        QCOMPARE(view.horizontalScrollBar()->value(), across);
    }
    QCOMPARE(f.boxes.count(), 0);
}

void TestAppView::statusBarNamesThePlanFile()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    QStatusBar *bar = f.window->findChild<QStatusBar *>(QStringLiteral("statusPlan"));
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    auto *plan = bar->findChild<QLabel *>(QStringLiteral("lblPlan"));
    auto *connection = bar->findChild<QLabel *>(QStringLiteral("lblConnection"));
    QVERIFY(plan && connection);
    QCOMPARE(plan->text(), QStringLiteral("Plan file: ") + QDir::toNativeSeparators(f.db.target()));
    QCOMPARE(QFileInfo(f.db.target()).canonicalFilePath(),
             QFileInfo(f.folder.databasePath()).canonicalFilePath());
    QVERIFY(plan->isVisible());
    QVERIFY(!connection->isVisible()); // a file has no connection to lose
    // The status bar takes nothing from the schedule: its bottom edge stays
    // in the window.
    const Orvalis &view = f.window->Orvalis1();
    QVERIFY(view.mapTo(f.window.get(), QPoint(0, view.height())).y() <= bar->geometry().top());
    QCOMPARE(f.boxes.count(), 0);
}

void TestAppView::statusBarNamesTheServerAndItsConnection()
{
    if (!ServerPlan::serverAvailable())
        QSKIP("no test server was started (run under pg_virtualenv)");
    ServerPlan server;
    QVERIFY(server.isReady());
    {
        // Laid out, as veldor-admin init leaves it.
        Database admin;
        QVERIFY(admin.open(server.uri()));
        QVERIFY(planschema::create(admin));
    }
    MainWindowFixture f;
    f.serverUri = server.uri();
    QVERIFY(f.start());
    QVERIFY2(f.endRequests.isEmpty(), qPrintable(f.boxes.texts().join(QLatin1Char('|'))));
    // A new plan holds no flights: the first day says so as it is shown.
    QCOMPARE(f.boxes.texts(),
             QStringList{QStringLiteral("There were no unscheduled flights found for ") +
                         daynumbers::dayText(f.window->FirstListDay())});
    const PlanStatus &status = f.window->planStatus();
    QCOMPARE(status.labelPlan().text(), QStringLiteral("Plan on server: ") + server.uri());
    QVERIFY(status.labelConnection().isVisible());
    QCOMPARE(status.labelConnection().text(), QStringLiteral("Connected"));

    // The server ends the connection; the next statement meets the loss and
    // the watcher's next look reports it, then brings the connection back.
    PlanWatcher &watcher = *f.window->planWatcher();
    QStringList shown;
    connect(&watcher, &PlanWatcher::connectedChanged, this,
            [&] { shown.append(status.labelConnection().text()); });
    QVERIFY(server.run(
        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                       "current_database() AND pid <> pg_backend_pid()")));
    QList<Flight> flights;
    QVERIFY(!f.window->session().store().unscheduledFlights(kToday, flights));
    watcher.poll();
    QCOMPARE(shown, (QStringList{"Reconnecting...", "Connected"}));
    QVERIFY(watcher.connected());
}

void TestAppView::planTextNeverShowsAPassword_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("shown");
    QTest::newRow("file") << "/plans/VELDORData.mdb"
                          << "Plan file: " + QDir::toNativeSeparators("/plans/VELDORData.mdb");
    QTest::newRow("server") << "postgresql://planner@dbhost:5432/gates"
                            << "Plan on server: postgresql://planner@dbhost:5432/gates";
    QTest::newRow("password in the address") << "postgresql://planner:SECRET@dbhost/gates"
                                             << "Plan on server: postgresql://planner@dbhost/gates";
    QTest::newRow("password as a setting")
        << "postgres://planner@dbhost/gates?sslmode=require&password=SECRET"
        << "Plan on server: postgres://planner@dbhost/gates?sslmode=require";
}

void TestAppView::planTextNeverShowsAPassword()
{
    QFETCH(QString, target);
    QFETCH(QString, shown);
    QCOMPARE(PlanStatus::planText(target), shown);
}

void TestAppView::loginOfAGroupSeesThePlanAsItMay_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("editable");
    QTest::newRow("viewer") << "viewers" << false;
    QTest::newRow("planner") << "planners" << true;
}

// A viewer's login shows the plan read-only, said once in the status bar,
// with every command that would change it off; a planner's may change it.
void TestAppView::loginOfAGroupSeesThePlanAsItMay()
{
    QFETCH(QString, group);
    QFETCH(bool, editable);
    if (!ServerPlan::serverAvailable())
        QSKIP("no test server was started (run under pg_virtualenv)");
    ServerLogins logins; // dropped after the plan
    ServerPlan server;
    QVERIFY(server.isReady());
    logins.setPlan(server.name());
    const QString login = logins.make(QStringLiteral("someone"));
    QVERIFY(!login.isEmpty());
    {
        Database owner;
        QVERIFY(owner.open(server.uri()));
        QVERIFY(planschema::create(owner) && planschema::setUpAccess(owner));
        QVERIFY(ServerLogins::runQuoted(owner,
                                        QStringLiteral("SELECT format('GRANT %I TO %I', "
                                                       "?::text, ?::text)"),
                                        {server.name() + u'_' + group, login}));
    }
    MainWindowFixture f;
    f.serverUri = ServerLogins::uri(login, server.name());
    QVERIFY(f.start());
    QVERIFY2(f.endRequests.isEmpty(), qPrintable(f.boxes.texts().join(QLatin1Char('|'))));
    frmMain &w = *f.window;
    QCOMPARE(w.session().editable(), editable);
    for (const char *name : {"mnuFlights", "mnuScheduleEdit", "mnuScheduleErase"})
        QCOMPARE(w.menuItem(QLatin1String(name))->isEnabled(), editable);
    QCOMPARE(w.Orvalis1().ViewFlagB(), !editable);
    const QLabel &note = w.planStatus().labelReadOnly();
    QCOMPARE(note.isVisible(), !editable);
    if (!editable)
        QVERIFY(note.text().startsWith(QLatin1String("Read-only")));
    // What the window would ask for is refused quietly all the same.
    const EditOutcome added = w.session().addFlight(Flight{.description = QStringLiteral("ZZ 1"),
                                                           .gateInDay = w.FirstListDay(),
                                                           .gateInTime = 600,
                                                           .gateOutDay = w.FirstListDay(),
                                                           .gateOutTime = 660});
    QCOMPARE(added.done(), editable);
    QCOMPARE(added.quiet(), !editable);
}

QTEST_MAIN(TestAppView)
#include "tst_app_view.moc"
