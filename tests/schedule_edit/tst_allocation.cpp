/*
 * Tests how the unscheduled flights of a day are given gates: the dialog that proposes bars, the
 * ghost bars the schedule shows for them, and the plans made ahead in the background. The window
 * tests open the dialog through allocateWith(), which returns once it has closed, so whatever
 * belongs to the open dialog is copied out inside the callback. What was shown is then compared
 * with the stored tables or with a plan computed afresh from storedDay(). The last two tests need
 * no window and hand AllocationAhead a planning function of their own, to see how its plans end.
 */
#include "db/allocationday.h"
#include "mainwindowfixture.h"
#include "modaldriver.h"
#include "orvalis/orvalis.h"
#include "schedule_edit/allocationahead.h"
#include "schedule_edit/allocationdialog.h"
#include "session/plansession.h"
#include "texts/daynumbers.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QtTest>
#include <atomic>

namespace {

// The day as the number the date columns hold, so it can go straight into a query.
const int kToday = daynumbers::fromDate(QDate(2026, 12, 14));

int storedCount(const MainWindowFixture &f, const char *sql)
{
    return f.folder.scalar(QString::fromLatin1(sql)).toInt();
}

int barsShown(const Orvalis &view)
{
    int bars = 0;
    for (int row = 0; row < view.itemCount(); ++row)
        bars += view.timeBarCount(row);
    return bars;
}

// Opens the dialog from the Edit menu and hands it to act while it is open.
void allocateWith(MainWindowFixture &f, std::function<void(AllocationDialog &)> act)
{
    // The driver must exist before the menu item is triggered, since trigger() comes back only
    // after the modal dialog has closed. Any other dialog is rejected so that the test cannot hang
    // on it.
    ModalDriver driver([&](QDialog &dialog, int) {
        if (auto *allocation = qobject_cast<AllocationDialog *>(&dialog))
            act(*allocation);
        else
            dialog.reject();
    });
    f.window->menuItem(QStringLiteral("mnuAllocate"))->trigger();
    // Fails the test when no dialog came up at all; without it, a callback that never ran would
    // leave its checks silently undone. The failure returns from this helper only.
    QVERIFY(driver.opened());
}

// The placements one by one, comparable and readable when they differ.
QStringList placementsOf(const AllocationPlan &plan)
{
    // Texts such as "12@3 430-490" let QCOMPARE name the first placement that differs. The order
    // of the plan is kept, so two plans are equal only if they also list their placements alike.
    QStringList placed;
    for (const Placement &p : plan.placements)
        placed.append(
            QStringLiteral("%1@%2 %3-%4").arg(p.flightId).arg(p.gateId).arg(p.start).arg(p.end));
    return placed;
}

// The shown day as the dialog reads it when it opens.
AllocationInput storedDay(MainWindowFixture &f)
{
    // Reads through a store of its own on the window's connection, so changes another program made
    // since the day was shown are seen. A failed read gives an input without flights.
    ScheduleStore store(f.db);
    AllocationDay day;
    if (!readAllocationDay(store, f.window->shownDay(), day))
        return {};
    // The gap is part of the input, so it must be the one the dialog opens with; otherwise the
    // plan computed here would answer another question than the one shown.
    day.input.gapMinutes = AllocationDialog::kOpeningGap;
    return day.input;
}

// The planner opens the Edit menu, as before choosing Allocate.
void openEditMenu(MainWindowFixture &f)
{
    // Edit is the second menu of the bar. popup() announces the menu as a click would but returns
    // at once, where exec() would wait for a choice.
    QMenu *edit = f.window->menuBar()->actions().at(1)->menu();
    edit->popup(f.window->mapToGlobal(QPoint(0, 0)));
    edit->hide();
}

// What the dialog proposes when opened, and how many ghosts the schedule
// shows for it; the dialog is cancelled.
std::pair<QStringList, int> proposalShown(MainWindowFixture &f)
{
    std::pair<QStringList, int> shown;
    // Plan and ghosts are both read before Cancel is clicked, as the ghosts are gone once the
    // dialog has closed.
    allocateWith(f, [&](AllocationDialog &dialog) {
        shown = {placementsOf(dialog.plan()), int(f.window->Orvalis1().ghostBars().size())};
        QTest::mouseClick(&dialog.cmdCancel(), Qt::LeftButton);
    });
    return shown;
}

} // namespace

