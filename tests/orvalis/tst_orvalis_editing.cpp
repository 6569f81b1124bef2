/*
 * Checks bar editing on two levels. editOutcome hands hits and minutes directly to an
 * EditController over a bare Surface, and the other tests press, move and release the mouse on a
 * whole Orvalis view through a Fixture. Results are compared as short strings: bars as start-end
 * plus a bracketed part that stays with the bar when it moves, and events as log entries whose
 * order matters. In the Fixture tests row 0 is a heading, rows 1 and 2 hold bars, row 3 is locked
 * and row 4 starts empty; editOutcome uses row 5 as its free row. Test functions build their own
 * objects, so no state passes from one to the next.
 */
#include "orvalisfixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Editing with the mouse: drawing, moving, resizing and erasing bars, what is
// refused, cancelling, undo, and the feedback while dragging.

namespace {
// The colour that covers most of a rectangle of the viewport's picture.
bool mostlyReddish(const QImage &image, const QRect &rect)
{
    int reddish = 0;
    int all = 0;
    // The bounds leave out two pixels at the left and top and two at the right and bottom, so a
    // border does not sway the count. A rectangle too small to have an inside is never entered and
    // leaves all at 0.
    for (int y = rect.top() + 2; y < rect.bottom() - 1; ++y) {
        for (int x = rect.left() + 2; x < rect.right() - 1; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only red against blue counts, green is ignored: with blue at 100, red must be at
            // least 141.
            reddish += c.red() > c.blue() + 40 ? 1 : 0;
            ++all;
        }
    }
    // A strict majority is needed, so exactly half is not enough. The first test makes an empty
    // area false.
    return all > 0 && reddish * 2 > all;
}
} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row, so the column names and types there must
// match the QFETCH lines in the test.
class TestOrvalisEditing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editOutcome_data();
    void editOutcome();
    void drawBar_data();
    void drawBar();
    void drawNowhereElse_data();
    void drawNowhereElse();
    void moveInTime();
    void resize_data();
    void resize();
    void moveAcrossRows_data();
    void moveAcrossRows();
    void neverOntoHeadingOrLockedRow_data();
    void neverOntoHeadingOrLockedRow();
    void clickChangesNothing();
    void lockedBarsAndReadOnly();
    void escapeCancelsDrag();
    void undoDrawnBar();
    void undoMovedBar();
    void undoInsideChangedHandler();
    void handlerMayClearTheView();
    void erase();
    void hoverCursor_data();
    void hoverCursor();
    void conflictWhileDragging_data();
    void conflictWhileDragging();
    void dragNearTheEdgeScrolls();
};

