// A randomized model test of the whole window, on the plan file and on a
// server plan. From a seed it drives the real
// main window, the schedule control and the dialogs through random
// operations, with real mouse and key events where the control's editing is
// involved, and answers every message box at random. After each operation:
// - the tables keep their links (a flight is scheduled exactly when a bar
//   names it and it names that bar; every bar's gate and flight exist; no
//   two bars of a gate overlap on a day);
// - the schedule's rows and bars and the list's lines are exactly what a
//   second window shows after loading the same day from the database;
// - every message shown is one the program means to show.
// Any violation prints the seed, the operation's number and the operation.
//
//   test_model --count 1000000 --seed 42      (or VELDOR_SOAK_OPS, VELDOR_SEED)
//   test_model --server-count 20000           (or VELDOR_SOAK_SERVER)

#include "db/schedulestore.h"
#include "desktop/twips.h"
#include "flights/flightlist.h"
#include "foreignwritelock.h"
#include "invariants.h"
#include "listclick.h"
#include "mainwindowfixture.h"
#include "modaldriver.h"
#include "mousedrag.h"
#include "orvalis/orvalis.h"
#include "runoptions.h"
#include "schedule_edit/frmselectflight.h"
#include "testplan.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <utility>

namespace {

// How often the Add a Flight dialog is filled in before the run gives up on it.
constexpr int kTries = 20;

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
        if (shown.day != loaded.day)
            return QStringLiteral("shows day %1, the day list chooses %2")
                .arg(shown.day)
                .arg(loaded.day);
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

class ModelRun
{
public:
    ModelRun(quint64 seed, bool server)
        : m_seed(seed)
        , m_random(seed)
    {
        if (server)
            m_server = std::make_unique<ServerPlan>();
    }

    bool start()
    {
        // On a server the sample is copied there as an administrator would,
        // and both windows start on it.
        if (m_server) {
            if (!m_main.folder.installSample() ||
                !engines::copy(m_main.folder.databasePath(), m_server->uri()))
                return false;
            m_main.serverUri = m_server->uri();
        }
        if (!m_main.start(!m_server))
            return false;
        m_main.window->flights().setDragRunner([this](QDrag &) { ++m_dragsStarted; });
        // The second window loads whatever day the first one chooses, straight
        // from the database, as the reference for what the first one shows.
        m_shadow = std::make_unique<frmMain>(m_shadowDb, m_shadowBoxes, m_shadowOpener,
                                             m_main.clock, m_main.folder.path());
        m_shadow->setServerUri(m_main.serverUri);
        m_shadow->resize(m_main.window->size());
        m_shadow->show();
        if (!QTest::qWaitFor([this] { return m_shadow->startedUp(); }, 5000))
            return false;
        m_main.window->activateWindow();
        return m_main.endRequests.isEmpty();
    }

    // Runs one random operation and checks everything afterwards; an empty
    // result when all holds.
    QString step(QString &operation)
    {
        m_main.boxes.clear();
        for (int i = 0; i < 8; ++i)
            m_main.boxes.answerNext(pick(0, 3) == 0 ? MessageBoxes::Answer::Cancel
                                                    : MessageBoxes::Answer::Ok);
        m_lockHeld = false;
        const qint64 changesBefore = totalChanges();
        operation = runOperation();
        const QString kind = operation.section(QLatin1Char(' '), 0, 0);
        ++m_counts[kind];
        if (totalChanges() != changesBefore)
            ++m_written[kind];
        // Reloads after a refused write come from the event loop.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return check();
    }

