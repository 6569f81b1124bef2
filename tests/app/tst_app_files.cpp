// File > Import..., Import Schedule... and Export... in the window: the
// dialogs answered as a user would, every message seen, the shown day and
// the list shown afresh after an import, and nothing imported from a bad
// file.

#include "app/frmmain.h"
#include "db/schedulestore.h"
#include "mainwindowfixture.h"
#include "modaldriver.h"
#include "session/plansession.h"
#include "ssimrecords.h"
#include "texts/daynumbers.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QtTest>

namespace {

const int kToday = daynumbers::fromDate(QDate(2026, 12, 14));

// A new gate taking aircraft up to code C, and on the window's first day a
// flight placed there and one that waits.
const QByteArray kGates = "terminal,gate,min_size,max_size,arrivals,departures,buffer,contact\n"
                          "Terminal Z,Z01,,C,,,10,yes\n";
const QByteArray kFlights =
    "flight,day,in,out,out_day,aircraft,size,arrival,departure,notes,terminal,gate\n"
    "ZZ1,2026-12-14,09:00,10:00,,A320,,,,,Terminal Z,Z01\n"
    "ZZ2,2026-12-14,11:00,12:30,,B77W,,,,waits,,\n";

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool listHolds(const QListWidget &list, const QString &flight)
{
    for (int i = 0; i < list.count(); ++i) {
        if (list.item(i)->text().contains(flight))
            return true;
    }
    return false;
}

// Answers the file dialog with the files, or the folder, given; any other
// dialog is a fault.
struct FileDialogAnswer
{
    QString objectName;
    QString folder;
    QStringList files; // empty: the folder itself is chosen
    bool seen = false;

    ModalDriver::Act act()
    {
        return [this](QDialog &dialog, int) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            if (!files || dialog.objectName() != objectName) {
                dialog.reject();
                return;
            }
            seen = true;
            files->setDirectory(folder);
            if (this->files.isEmpty()) {
                files->selectFile(folder);
            } else {
                QStringList quoted;
                for (const QString &name : std::as_const(this->files))
                    quoted << u'"' + name + u'"';
                files->selectFile(quoted.join(u' '));
            }
            dialog.accept(); // QFileDialog's own, which reads the chosen names
        };
    }
};

// A season of one rotation at NRH: ZZ 5 lands from Copenhagen on the
// window's first day and leaves as ZZ 6 an hour later.
QByteArray oneRotation()
{
    using namespace ssimtest;
    return file({header(), carrier('L', "ZZ", "01DEC26", "31DEC26"),
                 Leg("ZZ", 5)
                     .period("14DEC26", "14DEC26")
                     .from("CPH", "0800")
                     .to("NRH", "0900")
                     .onward("ZZ", 6),
                 Leg("ZZ", 6).period("14DEC26", "14DEC26").from("NRH", "1000").to("CPH", "1100"),
                 trailer("ZZ")},
                true);
}

int barsOnToday(frmMain &window)
{
    QList<DayBar> bars;
    return window.session().store().barsOfDay(kToday, bars) ? int(bars.size()) : -1;
}

} // namespace

class TestAppFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void itemsEndTheFileMenu();
    void importShowsTheDayAfresh();
    void badFileImportsNothing();
    void exportWritesTheShownDay();
    void scheduleImportShowsItsVisits();
};

void TestAppFiles::itemsEndTheFileMenu()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    frmMain &w = *f.window;
    const QList<QAction *> file = w.menuBar()->actions().at(0)->menu()->actions();
    QVERIFY(file.size() >= 4);
    QVERIFY(file.at(file.size() - 4)->isSeparator());
    QCOMPARE(file.at(file.size() - 3), w.menuItem(QStringLiteral("mnuImport")));
    QCOMPARE(file.at(file.size() - 2), w.menuItem(QStringLiteral("mnuImportSchedule")));
    QCOMPARE(file.at(file.size() - 1), w.menuItem(QStringLiteral("mnuExport")));
    QCOMPARE(w.menuItem(QStringLiteral("mnuImport"))->text(), QStringLiteral("Import..."));
    QCOMPARE(w.menuItem(QStringLiteral("mnuImportSchedule"))->text(),
             QStringLiteral("Import Schedule..."));
    QCOMPARE(w.menuItem(QStringLiteral("mnuExport"))->text(), QStringLiteral("Export..."));
    // Import changes the plan and goes off with the other edit commands
    // while the plan is read-only; export only reads it.
    QActionGroup *edits = w.menuItem(QStringLiteral("mnuScheduleEdit"))->actionGroup();
    QVERIFY(edits);
    QCOMPARE(w.menuItem(QStringLiteral("mnuImport"))->actionGroup(), edits);
    QCOMPARE(w.menuItem(QStringLiteral("mnuImportSchedule"))->actionGroup(), edits);
    QVERIFY(!w.menuItem(QStringLiteral("mnuExport"))->actionGroup());
    edits->setEnabled(false);
    QVERIFY(!w.menuItem(QStringLiteral("mnuImport"))->isEnabled());
    QVERIFY(!w.menuItem(QStringLiteral("mnuImportSchedule"))->isEnabled());
    QVERIFY(w.menuItem(QStringLiteral("mnuExport"))->isEnabled());
}

