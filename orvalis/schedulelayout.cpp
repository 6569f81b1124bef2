/*
 * Turns the model's rows, the settings and the scroll state into coordinates. Across, the label
 * width and the scale place each minute; down, rowsTop() and the row height place each row, and
 * the title, ruler and rows are stacked one below the other. Text measures are taken when first
 * needed and marked stale with -1 by the change methods. wholeSchedule() and page() copy the
 * layout and replace its scale, size and scroll, so the same methods serve every surface. Model
 * and settings are held by pointer and must outlive all copies.
 */
#include "schedulelayout.h"

#include "bardefinitions.h"
#include "schedulemodel.h"
#include "viewsettings.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {
constexpr int MinPixelsPerHour = 48;
constexpr int MinLabelWidth = 110;
constexpr int MaxLabelWidth = 260;
constexpr int LabelPadding = 16; // room left and right of the widest label
constexpr int HorizontalScrollStep = 20;
constexpr int AutoScrollZone = 30;    // pixels inside an edge where dragging scrolls
constexpr int AutoScrollFastest = 24; // pixels a step, at and beyond the edge

// Speed for a point distance pixels inside the low edge and the high edge of a band.
int edgeSpeed(int fromLow, int fromHigh)
{
    // Rounds up, so each pixel inside the zone gives at least 1: distance 29 gives 1, 15 gives 12,
    // and 0 or less gives 24. From 30 on it is 0.
    const auto speed = [](int distance) {
        const int depth = AutoScrollZone - std::max(0, distance);
        return std::max(0, (depth * AutoScrollFastest + AutoScrollZone - 1) / AutoScrollZone);
    };
    // In a band narrower than two zones both edges can be near; the closer one wins, and the low
    // edge on a tie. With 15 to the low edge and 25 to the high one the result is -12.
    if (fromLow < AutoScrollZone && fromLow <= fromHigh)
        return -speed(fromLow);
    if (fromHigh < AutoScrollZone)
        return speed(fromHigh);
    return 0;
}

int fittedLabelWidth(int widestText)
{
    // A widest text of 80 gives 110, 150 gives 166 and 300 gives 260.
    return std::clamp(widestText + LabelPadding, MinLabelWidth, MaxLabelWidth);
}
} // namespace

ScheduleLayout::ScheduleLayout(const ScheduleModel &model, const ViewSettings &settings)
    : m_model(&model)
    , m_settings(&settings)
{
}

void ScheduleLayout::setRange(qint64 firstMinute, qint64 lastMinute)
{
    // A reversed range collapses to an empty one, so minutes() is never negative.
    m_first = firstMinute;
    m_last = std::max(firstMinute, lastMinute);
}

void ScheduleLayout::setViewport(QSize size, QPoint scroll)
{
    m_width = size.width();
    m_rowsHeight = size.height();
    m_scrollX = scroll.x();
    m_scrollY = scroll.y();
}

void ScheduleLayout::fontsChanged()
{
    m_titleHeight = -1;
    m_rulerHeight = -1;
    m_labelWidth = -1;
}

void ScheduleLayout::labelsChanged()
{
    m_labelWidth = -1;
}

void ScheduleLayout::labelAdded(const QString &text)
{
    // Writing a width now would make labelWidth() skip the other labels.
    if (m_labelWidth < 0)
        return; // measured in full when next asked for
    // Gives the same width as measuring everything again, but can only widen; a removed or
    // shortened label needs labelsChanged().
    m_labelWidth = std::max(m_labelWidth, fittedLabelWidth(textWidth(text)));
}

int ScheduleLayout::textWidth(const QString &text) const
{
    const QFont &font = m_settings->fonts[Orvalis::LabelFont];
    // The stored widths belong to one font, so a different font empties them before the lookup.
    if (font != m_widthsFont) {
        m_widths.clear();
        m_widthsFont = font;
    }
    auto found = m_widths.constFind(text);
    if (found == m_widths.cend())
        found = m_widths.insert(text, QFontMetrics(font).horizontalAdvance(text));
    return *found;
}

// ---- Measures -------------------------------------------------------------

