// The line of the day's figures under the schedule.

#include "app/daystatus.h"
#include "app/frmmain.h"
#include "mainwindowfixture.h"
#include "orvalis/orvalis.h"
#include "schedule_view/dayrules.h"
#include "texts/daynumbers.h"

#include <QListWidget>
#include <QStatusBar>
#include <QtTest>

namespace {
// The same kind of day number as in the TimeBars table, so it can be put straight into the query
// below.
const int kToday = daynumbers::fromDate(QDate(2026, 12, 14));
} // namespace

// Lets a DayFigures travel inside a QVariant, which the data table's column and QFETCH need.
Q_DECLARE_METATYPE(DayFigures)

class TestAppDayStatus : public QObject
{
    Q_OBJECT

private slots:
    void figuresText_data();
    void figuresText();
    void lineUnderTheScheduleFollowsTheDay();
};

void TestAppDayStatus::figuresText_data()
{
    QTest::addColumn<DayFigures>("figures");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<QString>("text");

    // 36 of 57 is 63.2, shown as 63 %. The times are in minutes: 18630 / 60 = 310.5 h and 34680 /
    // 60 = 578.0 h, which makes 53.7, shown as 54 %.
    QTest::newRow("a day with contact gates")
        << DayFigures{57, 36, true, 18630, 34680, 2} << 8
        << QStringLiteral("On gates: 57 \u00b7 Waiting: 8 \u00b7 On contact gates: 63 % \u00b7 "
                          "Gate time used: 310.5 h of 578.0 h (54 %) \u00b7 Rule breaks: 2");
    // With the flag false the contact share is a dash and not 0 %, although three flights are on
    // gates. 90 of 1020 minutes is 8.8, shown as 9 %.
    QTest::newRow("no gate says whether it is a contact gate")
        << DayFigures{3, 0, false, 90, 1020, 0} << 0
        << QStringLiteral("On gates: 3 \u00b7 Waiting: 0 \u00b7 On contact gates: \u2013 \u00b7 "
                          "Gate time used: 1.5 h of 17.0 h (9 %) \u00b7 Rule breaks: 0");
    // Both shares would divide by zero here, so each becomes a dash even though the flag is true.
    QTest::newRow("nothing to count")
        << DayFigures{0, 0, true, 0, 0, 0} << 4
        << QStringLiteral("On gates: 0 \u00b7 Waiting: 4 \u00b7 On contact gates: \u2013 \u00b7 "
                          "Gate time used: 0.0 h of 0.0 h (\u2013) \u00b7 Rule breaks: 0");
}

void TestAppDayStatus::figuresText()
{
    QFETCH(DayFigures, figures);
    QFETCH(int, waiting);
    QFETCH(QString, text);
    QCOMPARE(DayStatus::figuresText(figures, waiting), text);
}

void TestAppDayStatus::lineUnderTheScheduleFollowsTheDay()
{
    MainWindowFixture f;
    QVERIFY(f.start());
    frmMain &w = *f.window;
    DayStatus &line = w.dayStatus();
    QCOMPARE(line.objectName(), QStringLiteral("lblDayFigures"));
    QVERIFY(line.isVisible());
    QVERIFY(w.statusBar()->isAncestorOf(&line));
    // Both positions are mapped to the window's coordinates, since the line and the schedule have
    // different parents.
    const QRect schedule(w.Orvalis1().mapTo(&w, QPoint()), w.Orvalis1().size());
    QVERIFY(line.mapTo(&w, QPoint()).y() >= schedule.bottom());

    // Counts the bars in the database, independently of the window, but takes the waiting flights
    // from the list as it stands at the moment of the call.
    const auto expected = [&f, &w](int day) {
        const int bars =
            f.folder
                .scalar(QStringLiteral("SELECT COUNT(*) FROM TimeBars WHERE TimeBarStartDate = %1")
                            .arg(day))
                .toInt();
        return QStringLiteral(
                   "On gates: %1 \u00b7 Waiting: %2 \u00b7 On contact gates: \u2013 \u00b7")
            .arg(bars)
            .arg(w.listFlights().count());
    };
    // Retried because the line may be filled after the day is shown; each try builds the expected
    // text afresh.
    QTRY_VERIFY2(line.text().startsWith(expected(kToday)), qPrintable(line.text()));
    QVERIFY(line.text().endsWith(QStringLiteral("Rule breaks: 0")));
    const QString today = line.text();

    w.showListedDay(kToday + 1);
    QCOMPARE(w.shownDay(), kToday + 1);
    QTRY_VERIFY2(line.text().startsWith(expected(kToday + 1)), qPrintable(line.text()));
    // Rules out a line that was simply left over from the first day.
    QVERIFY(line.text() != today);
    QCOMPARE(f.boxes.count(), 0);
}

QTEST_MAIN(TestAppDayStatus)
#include "tst_app_daystatus.moc"