void TestOrvalisEditing::editOutcome_data()
{
    QTest::addColumn<bool>("erasing");
    QTest::addColumn<Hit>("press");
    QTest::addColumn<double>("pressMinute");
    QTest::addColumn<int>("moveRow"); // -2: no move
    QTest::addColumn<double>("moveMinute");
    QTest::addColumn<Hit>("release");
    QTest::addColumn<QString>("outcome"); // empty: the press starts nothing
    // These hits are shared by several rows. The body hit at 510 lies 30 minutes inside the bar
    // 480-540, so a move to minute m puts the start at m - 30 before snapping.
    const Hit free5 = hitOf(Hit::RowArea, 5, -1, 702);
    const Hit body = hitOf(Hit::BarBody, 1, 0, 510);
    const Hit nothing;
    // Both ends go to the nearest multiple of 5: 702.4 becomes 700 and 748 becomes 750.
    QTest::newRow("draw, snapped") << false << free5 << 702.4 << 5 << 748.0 << nothing
                                   << QStringLiteral("Drawn row 5 700-750");
    QTest::newRow("draw right to left")
        << false << hitOf(Hit::RowArea, 5, -1, 760) << 760.0 << 5 << 721.0 << nothing
        << QStringLiteral("Drawn row 5 720-760");
    // The far end is held at the last minute of the rules, so 1500 becomes 1380.
    QTest::newRow("draw stops at the range")
        << false << hitOf(Hit::RowArea, 5, -1, 1300) << 1300.0 << 5 << 1500.0 << nothing
        << QStringLiteral("Drawn row 5 1300-1380");
    QTest::newRow("a click draws nothing")
        << false << free5 << 702.0 << -2 << 0.0 << nothing << QStringLiteral("Nothing");
    QTest::newRow("no drawing in a locked row")
        << false << hitOf(Hit::RowArea, 3, -1, 700) << 700.0 << -2 << 0.0 << nothing << QString();
    QTest::newRow("no drawing in a heading")
        << false << hitOf(Hit::RowArea, 0, -1, 700) << 700.0 << -2 << 0.0 << nothing << QString();
    // The last minute is itself outside the range for a press: 1380 starts nothing, while 1300
    // above does.
    QTest::newRow("no drawing beside the range")
        << false << hitOf(Hit::RowArea, 5, -1, 1380) << 1380.0 << -2 << 0.0 << nothing << QString();
    QTest::newRow("move later") << false << body << 510.0 << 1 << 640.0 << nothing
                                << QStringLiteral("Moved row 1 bar 0 610-670");
    // The distance is what snaps here: 544 - 512 is 32 minutes, which becomes 30, and 480-540
    // moves to 510-570.
    QTest::newRow("move by whole snap steps") << false << body << 512.0 << 1 << 544.0 << nothing
                                              << QStringLiteral("Moved row 1 bar 0 510-570");
    QTest::newRow("move to another row") << false << body << 510.0 << 5 << 510.0 << nothing
                                         << QStringLiteral("Moved row 5 bar 0 480-540");
    // The bar keeps the last row that may take it but still follows in time: 20 minutes later
    // gives 500-560 in row 1.
    QTest::newRow("over a locked row the bar stays")
        << false << body << 510.0 << 3 << 530.0 << nothing
        << QStringLiteral("Moved row 1 bar 0 500-560");
    // One minute rounds to no distance at all, and a move that ends where it began must be
    // reported as Nothing, not as a move of zero.
    QTest::newRow("moved back where it was")
        << false << body << 510.0 << 1 << 511.0 << nothing << QStringLiteral("Nothing");
    // An edge stops one snap step short of the opposite one, so a bar keeps at least 5 minutes:
    // the start, pulled to 600, halts at 535 because the end is 540. The next row shows the same
    // for the end, which halts at 605.
    QTest::newRow("resize the start past the end")
        << false << hitOf(Hit::LeftEdge, 1, 0, 480) << 480.0 << 1 << 600.0 << nothing
        << QStringLiteral("Resized row 1 bar 0 535-540");
    QTest::newRow("resize the end")
        << false << hitOf(Hit::RightEdge, 1, 1, 659) << 659.0 << 1 << 571.0 << nothing
        << QStringLiteral("Resized row 1 bar 1 600-605");
    QTest::newRow("a locked bar stays")
        << false << hitOf(Hit::BarBody, 4, 0, 730) << 730.0 << 4 << 800.0 << nothing << QString();
    QTest::newRow("erase on release over the bar")
        << true << body << 510.0 << -2 << 0.0 << body << QStringLiteral("Erased row 1 bar 0");
    // Erasing needs the press and the release on the same bar. The operation does start, so the
    // outcome is Nothing and not the empty string of a refused press.
    QTest::newRow("erase released elsewhere")
        << true << body << 510.0 << -2 << 0.0 << hitOf(Hit::BarBody, 1, 1, 630)
        << QStringLiteral("Nothing");
    QTest::newRow("no erasing a locked bar")
        << true << hitOf(Hit::BarBody, 4, 0, 730) << 730.0 << -2 << 0.0 << nothing << QString();
    QTest::newRow("no drawing while erasing")
        << true << free5 << 702.0 << 5 << 760.0 << nothing << QString();
}

