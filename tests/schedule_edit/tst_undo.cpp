// Undo and redo through the real main window: each kind of stored change
// made with the mouse or a dialog, taken back with Ctrl+Z and made again
// with Ctrl+Y or Ctrl+Shift+Z, the database file read back after each step
// and the screen compared with a fresh load of the same day.

#include "app/frmmain.h"
#include "desktop/twips.h"
#include "flights/flightlist.h"
#include "foreignwritelock.h"
#include "listclick.h"
#include "mainwindowfixture.h"
#include "modaldriver.h"
#include "mousedrag.h"
#include "orvalis/orvalis.h"
#include "schedule_edit/allocationdialog.h"
#include "schedule_edit/frmselectflight.h"
#include "session/historyentry.h"
#include "session/plansession.h"
#include "texts/daynumbers.h"

#include <QAction>
#include <QComboBox>
#include <QDrag>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

namespace {

// The day number the schedule opens on; it is compared with the view's StartDate and put into SQL
// as the date of a bar.
const int kToday = daynumbers::fromDate(QDate(2026, 12, 14));

// Every stored flight and bar, ids included, in one text.
const QString kStored = QStringLiteral(
    "SELECT (SELECT COALESCE(group_concat(r, ';'), '') FROM (SELECT FlightID || ':' || "
    "COALESCE(FlightDescription, '-') || ':' || COALESCE(FlightNotes, '-') || ':' || "
    "FlightGateInDate || ':' || FlightGateInTime || '-' || FlightGateOutTime || ':' || "
    "FlightTimebarID AS r FROM Flights ORDER BY FlightID)) || '|' || "
    "(SELECT COALESCE(group_concat(r, ';'), '') FROM (SELECT TimeBarID || ':' || FlightID || "
    "':' || GateID || ':' || TimeBarStartDate || ':' || TimebarStartTime || '-' || "
    "TimebarEndTime || ':' || TimebarEndDate AS r FROM TimeBars ORDER BY TimeBarID))");

// The main window with two ways to read its state: stored() asks the database, shown() asks the
// widgets. The helpers below make the changes through the mouse, the menu or a dialog. A QVERIFY
// that fails inside one of the void helpers records the failure but returns from the helper only,
// so the test goes on from there.
struct Screen : MainWindowFixture
{
    Screen() { windowSize = QSize(1400, 1000); }

    // Pass false when the test has installed the sample itself and altered it before the window
    // opens. Returns false when the fixture does not start or the window does not become active in
    // time.
    bool start(bool installSample = true)
    {
        if (!MainWindowFixture::start(installSample))
            return false;
        // This runner returns without running the QDrag. A real exec would start its own event
        // loop and wait for a drop that no test makes.
        window->flights().setDragRunner([](QDrag &) {});
        window->activateWindow();
        // The undo and redo shortcuts reach their actions only in an active window, so a window
        // that stays in the background ends the test here.
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        // Messages from starting up are dropped, so the tests count only those that their own
        // steps cause.
        boxes.clear();
        return true;
    }

    Orvalis &view() const { return window->Orvalis1(); }
    QWidget *viewport() const { return view().viewport(); }
    QListWidget &list() const { return window->listFlights(); }
    QAction *item(const char *name) const { return window->menuItem(QLatin1String(name)); }
    // One text for both tables, ordered by id, so two equal texts mean the same rows. KL 3797's
    // bar reads 36:38:2, then the start day, 705-740 and the end day; a flight without notes shows
    // a dash for them.
    QString stored() const { return folder.scalar(kStored).toString(); }

