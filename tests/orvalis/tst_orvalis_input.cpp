/*
 * Drives the Orvalis control the way a user or assistive tool would, then checks what it emits,
 * shows and reports. Each test builds its own Fixture and turns a row and a minute into a viewport
 * point with f.at. From there it sends a synthetic event or calls the control directly, and
 * compares signals, geometry, scroll values, focus or accessible text. Direct sends take effect at
 * once. Layout, painting and timers need the event loop, so such checks first process events or
 * poll with QTRY macros.
 */
#include "orvalisfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

// The rest of what the user does to the control: drops, the header, tips,
// the wheel and zoom, keys and the focus frame, and what a screen reader asks.

namespace {
// The delta is the vertical wheel angle, in eighths of a degree: 120 is one notch of 15 degrees
// and a positive value turns away from the user. The pixel delta stays empty, as with a plain
// mouse wheel. sendEvent delivers before it returns, so callers can check the result on the next
// line.
void sendWheel(QWidget *port, QPoint at, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent wheel(at, port->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &wheel);
}
} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data only fills the table
// for the slot of the same name, which then runs once per table row. No state lives in the class,
// so one test cannot disturb the next.
class TestOrvalisInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dragDropAt_data();
    void dragDropAt();
    void dropsOnlyFromThisProgram();
    void dropTintsInTheView();
    void headerSitsAboveTheRows();
    void headerPassesInputToTheView();
    void tipAsksThenShowsText();
    void flashEndsByItself();
    void zoomKeepsTheMinuteUnderTheMouse();
    void zoomKeysAndLimits();
    void shiftWheelScrollsAcross();
    void focusFrameGoesFromBarToBar();
    void focusFrameScrollsIntoViewAndShowsTheTip();
    void keyboardOnAnEmptyDay();
    void accessibleRowsAndBars();
    void accessibleFocusFollowsTheFrame();
};

void TestOrvalisInput::dragDropAt_data()
{
    QTest::addColumn<int>("row");    // -1: a point below the rows
    QTest::addColumn<int>("minute"); // -1: the label column; -2: the ruler
    QTest::addColumn<QVariantList>("info");
    // Plain ints, so that the variants in the expected lists hold integers and not the enum type.
    const int bars = Orvalis::BarArea;
    const int locked = Orvalis::LockedBarArea;
    // The expected values follow the signal's arguments: area, row, a number that is 0 away from
    // bars, and the minute.
    QTest::newRow("free point") << 2 << 700 << QVariantList{bars, 2, 0, 700};
    QTest::newRow("on a bar") << 1 << 500 << QVariantList{bars, 1, 1, 500};
    // A bar's end minute no longer belongs to it. Row 1 has a bar from 480 to 540: minute 500
    // gives 1 in the third place, minute 540 gives 0.
    QTest::newRow("at a bar's end") << 1 << 540 << QVariantList{bars, 1, 0, 540};
    QTest::newRow("heading row") << 0 << 700 << QVariantList{locked, 0, 0, 700};
    QTest::newRow("locked row") << 3 << 700 << QVariantList{locked, 3, 0, 700};
    // Only three values are listed because the minute over the label column is not checked.
    QTest::newRow("label") << 2 << -1 << QVariantList{int(Orvalis::LabelArea), 2, 0};
    // Row 2 only helps to build the point. It is then moved up into the ruler, where the expected
    // row is -1 but the minute still follows from x.
    QTest::newRow("ruler") << 2 << -2 << QVariantList{int(Orvalis::HeaderArea), -1, 0, 700};
    QTest::newRow("below the rows")
        << -1 << 700 << QVariantList{int(Orvalis::OutsideArea), -1, 0, 700};
}

