/*
 * Drives the main window under test and judges what it shows against a second window that loads
 * the same day from the database. start() has to succeed first, as the other methods use the
 * windows it sets up. Operations find their place on the screen with gateRows, at and anyBar, and
 * check() then gathers link violations, stray messages, an open dialog and the first difference
 * between two Shown snapshots. m_lockHeld and m_modelProblem bring in what the operations know,
 * and an empty text from check() means that nothing was found.
 */
#include "modelrun.h"

#include "flights/flightlist.h"
#include "invariants.h"
#include "testplan.h"

#include <QAction>
#include <QApplication>
#include <QtTest>
#include <algorithm>

namespace {

// Everything the window shows of the day: the schedule's rows with their
// bars, and the list's lines.
struct Shown
{
    QStringList rows;
    QStringList lines;
    int day = 0;

    // After a move or resize the caption is rebuilt from the description
    // read back from the tag, which drops blanks around it by design; a
    // reload shows the description as stored. Compared without those.
    static QString caption(const QString &text) { return text.simplified(); }

    static Shown of(frmMain &w)
    {
        Shown s;
        const Orvalis &o = w.Orvalis1();
        s.day = o.StartDate();
        for (int row = 0; row < o.itemCount(); ++row) {
            QStringList bars;
            for (int bar = 0; bar < o.timeBarCount(row); ++bar)
                bars.append(QStringLiteral("%1-%2 day %3/%4 key '%5' text '%6' tag '%7' def %8 "
                                           "setting %9")
                                .arg(o.BarStartTime(row, bar))
                                .arg(o.BarEndTime(row, bar))
                                .arg(o.BarStartDate(row, bar))
                                .arg(o.BarEndDate(row, bar))
                                .arg(o.TimeBarKey(row, bar), caption(o.TimeBarText(row, bar)),
                                     o.TimeBarTag(row, bar))
                                .arg(o.TimeBarDef(row, bar))
                                .arg(o.TimeBarSettingA(row, bar)));
            // The bars of a row may be numbered differently in a window that moved them and in one
            // that loaded them. Sorted as text, their order no longer counts; the list lines below
            // stay unsorted, so there it does.
            bars.sort();
            s.rows.append(QStringLiteral("row %1 '%2' data %3 flags %4%5: ")
                              .arg(row)
                              .arg(o.itemText(row))
                              .arg(o.ItemData(row))
                              .arg(o.ItemFlagA(row))
                              .arg(o.ItemFlagB(row)) +
                          bars.join(QStringLiteral(" | ")));
        }
        QListWidget &list = w.listFlights();
        for (int i = 0; i < list.count(); ++i)
            s.lines.append(list.item(i)->text() + QStringLiteral(" #") +
                           list.item(i)->data(Qt::UserRole).toString());
        return s;
    }

    // The first difference, or an empty text.
    static QString difference(const Shown &shown, const Shown &loaded)
    {
        // Tested first, since with different days the rows would mostly differ too and hide the
        // cause.
        if (shown.day != loaded.day)
            return QStringLiteral("shows day %1, the day list chooses %2")
                .arg(shown.day)
                .arg(loaded.day);
        // Runs to the end of the longer side, where value() gives an empty text for a missing row.
        // With 3 rows shown and 4 loaded, i = 3 compares an empty text with "row 3 ..." and
        // reports it.
        for (int i = 0; i < std::max(shown.rows.size(), loaded.rows.size()); ++i) {
            const QString a = shown.rows.value(i);
            const QString b = loaded.rows.value(i);
            if (a != b)
                return QStringLiteral(
                           "schedule differs from the database:\n  shown:  %1\n  stored: %2")
                    .arg(a, b);
        }
        if (shown.lines != loaded.lines)
            return QStringLiteral("list differs from the database:\n  shown:  %1\n  stored: %2")
                .arg(shown.lines.join(QStringLiteral("; ")),
                     loaded.lines.join(QStringLiteral("; ")));
        return {};
    }
};

// The messages the program means to show; anything else is a fault.
bool expectedMessage(const QString &text, bool lockHeld, bool server)
{
    // These must match to the letter, so a message reworded in the program is reported as
    // unexpected until it is changed here as well.
    static const QStringList exact = {
        QStringLiteral("Conflicts with another aircraft!"),
        QStringLiteral("Please Confirm Delete Flight ..."),
        QStringLiteral("Please set printer to landscape"),
        QStringLiteral("Please select a flight date!"),
        QStringLiteral("Please enter a description!"),
        QStringLiteral("Please select an Arrival time!"),
        QStringLiteral("Please select a Departure time!"),
        QStringLiteral("Departure time cannot be equal to or before arrival time!"),
        QStringLiteral("The flight's stay at the gate would run past midnight. Please place it "
                       "earlier in the day."),
    };
    if (exact.contains(text) ||
        text.startsWith(QLatin1String("There were no unscheduled flights found for ")) ||
        text.startsWith(QLatin1String("Schedule has been saved in ")))
        return true;
    // While another program holds the plan, a refused write says so plainly.
    return lockHeld && text.contains(engines::lockedText(server));
}

} // namespace