void TestAppFiles::importShowsTheDayAfresh()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    frmMain &w = *f.window;
    QCOMPARE(w.shownDay(), kToday);
    QVERIFY(writeFile(f.folder.path() + QStringLiteral("/gates.csv"), kGates));
    QVERIFY(writeFile(f.folder.path() + QStringLiteral("/day.csv"), kFlights));
    const int barsBefore = barsOnToday(w);
    QVERIFY(!listHolds(w.listFlights(), QStringLiteral("ZZ2")));

    FileDialogAnswer answer{QStringLiteral("dlgImport"),
                            f.folder.path(),
                            {QStringLiteral("day.csv"), QStringLiteral("gates.csv")}};
    ModalDriver driver(answer.act());
    w.menuItem(QStringLiteral("mnuImport"))->trigger();
    QVERIFY(answer.seen);
    QCOMPARE(f.boxes.count(), 1);
    QCOMPARE(f.boxes.boxes().first().title, QStringLiteral("Import"));
    QCOMPARE(f.boxes.texts().first(),
             QStringLiteral("Imported day.csv and gates.csv.\n\nGates: 1 added, 0 given new rules, "
                            "0 unchanged. Flights: 2 added, 0 changed, 1 placed on gates, 0 "
                            "unchanged."));
    // The list and the schedule show the day as it is stored now.
    QVERIFY(QTest::qWaitFor([&] { return listHolds(w.listFlights(), QStringLiteral("ZZ2")); }));
    QCOMPARE(barsOnToday(w), barsBefore + 1);
    QCOMPARE(w.shownDay(), kToday);

    // The same files again change nothing.
    f.boxes.clear();
    w.menuItem(QStringLiteral("mnuImport"))->trigger();
    QCOMPARE(f.boxes.count(), 1);
    QVERIFY2(f.boxes.texts().first().contains(QStringLiteral("Gates: 0 added, 0 given new rules, "
                                                             "1 unchanged. Flights: 0 added, 0 "
                                                             "changed, 0 placed on gates, 2 "
                                                             "unchanged.")),
             qPrintable(f.boxes.texts().first()));
    QCOMPARE(barsOnToday(w), barsBefore + 1);
}

void TestAppFiles::badFileImportsNothing()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    frmMain &w = *f.window;
    // The second line names a gate the plan does not have: the first is not
    // imported either.
    QVERIFY(writeFile(f.folder.path() + QStringLiteral("/day.csv"),
                      "flight,day,in,out,terminal,gate\n"
                      "ZZ1,2026-12-14,09:00,10:00,,\n"
                      "ZZ2,2026-12-14,11:00,12:30,Terminal Z,Z01\n"));
    QVERIFY(writeFile(f.folder.path() + QStringLiteral("/notes.csv"), "name,remark\nx,y\n"));
    const int barsBefore = barsOnToday(w);
    const int listed = w.listFlights().count();

    FileDialogAnswer answer{
        QStringLiteral("dlgImport"), f.folder.path(), {QStringLiteral("day.csv")}};
    ModalDriver driver(answer.act());
    w.menuItem(QStringLiteral("mnuImport"))->trigger();
    QVERIFY(answer.seen);
    QCOMPARE(f.boxes.texts(),
             QStringList{QStringLiteral("day.csv, line 3: there is no gate \"Z01\" in terminal "
                                        "\"Terminal Z\". Nothing was imported.")});
    QCOMPARE(w.listFlights().count(), listed);
    QCOMPARE(barsOnToday(w), barsBefore);

    // A file of neither kind is refused by its header.
    f.boxes.clear();
    answer.files = {QStringLiteral("notes.csv")};
    w.menuItem(QStringLiteral("mnuImport"))->trigger();
    QCOMPARE(f.boxes.texts(),
             QStringList{QStringLiteral("notes.csv is neither a gate file nor a flight file: its "
                                        "first line must name the columns. Nothing was "
                                        "imported.")});
}

