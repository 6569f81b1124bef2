#include "app/daystatus.h"
#include "db/planwatcher.h"
#include "desktop/twips.h"
#include "flights/flightlist.h"
#include "listclick.h"
#include "mousedrag.h"
#include "scheduleeditfixture.h"

#include <QAction>

#include <QDragEnterEvent>
#include <QMimeData>
#include <QtTest>

// The gates' rules at a glance while editing: while a listed flight or a
// bar is dragged, the gates whose rules refuse its flight are shown as
// refusing it, whatever the time; the bars that break a rule are marked, and
// the marks and the day's figures follow every change.

namespace {

// The sample's flight 12 (AF 4804, waiting) becomes an A380 and flight 38
// (KL 3797, on gate 2 from 705) a B777-300ER; gate 2 takes up to code E, gate
// 11 up to code C and only domestic arrivals.
const QString kRules =
    QStringLiteral("UPDATE Flights SET FlightAircraft = 'A388' WHERE FlightID = 12;"
                   "UPDATE Flights SET FlightAircraft = 'B77W' WHERE FlightID = 38;"
                   "UPDATE Gates SET GateMaxSize = 'E' WHERE GateID = 2;"
                   "UPDATE Gates SET GateMaxSize = 'C', GateArrivals = 'D' WHERE GateID = 11;");

QList<int> tinted(const Screen &s, Orvalis::RowTint tint)
{
    QList<int> rows;
    for (int row = 0; row < s.view().itemCount(); ++row) {
        if (s.view().rowTint(row) == tint)
            rows.append(row);
    }
    return rows;
}

// The marks of a gate's bars, in the order of their start.
QList<int> marksOf(const Screen &s, int gateId)
{
    QList<int> marks;
    const int row = s.rowOfGate(gateId);
    for (int bar = 0; bar < s.view().timeBarCount(row); ++bar)
        marks.append(s.view().timeBarMark(row, bar));
    return marks;
}

int shownBars(const Screen &s)
{
    int bars = 0;
    for (int row = 0; row < s.view().itemCount(); ++row)
        bars += s.view().timeBarCount(row);
    return bars;
}

QString figures(const Screen &s)
{
    return s.window->dayStatus().text();
}

} // namespace

class TestScheduleEditGlance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listedFlightShowsTheGatesThatRefuseIt_data();
    void listedFlightShowsTheGatesThatRefuseIt();
    void movedBarShowsTheGatesThatRefuseItsFlight();
    void marksAndFiguresFollowEditsUndoAndRedo();
    void marksFollowAnotherProgramsChange();
};

void TestScheduleEditGlance::listedFlightShowsTheGatesThatRefuseIt_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QByteArray>("flight");
    QTest::addColumn<QList<int>>("gates");

    QTest::newRow("an A380") << kRules << QByteArray("12") << QList<int>{2, 11};
    QTest::newRow("a flight of no type") << kRules << QByteArray("36") << QList<int>();
    QTest::newRow("no flight") << kRules << QByteArray() << QList<int>();
    QTest::newRow("no rules") << QString() << QByteArray("12") << QList<int>();
}

void TestScheduleEditGlance::listedFlightShowsTheGatesThatRefuseIt()
{
    QFETCH(QString, rules);
    QFETCH(QByteArray, flight);
    QFETCH(QList<int>, gates);
    Screen s;
    QVERIFY(s.start(rules));
    QList<int> rows;
    for (const int gate : gates)
        rows.append(s.rowOfGate(gate));

    QMimeData data;
    data.setData(FlightList::mimeType(), flight);
    const QPoint p = s.atGate(1, 615);
    QDragEnterEvent enter(p, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s.viewport(), &enter);
    QCOMPARE(s.view().refusingRows(), rows);
    s.view().hoverDropAt(p); // a drag of this program's, as the window system shows it
    QCOMPARE(tinted(s, Orvalis::RefusedTint), rows);

    // The next drag says afresh which gates refuse it.
    QMimeData none;
    QDragEnterEvent again(p, Qt::MoveAction, &none, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s.viewport(), &again);
    QCOMPARE(s.view().refusingRows(), QList<int>());
    QCOMPARE(s.boxes.texts(), QStringList());
    QCOMPARE(s.log(), QString());
}

