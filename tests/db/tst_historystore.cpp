// Undo and redo at the database: the checked inverse writes of HistoryStore,
// on a fresh file of the program's schema.

#include "db/database.h"
#include "db/historystore.h"
#include "db/schedulestore.h"
#include "testfolder.h"

#include <QtTest>

namespace {

// Two gates; flights 1 and 2 unscheduled on day 100, flight 3 without notes
// or times (another program's row).
const QString kDay = QStringLiteral(
    "INSERT INTO Gates (GateID, GateTerminal, GateDescription) VALUES (1, 'T', 'G1'), "
    "(2, 'T', 'G2');"
    "INSERT INTO Flights (FlightID, FlightDescription, FlightNotes, FlightGateInDate, "
    "FlightGateInTime, FlightGateOutDate, FlightGateOutTime) VALUES "
    "(1, 'AB 1', 'n1', 100, 480, 100, 540), (2, 'AB 2', '', 100, 600, 100, 660), "
    "(3, 'AB 3', NULL, 100, NULL, 100, NULL);");

// Every stored flight and bar, ids included.
const QString kStored = QStringLiteral(
    "SELECT (SELECT COALESCE(group_concat(r, ';'), '') FROM (SELECT FlightID || ':' || "
    "quote(FlightDescription) || quote(FlightNotes) || quote(FlightGateInTime) || ':' || "
    "FlightTimebarID AS r FROM Flights ORDER BY FlightID)) || '|' || "
    "(SELECT COALESCE(group_concat(r, ';'), '') FROM (SELECT TimeBarID || ':' || FlightID || "
    "':' || GateID || ':' || TimebarStartTime || '-' || TimebarEndTime AS r FROM TimeBars "
    "ORDER BY TimeBarID))");

// Both stores share one Database: the schedule store makes the changes, and the history store
// reads rows and takes the changes back. The database is declared before them because both are
// built from it, and so it is also destroyed after them.
struct OpenStore
{
    TestFolder folder;
    Database db;
    ScheduleStore store{db};
    HistoryStore history{db};
    OpenStore()
    {
        if (!folder.installEmptySchema() || !folder.runSql(kDay) || !db.open(folder.databasePath()))
            qFatal("cannot make the test database");
    }
    // Gives the whole stored state as one text, so a single comparison shows whether anything
    // differs. It is read through the folder and not through the stores under test.
    QString stored() const { return folder.scalar(kStored).toString(); }
    // Returns the bar together with its flight, as a change record needs them. A missing row ends
    // the program, since QVERIFY cannot be used in a function that returns a value.
    BarWithFlight bar(int id)
    {
        std::optional<BarWithFlight> out;
        if (!history.bar(id, out) || !out)
            qFatal("bar %d not stored", id);
        return *out;
    }
    Flight flight(int id)
    {
        std::optional<Flight> out;
        if (!history.flight(id, out) || !out)
            qFatal("flight %d not stored", id);
        return *out;
    }
};

using Direction = HistoryStore::Direction;
using R = HistoryWrite::Result;

} // namespace

// The tests follow one pattern: change something through the schedule store, record the rows
// before and after as StoredChange, then apply the record with Undo or Redo. A missing before
// means the row was new, a missing after means it was removed.
class TestHistoryStore : public QObject
{
    Q_OBJECT

private slots:
    void rowsComeBackWithTheirIds();
    void severalChangesTakeEffectWhole();
    void refusedWhenRowsChanged_data();
    void refusedWhenRowsChanged();
};