void TestOrvalisEditing::editOutcome()
{
    QFETCH(bool, erasing);
    QFETCH(Hit, press);
    QFETCH(double, pressMinute);
    QFETCH(int, moveRow);
    QFETCH(double, moveMinute);
    QFETCH(Hit, release);
    QFETCH(QString, outcome);
    Surface s;
    EditController editor(s.model);
    EditController::Rules rules;
    rules.erasing = erasing;
    rules.first = minuteOf(360);
    rules.last = minuteOf(1380);
    // Snap steps are counted from the base, here minute 0, so the grid falls on multiples of 5.
    // The base does not have to equal the first editable minute.
    rules.snapBase = minuteOf(0);
    rules.snap = 5;
    const QPoint from(400, 100);
    // The minute is added to minuteOf(0) as a double so that fractions such as 702.4 reach the
    // controller.
    const bool started = editor.press(press, double(minuteOf(0)) + pressMinute, from, rules);
    QCOMPARE(started, !outcome.isEmpty());
    QCOMPARE(editor.isActive(), started);
    if (!started)
        return;
    // The pixel offset is the same for all rows that move, so the differences between their
    // outcomes come from the row and the minute. Rows with -2 skip this and stand for a plain
    // click.
    if (moveRow != -2)
        editor.move(from + QPoint(40, 30), moveRow, double(minuteOf(0)) + moveMinute);
    // The hit under the release matters for the erase rows only. The drawing, moving and resizing
    // rows pass an empty Hit and still get their result from the last move.
    const EditController::Outcome done = editor.release(release);
    QCOMPARE(text(done), outcome);
    QVERIFY(!editor.isActive());
    // Nothing changes until the control applies the outcome.
    QCOMPARE(s.model.row(1)->bars.size(), size_t(2));
    QCOMPARE(s.model.bar(1, 0)->start, minuteOf(480));

    // The same operation given up on the way is cancelled, once.
    editor.press(press, double(minuteOf(0)) + pressMinute, from, rules);
    QCOMPARE(int(editor.cancel().kind), int(EditController::Outcome::Cancelled));
    QCOMPARE(int(editor.cancel().kind), int(EditController::Outcome::Nothing));
}

void TestOrvalisEditing::drawBar_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("made");
    QTest::addColumn<int>("index");
    QTest::newRow("on the grid") << 700 << 745 << QStringLiteral("700-745 []") << 0;
    QTest::newRow("snapped") << 702 << 748 << QStringLiteral("700-750 []") << 0;
    QTest::newRow("right to left") << 760 << 721 << QStringLiteral("720-760 []") << 0;
    QTest::newRow("stops at the end of the day")
        << 1300 << 1420 << QStringLiteral("1300-1380 []") << 0;
}

void TestOrvalisEditing::drawBar()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, made);
    QFETCH(int, index);
    Fixture f;
    // A target past 1380 is not turned into a position: 1420 only selects this branch, which ends
    // the drag two pixels inside the right side of the viewport. The call with minute 700 is there
    // for the height of row 4.
    const QPoint end =
        to > 1380 ? QPoint(f.view.viewport()->width() - 2, f.at(4, 700).y()) : f.at(4, to);
    f.dragTo(f.at(4, from), end);
    QCOMPARE(f.view.timeBarCount(4), 0); // only a preview until release
    f.release(end);
    QCOMPARE(f.bars(4), QStringList{made});
    // The entry gives row, bar index and the flag that the user made the bar, followed by the
    // closing After.
    QCOMPARE(f.log,
             (QStringList{QStringLiteral("Added 4 %1 1").arg(index), QStringLiteral("After")}));
}

void TestOrvalisEditing::drawNowhereElse_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<Orvalis::MouseMode>("editMode");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("heading row") << 0 << Orvalis::DrawMoveResizeMode << false;
    QTest::newRow("locked row") << 3 << Orvalis::DrawMoveResizeMode << false;
    QTest::newRow("erase mode") << 4 << Orvalis::EraseMode << false;
    QTest::newRow("read-only") << 4 << Orvalis::DrawMoveResizeMode << true;
}

void TestOrvalisEditing::drawNowhereElse()
{
    QFETCH(int, row);
    QFETCH(Orvalis::MouseMode, editMode);
    QFETCH(bool, readOnly);
    Fixture f;
    // Both settings are applied in each case, so a row of the table changes one condition while
    // the other stays at its normal value.
    f.view.setEditMode(editMode);
    f.view.setViewFlagB(readOnly);
    f.drag(f.at(row, 700), f.at(row, 800));
    QCOMPARE(f.view.timeBarCount(row), 0);
    QCOMPARE(f.log, QStringList());
}

