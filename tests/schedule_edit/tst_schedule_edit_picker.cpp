/*
 * Draws a bar on gate 2 with the mouse and answers the picker that opens. The picker appears
 * during the drag, so each ModalDriver is set up before dragMouse, and its handler runs while the
 * dialog is open and closes it. Whatever the handler learns is kept in local variables and
 * compared after the drag. The outcome is then read from the log of writes, and in most tests also
 * from the stored rows and from the bars on the screen. Gate 2 starts with one bar, 705-740, which
 * leaves 480-540 free for drawing.
 */
#include "desktop/twips.h"
#include "listclick.h"
#include "mousedrag.h"
#include "scheduleeditfixture.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Drawing a bar on the schedule and choosing its flight in the picker.

class TestScheduleEditPicker : public QObject
{
    Q_OBJECT

private slots:
    void drawThenSelectStoresTheBarWithItsFlight();
    void pickerLayout();
    void drawThenCancelLeavesNothing_data();
    void drawThenCancelLeavesNothing();
    void drawnBarIsJudgedByOverlap_data();
    void drawnBarIsJudgedByOverlap();
    void pickerWithoutFlights();
};

void TestScheduleEditPicker::drawThenSelectStoresTheBarWithItsFlight()
{
    Screen s;
    QVERIFY(s.start());
    const QStringList linesBefore = s.lines();
    QCOMPARE(linesBefore.size(), kUnscheduledCount);
    const int barsBefore = s.barCount();

    QStringList offered;
    int selectedAtLoad = -1;
    ModalDriver driver(onPicker([&](frmSelectFlight &picker) {
        for (int i = 0; i < picker.listFlights().count(); ++i)
            offered.append(picker.listFlights().item(i)->text());
        selectedAtLoad = picker.listFlights().currentRow();
        clickLine(picker.listFlights(), 1); // BA 7791, flight 36
        QTest::mouseClick(&picker.cmdSelectFlight(), Qt::LeftButton);
    }));
    dragMouse(s.viewport(), s.atGate(2, 480), s.atGate(2, 540));

    QVERIFY(driver.opened());
    QCOMPARE(offered, linesBefore);
    QCOMPARE(selectedAtLoad, 0);
    QCOMPARE(s.boxes.texts(), QStringList());

    // One record, linked to its flight in the same write.
    QCOMPARE(s.log(), QStringLiteral("insert bar,update flight"));
    QCOMPARE(s.barCount(), barsBefore + 1);
    // The count has just shown one bar more, so the highest id is taken as the new bar's; the
    // flight, day and place checks that follow would expose a wrong row.
    const int id = s.count(QStringLiteral("SELECT MAX(TimeBarID) FROM TimeBars"));
    const QString bar = QStringLiteral("SELECT %1 FROM TimeBars WHERE TimeBarID = %2");
    QCOMPARE(s.count(bar.arg(QStringLiteral("FlightID")).arg(id)), 36);
    QCOMPARE(s.count(bar.arg(QStringLiteral("TimeBarStartDate")).arg(id)), kToday);
    QCOMPARE(s.count(bar.arg(QStringLiteral("TimebarEndDate")).arg(id)), kToday);
    QCOMPARE(s.storedBar(id), (BarPlace{2, 480, 540}));
    // The link is stored on both sides: the bar's row names flight 36 and the flight's row names
    // the bar. Both have to agree.
    QCOMPARE(s.count(QStringLiteral("SELECT FlightTimebarID FROM Flights WHERE FlightID = 36")),
             id);

    // On the screen: keyed, captioned, and the chosen line gone, only it.
    QCOMPARE(s.keyAt(2, 480), QLatin1Char(' ') + QString::number(id));
    // The caption follows from the drawn minutes: 480 / 60 is 08:00a, 540 / 60 is 09:00a, and the
    // difference is 60 minutes.
    QCOMPARE(s.captionAt(2, 480), QStringLiteral("BA 7791 08:00a/09:00a- 60min."));
    QStringList linesAfter = linesBefore;
    linesAfter.removeAt(1);
    QCOMPARE(s.lines(), linesAfter);
    QCOMPARE(s.list().item(1)->data(Qt::UserRole).toInt(), 43); // IB 3443 moved up
}

