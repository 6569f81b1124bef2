#include "orvalis.h"
#include "orvalis_p.h"

#include "scheduleheader.h"
#include "scheduleprinter.h"

#include <QDate>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace {
int today()
{
    return int(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

std::unique_ptr<QPrinter> defaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return {};
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}
} // namespace

// ---- The inner parts ------------------------------------------------------

Orvalis::Private::Private(Orvalis *control)
    : q(control)
    , startDate(today())
    , endDate(startDate)
{
}

qint64 Orvalis::Private::lastMinute() const
{
    return std::max(firstMinute(), ScheduleTime::absolute(endDate, endTime));
}

const ScheduleLayout &Orvalis::Private::layout() const
{
    viewLayout.setRange(firstMinute(), lastMinute());
    viewLayout.setViewport(q->viewport()->size(), QPoint(q->horizontalScrollBar()->value(),
                                                         q->verticalScrollBar()->value()));
    return viewLayout;
}

Hit Orvalis::Private::hitAt(QPoint viewportPoint) const
{
    return HitTester(model, definitions, layout()).hitTest(viewportPoint);
}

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

PaintOverlay Orvalis::Private::overlay() const
{
    PaintOverlay o;
    o.edit = editor.preview();
    o.hotBarId = hotBarId;
    o.dropRow = dropRow;
    o.dropMinute = dropMinute;
    o.ghosts = ghosts;
    return o;
}

void Orvalis::Private::updateAll()
{
    q->viewport()->update();
    header->update();
}

void Orvalis::Private::updateRows(int first, int last)
{
    q->viewport()->update(layout().rowBand(first, last));
}

void Orvalis::Private::updateEdited(const EditController::Outcome &outcome)
{
    updateRow(outcome.originalRow);
    updateRow(outcome.row);
}

void Orvalis::Private::layoutChanged()
{
    if (!scrollBarsQueued) {
        scrollBarsQueued = true;
        QMetaObject::invokeMethod(
            q, [this] { updateScrollBars(); }, Qt::QueuedConnection);
    }
    updateAll();
}

void Orvalis::Private::updateScrollBars()
{
    scrollBarsQueued = false;
    const ScheduleLayout::ScrollRanges r = layout().scrollRanges();
    QScrollBar *h = q->horizontalScrollBar();
    h->setRange(0, r.horizontalMaximum);
    h->setPageStep(r.horizontalPage);
    h->setSingleStep(r.horizontalStep);
    QScrollBar *v = q->verticalScrollBar();
    v->setRange(0, r.verticalMaximum);
    v->setPageStep(r.verticalPage);
    v->setSingleStep(r.verticalStep);
}

void Orvalis::Private::placeHeader()
{
    const int height = viewLayout.headerHeight();
    if (q->viewportMargins().top() != height)
        q->setViewportMargins(0, height, 0, 0);
    const QRect port = q->viewport()->geometry();
    header->setGeometry(port.x(), port.y() - height, port.width(), height);
}

void Orvalis::Private::scrolled(int dx, int dy)
{
    QWidget *port = q->viewport();
    if (painting || (dx != 0 && dy != 0)) {
        updateAll();
        return;
    }
    if (dy != 0) {
        port->scroll(0, dy);
        return;
    }
    if (dx == 0)
        return;
    // Across, only the bar area moves: the labels stay where they are.
    const ScheduleLayout &l = layout();
    const QRect bars = l.barArea();
    port->scroll(dx, 0, bars);
    // The text of a heading row runs on into the bar area and stays too.
    const auto [first, last] = l.rowsIn(bars.top(), bars.bottom() + 1);
    for (int r = first; r <= last; ++r) {
        if (model.row(r)->heading)
            port->update(l.rowBand(r, r) & bars);
    }
    // The ruler's hours follow the bars.
    header->updateViewportRect(l.rulerScaleRect());
}

void Orvalis::Private::setCursorFor(const Hit &hit)
{
    const Qt::CursorShape shape = editor.cursorFor(hit, editRules());
    if (q->viewport()->cursor().shape() != shape)
        q->viewport()->setCursor(shape);
}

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

void Orvalis::Private::applyMove(const EditController::Outcome &o)
{
    TimeBar bar = model.takeBar(o.originalRow, o.bar);
    bar.start = o.start;
    bar.end = o.end;
    const QString key = bar.key;
    int index = model.insertBar(o.row, std::move(bar));
    undo = {Undo::Changed, o.barId, o.originalRow, o.originalStart, o.originalEnd};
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
    d->header = new ScheduleHeader(viewport(), [this](QPainter &painter) {
        d->painter.setShownDay(d->startDate);
        d->painter.paintHeader(painter, d->layout());
    });
    d->placeHeader();
    d->updateScrollBars();
}

Orvalis::~Orvalis() = default;

QColor Orvalis::colorOf(quint32 bgr)
{
    return BarDefinitions::colour(bgr);
}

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
    d->ghosts.clear();
    verticalScrollBar()->setValue(0);
    d->viewLayout.labelsChanged();
    d->layoutChanged();
}