void ScheduleLayout::measureHeader() const
{
    // Both heights are set together. A title font 17 pixels high gives 30, one of 24 gives 34.
    m_titleHeight = std::max(QFontMetrics(m_settings->fonts[Orvalis::TitleFont]).height() + 10, 30);
    m_rulerHeight = QFontMetrics(m_settings->fonts[Orvalis::RulerFont]).height() + 12;
}

int ScheduleLayout::titleHeight() const
{
    if (m_titleHeight < 0)
        measureHeader();
    return m_titleHeight;
}

int ScheduleLayout::rulerHeight() const
{
    if (m_rulerHeight < 0)
        measureHeader();
    return m_rulerHeight;
}

int ScheduleLayout::labelWidth() const
{
    if (m_labelWidth >= 0)
        return m_labelWidth;
    // Heading rows run across the whole width: their texts need no room here.
    const QFontMetrics header(m_settings->fonts[Orvalis::ColumnHeaderFont]);
    // Starting from the column header keeps it in view even when there are no rows.
    int widest = header.horizontalAdvance(m_settings->columnHeader);
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const ScheduleRow *row = m_model->row(r);
        if (!row->heading)
            widest = std::max(widest, textWidth(row->text));
    }
    m_labelWidth = fittedLabelWidth(widest);
    return m_labelWidth;
}

int ScheduleLayout::rowHeight() const
{
    // Never below 1, because rowAt(), rowsIn() and pages() divide by it.
    return std::max(1, m_settings->rowHeight);
}

int ScheduleLayout::rowCount() const
{
    return m_model->rowCount();
}

// ---- Time across ------------------------------------------------------------

double ScheduleLayout::pixelsPerMinute() const
{
    // Copies for other surfaces carry their own scale; fitting to their changed width would alter
    // it.
    if (m_fixedPpm > 0)
        return m_fixedPpm;
    const double minutes = double(std::max<qint64>(1, m_last - m_first));
    // One pixel is kept free for the end of the range. At width 1111 with labels of 150, 1440
    // minutes fit at 0.67 pixels each, so the minimum of 0.8 applies; at zoom 200 it is 1.33.
    const double fit = (m_width - labelWidth() - 1) / minutes;
    const double least = MinPixelsPerHour / 60.0;
    return std::max(fit * std::max(1, m_settings->zoom) / 100.0, least);
}

double ScheduleLayout::rangeWidth() const
{
    return double(minutes()) * pixelsPerMinute();
}

double ScheduleLayout::xAt(qint64 minute) const
{
    // The x of the first minute. With labels of 150, a scroll of 50 and 2 pixels a minute, the
    // 30th minute after it lies at 100 + 60 = 160. exactMinuteAt() must use the same origin to
    // stay the inverse.
    const double origin = labelWidth() - m_scrollX;
    return origin + double(minute - m_first) * pixelsPerMinute();
}

double ScheduleLayout::exactMinuteAt(double x) const
{
    const double origin = labelWidth() - m_scrollX;
    return double(m_first) + (x - origin) / pixelsPerMinute();
}

qint64 ScheduleLayout::minuteAt(double x) const
{
    // A tiny tolerance keeps x = xAt(m) on m despite rounding in the division.
    return qint64(std::floor(exactMinuteAt(x) + 1e-9));
}

// ---- Rows down ----------------------------------------------------------------

int ScheduleLayout::rowsTop() const
{
    // With a header of 60 and a scroll of 40, row 0 starts at -40 in the viewport and at 20 on a
    // surface that holds its own header.
    return (m_headerAbove ? 0 : headerHeight()) - m_scrollY;
}

QRect ScheduleLayout::rowRect(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const int left = labelWidth();
    return QRect(left, rowsTop() + row * rowHeight(), m_width - left, rowHeight());
}

int ScheduleLayout::rowAt(int y) const
{
    const int top = rowsTop();
    // Needed before the division, which rounds towards zero: 5 pixels above the rows would
    // otherwise count as row 0.
    if (y < top)
        return -1;
    const int row = (y - top) / rowHeight();
    return row < rowCount() ? row : -1;
}