void TestScheduleEditGlance::movedBarShowsTheGatesThatRefuseItsFlight()
{
    Screen s;
    QVERIFY(s.start(kRules));
    // KL 3797, a code E aircraft, is taken by its own gate and refused by 11.
    pressAndMove(s.viewport(), s.barMiddle(2, 705), s.atGate(11, 800), 4);
    QVERIFY(s.view().editInProgress());
    QCOMPARE(tinted(s, Orvalis::RefusedTint), QList<int>{s.rowOfGate(11)});
    QTest::keyClick(&s.view(), Qt::Key_Escape);
    QCOMPARE(tinted(s, Orvalis::RefusedTint), QList<int>());
    // The button comes up over the place the move was called off at.
    QTest::mouseRelease(s.viewport(), Qt::LeftButton, {}, s.atGate(11, 800));
    QCOMPARE(s.shownBar(s.keyAt(2, 705)).gate, 2);
    QCOMPARE(s.boxes.texts(), QStringList());
    QCOMPARE(s.log(), QString());
}

void TestScheduleEditGlance::marksAndFiguresFollowEditsUndoAndRedo()
{
    // Gate 2 keeps 45 minutes between two stays; its one bar starts at 705.
    Screen s;
    QVERIFY(s.start(QStringLiteral("UPDATE Gates SET GateBuffer = 45 WHERE GateID = 2;")));
    const int onGates = shownBars(s);
    QCOMPARE(marksOf(s, 2), QList<int>{Orvalis::NoMark});
    QTRY_VERIFY(figures(s).startsWith(QStringLiteral("On gates: %1 \u00b7 Waiting: %2 \u00b7")
                                          .arg(onGates)
                                          .arg(kUnscheduledCount)));
    QVERIFY(figures(s).endsWith(QStringLiteral("Rule breaks: 0")));

    // AF 4804 dropped at 615 stays until 675: 30 minutes before KL 3797.
    clickLine(s.list(), 0);
    const QPoint onControl = s.viewport()->mapTo(&s.view(), s.atGate(2, 615));
    Q_EMIT s.view().DragDrop(&s.list(), twips::fromPixels(onControl.x()),
                             twips::fromPixels(onControl.y()));
    QCOMPARE(s.boxes.texts(), QStringList());
    QTRY_COMPARE(marksOf(s, 2), (QList<int>{Orvalis::NoticeMark, Orvalis::NoticeMark}));
    const int kl = s.rowOfGate(2);
    QCOMPARE(s.view().timeBarMarkNote(kl, 1),
             QStringLiteral("Breaks the buffer of 45 min at gate A02 (30 min after AF 4804)."));
    QTRY_VERIFY(figures(s).startsWith(QStringLiteral("On gates: %1 \u00b7 Waiting: %2 \u00b7")
                                          .arg(onGates + 1)
                                          .arg(kUnscheduledCount - 1)));
    QVERIFY(figures(s).endsWith(QStringLiteral("Rule breaks: 2")));

    s.window->menuItem(QStringLiteral("mnuUndo"))->trigger();
    QTRY_COMPARE(marksOf(s, 2), QList<int>{Orvalis::NoMark});
    QTRY_VERIFY(figures(s).endsWith(QStringLiteral("Rule breaks: 0")));
    QVERIFY(figures(s).startsWith(QStringLiteral("On gates: %1 ").arg(onGates)));

    s.window->menuItem(QStringLiteral("mnuRedo"))->trigger();
    QTRY_COMPARE(marksOf(s, 2), (QList<int>{Orvalis::NoticeMark, Orvalis::NoticeMark}));
    QTRY_VERIFY(figures(s).endsWith(QStringLiteral("Rule breaks: 2")));
    QCOMPARE(s.boxes.texts(), QStringList());
}

void TestScheduleEditGlance::marksFollowAnotherProgramsChange()
{
    Screen s;
    QVERIFY(s.start(QStringLiteral("UPDATE Gates SET GateBuffer = 45 WHERE GateID = 2;")));
    QCOMPARE(marksOf(s, 2), QList<int>{Orvalis::NoMark});
    // Another program places BA 7791 (flight 36, 690-735 on its own day)
    // on gate 2 right after KL 3797.
    QVERIFY(
        s.folder.runSql(QStringLiteral("INSERT INTO TimeBars (FlightID, GateID, TimeBarStartDate, "
                                       "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                                       "VALUES (36, 2, %1, 750, %1, 795);"
                                       "UPDATE Flights SET FlightTimebarID = last_insert_rowid() "
                                       "WHERE FlightID = 36;")
                            .arg(kToday)));
    s.window->planWatcher()->poll();
    QTRY_COMPARE(marksOf(s, 2), (QList<int>{Orvalis::NoticeMark, Orvalis::NoticeMark}));
    QTRY_VERIFY(figures(s).endsWith(QStringLiteral("Rule breaks: 2")));
    QCOMPARE(s.boxes.texts(), QStringList());
}

QTEST_MAIN(TestScheduleEditGlance)
#include "tst_schedule_edit_glance.moc"
