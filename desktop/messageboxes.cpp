#include "desktop/messageboxes.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// Room the usual window managers take beside the title: the window's icon,
// the minimise, maximise and close buttons and the frame's padding.
constexpr int kFrameButtonsAllowance = 130;

} // namespace

MessageBoxes::Answer DesktopMessageBoxes::show(QWidget *parent, const QString &text,
                                               const QString &title, Buttons buttons)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    if (buttons == Buttons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    fitTitle(box);
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

int DesktopMessageBoxes::widthForTitle(const QString &title)
{
    // Title bars are usually drawn in a bold face of the title font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + kFrameButtonsAllowance;
}

void DesktopMessageBoxes::fitTitle(QMessageBox &box)
{
    // A message box sizes itself from its layout when shown, so the width
    // goes in as a spacer across the layout's whole breadth.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const int width = widthForTitle(box.windowTitle());
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}
