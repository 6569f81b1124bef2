/*
 * Checks the day's unscheduled-flights list against a database file that each loading test
 * prepares in its own TestFolder. A ListFixture then opens that file and ties the list, the Delete
 * command, the session and the scripted message boxes together. Tests follow one order: prepare
 * the file, open the fixture, show its window where focus or mouse matter, then call LoadList.
 * Results are compared both with what the list shows and with what the file holds, the latter read
 * through helpers that take the folder and not the list. Functions ending in _data supply rows to
 * the test of the same name.
 */
#include "flightsfixture.h"
#include "foreignwritelock.h"
#include "resources/pictures.h"
#include "texts/daynumbers.h"

#include <QFile>
#include <QFontInfo>
#include <QIcon>
#include <QSignalSpy>
#include <QtTest>

// The list of a day's unscheduled flights: its lines, loading, the Delete
// command, dragging a flight out, and deleting one.

class TestFlightsList : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the rows of a test by its name plus "_data", so renaming one of a pair without
    // the other leaves the test without its data.
    void arrDepText_data();
    void arrDepText();
    void lineText_data();
    void lineText();
    void listFontIsFixedPitch();

    void loadsUnscheduledFlightsOfDay();
    void loadKeepsOnlyArrivalDayAndUnscheduled();
    void dayWithoutFlightsSaysSoAtEachLoad();
    void unreadableFlightsAreReported();
    void deleteCommandFollowsListEvents();
    void deleteCommandFollowsEverySelectionKey_data();
    void deleteCommandFollowsEverySelectionKey();
    void pressStartsDragOfSelectedFlight();
    void deleteSelectedFlight_data();
    void deleteSelectedFlight();
    void deletingEveryLineShowsNoMessage();
    void lockedDatabaseKeepsLineOnDelete();
};

void TestFlightsList::arrDepText_data()
{
    // Minutes count from midnight: 545 is 9 * 60 + 5, hence 09:05a.
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("text");
    // The morning keeps hour 00 and does not turn it into 12, unlike noon, which reads 12:00p.
    QTest::newRow("midnight") << 0 << "00:00a";
    QTest::newRow("0:30") << 30 << "00:30a";
    QTest::newRow("9:05") << 545 << "09:05a";
    QTest::newRow("10:30") << 630 << "10:30a";
    QTest::newRow("11:59 am") << 719 << "11:59a";
    QTest::newRow("noon") << 720 << "12:00p";
    QTest::newRow("12:59 pm") << 779 << "12:59p";
    // From 1 pm on twelve hours come off: 780 - 720 = 60 minutes, hence 01:00p.
    QTest::newRow("1 pm") << 780 << "01:00p";
    QTest::newRow("11 pm") << 1380 << "11:00p";
}

void TestFlightsList::arrDepText()
{
    QFETCH(int, minute);
    QFETCH(QString, text);
    // Each minute is tried as arrival and then as departure beside a fixed time (630 is 10:30a,
    // 545 is 09:05a), which would show up the two being swapped or formatted differently.
    QCOMPARE(FlightList::ArrDepText(minute, 630), "Arr:" + text + " Dep:10:30a");
    QCOMPARE(FlightList::ArrDepText(545, minute), "Arr:09:05a Dep:" + text);
}

void TestFlightsList::lineText_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<std::optional<int>>("arrival");
    QTest::addColumn<std::optional<int>>("departure");
    QTest::addColumn<QString>("line");
    // Qt Test requires the exact column type, so a time is passed as std::optional(545) and a
    // missing one as this typed empty value; a bare 545 would be an int and be rejected.
    const std::optional<int> none;
    QTest::newRow("XY 12") << "XY 12" << std::optional(545) << std::optional(630)
                           << "XY 12     Arr:09:05a Dep:10:30a";
    QTest::newRow("ten characters") << "ABCDEFGHIJ" << std::optional(720) << std::optional(780)
                                    << "ABCDEFGHIJArr:12:00p Dep:01:00p";
    // An empty description still fills its ten columns with spaces, and minute 0 is a real time,
    // not a missing one.
    QTest::newRow("empty") << "" << std::optional(0) << std::optional(30)
                           << "          Arr:00:00a Dep:00:30a";
    QTest::newRow("too long is cut") << "ABCDEFGHIJKLM" << std::optional(545) << std::optional(630)
                                     << "ABCDEFGHIJArr:09:05a Dep:10:30a";
    // A missing time becomes "--:--" and a space, six characters like "09:05a", so the departure
    // column does not shift.
    QTest::newRow("times missing") << "N1" << none << none << "N1        Arr:--:--  Dep:--:-- ";
}