void TestAppFiles::exportWritesTheShownDay()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    frmMain &w = *f.window;
    QDir(f.folder.path()).mkdir(QStringLiteral("out"));
    const QString out = f.folder.path() + QStringLiteral("/out");
    FileDialogAnswer answer{QStringLiteral("dlgExport"), out, {}};
    ModalDriver driver(answer.act());
    w.menuItem(QStringLiteral("mnuExport"))->trigger();
    QVERIFY(answer.seen);
    QCOMPARE(f.boxes.count(), 1);
    const QString text = f.boxes.texts().first();
    QVERIFY2(text.startsWith(QStringLiteral("Wrote 21 gates to gates.csv and ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(" flights of %1 to flights-2026-12-14.csv in %2.")
                               .arg(daynumbers::dayText(kToday), out)),
             qPrintable(text));
    const QByteArray gates = readFile(out + QStringLiteral("/gates.csv"));
    const QByteArray flights = readFile(out + QStringLiteral("/flights-2026-12-14.csv"));
    QVERIFY(
        gates.startsWith("terminal,gate,min_size,max_size,arrivals,departures,buffer,contact\r\n"));
    QVERIFY(gates.contains("\r\nTerminal A,A01,"));
    QCOMPARE(gates.count('\n'), 22);
    QVERIFY(flights.contains(",2026-12-14,"));

    // Files there already are replaced only when the user says so.
    QVERIFY(writeFile(out + QStringLiteral("/gates.csv"), "kept\n"));
    f.boxes.clear();
    f.boxes.answerNext(MessageBoxes::Answer::Cancel);
    w.menuItem(QStringLiteral("mnuExport"))->trigger();
    QCOMPARE(f.boxes.count(), 1);
    QCOMPARE(f.boxes.boxes().first().buttons, MessageBoxes::Buttons::OkCancel);
    QVERIFY2(f.boxes.texts().first().startsWith(
                 QStringLiteral("Replace gates.csv and flights-2026-12-14.csv in ")),
             qPrintable(f.boxes.texts().first()));
    QCOMPARE(readFile(out + QStringLiteral("/gates.csv")), QByteArray("kept\n"));
    f.boxes.clear();
    w.menuItem(QStringLiteral("mnuExport"))->trigger();
    QCOMPARE(f.boxes.count(), 2);
    QCOMPARE(readFile(out + QStringLiteral("/gates.csv")), gates);
}

void TestAppFiles::scheduleImportShowsItsVisits()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    frmMain &w = *f.window;
    QVERIFY(writeFile(f.folder.path() + QStringLiteral("/season.ssim"), oneRotation()));
    QVERIFY(!listHolds(w.listFlights(), QStringLiteral("ZZ 5/6")));

    // The file is chosen; the options are first sent without a station,
    // which is refused with the dialog left open, then with it.
    FileDialogAnswer file{
        QStringLiteral("dlgImportSchedule"), f.folder.path(), {QStringLiteral("season.ssim")}};
    QStringList optionsSeen;
    ModalDriver driver(
        [&](QDialog &dialog, int visit) {
            if (dialog.objectName() != QLatin1String("dlgScheduleOptions")) {
                file.act()(dialog, visit);
                return;
            }
            optionsSeen << dialog.windowTitle();
            auto *station = dialog.findChild<QLineEdit *>(QStringLiteral("txtStation"));
            QVERIFY(station);
            if (visit > 1)
                QTest::keyClicks(station, QStringLiteral("nrh"));
            dialog.findChild<QLineEdit *>(QStringLiteral("txtDomestic"))->setText("cph");
            dialog.accept();
        },
        2);
    w.menuItem(QStringLiteral("mnuImportSchedule"))->trigger();
    QVERIFY(file.seen);
    QCOMPARE(optionsSeen, QStringList(2, QStringLiteral("Import Schedule")));
    QCOMPARE(f.boxes.count(), 2);
    QCOMPARE(f.boxes.texts().first(), QStringLiteral("Give the station's three-letter code."));
    QCOMPARE(f.boxes.boxes().last().title, QStringLiteral("Import Schedule"));
    const QString summary = f.boxes.texts().last();
    QVERIFY2(summary.startsWith(QStringLiteral("Imported season.ssim for NRH.\n\nFlight legs in "
                                               "the file: 2;")),
             qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("Added 1 flights waiting for a gate")),
             qPrintable(summary));
    // The visit waits in the shown day's list.
    QVERIFY(QTest::qWaitFor([&] { return listHolds(w.listFlights(), QStringLiteral("ZZ 5/6")); }));
}

QTEST_MAIN(TestAppFiles)
#include "tst_app_files.moc"
