#include "orvalis.h"

#include "bardefinitions.h"
#include "barlayout.h"
#include "hittester.h"
#include "mouseeditor.h"
#include "schedulemodel.h"
#include "schedulepainter.h"
#include "scheduleprinter.h"
#include "settingsdialog.h"
#include "viewframe.h"
#include "viewsettings.h"

#include <QDate>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {
constexpr int MinPixelsPerHour = 48;
constexpr int MinLabelWidth = 110;
constexpr int MaxLabelWidth = 260;

int today()
{
    return int(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}
} // namespace

struct Orvalis::Private
{
    explicit Private(Orvalis *control)
        : q(control)
    {
    }

    Orvalis *q;
    ScheduleModel model;
    BarDefinitions definitions;
    ViewSettings settings;
    SchedulePainter painter{model, definitions, settings};
    MouseEditor editor;

    int startDate = today();
    int endDate = startDate;
    int startTime = 0;
    int endTime = TimeScale::MinutesPerDay;

    QString tipsText;
    QString lastOutputError;
    bool readyQueued = false;
    bool scrollBarsQueued = false;
    mutable int labelWidth = -1; // -1: measure again
    mutable int titleHeightCache = -1;
    mutable int rulerHeightCache = -1;
    int hotRow = -1;
    int previewRow = -1; // the row last previewed by a drag
    quint64 hotBarId = 0;
    int dropRow = -1;
    qint64 dropMinute = 0;
    QPointer<SettingsDialog> dialog;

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

    qint64 firstMinute() const { return TimeScale::absolute(startDate, startTime); }
    qint64 lastMinute() const
    {
        return std::max(firstMinute(), TimeScale::absolute(endDate, endTime));
    }

    int titleHeight() const
    {
        if (titleHeightCache < 0)
            titleHeightCache =
                std::max(QFontMetrics(settings.fonts[Orvalis::TitleFont]).height() + 10, 30);
        return titleHeightCache;
    }
    int rulerHeight() const
    {
        if (rulerHeightCache < 0)
            rulerHeightCache = QFontMetrics(settings.fonts[Orvalis::RulerFont]).height() + 12;
        return rulerHeightCache;
    }
    // Fonts changed: measure the header and the labels again.
    void fontsChanged()
    {
        titleHeightCache = -1;
        rulerHeightCache = -1;
        labelWidth = -1;
    }

    // Repaints only the band of rows first..last across the whole viewport.
    void updateRows(int first, int last)
    {
        if (first < 0 && last < 0)
            return;
        if (first < 0 || (last >= 0 && last < first))
            std::swap(first, last);
        if (last < 0)
            last = first;
        const int h = settings.rowHeight;
        const int top = titleHeight() + rulerHeight() - q->verticalScrollBar()->value();
        q->viewport()->update(
            QRect(0, top + first * h, q->viewport()->width(), (last - first + 1) * h));
    }
    void updateRow(int row) { updateRows(row, row); }
    int measuredLabelWidth() const
    {
        if (labelWidth >= 0)
            return labelWidth;
        const QFontMetrics labels(settings.fonts[Orvalis::LabelFont]);
        const QFontMetrics header(settings.fonts[Orvalis::ColumnHeaderFont]);
        int widest = header.horizontalAdvance(settings.columnHeader);
        for (int r = 0; r < model.rowCount(); ++r) {
            const ScheduleRow *row = model.row(r);
            if (!row->heading)
                widest = std::max(widest, labels.horizontalAdvance(row->text));
        }
        labelWidth = std::clamp(widest + 16, MinLabelWidth, MaxLabelWidth);
        return labelWidth;
    }

    double pixelsPerMinute(int surfaceWidth) const
    {
        const double minutes = double(std::max<qint64>(1, lastMinute() - firstMinute()));
        const double fit = (surfaceWidth - measuredLabelWidth() - 1) / minutes;
        const double least = MinPixelsPerHour / 60.0;
        return std::max(fit * std::max(1, settings.zoom) / 100.0, least);
    }