    // Rows with ItemFlagA set are passed over even if their data equals the id. The result is -1
    // for a gate that is not shown; the helpers use it unchecked, so they need a gate that is on
    // the screen.
    int rowOfGate(int gateId) const
    {
        for (int row = 0; row < view().itemCount(); ++row) {
            if (!view().ItemFlagA(row) && view().ItemData(row) == gateId)
                return row;
        }
        return -1;
    }
    // Finds a bar by its exact start, so a caller must give the start it has now: after a move of
    // 60 minutes the bar from 705 is found at 765 and no longer at 705.
    int barAt(int gateId, int start) const
    {
        const int row = rowOfGate(gateId);
        for (int bar = 0; bar < view().timeBarCount(row); ++bar) {
            if (view().BarStartTime(row, bar) == start)
                return bar;
        }
        return -1;
    }
    // A point in viewport coordinates: x from the minute on the first day shown, y from the middle
    // of the gate's row. Both are worked out at each call, so they stay right after the day
    // changes.
    QPoint atGate(int gateId, int minute) const
    {
        return {qRound(view().xForTime(view().StartDate(), minute)),
                view().rowRect(rowOfGate(gateId)).center().y()};
    }
    QRect barRect(int gateId, int start) const
    {
        return view().barRect(rowOfGate(gateId), barAt(gateId, start));
    }

    // What the window shows: the day, every bar with its key and caption,
    // and the list's lines.
    QString shown() const
    {
        // The view's day and the one chosen in the combo box are both written down, so the two
        // drifting apart shows up as a difference.
        QStringList out{QString::number(view().StartDate()),
                        window->cbScheduleDate().currentData().toString()};
        for (int row = 0; row < view().itemCount(); ++row) {
            QStringList bars;
            for (int bar = 0; bar < view().timeBarCount(row); ++bar)
                bars.append(QStringLiteral("%1 %2-%3 %4 [%5]")
                                .arg(view().TimeBarKey(row, bar))
                                .arg(view().BarStartTime(row, bar))
                                .arg(view().BarEndTime(row, bar))
                                .arg(view().TimeBarText(row, bar).simplified(),
                                     view().TimeBarTag(row, bar)));
            // An edited row may hold its bars in another order than a freshly loaded one. Sorting
            // the texts keeps that order out of the comparison, while the order of the list's
            // lines below does count.
            bars.sort();
            out.append(QString::number(view().ItemData(row)) + QLatin1Char(':') +
                       bars.join(QLatin1Char(',')));
        }
        for (int i = 0; i < list().count(); ++i)
            out.append(list().item(i)->text() + list().item(i)->data(Qt::UserRole).toString());
        return out.join(QLatin1Char('\n'));
    }
    // The screen equals what a fresh load of its day shows; a load afresh
    // tells nothing, not even of an empty list.
    bool showsStored()
    {
        // The text has to be taken before reloadDay replaces what is shown. The window stays
        // reloaded afterwards, so a test that goes on from here also shows that the undo and redo
        // steps outlive a reload.
        const QString before = shown();
        const int messages = boxes.count();
        window->reloadDay();
        // Compared by count, since messages from earlier steps may still be waiting for the test
        // to look at them.
        if (boxes.count() != messages) {
            qWarning("a load afresh told: %s", qPrintable(boxes.texts().join(QLatin1Char('|'))));
            return false;
        }
        if (before == shown())
            return true;
        qWarning("shown:\n%s\nstored:\n%s", qPrintable(before), qPrintable(shown()));
        return false;
    }

    // A key pressed in the window, which has the focus back after a dialog.
    void key(int key, Qt::KeyboardModifiers modifiers)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The key goes to the flight list, a child of the window, and Qt's shortcut handling
        // passes it on to the menu action. A disabled action does not react to it.
        QTest::keyClick(&list(), Qt::Key(key), modifiers);
    }
    void undoKey() { key(Qt::Key_Z, Qt::ControlModifier); }
    void redoKey(bool withY)
    {
        withY ? key(Qt::Key_Y, Qt::ControlModifier)
              : key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }

    // The changes the tests make, each as the user makes it.
    void draw(int line)
    {
        // The handler also rejects a dialog that is not the picker; left open, a modal dialog
        // would keep the drag from ever returning.
        ModalDriver driver([line](QDialog &dialog, int) {
            auto *picker = qobject_cast<frmSelectFlight *>(&dialog);
            if (!picker) {
                dialog.reject();
                return;
            }
            clickLine(picker->listFlights(), line);
            QTest::mouseClick(&picker->cmdSelectFlight(), Qt::LeftButton);
        });
        // The place is fixed at 480-540 on gate 2, so a test can draw only once and only while
        // that time is free.
        dragMouse(viewport(), atGate(2, 480), atGate(2, 540));
        QVERIFY(driver.opened());
    }
    void drop(int line, int gateId, int minute)
    {
        // The signal below carries the source list and a position but no flight, so the line to be
        // placed has to be selected first.
        clickLine(list(), line);
        // The drop position is expected relative to the control and in twips, while atGate answers
        // in pixels of the viewport; hence the mapping and the conversion.
        const QPoint onControl = viewport()->mapTo(&view(), atGate(gateId, minute));
        Q_EMIT view().DragDrop(&list(), twips::fromPixels(onControl.x()),
                               twips::fromPixels(onControl.y()));
    }
    // The bar of gate 2 that starts at the minute, moved by the given
    // minutes at its middle, or stretched at its end.
    void move(int start, int minutes, bool byEnd = false)
    {
        // The drag runs from a point on the bar to the x of that point's minute plus the shift.
        // Moving 705-740 by 60 grips it near 722, lets go near 782 and leaves it at 765.
        // Stretching by 30 grips just inside the right edge and lets go at 740 + 30 = 770. The y
        // stays the same, so the bar keeps its gate.
        const QRect r = barRect(2, start);
        const QPoint from = byEnd ? QPoint(r.right() - 1, r.center().y()) : r.center();
        const int minute =
            byEnd ? view().BarEndTime(rowOfGate(2), barAt(2, start)) : view().minuteAt(from.x());
        dragMouse(viewport(), from, QPoint(atGate(2, minute + minutes).x(), from.y()));
    }
    void erase(int gateId, int start)
    {
        // Erasing is a mode of the schedule. It is switched on for one click and back to editing
        // afterwards, because the other helpers draw and drag bars.
        item("mnuScheduleErase")->trigger();
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, barRect(gateId, start).center());
        item("mnuScheduleEdit")->trigger();
    }
    // dayIndex is a position in the dialog's date box: 1 is the sample's first day and 2 the day
    // after, as the steps of manyLevelsAcrossDays show. The times are fixed, so flights added this
    // way differ only in description and day.
    void addFlight(const QString &description, int dayIndex)
    {
        ModalDriver driver([&](QDialog &dialog, int) {
            dialog.findChild<QComboBox *>(QStringLiteral("cbFlightDate"))
                ->setCurrentIndex(dayIndex);
            QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("txtDescription")),
                             description);
            dialog.findChild<QComboBox *>(QStringLiteral("cbArrive"))->setCurrentIndex(100);
            dialog.findChild<QComboBox *>(QStringLiteral("cbDepart"))->setCurrentIndex(160);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cmdSave")),
                              Qt::LeftButton);
        });
        item("mnuFlights")->trigger();
        QVERIFY(driver.opened());
    }
    void deleteFlight(int line)
    {
        clickLine(list(), line);
        item("mnuDeleteFlight")->trigger(); // the confirmation is answered OK
        // The confirmation is checked and cleared here, so that callers can go on to expect no
        // messages at all.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Please Confirm Delete Flight ...")});
        boxes.clear();
    }
};

} // namespace

// Each test builds its own Screen and so begins with an empty history, which the checks on the
// texts of Undo and Redo depend on.
class TestUndo : public QObject
{
    Q_OBJECT

private slots:
    void editMenuEndsWithUndoAndRedo();
    void undoAndRedoEachChange_data();
    void undoAndRedoEachChange();
    void manyLevelsAcrossDays();
    void allocationIsOneStep();
    void redoEmptyingTheListTellsNothing();
    void refusedWhenChangedElsewhere_data();
    void refusedWhenChangedElsewhere();
    void refusedWhileTheFileIsLocked();
    void disabledWhileADrawnBarWaits();
    void undoInTheMiddleOfADrag();
};

