/*
 * Tests a schedule control from the inside out: minutes against pixels, hit testing, bar edits,
 * stored texts, mouse and keyboard handling, painting, saving, printing and accessibility. Surface
 * joins model, settings and layout without a widget, for tests of geometry and edit rules; Fixture
 * shows a real view, drives it with synthetic input and collects its signals as text in log. Qt
 * Test calls a slot ending in _data first, then runs the test of the same name once per table row.
 * The tests do not build on one another, and the static picture caching switch is put back by the
 * test that turns it off.
 */
#include "mousedrag.h"
#include "orvalis/bardefinitions.h"
#include "orvalis/bartextstore.h"
#include "orvalis/editcontroller.h"
#include "orvalis/hittester.h"
#include "orvalis/orvalis.h"
#include "orvalis/schedulelayout.h"
#include "orvalis/schedulemodel.h"
#include "orvalis/schedulepainter.h"
#include "orvalis/viewsettings.h"
#include "pdffile.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHelpEvent>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <functional>

// QTest::addColumn and QFETCH carry Hit through Qt's meta-type system, so the type has to be
// declared to it. The macro specialises a template of Qt's and must stand at global scope, ahead
// of the first use, which is why it is not inside the unnamed namespace below.
Q_DECLARE_METATYPE(Hit)

namespace {
// Days are counted from 30 December 1899: the now-line tests add this number to that date to get
// the same day as a QDate.
constexpr int Day = 45823; // 15 June 2025, a Sunday

// The model and the layout count minutes on one scale that runs across days, while the view's
// members take a minute of the day and a date apart. Tests that talk to the inner parts go through
// this function; tests that talk to the view pass Day itself.
qint64 minuteOf(int minute)
{
    return ScheduleTime::absolute(Day, minute);
}

// The control's inner parts without a widget: a model shown from 6:00 am to
// 11:00 pm on a viewport of the given size, scrolled as given.
//   row 0  heading "Terminal A"
//   row 1  "A1": bars 480-540 and 600-660
//   row 2  "A2": a narrow bar 500-504
//   row 3  "A3", locked
//   row 4  "A4", empty; its one bar 700-760 is locked against the mouse
//   rows 5 to 29 empty
struct Surface
{
    // Members are constructed in the order they are declared, and the layout's initialiser takes
    // the model and the settings. Both must therefore stay above it.
    ScheduleModel model;
    BarDefinitions definitions;
    ViewSettings settings;
    ScheduleLayout layout{model, settings};

    // Thirty rows of 20 pixels make 600 pixels of content, so the default viewport, 300 high,
    // shows half of them and leaves something to scroll. Row 0 gets both the heading and the
    // locked mark, as Fixture does with the view's two item flags. The range and the viewport are
    // set last, when the rows are in place.
    explicit Surface(QSize viewport = QSize(1200, 300), QPoint scroll = {})
    {
        model.addRow(QStringLiteral("Terminal A"));
        model.row(0)->heading = true;
        model.row(0)->locked = true;
        for (int r = 1; r < 30; ++r)
            model.addRow(QStringLiteral("A%1").arg(r));
        model.row(3)->locked = true;
        addBar(1, 480, 540);
        addBar(1, 600, 660);
        addBar(2, 500, 504);
        // settingA 1 locks this single bar against the mouse while its row stays unlocked. The
        // edit table relies on the press being refused here, and the drop tint table on the row
        // still taking a tint.
        model.bar(4, addBar(4, 700, 760))->settingA = 1;
        layout.setRange(minuteOf(360), minuteOf(1380));
        layout.setViewport(viewport, scroll);
    }
    // Passes on the bar's number in its row, which the constructor needs to reach the bar it has
    // just inserted. The times are minutes of Day.
    int addBar(int row, int start, int end)
    {
        TimeBar bar;
        bar.start = minuteOf(start);
        bar.end = minuteOf(end);
        return model.insertBar(row, bar);
    }
    // xAt gives fractions of a pixel. Cut down to a whole pixel, the point for minute 700 could
    // lie left of the minute's start and read back as 699; rounding up prevents that. The y is the
    // middle of the row in viewport coordinates, so it moves with the scroll position given to the
    // constructor.
    QPoint at(int row, int minute) const
    {
        return QPoint(int(std::ceil(layout.xAt(minuteOf(minute)))),
                      layout.rowRect(row).center().y());
    }
    // toAlignedRect returns the smallest whole-pixel rectangle around the exact one, so its
    // outermost pixels may be covered just in part. Tests that want an edge therefore aim one
    // pixel inside it. The bar must exist, since the pointer is used without a check.
    QRect bar(int row, int index) const
    {
        const TimeBar *b = model.bar(row, index);
        return layout.barRect(row, b->start, b->end, definitions.at(b->definition)).toAlignedRect();
    }
};

// Turns an outcome into one string, so that a table row can state the whole expected result and a
// failed comparison prints it readably. What is written depends on the kind: a drawn bar has no
// number yet and is named by row and times, while an erased one is named by row and number without
// times.
QString text(const EditController::Outcome &o)
{
    // Indexed by the value of o.kind, so the names must stand in the order of the enumerators and
    // a new kind needs its name at the same place here.
    static const char *const kinds[] = {"Nothing", "Drawn",  "Moved",
                                        "Resized", "Erased", "Cancelled"};
    QString t = QString::fromLatin1(kinds[o.kind]);
    if (o.kind == EditController::Outcome::Nothing || o.kind == EditController::Outcome::Cancelled)
        return t;
    t += QStringLiteral(" row %1").arg(o.row);
    if (o.kind != EditController::Outcome::Drawn)
        t += QStringLiteral(" bar %1").arg(o.bar);
    // The absolute minutes are turned back into minutes of the day, which keeps the expected texts
    // short: 700-750 rather than numbers that contain the day.
    if (o.kind != EditController::Outcome::Erased)
        t += QStringLiteral(" %1-%2")
                 .arg(ScheduleTime::minuteOfDay(o.start))
                 .arg(ScheduleTime::minuteOfDay(o.end));
    return t;
}

// Marks an expected minute as not to be compared. It is negative, so it cannot clash with a minute
// of the day given in a table.
constexpr int AnyMinute = -1;

// Builds an expected or a pressed Hit. The minute is given as a minute of the day and stored as an
// absolute one, but AnyMinute is passed through unchanged, because hitTest compares the stored
// value with it to decide whether to check the minute at all.
Hit hitOf(Hit::Part part, int row, int bar = -1, int minute = AnyMinute)
{
    Hit hit;
    hit.part = part;
    hit.row = row;
    hit.bar = bar;
    hit.minute = minute == AnyMinute ? AnyMinute : minuteOf(minute);
    return hit;
}

// A shown view of one day (6:00 am to 11:00 pm) with a heading row, three
// gates and a locked row, and every event written to log as text.
//   row 0  heading "Terminal A"
//   row 1  "A1": bars 480-540 (key " 1") and 600-660 (key " 2")
//   row 2  "A2": bar 500-560 (key " 3")
//   row 3  "A3", locked
//   row 4  "A4", empty
struct Fixture
{
    Orvalis view;
    QStringList log;

    // Sets up rows and bars first, connects the recorder afterwards and empties the log last, so
    // that a test starts with an empty log whatever showing the view has raised. A test that adds
    // bars of its own before looking at the log has to expect their entries or clear it again.
    Fixture()
    {
        view.resize(1600, 700);
        view.setStartDate(Day);
        view.setEndDate(Day);
        view.setStartTime(360);
        view.setEndTime(1380);
        // AddItem returns the number of the new row. The heading comes first and takes number 0,
        // which is why the gate A1 is row 1 in the calls below. Flag A marks a heading and flag B
        // locks the row; the heading gets both. Colours are 0x00BBGGRR, so 0x993300 is RGB(0, 51,
        // 153).
        const int heading = view.AddItem(QStringLiteral("Terminal A"));
        view.setItemFlagA(heading, true);
        view.setItemFlagB(heading, true);
        view.setItemColorA(heading, 0x993300);
        view.setItemColorB(heading, 0xFFFFFF);
        view.AddTimeBlock(360, 1380, Day, Day, 0x993300, heading);
        for (const char *gate : {"A1", "A2", "A3", "A4"})
            view.AddItem(QString::fromLatin1(gate));
        view.setItemFlagB(3, true);
        view.AddTimeBar(1, 480, 540, Day, Day, QStringLiteral(" 1"));
        view.AddTimeBar(1, 600, 660, Day, Day, QStringLiteral(" 2"));
        view.AddTimeBar(2, 500, 560, Day, Day, QStringLiteral(" 3"));
        record();
        view.show();
        // A window that is not exposed in time is reported and not treated as fatal, so tests that
        // need no pixels from the screen can still run.
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("view not exposed");
        QCoreApplication::processEvents();
        log.clear();
    }

    // Connects one line of text to each of five signals. These connections are made before those
    // of a test, and Qt calls slots in the order of connection, so the log gets its entry before a
    // test's own handler runs. That is why a change is logged even when the handler then undoes it
    // or clears the view.
    void record()
    {
        // The lambda is copied into the connections below and outlives this call. It holds the
        // Fixture's address, so the Fixture has to stay where it was created.
        auto add = [this](const QString &entry) { log.append(entry); };
        QObject::connect(&view, &Orvalis::TimeBarAdded, &view, [add](int r, int b, bool user) {
            // QString::arg writes a bool as 1 or 0: a bar drawn with the mouse in row 4 appears as
            // "Added 4 0 1", one added by code ends in 0.
            add(QStringLiteral("Added %1 %2 %3").arg(r).arg(b).arg(user));
        });
        QObject::connect(&view, &Orvalis::TimeBarDeleted, &view,
                         [add](int r, int b, const QString &key) {
                             add(QStringLiteral("Deleted %1 %2 [%3]").arg(r).arg(b).arg(key));
                         });
        QObject::connect(&view, &Orvalis::TimeBarChanged, &view,
                         [add](int r, int b, const QString &key, int s, int e) {
                             add(QStringLiteral("Changed %1 %2 [%3] %4-%5")
                                     .arg(r)
                                     .arg(b)
                                     .arg(key)
                                     .arg(s)
                                     .arg(e));
                         });
        QObject::connect(&view, &Orvalis::TimeBarItemChanged, &view,
                         [add](int oldRow, int oldBar, int r, int b) {
                             add(QStringLiteral("ItemChanged %1 %2 -> %3 %4")
                                     .arg(oldRow)
                                     .arg(oldBar)
                                     .arg(r)
                                     .arg(b));
                         });
        QObject::connect(&view, &Orvalis::AfterTimeBarEdit, &view,
                         [add] { add(QStringLiteral("After")); });
    }

    // Mouse, wheel and help events are sent to the viewport, not to the view, and points are
    // relative to it. Its top is the top of the rows; the header lies above it at negative y.
    QWidget *port() const { return view.viewport(); }

    // A point in the bar area of row at the minute (rounded up to a whole
    // pixel, so that it lies on the minute, not just before it).
    QPoint at(int row, int minute) const
    {
        return QPoint(int(std::ceil(view.xForTime(Day, minute))), view.rowRect(row).center().y());
    }

    // One bar as "480-540 [ 1]". The brackets keep leading spaces in a key visible, and a bar
    // drawn with the mouse, which has no key, shows as "[]".
    QString bar(int row, int index) const
    {
        return QStringLiteral("%1-%2 [%3]")
            .arg(view.BarStartTime(row, index))
            .arg(view.BarEndTime(row, index))
            .arg(view.TimeBarKey(row, index));
    }
    // Lists the bars by their number, so comparing the list checks their order and their count as
    // well as their times and keys.
    QStringList bars(int row) const
    {
        QStringList list;
        for (int i = 0; i < view.timeBarCount(row); ++i)
            list.append(bar(row, i));
        return list;
    }

    void press(QPoint p) { QTest::mousePress(port(), Qt::LeftButton, Qt::NoModifier, p); }
    void release(QPoint p) { QTest::mouseRelease(port(), Qt::LeftButton, Qt::NoModifier, p); }
    // A move with the given buttons held.
    void moveTo(QPoint p, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        moveWithButton(port(), p, buttons);
    }
    // Press, a few moves on the way, no release.
    void dragTo(QPoint from, QPoint to) { pressAndMove(port(), from, to, 4); }
    // The complete gesture. The end point may equal the start, as the erase tests use it, which
    // makes it a press and a release on one spot.
    void drag(QPoint from, QPoint to) { dragMouse(port(), from, to, 4); }
};

} // namespace

// Qt Test finds the tests through the meta-object: a private slot is run as a test, and one whose
// name ends in _data fills the table for its partner. A renamed test needs its _data slot renamed
// too, or it would run without a table.
class TestOrvalis : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ghostBarsShowOnlyInTheView();
    void rulerLabelsNeverCollide_data();
    void rulerLabelsNeverCollide();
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
    void editOutcome_data();
    void editOutcome();
    void defaultsAndDateText();
    void barNumbersFollowStart();
    void barTextsKeptApart_data();
    void barTextsKeptApart();
    void overlap_data();
    void overlap();
    void overlapCountsEveryBarHit();
    void membersAcceptMissingRowsAndBars();
    void clearRaisesNoDeletion();
    void readyOnceAfterShow();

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

    void dragDropAt_data();
    void dragDropAt();
    void headerSitsAboveTheRows();
    void headerPassesInputToTheView();
    void scrollingShowsWhatARepaintShows();
    void dropsOnlyFromThisProgram();
    void tipAsksThenShowsText();

    void paintsRowsAndBarsInTheirColours();
    void cachedPicturesPaintWhatPlainPaintingDoes_data();
    void cachedPicturesPaintWhatPlainPaintingDoes();
    void saveImageOfWholeSchedule();
    void saveImageReportsFailure();
    void printPages_data();
    void printPages();
    void printViewWithoutPrinter();
    void settingsDialogAppliesAtOnce();
    void settingsDialogShowsEveryValue_data();
    void settingsDialogShowsEveryValue();

    // Beyond the described control: feedback, zoom, keyboard, now-line.
    void conflictWhileDragging_data();
    void conflictWhileDragging();
    void dropTintFollowsTheSpan_data();
    void dropTintFollowsTheSpan();
    void dropTintsInTheView();
    void flashEndsByItself();
    void zoomKeepsTheMinuteUnderTheMouse();
    void zoomKeysAndLimits();
    void shiftWheelScrollsAcross();
    void focusFrameGoesFromBarToBar();
    void focusFrameScrollsIntoViewAndShowsTheTip();
    void keyboardOnAnEmptyDay();
    void nowLineOnTodayOnly();
    void nowLineRepaintsOnlyItsStrip();
    void autoScrollSpeed_data();
    void autoScrollSpeed();
    void dragNearTheEdgeScrolls();
    void headingTextFitsItsRow_data();
    void headingTextFitsItsRow();
    void accessibleRowsAndBars();
    void accessibleFocusFollowsTheFrame();
};

