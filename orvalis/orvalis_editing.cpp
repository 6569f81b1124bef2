// Drawing, moving, resizing and erasing bars with the mouse: the rules the
// mouse works by, its preview, and the outcome applied with its events.

#include "orvalis.h"
#include "orvalis_p.h"

#include <algorithm>
#include <utility>

// Carries a mouse edit from pointer to model. The editor gets the rules with the press, editFollow
// feeds it moves and repaints its preview, and its release yields an Outcome that apply turns into
// model changes and signals. The model stays untouched until then, so cancelling just discards the
// preview. The last drawn, moved or resized bar is remembered in d->undo for a single step back.
EditController::Rules Orvalis::Private::editRules() const
{
    EditController::Rules rules;
    rules.erasing = settings.editMode == Orvalis::EraseMode;
    rules.readOnly = settings.readOnly;
    rules.first = firstMinute();
    rules.last = lastMinute();
    rules.snapBase = ScheduleTime::absolute(startDate, 0);
    rules.snap = settings.snapMinutes;
    return rules;
}

void Orvalis::Private::setCursorFor(const Hit &hit)
{
    const Qt::CursorShape shape = editor.cursorFor(hit, editRules());
    if (q->viewport()->cursor().shape() != shape)
        q->viewport()->setCursor(shape);
}

// Finds the first bar the preview would overlap, leaving out the dragged bar itself. An empty
// span, an erase or a press not yet dragged has no conflict.
void Orvalis::Private::editMoved()
{
    const EditController::Preview &p = editor.preview();
    quint64 hit = 0;
    if (p.dragging && p.end > p.start && p.action != EditController::Action::Erase) {
        const int index = model.firstOverlap(p.row, p.start, p.end, p.barId);
        if (index >= 0)
            hit = model.bar(p.row, index)->id;
    }
    conflictBarId = hit; // in the preview's row, which is repainted with it
}

// Three rows may need repainting: where the bar came from, where the preview was last and where it
// is now. previewRow is overwritten only after the old one has been used.
void Orvalis::Private::editFollow(QPoint pos, double x)
{
    const ScheduleLayout &l = layout();
    const bool wasDragging = editor.preview().dragging;
    if (editor.move(pos, l.rowAt(pos.y()), l.exactMinuteAt(x))) {
        const EditController::Preview &p = editor.preview();
        editMoved();
        updateRow(p.originalRow);
        updateRow(previewRow);
        updateRow(p.row);
        previewRow = p.row;
        // wasDragging was read before the move, so this holds just on the step that turns a press
        // into a drag.
        if (!wasDragging && p.dragging && p.action == EditController::Action::Move) {
            // The bar has not left its row yet: it is still found there.
            const int index = model.indexOf(p.originalRow, p.barId);
            if (index >= 0)
                Q_EMIT q->barDragStarted(p.originalRow, index);
            movingChanged();
        }
    }
}

void Orvalis::Private::movingChanged()
{
    // The refusing rows are hatched only while a bar moves.
    if (!refusing.isEmpty())
        updateAll();
}

void Orvalis::Private::updateEdited(const EditController::Outcome &outcome)
{
    updateRow(outcome.originalRow);
    updateRow(outcome.row);
}

// Erasing goes through RemoveTimeBar, so it sends TimeBarDeleted but no AfterTimeBarEdit, and
// leaves the undo record as it was.
void Orvalis::Private::apply(const EditController::Outcome &outcome)
{
    switch (outcome.kind) {
    case EditController::Outcome::Erased:
        q->RemoveTimeBar(outcome.row, outcome.bar);
        return;
    case EditController::Outcome::Drawn: {
        TimeBar bar;
        bar.start = outcome.start;
        bar.end = outcome.end;
        const int index = model.insertBar(outcome.row, std::move(bar));
        const TimeBar *made = model.bar(outcome.row, index);
        // Stored before the signals, so a handler can already call UndoTimeBarEdit.
        undo = {Undo::Added, made->id, outcome.row, outcome.start, outcome.end};
        Q_EMIT q->TimeBarAdded(outcome.row, index, true);
        Q_EMIT q->AfterTimeBarEdit();
        return;
    }
    case EditController::Outcome::Moved:
    case EditController::Outcome::Resized:
        applyMove(outcome);
        return;
    case EditController::Outcome::Nothing:
    case EditController::Outcome::Cancelled:
        return;
    }
}

