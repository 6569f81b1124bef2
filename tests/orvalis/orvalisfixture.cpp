/*
 * Sets up two small schedules of the same day, showing minutes 360 to 1380, and gives tests short
 * ways to address and describe what is on them. Surface fills a model and a layout without a
 * widget, while Fixture fills and shows a real Orvalis view, writes its signals to a log and sends
 * it mouse events. In both, at() turns a row and a minute into the pixel to aim at. Outcomes, bars
 * and signals become short strings, so a test can compare them in one line.
 */
#include "orvalisfixture.h"

#include "mousedrag.h"

#include <QCoreApplication>
#include <QTest>

#include <cmath>

qint64 minuteOf(int minute)
{
    return ScheduleTime::absolute(Day, minute);
}

// The heading takes row 0, so gate A1 is row 1 and so on up to A29, 30 rows in all. Tests count on
// the details: row 3 is locked, row 1 has two bars with a gap from 540 to 600, row 2 has a bar of
// only four minutes, and the bar in row 4 carries settingA.
Surface::Surface(QSize viewport, QPoint scroll)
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
    model.bar(4, addBar(4, 700, 760))->settingA = 1;
    layout.setRange(minuteOf(360), minuteOf(1380));
    layout.setViewport(viewport, scroll);
}

// Takes minutes of Day and returns the index insertBar() gives, which the constructor uses to
// reach the new bar. Other fields keep their defaults, among them the definition bar() looks up.
int Surface::addBar(int row, int start, int end)
{
    TimeBar bar;
    bar.start = minuteOf(start);
    bar.end = minuteOf(end);
    return model.insertBar(row, bar);
}

QPoint Surface::at(int row, int minute) const
{
    // Rounded up because a minute may begin between two pixels: at x = 100.3, pixel 100 still lies
    // before the minute and 101 is the first inside it.
    return QPoint(int(std::ceil(layout.xAt(minuteOf(minute)))), layout.rowRect(row).center().y());
}

QRect Surface::bar(int row, int index) const
{
    const TimeBar *b = model.bar(row, index);
    // toAlignedRect() gives the smallest whole-pixel rectangle around the bar, so its edges can
    // lie up to a pixel outside the exact ones.
    return layout.barRect(row, b->start, b->end, definitions.at(b->definition)).toAlignedRect();
}

QString text(const EditController::Outcome &o)
{
    // Indexed by o.kind, so the order must match the enum's values.
    static const char *const kinds[] = {"Nothing", "Drawn",  "Moved",
                                        "Resized", "Erased", "Cancelled"};
    QString t = QString::fromLatin1(kinds[o.kind]);
    if (o.kind == EditController::Outcome::Nothing || o.kind == EditController::Outcome::Cancelled)
        return t;
    // Gives, for example, "Drawn row 1 480-540", "Moved row 2 bar 0 480-540" or "Erased row 1 bar
    // 0".
    t += QStringLiteral(" row %1").arg(o.row);
    if (o.kind != EditController::Outcome::Drawn)
        t += QStringLiteral(" bar %1").arg(o.bar);
    if (o.kind != EditController::Outcome::Erased)
        t += QStringLiteral(" %1-%2")
                 .arg(ScheduleTime::minuteOfDay(o.start))
                 .arg(ScheduleTime::minuteOfDay(o.end));
    return t;
}

Hit hitOf(Hit::Part part, int row, int bar, int minute)
{
    Hit hit;
    hit.part = part;
    hit.row = row;
    hit.bar = bar;
    // AnyMinute is passed through as it is; converted, it would turn into an ordinary minute of
    // Day.
    hit.minute = minute == AnyMinute ? AnyMinute : minuteOf(minute);
    return hit;
}

// The heading is row 0 here too, so A1 to A4 are rows 1 to 4.
Fixture::Fixture()
{
    view.resize(1600, 700);
    view.setStartDate(Day);
    view.setEndDate(Day);
    view.setStartTime(360);
    view.setEndTime(1380);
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
    if (!QTest::qWaitForWindowExposed(&view))
        qWarning("view not exposed");
    QCoreApplication::processEvents();
    // record() is connected before the view is shown, so this drops whatever showing it logged; a
    // test starts with an empty log.
    log.clear();
}

void Fixture::record()
{
    // Each connection holds a copy of this lambda, and with it the pointer to this Fixture, so the
    // object must stay where it was built while the view can emit.
    auto add = [this](const QString &entry) { log.append(entry); };
    QObject::connect(&view, &Orvalis::TimeBarAdded, &view, [add](int r, int b, bool user) {
        add(QStringLiteral("Added %1 %2 %3").arg(r).arg(b).arg(user));
    });
    QObject::connect(&view, &Orvalis::TimeBarDeleted, &view,
                     [add](int r, int b, const QString &key) {
                         add(QStringLiteral("Deleted %1 %2 [%3]").arg(r).arg(b).arg(key));
                     });
    QObject::connect(
        &view, &Orvalis::TimeBarChanged, &view,
        [add](int r, int b, const QString &key, int s, int e) {
            add(QStringLiteral("Changed %1 %2 [%3] %4-%5").arg(r).arg(b).arg(key).arg(s).arg(e));
        });
    QObject::connect(
        &view, &Orvalis::TimeBarItemChanged, &view, [add](int oldRow, int oldBar, int r, int b) {
            add(QStringLiteral("ItemChanged %1 %2 -> %3 %4").arg(oldRow).arg(oldBar).arg(r).arg(b));
        });
    QObject::connect(&view, &Orvalis::AfterTimeBarEdit, &view,
                     [add] { add(QStringLiteral("After")); });
}

QPoint Fixture::at(int row, int minute) const
{
    // Rounded up for the same reason as in Surface::at().
    return QPoint(int(std::ceil(view.xForTime(Day, minute))), view.rowRect(row).center().y());
}

QString Fixture::bar(int row, int index) const
{
    return QStringLiteral("%1-%2 [%3]")
        .arg(view.BarStartTime(row, index))
        .arg(view.BarEndTime(row, index))
        .arg(view.TimeBarKey(row, index));
}

QStringList Fixture::bars(int row) const
{
    QStringList list;
    for (int i = 0; i < view.timeBarCount(row); ++i)
        list.append(bar(row, i));
    return list;
}

void Fixture::press(QPoint p)
{
    // The event goes to port(), so p is in that widget's coordinates.
    QTest::mousePress(port(), Qt::LeftButton, Qt::NoModifier, p);
}

void Fixture::release(QPoint p)
{
    QTest::mouseRelease(port(), Qt::LeftButton, Qt::NoModifier, p);
}

void Fixture::moveTo(QPoint p, Qt::MouseButtons buttons)
{
    moveWithButton(port(), p, buttons);
}

void Fixture::dragTo(QPoint from, QPoint to)
{
    pressAndMove(port(), from, to, 4);
}

void Fixture::drag(QPoint from, QPoint to)
{
    dragMouse(port(), from, to, 4);
}
