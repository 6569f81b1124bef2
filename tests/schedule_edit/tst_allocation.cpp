#include "mainwindowfixture.h"
#include "modaldriver.h"
#include "orvalis/orvalis.h"
#include "schedule_edit/allocationdialog.h"
#include "texts/daynumbers.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {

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
    ModalDriver driver([&](QDialog &dialog, int) {
        if (auto *allocation = qobject_cast<AllocationDialog *>(&dialog))
            act(*allocation);
        else
            dialog.reject();
    });
    f.window->menuItem(QStringLiteral("mnuAllocate"))->trigger();
    QVERIFY(driver.opened());
}

} // namespace

class TestAllocation : public QObject
{
    Q_OBJECT

private slots:
    void menuItemFollowsTheList();
    void cancelShowsTheProposalAndStoresNothing();
    void applyStoresEveryBarAndReloads();
    void applyRefusedWhenAnotherProgramPlacedAFlight();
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
    // The last item of the Edit menu, after a separator of its own.
    const QList<QAction *> edit = f.window->menuBar()->actions().at(1)->menu()->actions();
    QCOMPARE(edit.last(), allocate);
    QVERIFY(edit.at(edit.size() - 2)->isSeparator());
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
    int ghostsWhileOpen = 0;
    QString summary;
    int ghostsWithGap = 0;
    allocateWith(f, [&](AllocationDialog &dialog) {
        ghostsWhileOpen = int(f.window->Orvalis1().ghostBars().size());
        summary = dialog.labelSummary().text();
        // A turnaround of two hours leaves fewer places.
        dialog.spinGap().setFocus();
        QTest::keyClick(&dialog.spinGap(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&dialog.spinGap(), QStringLiteral("120"));
        QCOMPARE(dialog.spinGap().value(), 120);
        ghostsWithGap = int(f.window->Orvalis1().ghostBars().size());
        QCOMPARE(dialog.listUnplaced().count(), listed - ghostsWithGap);
        QTest::mouseClick(&dialog.cmdCancel(), Qt::LeftButton);
    });
    QCOMPARE(ghostsWhileOpen, listed); // the sample's flights all fit
    QCOMPARE(summary, QStringLiteral("%1 of %1 flights would be placed; no plan can place more "
                                     "than %1.")
                          .arg(listed));
    QVERIFY(ghostsWithGap <= ghostsWhileOpen);
    QVERIFY(f.window->Orvalis1().ghostBars().isEmpty());
    QCOMPARE(storedCount(f, "SELECT COUNT(*) FROM TimeBars"), bars);
    QCOMPARE(f.window->listFlights().count(), listed);
    QCOMPARE(f.boxes.count(), 0);
}

void TestAllocation::applyStoresEveryBarAndReloads()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    const int listed = f.window->listFlights().count();
    const int shown = barsShown(f.window->Orvalis1());
    allocateWith(f, [&](AllocationDialog &dialog) {
        QTest::mouseClick(&dialog.cmdApply(), Qt::LeftButton);
    });
    QVERIFY(f.window->Orvalis1().ghostBars().isEmpty());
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
    // The day now has no unscheduled flight: the list says so as it loads.
    QCOMPARE(f.boxes.count(), 1);
}

void TestAllocation::applyRefusedWhenAnotherProgramPlacedAFlight()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    const int bars = storedCount(f, "SELECT COUNT(*) FROM TimeBars");
    const int listed = f.window->listFlights().count();
    allocateWith(f, [&](AllocationDialog &dialog) {
        // Meanwhile another program gives one of the flights other times.
        const int flightId = dialog.plan().placements.first().flightId;
        QVERIFY(f.folder.runSql(QStringLiteral("UPDATE Flights SET FlightGateOutTime = "
                                               "FlightGateOutTime + 5 WHERE FlightID = %1;")
                                    .arg(flightId)));
        QTest::mouseClick(&dialog.cmdApply(), Qt::LeftButton);
    });
    QCOMPARE(f.boxes.count(), 1);
    QVERIFY2(f.boxes.texts().first().startsWith(QStringLiteral("The proposal was not stored")),
             qPrintable(f.boxes.texts().first()));
    QCOMPARE(storedCount(f, "SELECT COUNT(*) FROM TimeBars"), bars); // nothing half-written
    QCOMPARE(f.window->listFlights().count(), listed);
    QVERIFY(f.window->Orvalis1().ghostBars().isEmpty());
}

QTEST_MAIN(TestAllocation)
#include "tst_allocation.moc"