void TestFlightsList::lineText()
{
    QFETCH(QString, description);
    QFETCH(std::optional<int>, arrival);
    QFETCH(std::optional<int>, departure);
    QFETCH(QString, line);
    QCOMPARE(FlightList::formatLine(description, arrival, departure), line);
    // Ten for the description, "Arr:" and a six-character time, a space, "Dep:" and another six:
    // 10 + 4 + 6 + 1 + 4 + 6 = 31.
    QCOMPARE(line.size(), 31);
}

void TestFlightsList::listFontIsFixedPitch()
{
    // QFontInfo describes the font the system really matched, whereas QFont would only repeat what
    // was asked for. The lines are aligned with spaces, which needs equal character widths.
    QVERIFY(QFontInfo(FlightList::listFont()).fixedPitch());
    QListWidget list;
    QAction action;
    // The database is never opened here: constructing the FlightList must be enough to give the
    // widget its font.
    Database db;
    PlanSession session(db);
    ScriptedMessageBoxes boxes;
    FlightList flights(list, action, session, boxes, nullptr);
    QVERIFY(QFontInfo(list.font()).fixedPitch());
}

void TestFlightsList::loadsUnscheduledFlightsOfDay()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QList<int> ids;
    // The ids are collected along with the lines, so ids.at(i) is the flight expected in row i.
    const QStringList expected = expectedLines(folder, kSampleDay, &ids);
    // A fixed count keeps the comparison below from passing with two empty lists.
    QCOMPARE(expected.size(), 7);
    QVERIFY(f.flights.LoadList(f.day));
    QCOMPARE(f.lines(), expected);
    QCOMPARE(f.lines().first(), QStringLiteral("AF 4804   Arr:07:10a Dep:08:10a"));
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(f.flights.flightIdAt(i), std::optional<int>(ids.at(i)));
    // Loading selects no line, so there is no selected flight until a press or a key picks one.
    QCOMPARE(f.flights.selectedIndex(), -1);
    QCOMPARE(f.flights.selectedFlightId(), std::nullopt);
    QCOMPARE(f.boxes.count(), 0);

    // Another day replaces the lines.
    f.day = kSampleDay + 2;
    QVERIFY(f.flights.LoadList(f.day));
    QCOMPARE(f.lines(), expectedLines(folder, kSampleDay + 2));
}

void TestFlightsList::loadKeepsOnlyArrivalDayAndUnscheduled()
{
    TestFolder folder;
    QVERIFY(folder.installEmptySchema());
    // Each row is one case. Flight 2 has a timebar id other than 0 and flight 3 arrives the day
    // before, though it leaves on the day; both must be left out. The others are inserted out of
    // time order and include NULLs and a description that is too long.
    QVERIFY(folder.runSql(QStringLiteral(
        "INSERT INTO System VALUES (0, 46363);"
        "INSERT INTO Flights (FlightID, FlightDescription, FlightNotes, FlightGateInDate, "
        "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightTimebarID) VALUES "
        "(1, 'LATE', '', 46363, 900, 46363, 960, 0), "
        "(2, 'PLACED', '', 46363, 500, 46363, 560, 7), "
        "(3, 'YESTERDAY', '', 46362, 1300, 46363, 400, 0), "
        "(4, 'ABCDEFGHIJ', '', 46363, 720, 46363, 780, 0), "
        "(5, NULL, NULL, 46363, 545, 46363, 630, 0), "
        "(6, 'NOTIMES', '', 46363, NULL, 46363, NULL, 0), "
        "(7, 'OVERLONG-DESC', '', 46363, 0, 46363, 30, 0);")));
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.flights.LoadList(f.day));
    // The order is by arrival minute with the missing time first: NULL, 0, 545, 720, 900. Ids
    // would give 1, 4, 5, 6, 7 instead.
    QCOMPARE(f.lines(), QStringList({
                            "NOTIMES   Arr:--:--  Dep:--:-- ",
                            "OVERLONG-DArr:00:00a Dep:00:30a",
                            "          Arr:09:05a Dep:10:30a",
                            "ABCDEFGHIJArr:12:00p Dep:01:00p",
                            "LATE      Arr:03:00p Dep:04:00p",
                        }));
    // Row 2 is the flight with a NULL description, which shows as blanks but keeps its id. Index 5
    // is one past the last of five lines and gives no id.
    QCOMPARE(f.flights.flightIdAt(2), std::optional<int>(5));
    QCOMPARE(f.flights.flightIdAt(5), std::nullopt);
}

