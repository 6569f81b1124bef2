#include "orvalis/bodypicture.h"
#include "orvalis/schedulepainter.h"
#include "orvalisfixture.h"

#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <functional>

// What the control paints: colours, proposals, the now-line, headings, and
// the same pixels whether painted afresh, scrolled or from kept pictures.

namespace {
// Whether two pictures are equal, telling where they are not.
bool sameImage(const char *what, const QImage &shown, const QImage &expected)
{
    if (shown == expected)
        return true;
    int differ = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (shown.pixel(x, y) != expected.pixel(x, y) && differ++ == 0)
                first = QPoint(x, y);
        }
    }
    qWarning("%s: %d pixels differ, the first at %d, %d", what, differ, first.x(), first.y());
    return false;
}

// Collects the regions painted on the widget it filters.
struct PaintRecorder : QObject
{
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

qint64 areaOf(const QRegion &region)
{
    qint64 area = 0;
    for (const QRect &r : region)
        area += qint64(r.width()) * r.height();
    return area;
}

// Eighty more rows, each with a captioned bar; the heading texts of every
// twentieth run on into the bar area.
void addRowsWithLongHeadings(Orvalis &view)
{
    for (int i = 0; i < 80; ++i) {
        const int row = view.AddItem(
            i % 20 == 0 ? QStringLiteral("Terminal %1, the one with the longest name").arg(i)
                        : QStringLiteral("B%1").arg(i));
        if (i % 20 == 0) {
            view.setItemFlagA(row, true);
            view.setItemColorA(row, 0x993300);
            view.setItemColorB(row, 0xFFFFFF);
        }
        view.AddTimeBar(row, 400 + 7 * i, 470 + 9 * i, Day, Day, QStringLiteral(" k"));
        view.setTimeBarText(row, 0, QStringLiteral("AB%1 a caption").arg(i));
    }
}

// What the window shows: the pixels kept and moved.
QImage shownOnScreen(Orvalis &view)
{
    QCoreApplication::processEvents();
    return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The control painted afresh.
QImage paintedAfresh(Orvalis &view)
{
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The program's bar look (rounded, bordered, shaded text) and a plain one.
struct BarLooks
{
    int rounded = 0;
    int plain = 0;
};

BarLooks addBarLooks(Orvalis &view)
{
    BarLooks looks;
    looks.rounded = view.AddBarDef(15, 6);
    for (const auto &[letter, value] :
         std::initializer_list<std::pair<char, qint32>>{{'B', 1},
                                                        {'C', -5},
                                                        {'D', 3},
                                                        {'E', -10},
                                                        {'F', -5},
                                                        {'G', 10},
                                                        {'H', -5},
                                                        {'I', -14},
                                                        {'J', 0xFFFFFF}})
        view.setBarDefSetting(letter, looks.rounded, value);
    looks.plain = view.AddBarDef(11, 0);
    view.setBarDefSettingA(looks.plain, 0x3070E0);
    view.setBarDefSettingG(looks.plain, 4);
    return looks;
}

QStringList barCaptions()
{
    return {QStringLiteral("AB1234 09:05a/10:30a- 85min."), QStringLiteral("Z9"),
            QStringLiteral("QR870 a caption far too long for any bar it is on, cut off"),
            QStringLiteral("gjpqy ÄÖ Ünïcödé"), QStringLiteral("LH6301 11:29a/12:46p- 77min.")};
}

// Sixty rows: a heading every fifteen, some locked gates, nine bars a gate in
// both looks with every kind of caption, and a few bars locked.
void addManyRows(Orvalis &view, BarLooks looks, const QStringList &captions)
{
    for (int i = 0; i < 60; ++i) {
        const bool heading = i % 15 == 0;
        const int row = view.AddItem(heading ? QStringLiteral("Terminal %1 with a long name").arg(i)
                                             : QStringLiteral("G%1").arg(i));
        if (heading) {
            view.setItemFlagA(row, true);
            view.setItemColorA(row, 0x993300);
            view.setItemColorB(row, 0xFFFFFF);
            continue;
        }
        if (i % 7 == 3)
            view.setItemFlagB(row, true);
        for (int b = 0; b < 9; ++b) {
            const int start = 370 + b * 110 + (i * 13) % 40;
            const int end = start + 12 + (b * 37 + i * 11) % 95;
            const int bar = view.AddTimeBar(row, start, end, Day, Day, QStringLiteral(" k"));
            view.setTimeBarDef(row, bar, (i + b) % 4 == 0 ? looks.plain : looks.rounded);
            view.setTimeBarText(row, bar, captions[(i + b) % 5]);
            if ((i * b) % 11 == 5)
                view.setTimeBarSettingA(row, bar, 1);
        }
    }
}

// The whole control painted into an image as into a window's backing store
// (where the viewport's rows are kept as a picture), on a colour no paint uses.
QImage rendered(Orvalis &view, QImage::Format format = QImage::Format_ARGB32_Premultiplied,
                double ratio = 1.0)
{
    QImage image(view.size() * ratio, format);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(255, 0, 255));
    view.render(&image);
    return image;
}

// The state painted three times with the pictures (first showing, picture
// made, picture used) and once without, and the pixels the same; grabbed,
// and rendered as into a window.
bool cachedPaintsAsPlain(Orvalis &view, const char *state)
{
    QCoreApplication::processEvents();
    SchedulePainter::setPictureCaching(true);
    QImage cached[3];
    for (QImage &image : cached)
        image = view.grab().toImage();
    QImage kept[3];
    for (QImage &image : kept)
        image = rendered(view);
    SchedulePainter::setPictureCaching(false);
    const QImage reference = view.grab().toImage();
    const QImage keptReference = rendered(view);
    SchedulePainter::setPictureCaching(true);
    for (int i = 0; i < 3; ++i) {
        if (!sameImage(state, cached[i], reference) || !sameImage(state, kept[i], keptReference))
            return false;
    }
    return true;
}

// Proposed bars, the focus frame, the now-line and the tints of a drag.
bool overlaysPaintAsPlain(Orvalis &view, int row)
{
    view.setGhostBars({{row, 700, 760, QStringLiteral("a proposal")},
                       {row + 1, 400, 620, QStringLiteral("another")}});
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Right);
    const QDateTime now(QDate(1899, 12, 30).addDays(Day), QTime(13, 7));
    view.setNowSource([now] { return now; });
    if (!cachedPaintsAsPlain(view, "ghosts, focus frame, now-line"))
        return false;
    view.setDropSpanMinutes(60);
    view.hoverDropAt(view.barRect(row, 1).center());
    const bool tints = cachedPaintsAsPlain(view, "tints");
    view.setDropSpanMinutes(0);
    return tints;
}

// Through a scroll bar's range, its ends included: the first painting after
// a move draws the slider on a picture of the bar without it.
bool scrollBarPaintsAsPlain(Orvalis &view, QScrollBar *bar)
{
    const int end = bar->maximum();
    for (const int value : {1, end / 2, end / 2 + 1, end - 1, end, 0}) {
        bar->setValue(value);
        const QImage moved = view.grab().toImage();
        SchedulePainter::setPictureCaching(false);
        const QImage reference = view.grab().toImage();
        SchedulePainter::setPictureCaching(true);
        if (!sameImage(qPrintable(QStringLiteral("scroll bar at %1").arg(value)), moved, reference))
            return false;
    }
    return true;
}
} // namespace