// Qt Test runs the private slots in this order and calls a slot ending in _data first to supply
// the rows of its test. Each window test starts a fixture of its own, so what one stores does not
// reach the next.
class TestAllocation : public QObject
{
    Q_OBJECT

private slots:
    void menuItemFollowsTheList();
    void cancelShowsTheProposalAndStoresNothing();
    void proposedBarsAreListed();
    void dialogStandsBesideTheSchedule_data();
    void dialogStandsBesideTheSchedule();
    void applyStoresEveryBarAndReloads();
    void applyRefusedWhenAnotherProgramPlacedAFlight();
    void planMadeAheadIsShown_data();
    void planMadeAheadIsShown();
    void planMadeAheadOfAnotherDayIsNotShown_data();
    void planMadeAheadOfAnotherDayIsNotShown();
    void plansStillBeingMadeEndWithTheirOwner();
    void plansNoLongerWantedAreToldToStop();
};

void TestAllocation::menuItemFollowsTheList()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    QAction *allocate = f.window->menuItem(QStringLiteral("mnuAllocate"));
    QVERIFY(allocate);
    QCOMPARE(allocate->text(), QStringLiteral("Allocate Unscheduled Flights..."));
    QVERIFY(f.window->listFlights().count() > 0);
    QVERIFY(allocate->isEnabled());
    // After a separator of its own, followed by the gates' own group.
    const QList<QAction *> edit = f.window->menuBar()->actions().at(1)->menu()->actions();
    const qsizetype at = edit.indexOf(allocate);
    // indexOf() gives -1 for an action that is not in the menu; a position above 0 also makes the
    // look at the entry before it valid.
    QVERIFY(at > 0);
    QVERIFY(edit.at(at - 1)->isSeparator());
    QVERIFY(edit.at(at + 1)->isSeparator());
    QCOMPARE(edit.at(at + 2), f.window->menuItem(QStringLiteral("mnuGates")));
    f.window->showDay(kToday + 8); // a day without unscheduled flights
    QCOMPARE(f.window->listFlights().count(), 0);
    QVERIFY(!allocate->isEnabled());
}

void TestAllocation::cancelShowsTheProposalAndStoresNothing()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    const int listed = f.window->listFlights().count();
    const int bars = storedCount(f, "SELECT COUNT(*) FROM TimeBars");
    // These locals carry the values out of the callback, since the dialog is closed when
    // allocateWith() returns.
    int ghostsWhileOpen = 0;
    QString summary;
    int ghostsWithGap = 0;
    allocateWith(f, [&](AllocationDialog &dialog) {
        ghostsWhileOpen = int(f.window->Orvalis1().ghostBars().size());
        summary = dialog.labelSummary().text();
        // A turnaround of two hours leaves fewer places.
        dialog.spinGap().setFocus();
        // Ctrl+A selects the old value, so the typed digits replace it instead of being added to
        // it.
        QTest::keyClick(&dialog.spinGap(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&dialog.spinGap(), QStringLiteral("120"));
        QCOMPARE(dialog.spinGap().value(), 120);
        ghostsWithGap = int(f.window->Orvalis1().ghostBars().size());
        // Each listed flight is either a ghost on the schedule or a line among the unplaced: with
        // 7 listed and 5 ghosts, 2 lines must remain.
        QCOMPARE(dialog.listUnplaced().count(), listed - ghostsWithGap);
        QTest::mouseClick(&dialog.cmdCancel(), Qt::LeftButton);
    });
    QCOMPARE(ghostsWhileOpen, listed); // the sample's flights all fit
    // One arg() call fills every %1, so with 7 flights the text reads "7 of 7 flights would be
    // placed; no plan can place more than 7."
    QCOMPARE(summary, QStringLiteral("%1 of %1 flights would be placed; no plan can place more "
                                     "than %1.")
                          .arg(listed));
    QVERIFY(ghostsWithGap <= ghostsWhileOpen);
    QVERIFY(f.window->Orvalis1().ghostBars().isEmpty());
    QCOMPARE(storedCount(f, "SELECT COUNT(*) FROM TimeBars"), bars);
    QCOMPARE(f.window->listFlights().count(), listed);
    QCOMPARE(f.boxes.count(), 0);
}