// Erased bars and deleted flights come back under their old ids, NULLs
// included, so changes recorded before them still name the right rows.
void TestHistoryStore::rowsComeBackWithTheirIds()
{
    OpenStore s;
    int id = 0;
    QCOMPARE(s.store.placeFlight(Bar{.flightId = 1,
                                     .gateId = 1,
                                     .startDay = 100,
                                     .startTime = 480,
                                     .endDay = 100,
                                     .endTime = 540},
                                 id),
             ScheduleStore::WriteResult::Done);
    const BarWithFlight placed = s.bar(id);
    QVERIFY(placed.linked());
    QCOMPARE(placed.flight.description, QStringLiteral("AB 1"));
    // Flight 3 has to be read before it is deleted, because the record is then the only place that
    // still holds its NULLs.
    const Flight third = s.flight(3);
    // The state to come back to: bar placed, flight 3 still there.
    const QString start = s.stored();

    // A later bar takes a higher id; the erased one must not lose its own.
    QCOMPARE(s.store.eraseBar(placed.bar), ScheduleStore::WriteResult::Done);
    QCOMPARE(s.store.deleteFlight(3), ScheduleStore::WriteResult::Done);
    int later = 0;
    // The table is empty again at this point, so the new bar would get the erased one's id if ids
    // were handed out twice.
    QCOMPARE(s.store.placeFlight(Bar{.flightId = 2,
                                     .gateId = 2,
                                     .startDay = 100,
                                     .startTime = 600,
                                     .endDay = 100,
                                     .endTime = 660},
                                 later),
             ScheduleStore::WriteResult::Done);
    QVERIFY(later > id);
    // The later bar goes away again, so that undoing the two recorded changes can lead back to
    // exactly the start.
    QCOMPARE(s.store.eraseBar(s.bar(later).bar), ScheduleStore::WriteResult::Done);

    // Listed in the order in which they happened, the erased bar first and the deleted flight
    // second. Both have no after, so undo puts the rows back and redo removes them again.
    const QList<StoredChange> changes = {StoredChange::ofBar(placed, std::nullopt),
                                         StoredChange::ofFlight(third, std::nullopt)};
    QCOMPARE(s.history.apply(changes, Direction::Undo).result, R::Done);
    QCOMPARE(s.stored(), start);
    // Gives 1 only when both columns are truly NULL. An empty text or a 0 in their place would
    // give 0.
    QCOMPARE(s.folder
                 .scalar(QStringLiteral("SELECT FlightNotes IS NULL AND FlightGateInTime IS "
                                        "NULL FROM Flights WHERE FlightID = 3"))
                 .toInt(),
             1);
    // The same list serves again in both directions, which works only because the rows return
    // under the ids it names.
    QCOMPARE(s.history.apply(changes, Direction::Redo).result, R::Done);
    QCOMPARE(s.history.apply(changes, Direction::Undo).result, R::Done);
    QCOMPARE(s.stored(), start);
}

// An allocation's bars: undone all together, or not at all when one of them
// was changed by another program.
void TestHistoryStore::severalChangesTakeEffectWhole()
{
    OpenStore s;
    QList<StoredChange> changes;
    // Each flight goes to the gate with its own number, so the two bars can share 480 to 540
    // without a conflict.
    for (const int flight : {1, 2}) {
        int id = 0;
        QCOMPARE(s.store.placeFlight(Bar{.flightId = flight,
                                         .gateId = flight,
                                         .startDay = 100,
                                         .startTime = 480,
                                         .endDay = 100,
                                         .endTime = 540},
                                     id),
                 ScheduleStore::WriteResult::Done);
        // No before, so undoing the change means erasing the bar and redoing it means storing it
        // again.
        changes.append(StoredChange::ofBar(std::nullopt, s.bar(id)));
    }
    const QString placed = s.stored();
    // Another program moved the first bar.
    QVERIFY(s.folder.runSql(QStringLiteral("UPDATE TimeBars SET TimebarEndTime = 545 WHERE "
                                           "FlightID = 1;")));
    const QString moved = s.stored();
    const HistoryWrite write = s.history.apply(changes, Direction::Undo);
    QCOMPARE(write.result, R::Changed);
    QCOMPARE(write.refusedChange, 0); // the last change went first, and was taken back
    // Bar 2 had already been erased when bar 1 was refused, so it must be back with its id and its
    // flight's link. The other program's 545 stays as well.
    QCOMPARE(s.stored(), moved);

    // No condition is needed, because both bars ended at 540 before the outside change.
    QVERIFY(s.folder.runSql(QStringLiteral("UPDATE TimeBars SET TimebarEndTime = 540;")));
    QCOMPARE(s.stored(), placed);
    QCOMPARE(s.history.apply(changes, Direction::Undo).result, R::Done);
    QCOMPARE(s.folder.scalar(QStringLiteral("SELECT COUNT(*) FROM TimeBars")).toInt(), 0);
    QCOMPARE(s.history.apply(changes, Direction::Redo).result, R::Done);
    // The text includes the ids, so redo has to restore each bar under its old id and not as a new
    // row.
    QCOMPARE(s.stored(), placed);
}

