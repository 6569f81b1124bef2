/*
 * Drives an Orvalis view through its ways out, files and printed pages, and through its settings
 * dialog. Output is judged by reading the finished file back, not by the return value alone. The
 * dialog tests open it with setPropertyPages(1), find its widgets by object name, change them as a
 * user would and then read the view's own getters. Every test builds its own view, so no state
 * passes from one to the next.
 */
#include "orvalisfixture.h"
#include "pdffile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImageReader>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// What leaves the control, saved pictures and printed pages, and its settings
// dialog.

class TestOrvalisOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs these slots in the order declared. A slot ending in _data is not a test itself:
    // it supplies the rows for the slot of the same name, which runs once per row.
    void saveImageOfWholeSchedule();
    void saveImageReportsFailure();
    void printPages_data();
    void printPages();
    void printViewWithoutPrinter();
    void settingsDialogAppliesAtOnce();
    void settingsDialogShowsEveryValue_data();
    void settingsDialogShowsEveryValue();
    void settingsDialogTurnsDropTimesOver_data();
    void settingsDialogTurnsDropTimesOver();
};

void TestOrvalisOutput::saveImageOfWholeSchedule()
{
    Fixture f;
    // Bars shift by a minute per row, so the last one runs 519-579, still inside the hours
    // measured below.
    for (int i = 0; i < 120; ++i) {
        const int row = f.view.AddItem(QStringLiteral("B%1").arg(i));
        f.view.AddTimeBar(row, 400 + i, 460 + i, Day, Day, QStringLiteral("k"));
        f.view.setTimeBarText(row, 0, QStringLiteral("AB%1 caption").arg(i));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Schedule.jpg"));
    QVERIFY2(f.view.SaveImage(file, -1, -1), qPrintable(f.view.lastOutputError()));
    QImageReader reader(file);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage image = reader.read();
    QVERIFY(!image.isNull());
    // Every row, far more than the window shows, and the whole day.
    const int rows = f.view.itemCount();
    // The row count is read from the view because the fixture brings rows of its own besides the
    // 120 added here.
    QCOMPARE(image.height(), f.view.headerHeight() + rows * f.view.ViewSettingC());
    QVERIFY(image.height() > f.view.viewport()->height());
    // The shown hours run from 360 to 1380, 1020 minutes. Subtracting two positions cancels
    // whatever lies left of the day, so the label column is added back; two pixels are allowed for
    // rounding.
    const int dayWidth = int(std::ceil(f.view.xForTime(Day, 1380) - f.view.xForTime(Day, 360)));
    QVERIFY(qAbs(image.width() - (f.view.labelColumnWidth() + dayWidth)) <= 2);
    QCOMPARE(image.size(), f.view.renderImage().size());

    // Limits scale the picture down.
    QVERIFY(f.view.SaveImage(file, 400, -1));
    // The second save goes to the same path, so the picture is loaded afresh from disk.
    QCOMPARE(QImage(file).width(), 400);
}

void TestOrvalisOutput::saveImageReportsFailure()
{
    Fixture f;
    QTemporaryDir dir;
    // The temporary folder exists but the two below it do not, so the file cannot be created. The
    // error must name the full path, and nothing may be left there.
    const QString file = dir.filePath(QStringLiteral("missing/folder/Schedule.jpg"));
    QVERIFY(!f.view.SaveImage(file, -1, -1));
    QVERIFY(f.view.lastOutputError().contains(file));
    QVERIFY(!QFile::exists(file));
}

void TestOrvalisOutput::printPages_data()
{
    // "columns" is the number of pages side by side that the width needs; a scale of 0 is expected
    // to page like 100.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("columns");
    QTest::newRow("few rows") << 10 << 100 << 1;
    QTest::newRow("many rows") << 200 << 100 << 1;
    QTest::newRow("many rows, no scale") << 200 << 0 << 1;
    QTest::newRow("twice the width") << 200 << 200 << 2;
}

void TestOrvalisOutput::printPages()
{
    QFETCH(int, rows);
    QFETCH(int, scale);
    QFETCH(int, columns);
    Orvalis view;
    view.setStartDate(Day);
    view.setEndDate(Day);
    view.setStartTime(360);
    view.setEndTime(1380);
    for (int i = 0; i < rows; ++i) {
        view.AddItem(QStringLiteral("G%1").arg(i));
        view.AddTimeBar(i, 400 + i, 470 + i, Day, Day, QStringLiteral("k"));
    }
    view.setPrintSettingA(scale);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("schedule.pdf")));
    printer.setPageOrientation(QPageLayout::Landscape);
    // Paper orientation and scale are set before this call because the count depends on both. The
    // same printer is then printed to, so forecast and PDF can be compared page for page.
    const int expected = view.printPageCount(printer);
    QVERIFY2(view.printViewTo(printer), qPrintable(view.lastOutputError()));
    QCOMPARE(pdffile::pageSizes(printer.outputFileName()).size(), expected);
    // Ten rows fit one page down, leaving just the columns. With 200 rows there are at least two
    // pages down, each band of rows taking all its columns: at twice the width, an even count of 4
    // or more.
    if (rows <= 10)
        QCOMPARE(expected, columns);
    else
        QVERIFY(expected >= 2 * columns && expected % columns == 0);
}