// How a whole paint after a change is served by the view's kept picture.
enum Served {
    Kept,     // copied as it was: nothing it shows changed
    Repaired, // the changed rows painted again into it, then copied
    Anew,     // painted plainly, the picture made on the next paint
    Plain,    // painted plainly while the state lasts
};

// The day the kept-picture test shows: the fixture's rows, sixty more with
// both bar looks and every kind of caption, and two marks.
void fillKeptDay(Orvalis &view, BarLooks looks)
{
    view.Clear();
    const int heading = view.AddItem(QStringLiteral("Terminal A"));
    view.setItemFlagA(heading, true);
    view.setItemColorA(heading, 0x993300);
    view.setItemColorB(heading, 0xFFFFFF);
    view.AddTimeBlock(360, 1380, Day, Day, 0x993300, heading);
    for (const char *gate : {"A1", "A2", "A3", "A4"})
        view.AddItem(QString::fromLatin1(gate));
    addManyRows(view, looks, barCaptions());
    view.setTimeBarMark(31, 2, Orvalis::WarningMark, QStringLiteral("too big"));
    view.setTimeBarMark(33, 4, Orvalis::NoticeMark, QStringLiteral("too close"));
}

struct KeptView
{
    Fixture &f;
    BarLooks looks;
    int row = 0;     // a gate in the middle of the view
    int movable = 0; // a bar of it the mouse may move
    QDateTime now;
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    double ratio = 1.0;
    QScrollBar *h() const { return f.view.horizontalScrollBar(); }
    QScrollBar *v() const { return f.view.verticalScrollBar(); }
};

// Each change the kept picture must follow, and how the next paint is served.
struct Change
{
    const char *name;
    Served served;
    std::function<void(KeptView &)> make;
    std::function<void(KeptView &)> end;    // ends a lasting state; may be empty
    std::function<void(Orvalis &)> prepare; // the view before it is kept; may be empty
};