    // One edit that writes, made while another program holds the file's
    // write lock: it must fail with one plain message, change nothing, and
    // leave the view showing what is stored. Problems as text, or empty.
    QString lockedWrite(const QString &kind)
    {
        // Undo and redo need a stored step first, made while the file is free.
        const bool history = kind == QLatin1String("undo") || kind == QLatin1String("redo");
        if (history) {
            const QString made = writingEdit(QStringLiteral("move"));
            if (!made.isEmpty())
                return made;
            if (kind == QLatin1String("redo"))
                w().menuItem(QStringLiteral("mnuUndo"))->trigger();
            if (!w().menuItem(kind == QLatin1String("undo") ? QStringLiteral("mnuUndo")
                                                            : QStringLiteral("mnuRedo"))
                     ->isEnabled())
                return QStringLiteral("no step to ") + kind;
        }
        m_main.boxes.clear();
        const QString before = storedLinks();
        ForeignWriteLock other(target());
        if (!other.held())
            return QStringLiteral("the other program did not take the lock");
        m_lockHeld = true;
        QString attempted;
        if (history)
            historyStep(kind == QLatin1String("undo"));
        else
            attempted = writingEdit(kind);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        if (!other.release())
            return QStringLiteral("the other program did not end cleanly");

        QStringList problems;
        if (!attempted.isEmpty())
            problems.append(attempted);
        const QStringList texts = m_main.boxes.texts();
        if (texts.size() != 1 || !texts.first().contains(engines::lockedText(m_server != nullptr)))
            problems.append(QStringLiteral("messages: ") + texts.join(QStringLiteral(" | ")));
        if (storedLinks() != before)
            problems.append(QStringLiteral("the refused edit changed the database"));
        const QString state = check();
        if (!state.isEmpty())
            problems.append(state);
        return problems.join(QLatin1Char('\n'));
    }

    // Another program places the flight of the list's first line, then the
    // user deletes that line: the deletion is refused plainly, and the list
    // and the schedule return to what is stored. Problems as text, or empty.
    QString staleDelete()
    {
        if (list().count() == 0)
            return QStringLiteral("no listed flight");
        const int flightId = list().item(0)->data(Qt::UserRole).toInt();
        {
            Database other;
            if (!other.open(target()))
                return QStringLiteral("the other program cannot open the plan");
            ScheduleStore store(other);
            const auto [row, start] = freeSpan(60);
            if (row < 0)
                return QStringLiteral("no free span");
            const int day = view().StartDate();
            int id = 0;
            if (store.placeFlight(Bar{.flightId = flightId,
                                      .gateId = view().ItemData(row),
                                      .startDay = day,
                                      .startTime = start,
                                      .endDay = day,
                                      .endTime = start + 60},
                                  id) != ScheduleStore::WriteResult::Done)
                return QStringLiteral("the other program could not place the flight");
        }
        m_main.boxes.clear();
        m_main.boxes.answerNext(MessageBoxes::Answer::Ok);
        clickLine(list(), 0);
        w().menuItem(QStringLiteral("mnuDeleteFlight"))->trigger();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QStringList problems;
        const QStringList texts = m_main.boxes.texts();
        if (texts.size() != 2 || !texts.at(1).contains(QLatin1String("placed on a gate")))
            problems.append(QStringLiteral("messages: ") + texts.join(QStringLiteral(" | ")));
        m_main.boxes.clear(); // looked at here; check() knows only the usual ones
        const QString state = check();
        if (!state.isEmpty())
            problems.append(state);
        return problems.join(QLatin1Char('\n'));
    }