void TestOrvalisInput::dragDropAt()
{
    QFETCH(int, row);
    QFETCH(int, minute);
    QFETCH(QVariantList, info);
    Fixture f;
    // Negative table values are markers, so real ones stand in for them here: row 4, minute 700.
    // The lines below then shift the coordinate that the marker is about and leave the other as it
    // is.
    QPoint p = f.at(row < 0 ? 4 : row, minute < 0 ? 700 : minute);
    if (row < 0)
        p.ry() = f.view.rowRect(4).bottom() + 30;
    if (minute == -1)
        p.rx() = 10;
    if (minute == -2)
        p.ry() = -5; // the ruler lies just above the viewport
    QSignalSpy spy(&f.view, &Orvalis::DragDropInfo);
    // DragDropAt takes coordinates of the whole control, while f.at gives viewport ones. The
    // mapping adds the viewport's offset, so a y of -5 ends up in the header and not outside the
    // control.
    const QPoint onControl = f.view.viewport()->mapTo(&f.view, p);
    f.view.DragDropAt(onControl.x(), onControl.y());
    QCOMPARE(spy.count(), 1);
    const QVariantList got = spy.first();
    // Compares just as many leading arguments as the table lists, which lets a row leave out the
    // last one.
    QCOMPARE(got.mid(0, info.size()), info);
}

void TestOrvalisInput::dropsOnlyFromThisProgram()
{
    Fixture f;
    QSignalSpy drops(&f.view, &Orvalis::DragDrop);
    QMimeData data;
    // Plain text only, as a drag from another program might carry.
    data.setText(QStringLiteral("from elsewhere"));
    const QPoint p = f.at(2, 700);
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.port(), &enter);
    QVERIFY(!enter.isAccepted());
    // Sent although the enter was refused, to show that no DragDrop signal comes out even then.
    QDropEvent drop(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.port(), &drop);
    QCOMPARE(drops.count(), 0);
}

void TestOrvalisInput::dropTintsInTheView()
{
    Fixture f;
    // A dragged item is taken to last 60 minutes from the hovered minute. Tint 0 means none, 1
    // that this span is free in the row, 2 that it overlaps a bar there.
    f.view.setDropSpanMinutes(60);
    const auto tints = [&f] {
        QList<int> all;
        for (int r = 0; r < f.view.itemCount(); ++r)
            all.append(f.view.rowTint(r));
        return all;
    };
    QCOMPARE(tints(), QList<int>({0, 0, 0, 0, 0}));
    // A1 is free 540-600, A2 holds 500-560; the heading and the locked A3 get none.
    f.view.hoverDropAt(f.at(2, 540));
    // The span is 540-600. In A1 it touches the bars that end at 540 and start at 600, and
    // touching is no overlap. In A2 it runs into the bar that lasts until 560.
    QCOMPARE(tints(), QList<int>({0, 1, 2, 0, 1}));
    f.view.hoverDropAt(f.at(4, 450)); // the row under the mouse does not matter
    // The span is now 450-510, which reaches past A1's start at 480 and A2's at 500. A4 has no
    // bars and stays free.
    QCOMPARE(tints(), QList<int>({0, 2, 2, 0, 1}));
    QCoreApplication::processEvents();
    // Minute 1000 lies far from the hovered span and from the bars, so these pixels also show that
    // the tint colours the row beyond the drop itself. Tint 2 must look more red than green, tint
    // 1 the reverse.
    const QImage shown = f.port()->grab().toImage();
    const QPoint a1 = f.at(1, 1000);
    const QPoint a4 = f.at(4, 1000);
    QVERIFY(shown.pixelColor(a1).red() > shown.pixelColor(a1).green());
    QVERIFY(shown.pixelColor(a4).green() > shown.pixelColor(a4).red());
    // Over the labels there is no drop time; the drag gone, no tints.
    f.view.hoverDropAt(QPoint(5, f.at(1, 540).y()));
    QCOMPARE(tints(), QList<int>({0, 0, 0, 0, 0}));
    f.view.hoverDropAt(f.at(2, 540));
    f.view.hoverDropAt(QPoint(-1, -1));
    QCOMPARE(tints(), QList<int>({0, 0, 0, 0, 0}));
    QCOMPARE(f.log, QStringList());
}