const QList<Change> &changes()
{
    static const QList<Change> all = {
        {"nothing", Kept, [](KeptView &) {}, {}},
        {"bar added",
         Repaired,
         [](KeptView &k) {
             const int bar = k.f.view.AddTimeBar(k.row, 860, 890, Day, Day, QStringLiteral(" n"));
             k.f.view.setTimeBarText(k.row, bar, QStringLiteral("NEW 1"));
         },
         {}},
        {"bar moved with the mouse",
         Repaired,
         [](KeptView &k) {
             const QPoint from = k.f.view.barRect(k.row, k.movable).center();
             k.f.drag(from, from + QPoint(23, 0));
             QVERIFY(k.f.log.contains(QStringLiteral("After")));
         },
         {}},
        {"bar removed", Repaired, [](KeptView &k) { k.f.view.RemoveTimeBar(k.row, 4); }, {}},
        {"caption changed",
         Repaired,
         [](KeptView &k) { k.f.view.setTimeBarText(k.row + 1, 5, QStringLiteral("changed")); },
         {}},
        {"bar locked", Repaired, [](KeptView &k) { k.f.view.setTimeBarSettingA(k.row, 3, 1); }, {}},
        {"bar given the other look",
         Repaired,
         [](KeptView &k) {
             const int def = k.f.view.TimeBarDef(k.row, 6);
             k.f.view.setTimeBarDef(k.row, 6,
                                    def == k.looks.plain ? k.looks.rounded : k.looks.plain);
         },
         {}},
        {"caption reaching into the rows beside",
         Repaired,
         [](KeptView &k) { k.f.view.setTimeBarText(k.row, 5, QStringLiteral("Wgjpq Wgjpq")); },
         {},
         [](Orvalis &view) {
             QFont font = view.roleFont(Orvalis::CaptionFont);
             font.setPointSizeF(font.pointSizeF() * 3.2);
             view.setRoleFont(Orvalis::CaptionFont, font);
         }},
        {"focus frame moved on low rows",
         Repaired,
         [](KeptView &k) { k.f.view.setFocusedBar(k.row + 2, 5); },
         {},
         [](Orvalis &view) { view.setViewSettingC(Orvalis::MinRowHeight); }},
        {"caption of stacked accents",
         Anew,
         [](KeptView &k) {
             k.f.view.setTimeBarText(k.row, 5, QStringLiteral("A\u0301\u0302\u0303\u0304 x"));
         },
         {}},
        {"colour of a bar look",
         Anew,
         [](KeptView &k) { k.f.view.setBarDefSettingA(k.looks.rounded, 0x20A040); },
         {}},
        {"heading colour", Repaired, [](KeptView &k) { k.f.view.setItemColorA(35, 0x306090); }, {}},
        {"mark set",
         Repaired,
         [](KeptView &k) { k.f.view.setTimeBarMark(k.row, 5, Orvalis::NoticeMark); },
         {}},
        {"mark taken away",
         Repaired,
         [](KeptView &k) { k.f.view.setTimeBarMark(31, 2, Orvalis::NoMark); },
         {}},
        {"hot bar",
         Repaired,
         [](KeptView &k) { QTest::mouseMove(k.f.port(), k.f.view.barRect(k.row, 2).center()); },
         {}},
        {"focus frame moved",
         Repaired,
         [](KeptView &k) { k.f.view.setFocusedBar(k.row + 2, 5); },
         {}},
        {"proposals shown",
         Anew,
         [](KeptView &k) {
             k.f.view.setGhostBars({{k.row, 700, 760, QStringLiteral("a proposal")}});
         },
         {}},
        {"now-line a minute on",
         Anew,
         [](KeptView &k) {
             k.now = k.now.addSecs(60);
             k.f.view.refreshNow();
         },
         {}},
        {"another day",
         Anew,
         [](KeptView &k) {
             k.f.view.setStartDate(Day - 1);
             k.f.view.setEndDate(Day - 1);
         },
         {}},
        {"scrolled down", Anew, [](KeptView &k) { k.v()->setValue(k.v()->value() + 7); }, {}},
        {"scrolled across", Anew, [](KeptView &k) { k.h()->setValue(k.h()->value() + 31); }, {}},
        {"zoomed in", Anew, [](KeptView &k) { k.f.view.setViewSettingD(160); }, {}},
        {"resized", Anew, [](KeptView &k) { k.f.view.resize(1500, 650); }, {}},
        {"rows higher", Anew, [](KeptView &k) { k.f.view.setViewSettingC(26); }, {}},
        {"caption font",
         Anew,
         [](KeptView &k) {
             QFont font = k.f.view.roleFont(Orvalis::CaptionFont);
             font.setPointSizeF(font.pointSizeF() * 1.3);
             k.f.view.setRoleFont(Orvalis::CaptionFont, font);
         },
         {}},
        {"label font",
         Anew,
         [](KeptView &k) {
             QFont font = k.f.view.roleFont(Orvalis::LabelFont);
             font.setItalic(true);
             k.f.view.setRoleFont(Orvalis::LabelFont, font);
         },
         {}},
        {"grid lines off", Anew, [](KeptView &k) { k.f.view.setViewFlagA(false); }, {}},
        {"the view's bar colour",
         Anew,
         [](KeptView &k) { k.f.view.setViewSettingA(0x2080C0); },
         {}},
        {"heading picture",
         Anew,
         [](KeptView &k) {
             QPixmap fin(16, 16);
             fin.fill(QColor(250, 200, 0));
             k.f.view.setPicture(Orvalis::HeadingPicture, fin);
         },
         {}},
        {"palette",
         Kept,
         [](KeptView &k) {
             QPalette palette = k.f.view.palette();
             palette.setColor(QPalette::Window, QColor(90, 20, 20));
             k.f.view.setPalette(palette);
         },
         {}},
        // Any setting makes the picture anew, though the title is not in it.
        {"title", Anew, [](KeptView &k) { k.f.view.setTitle(QStringLiteral("Another")); }, {}},
        {"window without alpha", Anew, [](KeptView &k) { k.format = QImage::Format_RGB32; }, {}},
        {"pixel ratio 2", Plain, [](KeptView &k) { k.ratio = 2; },
         [](KeptView &k) { k.ratio = 1; }},
        {"captions of every row",
         Anew,
         [](KeptView &k) {
             for (int r = 0; r < k.f.view.itemCount(); ++r) {
                 for (int b = 0; b < k.f.view.timeBarCount(r); ++b)
                     k.f.view.setTimeBarText(r, b, QStringLiteral("R%1 B%2").arg(r).arg(b));
             }
         },
         {}},
        {"day loaded again as it was",
         Repaired,
         [](KeptView &k) {
             // The same rows and bars, the view where it was: only the focus
             // frame went with the bars.
             const int down = k.v()->value();
             fillKeptDay(k.f.view, k.looks);
             k.v()->setValue(down);
         },
         {}},
        {"flight hovering, rows tinted", Plain,
         [](KeptView &k) {
             k.f.view.setDropSpanMinutes(60);
             k.f.view.hoverDropAt(k.f.view.barRect(k.row, 3).center());
         },
         [](KeptView &k) {
             k.f.view.hoverDropAt(QPoint(-1, -1));
             k.f.view.setDropSpanMinutes(0);
         }},
        {"bar dragged, refusing rows hatched", Plain,
         [](KeptView &k) {
             const QPoint from = k.f.view.barRect(k.row, k.movable).center();
             k.f.dragTo(from, from + QPoint(0, 3 * k.f.view.ViewSettingC()));
             k.f.view.setRefusingRows({k.row + 1, k.row + 4});
             QVERIFY(k.f.view.editInProgress());
         },
         [](KeptView &k) {
             k.f.view.CancelMouseAction();
             k.f.release(k.f.view.barRect(k.row, k.movable).center());
             k.f.view.setRefusingRows({});
         }},
    };
    return all;
}