std::pair<int, int> ScheduleLayout::rowsIn(int top, int bottom) const
{
    const int rowsStart = rowsTop();
    const int h = rowHeight();
    // The band excludes bottom, hence the - 1: with rows of 20 from y = 0, [20, 40) is row 1
    // alone. A band above the rows gives {0, -1}; with 5 rows, [200, 220) gives {10, 4}.
    const int first = top <= rowsStart ? 0 : (top - rowsStart) / h;
    const int last =
        bottom <= rowsStart ? -1 : std::min(rowCount() - 1, (bottom - 1 - rowsStart) / h);
    return {first, last};
}

QRect ScheduleLayout::rowBand(int first, int last) const
{
    if (first < 0 && last < 0)
        return {};
    // Puts the smaller row first, or the existing one when first is -1: (7, 3) becomes 3 to 7, and
    // (-1, 5) becomes (5, -1), then 5 to 5 below.
    if (first < 0 || (last >= 0 && last < first))
        std::swap(first, last);
    if (last < 0)
        last = first;
    const int h = rowHeight();
    return QRect(0, rowsTop() + first * h, m_width, (last - first + 1) * h);
}

QRectF ScheduleLayout::barRect(int row, qint64 start, qint64 end,
                               const BarDefinition &definition) const
{
    const QRect r = rowRect(row);
    if (r.isEmpty())
        return {};
    // A definition of 30 in a row of 20 is cut to 18 and starts a pixel below the row's top; one
    // of 11 starts 4.5 below.
    const double height = std::min(definition.height, r.height() - 2);
    const double top = r.top() + (r.height() - height) / 2.0;
    const double left = xAt(start);
    // Not cut to the shown range, so a bar may begin left of the bar area or end beyond it.
    return QRectF(left, top, xAt(end) - left, height);
}

ScheduleLayout::Geometry ScheduleLayout::geometry() const
{
    Geometry g;
    g.first = m_first;
    g.last = m_last;
    g.width = m_width;
    g.rowsHeight = m_rowsHeight;
    g.scrollX = m_scrollX;
    g.scrollY = m_scrollY;
    g.headerAbove = m_headerAbove;
    g.onScreen = m_onScreen;
    // Derived measures are included as well, so a change of font, zoom or labels that moves
    // something makes the geometries differ.
    g.pixelsPerMinute = pixelsPerMinute();
    g.labelWidth = labelWidth();
    g.rowHeight = rowHeight();
    g.rowCount = rowCount();
    g.headerHeight = headerHeight();
    return g;
}

// ---- Parts of the surface -------------------------------------------------------

QRect ScheduleLayout::surface() const
{
    return QRect(0, titleRect().top(), m_width, headerHeight() + m_rowsHeight);
}

QRect ScheduleLayout::titleRect() const
{
    // With a title of 34 and a ruler of 26 above the viewport, the title starts at -60, the ruler
    // at -26 and the rows at 0.
    return QRect(0, m_headerAbove ? -headerHeight() : 0, m_width, titleHeight());
}

QRect ScheduleLayout::rulerRect() const
{
    // QRect::bottom() is the last line inside, so + 1 makes the parts touch without overlapping.
    return QRect(0, titleRect().bottom() + 1, m_width, rulerHeight());
}

QRect ScheduleLayout::rulerScaleRect() const
{
    return rulerRect().adjusted(labelWidth(), 0, 0, 0);
}

QRect ScheduleLayout::rowsArea() const
{
    // A fixed window that does not scroll; rowRect() gives rows that move through it.
    return QRect(0, rulerRect().bottom() + 1, m_width, m_rowsHeight);
}

QRect ScheduleLayout::labelColumn() const
{
    QRect column = rowsArea();
    column.setWidth(labelWidth());
    return column;
}

QRect ScheduleLayout::barArea() const
{
    return rowsArea().adjusted(labelWidth(), 0, 0, 0);
}

QPoint ScheduleLayout::autoScrollVelocity(QPoint point) const
{
    const QRect area = barArea();
    if (area.isEmpty())
        return {};
    // Negative values scroll left or up, positive ones right or down.
    return QPoint(edgeSpeed(point.x() - area.left(), area.right() - point.x()),
                  edgeSpeed(point.y() - area.top(), area.bottom() - point.y()));
}