void TestScheduleEditPicker::pickerLayout()
{
    Screen s;
    QVERIFY(s.start());
    // A failing QCOMPARE or QVERIFY inside the handler returns from the lambda only. The flag is
    // set after the last check, so the test can tell that the handler ran to its end.
    bool checked = false;
    ModalDriver driver(onPicker([&](frmSelectFlight &picker) {
        QCOMPARE(picker.windowTitle(), QStringLiteral("Please select a flight"));
        QVERIFY(picker.isModal());
        QVERIFY(picker.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(picker.windowFlags() & Qt::WindowMinimizeButtonHint);
        auto *list = picker.findChild<QListWidget *>(QStringLiteral("listFlights"));
        auto *label = picker.findChild<QLabel *>(QStringLiteral("Label1"));
        auto *select = picker.findChild<QPushButton *>(QStringLiteral("cmdSelectFlight"));
        auto *cancel = picker.findChild<QPushButton *>(QStringLiteral("cmdCancelSelect"));
        QVERIFY(list && label && select && cancel);
        // Reads the name that a screen reader is given, which for the list differs from anything
        // written on it.
        const auto spoken = [](QObject *o) {
            return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name);
        };
        QCOMPARE(spoken(&picker), QStringLiteral("Please select a flight"));
        QCOMPARE(spoken(list), QStringLiteral("Unscheduled flights"));
        // Places and sizes are given in twips. At 96 dpi, where 15 twips make a pixel, 3930 by
        // 7230 is 262 by 482 pixels.
        QCOMPARE(list->geometry(), twips::toPixels(0, 0, 3930, 7230));
        QCOMPARE(label->geometry(), twips::toPixels(3945, 705, 2445, 1125));
        QCOMPARE(select->geometry(), twips::toPixels(4335, 2280, 1605, 465));
        QCOMPARE(cancel->geometry(), twips::toPixels(4320, 2820, 1605, 465));
        QCOMPARE(label->text(), QStringLiteral("Using the up and down arrows or the mouse, please "
                                               "select a flight from the list and press the "
                                               "Select Button."));
        QVERIFY(label->wordWrap());
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pointSizeF(), 9.0);
        QVERIFY(QFontInfo(list->font()).fixedPitch());
        QCOMPARE(select->text(), QStringLiteral("&Select"));
        QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
        // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter in the
        // list would then press one of them. Both properties have to be off on both buttons.
        QVERIFY(!select->isDefault() && !select->autoDefault());
        QVERIFY(!cancel->isDefault() && !cancel->autoDefault());
        // Centred over the main window.
        const QPoint offset = picker.frameGeometry().center() - s.window->frameGeometry().center();
        // Halving odd widths and heights can shift a centre by a pixel on each axis, hence the
        // tolerance of 2.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        // Enter and Escape press neither button.
        QTest::keyClick(list, Qt::Key_Escape);
        QTest::keyClick(list, Qt::Key_Return);
        // A plain QDialog closes on Escape, so still being visible here shows that this one does
        // not follow that default.
        QVERIFY(picker.isVisible());
        // Resizing leaves the controls where they are.
        picker.resize(picker.width() + 200, picker.height() + 100);
        QCOMPARE(select->geometry(), twips::toPixels(4335, 2280, 1605, 465));
        QCOMPARE(list->geometry(), twips::toPixels(0, 0, 3930, 7230));
        checked = true;
        QTest::mouseClick(cancel, Qt::LeftButton);
    }));
    dragMouse(s.viewport(), s.atGate(2, 480), s.atGate(2, 540));
    QVERIFY(driver.opened());
    QVERIFY(checked);
    QCOMPARE(s.log(), QString());
}

void TestScheduleEditPicker::drawThenCancelLeavesNothing_data()
{
    // The two rows leave the dialog by different routes, a click on Cancel and a close of the
    // window itself; both must end in the same state.
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("close box") << true;
}

