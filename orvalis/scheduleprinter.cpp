/*
 * Spreads a schedule layout over printer pages and paints them one by one. All measuring and
 * painting is done in 96-dpi pixels: the printable area is converted to them, the layout is
 * divided by that size, and the painter is scaled back to the printer's resolution for each page.
 * The rows, labels and header come from the shared painter, while the frame and footer are added
 * here.
 */
#include "scheduleprinter.h"

#include "schedulepainter.h"
#include "viewsettings.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double ScreenDpi = 96.0;
}

SchedulePrinter::SchedulePrinter(const SchedulePainter &painter, const ViewSettings &settings,
                                 const ScheduleLayout &whole, int day)
    : m_painter(painter)
    , m_settings(settings)
    , m_whole(whole)
    , m_day(day)
{
}

// At 600 dpi, 4800 device pixels become 768. The lower bound of 1 keeps a resolution of 0 from
// dividing by zero.
QSizeF SchedulePrinter::printableSize(const QPrinter &printer)
{
    const QRectF device = printer.pageRect(QPrinter::DevicePixel);
    const double factor = ScreenDpi / std::max(1, printer.resolution());
    return device.size() * factor;
}

ScheduleLayout::Pages SchedulePrinter::pages(QSizeF page, int scalePercent) const
{
    const QFontMetrics footer(m_settings.fonts[Orvalis::FooterFont]);
    // Of the 8 extra pixels, paintPage() leaves 4 empty above the footer.
    return m_whole.pages(page, scalePercent, footer.height() + 8);
}

bool SchedulePrinter::print(QPrinter &printer, int scalePercent, QString *error) const
{
    const ScheduleLayout::Pages l = pages(printableSize(printer), scalePercent);
    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = QStringLiteral("The printer could not be started.");
        return false;
    }
    const double factor = printer.resolution() / ScreenDpi;
    int number = 0;
    for (int band = 0; band < l.rowBands; ++band) {
        for (int column = 0; column < l.columns; ++column) {
            // begin() has already opened the first page, so a new one is asked for only between
            // pages.
            if (number > 0 && !printer.newPage()) {
                *error = QStringLiteral("The printer did not take the next page.");
                return false;
            }
            ++number;
            // Restored after each page, or the scale would multiply from page to page.
            painter.save();
            painter.scale(factor, factor);
            paintPage(painter, l, column, band, number);
            painter.restore();
        }
    }
    if (!painter.end()) {
        *error = QStringLiteral("The printout could not be finished.");
        return false;
    }
    return true;
}

void SchedulePrinter::paintPage(QPainter &painter, const ScheduleLayout::Pages &l, int column,
                                int band, int pageNumber) const
{
    const ScheduleLayout page = m_whole.page(l, column, band);
    const QRect surface = page.surface();
    const QRect rows = page.rowsArea();
    painter.fillRect(surface, m_settings.background);
    m_painter.paintRows(painter, page, rows, {});
    m_painter.paintLabels(painter, page, rows);
    m_painter.paintHeader(painter, page);
    painter.setPen(m_settings.hourColour);
    // One less each way, as drawRect() with a one-pixel pen reaches one pixel past the rectangle's
    // size.
    painter.drawRect(surface.adjusted(0, 0, -1, -1));
    const int pageWidth = int(l.page.width());

    // With a page 1000 high and a footer height of 26, this runs from 978 for 22 pixels, ending at
    // the page's edge.
    const QRect footer(0, int(l.page.height()) - l.footerHeight + 4, pageWidth, l.footerHeight - 4);
    painter.setFont(m_settings.fonts[Orvalis::FooterFont]);
    painter.setPen(m_settings.textColour);
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter,
                     m_settings.reportText + QStringLiteral(": ") + m_settings.title +
                         QStringLiteral(", ") + m_settings.dateText(m_day));
    painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                     m_settings.pageText + QLatin1Char(' ') + QString::number(pageNumber));
}