void TestUndo::editMenuEndsWithUndoAndRedo()
{
    Screen s;
    QVERIFY(s.start());
    QStringList names;
    // The second menu of the bar. Separators are actions too and have names here, so the list
    // fixes their places as well.
    for (QAction *action : s.window->menuBar()->actions().at(1)->menu()->actions())
        names.append(action->objectName());
    QCOMPARE(names, (QStringList{"mnuScheduleEdit", "mnuScheduleErase", "mnuEditSpace1",
                                 "mnuDeleteFlight", "mnuUndoSpace", "mnuUndo", "mnuRedo",
                                 "mnuEditSpace2", "mnuAllocate", "mnuEditSpace3", "mnuGates"}));
    QAction *undo = s.item("mnuUndo");
    QAction *redo = s.item("mnuRedo");
    QCOMPARE(undo->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z"))});
    // The order matters: Qt shows the first shortcut beside the menu item, and the second works
    // without being shown.
    QCOMPARE(redo->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                                                     QKeySequence(QStringLiteral("Ctrl+Y"))}));
    // Nothing to do yet: both disabled, and their keys do nothing.
    QCOMPARE(undo->text(), QStringLiteral("Undo"));
    QCOMPARE(redo->text(), QStringLiteral("Redo"));
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    const QString stored = s.stored();
    s.undoKey();
    s.redoKey(true);
    QCOMPARE(s.stored(), stored);
    QCOMPARE(s.boxes.count(), 0);

    // A new change empties the redo list.
    s.move(705, 30);
    // The undo puts the bar back at 705, which is why the next move can look for it there again.
    s.undoKey();
    QCOMPARE(redo->text(), QStringLiteral("Redo Move of KL 3797"));
    s.move(705, 60);
    QVERIFY(!redo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("Redo"));
    QCOMPARE(undo->text(), QStringLiteral("Undo Move of KL 3797"));
}

void TestUndo::undoAndRedoEachChange_data()
{
    // The first column selects the helper, the second is the text expected after Undo and Redo,
    // and the third says which of the two redo keys goes first.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("redoWithY");
    // The sample's first day: gate 2 holds KL 3797 (bar 36, 705-740); the
    // list starts with AF 4804 and BA 7791.
    QTest::newRow("drawn and picked") << "draw"
                                      << "Placement of BA 7791" << true;
    QTest::newRow("dropped") << "drop"
                             << "Placement of AF 4804" << false;
    QTest::newRow("moved") << "move"
                           << "Move of KL 3797" << true;
    QTest::newRow("resized") << "resize"
                             << "Resize of KL 3797" << false;
    QTest::newRow("erased") << "erase"
                            << "Erase of KL 3797" << true;
    QTest::newRow("flight added") << "add"
                                  << "New Flight ZZ 9" << false;
    QTest::newRow("flight deleted") << "delete"
                                    << "Deletion of AF 4804" << true;
}

