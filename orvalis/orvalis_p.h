#pragma once

// The control's inner parts; not part of its interface.

#include "orvalis.h"

#include "bardefinitions.h"
#include "bodypicture.h"
#include "editcontroller.h"
#include "hittester.h"
#include "schedulelayout.h"
#include "schedulemodel.h"
#include "schedulepainter.h"
#include "settingsdialog.h"
#include "viewsettings.h"

#include <QBitArray>
#include <QPointer>
#include <QTimer>

class ScheduleHeader;

struct Orvalis::Private
{
    explicit Private(Orvalis *control);

    Orvalis *q;
    ScheduleModel model;
    BarDefinitions definitions;
    ViewSettings settings;
    mutable ScheduleLayout viewLayout{model, settings}; // read through layout()
    SchedulePainter painter{model, definitions, settings};
    BodyPicture body{painter, model, definitions, settings}; // the viewport's rows, kept
    HeaderPicture headerPicture{painter, settings};          // the title and the ruler, kept
    EditController editor{model};
    ScheduleHeader *header = nullptr;
    QPointer<SettingsDialog> dialog;

    int startDate;
    int endDate;
    int startTime = 0;
    int endTime = ScheduleTime::MinutesPerDay;

    QString tipsText;
    QString lastOutputError;
    Orvalis::PrinterSource printerSource;
    bool readyQueued = false;
    bool scrollBarsQueued = false;
    bool painting = false;
    bool viewportDirty = false; // the whole viewport waits for its repaint
    quint64 hotBarId = 0;       // the bar under the mouse
    int hotRow = -1;
    int previewRow = -1;               // the row last previewed by a drag
    QList<PaintOverlay::Ghost> ghosts; // a proposal shown over the rows
    int dropRow = -1;                  // where a drag from the flight list would land
    qint64 dropMinute = 0;
    bool dropTimeKnown = false; // the drag is over the bar area, at dropMinute
    qint64 dropSpan = 0;        // the caller's span to test for each row; 0: no tints
    QBitArray refusing;         // by row: refuses what is dragged now

    quint64 conflictBarId = 0; // the bar the edited bar would hit now

    // A bar that caused a refusal flashes a few times.
    QTimer flashTimer;
    quint64 flashBarId = 0;
    int flashPhases = 0; // left to show; odd: bright

    quint64 focusBarId = 0; // the keyboard's focus frame

    // The now-line: the clock, the absolute minute shown (-1: none) and the
    // timer that wakes at each new minute.
    Orvalis::NowSource nowSource;
    qint64 nowMinute = -1;
    QTimer nowTimer;

    int homeZoom = 100; // the zoom as the program set it up, for Ctrl+0

    // Dragging near an edge scrolls the view; the timer keeps it going while
    // the mouse stands still.
    QTimer autoScrollTimer;
    QPoint autoScrollPos; // the mouse in viewport coordinates
    bool autoScrollForDrop = false;

    // The last finished mouse change, for UndoTimeBarEdit.
    struct Undo
    {
        enum Kind { None, Added, Changed } kind = None;
        quint64 barId = 0;
        int row = -1; // the bar's row before the change
        qint64 start = 0;
        qint64 end = 0;
    } undo;
    // The bar RemoveTimeBar is reporting, for its event's handlers.
    BarPlace removed;
    // Grows with every undo, so that an operation whose events are being
    // raised notices that a handler undid it.
    quint64 undoCount = 0;

    qint64 firstMinute() const { return ScheduleTime::absolute(startDate, startTime); }
    qint64 lastMinute() const;
    // The viewport's layout as the viewport and the scroll bars stand now.
    const ScheduleLayout &layout() const;
    Hit hitAt(QPoint viewportPoint) const;
    EditController::Rules editRules() const;
    PaintOverlay overlay() const;

    // Repainting: everything, or the band of rows first..last (see
    // ScheduleLayout::rowBand).
    void updateAll();
    void updateRows(int first, int last);
    void updateRow(int row) { updateRows(row, row); }
    void updateEdited(const EditController::Outcome &outcome);

    // The range, rows or sizes changed: the scroll bars follow once the
    // caller is done.
    void layoutChanged();
    void updateScrollBars();
    // The header's height follows its fonts: the top margin follows it.
    void placeHeader();
    void scrolled(int dx, int dy);

    void setCursorFor(const Hit &hit);

    // The edited bar's preview moved: the bar it would hit follows.
    void editMoved();
    // The mouse of a mouse operation stands at pos (x exact): the preview follows.
    void editFollow(QPoint pos, double x);
    // Follows a drag from this program to a point; true when what is
    // shown changed.
    bool dropMovedTo(QPoint viewportPoint);
    void flashTick();
    // The now-line follows the clock; repaints only the strip it crossed.
    void updateNow();
    void scheduleNowTimer();
    // Zoom in (steps > 0) or out around x in the viewport; false at a limit.
    bool zoomAround(int steps, double x);
    void setZoomAround(int zoom, double x);
    // Ctrl with +, - or 0 (back to homeZoom); false for other keys.
    bool zoomKey(int key);
    // Scrolling while a drag stands near an edge.
    void autoScrollFollow(QPoint viewportPoint, bool forDrop);
    void autoScrollTick();
    // The keyboard's focus frame.
    void setFocusBar(quint64 id);
    void moveFocus(int key);
    void focusFirstBar();
    void ensureVisible(int row, int bar);
    void showFocusTip();
    // What a bar's tip shows: the handler's text and the bar's mark note.
    QString barTip(int row, int index) const;
    // A moved bar's drag started or ended: its refusing rows show or go.
    void movingChanged();
    // Applies what a mouse operation did and raises its events.
    void apply(const EditController::Outcome &outcome);
    void applyMove(const EditController::Outcome &outcome);
};