void TestAllocation::proposedBarsAreListed()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    QStringList opening;
    QStringList withGap;
    // Starts at -1, a size no list can have, so the last comparison fails if the callback never
    // ran.
    int ghostsWithGap = -1;
    allocateWith(f, [&](AllocationDialog &dialog) {
        QCOMPARE(dialog.listProposed().objectName(), QStringLiteral("listProposed"));
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("labelProposed"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("&Proposed bars:"));
        // The buddy is what makes the label's "&P" shortcut put the focus on the list.
        QCOMPARE(label->buddy(), &dialog.listProposed());
        for (int i = 0; i < dialog.listProposed().count(); ++i)
            opening.append(dialog.listProposed().item(i)->text());
        // The list follows the proposal.
        dialog.spinGap().setValue(120);
        for (int i = 0; i < dialog.listProposed().count(); ++i)
            withGap.append(dialog.listProposed().item(i)->text());
        ghostsWithGap = int(f.window->Orvalis1().ghostBars().size());
        QTest::mouseClick(&dialog.cmdCancel(), Qt::LeftButton);
    });
    // The sample's day: every unscheduled flight, by start, on the 12-hour clock.
    const QString dash(QChar(0x2013));
    // Times are minutes of the day on the 12-hour clock: 430 is 07:10a, and 735 is 12:15p because
    // the hour after noon is written as 12. An en dash joins the two times.
    QCOMPARE(opening,
             (QStringList{
                 QStringLiteral("AF 4804   A03   07:10a") + dash + QStringLiteral("08:10a"),
                 QStringLiteral("BA 7791   I14   11:30a") + dash + QStringLiteral("12:15p"),
                 QStringLiteral("IB 3443   I11   12:25p") + dash + QStringLiteral("01:05p"),
                 QStringLiteral("LH 6483   I11   02:35p") + dash + QStringLiteral("03:35p"),
                 QStringLiteral("OS 8000   B02   03:05p") + dash + QStringLiteral("03:50p"),
                 QStringLiteral("OS 1005   I12   04:30p") + dash + QStringLiteral("05:00p"),
                 QStringLiteral("TP 3507   I11   06:55p") + dash + QStringLiteral("07:55p"),
             }));
    QCOMPARE(withGap.size(), ghostsWithGap);
    QCOMPARE(f.boxes.count(), 0);
}

void TestAllocation::dialogStandsBesideTheSchedule_data()
{
    // The offscreen screen is 800 by 800 pixels.
    QTest::addColumn<QRect>("window"); // the main window's place on the screen
    QTest::addColumn<bool>("room");    // the screen has room beside the bars area
    QTest::addColumn<bool>("labels");  // and beside the gates' labels too
    // The window ends at x 700, which leaves 100 pixels at its right and 240 below it.
    QTest::newRow("at the screen's left") << QRect(0, 0, 700, 560) << true << true;
    QTest::newRow("at the screen's right") << QRect(300, 0, 500, 560) << true << true;
    // The window is 260 pixels high, so 540 of the screen's 800 stay free below it, while its left
    // 300 pixels are off the screen.
    QTest::newRow("list off the screen, room below") << QRect(-300, 0, 1100, 260) << true << true;
    // The window fills the screen from x -120 to 800 over the full height, so the only place clear
    // of the bars is over what is still visible of the label column.
    QTest::newRow("labels at the screen's left edge") << QRect(-120, 0, 920, 800) << true << false;
    // The window reaches from x -300 to 800 over the full height, which leaves no free strip; the
    // dialog has to cover bars.
    QTest::newRow("bars across the whole screen") << QRect(-300, 0, 1100, 800) << false << false;
}