void TestHistoryStore::refusedWhenRowsChanged_data()
{
    // The word in this column picks the branch of refusedWhenRowsChanged that makes the change to
    // be undone.
    QTest::addColumn<QString>("change"); // what the program did
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("result");
    const int changed = int(R::Changed);
    // The recorded move left the bar at 600 to 660. With its start now at 490 the row is no longer
    // the one recorded.
    QTest::newRow("move: bar moved again")
        << "move"
        << "UPDATE TimeBars SET TimebarStartTime = 490" << changed;
    QTest::newRow("move: bar on another gate") << "move"
                                               << "UPDATE TimeBars SET GateID = 2" << changed;
    // The moved bar itself is untouched, but 530 to 560 overlaps its old place at 480 to 540. The
    // answer is therefore Conflict and not Changed.
    QTest::newRow("move: old place taken")
        << "move"
        << "INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
           "TimebarEndDate, TimebarEndTime) VALUES (0, 1, 100, 530, 100, 560)"
        << int(R::Conflict);
    // The same minutes on day 101 do not stand in the way, so the overlap check has to look at the
    // day too. This is the one row where the undo goes through.
    QTest::newRow("move: old place taken on the next day only")
        << "move"
        << "INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, TimebarStartTime, "
           "TimebarEndDate, TimebarEndTime) VALUES (0, 1, 101, 530, 101, 560)"
        << int(R::Done);
    // The bar still matches its record and only the flight's link differs, so the flight is part
    // of the comparison.
    QTest::newRow("placement: flight unlinked")
        << "place"
        << "UPDATE Flights SET FlightTimebarID = 0" << changed;
    // Undo would bring back a bar for a flight that is gone.
    QTest::newRow("erase: flight deleted") << "erase"
                                           << "DELETE FROM Flights WHERE FlightID = 1" << changed;
    // The new bar stands on gate 2 from 0 to 5, out of the way of the old place. Only its id 1,
    // which the erased bar needs back, causes the refusal.
    QTest::newRow("erase: bar id taken")
        << "erase"
        << "INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, "
           "TimebarStartTime, TimebarEndDate, TimebarEndTime) VALUES (1, 0, 2, 100, 0, 100, 5)"
        << changed;
    // Undoing a new flight deletes it, which would also lose the notes written since.
    QTest::newRow("new flight: notes changed")
        << "add"
        << "UPDATE Flights SET FlightNotes = 'x' WHERE FlightID = 4" << changed;
    // The link alone is enough for a refusal; no bar 9 exists in the table.
    QTest::newRow("new flight: placed")
        << "add"
        << "UPDATE Flights SET FlightTimebarID = 9 WHERE FlightID = 4" << changed;
}

// Another program changed the rows after the change: the undo is refused
// and writes nothing.
void TestHistoryStore::refusedWhenRowsChanged()
{
    QFETCH(QString, change);
    QFETCH(QString, meanwhile);
    QFETCH(int, result);
    OpenStore s;
    int id = 0;
    QCOMPARE(s.store.placeFlight(Bar{.flightId = 1,
                                     .gateId = 1,
                                     .startDay = 100,
                                     .startTime = 480,
                                     .endDay = 100,
                                     .endTime = 540},
                                 id),
             ScheduleStore::WriteResult::Done);
    // The row that takes the bar's id writes 1 into its SQL, so the first bar must really have
    // that id.
    QCOMPARE(id, 1);
    StoredChange stored;
    if (change == QLatin1String("move")) {
        // Read before the move, because afterwards the old place is no longer in the file.
        const BarWithFlight before = s.bar(id);
        QCOMPARE(s.store.moveBar(before.bar, 1, 600, 660), ScheduleStore::WriteResult::Done);
        stored = StoredChange::ofBar(before, s.bar(id));
    } else if (change == QLatin1String("place")) {
        stored = StoredChange::ofBar(std::nullopt, s.bar(id));
    } else if (change == QLatin1String("erase")) {
        // The record is made first, since an erased bar can no longer be read.
        stored = StoredChange::ofBar(s.bar(id), std::nullopt);
        QCOMPARE(s.store.eraseBar(stored.barBefore->bar), ScheduleStore::WriteResult::Done);
    } else {
        int flightId = 0;
        QVERIFY(s.store.insertFlight(Flight{.description = QStringLiteral("AB 4"),
                                            .gateInDay = 100,
                                            .gateInTime = 700,
                                            .gateOutDay = 100,
                                            .gateOutTime = 760},
                                     &flightId));
        // Two rows name flight 4 in their SQL; with another id their outside change would touch
        // nothing.
        QCOMPARE(flightId, 4);
        stored = StoredChange::ofFlight(std::nullopt, s.flight(flightId));
    }
    QVERIFY(s.folder.runSql(meanwhile + QLatin1Char(';')));
    // Taken after the outside change, because a refused undo must keep that change and not return
    // to an earlier state.
    const QString before = s.stored();

    QCOMPARE(int(s.history.apply({stored}, Direction::Undo).result), result);
    // An undo that is allowed does change the rows, so the comparison holds only for refusals.
    if (result != int(R::Done))
        QCOMPARE(s.stored(), before);
}

// The test class is declared in this source file and not in a header, so the moc output has to be
// included at its end.
QTEST_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
