#pragma once

#include "schedulelayout.h"

#include <QSizeF>
#include <QString>

class QPainter;
class QPrinter;
class SchedulePainter;
class ViewSettings;

// Prints the whole schedule on the pages its layout spreads it over. Every
// page repeats the title, the time ruler and the label column, and ends with
// a footer that names the report and numbers the page.
class SchedulePrinter
{
public:
    // whole: the layout of the whole schedule; day: the shown day, for the footer.
    SchedulePrinter(const SchedulePainter &painter, const ViewSettings &settings,
                    const ScheduleLayout &whole, int day);

    // scalePercent: as PrintSettingA.
    ScheduleLayout::Pages pages(QSizeF page, int scalePercent) const;
    static QSizeF printableSize(const QPrinter &printer); // in 96-dpi pixels
    bool print(QPrinter &printer, int scalePercent, QString *error) const;

private:
    void paintPage(QPainter &painter, const ScheduleLayout::Pages &pages, int column, int band,
                   int pageNumber) const;

    const SchedulePainter &m_painter;
    const ViewSettings &m_settings;
    ScheduleLayout m_whole;
    int m_day;
};
