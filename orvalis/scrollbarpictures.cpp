#include "scrollbarpictures.h"

#include "schedulepainter.h"

#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <optional>
#include <utility>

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

// The bar as its style paints it, when that covers every pixel: painted on
// black and on white, the two must be equal.
std::optional<QImage> opaquePainting(const QScrollBar *bar, const QStyleOptionSlider &option)
{
    QImage onBlack(bar->size(), QImage::Format_ARGB32_Premultiplied);
    QImage onWhite(bar->size(), QImage::Format_ARGB32_Premultiplied);
    onBlack.fill(Qt::black);
    onWhite.fill(Qt::white);
    paintBar(&onBlack, bar, option);
    paintBar(&onWhite, bar, option);
    if (onBlack != onWhite)
        return std::nullopt;
    return onBlack;
}

// The pictures are of a bar at a pixel ratio of 1; a bar rendered into an
// image of another ratio paints itself.
bool onePixelRatio(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    return engine && engine->paintDevice() && engine->paintDevice()->devicePixelRatioF() == 1.0;
}

QRect subControl(const QScrollBar *bar, const QStyleOptionSlider &option, QStyle::SubControl part)
{
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// The pixels a slider paints: its own place and a margin along the bar, as
// some styles draw its edge just outside it.
QRect sliderFootprint(const QScrollBar *bar, const QStyleOptionSlider &option, int margin)
{
    const QRect slider = subControl(bar, option, QStyle::SC_ScrollBarSlider);
    return option.orientation == Qt::Horizontal ? slider.adjusted(-margin, 0, margin, 0)
                                                : slider.adjusted(0, -margin, 0, margin);
}

// Tries a picture of the slider on the bar without its slider: the bar is
// painted once for each slider position asked about.
class SliderTrial
{
public:
    SliderTrial(const QScrollBar *bar, const QStyleOptionSlider &option, const QImage &groove)
        : m_bar(bar)
        , m_option(option)
        , m_groove(groove)
    {
    }

    // The bar's option with its slider at position.
    QStyleOptionSlider placed(int position) const
    {
        QStyleOptionSlider moved = m_option;
        moved.sliderPosition = position;
        moved.sliderValue = position;
        return moved;
    }

    const std::optional<QImage> &paintedAt(int position)
    {
        auto it = m_paintings.find(position);
        if (it == m_paintings.end())
            it = m_paintings.insert(position, opaquePainting(m_bar, placed(position)));
        return *it;
    }

    // Drawn on the bar without it, the kept slider must give exactly what the
    // bar paints with the slider there.
    bool fits(const QImage &slider, int margin, int position)
    {
        const std::optional<QImage> &painted = paintedAt(position);
        const QRect to = sliderFootprint(m_bar, placed(position), margin);
        if (!painted || to.size() != slider.size())
            return false;
        QImage composed = m_groove;
        QPainter(&composed).drawImage(to.topLeft(), slider);
        return composed == *painted;
    }

    // The first and the last slider position whose footprint lies in inner,
    // found from middle outwards; the footprint at middle lies in inner.
    std::pair<int, int> stretchInside(const QRect &inner, int margin, int middle) const
    {
        const auto inside = [&](int position) {
            return inner.contains(sliderFootprint(m_bar, placed(position), margin));
        };
        int low = m_option.minimum;
        int high = middle;
        while (low < high) {
            const int m = low + (high - low) / 2;
            if (inside(m))
                high = m;
            else
                low = m + 1;
        }
        const int first = low;
        high = m_option.maximum;
        low = middle;
        while (low < high) {
            const int m = high - (high - low) / 2;
            if (inside(m))
                low = m;
            else
                high = m - 1;
        }
        return {first, low};
    }

private:
    const QScrollBar *m_bar;
    QStyleOptionSlider m_option;
    const QImage &m_groove;
    QHash<int, std::optional<QImage>> m_paintings;
};
} // namespace

