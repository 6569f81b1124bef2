// Edit > Gates... in the main window on a copy of the sample: a gate renamed
// in the dialog shows under its new name at once, in its new place, with
// its bars; Edit > Undo and Redo take the rename back and forth on screen.

#include "gates/gatesdialog.h"
#include "mainwindowfixture.h"
#include "modaldriver.h"
#include "orvalis/orvalis.h"
#include "session/plansession.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The schedule's row of the gate; -1 when it shows none.
int rowOfGate(const Orvalis &view, int gateId)
{
    for (int row = 0; row < view.itemCount(); ++row) {
        if (!view.ItemFlagA(row) && view.ItemData(row) == gateId)
            return row;
    }
    return -1;
}

} // namespace

class TestGatesWindow : public QObject
{
    Q_OBJECT

private slots:
    void renamedGateFollowsOnScreenWithUndoAndRedo();
};

void TestGatesWindow::renamedGateFollowsOnScreenWithUndoAndRedo()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    const Orvalis &view = f.window->Orvalis1();
    // The first gate that holds bars on the shown day.
    int row = 0;
    while (row < view.itemCount() && (view.ItemFlagA(row) || view.timeBarCount(row) == 0))
        ++row;
    QVERIFY(row < view.itemCount());
    const int gateId = view.ItemData(row);
    const QString name = view.itemText(row);
    const int bars = view.timeBarCount(row);
    QAction *gates = f.window->menuItem(QStringLiteral("mnuGates"));
    QVERIFY(gates && gates->isEnabled());
    QCOMPARE(gates->text(), QStringLiteral("Gates..."));

    ModalDriver driver([&](QDialog &dialog, int) {
        auto *opened = qobject_cast<GatesDialog *>(&dialog);
        QVERIFY(opened);
        QVERIFY(opened->pickGate(gateId));
        auto *edit = opened->findChild<QLineEdit *>(QStringLiteral("txtGate"));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("ZZ9"));
        QTest::mouseClick(opened->findChild<QPushButton *>(QStringLiteral("cmdSaveGate")),
                          Qt::LeftButton);
        QTest::mouseClick(opened->findChild<QPushButton *>(QStringLiteral("cmdClose")),
                          Qt::LeftButton);
    });
    gates->trigger();
    QCOMPARE(driver.dialogsSeen(), 1);
    QCOMPARE(f.boxes.texts(), QStringList());

    // Shown afresh: the gate under its new name, last of its terminal, its
    // bars with it.
    const int renamed = rowOfGate(view, gateId);
    QVERIFY(renamed >= 0);
    QCOMPARE(view.itemText(renamed), QStringLiteral("ZZ9"));
    QCOMPARE(view.timeBarCount(renamed), bars);
    QVERIFY(renamed + 1 == view.itemCount() || view.ItemFlagA(renamed + 1));

    QAction *undo = f.window->menuItem(QStringLiteral("mnuUndo"));
    QVERIFY(undo->isEnabled());
    QVERIFY2(undo->text().contains(QStringLiteral("Change of Gate ") + name),
             qPrintable(undo->text()));
    undo->trigger();
    QCOMPARE(f.boxes.texts(), QStringList());
    QCOMPARE(rowOfGate(view, gateId), row);
    QCOMPARE(view.itemText(row), name);
    QCOMPARE(view.timeBarCount(row), bars);

    f.window->menuItem(QStringLiteral("mnuRedo"))->trigger();
    QCOMPARE(f.boxes.texts(), QStringList());
    QCOMPARE(rowOfGate(view, gateId), renamed);
    QCOMPARE(view.itemText(renamed), QStringLiteral("ZZ9"));
}

QTEST_MAIN(TestGatesWindow)
#include "tst_gates_window.moc"