void TestOrvalisInput::headerSitsAboveTheRows()
{
    Fixture f;
    auto *header = f.view.findChild<QWidget *>(QStringLiteral("OrvalisHeader"));
    QVERIFY(header && header->isVisible());
    const QRect port = f.port()->geometry();
    // The header is placed by the viewport's geometry: same left edge and width, with its full
    // height directly above.
    QCOMPARE(header->geometry(), QRect(port.x(), port.y() - f.view.headerHeight(), port.width(),
                                       f.view.headerHeight()));
    QCOMPARE(f.view.rowRect(0).top(), 0);
    // A larger title font makes room for itself; the rows still start at the
    // viewport's top, which keeps its place below the header.
    const int before = f.view.headerHeight();
    QFont title = f.view.roleFont(Orvalis::TitleFont);
    title.setPointSizeF(title.pointSizeF() * 2);
    f.view.setRoleFont(Orvalis::TitleFont, title);
    QVERIFY(f.view.headerHeight() > before);
    // QRect::bottom() is the last pixel row inside the rectangle, one less than top plus height. A
    // header from 0 with height 50 has bottom 49, and a viewport at 50 gives 50 - 49 - 1 = 0, no
    // gap.
    QCOMPARE(f.port()->y() - header->geometry().bottom() - 1, 0);
    QCOMPARE(header->height(), f.view.headerHeight());
    QCOMPARE(f.view.rowRect(0).top(), 0);
    // The header follows the viewport's width when a scroll bar comes or goes.
    for (int i = 0; i < 40; ++i)
        f.view.AddItem(QStringLiteral("B%1").arg(i));
    // The scroll bar appears only once the new rows are laid out, so this waits, and so does the
    // width check after it.
    QTRY_VERIFY(f.view.verticalScrollBar()->isVisible());
    QTRY_COMPARE(header->width(), f.port()->width());
}

void TestOrvalisInput::headerPassesInputToTheView()
{
    Fixture f;
    // Enough rows to overflow the viewport; without a vertical range the wheel check below could
    // not pass.
    for (int i = 0; i < 60; ++i)
        f.view.AddItem(QStringLiteral("B%1").arg(i));
    QCoreApplication::processEvents();
    auto *header = f.view.findChild<QWidget *>(QStringLiteral("OrvalisHeader"));
    QVERIFY(header);
    // Goes through the control, the common parent of both widgets. A viewport y of -3 becomes a
    // point just inside the header's lower edge, and a point in the rows becomes one below the
    // header, as a widget sees the mouse while a button is held.
    const auto onHeader = [&](QPoint viewportPoint) {
        return header->mapFrom(&f.view, f.port()->mapTo(&f.view, viewportPoint));
    };
    // A press on the ruler starts nothing, wherever the mouse goes then.
    const QPoint ruler = onHeader(QPoint(f.at(4, 700).x(), -3));
    QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, ruler);
    for (const int minute : {720, 760, 800}) {
        const QPoint p = onHeader(f.at(4, minute));
        // A move has no button of its own, but the held left button must be in the button state
        // for the event to count as a drag.
        QMouseEvent move(QEvent::MouseMove, p, header->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(header, &move);
    }
    QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, onHeader(f.at(4, 800)));
    // Row 4 starts without bars, so a bar drawn by this drag would show in the count.
    QCOMPARE(f.view.timeBarCount(4), 0);
    QCOMPARE(f.log, QStringList());
    // No tip is asked for there.
    QSignalSpy tips(&f.view, &Orvalis::TimeBarTipsRequest);
    QHelpEvent help(QEvent::ToolTip, ruler, header->mapToGlobal(ruler));
    QApplication::sendEvent(header, &help);
    QCOMPARE(tips.count(), 0);
    // The wheel scrolls the rows, as over them.
    QWheelEvent wheel(ruler, header->mapToGlobal(ruler), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(header, &wheel);
    QVERIFY(f.view.verticalScrollBar()->value() > 0);
    // Drags from other programs are refused there too.
    QMimeData data;
    data.setText(QStringLiteral("from elsewhere"));
    QDragEnterEvent enter(ruler, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &enter);
    QVERIFY(!enter.isAccepted());
}

