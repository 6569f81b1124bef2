#include "orvalis/hittester.h"
#include "orvalis/schedulepainter.h"
#include "orvalisfixture.h"

#include <QScrollBar>
#include <QTest>

#include <cmath>

// Where things lie: times and x, rows and y, what a point hits, the scroll
// ranges, the label column, the ruler's labels, the edges that scroll a drag.

class TestOrvalisLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeAndXRoundTrip_data();
    void timeAndXRoundTrip();
    void controlTimesFollowTheScrollBar();
    void rowsOnEverySurface_data();
    void rowsOnEverySurface();
    void labelColumnFitsItsLabels_data();
    void labelColumnFitsItsLabels();
    void scrollRangesReachTheLastRowAndMinute_data();
    void scrollRangesReachTheLastRowAndMinute();
    void hitTest_data();
    void hitTest();
    void rulerLabelsNeverCollide_data();
    void rulerLabelsNeverCollide();
    void autoScrollSpeed_data();
    void autoScrollSpeed();
    void dropTintFollowsTheSpan_data();
    void dropTintFollowsTheSpan();
};

void TestOrvalisLayout::timeAndXRoundTrip_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("pageColumn"); // -1: the viewport, else a printed page across
    QTest::newRow("fit to the window") << 1600 << 100 << 0 << -1;
    QTest::newRow("narrow: least pixels per hour") << 300 << 100 << 0 << -1;
    QTest::newRow("zoomed and scrolled") << 1600 << 300 << 517 << -1;
    QTest::newRow("odd width and zoom") << 1187 << 137 << 33 << -1;
    QTest::newRow("second page across") << 1600 << 100 << 0 << 1;
    QTest::newRow("third page, odd width") << 1187 << 100 << 0 << 2;
}

void TestOrvalisLayout::timeAndXRoundTrip()
{
    QFETCH(int, width);
    QFETCH(int, zoom);
    QFETCH(int, scroll);
    QFETCH(int, pageColumn);
    Surface s(QSize(width, 400), QPoint(scroll, 0));
    s.settings.zoom = zoom;
    ScheduleLayout layout = s.layout;
    if (pageColumn >= 0) {
        // Pages shift the range by fractions of a pixel.
        const ScheduleLayout whole = s.layout.wholeSchedule();
        layout = whole.page(whole.pages(QSizeF(1033.7, 700), 300, 20), pageColumn, 0);
    }
    for (qint64 m = layout.firstMinute() - 30; m <= layout.lastMinute() + 30; ++m)
        QCOMPARE(layout.minuteAt(layout.xAt(m)), m);
}

void TestOrvalisLayout::controlTimesFollowTheScrollBar()
{
    // A whole pixel at or after a minute's x still names it, at any scroll position.
    Fixture f;
    f.view.setViewSettingD(300);
    QCoreApplication::processEvents();
    for (const int scroll : {0, 517}) {
        f.view.horizontalScrollBar()->setValue(scroll);
        for (int minute = 360; minute < 1380; ++minute)
            QCOMPARE(f.view.minuteAt(int(std::ceil(f.view.xForTime(Day, minute)))), minute);
    }
    QCOMPARE(f.view.horizontalScrollBar()->value(), 517);
}

void TestOrvalisLayout::rowsOnEverySurface_data()
{
    QTest::addColumn<bool>("picture"); // the whole-schedule picture, else the viewport
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("y"); // from the top of the rows area
    QTest::addColumn<int>("row");
    QTest::newRow("first pixel") << false << 0 << 0 << 0;
    QTest::newRow("last pixel of row 0") << false << 0 << 19 << 0;
    QTest::newRow("first pixel of row 1") << false << 0 << 20 << 1;
    QTest::newRow("last row") << false << 0 << 599 << 29;
    QTest::newRow("below the rows") << false << 0 << 600 << -1;
    QTest::newRow("in the header") << false << 0 << -1 << -1;
    QTest::newRow("scrolled") << false << 30 << 0 << 1;
    QTest::newRow("scrolled under the header") << false << 30 << -11 << 0;
    QTest::newRow("scrolled, last row") << false << 300 << 299 << 29;
    QTest::newRow("picture, first row") << true << 0 << 0 << 0;
    QTest::newRow("picture, in the ruler") << true << 0 << -1 << -1;
    QTest::newRow("picture, last row") << true << 0 << 599 << 29;
}