void TestOrvalisEditing::moveInTime()
{
    Fixture f;
    // The text is set before the drag to show that a bar's contents go with it when its index
    // changes from 0 to 1.
    f.view.setTimeBarText(1, 0, QStringLiteral("AB1234"));
    // 480-540 moved 130 minutes later: it passes 600-660 and becomes bar 1.
    f.drag(f.at(1, 510), f.at(1, 640));
    QCOMPARE(f.bars(1),
             (QStringList{QStringLiteral("600-660 [ 2]"), QStringLiteral("610-670 [ 1]")}));
    QCOMPARE(f.view.TimeBarText(1, 1), QStringLiteral("AB1234"));
    QCOMPARE(f.log,
             (QStringList{QStringLiteral("Changed 1 1 [ 1] 610-670"), QStringLiteral("After")}));
    // A move may end on top of another bar: 610-670 overlaps 600-660. The control accepts that and
    // leaves any refusal to the handlers of its signals.
    QCOMPARE(f.view.TimeBarOverlaps(1, 1, 1), 1);
}

void TestOrvalisEditing::resize_data()
{
    QTest::addColumn<bool>("startEdge");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("result");
    QTest::newRow("start earlier") << true << 462 << QStringLiteral("460-540 [ 1]");
    QTest::newRow("start later") << true << 505 << QStringLiteral("505-540 [ 1]");
    QTest::newRow("end later") << false << 571 << QStringLiteral("480-570 [ 1]");
    QTest::newRow("end earlier") << false << 500 << QStringLiteral("480-500 [ 1]");
    QTest::newRow("start past the end") << true << 600 << QStringLiteral("535-540 [ 1]");
}

void TestOrvalisEditing::resize()
{
    QFETCH(bool, startEdge);
    QFETCH(int, to);
    QFETCH(QString, result);
    Fixture f;
    const QRect bar = f.view.barRect(1, 0);
    // The grab point is one pixel inside the bar, where the press takes hold of the edge. At the
    // centre it would move the whole bar.
    const QPoint grab = startEdge ? QPoint(bar.left() + 1, bar.center().y())
                                  : QPoint(bar.right() - 1, bar.center().y());
    f.drag(grab, QPoint(f.at(1, to).x(), grab.y()));
    QCOMPARE(f.bar(1, 0), result);
    // The expected log is built from the result: "460-540 [ 1]" is cut at the blank and then at
    // the dash into 460 and 540. Index 0 fits all cases because no new start passes the second
    // bar's 600.
    const QStringList times = result.split(QLatin1Char(' ')).first().split(QLatin1Char('-'));
    QCOMPARE(f.log, (QStringList{QStringLiteral("Changed 1 0 [ 1] %1-%2").arg(times[0], times[1]),
                                 QStringLiteral("After")}));
}

void TestOrvalisEditing::moveAcrossRows_data()
{
    QTest::addColumn<int>("minute");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("result");
    // With unchanged times only the change of row is reported. Index 0 in row 2 follows from the
    // start times, 480 being before 500.
    QTest::newRow("same times") << 510
                                << QStringList{QStringLiteral("ItemChanged 1 0 -> 2 0"),
                                               QStringLiteral("After")}
                                << QStringLiteral("480-540 [ 1]");
    // 90 minutes later gives 570-630, which sorts behind 500-560 as index 1. Changed comes first
    // and already names the new row and index; ItemChanged then tells where the bar came from.
    QTest::newRow("later too") << 600
                               << QStringList{QStringLiteral("Changed 2 1 [ 1] 570-630"),
                                              QStringLiteral("ItemChanged 1 0 -> 2 1"),
                                              QStringLiteral("After")}
                               << QStringLiteral("570-630 [ 1]");
}

void TestOrvalisEditing::moveAcrossRows()
{
    QFETCH(int, minute);
    QFETCH(QStringList, events);
    QFETCH(QString, result);
    Fixture f;
    f.drag(f.at(1, 510), f.at(2, minute));
    QCOMPARE(f.log, events);
    QCOMPARE(f.bars(1), QStringList{QStringLiteral("600-660 [ 2]")});
    // Row 2 also holds its own bar, and the moved one may stand before or after it, so the test
    // looks for it anywhere in the list and checks the count separately.
    QVERIFY(f.bars(2).contains(result));
    QCOMPARE(f.view.timeBarCount(2), 2);
}