// The rows choose widths and zooms that give uneven pixels per minute, since rounding errors show
// there first. pageColumn counts from 0, so 1 is the second page across, and -1 leaves the
// viewport's own layout in use.
void TestOrvalis::timeAndXRoundTrip_data()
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

// Goes from minute to x and back for each minute of the range and for 30 minutes on either side,
// 330 to 1410 in minutes of the day. The conversion must also hold outside the shown hours,
// because a drag can leave them.
void TestOrvalis::timeAndXRoundTrip()
{
    QFETCH(int, width);
    QFETCH(int, zoom);
    QFETCH(int, scroll);
    QFETCH(int, pageColumn);
    Surface s(QSize(width, 400), QPoint(scroll, 0));
    // The zoom is changed after the Surface has built its layout; the copy is taken after that, so
    // it is made with the zoom in place.
    s.settings.zoom = zoom;
    ScheduleLayout layout = s.layout;
    if (pageColumn >= 0) {
        // Pages shift the range by fractions of a pixel.
        const ScheduleLayout whole = s.layout.wholeSchedule();
        // The page is 1033.7 wide on purpose. With a whole number the pages would begin on whole
        // pixels and the case would test less.
        layout = whole.page(whole.pages(QSizeF(1033.7, 700), 300, 20), pageColumn, 0);
    }
    for (qint64 m = layout.firstMinute() - 30; m <= layout.lastMinute() + 30; ++m)
        QCOMPARE(layout.minuteAt(layout.xAt(m)), m);
}

void TestOrvalis::controlTimesFollowTheScrollBar()
{
    // A whole pixel at or after a minute's x still names it, at any scroll position.
    Fixture f;
    f.view.setViewSettingD(300);
    QCoreApplication::processEvents();
    for (const int scroll : {0, 517}) {
        f.view.horizontalScrollBar()->setValue(scroll);
        // Runs from 360 up to but not including 1380, because the end of the range starts no
        // minute of its own.
        for (int minute = 360; minute < 1380; ++minute)
            QCOMPARE(f.view.minuteAt(int(std::ceil(f.view.xForTime(Day, minute)))), minute);
    }
    // A scroll bar clamps a value beyond its maximum without complaint. This line proves that 517
    // was within the range, so the loop above really ran at that position and not at a smaller
    // one.
    QCOMPARE(f.view.horizontalScrollBar()->value(), 517);
}

// The content is 30 rows of 20 pixels, and y plus scroll is the pixel in it. Scrolled by 30, y 0
// is pixel 30 and so row 1 (20 to 39), and y -11 is pixel 19, the last of row 0. Scrolled by 300,
// y 299 is pixel 599, the last of row 29, and one pixel further there is no row.
void TestOrvalis::rowsOnEverySurface_data()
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

// Checks rowAt, rowRect, rowBand and rowsIn against one another on two surfaces whose origins
// differ: in the viewport the rows start at 0 and the header is above at negative y, in the whole
// picture the header starts at 0 and the rows below it.
void TestOrvalis::rowsOnEverySurface()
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
        // rowsIn says "no rows" by returning a first row greater than the last. Above the first
        // row the test accepts other results too, so code that calls rowsIn with such a band
        // should not rely on the empty form.
        const auto [first, last] = layout.rowsIn(at, at + 1);
        QVERIFY(first > last || at < layout.rowsTop());
        return;
    }
    // The row's rectangle, its band and the rows in a one-pixel band agree.
    const QRect rect = layout.rowRect(row);
    QVERIFY(at >= rect.top() && at <= rect.bottom());
    // A row's rectangle starts right of the label column, while its band, compared below, runs
    // from x 0 across the labels as well. The band is what has to be repainted when something
    // about a row changes.
    QCOMPARE(rect.left(), layout.labelWidth());
    QCOMPARE(rect.right(), layout.surface().right());
    QCOMPARE(layout.rowBand(row, row), QRect(0, rect.top(), layout.surface().width(), 20));
    // A row of -1 stands for no row, and it may come first or second with the same result.
    QCOMPARE(layout.rowBand(-1, row), layout.rowBand(row, -1));
    QCOMPARE(layout.rowsIn(at, at + 1), std::make_pair(row, row));
}

void TestOrvalis::labelColumnFitsItsLabels_data()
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

// Measures the label column in three ways that must agree: widened label by label, measured afresh
// from the full model, and measured from a model that leaves the heading out. The width lies
// between that of an empty column and 260 pixels; the tripled label in the table is there to reach
// the upper limit.
void TestOrvalis::labelColumnFitsItsLabels()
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
        // The row became a heading after its text had already widened the column. labelAdded works
        // label by label as rows come in, so a change to an existing row needs this call to
        // measure again.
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

void TestOrvalis::scrollRangesReachTheLastRowAndMinute_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("height");
    QTest::newRow("all fits across") << 100 << 300;
    QTest::newRow("three times wider") << 300 << 300;
    QTest::newRow("every row shows") << 250 << 900;
}

// The ranges are right when the largest scroll position just brings the end into view. With 30
// rows of 20 pixels and a height of 300 the vertical maximum is 300; with a height of 900 all rows
// fit and std::max keeps it at 0 instead of -300.
void TestOrvalis::scrollRangesReachTheLastRowAndMinute()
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
    // Scrolled to the end, row 29 ends on the viewport's last pixel, 299. When all rows fit it
    // ends where the content does, at 599, which is what the smaller of the two heights gives.
    QCOMPARE(s.layout.rowRect(29).bottom(), std::min(height, 30 * 20) - 1);
    const double end = s.layout.xAt(s.layout.lastMinute());
    // QRect::right() is the last pixel inside, so right() + 1 is the true edge. The last minute
    // may not lie beyond it, and may fall short of it by less than three pixels, which leaves room
    // for rounding the scroll maximum.
    QVERIFY(end <= s.layout.barArea().right() + 1);
    QVERIFY(end > s.layout.barArea().right() - 2);
}

void TestOrvalis::hitTest_data()
{
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<Hit>("hit");
    // These two surfaces serve to work out the points; the test builds its own with the same size
    // and scroll, so the coordinates fit. The viewport is 700 high and the rows 600, which leaves
    // free space below them to click on.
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
    // One pixel inside the bar's outer edge is taken as the edge, on both sides, and two pixels
    // past the end as free row. The narrow bar lasts four minutes, a few pixels at this width, and
    // its centre must still count as body, or it could not be moved.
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
    // A viewport 1200 wide has the columns 0 to 1199, so x 1200 is the first point outside. In the
    // same way -header is the title's top line and -header - 1 lies above the control's content.
    QTest::newRow("beside the viewport") << 0 << QPoint(1200, y) << hitOf(Hit::Nothing, -1);
    QTest::newRow("above the header") << 0 << QPoint(600, -header - 1) << hitOf(Hit::Nothing, -1);
    // Scrolled by 25, row 1 covers y -5 to 14, so its middle is still in view at y 4. The row
    // after this one tests y -1, where the content would be pixel 24, and expects the ruler: the
    // header goes before the rows that have scrolled beneath it.
    QTest::newRow("scrolled: the row under the point")
        << 25 << QPoint(scrolled.bar(1, 0).center().x(), scrolled.layout.rowRect(1).center().y())
        << hitOf(Hit::BarBody, 1, 0);
    QTest::newRow("scrolled: the header covers row 0")
        << 25 << QPoint(600, -1) << hitOf(Hit::Ruler, -1);
}

void TestOrvalis::hitTest()
{
    QFETCH(int, scroll);
    QFETCH(QPoint, point);
    QFETCH(Hit, hit);
    const Surface s(QSize(1200, 700), QPoint(0, scroll));
    const Hit got = HitTester(s.model, s.definitions, s.layout).hitTest(point);
    QCOMPARE(int(got.part), int(hit.part));
    QCOMPARE(got.row, hit.row);
    QCOMPARE(got.bar, hit.bar);
    // Most table rows leave the minute open, because the pixel of an edge or a centre does not
    // name a round minute. The minute is compared where the table gives one.
    if (hit.minute != AnyMinute)
        QCOMPARE(got.minute, hit.minute);
}

// Two results look alike but differ: an empty text means that press refuses to start, and
// "Nothing" means that an operation started and changed nothing. A locked row or a locked bar
// gives the first, a plain click in a free row the second. A moveRow of -2 leaves the move out; -1
// is not used for that, as it means no row elsewhere.
void TestOrvalis::editOutcome_data()
{
    QTest::addColumn<bool>("erasing");
    QTest::addColumn<Hit>("press");
    QTest::addColumn<double>("pressMinute");
    QTest::addColumn<int>("moveRow"); // -2: no move
    QTest::addColumn<double>("moveMinute");
    QTest::addColumn<Hit>("release");
    QTest::addColumn<QString>("outcome"); // empty: the press starts nothing
    const Hit free5 = hitOf(Hit::RowArea, 5, -1, 702);
    const Hit body = hitOf(Hit::BarBody, 1, 0, 510);
    const Hit nothing;
    // Both ends go to the nearest multiple of 5: 702.4 becomes 700 and 748 becomes 750. The exact
    // minute is passed apart from the Hit, whose minute is whole.
    QTest::newRow("draw, snapped") << false << free5 << 702.4 << 5 << 748.0 << nothing
                                   << QStringLiteral("Drawn row 5 700-750");
    QTest::newRow("draw right to left")
        << false << hitOf(Hit::RowArea, 5, -1, 760) << 760.0 << 5 << 721.0 << nothing
        << QStringLiteral("Drawn row 5 720-760");
    QTest::newRow("draw stops at the range")
        << false << hitOf(Hit::RowArea, 5, -1, 1300) << 1300.0 << 5 << 1500.0 << nothing
        << QStringLiteral("Drawn row 5 1300-1380");
    QTest::newRow("a click draws nothing")
        << false << free5 << 702.0 << -2 << 0.0 << nothing << QStringLiteral("Nothing");
    QTest::newRow("no drawing in a locked row")
        << false << hitOf(Hit::RowArea, 3, -1, 700) << 700.0 << -2 << 0.0 << nothing << QString();
    QTest::newRow("no drawing in a heading")
        << false << hitOf(Hit::RowArea, 0, -1, 700) << 700.0 << -2 << 0.0 << nothing << QString();
    // The range includes its first minute and excludes its last: a press at 1380 starts nothing,
    // although a bar drawn from 1300 may end there.
    QTest::newRow("no drawing beside the range")
        << false << hitOf(Hit::RowArea, 5, -1, 1380) << 1380.0 << -2 << 0.0 << nothing << QString();
    // A move shifts the bar by the distance dragged, not to the mouse: from 510 to 640 is 130
    // minutes, so 480-540 becomes 610-670. In the next row the distance is 32 minutes, which snaps
    // to 30 and gives 510-570. Dragged by a single minute the shift snaps to 0 and nothing has
    // changed.
    QTest::newRow("move later") << false << body << 510.0 << 1 << 640.0 << nothing
                                << QStringLiteral("Moved row 1 bar 0 610-670");
    QTest::newRow("move by whole snap steps") << false << body << 512.0 << 1 << 544.0 << nothing
                                              << QStringLiteral("Moved row 1 bar 0 510-570");
    QTest::newRow("move to another row") << false << body << 510.0 << 5 << 510.0 << nothing
                                         << QStringLiteral("Moved row 5 bar 0 480-540");
    // Over a row that takes no bar the row stays as it was, but the time still follows the mouse:
    // 20 minutes later gives 500-560 in row 1.
    QTest::newRow("over a locked row the bar stays")
        << false << body << 510.0 << 3 << 530.0 << nothing
        << QStringLiteral("Moved row 1 bar 0 500-560");
    QTest::newRow("moved back where it was")
        << false << body << 510.0 << 1 << 511.0 << nothing << QStringLiteral("Nothing");
    // A resized bar keeps at least one snap step. Pulling the start of 480-540 to 600 stops at
    // 535, and pulling the end of 600-660 back to 571 stops at 605; the ends do not change places
    // as they do while drawing.
    QTest::newRow("resize the start past the end")
        << false << hitOf(Hit::LeftEdge, 1, 0, 480) << 480.0 << 1 << 600.0 << nothing
        << QStringLiteral("Resized row 1 bar 0 535-540");
    QTest::newRow("resize the end")
        << false << hitOf(Hit::RightEdge, 1, 1, 659) << 659.0 << 1 << 571.0 << nothing
        << QStringLiteral("Resized row 1 bar 1 600-605");
    QTest::newRow("a locked bar stays")
        << false << hitOf(Hit::BarBody, 4, 0, 730) << 730.0 << 4 << 800.0 << nothing << QString();
    // Erasing is decided by the release: the bar goes when the mouse is let go over the bar that
    // was pressed. Letting go over another bar of the same row gives "Nothing", which leaves the
    // user a way out.
    QTest::newRow("erase on release over the bar")
        << true << body << 510.0 << -2 << 0.0 << body << QStringLiteral("Erased row 1 bar 0");
    QTest::newRow("erase released elsewhere")
        << true << body << 510.0 << -2 << 0.0 << hitOf(Hit::BarBody, 1, 1, 630)
        << QStringLiteral("Nothing");
    QTest::newRow("no erasing a locked bar")
        << true << hitOf(Hit::BarBody, 4, 0, 730) << 730.0 << -2 << 0.0 << nothing << QString();
    QTest::newRow("no drawing while erasing")
        << true << free5 << 702.0 << 5 << 760.0 << nothing << QString();
}

