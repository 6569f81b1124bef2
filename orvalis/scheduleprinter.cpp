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
                                 const ViewFrame &frame, int day)
    : m_painter(painter)
    , m_settings(settings)
    , m_frame(frame)
    , m_day(day)
{
}

QSizeF SchedulePrinter::printableSize(const QPrinter &printer)
{
    const QRectF device = printer.pageRect(QPrinter::DevicePixel);
    const double factor = ScreenDpi / std::max(1, printer.resolution());
    return device.size() * factor;
}

SchedulePrinter::Layout SchedulePrinter::layout(QSizeF page, int scalePercent) const
{
    Layout l;
    l.page = page;
    const QFontMetrics footer(m_settings.fonts[Orvalis::FooterFont]);
    l.footerHeight = footer.height() + 8;
    const double band = std::max(60.0, page.width() - m_frame.labelWidth);
    const int percent = scalePercent <= 0 ? 100 : std::clamp(scalePercent, 10, 2000);
    const double rangeWidth = band * percent / 100.0;
    const qint64 minutes = std::max<qint64>(1, m_frame.scale.minutes());
    l.pixelsPerMinute = rangeWidth / double(minutes);
    l.bandWidth = band;
    l.columns = std::max(1, int(std::ceil(rangeWidth / band - 1e-6)));
    const int rowHeight = m_frame.rows.rowHeight();
    const double rowSpace = page.height() - m_frame.headerHeight() - l.footerHeight;
    l.rowsPerPage = std::max(1, int(rowSpace / rowHeight));
    const int rows = m_frame.rows.count();
    l.rowBands = std::max(1, (rows + l.rowsPerPage - 1) / l.rowsPerPage);
    return l;
}

bool SchedulePrinter::print(QPrinter &printer, int scalePercent, QString *error) const
{
    const Layout l = layout(printableSize(printer), scalePercent);
    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = QStringLiteral("The printer could not be started.");
        return false;
    }
    const double factor = printer.resolution() / ScreenDpi;
    int number = 0;
    for (int band = 0; band < l.rowBands; ++band) {
        for (int column = 0; column < l.columns; ++column) {
            if (number > 0 && !printer.newPage()) {
                *error = QStringLiteral("The printer did not take the next page.");
                return false;
            }
            ++number;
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

void SchedulePrinter::paintPage(QPainter &painter, const Layout &l, int column, int band,
                                int pageNumber) const
{
    const int rowHeight = m_frame.rows.rowHeight();
    const int firstRow = band * l.rowsPerPage;
    const int rowsHere = std::min(l.rowsPerPage, m_frame.rows.count() - firstRow);
    const int pageWidth = int(l.page.width());

    ViewFrame frame = m_frame;
    frame.surface = QRect(0, 0, pageWidth, m_frame.headerHeight() + rowsHere * rowHeight);
    frame.scale = TimeScale(m_frame.scale.firstMinute(), m_frame.scale.lastMinute(),
                            l.pixelsPerMinute, m_frame.labelWidth - column * l.bandWidth);
    const double rangeRight = frame.scale.xAt(frame.scale.lastMinute());
    const int right = int(std::ceil(std::min<double>(pageWidth, rangeRight))) + 1;
    frame.surface.setWidth(std::min(pageWidth, right));
    frame.rows =
        RowGeometry(m_frame.rows.count(), rowHeight, m_frame.headerHeight() - firstRow * rowHeight,
                    m_frame.labelWidth, frame.surface.width() - m_frame.labelWidth);

    const QRect rowsRect(0, m_frame.headerHeight(), frame.surface.width(), rowsHere * rowHeight);
    painter.fillRect(frame.surface, m_settings.background);
    m_painter.paintRows(painter, frame, rowsRect, {});
    m_painter.paintLabels(painter, frame, rowsRect);
    m_painter.paintTitle(painter, frame, m_day);
    m_painter.paintRuler(painter, frame);
    painter.setPen(m_settings.hourColour);
    painter.drawRect(QRect(0, 0, frame.surface.width() - 1, frame.surface.height() - 1));

    const QRect footer(0, int(l.page.height()) - l.footerHeight + 4, pageWidth, l.footerHeight - 4);
    painter.setFont(m_settings.fonts[Orvalis::FooterFont]);
    painter.setPen(m_settings.textColour);
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter,
                     m_settings.reportText + QStringLiteral(": ") + m_settings.title +
                         QStringLiteral(", ") + m_settings.dateText(m_day));
    painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                     m_settings.pageText + QLatin1Char(' ') + QString::number(pageNumber));
}