void TestOrvalisEditing::neverOntoHeadingOrLockedRow_data()
{
    QTest::addColumn<int>("target");
    QTest::newRow("heading") << 0;
    QTest::newRow("locked") << 3;
    QTest::newRow("below the rows") << -1;
}

void TestOrvalisEditing::neverOntoHeadingOrLockedRow()
{
    QFETCH(int, target);
    Fixture f;
    const QPoint from = f.at(1, 510);
    // The target -1 has no row to ask for a position, so the point is taken 40 pixels below the
    // bottom of row 4. The minute stays at 510 in all cases, which means that a refused row leaves
    // nothing changed and nothing to log.
    const QPoint to =
        target >= 0 ? f.at(target, 510) : QPoint(from.x(), f.view.rowRect(4).bottom() + 40);
    f.drag(from, to);
    QCOMPARE(f.view.timeBarCount(target < 0 ? 0 : target), 0);
    QCOMPARE(f.bars(1),
             (QStringList{QStringLiteral("480-540 [ 1]"), QStringLiteral("600-660 [ 2]")}));
    QCOMPARE(f.log, QStringList());

    // Through the locked row to the free one below it.
    f.dragTo(from, f.at(3, 510));
    f.moveTo(f.at(4, 510));
    f.release(f.at(4, 510));
    QCOMPARE(f.bars(4), QStringList{QStringLiteral("480-540 [ 1]")});
}

void TestOrvalisEditing::clickChangesNothing()
{
    Fixture f;
    // The three points cover the three things a press can start in this mode: moving a bar,
    // drawing in a free row and resizing at an edge.
    for (const QPoint p :
         {f.at(1, 510), f.at(4, 700), QPoint(f.view.barRect(1, 0).left() + 1, f.at(1, 0).y())}) {
        f.press(p);
        f.moveTo(p + QPoint(1, 0)); // a hand's tremble is not a drag
        f.release(p + QPoint(1, 0));
    }
    QCOMPARE(f.view.timeBarCount(4), 0);
    QCOMPARE(f.bars(1),
             (QStringList{QStringLiteral("480-540 [ 1]"), QStringLiteral("600-660 [ 2]")}));
    QCOMPARE(f.log, QStringList());
}

void TestOrvalisEditing::lockedBarsAndReadOnly()
{
    Fixture f;
    f.view.setTimeBarSettingA(1, 0, 1);
    f.drag(f.at(1, 510), f.at(1, 700));
    f.view.setEditMode(Orvalis::EraseMode);
    // Press and release at one point is what erases a bar, so this would remove it if it were not
    // locked.
    f.drag(f.at(1, 510), f.at(1, 510));
    QCOMPARE(f.bar(1, 0), QStringLiteral("480-540 [ 1]"));
    f.view.setViewFlagB(true);
    // The bar at 630 is not locked, nor is the one in row 2 below, so from here on only the
    // read-only state can protect them.
    f.drag(f.at(1, 630), f.at(1, 630));
    f.view.setEditMode(Orvalis::DrawMoveResizeMode);
    f.drag(f.at(2, 530), f.at(2, 700));
    QCOMPARE(f.bars(1).size(), 2);
    QCOMPARE(f.bar(2, 0), QStringLiteral("500-560 [ 3]"));
    QCOMPARE(f.log, QStringList());
}

void TestOrvalisEditing::escapeCancelsDrag()
{
    Fixture f;
    f.dragTo(f.at(1, 510), f.at(2, 700));
    QTest::keyClick(&f.view, Qt::Key_Escape);
    // The button is still down when Escape arrives, so the release comes afterwards and must not
    // apply the operation that was given up.
    f.release(f.at(2, 700));
    f.dragTo(f.at(4, 700), f.at(4, 800));
    QTest::keyClick(&f.view, Qt::Key_Escape);
    f.release(f.at(4, 800));
    QCOMPARE(f.bars(1),
             (QStringList{QStringLiteral("480-540 [ 1]"), QStringLiteral("600-660 [ 2]")}));
    QCOMPARE(f.view.timeBarCount(2), 1);
    QCOMPARE(f.view.timeBarCount(4), 0);
    QCOMPARE(f.log, QStringList());
    // CancelMouseAction does the same from code.
    f.dragTo(f.at(1, 510), f.at(1, 700));
    f.view.CancelMouseAction();
    f.release(f.at(1, 700));
    QCOMPARE(f.bar(1, 0), QStringLiteral("480-540 [ 1]"));
    QCOMPARE(f.log, QStringList());
}

