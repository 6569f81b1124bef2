#pragma once

#include "viewframe.h"

#include <QSizeF>
#include <QString>

class QPainter;
class QPrinter;
class SchedulePainter;
class ViewSettings;

// Lays the whole schedule out on printed pages. Every page repeats the title,
// the time ruler and the label column, and ends with a footer that names the
// report and numbers the page. Pages run across the time range first, then
// down the rows.
class SchedulePrinter
{
public:
    struct Layout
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

    // frame describes the whole schedule (its scale's origin at the label
    // column, row 0 below the ruler); day is the shown day for the title.
    SchedulePrinter(const SchedulePainter &painter, const ViewSettings &settings,
                    const ViewFrame &frame, int day);

    // scalePercent: the time range's width in percent of a page's width
    // beside the label column; 0 or less counts as 100.
    Layout layout(QSizeF page, int scalePercent) const;
    static QSizeF printableSize(const QPrinter &printer); // in 96-dpi pixels
    bool print(QPrinter &printer, int scalePercent, QString *error) const;

private:
    void paintPage(QPainter &painter, const Layout &layout, int column, int band,
                   int pageNumber) const;

    const SchedulePainter &m_painter;
    const ViewSettings &m_settings;
    ViewFrame m_frame;
    int m_day;
};
