// Times the schedule control on the shared airport days: a full repaint, a
// scroll step down and across, a bar moved by the mouse, a day switch (Clear and refill), the
// picture of the whole schedule, and the memory of the filled control. Prints a Markdown table.
//
//   bench_orvalis [folder] [--shot file.png] [--memory name]
//
// With BENCH_FEEDBACK set it times the live feedback instead: a dragged bar
// over its neighbours and a hovering flight with row tints, per mouse move.
//
// The operations centre's day (ops.json, 4,000 gates and 60,000 bars) is
// measured too where it is found: in the folder, or in the folder named by
// BENCH_OPS. BENCH_REPAINT_ONLY=n times only the repaint (also after a
// few rows changed, and with nothing kept) and the scroll steps, n * 200
// times each.
//
// --memory loads one day into a shown control, paints it and prints the
// process's peak resident size in kB; the main run starts itself with it so
// that each figure comes from a fresh process.

#include "benchsupport.h"
#include "orvalis/bodypicture.h"
#include "orvalis/orvalis.h"
#include "schedule_view/barsetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

struct BarData
{
    int id = 0;
    int start = 0;
    int end = 0;
    QString caption;
    QString tag;
};

struct GateData
{
    int id = 0;
    QString description;
    std::vector<BarData> bars;
};

struct TerminalData
{
    QString name;
    std::vector<GateData> gates;
};

struct AirportDay
{
    int day = 0;
    std::vector<TerminalData> terminals;
    int barCount = 0;
};

// "09:05a" on the 12-hour clock, as the program writes bar captions.
QString clockText(int minute)
{
    const int hour = minute <= 779 ? minute / 60 : (minute - 720) / 60;
    return QStringLiteral("%1:%2%3")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'))
        .arg(minute > 719 ? QLatin1Char('p') : QLatin1Char('a'));
}

QString caption(const QString &flight, int start, int end)
{
    const int length = end - start;
    return flight + QLatin1Char(' ') + clockText(start) + QLatin1Char('/') + clockText(end) +
           QLatin1Char('-') + (length >= 0 ? QStringLiteral(" ") : QString()) +
           QString::number(length) + QStringLiteral("min.");
}

// The end of the JSON value that starts at i (an object or array), strings
// and their escapes skipped; -1 when it does not end.
qsizetype valueEnd(const QByteArray &text, qsizetype i)
{
    int depth = 0;
    bool inString = false;
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                return i + 1;
        }
    }
    return -1;
}

// Calls back with each object of the top-level array named key, parsing one
// small object at a time: a whole-file document would cost many times the
// file's size and hide the control's own memory in the figures.
bool forEachObject(const QByteArray &text, const char *key,
                   const std::function<void(const QJsonObject &)> &take)
{
    const QByteArray label = QByteArray("\"") + key + "\":";
    qsizetype i = text.indexOf(label);
    if (i < 0)
        return false;
    i = text.indexOf('[', i) + 1;
    while (i > 0 && i < text.size()) {
        const qsizetype open = text.indexOf('{', i);
        const qsizetype close = text.indexOf(']', i);
        if (open < 0 || (close >= 0 && close < open))
            return true;
        const qsizetype end = valueEnd(text, open);
        if (end < 0)
            return false;
        take(QJsonDocument::fromJson(text.mid(open, end - open)).object());
        i = end;
    }
    return false;
}