void TestOrvalisLayout::rowsOnEverySurface()
{
    QFETCH(bool, picture);
    QFETCH(int, scroll);
    QFETCH(int, y);
    QFETCH(int, row);
    const Surface s(QSize(1200, 300), QPoint(0, scroll));
    const ScheduleLayout layout = picture ? s.layout.wholeSchedule() : s.layout;
    const int header = layout.headerHeight();
    // The title and the ruler lie above the viewport's rows, on top of a picture's.
    QCOMPARE(layout.titleRect().top(), picture ? 0 : -header);
    QCOMPARE(layout.rowsArea().top(), picture ? header : 0);
    QCOMPARE(layout.rowsTop(), layout.rowsArea().top() - scroll);

    const int at = layout.rowsArea().top() + y;
    QCOMPARE(layout.rowAt(at), row);
    if (row < 0) {
        const auto [first, last] = layout.rowsIn(at, at + 1);
        QVERIFY(first > last || at < layout.rowsTop());
        return;
    }
    // The row's rectangle, its band and the rows in a one-pixel band agree.
    const QRect rect = layout.rowRect(row);
    QVERIFY(at >= rect.top() && at <= rect.bottom());
    QCOMPARE(rect.left(), layout.labelWidth());
    QCOMPARE(rect.right(), layout.surface().right());
    QCOMPARE(layout.rowBand(row, row), QRect(0, rect.top(), layout.surface().width(), 20));
    QCOMPARE(layout.rowBand(-1, row), layout.rowBand(row, -1));
    QCOMPARE(layout.rowsIn(at, at + 1), std::make_pair(row, row));
}

void TestOrvalisLayout::labelColumnFitsItsLabels_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("heading"); // the index of a heading row, -1: none
    QTest::addColumn<QString>("columnHeader");
    const QString longLabel = QStringLiteral("A gate with a long description");
    QTest::newRow("short labels keep the least width")
        << QStringList{QStringLiteral("A1"), QStringLiteral("A2")} << -1 << QString();
    QTest::newRow("a long label widens the column")
        << QStringList{QStringLiteral("A1"), longLabel, QStringLiteral("A2")} << -1 << QString();
    QTest::newRow("a heading's text needs no room")
        << QStringList{QStringLiteral("A1"), longLabel} << 1 << QString();
    QTest::newRow("the column header needs room")
        << QStringList{QStringLiteral("A1")} << -1 << QStringLiteral("Gates and their stands");
    QTest::newRow("very long labels are cut")
        << QStringList{longLabel + longLabel + longLabel} << -1 << QString();
}

void TestOrvalisLayout::labelColumnFitsItsLabels()
{
    QFETCH(QStringList, labels);
    QFETCH(int, heading);
    QFETCH(QString, columnHeader);
    // As AddItem does it: widened one label at a time after a first measure.
    ScheduleModel model;
    ViewSettings settings;
    settings.columnHeader = columnHeader;
    ScheduleLayout grown(model, settings);
    const int empty = grown.labelWidth();
    for (const QString &label : labels) {
        model.addRow(label);
        grown.labelAdded(label);
    }
    if (heading >= 0) {
        model.row(heading)->heading = true;
        grown.labelsChanged();
    }
    // Measured afresh.
    const ScheduleLayout fresh(model, settings);
    QCOMPARE(grown.labelWidth(), fresh.labelWidth());
    QVERIFY(fresh.labelWidth() >= empty);
    QVERIFY(fresh.labelWidth() <= 260);

    // Only the labels that show in the column count.
    ScheduleModel shown;
    for (int r = 0; r < labels.size(); ++r) {
        if (r != heading)
            shown.addRow(labels.at(r));
    }
    QCOMPARE(ScheduleLayout(shown, settings).labelWidth(), fresh.labelWidth());
}

void TestOrvalisLayout::scrollRangesReachTheLastRowAndMinute_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("height");
    QTest::newRow("all fits across") << 100 << 300;
    QTest::newRow("three times wider") << 300 << 300;
    QTest::newRow("every row shows") << 250 << 900;
}