// A whole paint served as expected, judged by what the kept picture counted.
bool servedAs(Served served, const BodyPicture::Counts &before,
              const BodyPicture::Counts (&after)[3])
{
    switch (served) {
    case Kept:
        return after[0].copied == before.copied + 1 && after[0].made == before.made &&
               after[0].rowsRepainted == before.rowsRepainted;
    case Repaired:
        return after[0].copied == before.copied + 1 && after[0].made == before.made &&
               after[0].rowsRepainted > before.rowsRepainted;
    case Anew:
        return after[2].made == before.made + 1 && after[2].rowsRepainted == before.rowsRepainted &&
               after[2].copied >= before.copied + 2;
    case Plain:
        return after[2].plain == before.plain + 3 && after[2].copied == before.copied;
    }
    return false;
}

class TestOrvalisPainting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paintsRowsAndBarsInTheirColours();
    void ghostBarsShowOnlyInTheView();
    void scrollingShowsWhatARepaintShows();
    void cachedPicturesPaintWhatPlainPaintingDoes_data();
    void cachedPicturesPaintWhatPlainPaintingDoes();
    void keptViewFollowsEveryChange_data();
    void keptViewFollowsEveryChange();
    void nowLineOnTodayOnly();
    void nowLineRepaintsOnlyItsStrip();
    void dropMarkerLeavesNothingBehind_data();
    void dropMarkerLeavesNothingBehind();
    void editPreviewShowsItsTimes_data();
    void editPreviewShowsItsTimes();
    void editTimesBesideThePreview_data();
    void editTimesBesideThePreview();
    void headingTextFitsItsRow_data();
    void headingTextFitsItsRow();
};

void TestOrvalisPainting::paintsRowsAndBarsInTheirColours()
{
    Fixture f;
    const int def = f.view.AddBarDef(15, 6);
    f.view.setBarDefSettingA(def, 0x0000C0); // red, as 0x00BBGGRR
    f.view.setBarDefSettingE(def, 0);        // flat, so one pixel tells
    f.view.setTimeBarDef(2, 0, def);
    const QImage image = f.view.renderImage();
    const int top = f.view.headerHeight();
    const int h = f.view.ViewSettingC();
    const int left = f.view.labelColumnWidth();
    const auto pixel = [&](int x, int row) { return image.pixelColor(x, top + row * h + h / 2); };
    // The heading (ItemColorA 0x993300 = RGB(0, 51, 153)) spans label and bars.
    QCOMPARE(pixel(2, 0), QColor(0, 51, 153));
    QCOMPARE(pixel(image.width() - 3, 0), QColor(0, 51, 153));
    // A2's bar, 500-560, in its definition's colour; its row is white elsewhere.
    const int barX = left + int((530 - 360) * (image.width() - left - 1) / 1020.0);
    QCOMPARE(pixel(barX, 2), QColor(192, 0, 0));
    QCOMPARE(pixel(image.width() - 3, 4), QColor(Qt::white));
}

// A proposal is seen in the view but is no part of the schedule: no bar,
// no event, nothing in the saved picture, gone after Clear.
void TestOrvalisPainting::ghostBarsShowOnlyInTheView()
{
    Fixture f;
    const QImage before = f.view.viewport()->grab().toImage();
    const QImage pictureBefore = f.view.renderImage();
    f.view.setGhostBars({{4, 700, 800, QStringLiteral("XX 1")}, {0, 700, 800, QString()}});
    QCOMPARE(f.view.ghostBars().size(), 2);
    const QImage shown = f.view.viewport()->grab().toImage();
    const QRect ghost = f.view.rowRect(4).intersected(
        QRect(QPoint(int(f.view.xForTime(Day, 700)) + 2, 0),
              QPoint(int(f.view.xForTime(Day, 800)) - 2, f.view.viewport()->height())));
    const QPoint middle = ghost.center() * shown.devicePixelRatio();
    QVERIFY(shown.pixelColor(middle) != before.pixelColor(middle));
    QVERIFY(shown.pixelColor(middle).green() > shown.pixelColor(middle).red());
    // Not on the heading row, which shows no bars.
    const QPoint heading =
        QPoint(ghost.center().x(), f.view.rowRect(0).center().y()) * shown.devicePixelRatio();
    QCOMPARE(shown.pixelColor(heading), before.pixelColor(heading));
    QCOMPARE(f.view.timeBarCount(4), 0);
    QVERIFY(f.log.isEmpty());
    QCOMPARE(f.view.renderImage(), pictureBefore);
    f.view.Clear();
    QVERIFY(f.view.ghostBars().isEmpty());
}

