#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QPrinter;

// A resource timeline: rows down the left, a time axis across, bars in rows.
//
// The control knows nothing of what its rows and bars stand for. Rows are
// numbered from 0 in the order AddItem made them. Times are minutes after
// midnight; days are day numbers (days since 30 December 1899).
//
// Bar numbers: within a row, bars are numbered from 0 in order of their start
// (then end, then age). A bar's number is therefore only good until the next
// bar of that row is added, removed or moved: callers keep (row, bar) only
// while they work on it, and a bar's key ties it to whatever it stands for.
// Every member that takes (row, bar) accepts numbers that do not exist and
// gives a neutral result (0, an empty text, nothing changed).
//
// Overlap: two bars overlap when each starts before the other ends. Bars
// that only touch (one ends at the minute the other starts) do not overlap.
// The same rule serves TimeSpanOverlaps, TimeBarOverlaps, drops and drawing.
//
// Colours are 32-bit values laid out 0x00BBGGRR.
class Orvalis : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // EditMode: what the mouse does to bars.
    enum MouseMode {
        DrawMoveResizeMode = 0, // draw, move and resize bars (the default)
        EraseMode = 1,          // a click on a bar erases it
    };
    Q_ENUM(MouseMode)

    // The area code of DragDropInfo: what lies at a point of the control.
    enum DropArea {
        OutsideArea = 0,   // outside the rows, labels, title and ruler
        LabelArea = 1,     // a row's label
        BarArea = 2,       // the bar area of an ordinary row, the one area that takes a bar
        LockedBarArea = 3, // the bar area of a heading or locked row
        HeaderArea = 4,    // the title and the time ruler
    };
    Q_ENUM(DropArea)

    // The fonts of the view's parts (tips keep the desktop's tip font).
    enum FontRole {
        TitleFont = 0,
        LabelFont = 1,        // row labels
        RulerFont = 2,        // the hours of the time ruler
        CaptionFont = 3,      // bar captions
        HeadingFont = 4,      // heading rows
        FooterFont = 5,       // the printout's footer
        ColumnHeaderFont = 6, // the column header over the labels
    };
    Q_ENUM(FontRole)

    // Where the view's pictures are drawn.
    enum PictureSlot {
        HeadingPicture = 0,    // before the text of every heading row
        TitleLeadPicture = 1,  // before the title
        TitleTrailPicture = 2, // after the title
    };
    Q_ENUM(PictureSlot)

    // The values the view settings take, also offered by the settings dialog.
    static constexpr std::array<int, 8> TicksPerHourChoices{1, 2, 3, 4, 5, 6, 10, 12};
    static constexpr int MinSnapMinutes = 1;
    static constexpr int MaxSnapMinutes = 240;
    static constexpr int MinRowHeight = 12;
    static constexpr int MaxRowHeight = 200;
    static constexpr int MinZoom = 10;
    static constexpr int MaxZoom = 1000;

    explicit Orvalis(QWidget *parent = nullptr);
    ~Orvalis() override;

    // A colour value of the control (0x00BBGGRR) as a QColor, for the
    // widgets around it that use the same colours.
    static QColor colorOf(quint32 bgr);

    // ---- The shown range -------------------------------------------------
    int StartDate() const;
    void setStartDate(int day);
    int EndDate() const;
    void setEndDate(int day);
    int StartTime() const; // minutes after midnight
    void setStartTime(int minute);
    int EndTime() const;
    void setEndTime(int minute);

    // ---- Rows ------------------------------------------------------------
    // Empties the view: every row, block and bar goes. Raises no TimeBarDeleted.
    void Clear();
    // Appends a row labelled text; returns its number.
    int AddItem(const QString &text);
    int itemCount() const;
    // True while the mouse moves, stretches or draws a bar.
    bool editInProgress() const;
    QString itemText(int row) const;
    qint32 ItemData(int row) const;
    void setItemData(int row, qint32 value);
    // ItemFlagA: a heading row, drawn across the whole width in ItemColorA with
    // its text in ItemColorB (and picture 0 before the text). A heading row
    // shows no bars. ItemColorA/B serve heading rows only; they default to
    // light grey and black.
    bool ItemFlagA(int row) const;
    void setItemFlagA(int row, bool on);
    // ItemFlagB: a locked row: no bar can be drawn, moved or dropped into it.
    bool ItemFlagB(int row) const;
    void setItemFlagB(int row, bool on);
    quint32 ItemColorA(int row) const;
    void setItemColorA(int row, quint32 colour);
    quint32 ItemColorB(int row) const;
    void setItemColorB(int row, quint32 colour);
    // A coloured block behind the bars of a row.
    void AddTimeBlock(int startTime, int endTime, int startDay, int endDay, quint32 colour,
                      int row);

    // ---- Bars ------------------------------------------------------------
    // Adds a bar with its key; returns its number in the row, or -1 when the
    // row does not exist. Raises TimeBarAdded(row, bar, false). An end before
    // the start is taken as the start (the two are swapped). New bars use
    // definition 0 until setTimeBarDef.
    int AddTimeBar(int row, int startTime, int endTime, int startDay, int endDay,
                   const QString &key);
    // The same without a key.
    int InsertTimeBar(int row, int startTime, int endTime, int startDay, int endDay);
    // Removes a bar; raises TimeBarDeleted(row, bar, key).
    void RemoveTimeBar(int row, int bar);
    int timeBarCount(int row) const;
    // Room for count more bars in the row, for a caller about to add them:
    // a day's rows then hold no spare room and are not moved while filled.
    void reserveTimeBars(int row, int count);
    int BarStartTime(int row, int bar) const;
    int BarEndTime(int row, int bar) const;
    int BarStartDate(int row, int bar) const;
    int BarEndDate(int row, int bar) const;
    QString TimeBarText(int row, int bar) const; // the caption drawn on the bar
    void setTimeBarText(int row, int bar, const QString &text);
    QString TimeBarTag(int row, int bar) const; // the caller's own text, never shown
    void setTimeBarTag(int row, int bar, const QString &tag);
    QString TimeBarKey(int row, int bar) const;
    void setTimeBarKey(int row, int bar, const QString &key);
    int TimeBarDef(int row, int bar) const; // the bar definition that draws it
    void setTimeBarDef(int row, int bar, int definition);
    // What assistive technology says of a bar: its spoken name (the caption
    // until one is set), then its times and length in words: "SK 4964,
    // 6:50 am to 8:50 am, 120 minutes". A row is "<column header> <label>"
    // ("Gate A03"), a heading row "<label>, heading".
    void setTimeBarSpokenName(int row, int bar, const QString &name);
    // Both at once, as a day's bars are set up: a bar keeps its tag, key and
    // spoken name in one block, built once here instead of twice.
    void setTimeBarTagAndSpokenName(int row, int bar, const QString &tag, const QString &name);
    QString accessibleBarText(int row, int bar) const;
    QString accessibleRowText(int row) const;
    // TimeBarSettingA: 0 = an ordinary bar, 1 = a locked bar the mouse cannot
    // move, resize or erase.
    int TimeBarSettingA(int row, int bar) const;
    void setTimeBarSettingA(int row, int bar, int value);
    // A bar may carry a mark: a small triangle in its top right corner, red
    // (WarningMark) or amber (NoticeMark), with a note in words that the
    // bar's tip shows below the text TipsText gives it. The mark stays with
    // the bar when it moves; NoMark (the default) takes it away. Marks are
    // painted on screen, in pictures and on paper alike.
    enum BarMark { NoMark = 0, WarningMark = 1, NoticeMark = 2 };
    Q_ENUM(BarMark)
    void setTimeBarMark(int row, int bar, BarMark mark, const QString &note = QString());
    BarMark timeBarMark(int row, int bar) const;
    QString timeBarMarkNote(int row, int bar) const;
    // Where the mark is drawn, in viewport coordinates; empty without one.
    QRect timeBarMarkRect(int row, int bar) const;

    // ---- Bar definitions (styles) ----------------------------------------
    // AddBarDef(height, radius): bars of the new definition are height pixels
    // high (never more than the row less a pixel above and below), centred in
    // their row, with corners rounded by radius pixels. Returns the
    // definition's number. Definition 0 always exists (14 pixels, radius 3).
    int AddBarDef(int height, int radius);
    // The settings of a definition. "Shade" values lighten (positive) or
    // darken (negative) a colour by 6 % a step. Defaults in brackets.
    //   A  fill colour 0x00BBGGRR; negative = the view's ViewSettingA (-1)
    //   B  border width in pixels, 0 to 8; 0 = no border (1)
    //   C  border colour as a shade of the fill (-5)
    //   D  caption padding from the bar's left edge, pixels (3)
    //   E  vertical gradient of the fill in shade steps from top to bottom,
    //      centred on the fill colour; negative = darker downwards, 0 = flat (0)
    //   F  shade of the fill while the mouse is over the bar or drags it (-4)
    //   G  least bar width in pixels for the caption to be drawn (10)
    //   H  shade of the fill of locked bars (TimeBarSettingA 1) (-5)
    //   I  shade of the fill for a one-pixel shadow under the caption; 0 =
    //      no shadow (0)
    //   J  caption colour 0x00BBGGRR (0xFFFFFF, white)
    // The caption (TimeBarText) is drawn in font 3, clipped to the bar.
    // Letters outside A to J and definitions that do not exist read 0 and
    // are not stored.
    qint32 barDefSetting(char letter, int definition) const;
    void setBarDefSetting(char letter, int definition, qint32 value);
    qint32 BarDefSettingA(int d) const { return barDefSetting('A', d); }
    void setBarDefSettingA(int d, qint32 v) { setBarDefSetting('A', d, v); }
    void setBarDefSettingB(int d, qint32 v) { setBarDefSetting('B', d, v); }
    void setBarDefSettingC(int d, qint32 v) { setBarDefSetting('C', d, v); }
    void setBarDefSettingD(int d, qint32 v) { setBarDefSetting('D', d, v); }
    void setBarDefSettingE(int d, qint32 v) { setBarDefSetting('E', d, v); }
    void setBarDefSettingF(int d, qint32 v) { setBarDefSetting('F', d, v); }
    void setBarDefSettingG(int d, qint32 v) { setBarDefSetting('G', d, v); }
    void setBarDefSettingH(int d, qint32 v) { setBarDefSetting('H', d, v); }
    void setBarDefSettingI(int d, qint32 v) { setBarDefSetting('I', d, v); }
    void setBarDefSettingJ(int d, qint32 v) { setBarDefSetting('J', d, v); }

    // ---- Proposed bars ---------------------------------------------------
    // Bars shown as a proposal only: drawn see-through with a dashed border
    // over their row, in the view alone. They are not bars of the row: they
    // have no numbers, raise no events, take no part in overlap tests, and
    // are neither printed nor saved. Times are minutes of StartDate. Setting
    // them replaces those shown before; Clear removes them.
    struct GhostBar
    {
        int row = -1;
        int startTime = 0;
        int endTime = 0;
        QString text;
    };
    void setGhostBars(const QList<GhostBar> &ghosts);
    QList<GhostBar> ghostBars() const;

    // ---- Overlap ---------------------------------------------------------
    // Non-zero (the number of bars hit) when the span overlaps a bar of
    // targetRow other than (row, bar).
    int TimeSpanOverlaps(int row, int bar, int targetRow, int startTime, int endTime, int startDay,
                         int endDay) const;
    // Above 0 (the number of bars hit) when bar (row, bar) overlaps another
    // bar of targetRow.
    int TimeBarOverlaps(int row, int bar, int targetRow) const;

    // ---- Mouse -----------------------------------------------------------
    // DrawMoveResizeMode (the default): draw, move and resize bars;
    // EraseMode: a click erases a bar.
    //
    // Mouse operations in DrawMoveResizeMode, all on ordinary rows (not heading, not
    // locked) and on bars whose TimeBarSettingA is 0; a click without a drag
    // changes nothing; Escape or CancelMouseAction during a drag puts
    // everything back without events:
    // - drawing in an empty place: TimeBarAdded(row, bar, true), then
    //   AfterTimeBarEdit;
    // - moving (grab the body) or resizing (grab an end): TimeBarChanged when
    //   the times changed, TimeBarItemChanged when the row changed, then
    //   AfterTimeBarEdit. (row, bar) are always the bar's new place. A handler
    //   of TimeBarChanged that calls UndoTimeBarEdit silences the operation's
    //   TimeBarItemChanged (the bar is back where it was); AfterTimeBarEdit
    //   still comes. Handlers may do anything, open modal boxes included:
    //   the control looks the bar up again after each event.
    // In EraseMode releasing the mouse on the bar it was pressed on removes
    // it and raises TimeBarDeleted.
    MouseMode EditMode() const;
    void setEditMode(MouseMode mode);
    // Ends the mouse action in progress, if any, without finishing it.
    void CancelMouseAction();
    // Reverts the last finished mouse change: a drawn bar disappears, a moved
    // or resized bar returns to its row and times. Raises no TimeBarDeleted.
    void UndoTimeBarEdit();
    // Where a bar stood: its row, its times in minutes from the start of its
    // first day (an end on a later day counts on past 1440), and its tag.
    struct BarPlace
    {
        int row = -1;
        int startTime = 0;
        int endTime = 0;
        QString tag;
    };
    // Inside the handlers of TimeBarChanged and TimeBarItemChanged: where
    // the moved or resized bar stood before the change. Row -1 elsewhere.
    BarPlace editedBarOrigin() const;
    // Inside a handler of TimeBarDeleted: where the removed bar stood and
    // what it carried. Row -1 elsewhere.
    BarPlace removedBar() const;
    // Reports what lies at a point of the control (pixels from its top-left
    // corner, the same origin as DragDrop's twips) with DragDropInfo.
    void DragDropAt(int x, int y);
    // Minutes to which drawing, moving and resizing snap (default 5; from
    // MinSnapMinutes to MaxSnapMinutes).
    int snapMinutes() const;
    void setSnapMinutes(int minutes);
    // A drop keeps the dragged item's own times (off by default): the
    // container places a dropped item at the times it already has, on the
    // row of the drop, instead of from the minute of the drop. The control
    // only keeps the choice and offers it in its settings dialog; placing
    // dropped items stays the container's.
    bool dropKeepsOwnTimes() const;
    void setDropKeepsOwnTimes(bool on);

    // ---- Live feedback ---------------------------------------------------
    // Shown in the view alone, with no events: the described checks on
    // release stay the caller's.
    // While a bar is moved, resized or drawn over a place where it would
    // overlap another bar of its row, it is drawn in a warning style and the
    // bar it would hit is outlined. editConflictBar: that bar's number in
    // the edited bar's row, -1 when there is none (or no edit).
    int editConflictBar() const;
    // While the mouse holds a bar it moves, resizes or draws, the times it
    // would take are shown beside it ("8:45a–9:50a"); its caption stays as
    // set. The times shown, empty when none are.
    QString editPreviewTimes() const;
    // While something is dragged from this program over the bar area, every
    // row that takes bars is tinted by whether a span of this many minutes,
    // from the minute under the mouse, lies in the shown range and is free
    // there. The caller sets it when its drag starts and 0 (the default, no
    // tints) when the drag ends.
    int dropSpanMinutes() const;
    void setDropSpanMinutes(int minutes);
    enum RowTint { NoTint = 0, FitsTint = 1, ClashTint = 2, RefusedTint = 3 };
    Q_ENUM(RowTint)
    RowTint rowTint(int row) const; // as the view shows it now
    // Rows that refuse what is dragged now, at any time: while a span is
    // dragged over the bar area (setDropSpanMinutes) or a bar is moved with
    // the mouse, they are hatched in grey instead of tinted (RefusedTint).
    // The caller sets them as its drag starts (for a moved bar, on
    // barDragStarted) and they stay until set again; Clear empties them.
    void setRefusingRows(const QList<int> &rows);
    QList<int> refusingRows() const;
    // What a drag from this program shows while it hovers at a point of the
    // viewport (the row and minute marked, the rows tinted), as the drag's
    // own moves show it; a point with a negative coordinate ends the display.
    void hoverDropAt(QPoint viewportPoint);
    // The first bar of targetRow (in the row's order) that the span
    // overlaps, other than (row, bar); -1 when none.
    int firstOverlappingBar(int row, int bar, int targetRow, int startTime, int endTime,
                            int startDay, int endDay) const;
    // Flashes a bar briefly: the one that made the caller refuse a change.
    void flashTimeBar(int row, int bar);
    bool timeBarFlashing(int row, int bar) const;

    // ---- Now-line ----------------------------------------------------------
    // With a source of the current time, a schedule that shows the current
    // time draws a thin line there, kept current each minute, and shades the
    // time before it. Never printed or saved. No source: no line.
    using NowSource = std::function<QDateTime()>;
    void setNowSource(NowSource source);
    // Reads the source again now (the view also does so at every new minute).
    void refreshNow();
    // The line's strip in viewport coordinates; empty when none is shown.
    QRect nowLineRect() const;

    // ---- Zoom and keyboard ---------------------------------------------------
    // Ctrl+wheel and Ctrl+plus/minus zoom the time axis (ViewSettingD) around
    // the mouse or the view's centre; Ctrl+0 returns to homeZoom, the zoom
    // as it stood once Ready was handled. Shift+wheel scrolls across.
    int homeZoom() const;
    // What Ctrl+plus, Ctrl+minus and Ctrl+0 do, for a window's own commands:
    // one step in or out around the view's centre, or back to homeZoom.
    void zoomIn();
    void zoomOut();
    void zoomHome();
    // Scrolls across so that the time is in view, in the middle of the bar
    // area when it was not; a time outside the shown range changes nothing.
    void scrollToTime(int day, int minute);
    // The keyboard's focus frame: arrows go from bar to bar in a row and
    // from row to row, Home and End to the ends of the row, Shift+F10 or the
    // Menu key show the bar's tip (through TimeBarTipsRequest, as the mouse
    // does). The frame never changes a bar. -1 when no bar has it.
    int focusedRow() const;
    int focusedBar() const;
    void setFocusedBar(int row, int bar);

    // ---- Tips ------------------------------------------------------------
    QString TipsText() const;
    void setTipsText(const QString &text);
    // A row's own tip, shown while the mouse rests on its label; none while
    // it is empty (the default).
    QString itemTipText(int row) const;
    void setItemTipText(int row, const QString &text);

    // ---- View settings ---------------------------------------------------
    // ViewFlagA: draw grid lines behind the bars at the ruler's ticks (ViewSettingB),
    // hours stronger than their subdivisions.
    bool ViewFlagA() const;
    void setViewFlagA(bool on);
    // ViewFlagB: read-only: the mouse neither draws, moves, resizes nor erases.
    bool ViewFlagB() const;
    void setViewFlagB(bool on);
    // ViewSettingA: the view's default bar colour, 0x00BBGGRR (a mid blue,
    // RGB(30, 90, 160), on which white captions read well).
    qint32 ViewSettingA() const;
    void setViewSettingA(qint32 colour);
    // ViewSettingB: subdivisions of an hour on the time ruler and the grid
    // (one of TicksPerHourChoices; other values round down to one of them).
    int ViewSettingB() const;
    void setViewSettingB(int ticksPerHour);
    // ViewSettingC: row height in pixels (MinRowHeight to MaxRowHeight).
    int ViewSettingC() const;
    void setViewSettingC(int pixels);
    // ViewSettingD: the view's zoom, in percent of the width that fits the
    // window (100 = the shown hours fit the width, never narrower than the
    // minimum width per hour; MinZoom to MaxZoom).
    int ViewSettingD() const;
    void setViewSettingD(int percent);
    // PrintSettingA: the printout's scale: the time range's width in percent
    // of a page's width beside the label column; 0 or 100 fit the range to
    // one page width, 200 spreads it over two pages across, and so on.
    int PrintSettingA() const;
    void setPrintSettingA(int percent);

    // ---- Stored design settings ------------------------------------------
    // The title and the column header over the labels are empty until set.
    QString title() const;
    void setTitle(const QString &title);
    // Seven names separated by ';', Sunday first.
    void setDayNames(const QString &names);
    // Twelve names separated by ','.
    void setMonthNames(const QString &names);
    // The title's date pattern: D = day name, M = month name, n = day of the
    // month, Y = four-digit year, d = month number, y = two-digit year.
    void setDatePattern(const QString &pattern);
    QString dateText() const; // the shown day, formatted with the pattern
    void setTimeMarkers(const QString &beforeNoon, const QString &afterNoon);
    void setPrintTexts(const QString &report, const QString &page);
    void setColumnHeader(const QString &header);
    // The font of one part of the view.
    void setRoleFont(FontRole role, const QFont &font);
    QFont roleFont(FontRole role) const;
    // No picture is drawn in a slot until one is set.
    void setPicture(PictureSlot slot, const QPixmap &picture);

    // ---- Output ----------------------------------------------------------
    // Prints the whole schedule on as many pages as it needs, repeating the
    // title, time ruler and labels on each, with a footer of the report text
    // and "Page n". False with lastOutputError() when no printer is installed
    // or printing failed. PrintView uses the default printer in landscape;
    // printViewTo prints on the printer as the caller set it up.
    bool PrintView();
    bool printViewTo(QPrinter &printer);
    // Where PrintView prints: the default printer, unless a source is set
    // (the tests print into PDF files). A source gives no printer when none
    // is installed; an empty source restores the default printer.
    using PrinterSource = std::function<std::unique_ptr<QPrinter>()>;
    void setPrinterSource(PrinterSource source);
    // The number of pages printViewTo would print on this printer.
    int printPageCount(const QPrinter &printer) const;
    // Writes the whole schedule (every row, the whole time range) as a JPEG.
    // The two numbers are width and height limits in pixels; -1 = no limit.
    bool SaveImage(const QString &file, int maxWidth, int maxHeight);
    QString lastOutputError() const;
    // The whole schedule as a picture, as SaveImage writes it.
    QImage renderImage() const;

    // 1 opens the control's settings dialog; the changes apply at once.
    void setPropertyPages(int page);

    // ---- Geometry, for the mouse and for tests ----------------------------
    // All in viewport coordinates (as the mouse events of viewport() see them),
    // following the scroll bars. The viewport shows the rows; the title and
    // the time ruler lie just above it, in the control's top margin, at y from
    // -headerHeight() to -1. The label column does not scroll across.
    // rowRect: the row's bar area, right of the label column.
    QRect rowRect(int row) const;
    QRect barRect(int row, int bar) const;
    int rowAt(int viewportY) const; // -1 outside the rows
    double xForTime(int day, int minute) const;
    // The whole minute at x, counted from midnight before StartDate (so it
    // passes 1439 on later days, and may lie outside the shown range).
    int minuteAt(int viewportX) const;
    int labelColumnWidth() const;
    int headerHeight() const; // title area and time ruler above the rows
    // The time ruler, and the hour labels drawn on it now; wholeSchedule:
    // those of the picture SaveImage writes (picture coordinates).
    QRect rulerRect(bool wholeSchedule = false) const;
    QList<QRect> rulerLabelRects(bool wholeSchedule = false) const;
    QStringList rulerLabelTexts(bool wholeSchedule = false) const; // as rulerLabelRects orders them