// ---- Scroll bars ----------------------------------------------------------------

ScheduleLayout::ScrollRanges ScheduleLayout::scrollRanges() const
{
    const QRect area = barArea();
    // The + 1 matches the pixel kept free in pixelsPerMinute(), so a fitted range needs no
    // scrolling: 600 minutes at 1.6 give 961, just the bar area of a width of 1111 with labels of
    // 150.
    const int contentWidth = int(std::ceil(rangeWidth())) + 1;
    ScrollRanges r;
    r.horizontalMaximum = std::max(0, contentWidth - area.width());
    r.horizontalPage = std::max(1, area.width());
    r.horizontalStep = HorizontalScrollStep;
    r.verticalMaximum = std::max(0, rowCount() * rowHeight() - area.height());
    r.verticalPage = std::max(1, area.height());
    r.verticalStep = rowHeight();
    return r;
}

// ---- Other surfaces ---------------------------------------------------------------

ScheduleLayout ScheduleLayout::wholeSchedule() const
{
    // Taken before the copy gets its new width, so the picture keeps the view's scale.
    const double ppm = pixelsPerMinute();
    const int width = labelWidth() + int(std::ceil(rangeWidth())) + 1;
    headerHeight(); // measured once, for every copy
    ScheduleLayout whole = *this;
    whole.m_fixedPpm = ppm;
    whole.m_width = width;
    whole.m_rowsHeight = rowCount() * rowHeight();
    whole.m_scrollX = 0;
    whole.m_scrollY = 0;
    whole.m_headerAbove = false;
    whole.m_onScreen = false;
    return whole;
}

ScheduleLayout::Pages ScheduleLayout::pages(QSizeF page, int scalePercent, int footerHeight) const
{
    Pages p;
    p.page = page;
    p.footerHeight = footerHeight;
    // At least 60 pixels of time, even if the labels fill the page.
    const double band = std::max(60.0, page.width() - labelWidth());
    const int percent = scalePercent <= 0 ? 100 : std::clamp(scalePercent, 10, 2000);
    const double width = band * percent / 100.0;
    p.pixelsPerMinute = width / double(std::max<qint64>(1, minutes()));
    p.bandWidth = band;
    // The small allowance keeps a rounding error at exactly 200 percent from adding an empty third
    // page. A band of 550 at 250 percent is 1375 wide and takes 3 columns.
    p.columns = std::max(1, int(std::ceil(width / band - 1e-6)));
    const double rowSpace = page.height() - headerHeight() - footerHeight;
    // Rows are not split between pages. At least one is placed even if header and footer leave no
    // room, which also keeps the next division valid.
    p.rowsPerPage = std::max(1, int(rowSpace / rowHeight()));
    // Rounds up: 45 rows at 20 a page take 3 bands, and no rows still take one.
    p.rowBands = std::max(1, (rowCount() + p.rowsPerPage - 1) / p.rowsPerPage);
    return p;
}

ScheduleLayout ScheduleLayout::page(const Pages &pages, int column, int band) const
{
    ScheduleLayout page = wholeSchedule();
    // Band 2 at 20 rows a page starts at row 40, and of 45 rows the last 5 remain.
    const int firstRow = band * pages.rowsPerPage;
    const int rowsHere = std::min(pages.rowsPerPage, rowCount() - firstRow);
    const int pageWidth = int(pages.page.width());
    page.m_fixedPpm = pages.pixelsPerMinute;
    page.m_scrollX = column * pages.bandWidth;
    // Shifts the rows so that the band's first one lies directly below the ruler.
    page.m_scrollY = firstRow * rowHeight();
    page.m_rowsHeight = rowsHere * rowHeight();
    // The last page across ends with the range.
    const double rangeRight = page.xAt(m_last);
    // xAt() must already see this page's scale and scroll. In column 2 of a range 1375 wide, with
    // bands of 550 and labels of 150, the range ends at 425 and the width is 426; earlier columns
    // keep the full page width.
    page.m_width = std::min(pageWidth, int(std::ceil(std::min<double>(pageWidth, rangeRight))) + 1);
    return page;
}