void TestOrvalisPainting::scrollingShowsWhatARepaintShows()
{
    Fixture f;
    f.view.setViewFlagA(true);
    addRowsWithLongHeadings(f.view);
    f.view.setViewSettingD(300);
    QCoreApplication::processEvents();
    // What the window shows (the pixels kept and moved) against the control
    // painted afresh.
    QCOMPARE(shownOnScreen(f.view), paintedAfresh(f.view));

    // Across, only the newly shown strip (and the heading texts) are painted.
    PaintRecorder recorder;
    f.port()->installEventFilter(&recorder);
    QTest::qWait(50); // paints still due from filling the view
    shownOnScreen(f.view);
    QScrollBar *across = f.view.horizontalScrollBar();
    QScrollBar *down = f.view.verticalScrollBar();
    const std::pair<int, int> steps[] = {{37, 0}, {0, 23}, {-61, 0}, {0, -11}, {113, 0}, {0, 400}};
    for (const auto &[dx, dy] : steps) {
        recorder.painted = QRegion();
        across->setValue(across->value() + dx);
        down->setValue(down->value() + dy);
        const QImage screen = shownOnScreen(f.view);
        const qint64 area = areaOf(recorder.painted);
        QVERIFY2(dy >= 100 || area < qint64(f.port()->width()) * f.port()->height() / 3,
                 qPrintable(QStringLiteral("%1 after %2, %3").arg(area).arg(dx).arg(dy)));
        QCOMPARE(screen, paintedAfresh(f.view));
    }
    f.port()->removeEventFilter(&recorder);
}

void TestOrvalisPainting::cachedPicturesPaintWhatPlainPaintingDoes_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("across"); // share of the horizontal scroll range
    QTest::addColumn<double>("down");
    QTest::newRow("fitting, top") << 100 << 0.0 << 0.0;
    QTest::newRow("fitting, middle") << 100 << 0.0 << 0.5;
    QTest::newRow("zoomed, middle") << 260 << 0.37 << 0.5;
    QTest::newRow("zoomed far, end") << 700 << 1.0 << 1.0;
    QTest::newRow("zoomed out") << 55 << 0.0 << 0.25;
}

void TestOrvalisPainting::cachedPicturesPaintWhatPlainPaintingDoes()
{
    // The screen keeps pictures of captions on their bars and of its scroll
    // bars, and draws some lines and fills another way; each state below is
    // painted three times with them (first showing, picture made, picture
    // used) and once without, and the pixels must be the same. The states follow one another
    // without a fresh start, so that a picture kept from an earlier state would show.
    QFETCH(int, zoom);
    QFETCH(double, across);
    QFETCH(double, down);
    Fixture f;
    const auto restore = qScopeGuard([] { SchedulePainter::setPictureCaching(true); });
    const BarLooks looks = addBarLooks(f.view);
    const QStringList captions = barCaptions();
    addManyRows(f.view, looks, captions);
    f.view.setViewSettingD(zoom);
    QCoreApplication::processEvents();
    QScrollBar *h = f.view.horizontalScrollBar();
    QScrollBar *v = f.view.verticalScrollBar();
    h->setValue(int(h->maximum() * across));
    v->setValue(int(v->maximum() * down));
    const int row = f.view.rowAt(f.port()->height() / 2) | 1;

    QVERIFY(cachedPaintsAsPlain(f.view, "as loaded"));
    // The bar under the mouse is lighter.
    const QPoint onBar = f.view.barRect(row, 1).center();
    QTest::mouseMove(f.port(), onBar);
    QVERIFY(cachedPaintsAsPlain(f.view, "hot bar"));
    QTest::mouseMove(f.port(), f.view.barRect(row, 2).center());
    QVERIFY(cachedPaintsAsPlain(f.view, "another hot bar"));
    // Captions, times and colours changed where pictures of them are kept.
    f.view.setTimeBarText(row, 2, QStringLiteral("changed"));
    f.view.setTimeBarText(row + 2, 0, captions[2]);
    f.view.setBarDefSettingJ(looks.rounded, 0xFFFF00);
    QVERIFY(cachedPaintsAsPlain(f.view, "captions and their colour changed"));
    f.view.setBarDefSettingI(looks.rounded, 0);
    f.view.setViewSettingA(0x2080C0);
    QVERIFY(cachedPaintsAsPlain(f.view, "no shadow, other bar colour"));
    QTest::mouseMove(f.port(), QPoint(2, 2));
    QVERIFY(overlaysPaintAsPlain(f.view, row));
    // Scrolled a little both ways, and a bigger caption font.
    h->setValue(h->value() - 17);
    v->setValue(v->value() + 5);
    QVERIFY(cachedPaintsAsPlain(f.view, "scrolled"));
    for (QScrollBar *bar : {v, h})
        QVERIFY(scrollBarPaintsAsPlain(f.view, bar));
    QFont font = f.view.roleFont(Orvalis::CaptionFont);
    font.setPointSizeF(font.pointSizeF() * 1.5);
    f.view.setRoleFont(Orvalis::CaptionFont, font);
    QVERIFY(cachedPaintsAsPlain(f.view, "bigger caption font"));
    // The picture of the whole schedule comes from the same painter.
    const QImage whole = f.view.renderImage();
    SchedulePainter::setPictureCaching(false);
    QVERIFY(sameImage("whole schedule", whole, f.view.renderImage()));
}

void TestOrvalisPainting::keptViewFollowsEveryChange_data()
{
    QTest::addColumn<int>("change");
    for (qsizetype i = 0; i < changes().size(); ++i)
        QTest::newRow(changes()[i].name) << int(i);
}