void TestAllocation::dialogStandsBesideTheSchedule()
{
    QFETCH(QRect, window);
    QFETCH(bool, room);
    QFETCH(bool, labels);
    MainWindowFixture f;
    // The size is set before start(), which opens the window; the position follows once the window
    // exists.
    f.windowSize = window.size();
    QVERIFY(f.start());
    f.window->move(window.topLeft());
    const Orvalis &view = f.window->Orvalis1();
    const QWidget *viewport = view.viewport();
    // The dialog's frame is in screen coordinates, so the viewport's corners are mapped to them as
    // well before any rectangles are compared.
    const QRect rows(viewport->mapToGlobal(QPoint(0, 0)),
                     viewport->mapToGlobal(viewport->rect().bottomRight()));
    // Without the label column at the left, what remains is the area where bars are drawn.
    const QRect bars = rows.adjusted(view.labelColumnWidth(), 0, 0, 0);
    const QRect screen = f.window->screen()->availableGeometry();
    QRect dialogRect;
    allocateWith(f, [&](AllocationDialog &dialog) {
        // frameGeometry() includes the window frame, so the title bar too has to fit on the screen
        // and stay off the bars.
        dialogRect = dialog.frameGeometry();
        QTest::mouseClick(&dialog.cmdCancel(), Qt::LeftButton);
    });
    // Always wholly on the screen; clear of the bars where there is room,
    // else at an edge of the screen.
    QVERIFY(screen.contains(dialogRect));
    if (room) {
        QVERIFY(!dialogRect.intersects(bars));
        // Only the part of the rows on the screen counts. Where there is no room beside the
        // labels, the dialog must overlap them, and the check demands that overlap.
        QCOMPARE(dialogRect.intersects(rows & screen), !labels);
    } else {
        // With no clear place left, touching one edge is enough; which edge it is stays open.
        QVERIFY(dialogRect.left() == screen.left() || dialogRect.right() == screen.right() ||
                dialogRect.top() == screen.top() || dialogRect.bottom() == screen.bottom());
    }
}

void TestAllocation::applyStoresEveryBarAndReloads()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    const int listed = f.window->listFlights().count();
    const int shown = barsShown(f.window->Orvalis1());
    // The dialog takes its proposal off the schedule as it closes, before
    // the window shows the day again.
    int ghostsWhenReloaded = -1;
    // Connected after start(), so the first showing of the day is not recorded. The value stays -1
    // if Apply does not show the day again, and the check for 0 then fails.
    connect(&f.window->session(), &PlanSession::dayShown, this,
            [&] { ghostsWhenReloaded = int(f.window->Orvalis1().ghostBars().size()); });
    allocateWith(f, [&](AllocationDialog &dialog) {
        QTest::mouseClick(&dialog.cmdApply(), Qt::LeftButton);
    });
    QCOMPARE(ghostsWhenReloaded, 0);
    QVERIFY(f.window->Orvalis1().ghostBars().isEmpty());
    // One new bar for each flight that was listed, and none of the earlier bars lost.
    QCOMPARE(barsShown(f.window->Orvalis1()), shown + listed);
    QCOMPARE(f.window->listFlights().count(), 0);
    // Every flight of the day links to a bar that links back to it.
    QCOMPARE(f.folder
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM Flights WHERE FlightTimebarID = 0 "
                                        "AND FlightGateInDate = %1")
                             .arg(kToday))
                 .toInt(),
             0);
    QCOMPARE(storedCount(f, "SELECT COUNT(*) FROM Flights f JOIN TimeBars t "
                            "ON t.TimeBarID = f.FlightTimebarID WHERE t.FlightID <> f.FlightID"),
             0);
    // The day now has no unscheduled flight, as the user just made it: the
    // list says nothing of it.
    QCOMPARE(f.boxes.texts(), QStringList());
}

void TestAllocation::applyRefusedWhenAnotherProgramPlacedAFlight()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    const int bars = storedCount(f, "SELECT COUNT(*) FROM TimeBars");
    const int listed = f.window->listFlights().count();
    // The proposal nothing stored is not drawn behind the refusal.
    QList<int> ghostsWhenTold;
    // Counts the ghosts at the moment a message box appears, which could not be told afterwards.
    // One entry per box means the list {0} also proves that there was a single box.
    f.boxes.onShow = [&](const ScriptedMessageBoxes::Box &) {
        ghostsWhenTold.append(int(f.window->Orvalis1().ghostBars().size()));
    };
    allocateWith(f, [&](AllocationDialog &dialog) {
        // Meanwhile another program gives one of the flights other times.
        const int flightId = dialog.plan().placements.first().flightId;
        // The change comes while the dialog is open, after its proposal was made. The flight now
        // leaves 5 minutes later than the proposal assumes, so Apply must refuse the whole
        // proposal, not just this flight.
        QVERIFY(f.folder.runSql(QStringLiteral("UPDATE Flights SET FlightGateOutTime = "
                                               "FlightGateOutTime + 5 WHERE FlightID = %1;")
                                    .arg(flightId)));
        QTest::mouseClick(&dialog.cmdApply(), Qt::LeftButton);
    });
    QCOMPARE(f.boxes.count(), 1);
    QVERIFY2(f.boxes.texts().first().startsWith(QStringLiteral("The proposal was not stored")),
             qPrintable(f.boxes.texts().first()));
    QCOMPARE(ghostsWhenTold, QList<int>{0});
    QCOMPARE(storedCount(f, "SELECT COUNT(*) FROM TimeBars"), bars); // nothing half-written
    QCOMPARE(f.window->listFlights().count(), listed);
    QVERIFY(f.window->Orvalis1().ghostBars().isEmpty());
}