Q_SIGNALS:
    // Once, after the control is first shown and before user input.
    void Ready();
    void TimeBarAdded(int row, int bar, bool userDrawn);
    // Raised by RemoveTimeBar and erasing with the mouse; never by Clear or
    // UndoTimeBarEdit. (row, bar) is where the bar was.
    void TimeBarDeleted(int row, int bar, const QString &key);
    // startTime and endTime as BarStartTime and BarEndTime give them.
    void TimeBarChanged(int row, int bar, const QString &key, int startTime, int endTime);
    void TimeBarItemChanged(int oldRow, int oldBar, int row, int bar);
    void AfterTimeBarEdit();
    // The mouse rests on bar (row, bar): the handler sets TipsText, which the
    // control then shows as the tip (several lines allowed; none when empty).
    void TimeBarTipsRequest(int reserved, int row, int bar);
    // The mouse starts to move bar (row, bar): it went further than a click.
    // Its handler may set the rows that refuse the bar (setRefusingRows).
    void barDragStarted(int row, int bar);
    // area: a DropArea; a bar may be placed only in BarArea. row: the row at
    // the point, -1 in OutsideArea and HeaderArea. overlap: the
    // number of bars of that row containing the point's minute (0 free).
    // time: the whole minute at the point, as minuteAt counts it (not snapped).
    void DragDropInfo(int area, int row, int overlap, int time);
    // The container's drop event: something dragged from this program (any
    // kind of data; drags from other programs are refused) was released over
    // the control at (x, y) twips (15 per pixel) from the control's top-left
    // corner. While such a drag hovers, the row and minute it would land on
    // are marked.
    void DragDrop(QObject *source, double x, double y);

protected:
    // (implementation overrides)
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class ScheduleAccessible;
    struct Private;
    std::unique_ptr<Private> d;
};