    // The viewport as a surface, following the scroll bars.
    ViewFrame viewFrame() const
    {
        ViewFrame f;
        const QSize size = q->viewport()->size();
        f.surface = QRect(QPoint(0, 0), size);
        f.labelWidth = measuredLabelWidth();
        f.titleHeight = titleHeight();
        f.rulerHeight = rulerHeight();
        f.onScreen = true;
        f.scale = TimeScale(firstMinute(), lastMinute(), pixelsPerMinute(size.width()),
                            f.labelWidth - q->horizontalScrollBar()->value());
        f.rows = RowGeometry(model.rowCount(), settings.rowHeight,
                             f.headerHeight() - q->verticalScrollBar()->value(), f.labelWidth,
                             size.width() - f.labelWidth);
        return f;
    }

    // The whole schedule as one surface, at the view's scale.
    ViewFrame fullFrame() const
    {
        ViewFrame f;
        f.labelWidth = measuredLabelWidth();
        f.titleHeight = titleHeight();
        f.rulerHeight = rulerHeight();
        const double ppm = pixelsPerMinute(q->viewport()->width());
        const int width =
            f.labelWidth + int(std::ceil(double(lastMinute() - firstMinute()) * ppm)) + 1;
        f.scale = TimeScale(firstMinute(), lastMinute(), ppm, f.labelWidth);
        f.rows = RowGeometry(model.rowCount(), settings.rowHeight, f.headerHeight(), f.labelWidth,
                             width - f.labelWidth);
        f.surface = QRect(0, 0, width, f.headerHeight() + f.rows.totalHeight());
        return f;
    }

    bool rowTakesBars(int row) const
    {
        const ScheduleRow *r = model.row(row);
        return r && !r->heading && !r->locked;
    }

    MouseEditor::Limits limits() const
    {
        MouseEditor::Limits l;
        l.first = firstMinute();
        l.last = lastMinute();
        l.snapBase = TimeScale::absolute(startDate, 0);
        l.snap = settings.snapMinutes;
        l.rowTakesBars = [this](int row) { return rowTakesBars(row); };
        return l;
    }

    PaintOverlay overlay() const
    {
        PaintOverlay o;
        o.edit = editor.preview();
        o.hotBarId = hotBarId;
        o.dropRow = dropRow;
        o.dropMinute = dropMinute;
        return o;
    }

    Hit hitAt(QPoint viewportPoint) const
    {
        const ViewFrame frame = viewFrame();
        return HitTester(model, definitions, frame).hitTest(viewportPoint);
    }

    void updateScrollBars()
    {
        scrollBarsQueued = false;
        const ViewFrame f = viewFrame();
        const QRect area = f.barArea();
        const int contentWidth = int(std::ceil(f.scale.width())) + 1;
        QScrollBar *h = q->horizontalScrollBar();
        h->setRange(0, std::max(0, contentWidth - area.width()));
        h->setPageStep(std::max(1, area.width()));
        h->setSingleStep(20);
        QScrollBar *v = q->verticalScrollBar();
        v->setRange(0, std::max(0, f.rows.totalHeight() - area.height()));
        v->setPageStep(std::max(1, area.height()));
        v->setSingleStep(settings.rowHeight);
    }

    // Rows or sizes changed: the scroll bars follow once the caller is done.
    void layoutChanged()
    {
        labelWidth = -1;
        if (!scrollBarsQueued) {
            scrollBarsQueued = true;
            QMetaObject::invokeMethod(
                q, [this] { updateScrollBars(); }, Qt::QueuedConnection);
        }
        q->viewport()->update();
    }

    void setCursorFor(const Hit &hit)
    {
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (!settings.readOnly && hit.onBar()) {
            const TimeBar *bar = model.bar(hit.row, hit.bar);
            const bool movable = bar->settingA != 1 && rowTakesBars(hit.row);
            if (settings.editMode == Orvalis::EraseMode)
                shape = bar->settingA != 1 ? Qt::PointingHandCursor : Qt::ForbiddenCursor;
            else if (!movable)
                shape = Qt::ForbiddenCursor;
            else if (hit.part == Hit::BarBody)
                shape = Qt::SizeAllCursor;
            else
                shape = Qt::SizeHorCursor;
        } else if (!settings.readOnly && settings.editMode == Orvalis::DrawMoveResizeMode &&
                   hit.part == Hit::RowArea && rowTakesBars(hit.row)) {
            shape = Qt::CrossCursor;
        }
        if (q->viewport()->cursor().shape() != shape)
            q->viewport()->setCursor(shape);
    }

