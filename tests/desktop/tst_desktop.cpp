/*
 * Opens real message boxes and checks how they come out for a range of titles. The data rows
 * supply title, text and buttons; for each row a ModalDriver callback, which runs while the box is
 * open, copies what it finds into local variables and clicks OK. That click lets show() return,
 * and the test then compares the copies with what was asked for, the width above all.
 */
#include "desktop/messageboxes.h"
#include "modaldriver.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    // The row with an empty title expects the box to fall back on the application's name, so the
    // name is set before the tests run. boxIsWideEnoughForItsTitle() repeats the literal, and the
    // two must change together.
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("VELDORDatabinding")); }
    void boxIsWideEnoughForItsTitle_data();
    void boxIsWideEnoughForItsTitle();
};

void TestDesktop::boxIsWideEnoughForItsTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withCancel");
    // Every title the program gives its boxes, with a short text, which is
    // where a box would otherwise be narrower than its title.
    const QString titles[] = {
        QString(), // the application's name
        QStringLiteral("VELDOR Databinding Error connecting to database"),
        QStringLiteral("Data Entry Error"),
        QStringLiteral("Confirm Delete"),
        QStringLiteral("Print Schedule Plan"),
        QStringLiteral("Schedule Not Saved"),
        QStringLiteral("Schedule Saved as JPG"),
        QStringLiteral("Tarvica 8 Warning - Help File Not Found"),
        QStringLiteral("Tarvica 8 Warning - Help File Not Opened"),
    };
    for (const QString &title : titles) {
        // An empty row name would not say which row failed, so the empty title gets a name of its
        // own.
        const QByteArray name = title.isEmpty() ? QByteArray("application title") : title.toUtf8();
        QTest::newRow(name.constData()) << title << QStringLiteral("OK?") << false;
    }
    QTest::newRow("OK and Cancel") << QStringLiteral("Confirm Delete")
                                   << QStringLiteral("Please Confirm Delete Flight ...") << true;
}

void TestDesktop::boxIsWideEnoughForItsTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, withCancel);
    const QString shownTitle = title.isEmpty() ? QStringLiteral("VELDORDatabinding") : title;
    int width = 0;
    QString shownText;
    QStringList buttons;
    bool noIcon = false;
    bool modal = false;
    ModalDriver driver([&](QDialog &dialog, int) {
        auto *box = qobject_cast<QMessageBox *>(&dialog);
        QVERIFY(box);
        width = box->width();
        shownText = box->text();
        noIcon = box->icon() == QMessageBox::NoIcon;
        modal = box->isModal();
        for (QAbstractButton *button : box->buttons())
            buttons << button->text().remove(QLatin1Char('&'));
        // Everything is read before this click, because it ends the box and lets show() return.
        box->button(QMessageBox::Ok)->click();
    });
    DesktopMessageBoxes boxes;
    const auto answer =
        boxes.show(nullptr, text, title,
                   withCancel ? MessageBoxes::Buttons::OkCancel : MessageBoxes::Buttons::Ok);
    // Had no box been seen, the width would still be 0 and the other copies empty, so this is
    // checked first.
    QCOMPARE(driver.dialogsSeen(), 1);
    QCOMPARE(answer, MessageBoxes::Answer::Ok);
    QVERIFY2(width >= DesktopMessageBoxes::widthForTitle(shownTitle),
             qPrintable(QStringLiteral("%1 wide, the title needs %2")
                            .arg(width)
                            .arg(DesktopMessageBoxes::widthForTitle(shownTitle))));
    QCOMPARE(shownText, text);
    QVERIFY(noIcon);
    QVERIFY(modal);
    QCOMPARE(buttons.size(), withCancel ? 2 : 1);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