// Runs one operation through the controller alone, with points and hits given by hand. The
// controller just describes the result in an Outcome; carrying it out in the model is left to its
// caller.
void TestOrvalis::editOutcome()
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
    // Snapping counts from midnight, so the steps fall on round minutes of the day and do not
    // depend on where the shown range begins.
    rules.snapBase = minuteOf(0);
    rules.snap = 5;
    const QPoint from(400, 100);
    const bool started = editor.press(press, double(minuteOf(0)) + pressMinute, from, rules);
    QCOMPARE(started, !outcome.isEmpty());
    QCOMPARE(editor.isActive(), started);
    if (!started)
        return;
    if (moveRow != -2)
        editor.move(from + QPoint(40, 30), moveRow, double(minuteOf(0)) + moveMinute);
    const EditController::Outcome done = editor.release(release);
    QCOMPARE(text(done), outcome);
    QVERIFY(!editor.isActive());
    // Nothing changes until the control applies the outcome.
    QCOMPARE(s.model.row(1)->bars.size(), size_t(2));
    QCOMPARE(s.model.bar(1, 0)->start, minuteOf(480));

    // The same operation given up on the way is cancelled, once.
    editor.press(press, double(minuteOf(0)) + pressMinute, from, rules);
    QCOMPARE(int(editor.cancel().kind), int(EditController::Outcome::Cancelled));
    // The first cancel ends the operation, so the second finds none and must answer "Nothing";
    // otherwise a caller that cancels twice would act on it twice.
    QCOMPARE(int(editor.cancel().kind), int(EditController::Outcome::Nothing));
}

// Fixes the defaults a new view comes with and how the date is written. In the pattern "n.d.y (D)"
// the result shows n as the day 15, d as the month 6, y as the two-digit year and D as the name of
// the weekday. The list of names starts with Sunday, so "So" is the first entry.
void TestOrvalis::defaultsAndDateText()
{
    Orvalis view;
    QCOMPARE(view.title(), QString()); // the program gives it its title
    view.setStartDate(Day);
    QCOMPARE(view.dateText(), QStringLiteral("Sunday, June 15/2025"));
    view.setDatePattern(QStringLiteral("n.d.y (D)"));
    view.setDayNames(QStringLiteral("So;Mo;Di;Mi;Do;Fr;Sa"));
    QCOMPARE(view.dateText(), QStringLiteral("15.6.25 (So)"));
    QCOMPARE(view.snapMinutes(), 5);
    QCOMPARE(view.EditMode(), Orvalis::DrawMoveResizeMode);
    QCOMPARE(view.roleFont(Orvalis::TitleFont).family(), QStringLiteral("Verdana"));
    QCOMPARE(view.roleFont(Orvalis::TitleFont).pointSizeF(), 14.25);
    QVERIFY(view.roleFont(Orvalis::TitleFont).bold());
    QCOMPARE(view.roleFont(Orvalis::CaptionFont).family(), QStringLiteral("Arial"));
    QCOMPARE(view.roleFont(Orvalis::CaptionFont).pointSizeF(), 6.75);
    // The font of a part is not the widget's own font.
    const QFont own = view.font();
    view.setRoleFont(Orvalis::LabelFont, QFont(QStringLiteral("Courier"), 31));
    QCOMPARE(view.font(), own);
    QCOMPARE(view.roleFont(Orvalis::LabelFont).pointSize(), 31);
    // The default bar colour is dark enough for white captions.
    const quint32 bgr = quint32(view.ViewSettingA());
    const QColor fill(int(bgr & 0xFF), int(bgr >> 8 & 0xFF), int(bgr >> 16 & 0xFF));
    QVERIFY2(fill.lightness() < 110, qPrintable(fill.name()));
}

// A bar's number is its place in its row by start time, so it changes whenever an earlier bar
// comes or goes. Here "a" gets 0, then "b" at 500 takes 0 and pushes it to 1, and the bar at 600
// goes between them as 1. Code that holds a number across an insertion may therefore mean another
// bar.
void TestOrvalis::barNumbersFollowStart()
{
    Orvalis view;
    const int row = view.AddItem(QStringLiteral("G1"));
    QSignalSpy added(&view, &Orvalis::TimeBarAdded);
    QCOMPARE(view.AddTimeBar(row, 700, 760, Day, Day, QStringLiteral("a")), 0);
    QCOMPARE(view.AddTimeBar(row, 500, 560, Day, Day, QStringLiteral("b")), 0);
    QCOMPARE(view.InsertTimeBar(row, 600, 620, Day, Day), 1);
    // Same start: the shorter first, then the older.
    QCOMPARE(view.AddTimeBar(row, 600, 610, Day, Day, QStringLiteral("c")), 1);
    QCOMPARE(view.AddTimeBar(row, 600, 610, Day, Day, QStringLiteral("d")), 2);
    QStringList keys;
    for (int i = 0; i < view.timeBarCount(row); ++i)
        keys << view.TimeBarKey(row, i);
    // The bar 600-620 was added before "c" and "d" but ends up after them, as both start with it
    // and last 10 minutes against its 20. It came from InsertTimeBar, which takes no key, hence
    // the empty text.
    QCOMPARE(keys, (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                QString(), QStringLiteral("a")}));
    QCOMPARE(added.count(), 5);
    // The second signal reports "b" with its number at that moment, 0, and false because code and
    // not the user added it.
    QCOMPARE(added.at(1), (QVariantList{row, 0, false}));
    QCOMPARE(view.BarStartDate(row, 0), Day);
    QCOMPARE(view.BarEndDate(row, 0), Day);
}

// The number in `changed` serves twice, as the field to set and as the index into the list of
// texts. This works as long as the enumerators Tag, Key and SpokenName count 0, 1, 2 in the order
// of that list.
void TestOrvalis::barTextsKeptApart_data()
{
    // A bar's tag, key and spoken name lie one after the other: each is set
    // in turn, then the field `changed` is set again.
    QTest::addColumn<QStringList>("texts"); // tag, key, spoken name
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("value");
    const QStringList plain{QStringLiteral("SK 4964   NOTE: late"), QStringLiteral("  17"),
                            QStringLiteral("SK 4964")};
    QTest::newRow("key longer") << plain << int(BarTexts::Key) << QStringLiteral("123456789");
    QTest::newRow("tag shorter") << plain << int(BarTexts::Tag) << QStringLiteral("X");
    QTest::newRow("tag emptied") << plain << int(BarTexts::Tag) << QString();
    QTest::newRow("spoken name emptied") << plain << int(BarTexts::SpokenName) << QString();
    QTest::newRow("Latin-1 accents stay") << plain << int(BarTexts::Key) << QStringLiteral("Å ö ÿ");
    // Characters beyond Latin-1 widen the block; the others must survive it.
    QTest::newRow("widened by a later text")
        << plain << int(BarTexts::SpokenName) << QStringLiteral("Ørsted ✈ 🛫");
    QTest::newRow("wide, then narrow again")
        << QStringList{QStringLiteral("Ωmega"), QStringLiteral("1"), QStringLiteral("Ω")}
        << int(BarTexts::Tag) << QStringLiteral("plain");
    QTest::newRow("empty, then set") << QStringList{QString(), QString(), QString()}
                                     << int(BarTexts::Key) << QStringLiteral("k");
}

// Replacing a text by a longer, a shorter or an empty one must leave its two neighbours and the
// other bar alone. Way 0 sets the fields from first to last, way 1 from last to first (2 - i gives
// 2, 1, 0), and way 2 sets the key and then the other two together.
void TestOrvalis::barTextsKeptApart()
{
    QFETCH(QStringList, texts);
    QFETCH(int, changed);
    QFETCH(QString, value);
    const BarTexts::Field fields[] = {BarTexts::Tag, BarTexts::Key, BarTexts::SpokenName};
    // Set in two orders, and with the tag and spoken name at once: the
    // place of each text must not depend on it. Other bars' texts written
    // in between must not disturb it.
    for (const int way : {0, 1, 2}) {
        BarTextStore store;
        BarTexts bar;
        BarTexts other;
        store.set(other, BarTexts::Tag, QStringLiteral("other"));
        if (way == 2) {
            store.set(bar, BarTexts::Key, texts.at(1));
            store.setTagAndSpokenName(bar, texts.at(0), texts.at(2));
        } else {
            for (int i = 0; i < 3; ++i) {
                const int f = way == 1 ? 2 - i : i;
                store.set(bar, fields[f], texts.at(f));
                // Writing to the second bar between the writes to the first makes sure that the
                // first bar's texts are not simply the latest thing in the store, where growing
                // them would be easy.
                store.set(other, BarTexts::Key, texts.at(f));
            }
        }
        store.set(bar, BarTexts::Field(changed), value);
        QStringList expected = texts;
        expected[changed] = value;
        for (int f = 0; f < 3; ++f)
            QCOMPARE(store.get(bar, fields[f]), expected.at(f));
        QCOMPARE(store.get(other, BarTexts::Tag), QStringLiteral("other"));
    }
    // Texts longer than the store's chunks have room of their own.
    BarTextStore store;
    BarTexts big;
    const QString tag(100000, QLatin1Char('t'));
    // The omega lies beyond Latin-1, so this long text also meets the wide form, and the key set
    // afterwards has to find its place behind 100000 characters.
    store.setTagAndSpokenName(big, tag, QStringLiteral("Ω"));
    store.set(big, BarTexts::Key, QStringLiteral("k"));
    QCOMPARE(store.get(big, BarTexts::Tag), tag);
    QCOMPARE(store.get(big, BarTexts::Key), QStringLiteral("k"));
    QCOMPARE(store.get(big, BarTexts::SpokenName), QStringLiteral("Ω"));
}

// A bar includes its start and excludes its end. 540-600 against 600-660 shares no minute and
// counts 0, while 540-601 shares minute 600 and counts 1. This is what lets one flight follow
// directly on another at the same gate.
void TestOrvalis::overlap_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("expected");
    // B against bar A = 600-660 in row 0; expected: whether their times
    // overlap (they only collide when they share a row).
    QTest::newRow("touching before") << 540 << 600 << 0 << 0;
    QTest::newRow("touching after") << 660 << 720 << 0 << 0;
    QTest::newRow("one minute into start") << 540 << 601 << 0 << 1;
    QTest::newRow("one minute into end") << 659 << 720 << 0 << 1;
    QTest::newRow("containing") << 590 << 670 << 0 << 1;
    QTest::newRow("contained") << 610 << 650 << 0 << 1;
    QTest::newRow("identical") << 600 << 660 << 0 << 1;
    QTest::newRow("well apart") << 700 << 800 << 0 << 0;
    QTest::newRow("same times, other row") << 600 << 660 << 1 << 1;
    QTest::newRow("touching, other row") << 660 << 700 << 1 << 0;
}

// The row passed as the last argument of TimeBarOverlaps is the row that is searched, so a bar can
// be tried against a row it is not in. A bar does not count itself.
void TestOrvalis::overlap()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, row);
    QFETCH(int, expected);
    Orvalis view;
    view.AddItem(QStringLiteral("G0"));
    view.AddItem(QStringLiteral("G1"));
    const int a = view.AddTimeBar(0, 600, 660, Day, Day, QStringLiteral("A"));
    const int b = view.AddTimeBar(row, start, end, Day, Day, QStringLiteral("B"));
    // When B goes into A's row and sorts before A, A's number rises from 0 to 1, and the number
    // returned earlier is out of date. The key tells which one A is now. B was added last, so its
    // number still holds.
    const int aNow = row == 0 ? view.TimeBarKey(0, 0) == QStringLiteral("A") ? 0 : 1 : a;

    // Each bar against its own row, and against the other's: the rule is symmetric.
    QCOMPARE(view.TimeBarOverlaps(0, aNow, 0), row == 0 ? expected : 0);
    QCOMPARE(view.TimeBarOverlaps(row, b, row), row == 0 ? expected : 0);
    QCOMPARE(view.TimeBarOverlaps(row, b, 0), expected);
    // A's span against B's row; also asked for without a bar and with its
    // ends reversed (then A itself counts when it shares the row).
    QCOMPARE(view.TimeSpanOverlaps(0, aNow, row, 600, 660, Day, Day), expected);
    // Without a bar to leave out, -1 and -1, A meets its own times. With B identical in the same
    // row that makes 2, with B just touching it makes 1. The ends are given as 660 and 600, and
    // the count is that of 600-660.
    QCOMPARE(view.TimeSpanOverlaps(-1, -1, row, 660, 600, Day, Day),
             row == 0 ? expected + 1 : expected);
}

