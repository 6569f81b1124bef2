#include "orvalis/schedulepainter.h"
#include "orvalisfixture.h"

#include "mousedrag.h"

#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

// What the control shows for the program beyond the bars themselves: marks
// on bars and their notes in the tips, the rows' own tips, and the rows that
// refuse what is dragged.

namespace {
QImage shown(Orvalis &view)
{
    QCoreApplication::processEvents();
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The points where two pictures of one size differ.
QList<QPoint> differences(const QImage &a, const QImage &b)
{
    QList<QPoint> points;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                points.append({x, y});
        }
    }
    return points;
}

QList<int> tints(const Orvalis &view)
{
    QList<int> all;
    for (int r = 0; r < view.itemCount(); ++r)
        all.append(view.rowTint(r));
    return all;
}

void showTipAt(QWidget *port, QPoint p)
{
    QHelpEvent help(QEvent::ToolTip, p, port->mapToGlobal(p));
    QApplication::sendEvent(port, &help);
}
} // namespace

class TestOrvalisMarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QToolTip::hideText(); }
    void markStaysWithItsBar();
    void markIsPaintedInTheCorner_data();
    void markIsPaintedInTheCorner();
    void markedBarsPaintTheSameFromPictures();
    void tipAddsTheMarkNote_data();
    void tipAddsTheMarkNote();
    void labelShowsTheRowsTip();
    void refusingRowsWhileASpanIsDragged();
    void refusingRowsWhileABarMoves();
};

void TestOrvalisMarks::markStaysWithItsBar()
{
    Fixture f;
    f.view.setTimeBarMark(1, 0, Orvalis::WarningMark, QStringLiteral("too big"));
    QCOMPARE(f.view.timeBarMark(1, 0), Orvalis::WarningMark);
    QCOMPARE(f.view.timeBarMarkNote(1, 0), QStringLiteral("too big"));
    QCOMPARE(f.view.timeBarMark(1, 1), Orvalis::NoMark);
    // Bars that do not exist carry none and take none.
    f.view.setTimeBarMark(1, 5, Orvalis::NoticeMark);
    QCOMPARE(f.view.timeBarMark(1, 5), Orvalis::NoMark);

    // Moved with the mouse to A4, the bar keeps its mark.
    dragMouse(f.port(), f.view.barRect(1, 0).center(), f.at(4, 900));
    QCOMPARE(f.view.timeBarCount(4), 1);
    QCOMPARE(f.view.timeBarMark(4, 0), Orvalis::WarningMark);
    QCOMPARE(f.view.timeBarMark(1, 0), Orvalis::NoMark); // the bar once second in A1

    // Taken off, and gone with its bar.
    f.view.setTimeBarMark(4, 0, Orvalis::NoMark);
    QCOMPARE(f.view.timeBarMark(4, 0), Orvalis::NoMark);
    QCOMPARE(f.view.timeBarMarkRect(4, 0), QRect());
    f.view.setTimeBarMark(2, 0, Orvalis::NoticeMark, QStringLiteral("close"));
    f.view.RemoveTimeBar(2, 0);
    f.view.AddTimeBar(2, 500, 560, Day, Day, QStringLiteral(" 3"));
    QCOMPARE(f.view.timeBarMark(2, 0), Orvalis::NoMark);
    f.view.setTimeBarMark(2, 0, Orvalis::NoticeMark, QStringLiteral("close"));
    f.view.Clear();
    f.view.AddItem(QStringLiteral("A1"));
    f.view.AddTimeBar(0, 500, 560, Day, Day, QStringLiteral(" 3"));
    QCOMPARE(f.view.timeBarMark(0, 0), Orvalis::NoMark);
}

void TestOrvalisMarks::markIsPaintedInTheCorner_data()
{
    QTest::addColumn<int>("mark");
    QTest::addColumn<int>("end");        // of the marked bar, which starts at 8:00 am
    QTest::addColumn<QString>("colour"); // "red", "amber" or "" (nothing painted)

    QTest::newRow("warning") << int(Orvalis::WarningMark) << 540 << QStringLiteral("red");
    QTest::newRow("notice") << int(Orvalis::NoticeMark) << 540 << QStringLiteral("amber");
    QTest::newRow("none") << int(Orvalis::NoMark) << 540 << QString();
    // Too narrow for a sign anyone could tell apart.
    QTest::newRow("narrow bar") << int(Orvalis::WarningMark) << 482 << QString();
}