    void finishEdit(const MouseEditor::Preview &p, QPoint releasePos);
    void finishMove(const MouseEditor::Preview &p);
};

// ---- Construction -------------------------------------------------------

Orvalis::Orvalis(QWidget *parent)
    : QAbstractScrollArea(parent)
    , d(std::make_unique<Private>(this))
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    d->updateScrollBars();
}

Orvalis::~Orvalis() = default;

// ---- The shown range ----------------------------------------------------

int Orvalis::StartDate() const
{
    return d->startDate;
}

void Orvalis::setStartDate(int day)
{
    d->startDate = day;
    d->layoutChanged();
}

int Orvalis::EndDate() const
{
    return d->endDate;
}

void Orvalis::setEndDate(int day)
{
    d->endDate = day;
    d->layoutChanged();
}

int Orvalis::StartTime() const
{
    return d->startTime;
}

void Orvalis::setStartTime(int minute)
{
    d->startTime = minute;
    d->layoutChanged();
}

int Orvalis::EndTime() const
{
    return d->endTime;
}

void Orvalis::setEndTime(int minute)
{
    d->endTime = minute;
    d->layoutChanged();
}

// ---- Rows -----------------------------------------------------------------

void Orvalis::Clear()
{
    d->editor.cancel();
    d->model.clear();
    d->undo = {};
    d->hotBarId = 0;
    d->dropRow = -1;
    verticalScrollBar()->setValue(0);
    d->layoutChanged();
}

int Orvalis::AddItem(const QString &text)
{
    const int row = d->model.addRow(text);
    const int width = d->labelWidth;
    d->layoutChanged();
    // A wider label widens the column; measuring one label is enough.
    if (width >= 0) {
        const QFontMetrics labels(d->settings.fonts[Orvalis::LabelFont]);
        d->labelWidth = std::clamp(std::max(width, labels.horizontalAdvance(text) + 16),
                                   MinLabelWidth, MaxLabelWidth);
    }
    return row;
}

int Orvalis::ItemCount() const
{
    return d->model.rowCount();
}

QString Orvalis::ItemText(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? r->text : QString();
}

qint32 Orvalis::ItemData(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? r->data : 0;
}

void Orvalis::setItemData(int row, qint32 value)
{
    if (ScheduleRow *r = d->model.row(row))
        r->data = value;
}

bool Orvalis::ItemFlagA(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r && r->heading;
}

void Orvalis::setItemFlagA(int row, bool on)
{
    if (ScheduleRow *r = d->model.row(row)) {
        r->heading = on;
        d->labelWidth = -1;
        viewport()->update();
    }
}

bool Orvalis::ItemFlagB(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r && r->locked;
}

void Orvalis::setItemFlagB(int row, bool on)
{
    if (ScheduleRow *r = d->model.row(row))
        r->locked = on;
}

quint32 Orvalis::ItemColorA(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? r->colourA : 0;
}

void Orvalis::setItemColorA(int row, quint32 colour)
{
    if (ScheduleRow *r = d->model.row(row)) {
        r->colourA = colour & 0x00FFFFFF;
        d->updateRow(row);
    }
}

quint32 Orvalis::ItemColorB(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? r->colourB : 0;
}

void Orvalis::setItemColorB(int row, quint32 colour)
{
    if (ScheduleRow *r = d->model.row(row)) {
        r->colourB = colour & 0x00FFFFFF;
        d->updateRow(row);
    }
}

void Orvalis::AddTimeBlock(int startTime, int endTime, int startDay, int endDay, quint32 colour,
                           int row)
{
    TimeBlock block;
    block.start = TimeScale::absolute(startDay, startTime);
    block.end = TimeScale::absolute(endDay, endTime);
    if (block.end < block.start)
        std::swap(block.start, block.end);
    block.colour = colour & 0x00FFFFFF;
    d->model.addBlock(row, block);
    d->updateRow(row);
}

// ---- Bars -----------------------------------------------------------------

int Orvalis::AddTimeBar(int row, int startTime, int endTime, int startDay, int endDay,
                        const QString &key)
{
    if (!d->model.hasRow(row))
        return -1;
    TimeBar bar;
    bar.start = TimeScale::absolute(startDay, startTime);
    bar.end = TimeScale::absolute(endDay, endTime);
    bar.key = key;
    const int index = d->model.insertBar(row, std::move(bar));
    d->updateRow(row);
    Q_EMIT TimeBarAdded(row, index, false);
    return index;
}