void TestOrvalisInput::tipAsksThenShowsText()
{
    Fixture f;
    QList<QVariantList> asked;
    // The control asks through the signal, and the handler answers by calling setTipsText before
    // it returns. The request arrives while the help event is being handled, which is why it can
    // be checked right after sendEvent.
    QObject::connect(
        &f.view, &Orvalis::TimeBarTipsRequest, &f.view, [&](int reserved, int row, int bar) {
            asked.append({reserved, row, bar});
            f.view.setTipsText(f.view.TimeBarKey(row, bar) + QStringLiteral("\r\nsecond line"));
        });
    const QPoint p = f.view.barRect(1, 1).center();
    QHelpEvent help(QEvent::ToolTip, p, f.port()->mapToGlobal(p));
    QApplication::sendEvent(f.port(), &help);
    QCOMPARE(asked, (QList<QVariantList>{{0, 1, 1}}));
    // The text was set with a carriage return and line feed, and the tip shows a single line feed.
    // The blank before the 2 belongs to the bar's key and is kept.
    QTRY_COMPARE(QToolTip::text(), QStringLiteral(" 2\nsecond line"));

    // No tip away from bars.
    QToolTip::hideText();
    const QPoint empty = f.at(4, 900);
    QHelpEvent none(QEvent::ToolTip, empty, f.port()->mapToGlobal(empty));
    QApplication::sendEvent(f.port(), &none);
    QCOMPARE(asked.size(), 1);
}

void TestOrvalisInput::flashEndsByItself()
{
    Fixture f;
    f.view.flashTimeBar(1, 1);
    QVERIFY(f.view.timeBarFlashing(1, 1));
    QVERIFY(!f.view.timeBarFlashing(1, 0));
    f.view.flashTimeBar(1, 7); // no such bar: nothing changes
    QVERIFY(f.view.timeBarFlashing(1, 1));
    // Polls while the event loop runs, since the flash ends on its own after a while. The bars
    // themselves must be unchanged afterwards.
    QTRY_VERIFY(!f.view.timeBarFlashing(1, 1));
    QCOMPARE(f.log, QStringList());
    QCOMPARE(f.bars(1), QStringList({"480-540 [ 1]", "600-660 [ 2]"}));
}

void TestOrvalisInput::zoomKeepsTheMinuteUnderTheMouse()
{
    Fixture f;
    const QPoint mouse = f.at(2, 900);
    // Taken once, before any zooming. Each step is measured against this first minute, so rounding
    // errors that add up from step to step would show.
    const double minute = f.view.minuteAt(mouse.x());
    int zoom = f.view.ViewSettingD();
    // Three notches in and one out leave the view zoomed in, so the scroll position checked at the
    // end must be above 0.
    for (const int delta : {120, 120, 120, -120}) {
        sendWheel(f.port(), mouse, delta, Qt::ControlModifier);
        QVERIFY(delta > 0 ? f.view.ViewSettingD() > zoom : f.view.ViewSettingD() < zoom);
        zoom = f.view.ViewSettingD();
        // Two pixels of play, because the mouse position and the scroll bar hold whole pixels
        // while a minute's x is fractional.
        QVERIFY2(std::abs(f.view.xForTime(Day, int(minute)) - mouse.x()) <= 2.0,
                 qPrintable(QString::number(f.view.xForTime(Day, int(minute)))));
    }
    QVERIFY(f.view.horizontalScrollBar()->value() > 0);
    QCOMPARE(f.log, QStringList());
}