    QString summary() const
    {
        QStringList parts;
        for (const auto &[name, count] : m_counts) {
            const auto written = m_written.find(name);
            parts.append(QStringLiteral("%1 %2 (%3 wrote)")
                             .arg(name)
                             .arg(count)
                             .arg(written == m_written.end() ? 0 : written->second));
        }
        return parts.join(QStringLiteral(", ")) +
               QStringLiteral("; dialogs answered %1, messages answered %2, drags started %3")
                   .arg(m_dialogs)
                   .arg(m_messages)
                   .arg(m_dragsStarted);
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    // Rows the window's connection has changed since it opened; on a server,
    // which keeps no such count, the changes it logged.
    qint64 totalChanges()
    {
        QSqlQuery q(m_main.db.connection());
        return q.exec(m_server ? QStringLiteral("SELECT COUNT(*) FROM ChangeLog")
                               : QStringLiteral("SELECT total_changes()")) &&
                       q.next()
                   ? q.value(0).toLongLong()
                   : -1;
    }

    QString target() const { return m_server ? m_server->uri() : m_main.folder.databasePath(); }

    frmMain &w() { return *m_main.window; }
    Orvalis &view() { return w().Orvalis1(); }
    QWidget *viewport() { return view().viewport(); }
    QListWidget &list() { return w().listFlights(); }
    QComboBox &days() { return w().cbScheduleDate(); }

    QList<int> gateRows()
    {
        QList<int> rows;
        for (int row = 0; row < view().itemCount(); ++row)
            if (!view().ItemFlagA(row) && viewport()->rect().contains(view().rowRect(row).center()))
                rows.append(row);
        return rows;
    }
    int anyRow()
    {
        QList<int> rows;
        for (int row = 0; row < view().itemCount(); ++row)
            if (viewport()->rect().contains(view().rowRect(row).center()))
                rows.append(row);
        return rows.isEmpty() ? -1 : rows.at(pick(0, int(rows.size()) - 1));
    }
    QPoint at(int row, int minute)
    {
        return {qRound(view().xForTime(view().StartDate(), minute)),
                view().rowRect(row).center().y()};
    }
    // A bar on the screen: row and bar, or row -1.
    std::pair<int, int> anyBar()
    {
        QList<std::pair<int, int>> bars;
        for (int row = 0; row < view().itemCount(); ++row)
            for (int bar = 0; bar < view().timeBarCount(row); ++bar)
                if (viewport()->rect().contains(view().barRect(row, bar).center()))
                    bars.append({row, bar});
        return bars.isEmpty() ? std::pair<int, int>{-1, -1}
                              : bars.at(pick(0, int(bars.size()) - 1));
    }
    void setEditMode(int mode)
    {
        w().menuItem(mode == 0 ? QStringLiteral("mnuScheduleEdit")
                               : QStringLiteral("mnuScheduleErase"))
            ->trigger();
    }

    QString runOperation()
    {
        // Undo often comes in runs, and redo follows undo: so redo has
        // something to do now and then.
        if (std::exchange(m_lastWasUndo, false) && chance(50))
            return historyStep(chance(40));
        const int kind = pick(0, 1099);
        if (kind >= 1000)
            return historyStep(kind < 1065);
        if (kind < 170)
            return draw();
        if (kind < 310)
            return move(false);
        if (kind < 420)
            return move(true);
        if (kind < 500)
            return erase();
        if (kind < 640)
            return drop();
        if (kind < 740)
            return addFlight();
        if (kind < 820)
            return deleteFlight();
        if (kind < 870)
            return dayByMouse();
        if (kind < 920)
            return dayByKeys();
        if (kind < 950)
            return tip();
        if (kind < 975)
            return switchMode();
        if (kind < 985)
            return savePicture();
        if (kind < 998)
            return print();
        return lockedEdit();
    }

    // Drawing a bar, then Select (of a random line), Cancel or the close box.
    QString draw()
    {
        const QList<int> rows = gateRows();
        if (rows.isEmpty())
            return QStringLiteral("draw (no gate row)");
        const int row = rows.at(pick(0, int(rows.size()) - 1));
        const int start = pick(360, 1340);
        const int end = std::min(1380, start + pick(5, 200));
        const int answer = pick(0, 9); // 0..6 Select, 7..8 Cancel, 9 close box
        int chosen = -1;
        ModalDriver driver([&](QDialog &dialog, int) {
            auto *picker = qobject_cast<frmSelectFlight *>(&dialog);
            if (!picker) {
                dialog.reject();
                return;
            }
            ++m_dialogs;
            QListWidget &l = picker->listFlights();
            if (answer <= 6 && l.count() > 0) {
                chosen = pick(0, l.count() - 1);
                clickLine(l, chosen);
                QTest::mouseClick(&picker->cmdSelectFlight(), Qt::LeftButton);
            } else if (answer <= 8) {
                QTest::mouseClick(&picker->cmdCancelSelect(), Qt::LeftButton);
            } else {
                picker->close();
            }
            // With nothing to select, Select leaves the picker open; Cancel it.
            if (picker->isVisible())
                QTest::mouseClick(&picker->cmdCancelSelect(), Qt::LeftButton);
        });
        dragMouse(viewport(), at(row, start), at(row, end));
        m_messages += m_main.boxes.count();
        return QStringLiteral("draw row %1 %2-%3 mode %4, %5")
            .arg(row)
            .arg(start)
            .arg(end)
            .arg(view().EditMode())
            .arg(driver.dialogsSeen() == 0 ? QStringLiteral("no picker")
                 : answer <= 6             ? QStringLiteral("select line %1").arg(chosen)
                 : answer <= 8             ? QStringLiteral("cancel")
                                           : QStringLiteral("close box"));
    }

    // Moving a bar (in time and maybe into another row), or stretching or
    // shortening it at one of its ends.
    QString move(bool resize)
    {
        const auto [row, bar] = anyBar();
        if (row < 0)
            return QStringLiteral("move (no bar)");
        const QRect r = view().barRect(row, bar);
        const QString key = view().TimeBarKey(row, bar);
        QPoint from = r.center();
        QPoint to = from + QPoint(pick(-150, 150), 0);
        QString what;
        if (resize) {
            const bool right = chance(50);
            from = QPoint(right ? r.right() - 1 : r.left() + 1, r.center().y());
            to = from + QPoint(pick(-80, 80), 0);
            what = right ? QStringLiteral("resize end") : QStringLiteral("resize start");
        } else {
            what = QStringLiteral("move");
            if (chance(40)) {
                const int target = anyRow();
                if (target >= 0)
                    to.setY(view().rowRect(target).center().y());
                what = QStringLiteral("move across rows to y %1,").arg(to.y());
            }
        }
        ModalDriver driver([](QDialog &dialog, int) { dialog.reject(); });
        dragMouse(viewport(), from, to);
        m_messages += m_main.boxes.count();
        return QStringLiteral("%1 bar '%2' of row %3 by %4 px, mode %5")
            .arg(what, key)
            .arg(row)
            .arg(to.x() - from.x())
            .arg(view().EditMode());
    }

    QString erase()
    {
        setEditMode(1);
        const auto [row, bar] = anyBar();
        QString what;
        if (row >= 0 && chance(85)) {
            what = QStringLiteral("erase bar '%1' of row %2")
                       .arg(view().TimeBarKey(row, bar))
                       .arg(row);
            QTest::mouseClick(viewport(), Qt::LeftButton, {}, view().barRect(row, bar).center());
        } else {
            const int target = anyRow();
            if (target < 0)
                return QStringLiteral("erase (no row)");
            const int minute = pick(360, 1380);
            what = QStringLiteral("erase click on row %1 at %2").arg(target).arg(minute);
            QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(target, minute));
        }
        if (chance(70))
            setEditMode(0);
        m_messages += m_main.boxes.count();
        return what;
    }

