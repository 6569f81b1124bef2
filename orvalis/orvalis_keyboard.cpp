// The keyboard's focus frame: moving it between bars, keeping it in view and
// its tip.

#include "orvalis.h"
#include "orvalis_p.h"

#include "scheduleaccessible.h"

#include <QAccessible>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

void Orvalis::Private::setFocusBar(quint64 id)
{
    if (id == focusBarId)
        return;
    updateRow(model.find(focusBarId).first);
    focusBarId = id;
    const auto [row, index] = model.find(id);
    updateRow(row);
    if (index < 0)
        return;
    ensureVisible(row, index);
    // Assistive technology follows the frame (Qt drops the event when none listens).
    if (q->hasFocus()) {
        auto *schedule =
            static_cast<ScheduleAccessible *>(QAccessible::queryAccessibleInterface(q));
        if (QAccessibleInterface *bar = schedule ? schedule->barInterface(id) : nullptr) {
            QAccessibleEvent event(bar, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }
}

namespace {
// The bars the focus frame can go to in a row: a heading row has none.
int focusableBars(const ScheduleModel &model, int row)
{
    const ScheduleRow *r = model.row(row);
    return r && !r->heading ? int(r->bars.size()) : 0;
}

// The nearest row after row in the direction of step (-1 up, 1 down) with
// bars to go to; -1 when there is none.
int nextRowWithBars(const ScheduleModel &model, int row, int step)
{
    int r = row + step;
    while (r >= 0 && r < model.rowCount() && focusableBars(model, r) == 0)
        r += step;
    return r >= 0 && r < model.rowCount() ? r : -1;
}

// The bar of row that starts nearest to from.
int barNearestInTime(const ScheduleModel &model, int row, qint64 from)
{
    const std::vector<TimeBar> &bars = model.row(row)->bars;
    const auto nearest =
        std::min_element(bars.begin(), bars.end(), [from](const TimeBar &a, const TimeBar &b) {
            return std::abs(a.start - from) < std::abs(b.start - from);
        });
    return int(nearest - bars.begin());
}
} // namespace

void Orvalis::Private::focusFirstBar()
{
    // The first bar of the rows in view, or else of the whole schedule.
    const QRect bars = layout().barArea();
    const int firstShown = std::max(0, layout().rowsIn(bars.top(), bars.bottom() + 1).first);
    for (const int from : {firstShown, 0}) {
        for (int r = from; r < model.rowCount(); ++r) {
            if (focusableBars(model, r) > 0) {
                setFocusBar(model.bar(r, 0)->id);
                return;
            }
        }
    }
    // An empty day: nothing to go to.
}

void Orvalis::Private::moveFocus(int key)
{
    auto [row, index] = model.find(focusBarId);
    if (index < 0) {
        // No frame yet: any of the keys puts it on a first bar.
        focusFirstBar();
        return;
    }
    const int count = focusableBars(model, row);
    switch (key) {
    case Qt::Key_Left:
        index = std::max(0, index - 1);
        break;
    case Qt::Key_Right:
        index = std::min(count - 1, index + 1);
        break;
    case Qt::Key_Home:
        index = 0;
        break;
    case Qt::Key_End:
        index = count - 1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // To the nearest row with bars, to the bar nearest in time.
        const int to = nextRowWithBars(model, row, key == Qt::Key_Up ? -1 : 1);
        if (to < 0)
            return;
        index = barNearestInTime(model, to, model.bar(row, index)->start);
        row = to;
        break;
    }
    default:
        return;
    }
    setFocusBar(model.bar(row, index)->id);
}

void Orvalis::Private::ensureVisible(int row, int bar)
{
    const TimeBar *b = model.bar(row, bar);
    if (!b)
        return;
    const ScheduleLayout &l = layout();
    const QRectF rect = l.barRect(row, b->start, b->end, definitions.at(b->definition));
    const QRect area = l.barArea();
    QScrollBar *h = q->horizontalScrollBar();
    QScrollBar *v = q->verticalScrollBar();
    constexpr int margin = 8;
    // The bar's start is what counts most when it is wider than the view.
    if (rect.right() > area.right() - margin)
        h->setValue(h->value() + int(std::ceil(rect.right() - area.right() + margin)));
    const QRectF moved = layout().barRect(row, b->start, b->end, definitions.at(b->definition));
    if (moved.left() < area.left() + margin)
        h->setValue(h->value() - int(std::ceil(area.left() + margin - moved.left())));
    const QRect rowRect = layout().rowRect(row);
    if (rowRect.bottom() > area.bottom())
        v->setValue(v->value() + rowRect.bottom() - area.bottom());
    else if (rowRect.top() < area.top())
        v->setValue(v->value() - (area.top() - rowRect.top()));
}

void Orvalis::Private::showFocusTip()
{
    auto [row, index] = model.find(focusBarId);
    if (index < 0)
        return;
    const quint64 id = focusBarId;
    Q_EMIT q->TimeBarTipsRequest(0, row, index);
    // The handler may have changed the bars: look the bar up again.
    std::tie(row, index) = model.find(id);
    const QString text = index < 0 ? QString() : barTip(row, index);
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    const QRect rect = q->barRect(row, index);
    QToolTip::showText(q->viewport()->mapToGlobal(rect.bottomLeft()), text, q->viewport(), rect);
}

int Orvalis::focusedRow() const
{
    return d->model.find(d->focusBarId).first;
}

int Orvalis::focusedBar() const
{
    return d->model.find(d->focusBarId).second;
}

void Orvalis::setFocusedBar(int row, int bar)
{
    const TimeBar *b = d->model.bar(row, bar);
    d->setFocusBar(b ? b->id : 0);
}

QString Orvalis::TipsText() const
{
    return d->tipsText;
}

void Orvalis::setTipsText(const QString &text)
{
    d->tipsText = text;
}
