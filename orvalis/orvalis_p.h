#pragma once

// The control's inner parts; not part of its interface.

#include "orvalis.h"

#include "bardefinitions.h"
#include "editcontroller.h"
#include "hittester.h"
#include "schedulelayout.h"
#include "schedulemodel.h"
#include "schedulepainter.h"
#include "settingsdialog.h"
#include "viewsettings.h"

#include <QPointer>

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
    quint64 hotBarId = 0; // the bar under the mouse
    int hotRow = -1;
    int previewRow = -1;               // the row last previewed by a drag
    QList<PaintOverlay::Ghost> ghosts; // a proposal shown over the rows
    int dropRow = -1;                  // where a drag from the flight list would land
    qint64 dropMinute = 0;

    // The last finished mouse change, for UndoTimeBarEdit.
    struct Undo
    {
        enum Kind { None, Added, Changed } kind = None;
        quint64 barId = 0;
        int row = -1; // the bar's row before the change
        qint64 start = 0;
        qint64 end = 0;
    } undo;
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
    // Applies what a mouse operation did and raises its events.
    void apply(const EditController::Outcome &outcome);
    void applyMove(const EditController::Outcome &outcome);
};
