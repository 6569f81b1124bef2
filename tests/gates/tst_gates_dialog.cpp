// The Gates dialog on a fresh plan file, driven with the mouse and the keys
// as a planner would: its table of gates and rules, a rule edited, a gate
// added and one removed (each one undo step), a removal refused while bars
// stand on the gate, bad entries refused before anything is written, a
// change another program overtook, and the day shown afresh after a change.

#include "gates/editgates.h"
#include "gates/gatesdialog.h"
#include "gates/gatetablemodel.h"
#include "gatesplan.h"
#include "modaldriver.h"
#include "scriptedmessageboxes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

const QString kEntryError = QStringLiteral("Data Entry Error");

// The session's plan on a file with the dialog open over it.
struct Screen
{
    Plan plan{false};
    ScriptedMessageBoxes boxes;
    // Declared last and so destroyed first, while the session and the boxes it was given still
    // exist.
    std::unique_ptr<GatesDialog> dialog;

    // Returns false if the plan is not ready, the gates cannot be read or the window does not
    // become active. Changes made to the file before this call are part of what the dialog first
    // reads; changes made after it play the part of another program.
    bool open()
    {
        if (!plan.ready)
            return false;
        dialog = std::make_unique<GatesDialog>(*plan.session, boxes);
        if (!dialog->loadGates())
            return false;
        dialog->show();
        dialog->activateWindow();
        // Typed keys and focus checks rely on the window being active, so the tests wait for it
        // here.
        return QTest::qWaitForWindowActive(dialog.get());
    }
    // Gives null when no child has both this name and this type.
    template <typename W> W *child(const QString &name) const
    {
        return dialog->findChild<W *>(name);
    }
    // A click on the gate's row of the table.
    void pick(int row) const
    {
        QTableView &table = dialog->gateTable();
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // table, whose origin includes the headers.
        const QRect cell = table.visualRect(table.model()->index(row, GateTableModel::Gate));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Replaces an entry's text by typing, as a planner does.
    void type(const QString &name, const QString &text) const
    {
        auto *edit = child<QLineEdit>(name);
        QVERIFY2(edit, qPrintable(name));
        edit->setFocus();
        // Select all and Backspace clear the old text through the same key events a user causes,
        // instead of setting the text directly.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        // Confirms that the entry holds exactly what was typed. Lower case and blanks are still
        // there at this point; they are tidied only when the gate is saved or added.
        QCOMPARE(edit->text(), text);
    }
    // The stand chosen with the keys: 0 unsaid, 1 contact, 2 remote.
    void chooseStand(int index) const
    {
        auto *stand = child<QComboBox>(QStringLiteral("cbStand"));
        stand->setFocus();
        // Home goes to the first choice whatever was shown before, so the number of Down presses
        // equals the index.
        QTest::keyClick(stand, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(stand, Qt::Key_Down);
        QCOMPARE(stand->currentIndex(), index);
    }
    void click(const QString &name) const
    {
        auto *button = child<QPushButton>(name);
        // Qt ignores a click on a disabled button, so without this check a test would go on as if
        // the command had run.
        QVERIFY2(button && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QStringList tableRow(int row) const
    {
        // Reads the display text from the model, where a column without a rule gives an empty
        // string.
        QStringList out;
        for (int column = 0; column < GateTableModel::ColumnCount; ++column)
            out << dialog->model().index(row, column).data().toString();
        return out;
    }
    // The number of commands on the undo stack: a refused or empty change must leave it as it was.
    int steps() const { return plan.session->undoStack().count(); }
};

} // namespace

// Each test builds its own plan, so undo counts and logs start afresh and the order of the tests
// does not matter.
class TestGatesDialog : public QObject
{
    Q_OBJECT

private slots:
    void listsTheGatesWithTheirRules();
    void editsARule();
    void addsAGate();
    void removesAGateWithoutBars_data();
    void removesAGateWithoutBars();
    void badEntriesRefusedBeforeAnythingIsWritten_data();
    void badEntriesRefusedBeforeAnythingIsWritten();
    void changeOvertakenByAnotherProgram();
    void dayShownAfreshOnlyAfterAChange_data();
    void dayShownAfreshOnlyAfterAChange();
};

void TestGatesDialog::listsTheGatesWithTheirRules()
{
    Screen s;
    QVERIFY(s.plan.ready);
    // Done before open(), so the dialog's first read already finds these rules on G2 while G1
    // keeps none.
    QVERIFY(s.plan.meanwhile(
        "UPDATE Gates SET GateMinSize = 'B', GateMaxSize = 'C', GateArrivals = 'D', "
        "GateDepartures = 'DI', GateBuffer = 20, GateContact = 0 WHERE GateID = 2"));
    QVERIFY(s.open());
    QCOMPARE(s.dialog->windowTitle(), QStringLiteral("Gates"));
    QCOMPARE(s.dialog->model().rowCount(), 2);
    QStringList headers;
    for (int column = 0; column < GateTableModel::ColumnCount; ++column)
        headers << s.dialog->model().headerData(column, Qt::Horizontal).toString();
    // The texts follow the model's column numbers, so moving a column shows up here.
    QCOMPARE(headers, (QStringList{"Terminal", "Gate", "Smallest", "Largest", "Arrivals",
                                   "Departures", "Buffer (min)", "Stand"}));
    QCOMPARE(s.tableRow(0), (QStringList{"T", "G1", "", "", "", "", "", ""}));
    // A stored GateContact of 0 reads "remote" and is distinct from NULL, which leaves the cell of
    // G1 blank.
    QCOMPARE(s.tableRow(1), (QStringList{"T", "G2", "B", "C", "D", "DI", "20", "remote"}));

    // Nothing picked: only a new gate can be added.
    QVERIFY(!s.child<QPushButton>("cmdSaveGate")->isEnabled());
    QVERIFY(!s.child<QPushButton>("cmdRemoveGate")->isEnabled());
    s.pick(1);
    // With nothing picked, value_or gives an empty row and the comparison fails cleanly, where
    // dereferencing an empty optional would be undefined.
    QCOMPARE(s.dialog->pickedGate().value_or(GateRow{}).gateId, 2);
    const QStringList entries = {"txtTerminal", "txtGate",       "txtMinSize", "txtMaxSize",
                                 "txtArrivals", "txtDepartures", "txtBuffer"};
    QStringList shown;
    for (const QString &name : entries)
        shown << s.child<QLineEdit>(name)->text();
    QCOMPARE(shown, (QStringList{"T", "G2", "B", "C", "D", "DI", "20"}));
    // The box says "Remote stand" where the table says only "remote".
    QCOMPARE(s.child<QComboBox>("cbStand")->currentText(), QStringLiteral("Remote stand"));
    QVERIFY(s.child<QPushButton>("cmdSaveGate")->isEnabled());
    QCOMPARE(s.boxes.count(), 0);
}

void TestGatesDialog::editsARule()
{
    Screen s;
    QVERIFY(s.open());
    s.pick(1);
    // Typed in lower case on purpose: "c" is stored as C, and "id" is both capitalised and put in
    // the fixed order DI.
    s.type("txtMaxSize", "c");
    s.type("txtDepartures", "id");
    s.chooseStand(1);
    s.click("cmdSaveGate");
    QCOMPARE(s.boxes.texts(), QStringList());
    // Entries left blank are stored as NULL and not as empty text. Contact, the second choice of
    // the stand box, is stored as 1.
    QCOMPARE(gateRows(s.plan).at(1), QStringLiteral("g2 'T' 'G2' NULL 'C' NULL 'DI' NULL 1"));
    QCOMPARE(s.tableRow(1), (QStringList{"T", "G2", "", "C", "", "DI", "", "contact"}));
    QCOMPARE(s.steps(), 1);
    QCOMPARE(s.plan.session->undoStack().undoText(), QStringLiteral("Change of Gate G2"));
    QVERIFY(s.dialog->gatesChanged());
    // Still picked, and saving it unchanged is no change at all.
    QCOMPARE(s.dialog->pickedGate().value_or(GateRow{}).gateId, 2);
    // The entries now hold the tidied values, so saving compares equal to the stored gate and adds
    // neither an undo step nor a log line.
    s.click("cmdSaveGate");
    QCOMPARE(s.steps(), 1);
    QCOMPARE(s.plan.log().size(), 1);
}

void TestGatesDialog::addsAGate()
{
    Screen s;
    QVERIFY(s.open());
    // No gate is picked, so every value comes from the typing. Lower case, surrounding blanks and
    // the order "id" are mixed in to show that adding tidies entries as saving does.
    s.type("txtTerminal", "T2");
    s.type("txtGate", "H1");
    s.type("txtMinSize", "b");
    s.type("txtMaxSize", " e ");
    s.type("txtArrivals", "id");
    s.type("txtDepartures", "I");
    s.type("txtBuffer", "15");
    s.chooseStand(2);
    s.click("cmdAddGate");
    QCOMPARE(s.boxes.texts(), QStringList());
    // value(2) gives an empty string if the third row is missing, so the comparison fails where
    // at(2) would assert. The remote stand is stored as 0.
    QCOMPARE(gateRows(s.plan).value(2), QStringLiteral("g3 'T2' 'H1' 'B' 'E' 'DI' 'I' 15 0"));
    QCOMPARE(s.dialog->model().rowCount(), 3);
    // The new gate is picked, listed by terminal and name.
    QCOMPARE(s.dialog->pickedGate().value_or(GateRow{}).gateId, 3);
    QCOMPARE(s.tableRow(2), (QStringList{"T2", "H1", "B", "E", "DI", "I", "15", "remote"}));
    QCOMPARE(s.plan.session->undoStack().undoText(), QStringLiteral("New Gate H1"));
    QCOMPARE(s.plan.log(), QStringList{"gate added: f_ b_ d_ _ > g3"});
}

void TestGatesDialog::removesAGateWithoutBars_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("gatesAfter");
    // This column has two uses: the texts expected, and, when empty, the sign that the removal
    // goes through.
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("no bars") << 1 << QStringList{"G1"} << QStringList();
    // Bar 1 stands on G1, so its removal is refused and both gates remain.
    QTest::newRow("one bar") << 0 << QStringList{"G1", "G2"}
                             << QStringList{"Gate G1 cannot be removed: 1 bar stands on it."};
}

void TestGatesDialog::removesAGateWithoutBars()
{
    QFETCH(int, row);
    QFETCH(QStringList, gatesAfter);
    QFETCH(QStringList, boxes);
    Screen s;
    QVERIFY(s.open());
    // Taken before the click, to show that neither outcome touches flights or bars.
    const QStringList flightsAndBars = s.plan.rows();
    s.pick(row);
    s.click("cmdRemoveGate");
    QCOMPARE(s.boxes.texts(), boxes);
    QStringList listed;
    for (const GateRow &gate : s.dialog->model().gates())
        listed << gate.description;
    QCOMPARE(listed, gatesAfter);
    // The names above come from the dialog's model; this count comes from the file, so both must
    // agree on the removal.
    QCOMPARE(gateRows(s.plan).size(), gatesAfter.size());
    QCOMPARE(s.plan.rows(), flightsAndBars);
    // A removal is one undo step, a refusal none.
    QCOMPARE(s.steps(), boxes.isEmpty() ? 1 : 0);
    if (boxes.isEmpty())
        QCOMPARE(s.plan.session->undoStack().undoText(), QStringLiteral("Removal of Gate G2"));
}

void TestGatesDialog::badEntriesRefusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QString>("button");
    // A flat list of pairs: entry name, then the text to type into it.
    QTest::addColumn<QStringList>("typed"); // entry name, text, …
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString smallest =
        QStringLiteral("The smallest aircraft code must be a letter from A to F, or left blank.");
    const QString largest =
        QStringLiteral("The largest aircraft code must be a letter from A to F, or left blank.");
    const QString arrivals = QStringLiteral(
        "Arrivals must be D (domestic), I (international) or DI (both), or left blank.");
    const QString departures = QStringLiteral(
        "Departures must be D (domestic), I (international) or DI (both), or left blank.");
    const QString buffer =
        QStringLiteral("The buffer must be a whole number of minutes from 0 up, or left blank.");
    const QString save = QStringLiteral("cmdSaveGate");
    QTest::newRow("code G") << save << QStringList{"txtMinSize", "G"} << smallest << "txtMinSize";
    QTest::newRow("two letters") << save << QStringList{"txtMaxSize", "CD"} << largest
                                 << "txtMaxSize";
    // Each code is valid by itself and only the pair is wrong. The message shows E for the typed
    // "e", and the focus goes to the largest code, not the smallest.
    QTest::newRow("smallest after largest")
        << save << QStringList{"txtMinSize", "e", "txtMaxSize", "C"}
        << "The smallest aircraft code (E) cannot come after the largest (C)."
        << "txtMaxSize";
    QTest::newRow("arrivals X") << save << QStringList{"txtArrivals", "X"} << arrivals
                                << "txtArrivals";
    QTest::newRow("departures DX")
        << save << QStringList{"txtDepartures", "DX"} << departures << "txtDepartures";
    QTest::newRow("negative buffer")
        << save << QStringList{"txtBuffer", "-5"} << buffer << "txtBuffer";
    QTest::newRow("buffer with a fraction")
        << save << QStringList{"txtBuffer", "1.5"} << buffer << "txtBuffer";
    // Only plain digits pass: a sign is refused even when the number itself would be in range.
    QTest::newRow("buffer with a sign")
        << save << QStringList{"txtBuffer", "+5"} << buffer << "txtBuffer";
    QTest::newRow("buffer in words")
        << save << QStringList{"txtBuffer", "ten"} << buffer << "txtBuffer";
    // Blanks alone count as no name. The name is required, whereas the rules may be left blank.
    QTest::newRow("no name") << save << QStringList{"txtGate", "  "}
                             << "Please enter the gate's name."
                             << "txtGate";
    // Names are compared without regard to case, so g1 clashes with G1 of the same terminal; the
    // message repeats the name as typed.
    QTest::newRow("renamed as another gate of the terminal")
        << save << QStringList{"txtGate", "g1"} << "There is already a gate g1 in terminal T."
        << "txtGate";
    // Picking G2 has filled the entries with its own name, so adding from them clashes. The buffer
    // of 5 is valid and leaves the name as the only problem.
    QTest::newRow("added under a name the terminal has")
        << "cmdAddGate" << QStringList{"txtBuffer", "5"}
        << "There is already a gate G2 in terminal T."
        << "txtGate";
}

// The first problem is told with the entry focused; nothing is stored and
// no step pushed.
void TestGatesDialog::badEntriesRefusedBeforeAnythingIsWritten()
{
    QFETCH(QString, button);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Screen s;
    QVERIFY(s.open());
    const QStringList gates = gateRows(s.plan);
    s.pick(1);
    // Goes two at a time; the i + 1 bound keeps an unpaired last text from being read past the
    // end.
    for (qsizetype i = 0; i + 1 < typed.size(); i += 2)
        s.type(typed.at(i), typed.at(i + 1));
    QString focusAtBox;
    // Runs while the box is being shown, which proves that the entry had the focus by then; a
    // check after the click could not tell when it got there.
    s.boxes.onShow = [&](const ScriptedMessageBoxes::Box &) {
        focusAtBox =
            QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    s.click(button);
    QCOMPARE(s.boxes.texts(), QStringList{message});
    QCOMPARE(s.boxes.boxes().first().title, kEntryError);
    QCOMPARE(focusAtBox, focus);
    // File, undo stack, log and the dialog's changed flag are all checked, since a refusal must
    // leave no trace in any of them.
    QCOMPARE(gateRows(s.plan), gates);
    QCOMPARE(s.steps(), 0);
    QVERIFY(s.plan.log().isEmpty());
    QVERIFY(!s.dialog->gatesChanged());
}

// Another program gave the gate a buffer after the dialog read it: the
// planner's change is refused in words, and the table shows the gate as
// stored now.
void TestGatesDialog::changeOvertakenByAnotherProgram()
{
    Screen s;
    QVERIFY(s.open());
    s.pick(1);
    // Comes after the pick, so the dialog still holds G2 without a buffer when it tries to save.
    QVERIFY(s.plan.meanwhile("UPDATE Gates SET GateBuffer = 5 WHERE GateID = 2"));
    s.type("txtMaxSize", "C");
    s.click("cmdSaveGate");
    QCOMPARE(s.boxes.texts(),
             QStringList{"The change of gate G2 was refused: gate G2 has been changed by another "
                         "program meanwhile. The day is shown again as it is stored now."});
    // The buffer of 5 survives and the typed C is not stored: the whole change is refused, not
    // merged.
    QCOMPARE(gateRows(s.plan).at(1), QStringLiteral("g2 'T' 'G2' NULL NULL NULL NULL 5 NULL"));
    QCOMPARE(s.tableRow(1), (QStringList{"T", "G2", "", "", "", "", "5", ""}));
    // The entry is refilled as well as the table, so it no longer shows the row read at the start.
    QCOMPARE(s.child<QLineEdit>("txtBuffer")->text(), QStringLiteral("5"));
    QCOMPARE(s.steps(), 0);
}

void TestGatesDialog::dayShownAfreshOnlyAfterAChange_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("renamed") << true;
    QTest::newRow("only looked at") << false;
}

// Edit > Gates... as the window opens it: the day is shown afresh once the
// dialog closes after a change, so the schedule's rows follow.
void TestGatesDialog::dayShownAfreshOnlyAfterAChange()
{
    QFETCH(bool, change);
    // Screen is not used here because editGates creates the dialog itself.
    Plan plan(false);
    QVERIFY(plan.ready);
    ScriptedMessageBoxes boxes;
    QSignalSpy shown(plan.session.get(), &PlanSession::dayShown);
    // Set up before editGates, which does not return until the dialog is closed; the clicks have
    // to come from this callback meanwhile.
    ModalDriver driver([&](QDialog &dialog, int) {
        auto *gates = qobject_cast<GatesDialog *>(&dialog);
        QVERIFY(gates);
        QVERIFY(QTest::qWaitForWindowExposed(gates));
        if (change) {
            // Picks by gate id, not by table row.
            QVERIFY(gates->pickGate(2));
            auto *name = gates->findChild<QLineEdit *>(QStringLiteral("txtGate"));
            // With the old name selected, the typed text replaces it.
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("A0"));
            QTest::mouseClick(gates->findChild<QPushButton *>(QStringLiteral("cmdSaveGate")),
                              Qt::LeftButton);
        }
        // Needed in both cases, as closing the dialog is what lets editGates return.
        QTest::mouseClick(gates->findChild<QPushButton *>(QStringLiteral("cmdClose")),
                          Qt::LeftButton);
    });
    // The result is true with or without a change, so the dayShown count below is what tells the
    // two apart.
    QVERIFY(editGates(nullptr, *plan.session, boxes));
    QCOMPARE(driver.dialogsSeen(), 1);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(shown.count(), change ? 1 : 0);
    // gateRows sorts by id, so gate 2 stays at index 1 even under its new name. Split at blanks,
    // "g2 'T' 'A0' ..." has the name as field 2, counted from 0.
    QCOMPARE(gateRows(plan).at(1).section(u' ', 2, 2),
             change ? QStringLiteral("'A0'") : QStringLiteral("'G2'"));
}

QTEST_MAIN(TestGatesDialog)
#include "tst_gates_dialog.moc"