int Orvalis::InsertTimeBar(int row, int startTime, int endTime, int startDay, int endDay)
{
    return AddTimeBar(row, startTime, endTime, startDay, endDay, QString());
}

void Orvalis::RemoveTimeBar(int row, int bar)
{
    if (!d->model.hasBar(row, bar))
        return;
    const TimeBar removed = d->model.takeBar(row, bar);
    if (d->editor.preview().barId == removed.id)
        CancelMouseAction();
    if (d->hotBarId == removed.id)
        d->hotBarId = 0;
    d->updateRow(row);
    Q_EMIT TimeBarDeleted(row, bar, removed.key);
}

int Orvalis::TimeBarCount(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? int(r->bars.size()) : 0;
}

int Orvalis::BarStartTime(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? TimeScale::minuteOfDay(b->start) : 0;
}

int Orvalis::BarEndTime(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? TimeScale::minuteOfDay(b->end) : 0;
}

int Orvalis::BarStartDate(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? TimeScale::dayOf(b->start) : 0;
}

int Orvalis::BarEndDate(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? TimeScale::dayOf(b->end) : 0;
}

QString Orvalis::TimeBarText(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? b->text : QString();
}

void Orvalis::setTimeBarText(int row, int bar, const QString &text)
{
    if (TimeBar *b = d->model.bar(row, bar)) {
        b->text = text;
        d->updateRow(row);
    }
}

QString Orvalis::TimeBarTag(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? b->tag : QString();
}

void Orvalis::setTimeBarTag(int row, int bar, const QString &tag)
{
    if (TimeBar *b = d->model.bar(row, bar))
        b->tag = tag;
}

QString Orvalis::TimeBarKey(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? b->key : QString();
}

void Orvalis::setTimeBarKey(int row, int bar, const QString &key)
{
    if (TimeBar *b = d->model.bar(row, bar))
        b->key = key;
}

int Orvalis::TimeBarDef(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? b->definition : 0;
}

void Orvalis::setTimeBarDef(int row, int bar, int definition)
{
    if (TimeBar *b = d->model.bar(row, bar)) {
        b->definition = d->definitions.has(definition) ? definition : 0;
        d->updateRow(row);
    }
}

int Orvalis::TimeBarSettingA(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? b->settingA : 0;
}

void Orvalis::setTimeBarSettingA(int row, int bar, int value)
{
    if (TimeBar *b = d->model.bar(row, bar)) {
        b->settingA = value;
        d->updateRow(row);
    }
}

// ---- Bar definitions ----------------------------------------------------

int Orvalis::AddBarDef(int height, int radius)
{
    return d->definitions.add(height, radius);
}

qint32 Orvalis::BarDefSetting(char letter, int definition) const
{
    return d->definitions.setting(letter, definition);
}

void Orvalis::setBarDefSetting(char letter, int definition, qint32 value)
{
    d->definitions.setSetting(letter, definition, value);
    viewport()->update();
}

// ---- Overlap --------------------------------------------------------------

int Orvalis::TimeSpanOverlaps(int row, int bar, int targetRow, int startTime, int endTime,
                              int startDay, int endDay) const
{
    const TimeBar *own = d->model.bar(row, bar);
    return d->model.overlapCount(targetRow, TimeScale::absolute(startDay, startTime),
                                 TimeScale::absolute(endDay, endTime), own ? own->id : 0);
}

int Orvalis::TimeBarOverlaps(int row, int bar, int targetRow) const
{
    const TimeBar *own = d->model.bar(row, bar);
    if (!own)
        return 0;
    return d->model.overlapCount(targetRow, own->start, own->end, own->id);
}

// ---- Mouse ----------------------------------------------------------------

Orvalis::MouseMode Orvalis::EditMode() const
{
    return d->settings.editMode;
}

void Orvalis::setEditMode(MouseMode mode)
{
    if (mode != DrawMoveResizeMode && mode != EraseMode)
        return;
    if (mode != d->settings.editMode)
        CancelMouseAction();
    d->settings.editMode = mode;
}

void Orvalis::CancelMouseAction()
{
    if (!d->editor.isActive())
        return;
    const MouseEditor::Preview p = d->editor.preview();
    d->editor.cancel();
    d->updateRow(p.originalRow);
    d->updateRow(p.row);
    d->previewRow = -1;
}