int Orvalis::AddItem(const QString &text)
{
    const int row = d->model.addRow(text);
    d->viewLayout.labelAdded(text);
    d->layoutChanged();
    return row;
}

bool Orvalis::editInProgress() const
{
    return d->editor.isActive();
}

int Orvalis::itemCount() const
{
    return d->model.rowCount();
}

QString Orvalis::itemText(int row) const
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
        d->viewLayout.labelsChanged();
        d->updateAll();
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
    block.start = ScheduleTime::absolute(startDay, startTime);
    block.end = ScheduleTime::absolute(endDay, endTime);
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
    bar.start = ScheduleTime::absolute(startDay, startTime);
    bar.end = ScheduleTime::absolute(endDay, endTime);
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

int Orvalis::timeBarCount(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? int(r->bars.size()) : 0;
}

int Orvalis::BarStartTime(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? ScheduleTime::minuteOfDay(b->start) : 0;
}

int Orvalis::BarEndTime(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? ScheduleTime::minuteOfDay(b->end) : 0;
}

int Orvalis::BarStartDate(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? ScheduleTime::dayOf(b->start) : 0;
}

int Orvalis::BarEndDate(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    return b ? ScheduleTime::dayOf(b->end) : 0;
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

qint32 Orvalis::barDefSetting(char letter, int definition) const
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
    return d->model.overlapCount(targetRow, ScheduleTime::absolute(startDay, startTime),
                                 ScheduleTime::absolute(endDay, endTime), own ? own->id : 0);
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
    const EditController::Outcome cancelled = d->editor.cancel();
    if (cancelled.kind != EditController::Outcome::Cancelled)
        return;
    d->updateEdited(cancelled);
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
        area = d->model.takesBars(hit.row) ? BarArea : LockedBarArea;
        break;
    case Hit::Nothing:
        area = OutsideArea;
        break;
    }
    // Beside the shown range (a narrow range in a wide window) nothing lies.
    const bool inRow = area == BarArea || area == LockedBarArea;
    const bool inRange = hit.minute >= d->firstMinute() && hit.minute < d->lastMinute();
    if (inRow && !inRange)
        area = OutsideArea;
    const int overlap = inRow && inRange ? d->model.barsAt(hit.row, hit.minute) : 0;
    const int time = int(hit.minute - ScheduleTime::absolute(d->startDate, 0));
    Q_EMIT DragDropInfo(area, hit.part == Hit::Nothing ? -1 : hit.row, overlap, time);
}

int Orvalis::snapMinutes() const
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
    d->updateAll();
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

QString Orvalis::title() const
{
    return d->settings.title;
}

void Orvalis::setTitle(const QString &title)
{
    d->settings.title = title;
    d->header->update();
}

void Orvalis::setDayNames(const QString &names)
{
    d->settings.setDayNames(names);
    d->header->update();
}

void Orvalis::setMonthNames(const QString &names)
{
    d->settings.setMonthNames(names);
    d->header->update();
}

void Orvalis::setDatePattern(const QString &pattern)
{
    d->settings.datePattern = pattern;
    d->header->update();
}

QString Orvalis::dateText() const
{
    return d->settings.dateText(d->startDate);
}

void Orvalis::setTimeMarkers(const QString &beforeNoon, const QString &afterNoon)
{
    d->settings.beforeNoon = beforeNoon;
    d->settings.afterNoon = afterNoon;
    d->header->update();
}

void Orvalis::setPrintTexts(const QString &report, const QString &page)
{
    d->settings.reportText = report;
    d->settings.pageText = page;
}

void Orvalis::setColumnHeader(const QString &header)
{
    d->settings.columnHeader = header;
    d->viewLayout.labelsChanged();
    d->layoutChanged();
}

void Orvalis::setRoleFont(FontRole role, const QFont &font)
{
    if (role < 0 || role >= ViewSettings::FontCount)
        return;
    d->settings.fonts[size_t(role)] = font;
    d->viewLayout.fontsChanged();
    d->placeHeader();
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
    d->updateAll();
}

// ---- Output ---------------------------------------------------------------

bool Orvalis::PrintView()
{
    const std::unique_ptr<QPrinter> printer =
        d->printerSource ? d->printerSource() : defaultPrinter();
    if (!printer) {
        d->lastOutputError = QStringLiteral("No printer is installed.");
        return false;
    }
    printer->setPageOrientation(QPageLayout::Landscape);
    return printViewTo(*printer);
}

void Orvalis::setPrinterSource(PrinterSource source)
{
    d->printerSource = std::move(source);
}

bool Orvalis::printViewTo(QPrinter &printer)
{
    d->lastOutputError.clear();
    // Pages are painted in 96-dpi pixels, scaled to the printer: the fonts
    // must be sized in those pixels, not in the printer's points.
    const ViewSettings pageSettings = d->settings.withScreenPixelFonts();
    SchedulePainter pagePainter(d->model, d->definitions, pageSettings);
    pagePainter.setShownDay(d->startDate);
    const SchedulePrinter out(pagePainter, pageSettings, d->layout().wholeSchedule(), d->startDate);
    return out.print(printer, d->settings.printScale, &d->lastOutputError);
}