void TestOrvalisEditing::undoDrawnBar()
{
    Fixture f;
    QSignalSpy deleted(&f.view, &Orvalis::TimeBarDeleted);
    // As the program refuses an overlapping drawn bar: inside TimeBarAdded.
    QObject::connect(&f.view, &Orvalis::TimeBarAdded, &f.view, [&f](int row, int bar, bool user) {
        if (user && f.view.TimeBarOverlaps(row, bar, row) > 0) {
            f.view.CancelMouseAction();
            f.view.UndoTimeBarEdit();
        }
    });
    // 550-620 runs into 600-660 and is refused. It sorts between the two existing bars, hence
    // index 1 in the log, and After follows although the bar is already gone.
    f.drag(f.at(1, 550), f.at(1, 620));
    QCOMPARE(f.view.timeBarCount(1), 2);
    QCOMPARE(f.log, (QStringList{QStringLiteral("Added 1 1 1"), QStringLiteral("After")}));
    // A free one stays, and is taken back by a later undo.
    f.drag(f.at(1, 700), f.at(1, 730));
    QCOMPARE(f.view.timeBarCount(1), 3);
    f.view.UndoTimeBarEdit();
    QCOMPARE(f.view.timeBarCount(1), 2);
    // One change is remembered. A second undo must not go on to older edits or touch the bars that
    // were there from the start.
    f.view.UndoTimeBarEdit(); // only the last change
    QCOMPARE(f.view.timeBarCount(1), 2);
    // Undo takes a drawn bar away without TimeBarDeleted, unlike erasing, which reports it.
    QCOMPARE(deleted.count(), 0);
}

void TestOrvalisEditing::undoMovedBar()
{
    Fixture f;
    QSignalSpy deleted(&f.view, &Orvalis::TimeBarDeleted);
    // 90 minutes later and three rows down, so the undo has to restore both the row and the times.
    f.drag(f.at(1, 510), f.at(4, 600));
    QCOMPARE(f.bars(4), QStringList{QStringLiteral("570-630 [ 1]")});
    f.view.UndoTimeBarEdit();
    QCOMPARE(f.view.timeBarCount(4), 0);
    QCOMPARE(f.bars(1),
             (QStringList{QStringLiteral("480-540 [ 1]"), QStringLiteral("600-660 [ 2]")}));
    // A resize goes back too.
    const QRect bar = f.view.barRect(2, 0);
    f.drag(QPoint(bar.right() - 1, bar.center().y()), f.at(2, 640));
    QCOMPARE(f.bar(2, 0), QStringLiteral("500-640 [ 3]"));
    f.view.UndoTimeBarEdit();
    QCOMPARE(f.bar(2, 0), QStringLiteral("500-560 [ 3]"));
    QCOMPARE(deleted.count(), 0);
}

void TestOrvalisEditing::undoInsideChangedHandler()
{
    Fixture f;
    // The program's refusal of an overlapping move happens inside
    // TimeBarChanged, with a modal box between cancelling and undoing.
    int boxes = 0;
    QObject::connect(&f.view, &Orvalis::TimeBarChanged, &f.view, [&](int row, int bar) {
        if (f.view.TimeBarOverlaps(row, bar, row) > 0) {
            f.view.CancelMouseAction();
            QMessageBox box(QMessageBox::NoIcon, QString(),
                            QStringLiteral("Conflicts with another aircraft!"), QMessageBox::Ok,
                            &f.view);
            // The timer has to be set before exec, which blocks here in its own event loop. That
            // loop fires it, and the accept inside lets exec return; without it the test would
            // hang.
            QTimer::singleShot(0, &box, [&] {
                // The control repaints and takes hover events meanwhile.
                f.moveTo(f.at(2, 530), Qt::NoButton);
                QApplication::processEvents();
                box.accept();
            });
            box.exec();
            // Counted after exec, so the check for 1 also shows that the hover event and the
            // repaint did not raise the signal again.
            ++boxes;
            f.view.UndoTimeBarEdit();
        }
    });
    f.drag(f.at(1, 510), f.at(2, 530)); // onto A2's 500-560, 20 minutes later
    QCOMPARE(boxes, 1);
    // The moved bar starts at 500 like the one already there and is placed before it, at index 0.
    // No ItemChanged follows, since the undo has put the bar back in row 1 by then.
    QCOMPARE(f.log,
             (QStringList{QStringLiteral("Changed 2 0 [ 1] 500-560"), QStringLiteral("After")}));
    QCOMPARE(f.bars(1),
             (QStringList{QStringLiteral("480-540 [ 1]"), QStringLiteral("600-660 [ 2]")}));
    QCOMPARE(f.bars(2), QStringList{QStringLiteral("500-560 [ 3]")});
}