void TestAllocation::planMadeAheadIsShown_data()
{
    // A plan ahead can be started in two ways, by the window's timer or by opening the Edit menu;
    // the flag chooses which one the test relies on.
    QTest::addColumn<bool>("openMenu");
    QTest::newRow("a moment after the day was shown") << false;
    QTest::newRow("when the Edit menu opened") << true;
}

void TestAllocation::planMadeAheadIsShown()
{
    QFETCH(bool, openMenu);
    MainWindowFixture f;
    QVERIFY(f.start());
    AllocationAhead &ahead = f.window->allocationAhead();
    const AllocationInput day = storedDay(f);
    // Guards against a failed read in storedDay(), whose empty input would make the later
    // comparisons meaningless.
    QVERIFY(!day.flights.isEmpty());
    if (openMenu)
        openEditMenu(f);
    else // the window's own timer, however slow the machine
        QTRY_VERIFY_WITH_TIMEOUT(ahead.holds(day), 30000);
    // In the menu case nothing was waited for, so opening the menu must itself have started a plan
    // for this very day.
    QVERIFY(ahead.holds(day));
    ahead.waitForPlan();
    const auto [shown, ghosts] = proposalShown(f);
    // The count shows that the dialog took the plan made ahead instead of computing one. The next
    // check then compares it with a plan computed here, which must come out the same for the same
    // input.
    QCOMPARE(ahead.handedOut(), 1);
    QCOMPARE(shown, placementsOf(GateAllocator::allocate(day)));
    QCOMPARE(ghosts, int(shown.size()));
    QCOMPARE(f.boxes.count(), 0);
}

void TestAllocation::planMadeAheadOfAnotherDayIsNotShown_data()
{
    // Each change is made where the plan made ahead proposes its first bar,
    // so that plan no longer fits the day.
    QTest::addColumn<QString>("change");
    // The bar with the lowest id among those that start and end on this day is moved onto the
    // first proposed place, so the day's flights stay the same and only the room for them changes.
    QTest::newRow("another program moved a bar there")
        << QStringLiteral("UPDATE TimeBars SET GateID = :gate, TimebarStartTime = :start, "
                          "TimebarEndTime = :end WHERE TimeBarID = (SELECT MIN(TimeBarID) FROM "
                          "TimeBars WHERE TimeBarStartDate = :day AND TimebarEndDate = :day);");
    // last_insert_rowid() links the flight to the bar inserted just before it, so the two
    // statements must keep this order. The flight thereby drops out of the unscheduled ones.
    QTest::newRow("another program placed the flight there")
        << QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                          "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                          "VALUES (:flight, :gate, :day, :start, :day, :end);"
                          "UPDATE Flights SET FlightTimebarID = last_insert_rowid() "
                          "WHERE FlightID = :flight;");
}

