// The model of the whole window with another program on the same plan, on
// the plan file and on a server plan: a write made while the other program
// holds the write lock, and a deletion of a flight it placed meanwhile. Each
// must be refused plainly, change nothing, and leave the window showing
// exactly what a second window loads from the database.
//
//   test_model_other_writer --seed 42      (or VELDOR_SEED)

#include "db/schedulestore.h"
#include "desktop/twips.h"
#include "foreignwritelock.h"
#include "listclick.h"
#include "modaldriver.h"
#include "modelrun.h"
#include "mousedrag.h"
#include "runoptions.h"
#include "schedule_edit/frmselectflight.h"
#include "testplan.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>
#include <utility>

namespace {

// The edits another program gets in the way of.
class OtherWriterRun : public ModelRun
{
public:
    using ModelRun::ModelRun;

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
        if (texts.size() != 2 || !texts.at(1).contains(QLatin1String("changed by another program")))
            problems.append(QStringLiteral("messages: ") + texts.join(QStringLiteral(" | ")));
        m_main.boxes.clear(); // looked at here; check() knows only the usual ones
        const QString state = check();
        if (!state.isEmpty())
            problems.append(state);
        return problems.join(QLatin1Char('\n'));
    }

private:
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
};

} // namespace

class TestModelOtherWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { engines::addEngineRows(); }
    void init() { engines::serverRow(); }
    void lockedWriteFailsPlainlyAndReloads_data();
    void lockedWriteFailsPlainlyAndReloads();
    void deleteOfFlightPlacedElsewhereReloads();
};

void TestModelOtherWriter::lockedWriteFailsPlainlyAndReloads_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"draw", "drop", "move", "erase", "undo", "redo"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Another program on the same plan holds its write lock while the user
// edits, undoes or redoes: the write waits briefly, then fails with a plain
// message, the plan keeps what it held, and the view returns to it.
void TestModelOtherWriter::lockedWriteFailsPlainlyAndReloads()
{
    QFETCH(QString, kind);
    OtherWriterRun run(runOptions().seed, engines::serverRow());
    QVERIFY(run.start());
    const QString problems = run.lockedWrite(kind);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// The other program placed a flight that this one still lists; deleting it
// is refused, and the list and the schedule show what is stored.
void TestModelOtherWriter::deleteOfFlightPlacedElsewhereReloads()
{
    OtherWriterRun run(runOptions().seed, engines::serverRow());
    QVERIFY(run.start());
    const QString problems = run.staleDelete();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

RELIABILITY_MAIN(TestModelOtherWriter, "VELDOR_SOAK_OPS", 3000, 6)
#include "tst_model_other_writer.moc"
