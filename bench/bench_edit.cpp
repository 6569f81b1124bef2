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
    QDir(folder.path()).mkpath(QStringLiteral("Data"));
    const QString database = folder.path() + QStringLiteral("/Data/VELDORData.mdb");
    const bool ready = bench::prepareDatabase(database, QStringLiteral("cat '") + workloads +
                                                            QStringLiteral("/atl.sql'"));
    if (!ready) {
        std::fprintf(stderr, "cannot prepare the atl day from %s\n", qPrintable(workloads));
        return 1;
    }

    Database db;
    bench::CountedMessageBoxes messages;
    bench::NoViewer opener;
    SystemClock clock;
    frmMain window(db, messages, opener, clock, folder.path());
    window.resize(1920, 1080);
    window.show();
    QElapsedTimer wait;
    wait.start();
    while (!window.startedUp() && wait.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    Orvalis &view = window.Orvalis1();
    QApplication::processEvents();
    int row = 0;
    int bar = 0;
    if (!window.startedUp() || !findBar(view, row, bar)) {
        std::fprintf(stderr, "the atl day did not come up\n");
        return 1;
    }
    const QString key = view.TimeBarKey(row, bar);
    const int id = key.trimmed().toInt();
    const int startBefore = view.BarStartTime(row, bar);
    QWidget *viewport = view.viewport();
    PaintCounter counter;
    viewport->installEventFilter(&counter);

    QList<double> ms;
    int missedPaints = 0;
    for (int i = 0; i < moves; ++i) {
        // The bar's number can change as it moves; find it by its key.
        for (bar = 0; bar < view.timeBarCount(row) && view.TimeBarKey(row, bar) != key; ++bar) {
        }
        const int step = i % 2 == 0 ? 5 : -5;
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
        if (counter.paints == paintsBefore) {
            ++missedPaints;
            viewport->repaint();
        }
        ms.append(timer.nsecsElapsed() / 1e6);
    }

    // The moves reached the file: the bar is back where it started (an even
    // number of moves) or five minutes on.
    const int stored = timeBarValue(database, QStringLiteral("TimebarStartTime"), id).toInt();
    const int expected = startBefore + (moves % 2 == 0 ? 0 : 5);
    if (stored != expected || messages.count != 0) {
        std::fprintf(stderr, "the moves were not stored: start %d, expected %d, %d messages\n",
                     stored, expected, messages.count);
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("edit round trip (atl, bar moved 5 minutes with the mouse, %d moves, "
                "1920 x 1080 offscreen): median %.2f ms (min %.2f, max %.2f)%s\n",
                moves, ms.at(ms.size() / 2), ms.first(), ms.last(),
                missedPaints ? " (some repaints forced)" : "");

    // The last move undone, then redone, in turn.
    QAction *undo = window.menuItem(QStringLiteral("mnuUndo"));
    QAction *redo = window.menuItem(QStringLiteral("mnuRedo"));
    QList<double> undoMs;
    QList<double> redoMs;
    QList<double> cpuMs; // the work itself, without waiting for the disk
    const int steps = moves % 2 == 0 ? moves : moves + 1; // ends redone
    for (int i = 0; i < steps; ++i) {
        const bool undoing = i % 2 == 0;
        const int paintsBefore = counter.paints;
        QElapsedTimer timer;
        const double cpuBefore = bench::cpuMs();
        timer.start();
        (undoing ? undo : redo)->trigger();
        QApplication::processEvents(); // the repaint of what changed
        if (counter.paints == paintsBefore) {
            ++missedPaints;
            viewport->repaint();
        }
        (undoing ? undoMs : redoMs).append(timer.nsecsElapsed() / 1e6);
        cpuMs.append(bench::cpuMs() - cpuBefore);
    }
    const int afterSteps = timeBarValue(database, QStringLiteral("TimebarStartTime"), id).toInt();
    if (afterSteps != expected || messages.count != 0 ||
        window.session().undoStack().index() != moves) {
        std::fprintf(stderr,
                     "undo and redo did not keep the last move: start %d, expected %d, "
                     "%d messages\n",
                     afterSteps, expected, messages.count);
        return 1;
    }
    std::sort(undoMs.begin(), undoMs.end());
    std::sort(redoMs.begin(), redoMs.end());
    std::sort(cpuMs.begin(), cpuMs.end());
    std::printf("undo of the move (%lld times): median %.2f ms (min %.2f, max %.2f); "
                "redo: median %.2f ms (min %.2f, max %.2f); cpu median %.2f ms%s\n",
                static_cast<long long>(undoMs.size()), undoMs.at(undoMs.size() / 2), undoMs.first(),
                undoMs.last(), redoMs.at(redoMs.size() / 2), redoMs.first(), redoMs.last(),
                cpuMs.at(cpuMs.size() / 2), missedPaints ? " (some repaints forced)" : "");
    return 0;
}