void TestOrvalisLayout::scrollRangesReachTheLastRowAndMinute()
{
    QFETCH(int, zoom);
    QFETCH(int, height);
    Surface s(QSize(1200, height));
    s.settings.zoom = zoom;
    const ScheduleLayout::ScrollRanges ranges = s.layout.scrollRanges();
    QCOMPARE(ranges.verticalPage, height);
    QCOMPARE(ranges.verticalStep, s.layout.rowHeight());
    QCOMPARE(ranges.verticalMaximum, std::max(0, 30 * s.layout.rowHeight() - height));
    QCOMPARE(ranges.horizontalPage, s.layout.barArea().width());
    // Scrolled to the end, the last row and the last minute are in view.
    s.layout.setViewport(QSize(1200, height),
                         QPoint(ranges.horizontalMaximum, ranges.verticalMaximum));
    QCOMPARE(s.layout.rowRect(29).bottom(), std::min(height, 30 * 20) - 1);
    const double end = s.layout.xAt(s.layout.lastMinute());
    QVERIFY(end <= s.layout.barArea().right() + 1);
    QVERIFY(end > s.layout.barArea().right() - 2);
}

void TestOrvalisLayout::hitTest_data()
{
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<Hit>("hit");
    const Surface s(QSize(1200, 700));
    const Surface scrolled(QSize(1200, 700), QPoint(0, 25));
    const QRect bar = s.bar(1, 0);
    const int y = bar.center().y();
    const int header = s.layout.headerHeight();
    QTest::newRow("title") << 0 << QPoint(600, -header) << hitOf(Hit::Title, -1);
    QTest::newRow("ruler") << 0 << QPoint(600, -1) << hitOf(Hit::Ruler, -1);
    QTest::newRow("label") << 0 << QPoint(5, y) << hitOf(Hit::Label, 1);
    QTest::newRow("free place") << 0 << s.at(1, 700) << hitOf(Hit::RowArea, 1, -1, 700);
    QTest::newRow("body") << 0 << bar.center() << hitOf(Hit::BarBody, 1, 0);
    QTest::newRow("start edge") << 0 << QPoint(bar.left() + 1, y) << hitOf(Hit::LeftEdge, 1, 0);
    QTest::newRow("end edge") << 0 << QPoint(bar.right() - 1, y) << hitOf(Hit::RightEdge, 1, 0);
    QTest::newRow("just past the end")
        << 0 << QPoint(bar.right() + 2, y) << hitOf(Hit::RowArea, 1, -1);
    QTest::newRow("narrow bar keeps a middle")
        << 0 << s.bar(2, 0).center() << hitOf(Hit::BarBody, 2, 0);
    QTest::newRow("above a bar, in its row")
        << 0 << QPoint(bar.center().x(), s.layout.rowRect(1).top()) << hitOf(Hit::RowArea, 1, -1);
    QTest::newRow("heading row shows no bars")
        << 0 << s.at(0, 500) << hitOf(Hit::RowArea, 0, -1, 500);
    QTest::newRow("below the rows") << 0 << QPoint(600, 650) << hitOf(Hit::Nothing, -1);
    QTest::newRow("beside the viewport") << 0 << QPoint(1200, y) << hitOf(Hit::Nothing, -1);
    QTest::newRow("above the header") << 0 << QPoint(600, -header - 1) << hitOf(Hit::Nothing, -1);
    QTest::newRow("scrolled: the row under the point")
        << 25 << QPoint(scrolled.bar(1, 0).center().x(), scrolled.layout.rowRect(1).center().y())
        << hitOf(Hit::BarBody, 1, 0);
    QTest::newRow("scrolled: the header covers row 0")
        << 25 << QPoint(600, -1) << hitOf(Hit::Ruler, -1);
}

void TestOrvalisLayout::hitTest()
{
    QFETCH(int, scroll);
    QFETCH(QPoint, point);
    QFETCH(Hit, hit);
    const Surface s(QSize(1200, 700), QPoint(0, scroll));
    const Hit got = HitTester(s.model, s.definitions, s.layout).hitTest(point);
    QCOMPARE(int(got.part), int(hit.part));
    QCOMPARE(got.row, hit.row);
    QCOMPARE(got.bar, hit.bar);
    if (hit.minute != AnyMinute)
        QCOMPARE(got.minute, hit.minute);
}