// Takes the bar out and puts it back with its new times, even within one row. The id survives
// this, the index may not.
void Orvalis::Private::applyMove(const EditController::Outcome &o)
{
    TimeBar bar = model.takeBar(o.originalRow, o.bar);
    bar.start = o.start;
    bar.end = o.end;
    // Read before the bar is moved into the model and the local one is spent.
    const QString key = model.barText(bar, BarTexts::Key);
    int index = model.insertBar(o.row, std::move(bar));
    undo = {Undo::Changed, o.barId, o.originalRow, o.originalStart, o.originalEnd};
    // UndoTimeBarEdit raises the count, so a difference after the first signal means a handler
    // took the change back.
    const quint64 undosBefore = undoCount;

    if (o.timesChanged())
        Q_EMIT q->TimeBarChanged(o.row, index, key, ScheduleTime::minuteOfDay(o.start),
                                 ScheduleTime::minuteOfDay(o.end));
    // A handler may have undone the change or changed the bars meanwhile:
    // report the row change only for a bar that is still where it went.
    if (o.rowChanged() && undoCount == undosBefore) {
        index = model.indexOf(o.row, o.barId);
        if (index >= 0)
            Q_EMIT q->TimeBarItemChanged(o.originalRow, o.bar, o.row, index);
    }
    Q_EMIT q->AfterTimeBarEdit();
}

Orvalis::MouseMode Orvalis::EditMode() const
{
    return d->settings.editMode;
}

// Unknown modes are ignored. Setting the present mode again leaves a running edit alone; a real
// change cancels it first.
void Orvalis::setEditMode(MouseMode mode)
{
    if (mode != DrawMoveResizeMode && mode != EraseMode)
        return;
    if (mode != d->settings.editMode)
        CancelMouseAction();
    d->settings.editMode = mode;
}

bool Orvalis::editInProgress() const
{
    return d->editor.isActive();
}

void Orvalis::CancelMouseAction()
{
    const EditController::Outcome cancelled = d->editor.cancel();
    if (cancelled.kind != EditController::Outcome::Cancelled)
        return;
    d->updateEdited(cancelled);
    d->previewRow = -1;
    d->conflictBarId = 0;
    d->autoScrollTimer.stop();
    d->movingChanged();
}

// Undoes one edit, without sending signals. A moved bar is looked up by id wherever it is now: one
// taken from row 2 to row 5 goes back to row 2 with its old times. A drawn bar is taken out and
// dropped.
void Orvalis::UndoTimeBarEdit()
{
    const Private::Undo undo = d->undo;
    if (undo.kind == Private::Undo::None)
        return;
    // Cleared before anything else, so a second call does nothing.
    d->undo = {};
    ++d->undoCount;
    d->editor.cancel();
    const auto [row, index] = d->model.find(undo.barId);
    if (index < 0)
        return; // the bar went meanwhile
    TimeBar bar = d->model.takeBar(row, index);
    if (undo.kind == Private::Undo::Changed) {
        bar.start = undo.start;
        bar.end = undo.end;
        d->model.insertBar(undo.row, std::move(bar));
    }
    viewport()->update();
}

// Gives the place before the last move or resize, with minutes from midnight of its starting day.
// After a drawn bar or an undo there is none.
Orvalis::BarPlace Orvalis::editedBarOrigin() const
{
    if (d->undo.kind != Private::Undo::Changed)
        return {};
    const qint64 dayStart = ScheduleTime::absolute(ScheduleTime::dayOf(d->undo.start), 0);
    return {d->undo.row, int(d->undo.start - dayStart), int(d->undo.end - dayStart), QString()};
}

int Orvalis::snapMinutes() const
{
    return d->settings.snapMinutes;
}

void Orvalis::setSnapMinutes(int minutes)
{
    d->settings.snapMinutes = std::clamp(minutes, MinSnapMinutes, MaxSnapMinutes);
}