// Bars are sorted by start, which says nothing about their ends. At 655 the bar 450-700 is still
// running although 650-660 starts later, so a search that looked just at the nearest start would
// find one bar instead of two. The span 480-660 meets all three.
void TestOrvalis::overlapCountsEveryBarHit()
{
    Orvalis view;
    view.AddItem(QStringLiteral("G"));
    view.AddTimeBar(0, 400, 500, Day, Day, {});
    view.AddTimeBar(0, 450, 700, Day, Day, {}); // a long bar starting early
    view.AddTimeBar(0, 650, 660, Day, Day, {});
    QCOMPARE(view.TimeSpanOverlaps(-1, -1, 0, 655, 656, Day, Day), 2);
    QCOMPARE(view.TimeSpanOverlaps(-1, -1, 0, 480, 660, Day, Day), 3);
    QCOMPARE(view.TimeBarOverlaps(0, 1, 0), 2);
    // A bar on the next day does not meet the same minutes of this one.
    QCOMPARE(view.TimeSpanOverlaps(-1, -1, 0, 600, 660, Day, Day), 2);
    view.AddTimeBar(0, 600, 660, Day + 1, Day + 1, {});
    QCOMPARE(view.TimeSpanOverlaps(-1, -1, 0, 600, 660, Day, Day), 2);
    QCOMPARE(view.TimeSpanOverlaps(-1, -1, 0, 600, 660, Day + 1, Day + 1), 1);
}

// Asks for bars and rows that do not exist and expects zero, an empty text or -1 and no signal,
// with the existing bars unchanged. The numbers sit next to the valid ones as well as far away:
// row 1 has the bars 0 and 1, so 2 is the first wrong one, and with rows 0 to 4 row 5 is.
void TestOrvalis::membersAcceptMissingRowsAndBars()
{
    Fixture f;
    QSignalSpy deleted(&f.view, &Orvalis::TimeBarDeleted);
    QSignalSpy added(&f.view, &Orvalis::TimeBarAdded);
    const QList<QPair<int, int>> missing{{-1, 0}, {99, 0}, {1, -1}, {1, 2}, {4, 0}, {1, 99}};
    for (const auto &[row, bar] : missing) {
        QCOMPARE(f.view.BarStartTime(row, bar), 0);
        QCOMPARE(f.view.BarEndTime(row, bar), 0);
        QCOMPARE(f.view.BarStartDate(row, bar), 0);
        QCOMPARE(f.view.BarEndDate(row, bar), 0);
        QCOMPARE(f.view.TimeBarText(row, bar), QString());
        QCOMPARE(f.view.TimeBarTag(row, bar), QString());
        QCOMPARE(f.view.TimeBarKey(row, bar), QString());
        QCOMPARE(f.view.TimeBarDef(row, bar), 0);
        QCOMPARE(f.view.TimeBarSettingA(row, bar), 0);
        QCOMPARE(f.view.TimeBarOverlaps(row, bar, 1), 0);
        QCOMPARE(f.view.barRect(row, bar), QRect());
        f.view.setTimeBarText(row, bar, QStringLiteral("x"));
        f.view.setTimeBarTag(row, bar, QStringLiteral("x"));
        f.view.setTimeBarKey(row, bar, QStringLiteral("x"));
        f.view.setTimeBarDef(row, bar, 1);
        f.view.setTimeBarSettingA(row, bar, 1);
        f.view.RemoveTimeBar(row, bar);
    }
    for (const int row : {-1, 5, 1000}) {
        QCOMPARE(f.view.itemText(row), QString());
        QCOMPARE(f.view.ItemData(row), 0);
        QCOMPARE(f.view.ItemFlagA(row), false);
        QCOMPARE(f.view.ItemFlagB(row), false);
        QCOMPARE(f.view.timeBarCount(row), 0);
        QCOMPARE(f.view.rowRect(row), QRect());
        f.view.setItemData(row, 7);
        f.view.setItemFlagA(row, true);
        f.view.setItemColorA(row, 1);
        f.view.AddTimeBlock(400, 500, Day, Day, 0xFF, row);
        QCOMPARE(f.view.AddTimeBar(row, 400, 500, Day, Day, QStringLiteral("k")), -1);
        QCOMPARE(f.view.InsertTimeBar(row, 400, 500, Day, Day), -1);
        QCOMPARE(f.view.TimeSpanOverlaps(1, 0, row, 400, 700, Day, Day), 0);
    }
    // No definition has the number 42 and no setting the letter 'Z'. Reading gives 0 and writing
    // is ignored, which the read after the write confirms.
    QCOMPARE(f.view.barDefSetting('A', 42), 0);
    f.view.setBarDefSetting('Z', 0, 5);
    QCOMPARE(f.view.barDefSetting('Z', 0), 0);
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(added.count(), 0);
    QCOMPARE(f.bars(1),
             (QStringList{QStringLiteral("480-540 [ 1]"), QStringLiteral("600-660 [ 2]")}));
}

// The drag leaves a drawn bar that could be undone. Clear removes the rows under it, so it must
// drop that undo too, or the later call would look for a bar in a row that is gone. The deletion
// signal stays silent all along: it tells of single bars, not of the whole schedule going.
void TestOrvalis::clearRaisesNoDeletion()
{
    Fixture f;
    QSignalSpy deleted(&f.view, &Orvalis::TimeBarDeleted);
    f.drag(f.at(4, 700), f.at(4, 760));
    f.view.Clear();
    QCOMPARE(f.view.itemCount(), 0);
    QCOMPARE(f.view.timeBarCount(1), 0);
    QCOMPARE(deleted.count(), 0);
    // Nothing left to undo, and the view takes new rows as before.
    f.view.UndoTimeBarEdit();
    QCOMPARE(f.view.AddItem(QStringLiteral("B1")), 0);
    QCOMPARE(f.view.AddTimeBar(0, 400, 450, Day, Day, {}), 0);
    QCOMPARE(deleted.count(), 0);
}

// Ready comes after the first show, through the event loop, and not from the constructor. Hiding
// and showing the view again must not repeat it, since a program may load its data in that
// handler.
void TestOrvalis::readyOnceAfterShow()
{
    Orvalis view;
    QSignalSpy ready(&view, &Orvalis::Ready);
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 0);
    view.show();
    QVERIFY(ready.wait(2000));
    view.hide();
    view.show();
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 1);
}

void TestOrvalis::drawBar_data()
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

// Draws with real mouse events what the edit table tests on the controller alone, and checks that
// nothing is in the schedule while the button is down. After the release comes the signal for the
// new bar, with 1 for the user, and then the one that ends the edit.
void TestOrvalis::drawBar()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, made);
    QFETCH(int, index);
    Fixture f;
    // The row with 1420 lies past the shown hours. The drag then ends two pixels inside the
    // viewport's right side, which is still close enough to 1380 for the end to snap there.
    const QPoint end =
        to > 1380 ? QPoint(f.view.viewport()->width() - 2, f.at(4, 700).y()) : f.at(4, to);
    f.dragTo(f.at(4, from), end);
    QCOMPARE(f.view.timeBarCount(4), 0); // only a preview until release
    f.release(end);
    QCOMPARE(f.bars(4), QStringList{made});
    QCOMPARE(f.log,
             (QStringList{QStringLiteral("Added 4 %1 1").arg(index), QStringLiteral("After")}));
}

void TestOrvalis::drawNowhereElse_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<Orvalis::MouseMode>("editMode");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("heading row") << 0 << Orvalis::DrawMoveResizeMode << false;
    QTest::newRow("locked row") << 3 << Orvalis::DrawMoveResizeMode << false;
    QTest::newRow("erase mode") << 4 << Orvalis::EraseMode << false;
    QTest::newRow("read-only") << 4 << Orvalis::DrawMoveResizeMode << true;
}

// Four reasons for a drag in free time to leave nothing behind: a heading, a locked row, erase
// mode and the read-only flag, which is ViewFlagB. The empty log shows that the closing edit
// signal is left out as well.
void TestOrvalis::drawNowhereElse()
{
    QFETCH(int, row);
    QFETCH(Orvalis::MouseMode, editMode);
    QFETCH(bool, readOnly);
    Fixture f;
    f.view.setEditMode(editMode);
    f.view.setViewFlagB(readOnly);
    f.drag(f.at(row, 700), f.at(row, 800));
    QCOMPARE(f.view.timeBarCount(row), 0);
    QCOMPARE(f.log, QStringList());
}

// The text has to travel with the bar when its number changes from 0 to 1. The signal names the
// new number, and the key lets the program recognise the bar. 610-670 overlaps 600-660 and is
// accepted all the same: judging an overlap is the program's business, which it does in a handler.
void TestOrvalis::moveInTime()
{
    Fixture f;
    f.view.setTimeBarText(1, 0, QStringLiteral("AB1234"));
    // 480-540 moved 130 minutes later: it passes 600-660 and becomes bar 1.
    f.drag(f.at(1, 510), f.at(1, 640));
    QCOMPARE(f.bars(1),
             (QStringList{QStringLiteral("600-660 [ 2]"), QStringLiteral("610-670 [ 1]")}));
    QCOMPARE(f.view.TimeBarText(1, 1), QStringLiteral("AB1234"));
    QCOMPARE(f.log,
             (QStringList{QStringLiteral("Changed 1 1 [ 1] 610-670"), QStringLiteral("After")}));
    QCOMPARE(f.view.TimeBarOverlaps(1, 1, 1), 1);
}

void TestOrvalis::resize_data()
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

// The drag keeps the y of the grabbed point and takes just the x of the target minute, so it stays
// within the bar's height. Where an edge lands follows the snap step of 5: 462 gives 460 and 571
// gives 570.
void TestOrvalis::resize()
{
    QFETCH(bool, startEdge);
    QFETCH(int, to);
    QFETCH(QString, result);
    Fixture f;
    const QRect bar = f.view.barRect(1, 0);
    const QPoint grab = startEdge ? QPoint(bar.left() + 1, bar.center().y())
                                  : QPoint(bar.right() - 1, bar.center().y());
    f.drag(grab, QPoint(f.at(1, to).x(), grab.y()));
    QCOMPARE(f.bar(1, 0), result);
    // The expected signal carries the same times as the result text, so they are cut out of it:
    // "460-540 [ 1]" gives "460-540" and then 460 and 540.
    const QStringList times = result.split(QLatin1Char(' ')).first().split(QLatin1Char('-'));
    QCOMPARE(f.log, (QStringList{QStringLiteral("Changed 1 0 [ 1] %1-%2").arg(times[0], times[1]),
                                 QStringLiteral("After")}));
}

// Which signals come depends on what changed. With the same times there is one for the new row and
// number. With other times the change of times comes first and already uses the new place: 510 to
// 600 is 90 minutes later, 570-630, which sorts behind 500-560 as bar 1 of row 2.
void TestOrvalis::moveAcrossRows_data()
{
    QTest::addColumn<int>("minute");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("result");
    QTest::newRow("same times") << 510
                                << QStringList{QStringLiteral("ItemChanged 1 0 -> 2 0"),
                                               QStringLiteral("After")}
                                << QStringLiteral("480-540 [ 1]");
    QTest::newRow("later too") << 600
                               << QStringList{QStringLiteral("Changed 2 1 [ 1] 570-630"),
                                              QStringLiteral("ItemChanged 1 0 -> 2 1"),
                                              QStringLiteral("After")}
                               << QStringLiteral("570-630 [ 1]");
}

void TestOrvalis::moveAcrossRows()
{
    QFETCH(int, minute);
    QFETCH(QStringList, events);
    QFETCH(QString, result);
    Fixture f;
    f.drag(f.at(1, 510), f.at(2, minute));
    QCOMPARE(f.log, events);
    QCOMPARE(f.bars(1), QStringList{QStringLiteral("600-660 [ 2]")});
    QVERIFY(f.bars(2).contains(result));
    QCOMPARE(f.view.timeBarCount(2), 2);
}

void TestOrvalis::neverOntoHeadingOrLockedRow_data()
{
    QTest::addColumn<int>("target");
    QTest::newRow("heading") << 0;
    QTest::newRow("locked") << 3;
    QTest::newRow("below the rows") << -1;
}