void TestScheduleEditPicker::drawThenCancelLeavesNothing()
{
    QFETCH(bool, closeBox);
    Screen s;
    QVERIFY(s.start());
    const QStringList lines = s.lines();
    const int barsBefore = s.barCount();

    ModalDriver driver(onPicker([&](frmSelectFlight &picker) {
        QCOMPARE(s.barsOf(2), 2); // the drawn bar is there while picking
        if (closeBox)
            picker.close();
        else
            QTest::mouseClick(&picker.cmdCancelSelect(), Qt::LeftButton);
    }));
    dragMouse(s.viewport(), s.atGate(2, 480), s.atGate(2, 540));
    QVERIFY(driver.opened());
    // Only the stored bar at 705 remains; no bar starts at 480 any more, on the screen or in the
    // database.
    QCOMPARE(s.barsOf(2), 1);
    QCOMPARE(s.barAt(2, 480), -1);
    QCOMPARE(s.lines(), lines);
    QCOMPARE(s.log(), QString());
    QCOMPARE(s.barCount(), barsBefore);
    QCOMPARE(s.boxes.count(), 0);

    // The cancelled pick leaves erasing working as before.
    s.eraseMode();
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.barMiddle(2, 705));
    QCOMPARE(s.log(), QStringLiteral("delete bar,update flight"));
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM TimeBars WHERE TimeBarID = 36")), 0);
}

void TestScheduleEditPicker::drawnBarIsJudgedByOverlap_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("refused");
    // Gate 2's bar runs 705-740.
    QTest::newRow("over its start") << 680 << 720 << true;
    QTest::newRow("around it") << 690 << 760 << true;
    // Sharing only the minute 740 is no conflict, since a bar's end does not count as occupied.
    // 680-720 does collide, because it covers 705 to 720.
    QTest::newRow("touching its end") << 740 << 790 << false;
}

// A refused bar must bring the conflict message and no picker; an accepted one must bring the
// picker and no message. The handler cancels at once, so both cases end with the same single bar
// and nothing written.
void TestScheduleEditPicker::drawnBarIsJudgedByOverlap()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, refused);
    Screen s;
    QVERIFY(s.start());

    ModalDriver driver(onPicker([](frmSelectFlight &picker) {
        QTest::mouseClick(&picker.cmdCancelSelect(), Qt::LeftButton);
    }));
    dragMouse(s.viewport(), s.atGate(2, from), s.atGate(2, to));

    QCOMPARE(driver.opened(), !refused);
    QCOMPARE(s.boxes.texts(), refused ? QStringList{kConflict} : QStringList());
    if (refused) {
        QCOMPARE(s.boxes.boxes().first().title, QApplication::applicationName());
        QCOMPARE(s.boxes.boxes().first().buttons, MessageBoxes::Buttons::Ok);
    }
    QCOMPARE(s.barsOf(2), 1);
    QCOMPARE(s.captionAt(2, 705), QStringLiteral("KL 3797 11:45a/12:20p- 35min."));
    QCOMPARE(s.log(), QString());
    // The bar in the way flashes; a bar that was only cancelled has none.
    QCOMPARE(s.flashingStart(2), refused ? 705 : -1);
}

// FlightTimebarID 0 marks a flight without a bar. With those flights on another day the list is
// empty, and the picker has to open all the same but must not let a choice through.
void TestScheduleEditPicker::pickerWithoutFlights()
{
    Screen s;
    // The day's unscheduled flights move to the next day.
    QVERIFY(s.start(QStringLiteral("UPDATE Flights SET FlightGateInDate = FlightGateInDate + 1 "
                                   "WHERE FlightTimebarID = 0 AND FlightGateInDate = 46363;")));
    QCOMPARE(s.list().count(), 0);
    const int barsBefore = s.barCount();

    bool stayedOpen = false;
    ModalDriver driver(onPicker([&](frmSelectFlight &picker) {
        QCOMPARE(picker.listFlights().count(), 0);
        QVERIFY(!picker.cmdSelectFlight().isEnabled());
        // Qt ignores a click on a disabled button, so this alone says nothing about the slot; the
        // direct call after it does, with no line to choose. The visibility is noted before Cancel
        // closes the dialog.
        QTest::mouseClick(&picker.cmdSelectFlight(), Qt::LeftButton);
        picker.cmdSelectFlight_Click(); // even when reached another way
        stayedOpen = picker.isVisible();
        QTest::mouseClick(&picker.cmdCancelSelect(), Qt::LeftButton);
    }));
    dragMouse(s.viewport(), s.atGate(2, 480), s.atGate(2, 540));
    QVERIFY(driver.opened());
    QVERIFY(stayedOpen);
    QCOMPARE(s.barsOf(2), 1);
    QCOMPARE(s.barCount(), barsBefore);
    QCOMPARE(s.log(), QString());
    QCOMPARE(s.boxes.count(), 0);
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here as well.
QTEST_MAIN(TestScheduleEditPicker)
#include "tst_schedule_edit_picker.moc"
