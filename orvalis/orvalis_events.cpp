// Qt's event handlers: each hands its event to the part that does the work.

#include "orvalis.h"
#include "orvalis_p.h"

#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

// Turns Qt's events into hover, edit, focus, zoom and drop actions. A mouse edit runs from press
// through move to release, and while it is active the tips, hover changes and focus keys are held
// back, though zooming and Escape still work. The bar under the pointer is kept by id in
// d->hotBarId, with its row in d->hotRow for the repaint. Drags are taken only with a source in
// this program, and end in the DragDrop signal.
bool Orvalis::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = d->hitAt(help->pos());
        const ScheduleRow *labelled = hit.part == Hit::Label ? d->model.row(hit.row) : nullptr;
        if (labelled && !labelled->tip.isEmpty() && !d->editor.isActive()) {
            const ScheduleLayout &l = d->layout();
            // The rectangle limits the tip to the label's part of the row, so it closes when the
            // pointer leaves it.
            QToolTip::showText(help->globalPos(), labelled->tip, viewport(),
                               l.rowBand(hit.row, -1) & l.labelColumn());
            return true;
        }
        if (!hit.onBar() || d->editor.isActive()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        Q_EMIT TimeBarTipsRequest(0, hit.row, hit.bar);
        // The handler may have changed the bars: look the point up again.
        const Hit now = d->hitAt(help->pos());
        const QString text = now.onBar() ? d->barTip(now.row, now.bar) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(help->globalPos(), text, viewport(), barRect(now.row, now.bar));
        return true;
    }
    if (event->type() == QEvent::Leave && d->hotBarId != 0) {
        d->hotBarId = 0;
        d->updateRow(d->hotRow);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void Orvalis::paintEvent(QPaintEvent *event)
{
    d->viewportDirty = false;
    // Queued scroll bar work is done before the painter opens, so this paint uses the layout that
    // results. The painting flag marks the call as coming from inside a paint.
    if (d->scrollBarsQueued) {
        d->painting = true;
        d->updateScrollBars();
        d->painting = false;
    }
    QPainter painter(viewport());
    d->painter.setShownDay(d->startDate);
    d->body.paint(painter, d->layout(), viewport()->rect(), event->rect(), d->overlay());
}

// Called for the control's resizing and for the viewport's.
void Orvalis::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    d->placeHeader();
    d->updateScrollBars();
}

void Orvalis::scrollContentsBy(int dx, int dy)
{
    d->scrolled(dx, dy);
}

void Orvalis::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    d->updateScrollBars();
    // Ready is sent once, on the first showing, and queued so that the show event is finished by
    // then. The zoom is read after the signal, so a handler's own setting becomes the home zoom.
    if (!d->readyQueued) {
        d->readyQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                Q_EMIT Ready();
                // What the program set up is where Ctrl+0 comes back to.
                d->homeZoom = d->settings.zoom;
            },
            Qt::QueuedConnection);
    }
}

// Other buttons, and a second press during an edit, are passed on. The minute comes from the
// fractional position, which is finer than the whole pixel used for the hit test.
void Orvalis::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || d->editor.isActive()) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const double minute = d->layout().exactMinuteAt(event->position().x());
    d->editor.press(d->hitAt(pos), minute, pos, d->editRules());
}

// During an edit the move goes to the editor, and auto-scroll joins in once the press has become a
// drag. Otherwise it updates the cursor and the hovered bar.
void Orvalis::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (d->editor.isActive()) {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        d->editFollow(pos, event->position().x());
        if (d->editor.preview().dragging)
            d->autoScrollFollow(pos, false);
        return;
    }
    const Hit hit = d->hitAt(pos);
    d->setCursorFor(hit);
    const TimeBar *bar = hit.onBar() ? d->model.bar(hit.row, hit.bar) : nullptr;
    const quint64 hot = bar ? bar->id : 0;
    // Compared by id, so moving within one bar repaints nothing. On a change both the old row and
    // the new one are repainted.
    if (hot != d->hotBarId) {
        d->updateRow(d->hotRow);
        d->hotBarId = hot;
        d->hotRow = hot ? hit.row : -1;
        d->updateRow(d->hotRow);
    }
}

// The preview row, conflict and auto-scroll are cleared before apply, because apply sends signals
// whose handlers may change the bars.
void Orvalis::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !d->editor.isActive())
        return;
    const EditController::Outcome done = d->editor.release(d->hitAt(event->position().toPoint()));
    d->updateEdited(done);
    d->previewRow = -1;
    d->conflictBarId = 0;
    d->autoScrollTimer.stop();
    d->movingChanged();
    d->apply(done);
}

// The order matters: Escape and zoom are tried before the check for a running edit, the tip and
// focus keys after it.
void Orvalis::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && d->editor.isActive()) {
        CancelMouseAction();
        event->accept();
        return;
    }
    // Shift and the keypad flag are taken off for the zoom test, so Ctrl counts as Ctrl whether or
    // not the key also needs Shift or sits on the keypad.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int key = event->key();
    if (modifiers == Qt::ControlModifier && d->zoomKey(key)) {
        event->accept();
        return;
    }
    if (d->editor.isActive()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if ((key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) || key == Qt::Key_Menu) {
        d->showFocusTip();
        event->accept();
        return;
    }
    // Unlike the zoom test, Shift counts here: Shift with an arrow goes to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            d->moveFocus(key);
            event->accept();
            return;
        default:
            break;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void Orvalis::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    // A wheel that turns sideways reports just x, which then serves for zooming and scrolling too.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (event->modifiers() & Qt::ControlModifier) {
        if (delta != 0)
            d->zoomAround(delta > 0 ? 1 : -1, event->position().x());
        event->accept();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        QScrollBar *h = horizontalScrollBar();
        // One notch is 120 and scrolls three single steps. Multiplying before dividing keeps fine
        // wheels working: with a step of 20, a delta of 15 moves 7 pixels, where 15 / 120 first
        // would give 0.
        h->setValue(h->value() - delta * 3 * h->singleStep() / 120);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void Orvalis::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    d->updateRow(focusedRow());
}

void Orvalis::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    d->updateRow(focusedRow());
}

// Passes the event on as a move, so the row under the entry point is marked at once.
void Orvalis::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that start inside this program (a flight from its list).
    if (!event->source()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dragMoveEvent(event);
}

void Orvalis::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->source()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPoint point = event->position().toPoint();
    d->dropMovedTo(point);
    d->autoScrollFollow(point, true);
}

void Orvalis::dragLeaveEvent(QDragLeaveEvent *)
{
    d->dropRow = -1;
    d->dropTimeKnown = false;
    d->autoScrollTimer.stop();
    viewport()->update();
}

// The hover is cleared before the source is checked, so a refused drop leaves no mark behind
// either.
void Orvalis::dropEvent(QDropEvent *event)
{
    d->dropRow = -1;
    d->dropTimeKnown = false;
    d->autoScrollTimer.stop();
    viewport()->update();
    if (!event->source()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Twips from the control's top-left corner, as DragDropAt expects (in pixels).
    const QPoint point = viewport()->mapTo(this, event->position().toPoint());
    // A twip is a fifteenth of a pixel here: pixel 100 is sent as 1500, and a handler divides by
    // 15 before calling DragDropAt.
    Q_EMIT DragDrop(event->source(), point.x() * 15.0, point.y() * 15.0);
}
