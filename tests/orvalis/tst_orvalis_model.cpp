#include "orvalis/bartextstore.h"
#include "orvalisfixture.h"

#include <QSignalSpy>
#include <QTest>

// The control's rows and bars through its members: defaults, numbering,
// texts, overlaps, missing rows and bars, Clear, Ready.

class TestOrvalisModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsAndDateText();
    void barNumbersFollowStart();
    void barTextsKeptApart_data();
    void barTextsKeptApart();
    void overlap_data();
    void overlap();
    void overlapCountsEveryBarHit();
    void membersAcceptMissingRowsAndBars();
    void clearRaisesNoDeletion();
    void readyOnceAfterShow();
};

void TestOrvalisModel::defaultsAndDateText()
{
    Orvalis view;
    QCOMPARE(view.title(), QString()); // the program gives it its title
    view.setStartDate(Day);
    QCOMPARE(view.dateText(), QStringLiteral("Sunday, June 15/2025"));
    view.setDatePattern(QStringLiteral("n.d.y (D)"));
    view.setDayNames(QStringLiteral("So;Mo;Di;Mi;Do;Fr;Sa"));
    QCOMPARE(view.dateText(), QStringLiteral("15.6.25 (So)"));
    QCOMPARE(view.snapMinutes(), 5);
    QCOMPARE(view.EditMode(), Orvalis::DrawMoveResizeMode);
    QCOMPARE(view.roleFont(Orvalis::TitleFont).family(), QStringLiteral("Verdana"));
    QCOMPARE(view.roleFont(Orvalis::TitleFont).pointSizeF(), 14.25);
    QVERIFY(view.roleFont(Orvalis::TitleFont).bold());
    QCOMPARE(view.roleFont(Orvalis::CaptionFont).family(), QStringLiteral("Arial"));
    QCOMPARE(view.roleFont(Orvalis::CaptionFont).pointSizeF(), 6.75);
    // The font of a part is not the widget's own font.
    const QFont own = view.font();
    view.setRoleFont(Orvalis::LabelFont, QFont(QStringLiteral("Courier"), 31));
    QCOMPARE(view.font(), own);
    QCOMPARE(view.roleFont(Orvalis::LabelFont).pointSize(), 31);
    // The default bar colour is dark enough for white captions.
    const quint32 bgr = quint32(view.ViewSettingA());
    const QColor fill(int(bgr & 0xFF), int(bgr >> 8 & 0xFF), int(bgr >> 16 & 0xFF));
    QVERIFY2(fill.lightness() < 110, qPrintable(fill.name()));
}

void TestOrvalisModel::barNumbersFollowStart()
{
    Orvalis view;
    const int row = view.AddItem(QStringLiteral("G1"));
    QSignalSpy added(&view, &Orvalis::TimeBarAdded);
    QCOMPARE(view.AddTimeBar(row, 700, 760, Day, Day, QStringLiteral("a")), 0);
    QCOMPARE(view.AddTimeBar(row, 500, 560, Day, Day, QStringLiteral("b")), 0);
    QCOMPARE(view.InsertTimeBar(row, 600, 620, Day, Day), 1);
    // Same start: the shorter first, then the older.
    QCOMPARE(view.AddTimeBar(row, 600, 610, Day, Day, QStringLiteral("c")), 1);
    QCOMPARE(view.AddTimeBar(row, 600, 610, Day, Day, QStringLiteral("d")), 2);
    QStringList keys;
    for (int i = 0; i < view.timeBarCount(row); ++i)
        keys << view.TimeBarKey(row, i);
    QCOMPARE(keys, (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                QString(), QStringLiteral("a")}));
    QCOMPARE(added.count(), 5);
    QCOMPARE(added.at(1), (QVariantList{row, 0, false}));
    QCOMPARE(view.BarStartDate(row, 0), Day);
    QCOMPARE(view.BarEndDate(row, 0), Day);
}

void TestOrvalisModel::barTextsKeptApart_data()
{
    // A bar's tag, key and spoken name lie one after the other: each is set
    // in turn, then the field `changed` is set again.
    QTest::addColumn<QStringList>("texts"); // tag, key, spoken name
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("value");
    const QStringList plain{QStringLiteral("SK 4964   NOTE: late"), QStringLiteral("  17"),
                            QStringLiteral("SK 4964")};
    QTest::newRow("key longer") << plain << int(BarTexts::Key) << QStringLiteral("123456789");
    QTest::newRow("tag shorter") << plain << int(BarTexts::Tag) << QStringLiteral("X");
    QTest::newRow("tag emptied") << plain << int(BarTexts::Tag) << QString();
    QTest::newRow("spoken name emptied") << plain << int(BarTexts::SpokenName) << QString();
    QTest::newRow("Latin-1 accents stay") << plain << int(BarTexts::Key) << QStringLiteral("Å ö ÿ");
    // Characters beyond Latin-1 widen the block; the others must survive it.
    QTest::newRow("widened by a later text")
        << plain << int(BarTexts::SpokenName) << QStringLiteral("Ørsted ✈ 🛫");
    QTest::newRow("wide, then narrow again")
        << QStringList{QStringLiteral("Ωmega"), QStringLiteral("1"), QStringLiteral("Ω")}
        << int(BarTexts::Tag) << QStringLiteral("plain");
    QTest::newRow("empty, then set") << QStringList{QString(), QString(), QString()}
                                     << int(BarTexts::Key) << QStringLiteral("k");
}