    // A line pressed in the list (which starts the drag), then dropped at a
    // random point of the schedule.
    QString drop()
    {
        int line = -1;
        if (list().count() > 0 && chance(90)) {
            line = pick(0, list().count() - 1);
            clickLine(list(), line);
        }
        QPoint point;
        const int where = pick(0, 9);
        const int row = anyRow();
        if (row < 0)
            return QStringLiteral("drop (no row)");
        if (where == 0)
            point = QPoint(pick(0, view().labelColumnWidth()), view().rowRect(row).center().y());
        else if (where == 1)
            point = QPoint(pick(view().labelColumnWidth(), viewport()->width() - 1),
                           pick(-view().headerHeight(), -1)); // above the viewport
        else
            point = at(row, pick(300, 1400));
        const QPoint onControl = viewport()->mapTo(&view(), point);
        Q_EMIT view().DragDrop(&list(), twips::fromPixels(onControl.x()),
                               twips::fromPixels(onControl.y()));
        m_messages += m_main.boxes.count();
        return QStringLiteral("drop line %1 at (%2, %3) row %4")
            .arg(line)
            .arg(point.x())
            .arg(point.y())
            .arg(row);
    }

    // Add a Flight with valid or invalid entries; Save, retries, or Cancel.
    QString addFlight()
    {
        QString what = QStringLiteral("add flight");
        const ModalDriver::Act fill = [&](QDialog &dialog, int visit) {
            if (dialog.objectName() != QLatin1String("frmFlight")) {
                dialog.reject();
                return;
            }
            ++m_dialogs;
            auto *date = dialog.findChild<QComboBox *>(QStringLiteral("cbFlightDate"));
            auto *description = dialog.findChild<QLineEdit *>(QStringLiteral("txtDescription"));
            auto *arrive = dialog.findChild<QComboBox *>(QStringLiteral("cbArrive"));
            auto *depart = dialog.findChild<QComboBox *>(QStringLiteral("cbDepart"));
            auto *notes = dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtNotes"));
            auto *save = dialog.findChild<QPushButton *>(QStringLiteral("cmdSave"));
            auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
            if (!date || !description || !arrive || !depart || !notes || !save || !cancel) {
                dialog.reject();
                return;
            }
            if (visit > 1 && chance(40)) {
                what += QStringLiteral(", cancel");
                QTest::mouseClick(cancel, Qt::LeftButton);
                return;
            }
            // Each entry left out now and then, or wrong.
            if (!chance(8))
                date->setCurrentIndex(pick(1, date->count() - 1));
            static const QString letters = QStringLiteral("ABCDEFKLNSZ 0123456789äø-/");
            QString text;
            const int length = chance(5) ? 0 : pick(1, 10);
            for (int i = 0; i < length; ++i)
                text.append(letters.at(pick(0, int(letters.size()) - 1)));
            if (chance(4))
                text = QStringLiteral("   ");
            description->clear();
            // Typed where the test's keyboard has the letters.
            bool ascii = true;
            for (const QChar c : text)
                ascii = ascii && c.unicode() < 128;
            if (ascii)
                QTest::keyClicks(description, text);
            else
                description->insert(text);
            if (!chance(8))
                arrive->setCurrentIndex(pick(1, arrive->count() - 1));
            if (!chance(8)) {
                const int stay = chance(15) ? pick(-30, 9) : pick(10, 240);
                depart->setCurrentIndex(
                    std::clamp(arrive->currentIndex() + stay, 1, depart->count() - 1));
            }
            notes->setPlainText(
                chance(50) ? QString() : QStringLiteral("Note %1\nsecond line").arg(pick(0, 999)));
            what += QStringLiteral(", save '%1' day %2 %3-%4")
                        .arg(text)
                        .arg(date->currentIndex())
                        .arg(arrive->currentData().toInt())
                        .arg(depart->currentData().toInt());
            QTest::mouseClick(save, Qt::LeftButton);
        };
        // A refused Save leaves the dialog open for the next try.
        ModalDriver driver(fill, kTries);
        w().menuItem(QStringLiteral("mnuFlights"))->trigger();
        m_messages += m_main.boxes.count();
        return what;
    }