void TestFlightsList::dayWithoutFlightsSaysSoAtEachLoad()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    // A day with flights comes first and must stay silent; the two boxes counted below then belong
    // to the two empty loads.
    QVERIFY(f.flights.LoadList(f.day));
    f.day = kSampleDay + kDayWithoutFlights;
    // An empty day is a successful load: the message informs, and the result stays true. Only a
    // failed read returns false.
    QVERIFY(f.flights.LoadList(f.day));
    QCOMPARE(f.flights.count(), 0);
    QVERIFY(f.flights.LoadList(f.day));
    QCOMPARE(f.boxes.count(), 2);
    const QString expected =
        "There were no unscheduled flights found for " + daynumbers::dayText(f.day);
    for (const ScriptedMessageBoxes::Box &box : f.boxes.boxes()) {
        QCOMPARE(box.text, expected);
        QCOMPARE(box.title, QApplication::applicationName());
        QCOMPARE(box.buttons, MessageBoxes::Buttons::Ok);
    }
    QVERIFY(expected.endsWith(daynumbers::dayText(kSampleDay + kDayWithoutFlights)));
}

void TestFlightsList::unreadableFlightsAreReported()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    // Dropping the table leaves a database that still opens, so the failure arises in LoadList and
    // not in the fixture.
    QVERIFY(folder.runSql(QStringLiteral("DROP TABLE Flights;")));
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(!f.flights.LoadList(f.day));
    QCOMPARE(f.flights.count(), 0);
    QCOMPARE(f.boxes.count(), 1);
    QVERIFY2(f.boxes.texts().first().startsWith(
                 "The unscheduled flights could not be read from the database.\n\n"),
             qPrintable(f.boxes.texts().first()));
    // This is SQLite's own wording, which shows that the database's error text follows the general
    // sentence.
    QVERIFY(f.boxes.texts().first().contains("no such table"));
}

void TestFlightsList::deleteCommandFollowsListEvents()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    // Focus events and hasFocus() depend on the window being active, so this has to come before
    // any setFocus() below.
    QVERIFY(f.showActive());
    QVERIFY(f.flights.LoadList(f.day));
    QVERIFY(!f.deleteFlight.isEnabled());

    f.press(2); // a click picks the line and enables the command
    QCOMPARE(f.flights.selectedIndex(), 2);
    QVERIFY(f.deleteFlight.isEnabled());
    f.other.setFocus(); // losing the focus keeps it while a line is selected
    QVERIFY(f.deleteFlight.isEnabled());

    QVERIFY(f.flights.LoadList(f.day)); // a reload selects nothing, changes nothing
    QCOMPARE(f.flights.selectedIndex(), -1);
    QVERIFY(f.deleteFlight.isEnabled());
    f.list.setFocus(); // gaining the focus with nothing selected disables it
    QVERIFY(f.list.hasFocus());
    QVERIFY(!f.deleteFlight.isEnabled());

    QTest::keyClick(&f.list, Qt::Key_Down); // the first arrow selects the first line
    QVERIFY(f.deleteFlight.isEnabled());
    QCOMPARE(f.flights.selectedIndex(), 0);
    QTest::keyClick(&f.list, Qt::Key_Down);
    QCOMPARE(f.flights.selectedIndex(), 1);
    QTest::keyClick(&f.list, Qt::Key_Up);
    QCOMPARE(f.flights.selectedIndex(), 0);

    // Other keys change nothing; an arrow in an empty list still enables.
    f.day = kSampleDay + kDayWithoutFlights;
    QVERIFY(f.flights.LoadList(f.day));
    // The command is still enabled from the arrow keys. Leaving the list with nothing selected
    // disables it, and also makes the next setFocus() a real gain of focus.
    f.other.setFocus();
    QVERIFY(!f.deleteFlight.isEnabled());
    f.list.setFocus();
    QTest::keyClick(&f.list, Qt::Key_A);
    QVERIFY(!f.deleteFlight.isEnabled());
    QTest::keyClick(&f.list, Qt::Key_Up);
    QVERIFY(f.deleteFlight.isEnabled());
    // The arrow has just enabled the command although the list is empty, so the enabled state does
    // not prove that a flight is selected; deleteSelectedFlight has to check for itself.
    f.flights.deleteSelectedFlight(); // nothing selected: no question asked
    QCOMPARE(f.boxes.count(), 1);     // only the day's no-flights message
}