// The view's rows are kept as one picture once the whole view is painted a
// second time as it was. After each kind of change the next paints must
// show what a plain paint shows, served as the change allows: a picture
// left stale by a change would show at once.
void TestOrvalisPainting::keptViewFollowsEveryChange()
{
    QFETCH(int, change);
    const Change &c = changes()[change];
    Fixture f;
    const auto restore = qScopeGuard([] { SchedulePainter::setPictureCaching(true); });
    KeptView k{f, addBarLooks(f.view)};
    k.now = QDateTime(QDate(1899, 12, 30).addDays(Day), QTime(13, 7));
    fillKeptDay(f.view, k.looks);
    f.view.setViewFlagA(true);
    f.view.setViewSettingD(140);
    f.view.setNowSource([&k] { return k.now; });
    if (c.prepare)
        c.prepare(f.view);
    f.view.activateWindow();
    f.view.setFocus();
    QCoreApplication::processEvents();
    QVERIFY(f.view.hasFocus());
    k.h()->setValue(k.h()->maximum() / 2);
    k.v()->setValue(k.v()->maximum() / 2);
    k.row = f.view.rowAt(f.port()->height() / 2);
    while (f.view.ItemFlagA(k.row) || f.view.ItemFlagB(k.row))
        ++k.row;
    while (f.view.TimeBarSettingA(k.row, k.movable) != 0 ||
           !f.port()->rect().contains(f.view.barRect(k.row, k.movable).center()))
        ++k.movable;
    f.view.setFocusedBar(k.row - 1, 3);
    QTest::mouseMove(f.port(), QPoint(2, 2));
    QCoreApplication::processEvents();

    // Shown twice: the picture is made, and then serves.
    rendered(f.view);
    rendered(f.view);
    const BodyPicture::Counts made = BodyPicture::counts();
    rendered(f.view);
    QCOMPARE(BodyPicture::counts().copied, made.copied + 1);
    QCOMPARE(BodyPicture::counts().headersCopied, made.headersCopied + 1);

    f.log.clear();
    c.make(k);
    const BodyPicture::Counts before = BodyPicture::counts();
    QImage shown[3];
    BodyPicture::Counts after[3];
    for (int i = 0; i < 3; ++i) {
        shown[i] = rendered(f.view, k.format, k.ratio);
        after[i] = BodyPicture::counts();
    }
    SchedulePainter::setPictureCaching(false);
    const QImage plain = rendered(f.view, k.format, k.ratio);
    SchedulePainter::setPictureCaching(true);
    for (const QImage &image : shown)
        QVERIFY(sameImage(c.name, image, plain));
    QVERIFY2(servedAs(c.served, before, after),
             qPrintable(QStringLiteral("plain %1, made %2, rows %3, copied %4 after plain %5, "
                                       "made %6, rows %7, copied %8")
                            .arg(after[2].plain)
                            .arg(after[2].made)
                            .arg(after[2].rowsRepainted)
                            .arg(after[2].copied)
                            .arg(before.plain)
                            .arg(before.made)
                            .arg(before.rowsRepainted)
                            .arg(before.copied)));
    if (!c.end)
        return;
    // Over, the state leaves nothing in the picture.
    c.end(k);
    const BodyPicture::Counts ended = BodyPicture::counts();
    const QImage again = rendered(f.view, k.format, k.ratio);
    QCOMPARE(BodyPicture::counts().copied, ended.copied + 1);
    SchedulePainter::setPictureCaching(false);
    QVERIFY(sameImage("ended", again, rendered(f.view, k.format, k.ratio)));
}

void TestOrvalisPainting::nowLineOnTodayOnly()
{
    Fixture f;
    QDateTime now(QDate(1899, 12, 30).addDays(Day), QTime(10, 0, 30));
    const QImage printed = f.view.renderImage();
    f.view.setNowSource([&now] { return now; });
    QCOMPARE(f.view.nowLineRect().left(), int(std::floor(f.view.xForTime(Day, 600))));
    QCOMPARE(f.view.nowLineRect().height(), f.port()->height());
    // Never in the picture of the whole schedule (nor, by the same painter, in prints).
    QCOMPARE(f.view.renderImage(), printed);
    // Before the shown hours there is no line; another day shows none.
    now.setTime(QTime(5, 0));
    f.view.refreshNow();
    QVERIFY(f.view.nowLineRect().isEmpty());
    now = now.addDays(1);
    now.setTime(QTime(10, 0));
    f.view.refreshNow();
    QVERIFY(f.view.nowLineRect().isEmpty());
    f.view.setStartDate(Day + 1);
    f.view.setEndDate(Day + 1);
    QVERIFY(!f.view.nowLineRect().isEmpty());
    f.view.setNowSource({});
    QVERIFY(f.view.nowLineRect().isEmpty());
}

void TestOrvalisPainting::nowLineRepaintsOnlyItsStrip()
{
    Fixture f;
    QDateTime now(QDate(1899, 12, 30).addDays(Day), QTime(10, 0));
    f.view.setNowSource([&now] { return now; });
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    f.port()->installEventFilter(&recorder);
    now = now.addSecs(60);
    f.view.refreshNow();
    QCoreApplication::processEvents();
    const QRect strip = recorder.painted.boundingRect();
    QVERIFY(!strip.isEmpty());
    const double minuteWidth = f.view.xForTime(Day, 601) - f.view.xForTime(Day, 600);
    QVERIFY2(strip.width() <= minuteWidth + 6, qPrintable(QString::number(strip.width())));
    QVERIFY(strip.contains(f.view.nowLineRect().topLeft()));
    // The same minute again repaints nothing.
    recorder.painted = QRegion();
    f.view.refreshNow();
    QCoreApplication::processEvents();
    QVERIFY(recorder.painted.isEmpty());
}