// The mouse goes straight up or down at minute 510, so the time does not change, and with the row
// refused nothing is left to report. The second part shows that a forbidden row on the way does
// not end the drag: the bar jumps to the free row once the mouse gets there.
void TestOrvalis::neverOntoHeadingOrLockedRow()
{
    QFETCH(int, target);
    Fixture f;
    const QPoint from = f.at(1, 510);
    const QPoint to =
        target >= 0 ? f.at(target, 510) : QPoint(from.x(), f.view.rowRect(4).bottom() + 40);
    f.drag(from, to);
    // For the point below the rows there is no target row to look at, so the count of row 0 stands
    // in for it.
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

// Tries the three places where a press starts something: a bar's body, free time and a bar's edge.
// Minute 0 in the last point is harmless, as just the y of that point is used.
void TestOrvalis::clickChangesNothing()
{
    Fixture f;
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

// Setting A on a bar refuses moving and erasing that bar; ViewFlagB refuses edits anywhere. The
// second half uses bars that are not locked, 600-660 and 500-560, so that it is the flag that
// stops the edit and not the bar's own lock.
void TestOrvalis::lockedBarsAndReadOnly()
{
    Fixture f;
    f.view.setTimeBarSettingA(1, 0, 1);
    f.drag(f.at(1, 510), f.at(1, 700));
    f.view.setEditMode(Orvalis::EraseMode);
    f.drag(f.at(1, 510), f.at(1, 510));
    QCOMPARE(f.bar(1, 0), QStringLiteral("480-540 [ 1]"));
    f.view.setViewFlagB(true);
    f.drag(f.at(1, 630), f.at(1, 630));
    f.view.setEditMode(Orvalis::DrawMoveResizeMode);
    f.drag(f.at(2, 530), f.at(2, 700));
    QCOMPARE(f.bars(1).size(), 2);
    QCOMPARE(f.bar(2, 0), QStringLiteral("500-560 [ 3]"));
    QCOMPARE(f.log, QStringList());
}

// After Escape the button is still down, and its release arrives as usual. The release must find
// no operation running, or the cancelled move would be carried out after all. Cancelling raises no
// signal, not even the one that ends an edit.
void TestOrvalis::escapeCancelsDrag()
{
    Fixture f;
    f.dragTo(f.at(1, 510), f.at(2, 700));
    QTest::keyClick(&f.view, Qt::Key_Escape);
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

// The new bar 550-620 overlaps 600-660, and the handler takes it back while the control is still
// in the middle of its release. The control must cope with the bar being gone when the handler
// returns, and it still raises the closing signal. Undo is silent: no deletion is reported.
void TestOrvalis::undoDrawnBar()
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
    f.drag(f.at(1, 550), f.at(1, 620));
    QCOMPARE(f.view.timeBarCount(1), 2);
    QCOMPARE(f.log, (QStringList{QStringLiteral("Added 1 1 1"), QStringLiteral("After")}));
    // A free one stays, and is taken back by a later undo.
    f.drag(f.at(1, 700), f.at(1, 730));
    QCOMPARE(f.view.timeBarCount(1), 3);
    f.view.UndoTimeBarEdit();
    QCOMPARE(f.view.timeBarCount(1), 2);
    // There is one step of undo. The second call finds nothing and must not reach back to an older
    // change.
    f.view.UndoTimeBarEdit(); // only the last change
    QCOMPARE(f.view.timeBarCount(1), 2);
    QCOMPARE(deleted.count(), 0);
}

// A move across rows changes row, times and number together, and one undo has to bring all of them
// back: 570-630 in row 4 returns to 480-540 as bar 0 of row 1. A resize keeps its row and goes
// back in the same way.
void TestOrvalis::undoMovedBar()
{
    Fixture f;
    QSignalSpy deleted(&f.view, &Orvalis::TimeBarDeleted);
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

// The hardest case of undo: a modal box runs its own event loop inside the handler, so the view
// paints and takes mouse events between the cancel and the undo, all within one release. The
// handler takes two of the signal's five arguments, which Qt allows.
void TestOrvalis::undoInsideChangedHandler()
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
            // The timer fires once the box's event loop is running, moves the mouse without a
            // button and then closes the box. Without it exec would wait for a person. It is tied
            // to the box, so it cannot fire after the box is gone.
            QTimer::singleShot(0, &box, [&] {
                // The control repaints and takes hover events meanwhile.
                f.moveTo(f.at(2, 530), Qt::NoButton);
                QApplication::processEvents();
                box.accept();
            });
            box.exec();
            ++boxes;
            f.view.UndoTimeBarEdit();
        }
    });
    f.drag(f.at(1, 510), f.at(2, 530)); // onto A2's 500-560, 20 minutes later
    QCOMPARE(boxes, 1);
    // The signal about the change of row is absent here. It would follow the one about the times,
    // but by then the handler has put the bar back, and there is no new place to report.
    QCOMPARE(f.log,
             (QStringList{QStringLiteral("Changed 2 0 [ 1] 500-560"), QStringLiteral("After")}));
    QCOMPARE(f.bars(1),
             (QStringList{QStringLiteral("480-540 [ 1]"), QStringLiteral("600-660 [ 2]")}));
    QCOMPARE(f.bars(2), QStringList{QStringLiteral("500-560 [ 3]")});
}

// After the handler returns, the row and the bar the control was working on no longer exist. It
// must look again before it goes on, so no change of row is reported, and the edit still ends with
// its closing signal.
void TestOrvalis::handlerMayClearTheView()
{
    Fixture f;
    QObject::connect(&f.view, &Orvalis::TimeBarChanged, &f.view, [&f] { f.view.Clear(); });
    f.drag(f.at(1, 510), f.at(2, 600));
    QCOMPARE(f.view.itemCount(), 0);
    QCOMPARE(f.log,
             (QStringList{QStringLiteral("Changed 2 1 [ 1] 570-630"), QStringLiteral("After")}));
}

// Erasing with the mouse and removing by code raise the same signal, which carries the key because
// the bar itself can no longer be asked. An erase is not followed by the closing edit signal that
// drawing and moving raise.
void TestOrvalis::erase()
{
    Fixture f;
    f.view.setEditMode(Orvalis::EraseMode);
    f.drag(f.at(1, 630), f.at(1, 630));
    QCOMPARE(f.bars(1), QStringList{QStringLiteral("480-540 [ 1]")});
    // Pressed on one bar, released elsewhere: nothing goes.
    f.drag(f.at(1, 500), f.at(1, 700));
    QCOMPARE(f.view.timeBarCount(1), 1);
    f.view.RemoveTimeBar(2, 0);
    QCOMPARE(f.view.timeBarCount(2), 0);
    QCOMPARE(f.log,
             (QStringList{QStringLiteral("Deleted 1 1 [ 2]"), QStringLiteral("Deleted 2 0 [ 3]")}));
}

void TestOrvalis::hoverCursor_data()
{
    QTest::addColumn<int>("where"); // 0 start edge, 1 body, 2 end edge, 3 empty row, 4 label
    QTest::addColumn<int>("shape");
    QTest::newRow("start edge") << 0 << int(Qt::SizeHorCursor);
    QTest::newRow("body") << 1 << int(Qt::SizeAllCursor);
    QTest::newRow("end edge") << 2 << int(Qt::SizeHorCursor);
    QTest::newRow("free row") << 3 << int(Qt::CrossCursor);
    QTest::newRow("label") << 4 << int(Qt::ArrowCursor);
}

// The cursor tells what a press would do: a horizontal arrow resizes, the four-way arrow moves, a
// cross draws. The last part uses a bar of four minutes, where two edge zones of full width would
// leave no middle to grab.
void TestOrvalis::hoverCursor()
{
    QFETCH(int, where);
    QFETCH(int, shape);
    Fixture f;
    const QRect bar = f.view.barRect(1, 0);
    const QList<QPoint> points{QPoint(bar.left() + 1, bar.center().y()), bar.center(),
                               QPoint(bar.right() - 1, bar.center().y()), f.at(4, 900),
                               QPoint(5, f.at(1, 0).y())};
    f.moveTo(points.at(where), Qt::NoButton);
    QCOMPARE(int(f.view.viewport()->cursor().shape()), shape);

    // A narrow bar keeps a grabbable middle.
    f.view.AddTimeBar(4, 700, 704, Day, Day, {});
    f.moveTo(f.view.barRect(4, 0).center(), Qt::NoButton);
    QCOMPARE(f.view.viewport()->cursor().shape(), Qt::SizeAllCursor);
}

// The values are the area, the row, the bar and the minute. The bar is counted from 1 here, with 0
// for none, unlike elsewhere: minute 500 in row 1 gives 1, which is bar 0. Minute 540 is that
// bar's excluded end and gives 0. Outside the rows the row is -1, while the minute is still told.
void TestOrvalis::dragDropAt_data()
{
    QTest::addColumn<int>("row");    // -1: a point below the rows
    QTest::addColumn<int>("minute"); // -1: the label column; -2: the ruler
    QTest::addColumn<QVariantList>("info");
    const int bars = Orvalis::BarArea;
    const int locked = Orvalis::LockedBarArea;
    QTest::newRow("free point") << 2 << 700 << QVariantList{bars, 2, 0, 700};
    QTest::newRow("on a bar") << 1 << 500 << QVariantList{bars, 1, 1, 500};
    QTest::newRow("at a bar's end") << 1 << 540 << QVariantList{bars, 1, 0, 540};
    QTest::newRow("heading row") << 0 << 700 << QVariantList{locked, 0, 0, 700};
    QTest::newRow("locked row") << 3 << 700 << QVariantList{locked, 3, 0, 700};
    QTest::newRow("label") << 2 << -1 << QVariantList{int(Orvalis::LabelArea), 2, 0};
    QTest::newRow("ruler") << 2 << -2 << QVariantList{int(Orvalis::HeaderArea), -1, 0, 700};
    QTest::newRow("below the rows")
        << -1 << 700 << QVariantList{int(Orvalis::OutsideArea), -1, 0, 700};
}

void TestOrvalis::dragDropAt()
{
    QFETCH(int, row);
    QFETCH(int, minute);
    QFETCH(QVariantList, info);
    Fixture f;
    QPoint p = f.at(row < 0 ? 4 : row, minute < 0 ? 700 : minute);
    if (row < 0)
        p.ry() = f.view.rowRect(4).bottom() + 30;
    if (minute == -1)
        p.rx() = 10;
    if (minute == -2)
        p.ry() = -5; // the ruler lies just above the viewport
    QSignalSpy spy(&f.view, &Orvalis::DragDropInfo);
    // DragDropAt takes points of the control, which includes the header, so the viewport point has
    // to be shifted first. A y of -5 lands on the ruler that way.
    const QPoint onControl = f.view.viewport()->mapTo(&f.view, p);
    f.view.DragDropAt(onControl.x(), onControl.y());
    QCOMPARE(spy.count(), 1);
    const QVariantList got = spy.first();
    // The label row of the table lists three values, since the minute means nothing over the
    // labels. Cutting the result to the length of the expected list leaves the fourth unchecked
    // there.
    QCOMPARE(got.mid(0, info.size()), info);
}

// The mime data is made by hand and not by a drag of this program. Both the enter event and a drop
// sent without regard to the refusal have to be turned away.
void TestOrvalis::dropsOnlyFromThisProgram()
{
    Fixture f;
    QSignalSpy drops(&f.view, &Orvalis::DragDrop);
    QMimeData data;
    data.setText(QStringLiteral("from elsewhere"));
    const QPoint p = f.at(2, 700);
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.port(), &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.port(), &drop);
    QCOMPARE(drops.count(), 0);
}

// The header is a widget of its own above the viewport. Its geometry has to be renewed when a font
// changes its height and when a scroll bar takes some of the viewport's width, otherwise the ruler
// and the bars would no longer line up.
void TestOrvalis::headerSitsAboveTheRows()
{
    Fixture f;
    auto *header = f.view.findChild<QWidget *>(QStringLiteral("OrvalisHeader"));
    QVERIFY(header && header->isVisible());
    const QRect port = f.port()->geometry();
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
    // QRect::bottom() is the last row of pixels inside, hence the extra 1: the viewport starts on
    // the very next one, with neither gap nor overlap.
    QCOMPARE(f.port()->y() - header->geometry().bottom() - 1, 0);
    QCOMPARE(header->height(), f.view.headerHeight());
    QCOMPARE(f.view.rowRect(0).top(), 0);
    // The header follows the viewport's width when a scroll bar comes or goes.
    for (int i = 0; i < 40; ++i)
        f.view.AddItem(QStringLiteral("B%1").arg(i));
    // Scroll bars appear when the layout is brought up to date through the event loop, so these
    // two checks are repeated until they hold or time out.
    QTRY_VERIFY(f.view.verticalScrollBar()->isVisible());
    QTRY_COMPARE(header->width(), f.port()->width());
}

void TestOrvalis::headerPassesInputToTheView()
{
    Fixture f;
    for (int i = 0; i < 60; ++i)
        f.view.AddItem(QStringLiteral("B%1").arg(i));
    QCoreApplication::processEvents();
    auto *header = f.view.findChild<QWidget *>(QStringLiteral("OrvalisHeader"));
    QVERIFY(header);
    // Both widgets are children of the view, so a point goes from the viewport to the view and
    // from there to the header. A point in the rows gives a y below the header's bottom, which is
    // what a widget holding the mouse receives during a drag.
    const auto onHeader = [&](QPoint viewportPoint) {
        return header->mapFrom(&f.view, f.port()->mapTo(&f.view, viewportPoint));
    };
    // A press on the ruler starts nothing, wherever the mouse goes then.
    const QPoint ruler = onHeader(QPoint(f.at(4, 700).x(), -3));
    QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, ruler);
    for (const int minute : {720, 760, 800}) {
        const QPoint p = onHeader(f.at(4, minute));
        QMouseEvent move(QEvent::MouseMove, p, header->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(header, &move);
    }
    QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, onHeader(f.at(4, 800)));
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