// Takes the stored text before and after one change, then lets undo and redo switch between the
// two. Comparing whole tables also catches a step that touches a row it should leave alone.
void TestUndo::undoAndRedoEachChange()
{
    QFETCH(QString, change);
    QFETCH(QString, name);
    QFETCH(bool, redoWithY);
    Screen s;
    QVERIFY(s.start());
    const QString before = s.stored();

    if (change == QLatin1String("draw"))
        s.draw(1);
    else if (change == QLatin1String("drop"))
        s.drop(0, 2, 615);
    else if (change == QLatin1String("move"))
        s.move(705, 60);
    else if (change == QLatin1String("resize"))
        s.move(705, 30, true);
    else if (change == QLatin1String("erase"))
        s.erase(2, 705);
    else if (change == QLatin1String("add"))
        s.addFlight(QStringLiteral("ZZ 9"), 1);
    else
        s.deleteFlight(0);
    QCOMPARE(s.boxes.texts(), QStringList());
    const QString after = s.stored();
    // A drag that missed its bar would change nothing, and every comparison below would then hold
    // without proving anything.
    QVERIFY(after != before);
    QCOMPARE(s.item("mnuUndo")->text(), QStringLiteral("Undo ") + name);
    QVERIFY(s.item("mnuUndo")->isEnabled());
    QVERIFY(!s.item("mnuRedo")->isEnabled());

    // Back and forth twice: the same rows each time, ids included.
    for (int round = 0; round < 2; ++round) {
        s.undoKey();
        QCOMPARE(s.boxes.texts(), QStringList());
        // For the erased bar this means that it returns as bar 36 with its flight pointing to it
        // again, and not as a new row with another id.
        QCOMPARE(s.stored(), before);
        QCOMPARE(s.item("mnuRedo")->text(), QStringLiteral("Redo ") + name);
        QVERIFY(s.item("mnuRedo")->isEnabled());
        QVERIFY(!s.item("mnuUndo")->isEnabled());
        // This reloads the day, so the redo that follows works from freshly loaded bars and not
        // from those the undo left on the screen.
        QVERIFY(s.showsStored());

        // The second round uses the other key. With redoWithY true, round 0 gives true (Ctrl+Y)
        // and round 1 gives false (Ctrl+Shift+Z); with false it is the other way round.
        s.redoKey(redoWithY != (round == 1));
        QCOMPARE(s.boxes.texts(), QStringList());
        QCOMPARE(s.stored(), after);
        QCOMPARE(s.item("mnuUndo")->text(), QStringLiteral("Undo ") + name);
        QVERIFY(!s.item("mnuRedo")->isEnabled());
        QVERIFY(s.showsStored());
    }
}

void TestUndo::manyLevelsAcrossDays()
{
    Screen s;
    QVERIFY(s.start());
    const QString start = s.stored();
    s.move(705, 60);
    s.erase(1, 515);
    // The state after the first two steps, to be met again once everything is undone and two steps
    // are redone.
    const QString todayDone = s.stored();
    // The next day: a new flight for it, and one for today seen from there.
    s.window->showListedDay(kToday + 1);
    s.addFlight(QStringLiteral("NX 1"), 2);
    // Added while the next day is shown but dated today, so the day on the screen and the day of
    // the change differ. Its undo has to go to today.
    s.addFlight(QStringLiteral("NX 2"), 1);
    // Messages from changing the day and adding flights are not the subject here; the check at the
    // end covers only the undos and redos.
    s.boxes.clear();

    // Each undo shows the day of its change first.
    const QList<std::pair<QString, int>> steps = {
        {QStringLiteral("New Flight NX 2"), kToday},
        {QStringLiteral("New Flight NX 1"), kToday + 1},
        {QStringLiteral("Erase of AF 2160"), kToday},
        {QStringLiteral("Move of KL 3797"), kToday},
    };
    // The newest change comes first. The view, the combo box and the window's own record of the
    // day are checked one by one, since a jump to another day has to change all three.
    for (const auto &[name, day] : steps) {
        QCOMPARE(s.item("mnuUndo")->text(), QStringLiteral("Undo ") + name);
        s.undoKey();
        QCOMPARE(s.view().StartDate(), day);
        QCOMPARE(s.window->cbScheduleDate().currentData().toInt(), day);
        QCOMPARE(s.window->shownDay(), day);
        QVERIFY(s.showsStored());
    }
    QCOMPARE(s.stored(), start);
    QVERIFY(!s.item("mnuUndo")->isEnabled());
    // The first redo brings back the move and the second the erase, once with each key. The flight
    // NX 1 is then next in line and still not stored.
    s.redoKey(false);
    s.redoKey(true);
    QCOMPARE(s.stored(), todayDone);
    QCOMPARE(s.item("mnuRedo")->text(), QStringLiteral("Redo New Flight NX 1"));
    QCOMPARE(s.boxes.texts(), QStringList());
}