int Orvalis::printPageCount(const QPrinter &printer) const
{
    const SchedulePrinter out(d->painter, d->settings, d->layout().wholeSchedule(), d->startDate);
    return out.pages(SchedulePrinter::printableSize(printer), d->settings.printScale).pageCount();
}

bool Orvalis::SaveImage(const QString &file, int maxWidth, int maxHeight)
{
    d->lastOutputError.clear();
    QImage image = renderImage();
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

QString Orvalis::lastOutputError() const
{
    return d->lastOutputError;
}

void Orvalis::setGhostBars(const QList<GhostBar> &ghosts)
{
    // Kept in the painter's terms, so a paint takes them as they are.
    d->ghosts.clear();
    d->ghosts.reserve(ghosts.size());
    for (const GhostBar &ghost : ghosts) {
        d->ghosts.append({ghost.row, ScheduleTime::absolute(d->startDate, ghost.startTime),
                          ScheduleTime::absolute(d->startDate, ghost.endTime), ghost.text});
    }
    viewport()->update();
}

QList<Orvalis::GhostBar> Orvalis::ghostBars() const
{
    const qint64 midnight = ScheduleTime::absolute(d->startDate, 0);
    QList<GhostBar> ghosts;
    ghosts.reserve(d->ghosts.size());
    for (const PaintOverlay::Ghost &ghost : d->ghosts) {
        ghosts.append(
            {ghost.row, int(ghost.start - midnight), int(ghost.end - midnight), ghost.text});
    }
    return ghosts;
}

QRect Orvalis::rulerRect(bool wholeSchedule) const
{
    return wholeSchedule ? d->layout().wholeSchedule().rulerRect() : d->layout().rulerRect();
}

QList<QRect> Orvalis::rulerLabelRects(bool wholeSchedule) const
{
    const auto labels = wholeSchedule ? d->painter.rulerLabels(d->layout().wholeSchedule())
                                      : d->painter.rulerLabels(d->layout());
    QList<QRect> rects;
    for (const SchedulePainter::RulerLabel &label : labels)
        rects.append(label.rect);
    return rects;
}

QImage Orvalis::renderImage() const
{
    const ScheduleLayout whole = d->layout().wholeSchedule();
    const QRect surface = whole.surface();
    // JPEG cannot hold more than 65535 pixels a side.
    if (surface.width() > 65535 || surface.height() > 65535)
        return {};
    QImage image(surface.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    d->painter.setShownDay(d->startDate);
    d->painter.paint(painter, whole, surface);
    return image;
}

void Orvalis::setPropertyPages(int page)
{
    if (page != 1)
        return;
    if (!d->dialog) {
        d->dialog = new SettingsDialog(this, d->settings, [this] { d->updateAll(); });
        d->dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    d->dialog->open();
}

// ---- Geometry ---------------------------------------------------------------

QRect Orvalis::rowRect(int row) const
{
    return d->layout().rowRect(row);
}

QRect Orvalis::barRect(int row, int bar) const
{
    const TimeBar *b = d->model.bar(row, bar);
    if (!b)
        return {};
    return d->layout()
        .barRect(row, b->start, b->end, d->definitions.at(b->definition))
        .toAlignedRect();
}

int Orvalis::rowAt(int viewportY) const
{
    const ScheduleLayout &layout = d->layout();
    if (viewportY < layout.rowsArea().top())
        return -1;
    return layout.rowAt(viewportY);
}

double Orvalis::xForTime(int day, int minute) const
{
    return d->layout().xAt(ScheduleTime::absolute(day, minute));
}

int Orvalis::minuteAt(int viewportX) const
{
    return int(d->layout().minuteAt(viewportX) - ScheduleTime::absolute(d->startDate, 0));
}

int Orvalis::labelColumnWidth() const
{
    return d->layout().labelWidth();
}

int Orvalis::headerHeight() const
{
    return d->layout().headerHeight();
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
    if (d->scrollBarsQueued) {
        d->painting = true;
        d->updateScrollBars();
        d->painting = false;
    }
    QPainter painter(viewport());
    d->painter.setShownDay(d->startDate);
    d->painter.paint(painter, d->layout(), event->rect(), d->overlay());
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
    const QPoint pos = event->position().toPoint();
    const double minute = d->layout().exactMinuteAt(event->position().x());
    d->editor.press(d->hitAt(pos), minute, pos, d->editRules());
}

void Orvalis::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (d->editor.isActive()) {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const ScheduleLayout &layout = d->layout();
        if (d->editor.move(pos, layout.rowAt(pos.y()),
                           layout.exactMinuteAt(event->position().x()))) {
            const EditController::Preview &p = d->editor.preview();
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
    const EditController::Outcome done = d->editor.release(d->hitAt(event->position().toPoint()));
    d->updateEdited(done);
    d->previewRow = -1;
    d->apply(done);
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
                       hit.part != Hit::Ruler && hit.part != Hit::Label &&
                       d->model.takesBars(hit.row);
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
