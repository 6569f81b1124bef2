#include "scrollbarpictures.h"

#include "schedulepainter.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {
// The option a scroll bar paints itself with, as QScrollBar::paintEvent
// makes it for a bar neither hovered nor pressed.
struct Access : QScrollBar
{
    using QScrollBar::initStyleOption;
};

QStyleOptionSlider optionOf(const QScrollBar *bar)
{
    QStyleOptionSlider option;
    (bar->*(&Access::initStyleOption))(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    return option;
}

void paintBar(QPaintDevice *device, const QScrollBar *bar, const QStyleOptionSlider &option)
{
    QPainter painter(device);
    // As a painter on the widget starts.
    painter.setPen(bar->palette().color(bar->foregroundRole()));
    painter.setBackground(bar->palette().brush(bar->backgroundRole()));
    painter.setFont(bar->font());
    bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, bar);
}
} // namespace

void ScrollBarPictures::watch(QScrollBar *bar)
{
    bar->installEventFilter(this);
    connect(bar, &QObject::destroyed, this,
            [this, bar] { m_entries.remove(static_cast<const QScrollBar *>(bar)); });
}

bool ScrollBarPictures::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || !SchedulePainter::pictureCaching())
        return false;
    auto *bar = qobject_cast<QScrollBar *>(watched);
    if (!bar || bar->underMouse() || bar->isSliderDown() ||
        QApplication::mouseButtons() != Qt::NoButton || bar->devicePixelRatioF() != 1.0 ||
        bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar))
        return false;
    const QStyleOptionSlider option = optionOf(bar);
    Look look;
    look.size = bar->size();
    look.minimum = option.minimum;
    look.maximum = option.maximum;
    look.position = option.sliderPosition;
    look.pageStep = option.pageStep;
    look.orientation = option.orientation;
    look.state = int(option.state);
    look.direction = option.direction;
    look.upsideDown = option.upsideDown;
    look.palette = option.palette.cacheKey();
    look.style = bar->style();
    Entry &entry = m_entries[bar];
    if (!(entry.look == look)) {
        // Seen for the first time: painted by the bar itself.
        entry = Entry{look, {}, false};
        return false;
    }
    if (entry.refused)
        return false;
    if (entry.picture.isNull()) {
        // Painted on black and on white: equal only when nothing under the
        // bar shows through.
        QImage onBlack(look.size, QImage::Format_ARGB32_Premultiplied);
        QImage onWhite(look.size, QImage::Format_ARGB32_Premultiplied);
        onBlack.fill(Qt::black);
        onWhite.fill(Qt::white);
        paintBar(&onBlack, bar, option);
        paintBar(&onWhite, bar, option);
        if (onBlack != onWhite) {
            entry.refused = true;
            return false;
        }
        entry.picture = QPixmap::fromImage(onBlack);
    }
    QPainter painter(bar);
    painter.drawPixmap(0, 0, entry.picture);
    return true;
}