// When the view scrolls, pixels already on the screen are moved and just the strip that came into
// view is painted. This compares the window's real pixels with a full painting after steps in both
// directions, which would show lines, captions or heading texts left in the wrong place.
void TestOrvalis::scrollingShowsWhatARepaintShows()
{
    Fixture f;
    f.view.setViewFlagA(true);
    for (int i = 0; i < 80; ++i) {
        // Heading texts run on into the bar area.
        const int row = f.view.AddItem(
            i % 20 == 0 ? QStringLiteral("Terminal %1, the one with the longest name").arg(i)
                        : QStringLiteral("B%1").arg(i));
        if (i % 20 == 0) {
            f.view.setItemFlagA(row, true);
            f.view.setItemColorA(row, 0x993300);
            f.view.setItemColorB(row, 0xFFFFFF);
        }
        f.view.AddTimeBar(row, 400 + 7 * i, 470 + 9 * i, Day, Day, QStringLiteral(" k"));
        f.view.setTimeBarText(row, 0, QStringLiteral("AB%1 a caption").arg(i));
    }
    f.view.setViewSettingD(300);
    QCoreApplication::processEvents();
    // What the window shows (the pixels kept and moved) against the control
    // painted afresh.
    const auto shown = [&] {
        // Pending paints must reach the window before it is read. Both pictures are converted to
        // one format, since images compare unequal if their formats differ.
        QCoreApplication::processEvents();
        return f.view.screen()
            ->grabWindow(f.view.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto painted = [&] {
        return f.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    QCOMPARE(shown(), painted());

    // Across, only the newly shown strip (and the heading texts) are painted.
    QRegion repainted;
    struct Recorder : QObject
    {
        QRegion *region;
        explicit Recorder(QRegion *r)
            : region(r)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                *region += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } recorder(&repainted);
    f.port()->installEventFilter(&recorder);
    QTest::qWait(50); // paints still due from filling the view
    shown();
    QScrollBar *across = f.view.horizontalScrollBar();
    QScrollBar *down = f.view.verticalScrollBar();
    // Steps across and down alternate and are small, so most of the picture can be kept. The last
    // one, 400 down, is a jump, and the limit on the painted area below does not apply to it.
    // Going back by 61 from 37 stops at 0, where the scroll bar clamps it.
    const std::pair<int, int> steps[] = {{37, 0}, {0, 23}, {-61, 0}, {0, -11}, {113, 0}, {0, 400}};
    for (const auto &[dx, dy] : steps) {
        repainted = QRegion();
        across->setValue(across->value() + dx);
        down->setValue(down->value() + dy);
        // The area has to be added up before painted() is called, because grab paints the whole
        // view and those paint events pass the recorder too. The region is emptied at the start of
        // the next step.
        const QImage screen = shown();
        qint64 area = 0;
        // The rectangles of a QRegion do not overlap, so their areas can simply be added. The
        // limit is a third of the viewport.
        for (const QRect &r : repainted)
            area += qint64(r.width()) * r.height();
        QVERIFY2(dy >= 100 || area < qint64(f.port()->width()) * f.port()->height() / 3,
                 qPrintable(QStringLiteral("%1 after %2, %3").arg(area).arg(dx).arg(dy)));
        QCOMPARE(screen, painted());
    }
    f.port()->removeEventFilter(&recorder);
}

// The view has no tip text of its own: it asks through a signal, and the handler answers with
// setTipsText before it returns. The line break given as \r\n is shown as \n. Over empty space
// nothing is asked, so the list stays at one entry.
void TestOrvalis::tipAsksThenShowsText()
{
    Fixture f;
    QList<QVariantList> asked;
    QObject::connect(
        &f.view, &Orvalis::TimeBarTipsRequest, &f.view, [&](int reserved, int row, int bar) {
            asked.append({reserved, row, bar});
            f.view.setTipsText(f.view.TimeBarKey(row, bar) + QStringLiteral("\r\nsecond line"));
        });
    const QPoint p = f.view.barRect(1, 1).center();
    QHelpEvent help(QEvent::ToolTip, p, f.port()->mapToGlobal(p));
    QApplication::sendEvent(f.port(), &help);
    QCOMPARE(asked, (QList<QVariantList>{{0, 1, 1}}));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral(" 2\nsecond line"));

    // No tip away from bars.
    QToolTip::hideText();
    const QPoint empty = f.at(4, 900);
    QHelpEvent none(QEvent::ToolTip, empty, f.port()->mapToGlobal(empty));
    QApplication::sendEvent(f.port(), &none);
    QCOMPARE(asked.size(), 1);
}

void TestOrvalis::paintsRowsAndBarsInTheirColours()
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
    // Reads the middle of a row, away from the lines between rows. The picture holds the whole
    // schedule unscrolled, so the row's place follows from the header height and the row height
    // alone.
    const auto pixel = [&](int x, int row) { return image.pixelColor(x, top + row * h + h / 2); };
    // The heading (ItemColorA 0x993300 = RGB(0, 51, 153)) spans label and bars.
    QCOMPARE(pixel(2, 0), QColor(0, 51, 153));
    QCOMPARE(pixel(image.width() - 3, 0), QColor(0, 51, 153));
    // A2's bar, 500-560, in its definition's colour; its row is white elsewhere.
    const int barX = left + int((530 - 360) * (image.width() - left - 1) / 1020.0);
    QCOMPARE(pixel(barX, 2), QColor(192, 0, 0));
    QCOMPARE(pixel(image.width() - 3, 4), QColor(Qt::white));
}

// Whether two pictures are equal, telling where they are not.
static bool sameImage(const char *what, const QImage &shown, const QImage &expected)
{
    if (shown == expected)
        return true;
    int differ = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            // The counter goes up for a differing pixel alone, because && skips the right side
            // otherwise, and it is still 0 at the first one, whose place is then kept.
            if (shown.pixel(x, y) != expected.pixel(x, y) && differ++ == 0)
                first = QPoint(x, y);
        }
    }
    qWarning("%s: %d pixels differ, the first at %d, %d", what, differ, first.x(), first.y());
    return false;
}

void TestOrvalis::cachedPicturesPaintWhatPlainPaintingDoes_data()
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

void TestOrvalis::cachedPicturesPaintWhatPlainPaintingDoes()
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
    // The switch is static and shared by all views. A failed QVERIFY returns from the middle of
    // the test, so the guard is what turns caching on again for the tests that follow.
    const auto restore = qScopeGuard([] { SchedulePainter::setPictureCaching(true); });
    // The program's bar look (rounded, bordered, shaded text) and a plain one.
    const int rounded = f.view.AddBarDef(15, 6);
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
        f.view.setBarDefSetting(letter, rounded, value);
    const int plain = f.view.AddBarDef(11, 0);
    f.view.setBarDefSettingA(plain, 0x3070E0);
    f.view.setBarDefSettingG(plain, 4);
    const QString captions[] = {
        QStringLiteral("AB1234 09:05a/10:30a- 85min."), QStringLiteral("Z9"),
        QStringLiteral("QR870 a caption far too long for any bar it is on, cut off"),
        QStringLiteral("gjpqy ÄÖ Ünïcödé"), QStringLiteral("LH6301 11:29a/12:46p- 77min.")};
    for (int i = 0; i < 60; ++i) {
        const bool heading = i % 15 == 0;
        const int row =
            f.view.AddItem(heading ? QStringLiteral("Terminal %1 with a long name").arg(i)
                                   : QStringLiteral("G%1").arg(i));
        if (heading) {
            f.view.setItemFlagA(row, true);
            f.view.setItemColorA(row, 0x993300);
            f.view.setItemColorB(row, 0xFFFFFF);
            continue;
        }
        if (i % 7 == 3)
            f.view.setItemFlagB(row, true);
        for (int b = 0; b < 9; ++b) {
            // Starts within a row are 110 minutes apart and lengths run from 12 to 106 minutes, so
            // bars of one row do not overlap. The remainders vary start, length, look, caption and
            // lock from row to row, which gives many different bars for the pictures to be mixed
            // up with.
            const int start = 370 + b * 110 + (i * 13) % 40;
            const int end = start + 12 + (b * 37 + i * 11) % 95;
            const int bar = f.view.AddTimeBar(row, start, end, Day, Day, QStringLiteral(" k"));
            f.view.setTimeBarDef(row, bar, (i + b) % 4 == 0 ? plain : rounded);
            f.view.setTimeBarText(row, bar, captions[(i + b) % 5]);
            if ((i * b) % 11 == 5)
                f.view.setTimeBarSettingA(row, bar, 1);
        }
    }
    f.view.setViewSettingD(zoom);
    QCoreApplication::processEvents();
    QScrollBar *h = f.view.horizontalScrollBar();
    QScrollBar *v = f.view.verticalScrollBar();
    h->setValue(int(h->maximum() * across));
    v->setValue(int(v->maximum() * down));
    const int row = f.view.rowAt(f.port()->height() / 2) | 1;

    // The order matters: three paintings with pictures, then one without, with no events handled
    // in between, so that all four show the same state. Caching is on again before the comparison,
    // since the next state must be able to meet pictures kept from this one.
    const auto same = [&f](const char *state) {
        QCoreApplication::processEvents();
        SchedulePainter::setPictureCaching(true);
        QImage cached[3];
        for (QImage &image : cached)
            image = f.view.grab().toImage();
        SchedulePainter::setPictureCaching(false);
        const QImage reference = f.view.grab().toImage();
        SchedulePainter::setPictureCaching(true);
        return sameImage(state, cached[0], reference) && sameImage(state, cached[1], reference) &&
               sameImage(state, cached[2], reference);
    };
    QVERIFY(same("as loaded"));
    // The bar under the mouse is lighter.
    const QPoint onBar = f.view.barRect(row, 1).center();
    QTest::mouseMove(f.port(), onBar);
    QVERIFY(same("hot bar"));
    QTest::mouseMove(f.port(), f.view.barRect(row, 2).center());
    QVERIFY(same("another hot bar"));
    // Captions, times and colours changed where pictures of them are kept.
    f.view.setTimeBarText(row, 2, QStringLiteral("changed"));
    f.view.setTimeBarText(row + 2, 0, captions[2]);
    f.view.setBarDefSettingJ(rounded, 0xFFFF00);
    QVERIFY(same("captions and their colour changed"));
    f.view.setBarDefSettingI(rounded, 0);
    f.view.setViewSettingA(0x2080C0);
    QVERIFY(same("no shadow, other bar colour"));
    QTest::mouseMove(f.port(), QPoint(2, 2));
    // Proposed bars, the focus frame, the now-line and the tints of a drag.
    f.view.setGhostBars({{row, 700, 760, QStringLiteral("a proposal")},
                         {row + 1, 400, 620, QStringLiteral("another")}});
    f.view.setFocus();
    QTest::keyClick(&f.view, Qt::Key_Right);
    QDateTime now(QDate(1899, 12, 30).addDays(Day), QTime(13, 7));
    f.view.setNowSource([&now] { return now; });
    QVERIFY(same("ghosts, focus frame, now-line"));
    f.view.setDropSpanMinutes(60);
    f.view.hoverDropAt(f.view.barRect(row, 1).center());
    QVERIFY(same("tints"));
    f.view.setDropSpanMinutes(0);
    // Scrolled a little both ways, and a bigger caption font.
    h->setValue(h->value() - 17);
    v->setValue(v->value() + 5);
    QVERIFY(same("scrolled"));
    // Through each scroll bar's range, its ends included: the first painting
    // after a move draws the slider on a picture of the bar without it.
    for (QScrollBar *bar : {v, h}) {
        const int end = bar->maximum();
        // Includes the two ends and two neighbouring values in the middle, where the slider moves
        // by a pixel at most. If a direction has nothing to scroll, its maximum is 0 and the
        // values are clamped to it.
        for (const int value : {1, end / 2, end / 2 + 1, end - 1, end, 0}) {
            bar->setValue(value);
            const QImage moved = f.view.grab().toImage();
            SchedulePainter::setPictureCaching(false);
            const QImage reference = f.view.grab().toImage();
            // Turned on again at once, so that the next position is painted with pictures and is a
            // real first painting after a move.
            SchedulePainter::setPictureCaching(true);
            QVERIFY(sameImage(qPrintable(QStringLiteral("scroll bar at %1").arg(value)), moved,
                              reference));
        }
    }
    QFont font = f.view.roleFont(Orvalis::CaptionFont);
    font.setPointSizeF(font.pointSizeF() * 1.5);
    f.view.setRoleFont(Orvalis::CaptionFont, font);
    QVERIFY(same("bigger caption font"));
    // The picture of the whole schedule comes from the same painter.
    const QImage whole = f.view.renderImage();
    SchedulePainter::setPictureCaching(false);
    QVERIFY(sameImage("whole schedule", whole, f.view.renderImage()));
}

// The picture covers the whole schedule and not the window: 125 rows below the header, and the
// width from 360 to 1380 beside the labels. Limits of -1 mean none; with a width of 400 the
// picture is scaled to it.
void TestOrvalis::saveImageOfWholeSchedule()
{
    Fixture f;
    for (int i = 0; i < 120; ++i) {
        const int row = f.view.AddItem(QStringLiteral("B%1").arg(i));
        f.view.AddTimeBar(row, 400 + i, 460 + i, Day, Day, QStringLiteral("k"));
        f.view.setTimeBarText(row, 0, QStringLiteral("AB%1 caption").arg(i));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Schedule.jpg"));
    QVERIFY2(f.view.SaveImage(file, -1, -1), qPrintable(f.view.lastOutputError()));
    QImageReader reader(file);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage image = reader.read();
    QVERIFY(!image.isNull());
    // Every row, far more than the window shows, and the whole day.
    const int rows = f.view.itemCount();
    QCOMPARE(image.height(), f.view.headerHeight() + rows * f.view.ViewSettingC());
    QVERIFY(image.height() > f.view.viewport()->height());
    // The difference of two x values does not depend on the scroll position. Up to two pixels are
    // allowed in the next check for rounding and an edge line.
    const int dayWidth = int(std::ceil(f.view.xForTime(Day, 1380) - f.view.xForTime(Day, 360)));
    QVERIFY(qAbs(image.width() - (f.view.labelColumnWidth() + dayWidth)) <= 2);
    QCOMPARE(image.size(), f.view.renderImage().size());

    // Limits scale the picture down.
    QVERIFY(f.view.SaveImage(file, 400, -1));
    QCOMPARE(QImage(file).width(), 400);
}

// The folder does not exist, so the file cannot be opened. The caller gets false, and the message
// names the path so that it can be shown to the user as it is.
void TestOrvalis::saveImageReportsFailure()
{
    Fixture f;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("missing/folder/Schedule.jpg"));
    QVERIFY(!f.view.SaveImage(file, -1, -1));
    QVERIFY(f.view.lastOutputError().contains(file));
    QVERIFY(!QFile::exists(file));
}

void TestOrvalis::printPages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("columns");
    QTest::newRow("few rows") << 10 << 100 << 1;
    QTest::newRow("many rows") << 200 << 100 << 1;
    QTest::newRow("many rows, no scale") << 200 << 0 << 1;
    QTest::newRow("twice the width") << 200 << 200 << 2;
}

// Compares the page count the view announces with the pages found in the finished PDF. Ten rows
// fit on one page down, so the count equals the pages across. With 200 rows there are at least two
// pages down, and since the pages form a grid, the count is a multiple of those across: at least 4
// at twice the width.
void TestOrvalis::printPages()
{
    QFETCH(int, rows);
    QFETCH(int, scale);
    QFETCH(int, columns);
    Orvalis view;
    view.setStartDate(Day);
    view.setEndDate(Day);
    view.setStartTime(360);
    view.setEndTime(1380);
    for (int i = 0; i < rows; ++i) {
        view.AddItem(QStringLiteral("G%1").arg(i));
        view.AddTimeBar(i, 400 + i, 470 + i, Day, Day, QStringLiteral("k"));
    }
    view.setPrintSettingA(scale);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("schedule.pdf")));
    printer.setPageOrientation(QPageLayout::Landscape);
    // The format and the orientation must be set before this, as the number of pages depends on
    // the size of the page.
    const int expected = view.printPageCount(printer);
    QVERIFY2(view.printViewTo(printer), qPrintable(view.lastOutputError()));
    QCOMPARE(pdffile::pageSizes(printer.outputFileName()).size(), expected);
    if (rows <= 10)
        QCOMPARE(expected, columns);
    else
        QVERIFY(expected >= 2 * columns && expected % columns == 0);
}