void TestOrvalisPainting::dropMarkerLeavesNothingBehind_data()
{
    // The path of a drag from the list: (row, minute) points; a negative row
    // leaves the control.
    QTest::addColumn<QList<QPoint>>("path");
    QTest::addColumn<int>("span"); // the minutes tinted for; 0: no tints
    QTest::newRow("down the rows")
        << QList<QPoint>{{1, 600}, {2, 620}, {3, 640}, {4, 660}, {-1, 0}} << 0;
    QTest::newRow("up the rows, tinted")
        << QList<QPoint>{{4, 700}, {3, 690}, {2, 680}, {1, 670}, {0, 660}, {-1, 0}} << 60;
    QTest::newRow("along a row, then down")
        << QList<QPoint>{{2, 600}, {2, 640}, {2, 700}, {4, 700}, {-1, 0}} << 45;
    QTest::newRow("over the heading and back") << QList<QPoint>{{1, 500}, {0, 500}, {1, 520}} << 0;
}

// A drag leaves nothing behind it: wherever it went, what the window shows
// is what a fresh paint shows.
void TestOrvalisPainting::dropMarkerLeavesNothingBehind()
{
    QFETCH(QList<QPoint>, path);
    QFETCH(int, span);
    Fixture f;
    f.view.setDropSpanMinutes(span);
    QCoreApplication::processEvents();
    for (const QPoint &step : path) {
        const QPoint at = step.x() < 0 ? QPoint(-1, -1) : f.at(step.x(), step.y());
        f.view.hoverDropAt(at);
        QVERIFY2(sameImage(
                     qPrintable(QStringLiteral("at row %1, minute %2").arg(step.x()).arg(step.y())),
                     shownOnScreen(f.view), paintedAfresh(f.view)),
                 "the window shows what a fresh paint does not");
    }
}

void TestOrvalisPainting::editPreviewShowsItsTimes_data()
{
    QTest::addColumn<QPoint>("from"); // row, minute
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("times"); // shown while the mouse holds the bar
    QTest::addColumn<bool>("cancel");   // Escape before the release
    // A1 holds 480-540 and 600-660, A2 500-560; A4 is empty.
    QTest::newRow("moved later") << QPoint(1, 510) << QPoint(1, 700)
                                 << QStringLiteral("11:10a–12:10p") << false;
    QTest::newRow("moved to another gate")
        << QPoint(1, 510) << QPoint(4, 600) << QStringLiteral("9:30a–10:30a") << false;
    QTest::newRow("moved past noon")
        << QPoint(2, 530) << QPoint(2, 760) << QStringLiteral("12:10p–1:10p") << false;
    QTest::newRow("right end stretched")
        << QPoint(1, 539) << QPoint(1, 620) << QStringLiteral("8:00a–10:20a") << false;
    QTest::newRow("left end stretched")
        << QPoint(2, 501) << QPoint(2, 450) << QStringLiteral("7:30a–9:20a") << false;
    QTest::newRow("drawn") << QPoint(4, 400) << QPoint(4, 520) << QStringLiteral("6:40a–8:40a")
                           << false;
    QTest::newRow("moved, then cancelled")
        << QPoint(1, 510) << QPoint(2, 700) << QStringLiteral("11:10a–12:10p") << true;
}

// While the mouse holds a bar, the times it would take are shown beside it;
// its caption stays as set, and once the mouse lets go nothing of the times
// stays on the screen.
void TestOrvalisPainting::editPreviewShowsItsTimes()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QString, times);
    QFETCH(bool, cancel);
    Fixture f;
    // The captions set; a drawn bar has none until the program gives it one.
    const auto captions = [&f] {
        QStringList all;
        for (int r = 1; r < f.view.itemCount(); ++r) {
            for (int b = 0; b < f.view.timeBarCount(r); ++b) {
                if (!f.view.TimeBarText(r, b).isEmpty())
                    all.append(f.view.TimeBarText(r, b));
            }
        }
        all.sort();
        return all;
    };
    f.view.setTimeBarText(1, 0, QStringLiteral("AB1234 08:00a/09:00a- 60min."));
    f.view.setTimeBarText(2, 0, QStringLiteral("CD56 08:20a/09:20a- 60min."));
    const QStringList before = captions();
    const QImage untouched = paintedAfresh(f.view);

    f.dragTo(f.at(from.x(), from.y()), f.at(to.x(), to.y()));
    QCOMPARE(f.view.editPreviewTimes(), times);
    QCOMPARE(captions(), before);
    // Following the mouse, the times leave no trail.
    QVERIFY(sameImage("dragging", shownOnScreen(f.view), paintedAfresh(f.view)));
    if (cancel)
        QTest::keyClick(&f.view, Qt::Key_Escape);
    f.release(f.at(to.x(), to.y()));
    QVERIFY(f.view.editPreviewTimes().isEmpty());
    QCOMPARE(captions(), before);
    QVERIFY(sameImage("let go", shownOnScreen(f.view), paintedAfresh(f.view)));
    if (cancel)
        QVERIFY(sameImage("cancelled", shownOnScreen(f.view), untouched));
}