void TestUndo::allocationIsOneStep()
{
    Screen s;
    QVERIFY(s.start());
    const QString before = s.stored();
    ModalDriver driver([](QDialog &dialog, int) {
        if (auto *allocation = qobject_cast<AllocationDialog *>(&dialog))
            QTest::mouseClick(&allocation->cmdApply(), Qt::LeftButton);
        else
            dialog.reject();
    });
    s.item("mnuAllocate")->trigger();
    QVERIFY(driver.opened());
    QCOMPARE(s.list().count(), 0);
    QCOMPARE(s.boxes.texts(), QStringList()); // the emptied list is the user's own doing
    const QString after = s.stored();
    // The number of changes held in the one step. The menu text names the same number, and more
    // than one is needed for the single undo below to prove that they go back together.
    const int stored = s.window->session().nextUndo().changes.size();
    QVERIFY(stored > 1);
    QCOMPARE(s.item("mnuUndo")->text(),
             QStringLiteral("Undo Allocation of %1 Flights").arg(stored));

    s.undoKey();
    QCOMPARE(s.stored(), before);
    QVERIFY(s.showsStored());
    s.redoKey(true);
    QCOMPARE(s.stored(), after);
    QCOMPARE(s.list().count(), 0);
    QCOMPARE(s.boxes.texts(), QStringList());
    QVERIFY(s.showsStored());
    // Asked again because showsStored has just loaded the day with an empty list, the case in
    // which a message might appear.
    QCOMPARE(s.boxes.texts(), QStringList());
}

// The last listed flight placed, taken back and placed again: the redo
// empties the list, which is no news to the user who asked for it.
void TestUndo::redoEmptyingTheListTellsNothing()
{
    Screen s;
    // The sample is installed by hand and cut down before the window opens, so start is told not
    // to install it again.
    QVERIFY(s.folder.installSample());
    // AF 4804 is the first day's only unscheduled flight.
    QVERIFY(s.folder.runSql(QStringLiteral("DELETE FROM Flights WHERE FlightTimebarID = 0 AND "
                                           "FlightGateInDate = 46363 AND FlightID <> 12;")));
    QVERIFY(s.start(false));
    QCOMPARE(s.list().count(), 1);
    s.drop(0, 2, 615);
    QCOMPARE(s.list().count(), 0);
    const QString placed = s.stored();
    s.undoKey();
    QCOMPARE(s.list().count(), 1);
    s.redoKey(true);
    QCOMPARE(s.stored(), placed);
    QCOMPARE(s.list().count(), 0);
    QCOMPARE(s.boxes.texts(), QStringList());
    QVERIFY(s.showsStored());
}