void TestOrvalisModel::barTextsKeptApart()
{
    QFETCH(QStringList, texts);
    QFETCH(int, changed);
    QFETCH(QString, value);
    const BarTexts::Field fields[] = {BarTexts::Tag, BarTexts::Key, BarTexts::SpokenName};
    // Set in two orders, and with the tag and spoken name at once: the
    // place of each text must not depend on it. Other bars' texts written
    // in between must not disturb it.
    for (const int way : {0, 1, 2}) {
        BarTextStore store;
        BarTexts bar;
        BarTexts other;
        store.set(other, BarTexts::Tag, QStringLiteral("other"));
        if (way == 2) {
            store.set(bar, BarTexts::Key, texts.at(1));
            store.setTagAndSpokenName(bar, texts.at(0), texts.at(2));
        } else {
            for (int i = 0; i < 3; ++i) {
                const int f = way == 1 ? 2 - i : i;
                store.set(bar, fields[f], texts.at(f));
                store.set(other, BarTexts::Key, texts.at(f));
            }
        }
        store.set(bar, BarTexts::Field(changed), value);
        QStringList expected = texts;
        expected[changed] = value;
        for (int f = 0; f < 3; ++f)
            QCOMPARE(store.get(bar, fields[f]), expected.at(f));
        QCOMPARE(store.get(other, BarTexts::Tag), QStringLiteral("other"));
    }
    // Texts longer than the store's chunks have room of their own.
    BarTextStore store;
    BarTexts big;
    const QString tag(100000, QLatin1Char('t'));
    store.setTagAndSpokenName(big, tag, QStringLiteral("Ω"));
    store.set(big, BarTexts::Key, QStringLiteral("k"));
    QCOMPARE(store.get(big, BarTexts::Tag), tag);
    QCOMPARE(store.get(big, BarTexts::Key), QStringLiteral("k"));
    QCOMPARE(store.get(big, BarTexts::SpokenName), QStringLiteral("Ω"));
}

void TestOrvalisModel::overlap_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("expected");
    // B against bar A = 600-660 in row 0; expected: whether their times
    // overlap (they only collide when they share a row).
    QTest::newRow("touching before") << 540 << 600 << 0 << 0;
    QTest::newRow("touching after") << 660 << 720 << 0 << 0;
    QTest::newRow("one minute into start") << 540 << 601 << 0 << 1;
    QTest::newRow("one minute into end") << 659 << 720 << 0 << 1;
    QTest::newRow("containing") << 590 << 670 << 0 << 1;
    QTest::newRow("contained") << 610 << 650 << 0 << 1;
    QTest::newRow("identical") << 600 << 660 << 0 << 1;
    QTest::newRow("well apart") << 700 << 800 << 0 << 0;
    QTest::newRow("same times, other row") << 600 << 660 << 1 << 1;
    QTest::newRow("touching, other row") << 660 << 700 << 1 << 0;
}

void TestOrvalisModel::overlap()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, row);
    QFETCH(int, expected);
    Orvalis view;
    view.AddItem(QStringLiteral("G0"));
    view.AddItem(QStringLiteral("G1"));
    const int a = view.AddTimeBar(0, 600, 660, Day, Day, QStringLiteral("A"));
    const int b = view.AddTimeBar(row, start, end, Day, Day, QStringLiteral("B"));
    const int aNow = row == 0 ? view.TimeBarKey(0, 0) == QStringLiteral("A") ? 0 : 1 : a;

    // Each bar against its own row, and against the other's: the rule is symmetric.
    QCOMPARE(view.TimeBarOverlaps(0, aNow, 0), row == 0 ? expected : 0);
    QCOMPARE(view.TimeBarOverlaps(row, b, row), row == 0 ? expected : 0);
    QCOMPARE(view.TimeBarOverlaps(row, b, 0), expected);
    // A's span against B's row; also asked for without a bar and with its
    // ends reversed (then A itself counts when it shares the row).
    QCOMPARE(view.TimeSpanOverlaps(0, aNow, row, 600, 660, Day, Day), expected);
    QCOMPARE(view.TimeSpanOverlaps(-1, -1, row, 660, 600, Day, Day),
             row == 0 ? expected + 1 : expected);
}