void TestOrvalisOutput::printViewWithoutPrinter()
{
    Orvalis view;
    // An empty pointer stands for a machine without printers, so the result does not depend on
    // what is installed where the test runs.
    view.setPrinterSource([] { return std::unique_ptr<QPrinter>(); });
    QVERIFY(!view.PrintView());
    QCOMPARE(view.lastOutputError(), QStringLiteral("No printer is installed."));
}

void TestOrvalisOutput::settingsDialogAppliesAtOnce()
{
    Fixture f;
    f.view.setPropertyPages(1);
    // setPropertyPages returns while the dialog is still open, which lets the test work its
    // widgets from here.
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    auto *rowHeight = dialog->findChild<QSpinBox *>(QStringLiteral("rowHeight"));
    auto *snap = dialog->findChild<QSpinBox *>(QStringLiteral("snapMinutes"));
    auto *grid = dialog->findChild<QCheckBox *>(QStringLiteral("gridLines"));
    QVERIFY(rowHeight && snap && grid);
    rowHeight->setValue(32);
    snap->setValue(15);
    // Turned over from the present value, so the box really changes and signals it.
    grid->setChecked(!f.view.ViewFlagA());
    QCOMPARE(f.view.ViewSettingC(), 32);
    QCOMPARE(f.view.rowRect(2).height(), 32);
    QCOMPARE(f.view.snapMinutes(), 15);
    QCOMPARE(f.view.ViewFlagA(), grid->isChecked());
    QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("barColour")));
    QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("backgroundColour")));
    dialog->reject();
    // The dialog is modal and would keep the mouse from the view, so it must be gone before the
    // drag.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // The new snap step governs drawing.
    f.drag(f.at(4, 703), f.at(4, 752));
    // Both ends go to the nearest multiple of 15: 703 to 705 and 752 to 750. A drawn bar has no
    // key, hence the empty brackets.
    QCOMPARE(f.bars(4), QStringList{QStringLiteral("705-750 []")});
}

void TestOrvalisOutput::settingsDialogShowsEveryValue_data()
{
    QTest::addColumn<int>("ticksPerHour");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("snap");
    // The caption is 60 divided by the ticks: 5 per hour gives 12 minutes.
    QTest::newRow("12-minute ticks") << 5 << QStringLiteral("12 minute(s)") << 5;
    QTest::newRow("6-minute ticks") << 10 << QStringLiteral("6 minute(s)") << 5;
    QTest::newRow("10-minute ticks") << 6 << QStringLiteral("10 minute(s)") << 10;
    QTest::newRow("5-minute ticks") << 12 << QStringLiteral("5 minute(s)") << 5;
    // A spin box clamps to its range, so a maximum below 240 would show up as a wrong value.
    QTest::newRow("longest snap") << 4 << QStringLiteral("15 minute(s)") << 240;
}