void TestUndo::refusedWhenChangedElsewhere_data()
{
    // The foreign SQL runs between the user's change and the refused step. Except where an old
    // place is taken, it alters the very flight or bar that the step is about.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("undoFirst"); // the refused step is a redo
    QTest::addColumn<QString>("foreignSql");
    QTest::addColumn<QString>("message");
    const QString changed = QStringLiteral("has been changed by another program meanwhile.");
    QTest::newRow("move, bar moved elsewhere")
        << "move" << false
        << "UPDATE TimeBars SET TimebarStartTime = 900, TimebarEndTime = 935 "
           "WHERE TimeBarID = 36;"
        << "The undo of Move of KL 3797 was refused: KL 3797 " + changed;
    QTest::newRow("move, bar deleted elsewhere")
        << "move" << false << "DELETE FROM TimeBars WHERE TimeBarID = 36;"
        << "The undo of Move of KL 3797 was refused: KL 3797 " + changed;
    // Here the bar itself is untouched. It stood at 645-680 before its last move, and the foreign
    // bar at 650-660 now lies inside that span, so the refusal names the overlap and not a change.
    QTest::newRow("move, old place taken meanwhile")
        << "move" << false
        << QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                          "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                          "SELECT MAX(FlightID), 2, %1, 650, %1, 660 FROM Flights "
                          "WHERE FlightTimebarID = 0;")
               .arg(kToday)
        << "The undo of Move of KL 3797 was refused: KL 3797 would overlap another aircraft at "
           "its gate.";
    // Erasing left flight 38 without a bar. The foreign link to 999 means that it has been placed
    // since, and bringing back the old bar would overwrite that link.
    QTest::newRow("erase, flight placed elsewhere")
        << "erase" << false << "UPDATE Flights SET FlightTimebarID = 999 WHERE FlightID = 38;"
        << "The undo of Erase of KL 3797 was refused: KL 3797 " + changed;
    QTest::newRow("drop, flight's bar erased elsewhere")
        << "drop" << false
        << "DELETE FROM TimeBars WHERE FlightID = 12; UPDATE Flights SET FlightTimebarID = 0 "
           "WHERE FlightID = 12;"
        << "The undo of Placement of AF 4804 was refused: AF 4804 " + changed;
    // A changed note is enough: taking back the new flight would delete the row and the other
    // program's note with it.
    QTest::newRow("new flight, changed elsewhere")
        << "add" << false
        << "UPDATE Flights SET FlightNotes = 'late' WHERE FlightDescription = 'ZZ 9';"
        << "The undo of New Flight ZZ 9 was refused: ZZ 9 " + changed;
    // The undo has made flight 12 wait again, and the foreign link then gives it a bar, so neither
    // placing it nor deleting it may be redone.
    QTest::newRow("redo of a drop, flight placed elsewhere")
        << "drop" << true << "UPDATE Flights SET FlightTimebarID = 999 WHERE FlightID = 12;"
        << "The redo of Placement of AF 4804 was refused: AF 4804 " + changed;
    QTest::newRow("redo of a deletion, flight placed elsewhere")
        << "delete" << true << "UPDATE Flights SET FlightTimebarID = 999 WHERE FlightID = 12;"
        << "The redo of Deletion of AF 4804 was refused: AF 4804 " + changed;
}

// One refused step among others: the message must name it, the database must stay as the other
// program left it, and the older move must still be there to undo.
void TestUndo::refusedWhenChangedElsewhere()
{
    QFETCH(QString, change);
    QFETCH(bool, undoFirst);
    QFETCH(QString, foreignSql);
    QFETCH(QString, message);
    Screen s;
    QVERIFY(s.start());
    s.move(705, -60); // an older step, which stays: the bar is now at 645
    // The older step has put KL 3797 at 645-680, so the cases that touch its bar look for it at
    // 645. Moving by 90 leaves it at 735-770.
    if (change == QLatin1String("move"))
        s.move(645, 90);
    else if (change == QLatin1String("erase"))
        s.erase(2, 645);
    else if (change == QLatin1String("drop"))
        s.drop(0, 11, 600);
    else if (change == QLatin1String("add"))
        s.addFlight(QStringLiteral("ZZ 9"), 1);
    else
        s.deleteFlight(0);
    if (undoFirst)
        s.undoKey();
    QCOMPARE(s.boxes.texts(), QStringList());
    QVERIFY(s.folder.runSql(foreignSql));
    // Read after the foreign change, so the comparison further down demands that this change
    // survives the refusal.
    const QString stored = s.stored();

    if (undoFirst)
        s.redoKey(true);
    else
        s.undoKey();
    QCOMPARE(s.boxes.texts(),
             QStringList{message + QStringLiteral(" The step is taken off the %1 list, and the day "
                                                  "is shown again as it is stored now.")
                                       .arg(undoFirst ? "redo" : "undo")});
    QCOMPARE(s.stored(), stored); // nothing half done
    QVERIFY(s.showsStored());
    // The refused step is gone; the older one is next.
    QVERIFY(!s.item("mnuRedo")->isEnabled());
    QCOMPARE(s.item("mnuUndo")->text(), QStringLiteral("Undo Move of KL 3797"));
}

