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

#include "desktop/twips.h"
#include "foreignwritelock.h"
#include "listclick.h"
#include "modaldriver.h"
#include "modelrun.h"
#include "mousedrag.h"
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
#include <map>
#include <utility>

namespace {

// How often the Add a Flight dialog is filled in before the run gives up on it.
constexpr int kTries = 20;

// The random operations: each as a user makes it, then every check.
class RandomRun : public ModelRun
{
public:
    using ModelRun::ModelRun;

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

    int anyRow()
    {
        QList<int> rows;
        for (int row = 0; row < view().itemCount(); ++row)
            if (viewport()->rect().contains(view().rowRect(row).center()))
                rows.append(row);
        return rows.isEmpty() ? -1 : rows.at(pick(0, int(rows.size()) - 1));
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

    // A description now and then empty or blank, typed into the field; the
    // text typed.
    QString typeDescription(QLineEdit *description)
    {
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
        return text;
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
            const QString text = typeDescription(description);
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

    std::map<QString, long long> m_counts;
    std::map<QString, long long> m_written; // operations that changed the database
    long long m_dialogs = 0;
    bool m_skipReload = false; // the day list's skip flag, as the model expects it
};

} // namespace

class TestModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { engines::addEngineRows(); }
    void init() { engines::serverRow(); }
    void randomOperationsKeepViewAndDatabaseTogether();
};

void TestModel::randomOperationsKeepViewAndDatabaseTogether()
{
    const RunOptions &options = runOptions();
    const long long count = engines::count();
    RandomRun run(options.seed, engines::serverRow());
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

RELIABILITY_MAIN(TestModel, "VELDOR_SOAK_OPS", 3000, 6)
#include "tst_model.moc"