void Orvalis::UndoTimeBarEdit()
{
    const Private::Undo undo = d->undo;
    if (undo.kind == Private::Undo::None)
        return;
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

void Orvalis::DragDropAt(int x, int y)
{
    const QPoint point = viewport()->mapFrom(this, QPoint(x, y));
    const Hit hit = d->hitAt(point);
    DropArea area = OutsideArea;
    switch (hit.part) {
    case Hit::Title:
    case Hit::Ruler:
        area = HeaderArea;
        break;
    case Hit::Label:
        area = LabelArea;
        break;
    case Hit::RowArea:
    case Hit::BarBody:
    case Hit::LeftEdge:
    case Hit::RightEdge:
        area = d->rowTakesBars(hit.row) ? BarArea : LockedBarArea;
        break;
    case Hit::Nothing:
        area = OutsideArea;
        break;
    }
    const bool inRow = area == BarArea || area == LockedBarArea;
    // Beside the shown range (a narrow range in a wide window) nothing lies.
    if (inRow && (hit.minute < d->firstMinute() || hit.minute >= d->lastMinute()))
        area = OutsideArea;
    const int overlap =
        (area == BarArea || area == LockedBarArea) ? d->model.barsAt(hit.row, hit.minute) : 0;
    const int time = int(hit.minute - TimeScale::absolute(d->startDate, 0));
    Q_EMIT DragDropInfo(area, hit.part == Hit::Nothing ? -1 : hit.row, overlap, time);
}

int Orvalis::SnapMinutes() const
{
    return d->settings.snapMinutes;
}

void Orvalis::setSnapMinutes(int minutes)
{
    d->settings.snapMinutes = std::clamp(minutes, MinSnapMinutes, MaxSnapMinutes);
}

// ---- Tips -----------------------------------------------------------------

QString Orvalis::TipsText() const
{
    return d->tipsText;
}

void Orvalis::setTipsText(const QString &text)
{
    d->tipsText = text;
}

// ---- View settings ------------------------------------------------------

bool Orvalis::ViewFlagA() const
{
    return d->settings.gridLines;
}

void Orvalis::setViewFlagA(bool on)
{
    d->settings.gridLines = on;
    viewport()->update();
}

bool Orvalis::ViewFlagB() const
{
    return d->settings.readOnly;
}

void Orvalis::setViewFlagB(bool on)
{
    d->settings.readOnly = on;
    if (on)
        CancelMouseAction();
}

qint32 Orvalis::ViewSettingA() const
{
    return qint32(d->settings.barColour);
}

void Orvalis::setViewSettingA(qint32 colour)
{
    d->settings.barColour = quint32(colour) & 0x00FFFFFF;
    viewport()->update();
}

int Orvalis::ViewSettingB() const
{
    return d->settings.ticksPerHour;
}

void Orvalis::setViewSettingB(int ticksPerHour)
{
    int chosen = TicksPerHourChoices.front();
    for (const int a : TicksPerHourChoices) {
        if (a <= ticksPerHour)
            chosen = a;
    }
    d->settings.ticksPerHour = chosen;
    viewport()->update();
}

int Orvalis::ViewSettingC() const
{
    return d->settings.rowHeight;
}

void Orvalis::setViewSettingC(int pixels)
{
    d->settings.rowHeight = std::clamp(pixels, MinRowHeight, MaxRowHeight);
    d->layoutChanged();
}

int Orvalis::ViewSettingD() const
{
    return d->settings.zoom;
}

void Orvalis::setViewSettingD(int percent)
{
    d->settings.zoom = std::clamp(percent, MinZoom, MaxZoom);
    d->layoutChanged();
}

int Orvalis::PrintSettingA() const
{
    return d->settings.printScale;
}

void Orvalis::setPrintSettingA(int percent)
{
    d->settings.printScale = percent;
}

// ---- Stored design settings ---------------------------------------------

QString Orvalis::Title() const
{
    return d->settings.title;
}

void Orvalis::setTitle(const QString &title)
{
    d->settings.title = title;
    viewport()->update();
}

void Orvalis::setDayNames(const QString &names)
{
    d->settings.setDayNames(names);
    viewport()->update();
}

void Orvalis::setMonthNames(const QString &names)
{
    d->settings.setMonthNames(names);
    viewport()->update();
}

void Orvalis::setDatePattern(const QString &pattern)
{
    d->settings.datePattern = pattern;
    viewport()->update();
}

QString Orvalis::DateText() const
{
    return d->settings.dateText(d->startDate);
}

void Orvalis::setTimeMarkers(const QString &beforeNoon, const QString &afterNoon)
{
    d->settings.beforeNoon = beforeNoon;
    d->settings.afterNoon = afterNoon;
    viewport()->update();
}

void Orvalis::setPrintTexts(const QString &report, const QString &page)
{
    d->settings.reportText = report;
    d->settings.pageText = page;
}

void Orvalis::setColumnHeader(const QString &header)
{
    d->settings.columnHeader = header;
    d->layoutChanged();
}

void Orvalis::setRoleFont(FontRole role, const QFont &font)
{
    if (role < 0 || role >= ViewSettings::FontCount)
        return;
    d->settings.fonts[size_t(role)] = font;
    d->fontsChanged();
    d->layoutChanged();
}

QFont Orvalis::roleFont(FontRole role) const
{
    if (role < 0 || role >= ViewSettings::FontCount)
        return QFont();
    return d->settings.fonts[size_t(role)];
}

void Orvalis::setPicture(PictureSlot slot, const QPixmap &picture)
{
    if (slot < 0 || slot >= ViewSettings::PictureCount)
        return;
    d->settings.pictures[size_t(slot)] = picture;
    viewport()->update();
}

// ---- Output ---------------------------------------------------------------

bool Orvalis::PrintView()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        d->lastOutputError = QStringLiteral("No printer is installed.");
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    return PrintViewTo(printer);
}