// A lock passes, while a change made elsewhere does not. The step therefore stays on the list
// after this failure and succeeds once the lock is gone.
void TestUndo::refusedWhileTheFileIsLocked()
{
    Screen s;
    QVERIFY(s.start());
    const QString before = s.stored();
    s.erase(2, 705);
    const QString erased = s.stored();
    {
        ForeignWriteLock other(s.folder.databasePath());
        QVERIFY(other.held());
        s.undoKey();
        QCOMPARE(s.boxes.count(), 1);
        const QString text = s.boxes.texts().first();
        // The window's own sentence comes first, then a blank line and the reason, in which the
        // word locked is looked for.
        QVERIFY2(text.startsWith(QStringLiteral("The undo of Erase of KL 3797 could not be "
                                                "saved.\n\n")) &&
                     text.contains(QLatin1String("locked")),
                 qPrintable(text));
        // Released and checked inside the block, because the second undo below can be saved only
        // without the other lock.
        QVERIFY(other.release());
    }
    QCOMPARE(s.stored(), erased);
    QVERIFY(s.showsStored());
    // The step stays for another try.
    QCOMPARE(s.item("mnuUndo")->text(), QStringLiteral("Undo Erase of KL 3797"));
    s.boxes.clear();
    s.undoKey();
    QCOMPARE(s.boxes.texts(), QStringList());
    QCOMPARE(s.stored(), before);
    QVERIFY(s.showsStored());
}

void TestUndo::disabledWhileADrawnBarWaits()
{
    Screen s;
    QVERIFY(s.start());
    s.move(705, 60);
    s.move(765, 30);
    // The moves took the bar from 705 to 765 and then to 795. This undo brings it back to 765 and
    // leaves one step on each list, so both items are enabled before the drawing starts.
    s.undoKey(); // both lists hold a step
    const QString stored = s.stored();
    bool checked = false;
    ModalDriver driver([&](QDialog &dialog, int) {
        auto *picker = qobject_cast<frmSelectFlight *>(&dialog);
        if (!picker) {
            dialog.reject();
            return;
        }
        QVERIFY(!s.item("mnuUndo")->isEnabled());
        QVERIFY(!s.item("mnuRedo")->isEnabled());
        // Triggering a disabled action does nothing in Qt, and the unchanged rows confirm it while
        // the drawn bar still waits for its flight.
        s.item("mnuUndo")->trigger();
        QCOMPARE(s.stored(), stored);
        checked = true;
        QTest::mouseClick(&picker->cmdCancelSelect(), Qt::LeftButton);
    });
    dragMouse(s.viewport(), s.atGate(2, 480), s.atGate(2, 540));
    QVERIFY(driver.opened());
    QVERIFY(checked);
    QVERIFY(s.item("mnuUndo")->isEnabled());
    // A cancelled drawing is no change, so it must not empty the redo list as a real one would.
    QVERIFY(s.item("mnuRedo")->isEnabled());
    QCOMPARE(s.stored(), stored);
}

// Ctrl+Z while the mouse still drags another bar: the drag ends unwritten,
// the undo is made, and the release afterwards changes nothing.
void TestUndo::undoInTheMiddleOfADrag()
{
    Screen s;
    QVERIFY(s.start());
    const QString before = s.stored();
    // This move on gate 2 is the step to be undone; the bar dragged below is another one, on gate
    // 1.
    s.move(705, 60);
    const QPoint from = s.barRect(1, 515).center();
    // The target lies 600 - 515 = 85 minutes to the right in the same row, so a drag that was
    // wrongly written would show up as a changed start.
    const QPoint to = from + QPoint(s.atGate(1, 600).x() - s.atGate(1, 515).x(), 0);
    // The button stays down after this call, so the key arrives in the middle of the drag, and the
    // release is sent separately afterwards.
    pressAndMove(s.viewport(), from, to);
    s.undoKey();
    QTest::mouseRelease(s.viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(s.boxes.texts(), QStringList());
    // Both bars are back at their first places: the one on gate 2 through the undo, the one on
    // gate 1 because its drag was never stored.
    QCOMPARE(s.stored(), before);
    QVERIFY(s.showsStored());
    QCOMPARE(s.item("mnuRedo")->text(), QStringLiteral("Redo Move of KL 3797"));
    // The interrupted drag has left no step of its own, so nothing remains to undo.
    QVERIFY(!s.item("mnuUndo")->isEnabled());
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