void TestOrvalisEditing::handlerMayClearTheView()
{
    Fixture f;
    // After this handler returns, the row and bar of the running edit no longer exist. The control
    // has to notice that: it leaves out ItemChanged, which a move to another row otherwise brings,
    // and still sends After.
    QObject::connect(&f.view, &Orvalis::TimeBarChanged, &f.view, [&f] { f.view.Clear(); });
    f.drag(f.at(1, 510), f.at(2, 600));
    QCOMPARE(f.view.itemCount(), 0);
    QCOMPARE(f.log,
             (QStringList{QStringLiteral("Changed 2 1 [ 1] 570-630"), QStringLiteral("After")}));
}

void TestOrvalisEditing::erase()
{
    Fixture f;
    f.view.setEditMode(Orvalis::EraseMode);
    f.drag(f.at(1, 630), f.at(1, 630));
    QCOMPARE(f.bars(1), QStringList{QStringLiteral("480-540 [ 1]")});
    // Pressed on one bar, released elsewhere: nothing goes.
    f.drag(f.at(1, 500), f.at(1, 700));
    QCOMPARE(f.view.timeBarCount(1), 1);
    // Removal from code is reported in the same way as erasing with the mouse, but neither is
    // followed by After.
    f.view.RemoveTimeBar(2, 0);
    QCOMPARE(f.view.timeBarCount(2), 0);
    QCOMPARE(f.log,
             (QStringList{QStringLiteral("Deleted 1 1 [ 2]"), QStringLiteral("Deleted 2 0 [ 3]")}));
}

void TestOrvalisEditing::hoverCursor_data()
{
    QTest::addColumn<int>("where"); // 0 start edge, 1 body, 2 end edge, 3 empty row, 4 label
    QTest::addColumn<int>("shape");
    QTest::newRow("start edge") << 0 << int(Qt::SizeHorCursor);
    QTest::newRow("body") << 1 << int(Qt::SizeAllCursor);
    QTest::newRow("end edge") << 2 << int(Qt::SizeHorCursor);
    QTest::newRow("free row") << 3 << int(Qt::CrossCursor);
    QTest::newRow("label") << 4 << int(Qt::ArrowCursor);
}

void TestOrvalisEditing::hoverCursor()
{
    QFETCH(int, where);
    QFETCH(int, shape);
    Fixture f;
    const QRect bar = f.view.barRect(1, 0);
    const QList<QPoint> points{QPoint(bar.left() + 1, bar.center().y()), bar.center(),
                               QPoint(bar.right() - 1, bar.center().y()), f.at(4, 900),
                               QPoint(5, f.at(1, 0).y())};
    // No button is held, so this is hovering and not dragging. The order of the points must match
    // the numbers in the where column.
    f.moveTo(points.at(where), Qt::NoButton);
    QCOMPARE(int(f.view.viewport()->cursor().shape()), shape);

    // A narrow bar keeps a grabbable middle.
    f.view.AddTimeBar(4, 700, 704, Day, Day, {});
    f.moveTo(f.view.barRect(4, 0).center(), Qt::NoButton);
    QCOMPARE(f.view.viewport()->cursor().shape(), Qt::SizeAllCursor);
}