void TestOrvalisInput::zoomKeysAndLimits()
{
    Fixture f;
    QCoreApplication::processEvents(); // Ready, after which the zoom is the home zoom
    QCOMPARE(f.view.homeZoom(), 100);
    f.view.setFocus();
    QTest::keyClick(&f.view, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(f.view.ViewSettingD() > 100);
    // It is the zoom the settings dialog shows.
    f.view.setPropertyPages(1);
    auto *dialog = f.view.findChild<QDialog *>(QStringLiteral("OrvalisSettings"));
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("zoom"))->value(), f.view.ViewSettingD());
    dialog->close();
    f.view.setFocus();
    // One step in was made above, so two steps out must end below the home zoom of 100.
    QTest::keyClick(&f.view, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&f.view, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(f.view.ViewSettingD() < 100);
    QTest::keyClick(&f.view, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(f.view.ViewSettingD(), 100);
    QCOMPARE(f.view.horizontalScrollBar()->value(), 0);

    // At a limit a further step does nothing at all, not even scroll.
    for (const int limit : {Orvalis::MaxZoom, Orvalis::MinZoom}) {
        f.view.setViewSettingD(limit);
        QCoreApplication::processEvents();
        // Starts halfway where there is a range, so that a stray scroll in either direction would
        // change the value.
        f.view.horizontalScrollBar()->setValue(f.view.horizontalScrollBar()->maximum() / 2);
        const int scrolled = f.view.horizontalScrollBar()->value();
        const int delta = limit == Orvalis::MaxZoom ? 120 : -120;
        // Turns the wheel further towards the limit just set, and the key below does the same: in
        // at MaxZoom, out at MinZoom.
        sendWheel(f.port(), f.at(2, 700), delta, Qt::ControlModifier);
        QTest::keyClick(&f.view, limit == Orvalis::MaxZoom ? Qt::Key_Plus : Qt::Key_Minus,
                        Qt::ControlModifier);
        QCOMPARE(f.view.ViewSettingD(), limit);
        QCOMPARE(f.view.horizontalScrollBar()->value(), scrolled);
    }
}

void TestOrvalisInput::shiftWheelScrollsAcross()
{
    Fixture f;
    // At this zoom the day is wider than the view, which gives the horizontal bar a range to move
    // in.
    f.view.setViewSettingD(400);
    QCoreApplication::processEvents();
    const int down = f.view.verticalScrollBar()->value();
    sendWheel(f.port(), f.at(2, 700), -120, Qt::ShiftModifier);
    QVERIFY(f.view.horizontalScrollBar()->value() > 0);
    QCOMPARE(f.view.verticalScrollBar()->value(), down);
    // Two notches back after one across overshoot the start, so the value must stop at 0.
    sendWheel(f.port(), f.at(2, 700), 240, Qt::ShiftModifier);
    QCOMPARE(f.view.horizontalScrollBar()->value(), 0);
}

void TestOrvalisInput::focusFrameGoesFromBarToBar()
{
    Fixture f;
    f.view.AddTimeBar(4, 900, 960, Day, Day, QStringLiteral(" 4"));
    // Drops what the setup may have logged, so the later check concerns the keys alone.
    f.log.clear();
    f.view.setFocus();
    QCOMPARE(f.view.focusedRow(), -1);
    const auto focus = [&f] { return QPoint(f.view.focusedRow(), f.view.focusedBar()); };
    // The first key finds the first bar; heading, locked and empty rows have none.
    const QList<std::pair<Qt::Key, QPoint>> steps = {
        {Qt::Key_Right, {1, 0}}, {Qt::Key_Right, {1, 1}}, {Qt::Key_Right, {1, 1}},
        {Qt::Key_Home, {1, 0}},  {Qt::Key_End, {1, 1}},   {Qt::Key_Down, {2, 0}},
        {Qt::Key_Down, {4, 0}},  {Qt::Key_Down, {4, 0}},  {Qt::Key_Up, {2, 0}},
        {Qt::Key_Up, {1, 0}},    {Qt::Key_Up, {1, 0}},    {Qt::Key_Left, {1, 0}},
    };
    for (const auto &[key, expected] : steps) {
        QTest::keyClick(&f.view, key);
        QCOMPARE(focus(), expected);
    }
    QCOMPARE(f.log, QStringList());
    QCOMPARE(f.bars(1), QStringList({"480-540 [ 1]", "600-660 [ 2]"}));
    // The frame goes with its bar.
    f.view.RemoveTimeBar(1, 0);
    QCOMPARE(f.view.focusedRow(), -1);
    // A new frame starts in the rows in view.
    for (int i = 0; i < 60; ++i)
        f.view.AddItem(QStringLiteral("B%1").arg(i));
    // The fixture has five rows, 0 to 4, so the label B35 is row 40.
    f.view.AddTimeBar(40, 700, 760, Day, Day, QStringLiteral(" 5"));
    QCoreApplication::processEvents();
    // rowRect is in viewport coordinates, so its top serves as a scroll value only while the view
    // is not scrolled. Row 1 still has a bar, but it is now out of view, and the next key must
    // pick row 40.
    f.view.verticalScrollBar()->setValue(f.view.rowRect(38).top());
    QTest::keyClick(&f.view, Qt::Key_Right);
    QCOMPARE(focus(), QPoint(40, 0));
}

void TestOrvalisInput::focusFrameScrollsIntoViewAndShowsTheTip()
{
    Fixture f;
    f.view.setViewSettingD(800);
    QCoreApplication::processEvents();
    QList<QList<QVariant>> asked;
    QObject::connect(&f.view, &Orvalis::TimeBarTipsRequest, &f.view, [&](int r, int row, int bar) {
        asked.append({r, row, bar});
        f.view.setTipsText(QStringLiteral("Bar %1 of row %2\r\nsecond line").arg(bar).arg(row));
    });
    f.view.setFocus();
    QTest::keyClick(&f.view, Qt::Key_End); // the first bar: 480-540, left of the start
    QTest::keyClick(&f.view, Qt::Key_End); // 600-660, far right at this zoom
    QCOMPARE(f.view.focusedBar(), 1);
    const QRect shown = f.view.rowRect(1);
    const QRect bar = f.view.barRect(1, 1);
    // rowRect leaves out the label column, so both ends of the bar must lie in the visible bar
    // area and not under the labels.
    QVERIFY2(shown.contains(bar.left(), bar.center().y()) &&
                 shown.contains(bar.right(), bar.center().y()),
             qPrintable(QStringLiteral("%1 %2").arg(bar.left()).arg(shown.right())));
    // Shift+F10 and the Menu key both ask for the framed bar's tip, by the same signal as the
    // mouse does.
    QTest::keyClick(&f.view, Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(asked, QList<QList<QVariant>>({{0, 1, 1}}));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Bar 1 of row 1\nsecond line"));
    QToolTip::hideText();
    QTest::keyClick(&f.view, Qt::Key_Menu);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(f.log, QStringList());
}

void TestOrvalisInput::keyboardOnAnEmptyDay()
{
    Fixture f;
    // With no rows at all the keys must neither move a frame nor ask for anything.
    f.view.Clear();
    f.view.setFocus();
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_End, Qt::Key_Menu})
        QTest::keyClick(&f.view, key);
    QTest::keyClick(&f.view, Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(f.view.focusedRow(), -1);
    // Gates without bars: still nothing to frame.
    f.view.AddItem(QStringLiteral("A1"));
    QTest::keyClick(&f.view, Qt::Key_Right);
    QCOMPARE(f.view.focusedRow(), -1);
    QCOMPARE(f.log, QStringList());
}

void TestOrvalisInput::accessibleRowsAndBars()
{
    Fixture f;
    f.view.setColumnHeader(QStringLiteral("Gate"));
    // Bar 0 gets a spoken name and bar 1 a caption, while the bars added to row 4 get neither, so
    // their names consist of the times alone.
    f.view.setTimeBarSpokenName(1, 0, QStringLiteral("SK 4964"));
    f.view.setTimeBarText(1, 1, QStringLiteral("KL 5011"));
    f.view.AddTimeBar(4, 720, 765, Day, Day, QStringLiteral(" 7"));
    // Minutes count on past midnight: 1441 is 24 * 60 + 1, read as 12:01 am, and the length is
    // 1441 - 1410 = 31 minutes.
    f.view.AddTimeBar(4, 1410, 1441, Day, Day, QStringLiteral(" 8"));
    // A missing interface gives a readable text in the failed comparison instead of a null
    // dereference.
    const auto name = [](QAccessibleInterface *i) {
        return i ? i->text(QAccessible::Name) : QStringLiteral("(none)");
    };
    QAccessibleInterface *schedule = QAccessible::queryAccessibleInterface(&f.view);
    QVERIFY(schedule);
    QCOMPARE(schedule->childCount(), 5);
    QCOMPARE(name(schedule->child(0)), QStringLiteral("Terminal A, heading"));
    QCOMPARE(name(schedule->child(1)), QStringLiteral("Gate A1"));
    // One past the last row gives null.
    QCOMPARE(schedule->child(5), nullptr);
    QAccessibleInterface *a1 = schedule->child(1);
    QCOMPARE(schedule->indexOfChild(a1), 1);
    QCOMPARE(a1->role(), QAccessible::Row);
    QCOMPARE(a1->childCount(), 2);
    // The spoken name where one is set, else the caption; then the times in words.
    QCOMPARE(name(a1->child(0)), QStringLiteral("SK 4964, 8:00 am to 9:00 am, 60 minutes"));
    QCOMPARE(name(a1->child(1)), QStringLiteral("KL 5011, 10:00 am to 11:00 am, 60 minutes"));
    // Compares pointers: asking for the parent must give the same interface object that the
    // schedule handed out for the row.
    QCOMPARE(a1->child(0)->parent(), a1);
    QCOMPARE(a1->indexOfChild(a1->child(1)), 1);
    QAccessibleInterface *a4 = schedule->child(4);
    QCOMPARE(name(a4->child(0)), QStringLiteral("12:00 pm to 12:45 pm, 45 minutes"));
    QCOMPARE(name(a4->child(1)), QStringLiteral("11:30 pm to 12:01 am, 31 minutes"));
    QVERIFY(a1->child(0)->rect().intersects(a1->rect()));

    // A bar's interface stays with its bar when the numbers change, and goes with it.
    QAccessibleInterface *kl = a1->child(1);
    // The new bar starts at 380, before the others, so KL 5011 moves from number 1 to 2. The
    // pointer fetched earlier must still name the same flight.
    f.view.AddTimeBar(1, 380, 400, Day, Day, QStringLiteral(" 9"));
    QCOMPARE(name(kl), QStringLiteral("KL 5011, 10:00 am to 11:00 am, 60 minutes"));
    QCOMPARE(a1->indexOfChild(kl), 2);
    f.view.RemoveTimeBar(1, 2);
    // The pointer is used after its bar was removed, so the interface object has to outlive the
    // bar and then report itself invalid, with an empty name.
    QVERIFY(!kl->isValid());
    QCOMPARE(name(kl), QString());
}

void TestOrvalisInput::accessibleFocusFollowsTheFrame()
{
    // Qt hands focus events on only to an active platform bridge, which the
    // offscreen platform lacks: what a screen reader asks then is checked.
    Fixture f;
    QAccessibleInterface *schedule = QAccessible::queryAccessibleInterface(&f.view);
    QCOMPARE(schedule->focusChild(), nullptr);
    f.view.setFocus();
    // Keyboard focus may arrive only after the window becomes active, and a bar counts as focused
    // only while the control has focus.
    QTRY_VERIFY(f.view.hasFocus());
    // Gives a name only when the frame is on a bar and that bar reports itself focused, so an
    // empty string stands for either one missing.
    const auto focused = [schedule] {
        QAccessibleInterface *bar = schedule->focusChild();
        return bar && bar->state().focused ? bar->text(QAccessible::Name) : QString();
    };
    QTest::keyClick(&f.view, Qt::Key_Right);
    QCOMPARE(focused(), QStringLiteral("8:00 am to 9:00 am, 60 minutes"));
    QTest::keyClick(&f.view, Qt::Key_Down);
    // A2's bar runs from 500 to 560: 500 is 8 * 60 + 20, hence 8:20 am.
    QCOMPARE(focused(), QStringLiteral("8:20 am to 9:20 am, 60 minutes"));
    QCOMPARE(schedule->focusChild()->parent(), schedule->child(2));
    f.view.clearFocus();
    // The frame outlasts the loss of focus: focusChild still gives the bar, but its state no
    // longer says focused.
    QVERIFY(!schedule->focusChild()->state().focused);
}

// Supplies main with a QApplication, which the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestOrvalisInput)
#include "tst_orvalis_input.moc"