// A null m_server marks a run on the plan file throughout the class. The seed fixes the
// generator's output, but how uniform_int_distribution maps it is left to the standard library, so
// a replay needs the same one.
ModelRun::ModelRun(quint64 seed, bool server)
    : m_seed(seed)
    , m_random(seed)
{
    if (server)
        m_server = std::make_unique<ServerPlan>();
}

bool ModelRun::start()
{
    // On a server the sample is copied there as an administrator would,
    // and both windows start on it.
    if (m_server) {
        // The copy reads the installed file, so the sample must be in the folder first.
        if (!m_main.folder.installSample() ||
            !engines::copy(m_main.folder.databasePath(), m_server->uri()))
            return false;
        // Set before m_main.start() so that the first window starts on the server; the second
        // window is given the same URI below.
        m_main.serverUri = m_server->uri();
    }
    if (!m_main.start(!m_server))
        return false;
    // Drags are counted, not run, as QDrag::exec() would not return before the drag ends. The
    // lambda holds this, so the object must outlive its use by the window.
    m_main.window->flights().setDragRunner([this](QDrag &) { ++m_dragsStarted; });
    // The second window loads whatever day the first one chooses, straight
    // from the database, as the reference for what the first one shows.
    m_shadow = std::make_unique<frmMain>(m_shadowDb, m_shadowBoxes, m_shadowOpener, m_main.clock,
                                         m_main.folder.path());
    m_shadow->setServerUri(m_main.serverUri);
    m_shadow->resize(m_main.window->size());
    m_shadow->show();
    if (!QTest::qWaitFor([this] { return m_shadow->startedUp(); }, 5000))
        return false;
    m_main.window->activateWindow();
    return m_main.endRequests.isEmpty();
}

// Leaves out rows with ItemFlagA set and rows whose centre lies outside the viewport, where a
// mouse event would miss them. The result can be empty, which a caller has to test before using
// pick() on it.
QList<int> ModelRun::gateRows()
{
    QList<int> rows;
    for (int row = 0; row < view().itemCount(); ++row)
        if (!view().ItemFlagA(row) && viewport()->rect().contains(view().rowRect(row).center()))
            rows.append(row);
    return rows;
}

QPoint ModelRun::at(int row, int minute)
{
    return {qRound(view().xForTime(view().StartDate(), minute)), view().rowRect(row).center().y()};
}

// Chooses evenly among the bars whose centre is visible: three bars draw an index from 0 to 2.
// pick() needs low <= high, so without bars the pair of -1 is returned and no number is drawn.
std::pair<int, int> ModelRun::anyBar()
{
    QList<std::pair<int, int>> bars;
    for (int row = 0; row < view().itemCount(); ++row)
        for (int bar = 0; bar < view().timeBarCount(row); ++bar)
            if (viewport()->rect().contains(view().barRect(row, bar).center()))
                bars.append({row, bar});
    return bars.isEmpty() ? std::pair<int, int>{-1, -1} : bars.at(pick(0, int(bars.size()) - 1));
}

void ModelRun::setEditMode(int mode)
{
    w().menuItem(mode == 0 ? QStringLiteral("mnuScheduleEdit") : QStringLiteral("mnuScheduleErase"))
        ->trigger();
}

QString ModelRun::historyStep(bool undo)
{
    QAction *action = w().menuItem(undo ? QStringLiteral("mnuUndo") : QStringLiteral("mnuRedo"));
    // Built before trigger(), which may change the action's text and enabled state.
    const QString what =
        QStringLiteral("%1 '%2' (%3)")
            .arg(undo ? QStringLiteral("undo") : QStringLiteral("redo"), action->text(),
                 action->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    action->trigger();
    m_lastWasUndo = undo;
    m_messages += m_main.boxes.count();
    return what;
}

QString ModelRun::check()
{
    QStringList problems = invariants::linkViolations(m_main.db.connection());
    // exchange() empties the text as it is read, so a problem noted once is reported by one check
    // only.
    if (!m_modelProblem.isEmpty())
        problems.append(std::exchange(m_modelProblem, QString()));
    if (!m_main.endRequests.isEmpty())
        problems.append(QStringLiteral("the program asked to end"));
    // Judged by m_lockHeld as it is now, so an operation that met the lock must leave the flag set
    // until check() has run.
    for (const QString &text : m_main.boxes.texts())
        if (!expectedMessage(text, m_lockHeld, m_server != nullptr))
            problems.append(QStringLiteral("unexpected message: ") + text);
    if (QApplication::activeModalWidget())
        problems.append(QStringLiteral("a dialog stayed open: ") +
                        QApplication::activeModalWidget()->objectName());
    if (view().StartDate() != days().currentData().toInt())
        problems.append(QStringLiteral("the schedule shows day %1, the day list %2")
                            .arg(view().StartDate())
                            .arg(days().currentData().toInt()));
    // The reference: the same day loaded afresh in the second window.
    m_shadow->showDay(days().currentData().toInt());
    const QString difference = Shown::difference(Shown::of(w()), Shown::of(*m_shadow));
    if (!difference.isEmpty())
        problems.append(difference);
    // Expected messages are no problem in themselves; they are added only to help explain one
    // already found.
    if (!problems.isEmpty() && m_main.boxes.count() > 0)
        problems.append(QStringLiteral("messages of the operation: ") +
                        m_main.boxes.texts().join(QStringLiteral(" | ")));
    return problems.join(QLatin1Char('\n'));
}