// The source stands in for the lookup of a printer and returns an empty pointer. PrintView must
// check for it and fail with a message rather than use it.
void TestOrvalis::printViewWithoutPrinter()
{
    Orvalis view;
    view.setPrinterSource([] { return std::unique_ptr<QPrinter>(); });
    QVERIFY(!view.PrintView());
    QCOMPARE(view.lastOutputError(), QStringLiteral("No printer is installed."));
}

// A proposal is seen in the view but is no part of the schedule: no bar,
// no event, nothing in the saved picture, gone after Clear.
void TestOrvalis::ghostBarsShowOnlyInTheView()
{
    Fixture f;
    const QImage before = f.view.viewport()->grab().toImage();
    const QImage pictureBefore = f.view.renderImage();
    f.view.setGhostBars({{4, 700, 800, QStringLiteral("XX 1")}, {0, 700, 800, QString()}});
    QCOMPARE(f.view.ghostBars().size(), 2);
    const QImage shown = f.view.viewport()->grab().toImage();
    // Two pixels are taken off on either side to stay clear of the border. The grabbed picture is
    // in device pixels, so the points are multiplied by the pixel ratio before they are looked up.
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

// Four zooms, three scales and five scroll positions make 60 rows. The positions 3 and 997 per
// mille lie just off the ends, where an hour is leaving the ruler and its label is held back,
// which brings it closest to its neighbour.
void TestOrvalis::rulerLabelsNeverCollide_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("scroll"); // per mille of the horizontal range
    // A larger display scale leaves fewer of the view's pixels for the same
    // window: 1600 screen pixels are 1600 / scale pixels of the view.
    for (const int zoom : {100, 130, 250, 1000}) {
        for (const double scale : {1.0, 1.5, 2.0}) {
            for (const int scroll : {0, 3, 500, 997, 1000}) {
                QTest::addRow("zoom %d, scale %.1f, scroll %d", zoom, scale, scroll)
                    << zoom << scale << scroll;
            }
        }
    }
}

// An hour label held at an end of the ruler while its hour scrolls away must
// not run into its neighbour ("8a9a"), on screen or in the saved picture.
void TestOrvalis::rulerLabelsNeverCollide()
{
    QFETCH(int, zoom);
    QFETCH(double, scale);
    QFETCH(int, scroll);
    Fixture f;
    f.view.setRoleFont(Orvalis::RulerFont, QFont(QStringLiteral("DejaVu Sans"), 8, QFont::Bold));
    // A scale of 2 leaves a view 570 pixels wide and a scale of 1.5 one of 836, against 1370
    // without scaling. The font is set by name and size, so that the width of the labels does not
    // hang on the default.
    f.view.resize(int(1600 / scale) - 230, int(1000 / scale));
    f.view.setViewSettingD(zoom);
    QScrollBar *across = f.view.horizontalScrollBar();
    across->setValue(across->minimum() + (across->maximum() - across->minimum()) * scroll / 1000);
    for (const bool picture : {false, true}) {
        const QRect ruler = f.view.rulerRect(picture);
        const QList<QRect> labels = f.view.rulerLabelRects(picture);
        QVERIFY(!labels.isEmpty());
        for (int i = 0; i < labels.size(); ++i) {
            QVERIFY2(ruler.contains(labels.at(i)), picture ? "picture" : "view");
            QVERIFY(labels.at(i).left() >= f.view.labelColumnWidth());
            for (int j = i + 1; j < labels.size(); ++j) {
                // One rectangle is widened by a pixel on both sides before the test, so labels
                // that merely touch fail too: at least one free pixel has to remain between them.
                QVERIFY2(!labels.at(i).adjusted(-1, 0, 1, 0).intersects(labels.at(j)),
                         qPrintable(QStringLiteral("%1 labels %2 and %3 touch")
                                        .arg(picture ? "picture" : "view")
                                        .arg(i)
                                        .arg(j)));
            }
        }
    }
}

// The dialog is modal, yet the call that opens it returns, so the test can go on and work its
// controls. A value acts on the view as soon as it is changed, and closing with reject does not
// take it back: the drag at the end snaps to 15 minutes, 703 to 705 and 752 to 750.
void TestOrvalis::settingsDialogAppliesAtOnce()
{
    Fixture f;
    f.view.setPropertyPages(1);
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    auto *rowHeight = dialog->findChild<QSpinBox *>(QStringLiteral("rowHeight"));
    auto *snap = dialog->findChild<QSpinBox *>(QStringLiteral("snapMinutes"));
    auto *grid = dialog->findChild<QCheckBox *>(QStringLiteral("gridLines"));
    QVERIFY(rowHeight && snap && grid);
    rowHeight->setValue(32);
    snap->setValue(15);
    grid->setChecked(!f.view.ViewFlagA());
    QCOMPARE(f.view.ViewSettingC(), 32);
    QCOMPARE(f.view.rowRect(2).height(), 32);
    QCOMPARE(f.view.snapMinutes(), 15);
    QCOMPARE(f.view.ViewFlagA(), grid->isChecked());
    QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("barColour")));
    QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("backgroundColour")));
    dialog->reject();
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // The new snap step governs drawing.
    f.drag(f.at(4, 703), f.at(4, 752));
    QCOMPARE(f.bars(4), QStringList{QStringLiteral("705-750 []")});
}

void TestOrvalis::settingsDialogShowsEveryValue_data()
{
    QTest::addColumn<int>("ticksPerHour");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("snap");
    QTest::newRow("12-minute ticks") << 5 << QStringLiteral("12 minute(s)") << 5;
    QTest::newRow("6-minute ticks") << 10 << QStringLiteral("6 minute(s)") << 5;
    QTest::newRow("10-minute ticks") << 6 << QStringLiteral("10 minute(s)") << 10;
    QTest::newRow("5-minute ticks") << 12 << QStringLiteral("5 minute(s)") << 5;
    QTest::newRow("longest snap") << 4 << QStringLiteral("15 minute(s)") << 240;
}

// The setting counts ticks per hour, but the dialog shows the minutes between them: 5 ticks give
// 60 / 5 = 12 minutes. Uncommon values are in the table because a box without a matching entry
// would show something else and might write it back on opening.
void TestOrvalis::settingsDialogShowsEveryValue()
{
    QFETCH(int, ticksPerHour);
    QFETCH(QString, shown);
    QFETCH(int, snap);
    Orvalis view;
    view.setViewSettingB(ticksPerHour);
    view.setSnapMinutes(snap);
    view.setPropertyPages(1);
    auto *dialog = view.findChild<QDialog *>(QStringLiteral("OrvalisSettings"));
    QVERIFY(dialog);
    auto *ticks = dialog->findChild<QComboBox *>(QStringLiteral("ticksPerHour"));
    auto *snapBox = dialog->findChild<QSpinBox *>(QStringLiteral("snapMinutes"));
    QVERIFY(ticks && snapBox);
    // The dialog shows the view's values as they are, and changes nothing by opening.
    QCOMPARE(ticks->currentData().toInt(), ticksPerHour);
    QCOMPARE(ticks->currentText(), shown);
    QCOMPARE(snapBox->value(), snap);
    QCOMPARE(view.ViewSettingB(), ticksPerHour);
    QCOMPARE(view.snapMinutes(), snap);
    // It offers exactly what the view takes.
    QCOMPARE(ticks->count(), int(Orvalis::TicksPerHourChoices.size()));
    // Selects each entry in turn and reads the view at once, so the list cannot offer a number
    // that the view refuses or alters. The snap box is checked at its two limits in the same
    // manner.
    for (int i = 0; i < ticks->count(); ++i) {
        ticks->setCurrentIndex(i);
        QCOMPARE(view.ViewSettingB(), ticks->itemData(i).toInt());
    }
    snapBox->setValue(snapBox->maximum());
    QCOMPARE(view.snapMinutes(), Orvalis::MaxSnapMinutes);
    snapBox->setValue(snapBox->minimum());
    QCOMPARE(view.snapMinutes(), Orvalis::MinSnapMinutes);
    dialog->reject();
}

// ---- Beyond the described control -------------------------------------------

namespace {
// The colour that covers most of a rectangle of the viewport's picture.
bool mostlyReddish(const QImage &image, const QRect &rect)
{
    int reddish = 0;
    int all = 0;
    for (int y = rect.top() + 2; y < rect.bottom() - 1; ++y) {
        for (int x = rect.left() + 2; x < rect.right() - 1; ++x) {
            const QColor c = image.pixelColor(x, y);
            reddish += c.red() > c.blue() + 40 ? 1 : 0;
            ++all;
        }
    }
    return all > 0 && reddish * 2 > all;
}

// One notch of a wheel is 120, and negative means towards the user. The pixel delta is left empty,
// as for a plain mouse wheel, so the view has to use the angle.
void sendWheel(QWidget *port, QPoint at, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent wheel(at, port->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &wheel);
}
} // namespace

void TestOrvalis::conflictWhileDragging_data()
{
    QTest::addColumn<int>("fromRow");
    QTest::addColumn<int>("fromMinute");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<int>("toMinute");
    QTest::addColumn<int>("conflictBar"); // in the row the bar is over; -1 none
    QTest::addColumn<QString>("events");  // as released
    // A1 holds 480-540 and 600-660, A2 500-560.
    QTest::newRow("moved onto the next bar")
        << 1 << 510 << 1 << 600 << 1 << "Changed 1 0 [ 1] 570-630|After";
    QTest::newRow("moved to touch it: free")
        << 1 << 510 << 1 << 570 << -1 << "Changed 1 0 [ 1] 540-600|After";
    QTest::newRow("moved onto another gate's bar")
        << 1 << 510 << 2 << 540 << 0 << "Changed 2 1 [ 1] 510-570|ItemChanged 1 0 -> 2 1|After";
    QTest::newRow("right end stretched into the next bar")
        << 1 << 539 << 1 << 620 << 1 << "Changed 1 0 [ 1] 480-620|After";
    QTest::newRow("drawn across a bar") << 2 << 400 << 2 << 520 << 0 << "Added 2 0 1|After";
    QTest::newRow("drawn in free time") << 4 << 400 << 4 << 520 << -1 << "Added 4 0 1|After";
}

// A conflict is shown during the drag and does not prevent it: the release goes through with the
// usual signals, although the bars overlap. The warning belongs to the drag, so it is gone
// afterwards even where the overlap remains.
void TestOrvalis::conflictWhileDragging()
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
    // The sample lies mostly left of the mouse, because a drawn or stretched bar ends there. Of
    // its 9 by 7 pixels mostlyReddish looks at the inner 5 by 3, which end at the mouse's own
    // column.
    const QRect preview(QPoint(to.x() - 6, to.y() - 3), QPoint(to.x() + 2, to.y() + 3));
    QCOMPARE(mostlyReddish(shown, preview), conflictBar >= 0);
    // Released, the described events come as they always did; the warning goes.
    f.release(to);
    QCOMPARE(f.log.join(QLatin1Char('|')), events);
    QCOMPARE(f.view.editConflictBar(), -1);
}

// Tint 0 is none, 1 means that the span fits and 2 that it does not. At 540 a span of 60 fills the
// gap between 480-540 and 600-660 exactly; with 61 it reaches minute 600 and A1 turns to 2. From
// 1321 a span of 60 ends at 1381, past the range, so the rows that can take a drop all show 2.
void TestOrvalis::dropTintFollowsTheSpan_data()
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

// Fills the overlay by hand with what the view would know during a drag: the span, the minute
// under the mouse and the shown range. Headings and locked rows give 0 whatever the time, since
// nothing can be dropped on them.
void TestOrvalis::dropTintFollowsTheSpan()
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

// All rows are tinted at once for the time under the mouse, so the user sees which gates are free
// before going there. At 450 the span 450-510 meets 480-540 in A1 and 500-560 in A2, while A4
// stays free even though the mouse is over it.
void TestOrvalis::dropTintsInTheView()
{
    Fixture f;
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
    QCOMPARE(tints(), QList<int>({0, 1, 2, 0, 1}));
    f.view.hoverDropAt(f.at(4, 450)); // the row under the mouse does not matter
    QCOMPARE(tints(), QList<int>({0, 2, 2, 0, 1}));
    QCoreApplication::processEvents();
    const QImage shown = f.port()->grab().toImage();
    // Minute 1000 is far from the bars, so the pixel shows the tinted row: more red where the span
    // does not fit, more green where it does.
    const QPoint a1 = f.at(1, 1000);
    const QPoint a4 = f.at(4, 1000);
    QVERIFY(shown.pixelColor(a1).red() > shown.pixelColor(a1).green());
    QVERIFY(shown.pixelColor(a4).green() > shown.pixelColor(a4).red());
    // Over the labels there is no drop time; the drag gone, no tints.
    f.view.hoverDropAt(QPoint(5, f.at(1, 540).y()));
    QCOMPARE(tints(), QList<int>({0, 0, 0, 0, 0}));
    f.view.hoverDropAt(f.at(2, 540));
    // A point of (-1, -1) tells the view that the drag has left, and it takes the tints away.
    f.view.hoverDropAt(QPoint(-1, -1));
    QCOMPARE(tints(), QList<int>({0, 0, 0, 0, 0}));
    QCOMPARE(f.log, QStringList());
}