void TestOrvalisMarks::markIsPaintedInTheCorner()
{
    QFETCH(int, mark);
    QFETCH(int, end);
    QFETCH(QString, colour);
    Fixture f;
    f.view.RemoveTimeBar(1, 0);
    f.view.AddTimeBar(1, 480, end, Day, Day, QStringLiteral(" 1"));
    const QImage before = shown(f.view);
    f.view.setTimeBarMark(1, 0, Orvalis::BarMark(mark), QStringLiteral("a note"));
    const QImage after = shown(f.view);

    const QRect corner = f.view.timeBarMarkRect(1, 0);
    const QList<QPoint> changed = differences(before, after);
    if (colour.isEmpty()) {
        QCOMPARE(changed, QList<QPoint>());
        return;
    }
    QVERIFY(!corner.isEmpty());
    const QRect bar = f.view.barRect(1, 0);
    QVERIFY(bar.contains(corner));
    // In the bar's top right corner, inside its border.
    QVERIFY(corner.top() - bar.top() >= 1 && corner.top() - bar.top() <= 2);
    QVERIFY(bar.right() - corner.right() >= 1 && bar.right() - corner.right() <= 2);
    QVERIFY(!changed.isEmpty());
    for (const QPoint &p : changed)
        QVERIFY2(corner.adjusted(-1, -1, 1, 1).contains(p), "painted outside the corner");
    // The flag's inside, next to the corner.
    const QColor flag = after.pixelColor(corner.topRight() + QPoint(-2, 2));
    if (colour == u"red")
        QVERIFY(flag.red() > 180 && flag.green() < 80 && flag.blue() < 80);
    else
        QVERIFY(flag.red() > 200 && flag.green() > 120 && flag.blue() < 80);
}

void TestOrvalisMarks::markedBarsPaintTheSameFromPictures()
{
    // The captions' pictures are made on their second showing; the marks are
    // painted over them as over a caption drawn as text.
    Fixture f;
    f.view.setTimeBarText(1, 0, QStringLiteral("AB 12 08:00a/09:00a- 60min."));
    f.view.setTimeBarText(1, 1, QStringLiteral("CD 34 10:00a/11:00a- 60min."));
    f.view.setTimeBarMark(1, 0, Orvalis::WarningMark);
    f.view.setTimeBarMark(1, 1, Orvalis::NoticeMark);
    QImage cached[3];
    for (QImage &image : cached)
        image = shown(f.view);
    SchedulePainter::setPictureCaching(false);
    const QImage plain = shown(f.view);
    SchedulePainter::setPictureCaching(true);
    for (const QImage &image : cached)
        QCOMPARE(differences(image, plain), QList<QPoint>());
}

void TestOrvalisMarks::tipAddsTheMarkNote_data()
{
    QTest::addColumn<QString>("tipsText");
    QTest::addColumn<int>("mark");
    QTest::addColumn<QString>("tip");

    const QString note = QStringLiteral("Breaks the buffer of 15 min at gate A1.");
    QTest::newRow("tip and note") << QStringLiteral("AB 12\r\nNOTE: late")
                                  << int(Orvalis::NoticeMark)
                                  << QStringLiteral("AB 12\nNOTE: late\n") + note;
    QTest::newRow("note alone") << QString() << int(Orvalis::NoticeMark) << note;
    QTest::newRow("no mark") << QStringLiteral("AB 12") << int(Orvalis::NoMark)
                             << QStringLiteral("AB 12");
}

void TestOrvalisMarks::tipAddsTheMarkNote()
{
    QFETCH(QString, tipsText);
    QFETCH(int, mark);
    QFETCH(QString, tip);
    Fixture f;
    QObject::connect(&f.view, &Orvalis::TimeBarTipsRequest, &f.view,
                     [&](int, int, int) { f.view.setTipsText(tipsText); });
    f.view.setTimeBarMark(1, 1, Orvalis::BarMark(mark),
                          QStringLiteral("Breaks the buffer of 15 min at gate A1."));
    showTipAt(f.port(), f.view.barRect(1, 1).center());
    QTRY_COMPARE(QToolTip::text(), tip);
    QCOMPARE(f.view.TipsText(), tipsText); // the handler's text stays as it set it
}

