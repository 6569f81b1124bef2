/*
 * Drives the flight list and the Add a Flight dialog with key and mouse events, and reads the
 * database file on a connection of its own to say what they should show or have stored. A test
 * constructs a fixture, calls open() with the file's path, then showActive() where focus matters,
 * and acts through press(), fill() or save(). The drag runner set by the constructor leaves what a
 * drag carried in the fixture's members.
 */
#include "flightsfixture.h"

#include "listclick.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QVBoxLayout>

void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(widget, Qt::Key_Return);
        } else if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
        } else if (c.unicode() < 256) {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

ListFixture::ListFixture()
{
    list.setObjectName(QStringLiteral("listFlights"));
    other.setObjectName(QStringLiteral("other"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(&list);
    layout->addWidget(&other);
    deleteFlight.setEnabled(false);
    // Takes the place of a real drag, which would wait for a drop. The data is copied here because
    // the QDrag is only lent for the call.
    flights.setDragRunner([this](QDrag &drag) {
        ++drags;
        dragData = drag.mimeData()->data(FlightList::mimeType());
        dragId = FlightList::flightIdFrom(drag.mimeData());
        dragPixmap = drag.pixmap();
    });
}

bool ListFixture::showActive()
{
    window.resize(400, 600);
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

QStringList ListFixture::lines() const
{
    QStringList out;
    for (int i = 0; i < flights.count(); ++i)
        out << flights.lineText(i);
    return out;
}

void ListFixture::press(int line, Qt::MouseButton button)
{
    // The point three pixels above the bottom edge is below the lines only while they leave the
    // list partly empty.
    if (line >= 0)
        clickLine(list, line, button);
    else
        QTest::mouseClick(list.viewport(), button, {}, {5, list.viewport()->height() - 3});
}

QStringList expectedLines(const TestFolder &folder, int day, QList<int> *ids)
{
    QStringList lines;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ref"));
    db.setDatabaseName(folder.databasePath());
    if (db.open()) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT FlightID, FlightDescription, FlightGateInTime, "
                                 "FlightGateOutTime FROM Flights WHERE FlightGateInDate = ? AND "
                                 "FlightTimebarID = 0 ORDER BY FlightGateInTime, FlightID"));
        q.addBindValue(day);
        q.exec();
        while (q.next()) {
            // leftJustified() pads to ten characters but does not cut, and a NULL time reads as 0,
            // so this fits days whose descriptions are at most ten long and whose times are set.
            lines << q.value(1).toString().leftJustified(10) +
                         FlightList::ArrDepText(q.value(2).toInt(), q.value(3).toInt());
            if (ids)
                ids->append(q.value(0).toInt());
        }
        db.close();
    }
    // Qt warns that a connection is still in use if a handle to it is left when it is removed, so
    // this one is emptied first. The query has already gone with its block.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("ref"));
    return lines;
}

int flightCount(const TestFolder &folder)
{
    return folder.scalar(QStringLiteral("SELECT COUNT(*) FROM Flights")).toInt();
}

bool DialogFixture::showActive()
{
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
}

void DialogFixture::fill(int dayDowns, const QString &description, const QString &arrive,
                         const QString &depart, const QString &notes)
{
    auto *date = child<QComboBox>("cbFlightDate");
    // The first entry is a prompt, so n presses pick the n-th day and 0 leaves no day chosen.
    for (int i = 0; i < dayDowns; ++i)
        QTest::keyClick(date, Qt::Key_Down);
    typeInto(child<QLineEdit>("txtDescription"), description);
    if (!arrive.isEmpty())
        QTest::keyClicks(child<QComboBox>("cbArrive"), arrive);
    if (!depart.isEmpty())
        QTest::keyClicks(child<QComboBox>("cbDepart"), depart);
    if (!notes.isEmpty()) {
        auto *edit = child<QPlainTextEdit>("txtNotes");
        edit->setFocus();
        typeInto(edit, notes);
    }
}

void DialogFixture::save()
{
    QTest::mouseClick(child<QPushButton>("cmdSave"), Qt::LeftButton);
}