void TestOrvalisOutput::settingsDialogShowsEveryValue()
{
    QFETCH(int, ticksPerHour);
    QFETCH(QString, shown);
    QFETCH(int, snap);
    Orvalis view;
    view.setViewSettingB(ticksPerHour);
    view.setSnapMinutes(snap);
    view.setPropertyPages(1);
    auto *dialog = view.findChild<QDialog *>(QStringLiteral("OrvalisSettings"));
    QVERIFY(dialog);
    auto *ticks = dialog->findChild<QComboBox *>(QStringLiteral("ticksPerHour"));
    auto *snapBox = dialog->findChild<QSpinBox *>(QStringLiteral("snapMinutes"));
    QVERIFY(ticks && snapBox);
    // The dialog shows the view's values as they are, and changes nothing by opening.
    QCOMPARE(ticks->currentData().toInt(), ticksPerHour);
    QCOMPARE(ticks->currentText(), shown);
    QCOMPARE(snapBox->value(), snap);
    QCOMPARE(view.ViewSettingB(), ticksPerHour);
    QCOMPARE(view.snapMinutes(), snap);
    // It offers exactly what the view takes.
    QCOMPARE(ticks->count(), int(Orvalis::TicksPerHourChoices.size()));
    // Choosing the entry already current emits no signal, but the view then holds that value
    // anyway.
    for (int i = 0; i < ticks->count(); ++i) {
        ticks->setCurrentIndex(i);
        QCOMPARE(view.ViewSettingB(), ticks->itemData(i).toInt());
    }
    snapBox->setValue(snapBox->maximum());
    QCOMPARE(view.snapMinutes(), Orvalis::MaxSnapMinutes);
    snapBox->setValue(snapBox->minimum());
    QCOMPARE(view.snapMinutes(), Orvalis::MinSnapMinutes);
    dialog->reject();
}

void TestOrvalisOutput::settingsDialogTurnsDropTimesOver_data()
{
    QTest::addColumn<bool>("before"); // the view's setting as the dialog opens
    QTest::newRow("off") << false;
    QTest::newRow("on") << true;
}

void TestOrvalisOutput::settingsDialogTurnsDropTimesOver()
{
    QFETCH(bool, before);
    Orvalis view;
    QVERIFY(!view.dropKeepsOwnTimes()); // a drop is timed by its point unless asked
    view.setDropKeepsOwnTimes(before);
    view.setPropertyPages(1);
    auto *dialog = view.findChild<QDialog *>(QStringLiteral("OrvalisSettings"));
    QVERIFY(dialog);
    auto *keepTimes = dialog->findChild<QCheckBox *>(QStringLiteral("dropKeepsOwnTimes"));
    QVERIFY(keepTimes);
    QCOMPARE(keepTimes->isChecked(), before);
    // The ampersand makes "p" the keyboard shortcut and is part of what text() returns.
    QCOMPARE(keepTimes->text(), QStringLiteral("Dro&ps keep the dragged item's own times"));
    // The planner clicks it: the view follows at once, and back.
    QTest::mouseClick(keepTimes, Qt::LeftButton);
    QCOMPARE(view.dropKeepsOwnTimes(), !before);
    // Clicking twice tries both directions in each row: off, on, off or on, off, on.
    QTest::mouseClick(keepTimes, Qt::LeftButton);
    QCOMPARE(view.dropKeepsOwnTimes(), before);
    dialog->reject();
}

// The class with Q_OBJECT is declared in a .cpp, so its moc file has to be included after it.
QTEST_MAIN(TestOrvalisOutput)
#include "tst_orvalis_output.moc"