void TestFlightsList::deleteCommandFollowsEverySelectionKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Home") << int(Qt::Key_Home) << QString();
    QTest::newRow("End") << int(Qt::Key_End) << QString();
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << QString();
    // Key 0 marks the row that types text instead. "AF" begins the sample day's first line, "AF
    // 4804", so the list's own keyboard search can find it.
    QTest::newRow("type-ahead") << 0 << QStringLiteral("AF");
}

// Whatever key selects a line, the command follows at once, without waiting
// for the focus to move.
void TestFlightsList::deleteCommandFollowsEverySelectionKey()
{
    QFETCH(int, key);
    QFETCH(QString, typed);
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QVERIFY(f.flights.LoadList(f.day));
    f.list.setFocus();
    // Focus alone leaves the command disabled, so its being enabled below is due to the key.
    QVERIFY(!f.deleteFlight.isEnabled());
    if (key)
        QTest::keyClick(&f.list, Qt::Key(key));
    else
        QTest::keyClicks(&f.list, typed);
    // The keys land on different rows, so only the presence of a selection is checked. The focus
    // must still be in the list, which rules out a focus change as the cause.
    QVERIFY(f.flights.selectedIndex() >= 0);
    QVERIFY(f.list.hasFocus());
    QVERIFY(f.deleteFlight.isEnabled());
}

void TestFlightsList::pressStartsDragOfSelectedFlight()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QVERIFY(f.flights.LoadList(f.day));

    f.press(3);
    QCOMPARE(f.drags, 1);
    QCOMPARE(f.dragId, f.flights.flightIdAt(3));
    // The drag carries the flight's id as decimal text.
    QCOMPARE(f.dragData, QByteArray::number(*f.flights.flightIdAt(3)));
    // The drag shows the aircraft picture itself, not the one drawn in its
    // place when the picture cannot be read.
    QVERIFY(QFile::exists(pictures::aircraft()));
    // The picture is rendered at the size of the dragged pixmap, since the images are compared
    // pixel by pixel.
    const QPixmap aircraft = QIcon(pictures::aircraft()).pixmap(f.dragPixmap.size());
    QVERIFY(!aircraft.isNull());
    QCOMPARE(f.dragPixmap.toImage(), aircraft.toImage());

    // Other buttons drag too, but keep the line selected before.
    f.press(5, Qt::RightButton);
    QCOMPARE(f.drags, 2);
    QCOMPARE(f.flights.selectedIndex(), 3);
    QCOMPARE(f.dragId, f.flights.flightIdAt(3));
    f.press(-1, Qt::MiddleButton); // below the lines
    QCOMPARE(f.drags, 3);
    QCOMPARE(f.dragId, f.flights.flightIdAt(3));

    // Without a selected line the drag carries no flight.
    QVERIFY(f.flights.LoadList(f.day));
    f.press(1, Qt::RightButton);
    QCOMPARE(f.drags, 4);
    QCOMPARE(f.dragId, std::nullopt);
}

void TestFlightsList::deleteSelectedFlight_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK deletes") << true;
    QTest::newRow("Cancel keeps") << false;
}