bool load(const QString &file, AirportDay *out)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = f.readAll();
    const qsizetype dayAt = text.indexOf("\"day\":");
    out->day = dayAt < 0 ? 0 : text.mid(dayAt + 6, 12).split(',').first().trimmed().toInt();
    const qsizetype termsAt = text.indexOf('[', text.indexOf("\"terminals\":"));
    const QJsonArray terminals =
        QJsonDocument::fromJson(text.mid(termsAt, valueEnd(text, termsAt) - termsAt)).array();
    QHash<QString, int> terminalIndex;
    for (const QJsonValue &t : terminals) {
        terminalIndex.insert(t.toString(), int(out->terminals.size()));
        out->terminals.push_back({t.toString(), {}});
    }
    QHash<int, std::pair<int, int>> gatePlace; // gate id -> (terminal, gate index)
    forEachObject(text, "gates", [&](const QJsonObject &o) {
        const int t = terminalIndex.value(o.value(QLatin1String("terminal")).toString());
        auto &gates = out->terminals[size_t(t)].gates;
        gatePlace.insert(o.value(QLatin1String("id")).toInt(), {t, int(gates.size())});
        gates.push_back({o.value(QLatin1String("id")).toInt(),
                         o.value(QLatin1String("description")).toString(),
                         {}});
    });
    QHash<int, std::pair<QString, QString>> flights;
    forEachObject(text, "flights", [&](const QJsonObject &o) {
        flights.insert(o.value(QLatin1String("id")).toInt(),
                       {o.value(QLatin1String("description")).toString(),
                        o.value(QLatin1String("notes")).toString()});
    });
    forEachObject(text, "bars", [&](const QJsonObject &o) {
        const auto [t, g] = gatePlace.value(o.value(QLatin1String("gate")).toInt());
        const auto &[flight, notes] = flights.value(o.value(QLatin1String("flight")).toInt());
        BarData bar;
        bar.id = o.value(QLatin1String("id")).toInt();
        bar.start = o.value(QLatin1String("start")).toInt();
        bar.end = o.value(QLatin1String("end")).toInt();
        bar.caption = caption(flight, bar.start, bar.end);
        bar.tag =
            flight.leftJustified(10, QLatin1Char(' '), true) + QStringLiteral("NOTE: ") + notes;
        out->terminals[size_t(t)].gates[size_t(g)].bars.push_back(bar);
        ++out->barCount;
    });
    return out->barCount > 0 && !out->terminals.empty();
}

int flightBarDef = 0;

// The program's start-up settings.
void setUp(Orvalis &view)
{
    view.resize(1920, 1080);
    // The program's design texts.
    view.setTitle(QStringLiteral("Tarvica"));
    view.setColumnHeader(QStringLiteral("Gate"));
    view.setViewFlagA(true);
    view.setViewSettingB(2);
    view.setViewFlagB(false);
    flightBarDef = BarSetup(view).defineFlightBar();
    view.setViewSettingC(20);
    // Variants that show what captions and their shadow cost.
    if (qEnvironmentVariableIsSet("BENCH_NO_CAPTIONS"))
        view.setBarDefSettingG(flightBarDef, 1 << 20);
    if (qEnvironmentVariableIsSet("BENCH_NO_SHADOW"))
        view.setBarDefSettingI(flightBarDef, 0);
}

// A day loaded as the program loads it: a heading row per terminal, a row
// per gate, the gate's bars with style, tag and caption.
void fill(Orvalis &view, const AirportDay &day)
{
    view.setStartDate(day.day);
    view.setEndDate(day.day);
    view.setStartTime(360);
    view.setEndTime(1380);
    for (const TerminalData &terminal : day.terminals) {
        const int heading = view.AddItem(terminal.name);
        view.setItemFlagA(heading, true);
        view.setItemFlagB(heading, true);
        view.setItemColorA(heading, 0x993300);
        view.setItemColorB(heading, 0xFFFFFF);
        view.AddTimeBlock(360, 1380, day.day, day.day, 0x993300, heading);
        for (const GateData &gate : terminal.gates) {
            const int row = view.AddItem(gate.description);
            view.setItemData(row, gate.id);
            for (const BarData &b : gate.bars) {
                const int bar = view.AddTimeBar(row, b.start, b.end, day.day, day.day,
                                                QLatin1Char(' ') + QString::number(b.id));
                view.setTimeBarDef(row, bar, flightBarDef);
                view.setTimeBarTag(row, bar, b.tag);
                view.setTimeBarText(row, bar, b.caption);
                view.setTimeBarSettingA(row, bar, 0);
            }
        }
    }
}

QImage &canvas(Orvalis &view)
{
    static QImage image;
    if (image.size() != view.size())
        image = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
    return image;
}

// Paints the whole control synchronously (the title and ruler above the
// rows included), as a full repaint on screen does.
void repaint(Orvalis &view)
{
    view.render(&canvas(view));
}

struct Figures
{
    double median = 0; // wall-clock milliseconds
    double min = 0;
    double max = 0;
    double cpuMedian = 0; // this thread's processor time, milliseconds: less
                          // disturbed by other work on a shared machine
};

Figures measure(int runs, const std::function<void()> &work)
{
    std::vector<double> ms;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = bench::cpuMs();
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(bench::cpuMs() - cpuStart);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    return {ms[ms.size() / 2], ms.front(), ms.back(), cpu[cpu.size() / 2]};
}

void mouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button,
           Qt::MouseButtons buttons)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

QString cell(const Figures &f)
{
    return QStringLiteral("%1 (%2 – %3), cpu %4")
        .arg(f.median, 0, 'f', 2)
        .arg(f.min, 0, 'f', 2)
        .arg(f.max, 0, 'f', 2)
        .arg(f.cpuMedian, 0, 'f', 2);
}

// One bar moved by the mouse by 5 minutes, the program's overlap test and new
// caption, and the repaint that shows it (of the rows that changed, as on
// screen).
Figures measureMove(Orvalis &view, int runs)
{
    // A gate row in the middle of the window with a bar in the middle of the day.
    int row = view.rowAt(view.viewport()->height() / 2);
    while (row < view.itemCount() && (view.ItemFlagA(row) || view.timeBarCount(row) == 0))
        ++row;
    const int bar = view.timeBarCount(row) / 2;
    int key = 0;
    static int moved = 0;
    QObject::connect(&view, &Orvalis::TimeBarChanged, &view,
                     [&view, &key](int r, int b, const QString &, int start, int end) {
                         if (view.TimeBarOverlaps(r, b, r) == 0)
                             view.setTimeBarText(r, b,
                                                 caption(QStringLiteral("AB1234"), start, end));
                         key = b;
                         ++moved;
                     });
    QWidget *port = view.viewport();
    const double perMinute =
        view.xForTime(view.StartDate(), 61) - view.xForTime(view.StartDate(), 60);
    int direction = 1;
    int current = bar;
    moved = 0;
    const auto done = qScopeGuard([&] {
        if (moved != runs)
            QTextStream(stderr) << "only " << moved << " of " << runs << " moves happened\n";
    });
    return measure(runs, [&] {
        const QRect r = view.barRect(row, current);
        const QPoint from = r.center();
        const QPoint to = from + QPoint(int(std::lround(5 * perMinute * direction)), 0);
        mouse(port, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // Past the drag distance first, then to 5 minutes on.
        mouse(port, QEvent::MouseMove, from + QPoint(30 * direction, 0), Qt::NoButton,
              Qt::LeftButton);
        mouse(port, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(port, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        current = key;
        direction = -direction;
        // The repaint that shows it: the control asks for its row only.
        const QRect band(0, view.rowRect(row).top(), port->width(), view.rowRect(row).height());
        port->render(&canvas(view), port->mapTo(&view, band.topLeft()), QRegion(band));
    });
}

// Live feedback, per mouse move with the repaint of what changed (the event
// loop paints the updated rows, as on screen): a bar dragged to and fro over
// its neighbours, so that the warning and the outline come and go; and a
// 60-minute span hovering across a row, retinting the shown gates.
struct Feedback
{
    Figures move;
    Figures hover;
};

Feedback measureFeedback(Orvalis &view, int runs)
{
    Feedback f;
    int row = view.rowAt(view.viewport()->height() / 2);
    while (row < view.itemCount() && (view.ItemFlagA(row) || view.timeBarCount(row) < 3))
        ++row;
    QWidget *port = view.viewport();
    const QRect r = view.barRect(row, view.timeBarCount(row) / 2);
    const QPoint from = r.center();
    const double perMinute =
        view.xForTime(view.StartDate(), 61) - view.xForTime(view.StartDate(), 60);
    mouse(port, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(port, QEvent::MouseMove, from + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    int step = 0;
    f.move = measure(runs, [&] {
        // Up to two hours either way, five minutes a move.
        const int minutes = ((step++ % 48) - 24) * 5;
        mouse(port, QEvent::MouseMove, from + QPoint(int(std::lround(minutes * perMinute)), 0),
              Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();
    });
    view.CancelMouseAction();
    QCoreApplication::processEvents();

    view.setDropSpanMinutes(60);
    const QPoint hover = view.rowRect(row).center();
    step = 0;
    f.hover = measure(runs, [&] {
        const int minutes = ((step++ % 48) - 24) * 5;
        view.hoverDropAt(hover + QPoint(int(std::lround(minutes * perMinute)), 0));
        QCoreApplication::processEvents();
    });
    view.hoverDropAt(QPoint(-1, -1));
    view.setDropSpanMinutes(0);
    QCoreApplication::processEvents();
    return f;
}

// One scroll step on a shown window, from the wheel event sent to the
// viewport until the event loop has painted what it uncovered and flushed
// the window: down by one row band (one notch with one line a notch), and
// across by one notch with Shift (three steps of the horizontal scroll bar),
// to and fro so that the view stays in the middle.
struct ScrollFigures
{
    Figures down;
    Figures across;
    double downArea = 0;   // median pixels painted in the viewport per step
    double acrossArea = 0; // the same across
    int headerPaints = 0;  // the title and ruler painted by the steps down
};

// Counts the paints of a widget and the pixels they cover.
struct AreaCounter : QObject
{
    qint64 area = 0;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                area += qint64(r.width()) * r.height();
        }
        return false;
    }
};

// Wheel steps to and fro at the given point, each until the viewport
// has painted; *area gets the median pixels painted per step.
Figures wheelSteps(Orvalis &view, AreaCounter &port, QPoint at, Qt::KeyboardModifiers modifiers,
                   int runs, double *area)
{
    int direction = -1;
    std::vector<double> areas;
    const Figures figures = measure(runs, [&] {
        port.area = 0;
        port.paints = 0;
        QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(),
                          QPoint(0, 120 * direction), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(view.viewport(), &wheel);
        // The update the step asked for is painted and flushed by the
        // event loop; a few more rounds only if it has not come yet.
        for (int i = 0; i < 100 && port.paints == 0; ++i)
            QCoreApplication::processEvents();
        areas.push_back(double(port.area));
        direction = -direction;
    });
    std::sort(areas.begin(), areas.end());
    *area = areas[areas.size() / 2];
    return figures;
}

// The day fits the window across at the program's zoom: the steps across
// zoomed in three times, in the middle of the day.
void measureScrollAcross(Orvalis &view, AreaCounter &port, QPoint at, int runs, ScrollFigures &f)
{
    const int zoom = view.ViewSettingD();
    view.setViewSettingD(300);
    QCoreApplication::processEvents();
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    f.across = wheelSteps(view, port, at, Qt::ShiftModifier, runs, &f.acrossArea);
    view.setViewSettingD(zoom);
    QCoreApplication::processEvents();
}

ScrollFigures measureScroll(Orvalis &view, int runs)
{
    AreaCounter port;
    AreaCounter header;
    view.viewport()->installEventFilter(&port);
    QWidget *headerWidget = view.findChild<QWidget *>(QStringLiteral("OrvalisHeader"));
    if (headerWidget)
        headerWidget->installEventFilter(&header);
    const int lines = QApplication::wheelScrollLines();
    QApplication::setWheelScrollLines(1);
    QCoreApplication::processEvents();
    // The viewport's middle as it is before the zoom.
    const QPoint at(view.viewport()->width() / 2, view.viewport()->height() / 2);
    ScrollFigures f;
    header.paints = 0;
    f.down = wheelSteps(view, port, at, Qt::NoModifier, runs, &f.downArea);
    f.headerPaints = header.paints;
    measureScrollAcross(view, port, at, runs, f);
    QApplication::setWheelScrollLines(lines);
    view.viewport()->removeEventFilter(&port);
    if (headerWidget)
        headerWidget->removeEventFilter(&header);
    return f;
}

int memoryRun(const QString &folder, const QString &name)
{
    const bool steps = qEnvironmentVariableIsSet("BENCH_MEMORY_STEPS");
    auto step = [steps](const char *what) {
        if (!steps)
            return;
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        QTextStream err(stderr);
        err << what << ":";
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM") || line.startsWith("VmRSS") ||
                line.startsWith("RssAnon") || line.startsWith("RssFile"))
                err << ' ' << line.simplified();
        }
        err << '\n';
    };
    step("application");
    Orvalis view;
    setUp(view);
    view.show();
    QCoreApplication::processEvents();
    step("empty control shown");
    AirportDay day;
    if (!load(folder + QLatin1Char('/') + name + QStringLiteral(".json"), &day))
        return 1;
    step("day read");
    fill(view, day);
    step("filled");
    // Painted into the window's own backing store, as on screen.
    view.repaint();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.repaint();
    step("painted");
    QTextStream(stdout) << peakRssKb() << '\n';
    return 0;
}

// The command line: the workload folder and the optional file arguments.
struct Options
{
    QString folder;
    QString shot;
    QString memoryOf;
    QString pdf;
};

Options parseOptions(QStringList args)
{
    Options options;
    for (int i = 0; i + 1 < args.size(); ++i) {
        QString *value = args[i] == QStringLiteral("--shot")     ? &options.shot
                         : args[i] == QStringLiteral("--memory") ? &options.memoryOf
                         : args[i] == QStringLiteral("--pdf")    ? &options.pdf
                                                                 : nullptr;
        if (value) {
            *value = args[i + 1];
            args.remove(i, 2);
            --i;
        }
    }
    options.folder = args.value(0, QStringLiteral(VELDOR_BENCH_DIR));
    return options;
}

void printTableHead(QTextStream &out)
{
    if (qEnvironmentVariableIsSet("BENCH_FEEDBACK"))
        out << "| Workload | Bar dragged over others, per move (ms) | Flight hovering with "
               "tints, per move (ms) |\n|---|---|---|\n";
    else
        out << "| Workload | Full repaint 1920x1080 (ms) | Scroll step down, one row (ms) | "
               "Scroll step across (ms) | Bar move (ms) | Clear + refill (ms) "
               "| Clear + refill + repaint (ms) | SaveImage whole schedule (ms) | Peak RSS filled "
               "(MB) |\n|---|---|---|---|---|---|---|---|---|\n";
}

// The shared days, and the operations centre's day where it is found: each
// day's name and folder.
QList<std::pair<QString, QString>> workloadsIn(const QString &folder)
{
    QList<std::pair<QString, QString>> workloads = {{QStringLiteral("atl"), folder},
                                                    {QStringLiteral("mega"), folder}};
    const QString opsFolder =
        qEnvironmentVariableIsSet("BENCH_OPS") ? qEnvironmentVariable("BENCH_OPS") : folder;
    if (QFile::exists(opsFolder + QStringLiteral("/ops.json")))
        workloads.append({QStringLiteral("ops"), opsFolder});
    return workloads;
}

// A picture of the top of the schedule, with the program's pictures where
// this platform can read them; the view is left in the middle of the day.
void saveShot(Orvalis &view, const QString &shot)
{
    const QString pictures = QStringLiteral(VELDOR_RESOURCES_DIR);
    view.setPicture(Orvalis::HeadingPicture, QPixmap(pictures + QStringLiteral("/tailfin.svg")));
    view.setPicture(Orvalis::TitleLeadPicture, QPixmap(pictures + QStringLiteral("/nose1.svg")));
    view.setPicture(Orvalis::TitleTrailPicture, QPixmap(pictures + QStringLiteral("/nose2.svg")));
    view.verticalScrollBar()->setValue(0);
    repaint(view);
    canvas(view).save(shot);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
}

void printPdf(Orvalis &view, const QString &pdf, QTextStream &out)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    const Figures print = measure(1, [&] { view.printViewTo(printer); });
    out << "printed " << view.printPageCount(printer) << " pages in " << cell(print) << '\n';
}

// Full repaints of a view that changed: with the mouse moved from a bar to
// a bar two rows down and back, so that a few rows are painted again each
// time; and with the view's pictures not kept, so that everything is (as
// every repaint was before they were).
struct ChangedRepaints
{
    Figures rowChanged;
    Figures notKept;
};

ChangedRepaints measureChangedRepaints(Orvalis &view, int runs)
{
    QWidget *port = view.viewport();
    int row = view.rowAt(port->height() / 2);
    while (row + 2 < view.itemCount() &&
           (view.ItemFlagA(row) || view.ItemFlagA(row + 2) || view.timeBarCount(row) == 0 ||
            view.timeBarCount(row + 2) == 0))
        ++row;
    const QPoint bars[] = {view.barRect(row, view.timeBarCount(row) / 2).center(),
                           view.barRect(row + 2, view.timeBarCount(row + 2) / 2).center()};
    int next = 0;
    ChangedRepaints f;
    f.rowChanged = measure(runs, [&] {
        mouse(port, QEvent::MouseMove, bars[next++ % 2], Qt::NoButton, Qt::NoButton);
        repaint(view);
    });
    mouse(port, QEvent::MouseMove, QPoint(1, 1), Qt::NoButton, Qt::NoButton);
    BodyPicture::setKeeping(false);
    f.notKept = measure(runs, [&] { repaint(view); });
    BodyPicture::setKeeping(true);
    return f;
}

// BENCH_REPAINT_ONLY: the repaint and the scroll steps alone.
void printRepaintOnly(Orvalis &view, const QString &name, QTextStream &out)
{
    const int runs = qEnvironmentVariableIntValue("BENCH_REPAINT_ONLY") * 200;
    out << name << " repaint " << cell(measure(runs, [&] { repaint(view); })) << '\n';
    const ChangedRepaints changed = measureChangedRepaints(view, runs);
    out << name << " repaint, the hot bar two rows on " << cell(changed.rowChanged)
        << "; nothing kept " << cell(changed.notKept) << '\n';
    const ScrollFigures scroll = measureScroll(view, runs);
    out << name << " scroll down " << cell(scroll.down) << ", " << scroll.downArea
        << " px painted, header painted " << scroll.headerPaints << " times; across "
        << cell(scroll.across) << ", " << scroll.acrossArea << " px painted\n";
    out.flush();
}

// The peak memory of the day in a fresh process of this program, in MB.
double peakMemoryMb(const QString &from, const QString &name)
{
    QProcess memory;
    memory.start(QCoreApplication::applicationFilePath(), {from, QStringLiteral("--memory"), name});
    memory.waitForFinished(120000);
    return memory.readAllStandardOutput().trimmed().toDouble() / 1024.0;
}

// The table's row of one day: every figure, in the table's order.
void printTableRow(Orvalis &view, const AirportDay &day, const QString &name, const QString &from,
                   QTextStream &out)
{
    const Figures full = measure(40, [&] { repaint(view); });
    const ScrollFigures scroll = measureScroll(view, 100);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    const Figures move = measureMove(view, 40);
    const Figures refill = measure(15, [&] {
        view.Clear();
        fill(view, day);
    });
    const Figures refillPaint = measure(15, [&] {
        view.Clear();
        fill(view, day);
        repaint(view);
    });
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Schedule.jpg"));
    const Figures save = measure(3, [&] { view.SaveImage(file, -1, -1); });
    const QImage written(file);
    const double rssMb = peakMemoryMb(from, name);

    out << "| " << name << " (" << view.itemCount() << " rows, " << day.barCount
        << " bars; picture " << written.width() << "x" << written.height() << ") | " << cell(full)
        << " | " << cell(scroll.down) << " | " << cell(scroll.across) << " | " << cell(move)
        << " | " << cell(refill) << " | " << cell(refillPaint) << " | "
        << (written.isNull() ? QStringLiteral("too tall for a JPEG") : cell(save)) << " | "
        << QString::number(rssMb, 'f', 1) << " |\n";
    out.flush();
}

// One day: read, shown in a fresh control, then measured as the
// environment asks.
bool runWorkload(const QString &name, const QString &from, const Options &options, QTextStream &out)
{
    AirportDay day;
    if (!load(from + QLatin1Char('/') + name + QStringLiteral(".json"), &day)) {
        out << "cannot read " << name << ".json in " << from << '\n';
        return false;
    }
    Orvalis view;
    setUp(view);
    view.show();
    QCoreApplication::processEvents();
    fill(view, day);
    QCoreApplication::processEvents();
    // The middle of the day's rows, where every row has bars.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    repaint(view);
    if (!options.shot.isEmpty() && name == QStringLiteral("atl"))
        saveShot(view, options.shot);
    if (!options.pdf.isEmpty() && name == QStringLiteral("atl"))
        printPdf(view, options.pdf, out);
    if (qEnvironmentVariableIsSet("BENCH_FEEDBACK")) {
        const Feedback f = measureFeedback(view, 200);
        out << "| " << name << " | " << cell(f.move) << " | " << cell(f.hover) << " |\n";
        out.flush();
    } else if (qEnvironmentVariableIsSet("BENCH_REPAINT_ONLY")) {
        printRepaintOnly(view, name, out);
    } else {
        printTableRow(view, day, name, from, out);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QImageReader::setAllocationLimit(0); // the whole-schedule pictures are large
    const Options options = parseOptions(app.arguments().mid(1));
    if (!options.memoryOf.isEmpty())
        return memoryRun(options.folder, options.memoryOf);

    QTextStream out(stdout);
    printTableHead(out);
    for (const auto &[name, from] : workloadsIn(options.folder)) {
        if (!runWorkload(name, from, options, out))
            return 1;
    }
    return 0;
}