void ScrollBarPictures::watch(QScrollBar *bar)
{
    bar->installEventFilter(this);
    connect(bar, &QObject::destroyed, this,
            [this, bar] { m_entries.remove(static_cast<const QScrollBar *>(bar)); });
}

bool ScrollBarPictures::keepStill(const QScrollBar *bar, Entry &entry)
{
    const std::optional<QImage> painted = opaquePainting(bar, optionOf(bar));
    if (!painted)
        return false;
    entry.picture = QPixmap::fromImage(*painted);
    return true;
}

bool ScrollBarPictures::keepMoving(const QScrollBar *bar, Entry &entry)
{
    const QStyleOptionSlider option = optionOf(bar);
    QStyleOptionSlider withoutSlider = option;
    withoutSlider.subControls &= ~QStyle::SC_ScrollBarSlider;
    const std::optional<QImage> groove = opaquePainting(bar, withoutSlider);
    if (!groove)
        return false;
    SliderTrial trial(bar, option, *groove);
    const int middle = option.minimum + (option.maximum - option.minimum) / 2;
    const QRect groovePlace = subControl(bar, option, QStyle::SC_ScrollBarGroove);
    // The slider as painted in the middle of the bar, with the smallest
    // margin that fits there...
    for (int margin = 0; margin <= 3; ++margin) {
        const std::optional<QImage> &inMiddle = trial.paintedAt(middle);
        if (!inMiddle)
            return false;
        const QImage slider = inMiddle->copy(sliderFootprint(bar, trial.placed(middle), margin));
        if (!trial.fits(slider, margin, middle))
            continue;
        // ...and the widest stretch of places, clear of the groove's ends
        // (which some styles draw otherwise), at both ends of which it fits.
        for (const int clearance : {1, 2, 4, 8}) {
            const QRect inner = option.orientation == Qt::Horizontal
                                    ? groovePlace.adjusted(clearance, 0, -clearance, 0)
                                    : groovePlace.adjusted(0, clearance, 0, -clearance);
            if (!inner.contains(sliderFootprint(bar, trial.placed(middle), margin)))
                break;
            const auto [first, last] = trial.stretchInside(inner, margin, middle);
            if (trial.fits(slider, margin, first) && trial.fits(slider, margin, last)) {
                entry.groove = QPixmap::fromImage(*groove);
                entry.slider = QPixmap::fromImage(slider);
                entry.sliderMargin = margin;
                entry.firstMoving = first;
                entry.lastMoving = last;
                return true;
            }
        }
    }
    return false;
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
        entry = Entry{look, option.sliderPosition};
        return false;
    }
    if (option.sliderPosition != entry.position) {
        // The slider moved: drawn where it now lies on the bar without it,
        // but near either end, where a style may show the bar otherwise.
        entry.position = option.sliderPosition;
        entry.picture = QPixmap();
        entry.still = Kept::NotYet;
        if (entry.moving == Kept::NotYet)
            entry.moving = keepMoving(bar, entry) ? Kept::Ready : Kept::Refused;
        if (entry.moving != Kept::Ready || option.sliderPosition < entry.firstMoving ||
            option.sliderPosition > entry.lastMoving)
            return false;
        const QRect at = sliderFootprint(bar, option, entry.sliderMargin);
        if (at.size() != entry.slider.size())
            return false;
        QPainter painter(bar);
        if (!onePixelRatio(painter))
            return false;
        painter.drawPixmap(0, 0, entry.groove);
        painter.drawPixmap(at.topLeft(), entry.slider);
        return true;
    }
    // Shown again as it was: its picture, made on this second showing.
    if (entry.still == Kept::NotYet)
        entry.still = keepStill(bar, entry) ? Kept::Ready : Kept::Refused;
    if (entry.still != Kept::Ready)
        return false;
    QPainter painter(bar);
    if (!onePixelRatio(painter))
        return false;
    painter.drawPixmap(0, 0, entry.picture);
    return true;
}