// The highlight ends by a timer of the view, so the last check waits for it instead of counting
// time. A request for a bar that does not exist must not end the highlight already running, and a
// flash is no edit: it raises no signal.
void TestOrvalis::flashEndsByItself()
{
    Fixture f;
    f.view.flashTimeBar(1, 1);
    QVERIFY(f.view.timeBarFlashing(1, 1));
    QVERIFY(!f.view.timeBarFlashing(1, 0));
    f.view.flashTimeBar(1, 7); // no such bar: nothing changes
    QVERIFY(f.view.timeBarFlashing(1, 1));
    QTRY_VERIFY(!f.view.timeBarFlashing(1, 1));
    QCOMPARE(f.log, QStringList());
    QCOMPARE(f.bars(1), QStringList({"480-540 [ 1]", "600-660 [ 2]"}));
}

// The minute is read once, before the first step, and compared with the same mouse position after
// each of four steps. Small errors would therefore add up against the limit of 2 pixels instead of
// starting anew with each step.
void TestOrvalis::zoomKeepsTheMinuteUnderTheMouse()
{
    Fixture f;
    const QPoint mouse = f.at(2, 900);
    const double minute = f.view.minuteAt(mouse.x());
    int zoom = f.view.ViewSettingD();
    for (const int delta : {120, 120, 120, -120}) {
        sendWheel(f.port(), mouse, delta, Qt::ControlModifier);
        QVERIFY(delta > 0 ? f.view.ViewSettingD() > zoom : f.view.ViewSettingD() < zoom);
        zoom = f.view.ViewSettingD();
        QVERIFY2(std::abs(f.view.xForTime(Day, int(minute)) - mouse.x()) <= 2.0,
                 qPrintable(QString::number(f.view.xForTime(Day, int(minute)))));
    }
    QVERIFY(f.view.horizontalScrollBar()->value() > 0);
    QCOMPARE(f.log, QStringList());
}

// Ctrl with plus, minus and 0 changes the same zoom as the settings dialog. Starting one step
// above 100, the first minus goes back and the second goes below. Ctrl+0 returns to the zoom the
// view had when it became ready, and to the start of the day.
void TestOrvalis::zoomKeysAndLimits()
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
        // Scrolled to the middle first, because at either end a wrong shift could be clamped away
        // and pass unseen.
        f.view.horizontalScrollBar()->setValue(f.view.horizontalScrollBar()->maximum() / 2);
        const int scrolled = f.view.horizontalScrollBar()->value();
        const int delta = limit == Orvalis::MaxZoom ? 120 : -120;
        sendWheel(f.port(), f.at(2, 700), delta, Qt::ControlModifier);
        QTest::keyClick(&f.view, limit == Orvalis::MaxZoom ? Qt::Key_Plus : Qt::Key_Minus,
                        Qt::ControlModifier);
        QCOMPARE(f.view.ViewSettingD(), limit);
        QCOMPARE(f.view.horizontalScrollBar()->value(), scrolled);
    }
}

// With Shift the wheel moves the view sideways and leaves the rows where they are. Turning back by
// 240 is twice the way out, and the scroll bar stops at 0.
void TestOrvalis::shiftWheelScrollsAcross()
{
    Fixture f;
    f.view.setViewSettingD(400);
    QCoreApplication::processEvents();
    const int down = f.view.verticalScrollBar()->value();
    sendWheel(f.port(), f.at(2, 700), -120, Qt::ShiftModifier);
    QVERIFY(f.view.horizontalScrollBar()->value() > 0);
    QCOMPARE(f.view.verticalScrollBar()->value(), down);
    sendWheel(f.port(), f.at(2, 700), 240, Qt::ShiftModifier);
    QCOMPARE(f.view.horizontalScrollBar()->value(), 0);
}

// Walks the keyboard frame through the bars with a table of keys and expected places, where x is
// the row and y the bar. At the last or first bar the frame stays put and does not wrap round.
// Down from row 2 goes to row 4, as row 3 has no bar.
void TestOrvalis::focusFrameGoesFromBarToBar()
{
    Fixture f;
    f.view.AddTimeBar(4, 900, 960, Day, Day, QStringLiteral(" 4"));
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
    f.view.AddTimeBar(40, 700, 760, Day, Day, QStringLiteral(" 5"));
    QCoreApplication::processEvents();
    // rowRect is relative to the viewport, which is still unscrolled, so the top of row 38 is also
    // the scroll value that brings it to the top. Row 40 is the first with a bar from there on,
    // and the frame starts there and not at the top of the schedule.
    f.view.verticalScrollBar()->setValue(f.view.rowRect(38).top());
    QTest::keyClick(&f.view, Qt::Key_Right);
    QCOMPARE(focus(), QPoint(40, 0));
}

// At this zoom the second bar lies far outside the window, so framing it has to scroll the view
// until both its ends show. Shift+F10 and the Menu key then ask for the tip in the same way as the
// mouse does, so the text is within reach of the keyboard.
void TestOrvalis::focusFrameScrollsIntoViewAndShowsTheTip()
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
    QVERIFY2(shown.contains(bar.left(), bar.center().y()) &&
                 shown.contains(bar.right(), bar.center().y()),
             qPrintable(QStringLiteral("%1 %2").arg(bar.left()).arg(shown.right())));
    QTest::keyClick(&f.view, Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(asked, QList<QList<QVariant>>({{0, 1, 1}}));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Bar 1 of row 1\nsecond line"));
    QToolTip::hideText();
    QTest::keyClick(&f.view, Qt::Key_Menu);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(f.log, QStringList());
}

// With no rows, and then with a row that has no bar, each key has to end its search without a
// result. The frame stays at -1 and no signal is raised.
void TestOrvalis::keyboardOnAnEmptyDay()
{
    Fixture f;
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

// The clock is replaced by a function that returns a local variable, so the test moves time by
// changing it. The line stands at the start of the minute: 10:00:30 gives the x of minute 600. At
// 5:00, minute 300, the time is before the shown range, which starts at 360.
void TestOrvalis::nowLineOnTodayOnly()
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
    // The clock goes to the next day while the view still shows Day, so there is no line. Once the
    // view's own dates follow, it is back without another call of refreshNow.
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

// The line moves once a minute, and a full repaint each time would be wasteful. From 10:00 to
// 10:01 the painted strip has to cover the old and the new place, which is the width of one minute
// plus a few pixels for the line itself. In an unchanged minute nothing is painted.
void TestOrvalis::nowLineRepaintsOnlyItsStrip()
{
    Fixture f;
    QDateTime now(QDate(1899, 12, 30).addDays(Day), QTime(10, 0));
    f.view.setNowSource([&now] { return now; });
    QCoreApplication::processEvents();
    struct PaintRecorder : QObject
    {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } recorder;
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

// The expected speeds fit an even fall from 24 at the edge to 0 at 30 pixels inside. At x 1185, 14
// pixels from the last column 1199, that is 24 * 16 / 30 = 12.8, rounded to 13; at y 290, 9 pixels
// from 299, it is 24 * 21 / 30 = 16.8, so 17. Beyond the edge it stays at 24.
void TestOrvalis::autoScrollSpeed_data()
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

void TestOrvalis::autoScrollSpeed()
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

// After the drag reaches the edge no more mouse events come, so the scrolling has to go on by
// itself and the dragged bar has to keep up with it. The bar passes 600-660 on the way, which is
// why it is looked up as bar 1 afterwards. The release ends the scrolling.
void TestOrvalis::dragNearTheEdgeScrolls()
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
    QCOMPARE(f.log.size(), 2);
    QVERIFY(f.view.BarStartTime(1, 1) > 700);
    const int stopped = h->value();
    QCoreApplication::processEvents();
    QCOMPARE(h->value(), stopped);
}

void TestOrvalis::headingTextFitsItsRow_data()
{
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("zoom");
    QTest::newRow("low rows") << Orvalis::MinRowHeight << 100;
    QTest::newRow("the program's rows") << 20 << 100;
    QTest::newRow("tall rows, zoomed out") << 60 << Orvalis::MinZoom;
    QTest::newRow("zoomed in") << 20 << Orvalis::MaxZoom;
}

// Uses a bold heading font of 16 points, too tall for a low row, to see that it is made smaller
// rather than cut off, at the smallest and largest zoom as well.
void TestOrvalis::headingTextFitsItsRow()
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
    // Looks at the middle half of the heading row in the column where the label column's edge
    // would be. One row further down, in a normal row, the same x must show the edge colour, which
    // proves that the test looks at the right place.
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
        // The font must fit the row's height unless it has already shrunk to a height of 8, below
        // which it need not go. The width has to fit in both cases, also in the room of just 60
        // pixels.
        QVERIFY2(fitted.height() <= room.height() || fitted.height() <= 8,
                 qPrintable(QString::number(fitted.height())));
        QVERIFY(fitted.horizontalAdvance(text) <= room.width());
    }
    // Where it fits, it keeps the font as set.
    if (QFontMetricsF(big).height() <= rowHeight)
        QCOMPARE(painter.fittedHeadingFont(text, QSize(900, rowHeight)), big);
}

// Checks what a screen reader finds: the schedule has the rows as children and a row has its bars.
// A row's name starts with the column header, and a bar's name falls back from the spoken name to
// the caption and then to the times alone; the key is not read out.
void TestOrvalis::accessibleRowsAndBars()
{
    Fixture f;
    f.view.setColumnHeader(QStringLiteral("Gate"));
    f.view.setTimeBarSpokenName(1, 0, QStringLiteral("SK 4964"));
    f.view.setTimeBarText(1, 1, QStringLiteral("KL 5011"));
    f.view.AddTimeBar(4, 720, 765, Day, Day, QStringLiteral(" 7"));
    // Ends at minute 1441, one past midnight, so the spoken end has to become 12:01 am and the
    // length 31 minutes. The bar at 720 checks noon, which is 12:00 pm and not 0:00 pm.
    f.view.AddTimeBar(4, 1410, 1441, Day, Day, QStringLiteral(" 8"));
    const auto name = [](QAccessibleInterface *i) {
        return i ? i->text(QAccessible::Name) : QStringLiteral("(none)");
    };
    QAccessibleInterface *schedule = QAccessible::queryAccessibleInterface(&f.view);
    QVERIFY(schedule);
    QCOMPARE(schedule->childCount(), 5);
    QCOMPARE(name(schedule->child(0)), QStringLiteral("Terminal A, heading"));
    QCOMPARE(name(schedule->child(1)), QStringLiteral("Gate A1"));
    QCOMPARE(schedule->child(5), nullptr);
    QAccessibleInterface *a1 = schedule->child(1);
    QCOMPARE(schedule->indexOfChild(a1), 1);
    QCOMPARE(a1->role(), QAccessible::Row);
    QCOMPARE(a1->childCount(), 2);
    // The spoken name where one is set, else the caption; then the times in words.
    QCOMPARE(name(a1->child(0)), QStringLiteral("SK 4964, 8:00 am to 9:00 am, 60 minutes"));
    QCOMPARE(name(a1->child(1)), QStringLiteral("KL 5011, 10:00 am to 11:00 am, 60 minutes"));
    QCOMPARE(a1->child(0)->parent(), a1);
    QCOMPARE(a1->indexOfChild(a1->child(1)), 1);
    QAccessibleInterface *a4 = schedule->child(4);
    QCOMPARE(name(a4->child(0)), QStringLiteral("12:00 pm to 12:45 pm, 45 minutes"));
    QCOMPARE(name(a4->child(1)), QStringLiteral("11:30 pm to 12:01 am, 31 minutes"));
    QVERIFY(a1->child(0)->rect().intersects(a1->rect()));

    // A bar's interface stays with its bar when the numbers change, and goes with it.
    QAccessibleInterface *kl = a1->child(1);
    // The new bar starts earlier and moves the other from number 1 to 2. An interface that
    // remembered a number would now speak for the wrong bar; it has to hold on to the bar itself.
    // Once that bar is removed, the interface reports itself invalid and answers with an empty
    // name.
    f.view.AddTimeBar(1, 380, 400, Day, Day, QStringLiteral(" 9"));
    QCOMPARE(name(kl), QStringLiteral("KL 5011, 10:00 am to 11:00 am, 60 minutes"));
    QCOMPARE(a1->indexOfChild(kl), 2);
    f.view.RemoveTimeBar(1, 2);
    QVERIFY(!kl->isValid());
    QCOMPARE(name(kl), QString());
}

// Without a frame there is no focused child. With one, the child is the framed bar, and it counts
// as focused while the view has the keyboard focus. After clearFocus the frame's bar is still
// returned, but no longer in the focused state, so both have to be asked.
void TestOrvalis::accessibleFocusFollowsTheFrame()
{
    // Qt hands focus events on only to an active platform bridge, which the
    // offscreen platform lacks: what a screen reader asks then is checked.
    Fixture f;
    QAccessibleInterface *schedule = QAccessible::queryAccessibleInterface(&f.view);
    QCOMPARE(schedule->focusChild(), nullptr);
    f.view.setFocus();
    QTRY_VERIFY(f.view.hasFocus());
    const auto focused = [schedule] {
        QAccessibleInterface *bar = schedule->focusChild();
        return bar && bar->state().focused ? bar->text(QAccessible::Name) : QString();
    };
    QTest::keyClick(&f.view, Qt::Key_Right);
    QCOMPARE(focused(), QStringLiteral("8:00 am to 9:00 am, 60 minutes"));
    QTest::keyClick(&f.view, Qt::Key_Down);
    QCOMPARE(focused(), QStringLiteral("8:20 am to 9:20 am, 60 minutes"));
    QCOMPARE(schedule->focusChild()->parent(), schedule->child(2));
    f.view.clearFocus();
    QVERIFY(!schedule->focusChild()->state().focused);
}

// Supplies main with a QApplication, which widgets need. The class is declared in this source file
// and not in a header, so the output of moc has to be included after it.
QTEST_MAIN(TestOrvalis)
#include "tst_orvalis.moc"