    QString deleteFlight()
    {
        int line = -1;
        if (list().count() > 0 && chance(90)) {
            line = pick(0, list().count() - 1);
            clickLine(list(), line);
        }
        QAction *action = w().menuItem(QStringLiteral("mnuDeleteFlight"));
        const bool enabled = action->isEnabled();
        // Through the shortcut's action, as the menu would.
        action->trigger();
        m_messages += m_main.boxes.count();
        return QStringLiteral("delete flight line %1 (command %2), answered %3")
            .arg(line)
            .arg(enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"))
            .arg(m_main.boxes.count() > 0 ? QStringLiteral("box") : QStringLiteral("nothing"));
    }

    // A pick with the mouse reloads at once, unless an arrow key that moved
    // nothing left the skip flag set: then the pick only clears it, the old
    // day stays shown, and the user presses Enter to load the new one.
    QString dayByMouse()
    {
        const int index = pick(0, days().count() - 1);
        const int before = days().currentIndex();
        const int shownDay = view().StartDate();
        days().showPopup();
        QAbstractItemView *popup = days().view();
        const QRect r = popup ? popup->visualRect(days().model()->index(index, 0)) : QRect();
        if (popup && popup->isVisible() && popup->viewport()->rect().contains(r.center())) {
            QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            days().hidePopup();
            days().setCurrentIndex(index);
        }
        if (popup && popup->isVisible())
            days().hidePopup();
        QString what = QStringLiteral("day %1 by mouse").arg(index);
        if (index != before && m_skipReload) {
            m_skipReload = false;
            if (view().StartDate() != shownDay)
                m_modelProblem = QStringLiteral("the pick after an arrow key that moved nothing "
                                                "reloaded");
            QTest::keyClick(&days(), Qt::Key_Return);
            what += QStringLiteral(" (skipped after the arrow key, then Enter)");
        }
        m_messages += m_main.boxes.count();
        return what;
    }

    QString dayByKeys()
    {
        days().setFocus();
        QString keys;
        const int presses = pick(1, 4);
        for (int i = 0; i < presses; ++i) {
            const bool down = chance(60);
            const int before = days().currentIndex();
            QTest::keyClick(&days(), down ? Qt::Key_Down : Qt::Key_Up);
            // Every arrow sets the flag; the change it causes clears it again.
            m_skipReload = days().currentIndex() == before;
            keys += down ? QStringLiteral("Down ") : QStringLiteral("Up ");
        }
        QTest::keyClick(&days(), Qt::Key_Return);
        m_messages += m_main.boxes.count();
        return QStringLiteral("day by keys %1Enter -> %2").arg(keys).arg(days().currentIndex());
    }

    // Edit > Undo or Edit > Redo, as the menu gives it (nothing when the
    // item is disabled).
    QString historyStep(bool undo)
    {
        QAction *action =
            w().menuItem(undo ? QStringLiteral("mnuUndo") : QStringLiteral("mnuRedo"));
        const QString what =
            QStringLiteral("%1 '%2' (%3)")
                .arg(undo ? QStringLiteral("undo") : QStringLiteral("redo"), action->text(),
                     action->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
        action->trigger();
        m_lastWasUndo = undo;
        m_messages += m_main.boxes.count();
        return what;
    }

    QString tip()
    {
        const auto [row, bar] = anyBar();
        if (row < 0)
            return QStringLiteral("tip (no bar)");
        const QPoint p = view().barRect(row, bar).center();
        QHelpEvent help(QEvent::ToolTip, p, viewport()->mapToGlobal(p));
        QApplication::sendEvent(viewport(), &help);
        return QStringLiteral("tip of row %1 bar %2").arg(row).arg(bar);
    }

    QString switchMode()
    {
        const int mode = chance(30) ? 1 : 0;
        setEditMode(mode);
        return QStringLiteral("mode %1").arg(mode);
    }

    QString savePicture()
    {
        w().menuItem(QStringLiteral("mnuSaveJPG"))->trigger();
        m_messages += m_main.boxes.count();
        return QStringLiteral("save picture");
    }

    // The command as the menu gives it; the window prints into a PDF file.
    QString print()
    {
        w().menuItem(QStringLiteral("mnuPrintSchedule"))->trigger();
        m_messages += m_main.boxes.count();
        return QStringLiteral("print");
    }

    // The bars and links as stored, to see that a refused edit wrote nothing.
    QString storedLinks()
    {
        QStringList parts;
        for (const char *sql :
             {"SELECT FlightID, FlightTimebarID, 0, 0 FROM Flights ORDER BY FlightID",
              "SELECT TimeBarID, GateID, TimebarStartTime, TimebarEndTime FROM TimeBars "
              "ORDER BY TimeBarID"}) {
            QSqlQuery q(m_main.db.connection());
            if (!q.exec(QString::fromLatin1(sql)))
                return QStringLiteral("unreadable");
            while (q.next())
                parts.append(QStringLiteral("%1:%2:%3-%4")
                                 .arg(q.value(0).toString(), q.value(1).toString(),
                                      q.value(2).toString(), q.value(3).toString()));
            parts.append(QStringLiteral("|"));
        }
        return parts.join(QLatin1Char(','));
    }

    // A free span of a gate row: row and start, or row -1.
    std::pair<int, int> freeSpan(int length)
    {
        const int day = view().StartDate();
        for (const int row : gateRows())
            for (int m = 420; m + length <= 1300; m += 20)
                if (view().TimeSpanOverlaps(row, -1, row, m, m + length, day, day) == 0)
                    return {row, m};
        return {-1, -1};
    }

    // An edit of the given kind that reaches the database; a problem text
    // when the screen offers no such edit.
    QString writingEdit(const QString &kind)
    {
        setEditMode(0);
        if (kind == QLatin1String("draw")) {
            const auto [row, start] = freeSpan(60);
            if (row < 0 || list().count() == 0)
                return QStringLiteral("no free span or no listed flight to draw");
            ModalDriver driver([](QDialog &dialog, int) {
                auto *picker = qobject_cast<frmSelectFlight *>(&dialog);
                if (!picker) {
                    dialog.reject();
                    return;
                }
                QTest::mouseClick(&picker->cmdSelectFlight(), Qt::LeftButton);
                if (picker->isVisible())
                    QTest::mouseClick(&picker->cmdCancelSelect(), Qt::LeftButton);
            });
            dragMouse(viewport(), at(row, start + 10), at(row, start + 40));
        } else if (kind == QLatin1String("drop")) {
            const auto [row, start] = freeSpan(300);
            if (row < 0 || list().count() == 0)
                return QStringLiteral("no free span or no listed flight to drop");
            clickLine(list(), 0);
            const QPoint onControl = viewport()->mapTo(&view(), at(row, start));
            Q_EMIT view().DragDrop(&list(), twips::fromPixels(onControl.x()),
                                   twips::fromPixels(onControl.y()));
        } else if (kind == QLatin1String("move")) {
            const int day = view().StartDate();
            for (const int row : gateRows()) {
                for (int bar = 0; bar < view().timeBarCount(row); ++bar) {
                    const int start = view().BarStartTime(row, bar);
                    const int end = view().BarEndTime(row, bar);
                    if (end + 30 > 1380 ||
                        view().TimeSpanOverlaps(row, bar, row, start + 30, end + 30, day, day) != 0)
                        continue;
                    const QPoint from = view().barRect(row, bar).center();
                    const int shift =
                        qRound(view().xForTime(day, start + 30) - view().xForTime(day, start));
                    dragMouse(viewport(), from, from + QPoint(shift, 0));
                    return {};
                }
            }
            return QStringLiteral("no bar to move");
        } else {
            const auto [row, bar] = anyBar();
            if (row < 0)
                return QStringLiteral("no bar to erase");
            setEditMode(1);
            QTest::mouseClick(viewport(), Qt::LeftButton, {}, view().barRect(row, bar).center());
            setEditMode(0);
        }
        return {};
    }

    // Another program holds the file's write lock while an edit is made: the
    // write waits, then fails plainly, and the view returns to what is stored.
    QString lockedEdit()
    {
        ForeignWriteLock other(target());
        if (!other.held())
            m_modelProblem = QStringLiteral("the other program did not take the lock");
        m_lockHeld = true;
        QString what;
        switch (pick(0, 5)) {
        case 0:
            what = draw();
            break;
        case 1:
            what = move(false);
            break;
        case 2:
            what = erase();
            break;
        case 3:
            what = historyStep(true);
            break;
        case 4:
            what = historyStep(false);
            break;
        default:
            what = drop();
            break;
        }
        // The deferred reload runs while the lock is still held: reading works.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        if (!other.release())
            m_modelProblem = QStringLiteral("the other program did not end cleanly");
        return QStringLiteral("locked: ") + what;
    }

    QString check()
    {
        QStringList problems = invariants::linkViolations(m_main.db.connection());
        if (!m_modelProblem.isEmpty())
            problems.append(std::exchange(m_modelProblem, QString()));
        if (!m_main.endRequests.isEmpty())
            problems.append(QStringLiteral("the program asked to end"));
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
        if (!problems.isEmpty() && m_main.boxes.count() > 0)
            problems.append(QStringLiteral("messages of the operation: ") +
                            m_main.boxes.texts().join(QStringLiteral(" | ")));
        return problems.join(QLatin1Char('\n'));
    }

    quint64 m_seed;
    std::mt19937_64 m_random;
    std::unique_ptr<ServerPlan> m_server; // outlives both windows
    MainWindowFixture m_main;
    Database m_shadowDb;
    ScriptedMessageBoxes m_shadowBoxes;
    RecordingOpener m_shadowOpener;
    std::unique_ptr<frmMain> m_shadow;
    std::map<QString, long long> m_counts;
    std::map<QString, long long> m_written; // operations that changed the database
    long long m_dialogs = 0;
    long long m_messages = 0;
    long long m_dragsStarted = 0;
    bool m_lockHeld = false;
    bool m_skipReload = false; // the day list's skip flag, as the model expects it
    bool m_lastWasUndo = false;
    QString m_modelProblem;
};

} // namespace

class TestModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { engines::addEngineRows(); }
    void init() { engines::serverRow(); }
    void randomOperationsKeepViewAndDatabaseTogether();
    void lockedWriteFailsPlainlyAndReloads_data();
    void lockedWriteFailsPlainlyAndReloads();
    void deleteOfFlightPlacedElsewhereReloads();
};

void TestModel::randomOperationsKeepViewAndDatabaseTogether()
{
    const RunOptions &options = runOptions();
    const long long count = engines::count();
    ModelRun run(options.seed, engines::serverRow());
    QVERIFY(run.start());
    // The first state, before any operation.
    QString operation = QStringLiteral("start");
    long long done = 0;
    QElapsedTimer timer;
    timer.start();
    for (long long n = 1; n <= count; ++n) {
        const QString problems = run.step(operation);
        if (!problems.isEmpty()) {
            std::printf("violation: seed %llu operation %lld: %s\n%s\n",
                        static_cast<unsigned long long>(options.seed), n, qPrintable(operation),
                        qPrintable(problems));
            std::fflush(stdout);
            QFAIL(qPrintable(QStringLiteral("seed %1 operation %2: %3\n%4")
                                 .arg(options.seed)
                                 .arg(n)
                                 .arg(operation, problems)));
        }
        ++done;
        if (qEnvironmentVariableIsSet("VELDOR_TRACE")) {
            std::printf("%lld: %s\n", n, qPrintable(operation));
            std::fflush(stdout);
        }
        if (n % 10000 == 0) {
            std::printf("%lld operations\n", n);
            std::fflush(stdout);
        }
    }
    qInfo("operations run: %lld in %.1f s, invariant violations: 0 (%s)", done,
          double(timer.elapsed()) / 1000.0, qPrintable(run.summary()));
}

void TestModel::lockedWriteFailsPlainlyAndReloads_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"draw", "drop", "move", "erase", "undo", "redo"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Another program on the same plan holds its write lock while the user
// edits, undoes or redoes: the write waits briefly, then fails with a plain
// message, the plan keeps what it held, and the view returns to it.
void TestModel::lockedWriteFailsPlainlyAndReloads()
{
    QFETCH(QString, kind);
    ModelRun run(runOptions().seed, engines::serverRow());
    QVERIFY(run.start());
    const QString problems = run.lockedWrite(kind);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// The other program placed a flight that this one still lists; deleting it
// is refused, and the list and the schedule show what is stored.
void TestModel::deleteOfFlightPlacedElsewhereReloads()
{
    ModelRun run(runOptions().seed, engines::serverRow());
    QVERIFY(run.start());
    const QString problems = run.staleDelete();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

RELIABILITY_MAIN(TestModel, "VELDOR_SOAK_OPS", 3000, 6)
#include "tst_model.moc"
