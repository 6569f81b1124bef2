// One edit round trip through the whole program on the atl day: a bar moved
// with the mouse by five minutes, from the press to the repaint that shows
// it (overlap test, database update with its commit, caption rebuilt). Then
// the last move undone and redone in turn through the Edit menu's items,
// each from the command to the repaint (the checked inverse write with its
// commit, the bar put back on the screen).
//
//   bench_edit [folder with atl.sql] [moves]
//
// The main window runs offscreen at 1920 x 1080 on an SQLite file of the
// day; moves alternate right and left, so the bar stays between its
// neighbours. Prints the median, min and max in milliseconds; with
// BENCH_PHASES set, also each move's time to the end of the handlers (the
// database write included) and to the end of the repaint.

#include "app/frmmain.h"
#include "benchsupport.h"
#include "db/database.h"
#include "orvalis/orvalis.h"
#include "platform/clock.h"
#include "session/plansession.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kDay = bench::kWorkloadDay; // the atl day

// Counts the paints of the schedule's viewport.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void mouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
           Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A bar in the middle of the visible part of the view.
bool findBar(const Orvalis &view, int &row, int &bar)
{
    const QRect visible = view.viewport()->rect();
    for (row = 0; row < view.itemCount(); ++row) {
        if (view.ItemFlagA(row) || !visible.contains(view.rowRect(row)))
            continue;
        for (bar = 0; bar < view.timeBarCount(row); ++bar) {
            const QRect r = view.barRect(row, bar);
            if (r.width() > 40 && visible.contains(r) && r.left() > visible.width() / 4)
                return true;
        }
    }
    return false;
}

QString timeBarValue(const QString &database, const QString &column, int id)
{
    const QString name = QStringLiteral("check");
    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT ") + column +
                      QStringLiteral(" FROM TimeBars WHERE TimeBarID = ?"));
            q.addBindValue(id);
            if (q.exec() && q.next())
                value = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

// The atl day in an SQLite file where the program looks for its plan;
// empty when it cannot be made.
QString prepareAtlDay(const QTemporaryDir &folder, const QString &workloads)
{
    QDir(folder.path()).mkpath(QStringLiteral("Data"));
    const QString database = folder.path() + QStringLiteral("/Data/VELDORData.mdb");
    const bool ready = bench::prepareDatabase(database, QStringLiteral("cat '") + workloads +
                                                            QStringLiteral("/atl.sql'"));
    if (!ready) {
        std::fprintf(stderr, "cannot prepare the atl day from %s\n", qPrintable(workloads));
        return {};
    }
    return database;
}

