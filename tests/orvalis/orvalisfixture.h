#pragma once

#include "orvalis/bardefinitions.h"
#include "orvalis/editcontroller.h"
#include "orvalis/hittester.h"
#include "orvalis/orvalis.h"
#include "orvalis/schedulelayout.h"
#include "orvalis/schedulemodel.h"
#include "orvalis/viewsettings.h"

#include <QMetaType>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

Q_DECLARE_METATYPE(Hit)

// What the control's test programs share: one day, a model of it without a
// widget, and a shown view that logs every event it raises.

constexpr int Day = 45823; // 15 June 2025, a Sunday

qint64 minuteOf(int minute);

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
    ScheduleModel model;
    BarDefinitions definitions;
    ViewSettings settings;
    ScheduleLayout layout{model, settings};

    explicit Surface(QSize viewport = QSize(1200, 300), QPoint scroll = {});
    int addBar(int row, int start, int end);
    QPoint at(int row, int minute) const;
    QRect bar(int row, int index) const;
};

// An edit's outcome as text: "Moved row 1 bar 0 610-670".
QString text(const EditController::Outcome &o);

constexpr int AnyMinute = -1;

Hit hitOf(Hit::Part part, int row, int bar = -1, int minute = AnyMinute);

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

    Fixture();
    void record();

    QWidget *port() const { return view.viewport(); }

    // A point in the bar area of row at the minute (rounded up to a whole
    // pixel, so that it lies on the minute, not just before it).
    QPoint at(int row, int minute) const;

    QString bar(int row, int index) const;
    QStringList bars(int row) const;

    void press(QPoint p);
    void release(QPoint p);
    // A move with the given buttons held.
    void moveTo(QPoint p, Qt::MouseButtons buttons = Qt::LeftButton);
    // Press, a few moves on the way, no release.
    void dragTo(QPoint from, QPoint to);
    void drag(QPoint from, QPoint to);
};
