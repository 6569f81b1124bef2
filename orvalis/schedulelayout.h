#pragma once

#include <QFont>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <utility>

class ScheduleModel;
class ViewSettings;
struct BarDefinition;

// Where every part of the schedule lies on one surface, and the one place
// where the view's measures are worked out: the heights of the title and the
// time ruler, the width of the label column, pixels per minute, the places of
// rows and bars, the scroll ranges and the bands to repaint.
//
// A surface shows, from the top, the title, the time ruler and the rows; the
// label column runs down the left of the rows and the bars take the rest.
// Times are absolute minutes (see ScheduleTime).
//
// The view's own layout describes the viewport, in its coordinates: the rows
// follow the scroll bars, and the title and the ruler lie just above the
// viewport (at negative y), in the margin where the header widget shows them.
// Label column and title do not scroll across. wholeSchedule() and page()
// give the layouts of the other surfaces: the picture of the whole schedule
// and a printed page.
class ScheduleLayout
{
public:
    ScheduleLayout(const ScheduleModel &model, const ViewSettings &settings);

    // ---- The view --------------------------------------------------------
    void setRange(qint64 firstMinute, qint64 lastMinute);
    // The viewport's size and the scroll bars' values.
    void setViewport(QSize size, QPoint scroll);
    // The fonts changed: every measure is taken again.
    void fontsChanged();
    // Labels, heading rows or the column header changed: the label column is
    // measured again.
    void labelsChanged();
    // A row labelled text was added: the column widens if the label needs it,
    // without measuring every label again.
    void labelAdded(const QString &text);

    // ---- Measures --------------------------------------------------------
    int titleHeight() const;
    int rulerHeight() const;
    int headerHeight() const { return titleHeight() + rulerHeight(); }
    int labelWidth() const;
    int rowHeight() const;
    int rowCount() const;

    // ---- Time across -----------------------------------------------------
    qint64 firstMinute() const { return m_first; }
    qint64 lastMinute() const { return m_last; }
    qint64 minutes() const { return m_last - m_first; }
    // On screen: the shown range fits the viewport beside the label column,
    // times the zoom, but never fewer pixels per hour than a legible ruler needs.
    double pixelsPerMinute() const;
    double rangeWidth() const; // the whole range, in pixels
    double xAt(qint64 minute) const;
    // The exact (fractional) minute at x; used for snapping.
    double exactMinuteAt(double x) const;
    // The whole minute under x (rounded down, also left of the range).
    qint64 minuteAt(double x) const;

    // ---- Rows down -------------------------------------------------------
    // Every row has the same height; row 0 starts below the ruler.
    int rowsTop() const; // y of row 0
    // A row's part of the bar area; empty for rows that do not exist.
    QRect rowRect(int row) const;
    // The row at y, also where the header covers it; -1 above or below the rows.
    int rowAt(int y) const;
    // The rows that meet the band [top, bottom), clamped to existing rows;
    // first > last when none does.
    std::pair<int, int> rowsIn(int top, int bottom) const;
    // Rows first to last (in either order; -1 for one of them: just the
    // other) across the whole surface, label column included: what to
    // repaint when they change. Empty when both are -1.
    QRect rowBand(int first, int last) const;
    // A bar's times across, its definition's height centred in its row (never
    // taller than the row less a pixel above and below).
    QRectF barRect(int row, qint64 start, qint64 end, const BarDefinition &definition) const;

    // ---- Parts of the surface --------------------------------------------
    QRect surface() const; // title, ruler and rows
    QRect titleRect() const;
    QRect rulerRect() const;
    // The ruler's part over the bar area: its hours follow the bars across.
    QRect rulerScaleRect() const;
    QRect rowsArea() const; // label column and bar area
    QRect labelColumn() const;
    QRect barArea() const;
    // The screen repaints the same texts again and again: there the painter
    // keeps their laid-out glyphs. One-off surfaces (pictures, pages) do not.
    bool onScreen() const { return m_onScreen; }

    // Everything that says where rows, bars and times lie on the surface:
    // equal geometries place everything alike.
    struct Geometry
    {
        qint64 first = 0;
        qint64 last = 0;
        int width = 0;
        int rowsHeight = 0;
        double scrollX = 0;
        int scrollY = 0;
        bool headerAbove = true;
        bool onScreen = true;
        double pixelsPerMinute = 0;
        int labelWidth = 0;
        int rowHeight = 0;
        int rowCount = 0;
        int headerHeight = 0;
        bool operator==(const Geometry &) const = default;
    };
    Geometry geometry() const;

    // How far a drag standing at point scrolls the view each step, across
    // and down: zero away from the edges of the bar area, more the closer
    // the point comes to an edge (and most beyond it).
    QPoint autoScrollVelocity(QPoint point) const;

    // ---- Scroll bars -----------------------------------------------------
    struct ScrollRanges
    {
        int horizontalMaximum = 0;
        int horizontalPage = 1;
        int horizontalStep = 1;
        int verticalMaximum = 0;
        int verticalPage = 1;
        int verticalStep = 1;
    };
    ScrollRanges scrollRanges() const;

    // ---- Other surfaces --------------------------------------------------
    // Every row and the whole range at the view's scale, title and ruler on top.
    ScheduleLayout wholeSchedule() const;

    // How the whole schedule spreads over printed pages: across the time range
    // first, then down the rows. Every page repeats the title, the ruler and
    // the label column above a footer.
    struct Pages
    {
        QSizeF page; // a page's printable area, in 96-dpi pixels
        double pixelsPerMinute = 1;
        double bandWidth = 0; // width of the time shown on one page
        int columns = 1;      // pages across the time range
        int rowsPerPage = 1;
        int rowBands = 1; // pages down the rows
        int footerHeight = 0;
        int pageCount() const { return columns * rowBands; }
    };
    // scalePercent: the time range's width in percent of a page's width beside
    // the label column; 0 or less counts as 100.
    Pages pages(QSizeF page, int scalePercent, int footerHeight) const;
    // One page: column across, band down.
    ScheduleLayout page(const Pages &pages, int column, int band) const;

private:
    void measureHeader() const;
    // A row label's width in the label font; remembered by text, since a
    // reloaded day brings the same gates again.
    int textWidth(const QString &text) const;

    const ScheduleModel *m_model;
    const ViewSettings *m_settings;

    // Measures, taken when first asked for; -1: not yet.
    mutable int m_titleHeight = -1;
    mutable int m_rulerHeight = -1;
    mutable int m_labelWidth = -1;
    mutable QHash<QString, int> m_widths;
    mutable QFont m_widthsFont;

    // The surface.
    qint64 m_first = 0;
    qint64 m_last = 0;
    int m_width = 0;
    int m_rowsHeight = 0;      // below the ruler
    double m_scrollX = 0;      // how far the range is shifted left
    int m_scrollY = 0;         // how far the rows are shifted up
    bool m_headerAbove = true; // the title and the ruler lie above y = 0
    double m_fixedPpm = 0;     // 0: the view's own scale
    bool m_onScreen = true;
};