void TestOrvalisLayout::rulerLabelsNeverCollide_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("scroll");         // per mille of the horizontal range
    QTest::addColumn<int>("startMinute");    // or, with scroll -1: the minute at the left edge
    QTest::addColumn<QString>("firstLabel"); // the label at the left, where it matters
    // A larger display scale leaves fewer of the view's pixels for the same
    // window: 1600 screen pixels are 1600 / scale pixels of the view.
    for (const int zoom : {100, 130, 250, 1000}) {
        for (const double scale : {1.0, 1.5, 2.0}) {
            for (const int scroll : {0, 3, 500, 997, 1000}) {
                QTest::addRow("zoom %d, scale %.1f, scroll %d", zoom, scale, scroll)
                    << zoom << scale << scroll << -1 << QString();
            }
        }
    }
    // Zoomed in and scrolled to a time: the label at the left edge is the
    // hour the edge is in, never an hour before the view. From 11:59a the
    // noon tick is too close for a label of its own.
    QTest::newRow("zoomed far, from 8:45a") << 1000 << 1.0 << -1 << 525 << QStringLiteral("8a");
    QTest::newRow("zoomed far, from 9:00a") << 1000 << 1.0 << -1 << 540 << QStringLiteral("9a");
    QTest::newRow("zoomed far, from 4:02p") << 1000 << 1.0 << -1 << 962 << QStringLiteral("4p");
    QTest::newRow("zoomed far, from 11:59a") << 1000 << 1.5 << -1 << 719 << QStringLiteral("11a");
    QTest::newRow("zoomed, from 8:45a") << 250 << 1.0 << -1 << 525 << QStringLiteral("8a");
    QTest::newRow("zoomed, from 9:00a") << 250 << 1.0 << -1 << 540 << QStringLiteral("9a");
    QTest::newRow("zoomed a little, from 9:30a") << 130 << 1.0 << -1 << 570 << QStringLiteral("9a");
}

namespace {
// Scrolls across so that the ruler's left edge lies on the minute.
void scrollToMinute(Orvalis &view, int minute)
{
    const double perMinute = view.xForTime(Day, 361) - view.xForTime(Day, 360);
    QScrollBar *across = view.horizontalScrollBar();
    across->setValue(across->value() +
                     int(std::ceil((minute - view.minuteAt(view.labelColumnWidth())) * perMinute)));
}

// Whether the labels name hours from the one the first minute is in to the
// one the last minute is in, each once, in order.
bool hoursInOrder(const QStringList &labels, int firstMinute, int lastMinute)
{
    const ViewSettings settings;
    int hour = firstMinute / 60;
    for (const QString &label : labels) {
        while (hour <= lastMinute / 60 && settings.hourText(hour) != label)
            ++hour;
        if (hour++ > lastMinute / 60) {
            qWarning("%s: not an hour from %d to %d in order", qPrintable(labels.join(u' ')),
                     firstMinute, lastMinute);
            return false;
        }
    }
    return true;
}
} // namespace

// An hour label held at an end of the ruler while its hour scrolls away must
// not run into its neighbour ("8a9a"), on screen or in the saved picture, nor
// name an hour out of view ("7a" before "9a" in a view from 8:45).
void TestOrvalisLayout::rulerLabelsNeverCollide()
{
    QFETCH(int, zoom);
    QFETCH(double, scale);
    QFETCH(int, scroll);
    QFETCH(int, startMinute);
    QFETCH(QString, firstLabel);
    Fixture f;
    f.view.setRoleFont(Orvalis::RulerFont, QFont(QStringLiteral("DejaVu Sans"), 8, QFont::Bold));
    f.view.resize(int(1600 / scale) - 230, int(1000 / scale));
    f.view.setViewSettingD(zoom);
    QCoreApplication::processEvents(); // the scroll bars follow the new size and zoom
    QScrollBar *across = f.view.horizontalScrollBar();
    if (scroll >= 0) {
        across->setValue(across->minimum() +
                         (across->maximum() - across->minimum()) * scroll / 1000);
    } else {
        scrollToMinute(f.view, startMinute);
        QCOMPARE(f.view.minuteAt(f.view.labelColumnWidth()), startMinute);
    }
    for (const bool picture : {false, true}) {
        const QRect ruler = f.view.rulerRect(picture);
        const QList<QRect> labels = f.view.rulerLabelRects(picture);
        QVERIFY(!labels.isEmpty());
        for (int i = 0; i < labels.size(); ++i) {
            QVERIFY2(ruler.contains(labels.at(i)), picture ? "picture" : "view");
            QVERIFY(labels.at(i).left() >= f.view.labelColumnWidth());
            for (int j = i + 1; j < labels.size(); ++j) {
                QVERIFY2(!labels.at(i).adjusted(-1, 0, 1, 0).intersects(labels.at(j)),
                         qPrintable(QStringLiteral("%1 labels %2 and %3 touch")
                                        .arg(picture ? "picture" : "view")
                                        .arg(i)
                                        .arg(j)));
            }
        }
        // The picture shows the whole range, 6:00a to 11:00p.
        const QStringList texts = f.view.rulerLabelTexts(picture);
        QCOMPARE(texts.size(), labels.size());
        QVERIFY(picture ? hoursInOrder(texts, 360, 1380)
                        : hoursInOrder(texts, f.view.minuteAt(f.view.labelColumnWidth()),
                                       f.view.minuteAt(ruler.right())));
    }
    if (!firstLabel.isEmpty())
        QCOMPARE(f.view.rulerLabelTexts().constFirst(), firstLabel);
}