void TestOrvalisEditing::conflictWhileDragging_data()
{
    QTest::addColumn<int>("fromRow");
    QTest::addColumn<int>("fromMinute");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<int>("toMinute");
    // The index is that of the bar being run into, counted in the row under the pointer, and not
    // that of the dragged bar.
    QTest::addColumn<int>("conflictBar"); // in the row the bar is over; -1 none
    QTest::addColumn<QString>("events");  // as released
    // A1 holds 480-540 and 600-660, A2 500-560.
    QTest::newRow("moved onto the next bar")
        << 1 << 510 << 1 << 600 << 1 << "Changed 1 0 [ 1] 570-630|After";
    // Ends that meet are no overlap: 60 minutes later gives 540-600, and the next bar begins at
    // 600.
    QTest::newRow("moved to touch it: free")
        << 1 << 510 << 1 << 570 << -1 << "Changed 1 0 [ 1] 540-600|After";
    QTest::newRow("moved onto another gate's bar")
        << 1 << 510 << 2 << 540 << 0 << "Changed 2 1 [ 1] 510-570|ItemChanged 1 0 -> 2 1|After";
    // Minute 539 is close enough to the end at 540 to take hold of the right edge, so the start
    // stays at 480.
    QTest::newRow("right end stretched into the next bar")
        << 1 << 539 << 1 << 620 << 1 << "Changed 1 0 [ 1] 480-620|After";
    QTest::newRow("drawn across a bar") << 2 << 400 << 2 << 520 << 0 << "Added 2 0 1|After";
    QTest::newRow("drawn in free time") << 4 << 400 << 4 << 520 << -1 << "Added 4 0 1|After";
}

void TestOrvalisEditing::conflictWhileDragging()
{
    QFETCH(int, fromRow);
    QFETCH(int, fromMinute);
    QFETCH(int, toRow);
    QFETCH(int, toMinute);
    QFETCH(int, conflictBar);
    QFETCH(QString, events);
    Fixture f;
    const QPoint from = f.at(fromRow, fromMinute);
    const QPoint to = f.at(toRow, toMinute);
    f.dragTo(from, to);
    QCOMPARE(f.view.editConflictBar(), conflictBar);
    QCOMPARE(f.log, QStringList()); // feedback raises nothing
    // The preview is drawn red while it would overlap, in its own colours otherwise.
    QCoreApplication::processEvents();
    const QImage shown = f.port()->grab().toImage();
    // The patch lies mostly to the left of the pointer because a drawn or stretched preview ends
    // there. Without the margin that mostlyReddish skips, 5 by 3 pixels remain, of which at least
    // 8 must be reddish.
    const QRect preview(QPoint(to.x() - 6, to.y() - 3), QPoint(to.x() + 2, to.y() + 3));
    QCOMPARE(mostlyReddish(shown, preview), conflictBar >= 0);
    // Released, the described events come as they always did; the warning goes.
    f.release(to);
    QCOMPARE(f.log.join(QLatin1Char('|')), events);
    // The conflict belongs to the drag only. It goes back to -1 on release even where the bar was
    // dropped on another and still overlaps it.
    QCOMPARE(f.view.editConflictBar(), -1);
}

void TestOrvalisEditing::dragNearTheEdgeScrolls()
{
    Fixture f;
    f.view.setViewSettingD(300);
    QCoreApplication::processEvents();
    QScrollBar *h = f.view.horizontalScrollBar();
    const QPoint grab = f.at(1, 500);
    const QPoint edge(f.port()->width() - 3, grab.y());
    f.dragTo(grab, edge);
    // The mouse stands still at the edge; the view goes on and the bar with it.
    QTRY_VERIFY(h->value() >= 200);
    f.release(edge);
    // The two entries are Changed and After, as the bar stayed in its row. How far it got depends
    // on timing, so the start is only checked against a lower bound; index 1 means it has passed
    // the bar at 600.
    QCOMPARE(f.log.size(), 2);
    QVERIFY(f.view.BarStartTime(1, 1) > 700);
    // The release must also end the scrolling. Otherwise the view would run on with no bar in
    // hand.
    const int stopped = h->value();
    QCoreApplication::processEvents();
    QCOMPARE(h->value(), stopped);
}

QTEST_MAIN(TestOrvalisEditing)
#include "tst_orvalis_editing.moc"