bool Orvalis::PrintViewTo(QPrinter &printer)
{
    d->lastOutputError.clear();
    // Pages are painted in 96-dpi pixels, scaled to the printer: the fonts
    // must be sized in those pixels, not in the printer's points.
    const ViewSettings pageSettings = d->settings.withScreenPixelFonts();
    SchedulePainter pagePainter(d->model, d->definitions, pageSettings);
    pagePainter.setShownDay(d->startDate);
    const SchedulePrinter out(pagePainter, pageSettings, d->fullFrame(), d->startDate);
    return out.print(printer, d->settings.printScale, &d->lastOutputError);
}

int Orvalis::printPageCount(const QPrinter &printer) const
{
    const SchedulePrinter out(d->painter, d->settings, d->fullFrame(), d->startDate);
    return out.layout(SchedulePrinter::printableSize(printer), d->settings.printScale).pageCount();
}

bool Orvalis::SaveImage(const QString &file, int maxWidth, int maxHeight)
{
    d->lastOutputError.clear();
    QImage image = RenderImage();
    if (image.isNull()) {
        d->lastOutputError = QStringLiteral("The schedule is too large to be saved as a picture.");
        return false;
    }
    if ((maxWidth > 0 && image.width() > maxWidth) ||
        (maxHeight > 0 && image.height() > maxHeight)) {
        const QSize limit(maxWidth > 0 ? maxWidth : image.width(),
                          maxHeight > 0 ? maxHeight : image.height());
        image = image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QImageWriter writer(file, "jpg");
    writer.setQuality(90);
    if (!writer.write(image)) {
        d->lastOutputError = QStringLiteral("The picture could not be written to %1: %2.")
                                 .arg(file, writer.errorString());
        return false;
    }
    return true;
}

QString Orvalis::LastOutputError() const
{
    return d->lastOutputError;
}

QImage Orvalis::RenderImage() const
{
    const ViewFrame frame = d->fullFrame();
    // JPEG cannot hold more than 65535 pixels a side.
    if (frame.surface.width() > 65535 || frame.surface.height() > 65535)
        return {};
    QImage image(frame.surface.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    d->painter.setShownDay(d->startDate);
    d->painter.paint(painter, frame, frame.surface);
    return image;
}

void Orvalis::setPropertyPages(int page)
{
    if (page != 1)
        return;
    if (!d->dialog) {
        d->dialog = new SettingsDialog(this, d->settings, [this] { viewport()->update(); });
        d->dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    d->dialog->open();
}

// ---- Geometry ---------------------------------------------------------------

QRect Orvalis::rowRect(int row) const
{
    return d->viewFrame().rows.rowRect(row);
}

QRect Orvalis::barRect(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    if (!b)
        return {};
    const ViewFrame frame = d->viewFrame();
    return barRectOn(frame, row, b->start, b->end, d->definitions.at(b->definition))
        .toAlignedRect();
}

int Orvalis::rowAt(int viewportY) const
{
    const ViewFrame frame = d->viewFrame();
    if (viewportY < frame.headerHeight())
        return -1;
    return frame.rows.rowAt(viewportY);
}

double Orvalis::xForTime(int day, int minute) const
{
    return d->viewFrame().scale.xAt(TimeScale::absolute(day, minute));
}

int Orvalis::minuteAt(int viewportX) const
{
    return int(d->viewFrame().scale.minuteAt(viewportX) - TimeScale::absolute(d->startDate, 0));
}

int Orvalis::labelColumnWidth() const
{
    return d->measuredLabelWidth();
}

int Orvalis::headerHeight() const
{
    return d->titleHeight() + d->rulerHeight();
}

// ---- Events -------------------------------------------------------------------

bool Orvalis::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = d->hitAt(help->pos());
        if (!hit.onBar() || d->editor.isActive()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        Q_EMIT TimeBarTipsRequest(0, hit.row, hit.bar);
        // The handler may have changed the bars: look the point up again.
        const Hit now = d->hitAt(help->pos());
        QString text = d->tipsText;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (text.isEmpty() || !now.onBar()) {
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
    if (d->scrollBarsQueued)
        d->updateScrollBars();
    QPainter painter(viewport());
    d->painter.setShownDay(d->startDate);
    d->painter.paint(painter, d->viewFrame(), event->rect(), d->overlay());
}

void Orvalis::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    d->updateScrollBars();
}

void Orvalis::scrollContentsBy(int, int)
{
    viewport()->update();
}

void Orvalis::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    d->updateScrollBars();
    if (!d->readyQueued) {
        d->readyQueued = true;
        QMetaObject::invokeMethod(this, &Orvalis::Ready, Qt::QueuedConnection);
    }
}

void Orvalis::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || d->editor.isActive()) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (d->settings.readOnly)
        return;
    const QPoint pos = event->position().toPoint();
    const Hit hit = d->hitAt(pos);
    const ViewFrame frame = d->viewFrame();
    const double minute = frame.scale.exactMinuteAt(event->position().x());
    const MouseEditor::Limits limits = d->limits();

    if (hit.onBar()) {
        const TimeBar *bar = d->model.bar(hit.row, hit.bar);
        if (bar->settingA == 1)
            return; // locked against the mouse
        MouseEditor::Action action = MouseEditor::Action::Erase;
        if (d->settings.editMode == DrawMoveResizeMode) {
            if (!d->rowTakesBars(hit.row))
                return;
            action = hit.part == Hit::LeftEdge    ? MouseEditor::Action::ResizeStart
                     : hit.part == Hit::RightEdge ? MouseEditor::Action::ResizeEnd
                                                  : MouseEditor::Action::Move;
        }
        d->editor.pressBar(action, hit.row, bar->id, bar->start, bar->end, minute, pos, limits);
        return;
    }
    if (d->settings.editMode == DrawMoveResizeMode && hit.part == Hit::RowArea &&
        d->rowTakesBars(hit.row) && hit.minute >= d->firstMinute() && hit.minute < d->lastMinute())
        d->editor.pressDraw(hit.row, minute, pos, limits);
}