void TestFlightsList::deleteSelectedFlight()
{
    QFETCH(bool, confirm);
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QVERIFY(f.flights.LoadList(f.day));
    const QStringList before = f.lines();
    // Counting the flights in the file as well as the lines shows that one flight goes and no
    // other.
    const int flights = flightCount(folder);
    f.press(2);
    // The id is taken before the call, because a deletion clears the selection it is read from.
    const int id = *f.flights.selectedFlightId();
    // The answer has to be queued first: the question is asked and answered inside
    // deleteSelectedFlight.
    f.boxes.answerNext(confirm ? MessageBoxes::Answer::Ok : MessageBoxes::Answer::Cancel);
    f.flights.deleteSelectedFlight();

    QCOMPARE(f.boxes.count(), 1);
    const ScriptedMessageBoxes::Box box = f.boxes.boxes().first();
    QCOMPARE(box.text, QStringLiteral("Please Confirm Delete Flight ..."));
    QCOMPARE(box.title, QStringLiteral("Confirm Delete"));
    QCOMPARE(box.buttons, MessageBoxes::Buttons::OkCancel);

    QStringList after = before;
    if (confirm)
        after.removeAt(2);
    QCOMPARE(f.lines(), after);
    QCOMPARE(flightCount(folder), confirm ? flights - 1 : flights);
    QCOMPARE(
        folder.scalar(QStringLiteral("SELECT COUNT(*) FROM Flights WHERE FlightID = %1").arg(id))
            .toInt(),
        confirm ? 0 : 1);
    // After a deletion no neighbouring line takes over the selection, while Cancel leaves the
    // pressed line selected.
    QCOMPARE(f.flights.selectedIndex(), confirm ? -1 : 2);

    // Again without picking a line: after a deletion nothing is asked.
    if (confirm) {
        f.flights.deleteSelectedFlight();
        QCOMPARE(f.boxes.count(), 1);
        QCOMPARE(flightCount(folder), flights - 1);
    }
}

void TestFlightsList::deletingEveryLineShowsNoMessage()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QVERIFY(f.flights.LoadList(f.day));
    // Taken before the loop, which shrinks the count to zero; one confirmation is expected for
    // each line.
    const int lines = f.flights.count();
    while (f.flights.count() > 0) {
        // A deletion clears the selection, so each round has to press a line again. No answer is
        // queued: the loop ends because the scripted boxes confirm by default.
        f.press(f.flights.count() - 1);
        f.flights.deleteSelectedFlight();
    }
    QCOMPARE(f.boxes.count(), lines); // the confirmations only
    QCOMPARE(expectedLines(folder, kSampleDay), QStringList());
}

void TestFlightsList::lockedDatabaseKeepsLineOnDelete()
{
    TestFolder folder;
    QVERIFY(folder.installSample());
    ListFixture f;
    QVERIFY(f.open(folder.databasePath()));
    QVERIFY(f.showActive());
    QVERIFY(f.flights.LoadList(f.day));
    const QStringList before = f.lines();
    f.press(1);
    // The lock is taken after loading and pressing, so the deletion is the first step to meet it.
    ForeignWriteLock other(folder.databasePath());
    QVERIFY(other.held());
    // The spy starts after the first load, so it counts only what the refused deletion emits.
    QSignalSpy reload(&f.session, &PlanSession::dayShown);
    f.flights.deleteSelectedFlight();
    // Released before the file is read again at the end of the test.
    QVERIFY(other.release());

    QCOMPARE(reload.count(), 1); // the window loads the day again
    // The confirmation comes first and the error second, which is why the last text is examined.
    QCOMPARE(f.boxes.count(), 2);
    const QString text = f.boxes.texts().last();
    QVERIFY2(text.startsWith("The flight could not be deleted.\n\n"), qPrintable(text));
    QVERIFY2(text.contains("locked"), qPrintable(text));
    // The line stays on screen and the flight stays in the file, so the two still agree.
    QCOMPARE(f.lines(), before);
    QCOMPARE(expectedLines(folder, kSampleDay), before);
}

// The class is declared in a .cpp file, so its moc output has to be included after it for the
// Q_OBJECT parts to link.
QTEST_MAIN(TestFlightsList)
#include "tst_flights_list.moc"