// Shows the window and waits up to a minute for its first day.
bool startUp(frmMain &window)
{
    window.resize(1920, 1080);
    window.show();
    QElapsedTimer wait;
    wait.start();
    while (!window.startedUp() && wait.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    return window.startedUp();
}

// A repaint that did not come on its own is forced, and counted.
void repaintIfMissed(QWidget *viewport, const PaintCounter &counter, int paintsBefore,
                     int &missedPaints)
{
    if (counter.paints == paintsBefore) {
        ++missedPaints;
        viewport->repaint();
    }
}

// One move of the bar with the given key by step minutes, from the press to
// the repaint.
double moveOnce(Orvalis &view, int row, const QString &key, int step, const PaintCounter &counter,
                int &missedPaints)
{
    QWidget *viewport = view.viewport();
    // The bar's number can change as it moves; find it by its key.
    int bar = 0;
    for (; bar < view.timeBarCount(row) && view.TimeBarKey(row, bar) != key; ++bar) {
    }
    const QPoint from = view.barRect(row, bar).center();
    const int minute = view.minuteAt(from.x());
    // Past the drag distance first, then back to five minutes on.
    const QPoint far(qRound(view.xForTime(kDay, minute + 4 * step)), from.y());
    const QPoint to(qRound(view.xForTime(kDay, minute + step)), from.y());
    const int paintsBefore = counter.paints;

    QElapsedTimer timer;
    timer.start();
    mouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(viewport, QEvent::MouseMove, far, Qt::NoButton, Qt::LeftButton);
    mouse(viewport, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    const double released = timer.nsecsElapsed() / 1e6;
    QApplication::processEvents(); // the repaint of what changed
    if (qEnvironmentVariableIsSet("BENCH_PHASES"))
        std::fprintf(stderr, "phase %.2f %.2f\n", released, timer.nsecsElapsed() / 1e6);
    repaintIfMissed(viewport, counter, paintsBefore, missedPaints);
    return timer.nsecsElapsed() / 1e6;
}

struct StepTimes
{
    QList<double> undoMs;
    QList<double> redoMs;
    QList<double> cpuMs; // the work itself, without waiting for the disk
};

// The last move undone, then redone, in turn, steps times in all.
StepTimes undoAndRedo(frmMain &window, const PaintCounter &counter, int steps, int &missedPaints)
{
    QWidget *viewport = window.Orvalis1().viewport();
    QAction *undo = window.menuItem(QStringLiteral("mnuUndo"));
    QAction *redo = window.menuItem(QStringLiteral("mnuRedo"));
    StepTimes times;
    for (int i = 0; i < steps; ++i) {
        const bool undoing = i % 2 == 0;
        const int paintsBefore = counter.paints;
        QElapsedTimer timer;
        const double cpuBefore = bench::cpuMs();
        timer.start();
        (undoing ? undo : redo)->trigger();
        QApplication::processEvents(); // the repaint of what changed
        repaintIfMissed(viewport, counter, paintsBefore, missedPaints);
        (undoing ? times.undoMs : times.redoMs).append(timer.nsecsElapsed() / 1e6);
        times.cpuMs.append(bench::cpuMs() - cpuBefore);
    }
    return times;
}

// The bar's start in the file is the expected one, no message came and
// whatever else the caller checked holds; else says what went wrong.
bool storedStartIs(const QString &database, int id, int expected, int messages, bool otherwiseOk,
                   const char *failure)
{
    const int stored = timeBarValue(database, QStringLiteral("TimebarStartTime"), id).toInt();
    if (stored != expected || messages != 0 || !otherwiseOk) {
        std::fprintf(stderr, "%s: start %d, expected %d, %d messages\n", failure, stored, expected,
                     messages);
        return false;
    }
    return true;
}

void printMoves(QList<double> ms, int moves, int missedPaints)
{
    std::sort(ms.begin(), ms.end());
    std::printf("edit round trip (atl, bar moved 5 minutes with the mouse, %d moves, "
                "1920 x 1080 offscreen): median %.2f ms (min %.2f, max %.2f)%s\n",
                moves, ms.at(ms.size() / 2), ms.first(), ms.last(),
                missedPaints ? " (some repaints forced)" : "");
}

void printSteps(StepTimes t, int missedPaints)
{
    std::sort(t.undoMs.begin(), t.undoMs.end());
    std::sort(t.redoMs.begin(), t.redoMs.end());
    std::sort(t.cpuMs.begin(), t.cpuMs.end());
    std::printf("undo of the move (%lld times): median %.2f ms (min %.2f, max %.2f); "
                "redo: median %.2f ms (min %.2f, max %.2f); cpu median %.2f ms%s\n",
                static_cast<long long>(t.undoMs.size()), t.undoMs.at(t.undoMs.size() / 2),
                t.undoMs.first(), t.undoMs.last(), t.redoMs.at(t.redoMs.size() / 2),
                t.redoMs.first(), t.redoMs.last(), t.cpuMs.at(t.cpuMs.size() / 2),
                missedPaints ? " (some repaints forced)" : "");
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELDORDatabinding"));
    const QString workloads =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELDOR_BENCH_DIR);
    const int moves = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 201;

    QTemporaryDir folder;
    const QString database = prepareAtlDay(folder, workloads);
    if (database.isEmpty())
        return 1;

    Database db;
    bench::CountedMessageBoxes messages;
    bench::NoViewer opener;
    SystemClock clock;
    frmMain window(db, messages, opener, clock, folder.path());
    Orvalis &view = window.Orvalis1();
    int row = 0;
    int bar = 0;
    if (!startUp(window) || !findBar(view, row, bar)) {
        std::fprintf(stderr, "the atl day did not come up\n");
        return 1;
    }
    const QString key = view.TimeBarKey(row, bar);
    const int id = key.trimmed().toInt();
    const int startBefore = view.BarStartTime(row, bar);
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);

    QList<double> ms;
    int missedPaints = 0;
    for (int i = 0; i < moves; ++i)
        ms.append(moveOnce(view, row, key, i % 2 == 0 ? 5 : -5, counter, missedPaints));

    // The moves reached the file: the bar is back where it started (an even
    // number of moves) or five minutes on.
    const int expected = startBefore + (moves % 2 == 0 ? 0 : 5);
    if (!storedStartIs(database, id, expected, messages.count, true, "the moves were not stored"))
        return 1;
    printMoves(ms, moves, missedPaints);

    const int steps = moves % 2 == 0 ? moves : moves + 1; // ends redone
    const StepTimes times = undoAndRedo(window, counter, steps, missedPaints);
    if (!storedStartIs(database, id, expected, messages.count,
                       window.session().undoStack().index() == moves,
                       "undo and redo did not keep the last move"))
        return 1;
    printSteps(times, missedPaints);
    return 0;
}