void TestOrvalisPainting::editTimesBesideThePreview_data()
{
    QTest::addColumn<int>("start"); // the preview's minutes, in row 4
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("clear"); // room beside the bar: the times leave it whole
    QTest::newRow("in the middle") << 600 << 660 << true;
    QTest::newRow("at the range's end") << 1320 << 1380 << true;
    QTest::newRow("at the range's start") << 360 << 400 << true;
    QTest::newRow("the whole range") << 360 << 1380 << false;
}

// The times lie in the preview's row, where its repaints reach, and beside
// the bar where there is room; they change no pixel outside the rows of the
// edit.
void TestOrvalisPainting::editTimesBesideThePreview()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, clear);
    const Surface s;
    const SchedulePainter painter(s.model, s.definitions, s.settings);
    PaintOverlay overlay;
    EditController::Preview &edit = overlay.edit;
    edit.action = EditController::Action::Move;
    edit.barId = s.model.bar(1, 0)->id;
    edit.originalRow = 1;
    edit.row = 4;
    edit.start = minuteOf(start);
    edit.end = minuteOf(end);
    const auto paintedWith = [&](bool dragging) {
        edit.dragging = dragging;
        QImage image(s.layout.surface().size(), QImage::Format_RGB32);
        QPainter p(&image);
        painter.paint(p, s.layout, image.rect(), overlay);
        return image;
    };
    const QImage still = paintedWith(false);
    const QImage dragged = paintedWith(true);
    edit.dragging = false;
    QVERIFY(painter.editTimes(s.layout, edit).text.isEmpty());
    edit.dragging = true;
    const SchedulePainter::EditTimes times = painter.editTimes(s.layout, edit);
    QCOMPARE(times.text, s.settings.clockText(start) + QChar(0x2013) + s.settings.clockText(end));
    const QRect row = s.layout.rowRect(4);
    QVERIFY(row.contains(times.rect));
    const QRect bar(QPoint(int(s.layout.xAt(edit.start)), row.top()),
                    QPoint(int(s.layout.xAt(edit.end)), row.bottom()));
    QCOMPARE(!times.rect.intersects(bar), clear);
    // The text is there: the text colour inside the tag, and nowhere else
    // outside the rows the edit repaints.
    bool textShown = false;
    for (int y = 0; y < dragged.height(); ++y) {
        const int r = s.layout.rowAt(y);
        for (int x = 0; x < dragged.width(); ++x) {
            if (r != 1 && r != 4)
                QCOMPARE(dragged.pixel(x, y), still.pixel(x, y));
            else if (times.rect.contains(x, y))
                textShown = textShown || dragged.pixelColor(x, y) == s.settings.textColour;
        }
    }
    QVERIFY(textShown);
}

void TestOrvalisPainting::headingTextFitsItsRow_data()
{
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("zoom");
    QTest::newRow("low rows") << Orvalis::MinRowHeight << 100;
    QTest::newRow("the program's rows") << 20 << 100;
    QTest::newRow("tall rows, zoomed out") << 60 << Orvalis::MinZoom;
    QTest::newRow("zoomed in") << 20 << Orvalis::MaxZoom;
}

void TestOrvalisPainting::headingTextFitsItsRow()
{
    QFETCH(int, rowHeight);
    QFETCH(int, zoom);
    Fixture f;
    QFont big = f.view.roleFont(Orvalis::HeadingFont);
    big.setPointSizeF(16);
    big.setBold(true);
    f.view.setRoleFont(Orvalis::HeadingFont, big);
    f.view.setViewSettingC(rowHeight);
    f.view.setViewSettingD(zoom);
    QCoreApplication::processEvents();

    // The label column's edge does not run through the heading's text, on
    // screen or in the picture (which pages are painted like).
    const QColor edge(196, 202, 212);
    const int x = f.view.labelColumnWidth() - 1;
    const QImage whole = f.view.renderImage();
    const int headingY = f.view.headerHeight() + rowHeight / 2;
    for (int y = headingY - rowHeight / 4; y <= headingY + rowHeight / 4; ++y)
        QVERIFY2(whole.pixelColor(x, y) != edge, qPrintable(QString::number(y)));
    QCoreApplication::processEvents();
    const QImage shown = f.port()->grab().toImage();
    QVERIFY(shown.pixelColor(x, f.view.rowRect(0).center().y()) != edge);
    QCOMPARE(whole.pixelColor(x, f.view.headerHeight() + rowHeight + rowHeight / 2), edge);

    // Its font is made to fit the row's height and the width it has.
    ViewSettings settings;
    settings.fonts[Orvalis::HeadingFont] = big;
    ScheduleModel model;
    BarDefinitions definitions;
    const SchedulePainter painter(model, definitions, settings);
    const QString text = QStringLiteral("Terminal A");
    for (const QSize room : {QSize(900, rowHeight), QSize(60, rowHeight)}) {
        const QFontMetricsF fitted(painter.fittedHeadingFont(text, room));
        QVERIFY2(fitted.height() <= room.height() || fitted.height() <= 8,
                 qPrintable(QString::number(fitted.height())));
        QVERIFY(fitted.horizontalAdvance(text) <= room.width());
    }
    // Where it fits, it keeps the font as set.
    if (QFontMetricsF(big).height() <= rowHeight)
        QCOMPARE(painter.fittedHeadingFont(text, QSize(900, rowHeight)), big);
}

QTEST_MAIN(TestOrvalisPainting)
#include "tst_orvalis_painting.moc"