void TestOrvalisModel::overlapCountsEveryBarHit()
{
    Orvalis view;
    view.AddItem(QStringLiteral("G"));
    view.AddTimeBar(0, 400, 500, Day, Day, {});
    view.AddTimeBar(0, 450, 700, Day, Day, {}); // a long bar starting early
    view.AddTimeBar(0, 650, 660, Day, Day, {});
    QCOMPARE(view.TimeSpanOverlaps(-1, -1, 0, 655, 656, Day, Day), 2);
    QCOMPARE(view.TimeSpanOverlaps(-1, -1, 0, 480, 660, Day, Day), 3);
    QCOMPARE(view.TimeBarOverlaps(0, 1, 0), 2);
    // A bar on the next day does not meet the same minutes of this one.
    QCOMPARE(view.TimeSpanOverlaps(-1, -1, 0, 600, 660, Day, Day), 2);
    view.AddTimeBar(0, 600, 660, Day + 1, Day + 1, {});
    QCOMPARE(view.TimeSpanOverlaps(-1, -1, 0, 600, 660, Day, Day), 2);
    QCOMPARE(view.TimeSpanOverlaps(-1, -1, 0, 600, 660, Day + 1, Day + 1), 1);
}

void TestOrvalisModel::membersAcceptMissingRowsAndBars()
{
    Fixture f;
    QSignalSpy deleted(&f.view, &Orvalis::TimeBarDeleted);
    QSignalSpy added(&f.view, &Orvalis::TimeBarAdded);
    const QList<QPair<int, int>> missing{{-1, 0}, {99, 0}, {1, -1}, {1, 2}, {4, 0}, {1, 99}};
    for (const auto &[row, bar] : missing) {
        QCOMPARE(f.view.BarStartTime(row, bar), 0);
        QCOMPARE(f.view.BarEndTime(row, bar), 0);
        QCOMPARE(f.view.BarStartDate(row, bar), 0);
        QCOMPARE(f.view.BarEndDate(row, bar), 0);
        QCOMPARE(f.view.TimeBarText(row, bar), QString());
        QCOMPARE(f.view.TimeBarTag(row, bar), QString());
        QCOMPARE(f.view.TimeBarKey(row, bar), QString());
        QCOMPARE(f.view.TimeBarDef(row, bar), 0);
        QCOMPARE(f.view.TimeBarSettingA(row, bar), 0);
        QCOMPARE(f.view.TimeBarOverlaps(row, bar, 1), 0);
        QCOMPARE(f.view.barRect(row, bar), QRect());
        f.view.setTimeBarText(row, bar, QStringLiteral("x"));
        f.view.setTimeBarTag(row, bar, QStringLiteral("x"));
        f.view.setTimeBarKey(row, bar, QStringLiteral("x"));
        f.view.setTimeBarDef(row, bar, 1);
        f.view.setTimeBarSettingA(row, bar, 1);
        f.view.RemoveTimeBar(row, bar);
    }
    for (const int row : {-1, 5, 1000}) {
        QCOMPARE(f.view.itemText(row), QString());
        QCOMPARE(f.view.ItemData(row), 0);
        QCOMPARE(f.view.ItemFlagA(row), false);
        QCOMPARE(f.view.ItemFlagB(row), false);
        QCOMPARE(f.view.timeBarCount(row), 0);
        QCOMPARE(f.view.rowRect(row), QRect());
        f.view.setItemData(row, 7);
        f.view.setItemFlagA(row, true);
        f.view.setItemColorA(row, 1);
        f.view.AddTimeBlock(400, 500, Day, Day, 0xFF, row);
        QCOMPARE(f.view.AddTimeBar(row, 400, 500, Day, Day, QStringLiteral("k")), -1);
        QCOMPARE(f.view.InsertTimeBar(row, 400, 500, Day, Day), -1);
        QCOMPARE(f.view.TimeSpanOverlaps(1, 0, row, 400, 700, Day, Day), 0);
    }
    QCOMPARE(f.view.barDefSetting('A', 42), 0);
    f.view.setBarDefSetting('Z', 0, 5);
    QCOMPARE(f.view.barDefSetting('Z', 0), 0);
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(added.count(), 0);
    QCOMPARE(f.bars(1),
             (QStringList{QStringLiteral("480-540 [ 1]"), QStringLiteral("600-660 [ 2]")}));
}

void TestOrvalisModel::clearRaisesNoDeletion()
{
    Fixture f;
    QSignalSpy deleted(&f.view, &Orvalis::TimeBarDeleted);
    f.drag(f.at(4, 700), f.at(4, 760));
    f.view.Clear();
    QCOMPARE(f.view.itemCount(), 0);
    QCOMPARE(f.view.timeBarCount(1), 0);
    QCOMPARE(deleted.count(), 0);
    // Nothing left to undo, and the view takes new rows as before.
    f.view.UndoTimeBarEdit();
    QCOMPARE(f.view.AddItem(QStringLiteral("B1")), 0);
    QCOMPARE(f.view.AddTimeBar(0, 400, 450, Day, Day, {}), 0);
    QCOMPARE(deleted.count(), 0);
}

void TestOrvalisModel::readyOnceAfterShow()
{
    Orvalis view;
    QSignalSpy ready(&view, &Orvalis::Ready);
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 0);
    view.show();
    QVERIFY(ready.wait(2000));
    view.hide();
    view.show();
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 1);
}

QTEST_MAIN(TestOrvalisModel)
#include "tst_orvalis_model.moc"