void Orvalis::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (d->editor.isActive()) {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const ViewFrame frame = d->viewFrame();
        const int row = frame.rows.rowAt(pos.y());
        if (d->editor.move(pos, row, frame.scale.exactMinuteAt(event->position().x()))) {
            const MouseEditor::Preview &p = d->editor.preview();
            d->updateRow(p.originalRow);
            d->updateRow(d->previewRow);
            d->updateRow(p.row);
            d->previewRow = p.row;
        }
        return;
    }
    const Hit hit = d->hitAt(pos);
    d->setCursorFor(hit);
    const TimeBar *bar = hit.onBar() ? d->model.bar(hit.row, hit.bar) : nullptr;
    const quint64 hot = bar ? bar->id : 0;
    if (hot != d->hotBarId) {
        d->updateRow(d->hotRow);
        d->hotBarId = hot;
        d->hotRow = hot ? hit.row : -1;
        d->updateRow(d->hotRow);
    }
}

void Orvalis::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !d->editor.isActive())
        return;
    const MouseEditor::Preview done = d->editor.release();
    d->updateRow(done.originalRow);
    d->updateRow(done.row);
    d->previewRow = -1;
    d->finishEdit(done, event->position().toPoint());
}

void Orvalis::Private::finishEdit(const MouseEditor::Preview &p, QPoint releasePos)
{
    switch (p.action) {
    case MouseEditor::Action::Erase: {
        // Erased only when released over the bar that was pressed.
        const Hit hit = hitAt(releasePos);
        const TimeBar *bar = hit.onBar() ? model.bar(hit.row, hit.bar) : nullptr;
        if (bar && bar->id == p.barId)
            q->RemoveTimeBar(hit.row, hit.bar);
        return;
    }
    case MouseEditor::Action::Draw: {
        if (!p.dragging || p.end <= p.start || !rowTakesBars(p.row))
            return;
        TimeBar bar;
        bar.start = p.start;
        bar.end = p.end;
        const int index = model.insertBar(p.row, std::move(bar));
        const TimeBar *made = model.bar(p.row, index);
        undo = {Undo::Added, made->id, p.row, p.start, p.end};
        Q_EMIT q->TimeBarAdded(p.row, index, true);
        Q_EMIT q->AfterTimeBarEdit();
        return;
    }
    case MouseEditor::Action::Move:
    case MouseEditor::Action::ResizeStart:
    case MouseEditor::Action::ResizeEnd:
        finishMove(p);
        return;
    case MouseEditor::Action::None:
        return;
    }
}