void TestAllocation::planMadeAheadOfAnotherDayIsNotShown()
{
    QFETCH(QString, change);
    MainWindowFixture f;
    QVERIFY(f.start());
    AllocationAhead &ahead = f.window->allocationAhead();
    openEditMenu(f);
    ahead.waitForPlan();
    // Computed before the change, as a stand-alone copy of what the plan made ahead proposes; it
    // also tells where to put the change.
    const AllocationPlan madeAhead = GateAllocator::allocate(storedDay(f));
    QVERIFY(ahead.holds(storedDay(f)));
    QVERIFY(!madeAhead.placements.isEmpty());
    const Placement &first = madeAhead.placements.first();
    // The values are put in as plain text. No placeholder is the beginning of another, so the
    // order of the replacements does not matter.
    change.replace(QStringLiteral(":flight"), QString::number(first.flightId))
        .replace(QStringLiteral(":gate"), QString::number(first.gateId))
        .replace(QStringLiteral(":start"), QString::number(first.start))
        .replace(QStringLiteral(":end"), QString::number(first.end))
        .replace(QStringLiteral(":day"), QString::number(f.window->shownDay()));
    QVERIFY(f.folder.runSql(change));
    const AllocationPlan fresh = GateAllocator::allocate(storedDay(f));
    // Makes sure the change really leads to another plan; if both were alike, the dialog could
    // show the outdated one unnoticed.
    QVERIFY(placementsOf(fresh) != placementsOf(madeAhead));
    const auto [shown, ghosts] = proposalShown(f);
    // The plan made ahead was not handed out, so the dialog must have planned the day as it is
    // now.
    QCOMPARE(ahead.handedOut(), 0);
    QCOMPARE(shown, placementsOf(fresh));
    QCOMPARE(ghosts, int(shown.size()));
    QCOMPARE(f.boxes.count(), 0);
}

void TestAllocation::plansStillBeingMadeEndWithTheirOwner()
{
    // A day big enough to take a while to plan, and the same day with a
    // gap: the second replaces the first while both are being made.
    AllocationInput day;
    day.day = kToday;
    for (int gate = 1; gate <= 150; ++gate)
        day.rows.append({gate, false});
    for (int flight = 1; flight <= 1500; ++flight) {
        // Spreads the arrivals over the day: flight 36 gives 1332 % 1300 = 32 and leaves at 32 +
        // 40 + 36 = 108. The latest possible departure is 1299 + 40 + 89 = 1428, still before
        // midnight at 1440.
        const int arrival = (flight * 37) % 1300;
        day.flights.append({flight, QStringLiteral("F%1").arg(flight), kToday, arrival, kToday,
                            arrival + 40 + flight % 90});
    }
    AllocationInput withGap = day;
    withGap.gapMinutes = 15;
    static std::atomic<int> made;
    made = 0;
    {
        AllocationAhead ahead([](const AllocationInput &input, const std::atomic<bool> *stop) {
            // The stop flag is passed on, so a plan no longer wanted can end early. The counter
            // goes up either way: it counts calls that came to their end, not complete plans.
            AllocationPlan plan = GateAllocator::allocate(input, stop);
            ++made;
            return plan;
        });
        ahead.start(day);
        ahead.start(withGap);
    }
    // Read right after the owner is gone. It can be relied on to be 2 only if the destructor waits
    // for both plans, the replaced one included; a plan still running then would use an owner that
    // no longer exists.
    QCOMPARE(made.load(), 2);
}

void TestAllocation::plansNoLongerWantedAreToldToStop()
{
    // Each plan waits for its stop: the one replaced by a new input, and the
    // one still being made when its owner goes.
    static std::atomic<int> stopped;
    // Being static, the counter outlives a run of the test and must be set back. It is atomic
    // because the two plans may add to it from different threads.
    stopped = 0;
    {
        AllocationAhead ahead([](const AllocationInput &, const std::atomic<bool> *stop) {
            QElapsedTimer waited;
            waited.start();
            // The limit of 10 seconds turns a stop that never comes into a failed count instead of
            // a test that hangs.
            while (!stop->load() && waited.elapsed() < 10000)
                QThread::msleep(1);
            if (stop->load())
                ++stopped;
            return AllocationPlan();
        });
        // A day without flights will do, as the planning function above ignores its input. Only
        // the gap differs, 15 minutes in the second, which is enough to make it a new input that
        // replaces the first.
        AllocationInput day;
        day.day = kToday;
        AllocationInput withGap = day;
        withGap.gapMinutes = 15;
        ahead.start(day);
        ahead.start(withGap);
    }
    // One stop comes from the second start(), the other from the end of the scope.
    QCOMPARE(stopped.load(), 2);
}

QTEST_MAIN(TestAllocation)
#include "tst_allocation.moc"
