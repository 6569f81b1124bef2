// Printing and saving the whole schedule as a picture.

#include "orvalis.h"
#include "orvalis_p.h"

#include "scheduleprinter.h"

#include <QImageWriter>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

namespace {
// Gives null when the system names no default printer; PrintView turns that into an error text.
std::unique_ptr<QPrinter> defaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return {};
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}
} // namespace

bool Orvalis::PrintView()
{
    // A printer source set by the program takes the place of the default printer. It too may give
    // null, which counts as no printer.
    const std::unique_ptr<QPrinter> printer =
        d->printerSource ? d->printerSource() : defaultPrinter();
    if (!printer) {
        d->lastOutputError = QStringLiteral("No printer is installed.");
        return false;
    }
    // Landscape is set only on this path: a caller that hands its own printer to printViewTo keeps
    // the orientation it chose.
    printer->setPageOrientation(QPageLayout::Landscape);
    return printViewTo(*printer);
}

void Orvalis::setPrinterSource(PrinterSource source)
{
    d->printerSource = std::move(source);
}

bool Orvalis::printViewTo(QPrinter &printer)
{
    // Cleared first, so that the text of an earlier failure does not outlast a success.
    d->lastOutputError.clear();
    // Pages are painted in 96-dpi pixels, scaled to the printer: the fonts
    // must be sized in those pixels, not in the printer's points.
    const ViewSettings pageSettings = d->settings.withScreenPixelFonts();
    // d->painter is bound to the view's own settings, so the pages get a painter of their own on
    // pageSettings. Both are locals that must live until print() returns.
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

// A limit of 0 or less leaves that side free. The picture is only ever shrunk to the limits, never
// enlarged.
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
        // A free side takes the picture's own length and so does not bind. A picture of 4000 x
        // 1000 with maxWidth 2000 and maxHeight 0 gets the limit 2000 x 1000 and comes out as 2000
        // x 500.
        const QSize limit(maxWidth > 0 ? maxWidth : image.width(),
                          maxHeight > 0 ? maxHeight : image.height());
        image = image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // The format is named outright, so the file is a JPEG whatever its name ends in.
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

// Paints the whole schedule, not just the part in view. A null image means that a side is too long
// or that the memory could not be had; SaveImage reports both with the same text.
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