void TestOrvalisLayout::autoScrollSpeed_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QPoint>("velocity");
    // Surface: 1200 x 300 viewport; the bar area starts right of the labels.
    QTest::newRow("middle") << QPoint(600, 150) << QPoint(0, 0);
    QTest::newRow("near the right") << QPoint(1185, 150) << QPoint(13, 0);
    QTest::newRow("at the right") << QPoint(1199, 150) << QPoint(24, 0);
    QTest::newRow("beyond the right") << QPoint(1300, 150) << QPoint(24, 0);
    QTest::newRow("near the bottom") << QPoint(600, 290) << QPoint(0, 17);
    QTest::newRow("above the top") << QPoint(600, -20) << QPoint(0, -24);
}

void TestOrvalisLayout::autoScrollSpeed()
{
    QFETCH(QPoint, point);
    QFETCH(QPoint, velocity);
    Surface s;
    QCOMPARE(s.layout.autoScrollVelocity(point), velocity);
    // Next to the label column it scrolls back, as fast as at the right.
    const int left = s.layout.barArea().left();
    QCOMPARE(s.layout.autoScrollVelocity(QPoint(left, 150)), QPoint(-24, 0));
    QCOMPARE(s.layout.autoScrollVelocity(QPoint(left + 15, 150)), QPoint(-12, 0));
}

void TestOrvalisLayout::dropTintFollowsTheSpan_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QList<int>>("tints"); // rows 0 to 4
    // Surface: 0 heading, A1 480-540 and 600-660, A2 500-504, A3 locked, A4 700-760.
    QTest::newRow("no span, no tints") << 0 << 540 << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("between two bars, touching both") << 60 << 540 << QList<int>{0, 1, 1, 0, 1};
    QTest::newRow("one minute too long") << 61 << 540 << QList<int>{0, 2, 1, 0, 1};
    QTest::newRow("over a narrow bar") << 10 << 498 << QList<int>{0, 2, 2, 0, 1};
    QTest::newRow("up to the range's end") << 60 << 1320 << QList<int>{0, 1, 1, 0, 1};
    QTest::newRow("past the range's end") << 60 << 1321 << QList<int>{0, 2, 2, 0, 2};
}

void TestOrvalisLayout::dropTintFollowsTheSpan()
{
    QFETCH(int, span);
    QFETCH(int, minute);
    QFETCH(QList<int>, tints);
    Surface s;
    PaintOverlay o;
    o.dropSpan = span;
    o.dropTimeKnown = true;
    o.dropMinute = minuteOf(minute);
    o.rangeFirst = s.layout.firstMinute();
    o.rangeLast = s.layout.lastMinute();
    QList<int> shown;
    for (int r = 0; r < 5; ++r)
        shown.append(o.dropTint(s.model, r));
    QCOMPARE(shown, tints);
    // Away from the bar area there is no drop time and no tint.
    o.dropTimeKnown = false;
    QCOMPARE(o.dropTint(s.model, 1), 0);
}

QTEST_MAIN(TestOrvalisLayout)
#include "tst_orvalis_layout.moc"