void Orvalis::Private::finishMove(const MouseEditor::Preview &p)
{
    const bool timesChanged = MouseEditor::changesTimes(p);
    const bool rowChanged = MouseEditor::changesRow(p);
    if (!p.dragging || (!timesChanged && !rowChanged))
        return;
    const int oldBar = model.indexOf(p.originalRow, p.barId);
    if (oldBar < 0 || (rowChanged && !rowTakesBars(p.row)))
        return;
    TimeBar bar = model.takeBar(p.originalRow, oldBar);
    bar.start = p.start;
    bar.end = p.end;
    const QString key = bar.key;
    int index = model.insertBar(p.row, std::move(bar));
    undo = {Undo::Changed, p.barId, p.originalRow, p.originalStart, p.originalEnd};
    const quint64 undosBefore = undoCount;

    if (timesChanged)
        Q_EMIT q->TimeBarChanged(p.row, index, key, TimeScale::minuteOfDay(p.start),
                                 TimeScale::minuteOfDay(p.end));
    // A handler may have undone the change or changed the bars meanwhile:
    // report the row change only for a bar that is still where it went.
    if (rowChanged && undoCount == undosBefore) {
        index = model.indexOf(p.row, p.barId);
        if (index >= 0)
            Q_EMIT q->TimeBarItemChanged(p.originalRow, oldBar, p.row, index);
    }
    Q_EMIT q->AfterTimeBarEdit();
}

void Orvalis::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && d->editor.isActive()) {
        CancelMouseAction();
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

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
    const Hit hit = d->hitAt(event->position().toPoint());
    const bool onRow = hit.part != Hit::Nothing && hit.part != Hit::Title &&
                       hit.part != Hit::Ruler && hit.part != Hit::Label && d->rowTakesBars(hit.row);
    const int row = onRow ? hit.row : -1;
    if (row != d->dropRow || (onRow && hit.minute != d->dropMinute)) {
        d->dropRow = row;
        d->dropMinute = hit.minute;
        viewport()->update();
    }
}

void Orvalis::dragLeaveEvent(QDragLeaveEvent *)
{
    d->dropRow = -1;
    viewport()->update();
}

void Orvalis::dropEvent(QDropEvent *event)
{
    d->dropRow = -1;
    viewport()->update();
    if (!event->source()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Twips from the control's top-left corner, as DragDropAt expects (in pixels).
    const QPoint point = viewport()->mapTo(this, event->position().toPoint());
    Q_EMIT DragDrop(event->source(), point.x() * 15.0, point.y() * 15.0);
}