void TestOrvalisMarks::labelShowsTheRowsTip()
{
    Fixture f;
    QSignalSpy barTips(&f.view, &Orvalis::TimeBarTipsRequest);
    f.view.setItemTipText(2, QStringLiteral("Aircraft: up to code C\nBuffer: 15 min"));
    QCOMPARE(f.view.itemTipText(2), QStringLiteral("Aircraft: up to code C\nBuffer: 15 min"));
    QCOMPARE(f.view.itemTipText(9), QString());
    const auto label = [&f](int row) {
        return QPoint(f.view.labelColumnWidth() / 2, f.view.rowRect(row).center().y());
    };
    showTipAt(f.port(), label(2));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Aircraft: up to code C\nBuffer: 15 min"));

    // A row without a tip of its own shows none, nor does its label ask for
    // a bar's.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    showTipAt(f.port(), label(1));
    QVERIFY(!QToolTip::isVisible());
    QCOMPARE(barTips.count(), 0);
}

void TestOrvalisMarks::refusingRowsWhileASpanIsDragged()
{
    Fixture f;
    f.view.setRefusingRows({2, 0, 9, -1});
    QCOMPARE(f.view.refusingRows(), QList<int>({0, 2}));
    // Nothing dragged: nothing shown.
    QCOMPARE(tints(f.view), QList<int>({0, 0, 0, 0, 0}));

    // A2 refuses what is dragged whether or not it is free at the time; the
    // heading and the locked A3 take nothing anyway.
    f.view.setDropSpanMinutes(60);
    f.view.hoverDropAt(f.at(2, 540));
    QCOMPARE(tints(f.view), QList<int>({0, 1, 3, 0, 1}));
    f.view.hoverDropAt(f.at(1, 540)); // the mouse's row is marked besides
    QCOMPARE(tints(f.view), QList<int>({0, 1, 3, 0, 1}));
    const QImage image = shown(f.view);
    const QColor refused = image.pixelColor(f.at(2, 1000));
    const QColor fits = image.pixelColor(f.at(4, 1000));
    QVERIFY(fits.green() > fits.red());
    QVERIFY(refused.lightness() < fits.lightness());
    QVERIFY(qAbs(refused.red() - refused.green()) < 20 &&
            qAbs(refused.green() - refused.blue()) < 20);

    f.view.hoverDropAt(QPoint(-1, -1));
    QCOMPARE(tints(f.view), QList<int>({0, 0, 0, 0, 0}));
    f.view.Clear();
    QCOMPARE(f.view.refusingRows(), QList<int>());
}

void TestOrvalisMarks::refusingRowsWhileABarMoves()
{
    Fixture f;
    QList<QList<int>> started;
    QObject::connect(&f.view, &Orvalis::barDragStarted, &f.view, [&](int row, int bar) {
        started.append({row, bar});
        f.view.setRefusingRows({4});
    });

    // A click is no move.
    const QPoint grab = f.view.barRect(1, 1).center();
    QTest::mouseClick(f.port(), Qt::LeftButton, {}, grab);
    QCOMPARE(started, QList<QList<int>>());

    pressAndMove(f.port(), grab, f.at(2, 900), 4);
    QCOMPARE(started, QList<QList<int>>({{1, 1}}));
    QCOMPARE(tints(f.view), QList<int>({0, 0, 0, 0, 3}));
    QTest::mouseRelease(f.port(), Qt::LeftButton, {}, f.at(2, 900));
    // The move itself is the caller's to refuse; the rows show nothing after it.
    QCOMPARE(f.view.timeBarCount(2), 2);
    QCOMPARE(tints(f.view), QList<int>({0, 0, 0, 0, 0}));

    // Resizing keeps a bar in its row: nothing is asked.
    dragMouse(f.port(), QPoint(f.view.barRect(2, 0).right() - 1, f.view.barRect(2, 0).center().y()),
              f.at(2, 600));
    QCOMPARE(started.size(), 1);
}

QTEST_MAIN(TestOrvalisMarks)
#include "tst_orvalis_marks.moc"
