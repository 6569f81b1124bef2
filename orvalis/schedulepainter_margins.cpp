// Around the bar area: the row labels, the title and the time ruler.

#include "schedulepainter.h"
#include "schedulepainter_p.h"

#include "bardefinitions.h"
#include "schedulelayout.h"
#include "schedulemodel.h"
#include "viewsettings.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace SchedulePaint;

// Works out which rows the repaint touches and hands them to paintLabelsOf, which does the
// drawing. A dirty rectangle that misses the rows area ends it here.
void SchedulePainter::paintLabels(QPainter &painter, const ScheduleLayout &layout,
                                  const QRect &dirty) const
{
    const QRect area = layout.rowsArea() & dirty;
    if (area.isEmpty())
        return;
    // QRect::bottom() is the last pixel inside, so the one added turns it into the exclusive end
    // of the span.
    const auto [first, last] = layout.rowsIn(area.top(), area.bottom() + 1);
    paintLabelsOf(painter, layout, area, first, last);
}

// Fills the label column first and then draws each row over it, so the fill must stay ahead of the
// loop. The clip is the whole area and not just the column, because a heading's text runs on over
// the bars.
void SchedulePainter::paintLabelsOf(QPainter &painter, const ScheduleLayout &layout,
                                    const QRect &area, int first, int last) const
{
    const QRect column = layout.labelColumn();
    const int labelWidth = column.width();

    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(column & area, m_settings.labelBackground);
    for (int r = first; r <= last; ++r) {
        if (m_model.row(r)->heading)
            paintHeadingLabel(painter, layout, r, labelWidth);
        else
            paintRowLabel(painter, layout, r, labelWidth);
    }
    // Each ordinary row draws its own piece of the column's right edge. Below the last row nothing
    // has drawn it yet, so the line is carried on to the end of the area, or over its full height
    // when the range holds no rows.
    const int rowsBottom = layout.rowRect(last).bottom();
    if (last < first || rowsBottom < area.bottom()) {
        axisLine(painter, QPoint(labelWidth - 1, last < first ? area.top() : rowsBottom + 1),
                 QPoint(labelWidth - 1, area.bottom()), m_settings.hourColour);
    }
    painter.restore();
}

void SchedulePainter::paintHeadingLabel(QPainter &painter, const ScheduleLayout &layout, int r,
                                        int labelWidth) const
{
    // A heading runs across the whole width, over label and bar area.
    const ScheduleRow *row = m_model.row(r);
    const QRect band = layout.rowBand(r, r);
    // Only the label column's part of the band is filled here, while the text below spans the
    // whole band. Whatever paints the rest of the band has to do so before this, or it would cover
    // the text.
    painter.fillRect(QRect(0, band.top(), labelWidth, band.height()),
                     BarDefinitions::colour(row->colourA));
    int x = 6;
    const QPixmap &fin = m_settings.pictures[Orvalis::HeadingPicture];
    if (!fin.isNull()) {
        // The picture is a square with one pixel free above and below. In a band 20 high it is 18
        // wide, and the text then starts at 6 + 18 + 4 = 28; without a picture it starts at 6.
        const int side = band.height() - 2;
        painter.drawPixmap(QRect(x, band.top() + 1, side, side), fin);
        x += side + 4;
    }
    const QRect textRect = band.adjusted(x, 0, -4, 0);
    // The room measured is what the picture has left, so a heading with a picture may get a
    // smaller font than the same text without one.
    painter.setFont(fittedHeadingFont(row->text, textRect.size()));
    painter.setPen(BarDefinitions::colour(row->colourB));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row->text);
}

// Draws the row's lines and then its text, cut with an ellipsis where it is too wide. On screen
// the text comes laid out from cachedLabel; elsewhere it is elided and drawn afresh.
void SchedulePainter::paintRowLabel(QPainter &painter, const ScheduleLayout &layout, int r,
                                    int labelWidth) const
{
    const ScheduleRow *row = m_model.row(r);
    const QRect rowRect = layout.rowRect(r);
    const QRect cell(0, rowRect.top(), labelWidth, rowRect.height());
    axisLine(painter, cell.bottomLeft(), cell.bottomRight(), m_settings.gridColour);
    // The column's edge stops at heading rows, whose text runs across it.
    axisLine(painter, QPoint(labelWidth - 1, cell.top()), QPoint(labelWidth - 1, cell.bottom()),
             m_settings.hourColour);
    const QFont &labelFont = m_settings.fonts[Orvalis::LabelFont];
    painter.setFont(labelFont);
    painter.setPen(m_settings.textColour);
    const QRect textRect = cell.adjusted(8, 0, -4, 0);
    if (layout.onScreen()) {
        // The reference points into the label cache and holds only until the next cachedLabel
        // call, which may replace or clear entries; it is used up at once here.
        const QStaticText &label = cachedLabel(row->text, textRect.width(), labelFont);
        // Static text is placed by its top left corner, so the vertical centring is done by hand
        // and rounded to a whole offset: a label 15 high in a cell of 20 gives 2.5, drawn 3 down.
        painter.drawStaticText(
            QPointF(textRect.left(),
                    textRect.top() + std::round((textRect.height() - label.size().height()) / 2)),
            label);
    } else {
        const QFontMetrics labelMetrics(labelFont);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         labelMetrics.elidedText(row->text, Qt::ElideRight, textRect.width()));
    }
}

QFont SchedulePainter::fittedHeadingFont(const QString &text, QSize room) const
{
    // The heading font as set, made smaller where the row is too low or the
    // surface too narrow for the whole text.
    QFont font = m_settings.fonts[Orvalis::HeadingFont];
    QFontMetricsF metrics(font);
    const double height = metrics.height();
    const double width = metrics.horizontalAdvance(text);
    // The tightest of the two directions decides. Text 300 wide and 24 high in a room of 200 by 18
    // gives min(1, 0.75, 0.67), so a 20 pixel font starts at 13. The floors of 1.0 keep an empty
    // text from dividing by zero.
    const double scale =
        std::min({1.0, room.height() / std::max(1.0, height), room.width() / std::max(1.0, width)});
    if (scale >= 1.0)
        return font;
    // A font set in points reports a pixel size of -1; its size is then estimated from its height.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : metrics.height() * 0.8;
    int size = std::max(6, int(std::floor(pixels * scale)));
    // Six pixels is the floor: at that size the font is returned whether or not the text fits, and
    // the caller's clip cuts the rest.
    font.setPixelSize(size);
    // Font heights do not scale exactly with the size: step down until it fits.
    while (size > 6) {
        const QFontMetricsF fitted(font);
        if (fitted.height() <= room.height() && fitted.horizontalAdvance(text) <= room.width())
            break;
        font.setPixelSize(--size);
    }
    return font;
}

// Keeps one laid out label per full text, together with the width it was elided for. A request at
// another width replaces the entry, and a change of font empties the cache, since the font is not
// part of the key.
const QStaticText &SchedulePainter::cachedLabel(const QString &text, int width,
                                                const QFont &font) const
{
    if (!(font == m_labelFont)) {
        m_labelFont = font;
        m_labels.clear();
    }
    auto it = m_labels.find(text);
    if (it != m_labels.end() && it->first == width)
        return it->second;
    if (m_labels.size() > 4000)
        m_labels.clear();
    QStaticText label(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
    // Without this, Qt would guess the format, and a label that looks like markup would be drawn
    // as rich text.
    label.setTextFormat(Qt::PlainText);
    label.prepare(QTransform(), font);
    return m_labels.insert(text, {width, label})->second;
}

void SchedulePainter::paintHeader(QPainter &painter, const ScheduleLayout &layout) const
{
    paintTitle(painter, layout);
    paintRuler(painter, layout);
}

void SchedulePainter::paintTitle(QPainter &painter, const ScheduleLayout &layout) const
{
    const QRect title = layout.titleRect();
    painter.save();
    painter.setClipRect(title);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient g(title.topLeft(), title.bottomLeft());
    g.setColorAt(0, m_settings.headerBackground.lighter(106));
    g.setColorAt(1, m_settings.headerBackground);
    painter.fillRect(title, g);

    int x = 8;
    const int side = std::min(24, title.height() - 4);
    // Shares x with the code around it: each picture drawn moves x on by its side and a gap of 6,
    // while a null one takes no room. The calls must therefore stay in left to right order.
    const auto drawPicture = [&](const QPixmap &picture) {
        if (picture.isNull())
            return;
        painter.drawPixmap(QRect(x, title.top() + (title.height() - side) / 2, side, side),
                           picture);
        x += side + 6;
    };
    drawPicture(m_settings.pictures[Orvalis::TitleLeadPicture]);
    painter.setFont(m_settings.fonts[Orvalis::TitleFont]);
    painter.setPen(m_settings.textColour);
    const QFontMetrics titleMetrics(painter.font());
    painter.drawText(QRect(x, title.top(), title.width() - x, title.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_settings.title);
    // Moves past the title's text so that the trailing picture follows it directly; the date then
    // gets what is left, aligned right.
    x += titleMetrics.horizontalAdvance(m_settings.title) + 8;
    drawPicture(m_settings.pictures[Orvalis::TitleTrailPicture]);
    painter.drawText(title.adjusted(x, 0, -10, 0),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_settings.dateText(m_day));
    painter.restore();
}

void SchedulePainter::paintRuler(QPainter &painter, const ScheduleLayout &layout) const
{
    const QRect ruler = layout.rulerRect();
    const int labelWidth = layout.labelWidth();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(ruler, m_settings.labelBackground);
    painter.setPen(m_settings.hourColour);
    painter.drawLine(ruler.left(), ruler.bottom(), ruler.right(), ruler.bottom());

    // The column header over the labels.
    painter.setFont(m_settings.fonts[Orvalis::ColumnHeaderFont]);
    painter.setPen(m_settings.textColour);
    // The same insets as the row labels, 8 on the left and 4 on the right, so the header lines up
    // with them.
    painter.drawText(QRect(8, ruler.top(), labelWidth - 12, ruler.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_settings.columnHeader);
    painter.setPen(m_settings.hourColour);
    painter.drawLine(labelWidth - 1, ruler.top(), labelWidth - 1, ruler.bottom());

    const QRect scaleRect = layout.rulerScaleRect();
    // Set only now, because the column header and its edge lie outside the scale.
    painter.setClipRect(scaleRect);
    // An hour of margin on both sides, held within the layout's own range; ticks beyond the scale
    // are clipped.
    const qint64 from = std::max(layout.firstMinute(), layout.minuteAt(scaleRect.left()) - 60);
    const qint64 to = std::min(layout.lastMinute(), layout.minuteAt(scaleRect.right()) + 60);
    // Minutes between ticks: 4 per hour gives 15. The clamp also rules out a division by zero.
    const int step = 60 / std::clamp(m_settings.ticksPerHour, 1, 12);
    painter.setFont(m_settings.fonts[Orvalis::RulerFont]);
    const int bottom = ruler.bottom();
    // Rounds down to a multiple of step, also below zero, where % alone gives a negative rest:
    // from -20 with step 15 becomes -30.
    const qint64 firstTick = from - (from % step + step) % step;
    for (qint64 m = firstTick; m <= to; m += step) {
        if (m < layout.firstMinute())
            continue;
        // Floor and not a plain cast, which would round towards zero left of the origin.
        // rulerLabels rounds the same way, so labels centre on their ticks.
        const int x = int(std::floor(layout.xAt(m)));
        const bool hour = m % 60 == 0;
        painter.setPen(hour ? m_settings.textColour : m_settings.hourColour);
        painter.drawLine(x, bottom - (hour ? 8 : 4), x, bottom);
    }
    painter.setPen(m_settings.textColour);
    for (const RulerLabel &label : rulerLabels(layout))
        painter.drawText(label.rect, Qt::AlignCenter, label.text);
    painter.restore();
}

// Collects a label for each hour in view, then keeps those that do not crowd one another, and
// returns them from left to right.
QList<SchedulePainter::RulerLabel> SchedulePainter::rulerLabels(const ScheduleLayout &layout) const
{
    const QRect ruler = layout.rulerRect();
    const QRect scaleRect = layout.rulerScaleRect();
    const QFontMetrics metrics(m_settings.fonts[Orvalis::RulerFont]);
    // From the hour the left edge is in to the one the right edge is in: an
    // earlier hour held at the left end would name a time out of view.
    const qint64 from = std::max(layout.firstMinute(), layout.minuteAt(scaleRect.left()));
    const qint64 to = std::min(layout.lastMinute(), layout.minuteAt(scaleRect.right()));
    struct Candidate
    {
        RulerLabel label;
        bool held; // kept at an end of the ruler, away from its tick
    };
    QList<Candidate> candidates;
    // Starts at the full hour at or before the left edge: 500 becomes 480.
    for (qint64 m = from - (from % 60 + 60) % 60; m <= to; m += 60) {
        if (m < layout.firstMinute())
            continue;
        const int x = int(std::floor(layout.xAt(m)));
        const QString text = m_settings.hourText(ScheduleTime::minuteOfDay(m) / 60);
        const int w = metrics.horizontalAdvance(text) + 2;
        const int centred = x - w / 2;
        // Centred on its tick, but kept whole at both ends of the ruler.
        const int left = std::clamp(centred, scaleRect.left() + 2,
                                    std::max(scaleRect.left() + 2, scaleRect.right() - w - 1));
        // Ends just above the hour ticks: in a ruler 30 high the label takes rows 2 to 19, and the
        // tick starts at 21.
        const QRect rect(left, ruler.top() + 2, w, ruler.height() - 12);
        // Fails when the scale is too narrow for the whole label, which is then left out.
        if (rect.left() >= scaleRect.left() && rect.right() <= scaleRect.right())
            candidates.append({{rect, text}, left != centred});
    }
    // Labels at their ticks first, then the held ones where room is left.
    QList<RulerLabel> shown;
    const auto touchesShown = [&shown](const QRect &rect) {
        // Widened by a pixel on each side, so that at least one empty column stays between labels.
        // With hours 20 apart and labels 30 wide, every second one is shown.
        const QRect withGap = rect.adjusted(-1, 0, 1, 0);
        return std::any_of(shown.cbegin(), shown.cend(),
                           [&](const RulerLabel &other) { return other.rect.intersects(withGap); });
    };
    for (const bool held : {false, true}) {
        for (const Candidate &candidate : candidates) {
            if (candidate.held == held && !touchesShown(candidate.label.rect))
                shown.append(candidate.label);
        }
    }
    // The held labels were appended last, even the one at the left end, so the order has to be
    // restored.
    std::sort(shown.begin(), shown.end(), [](const RulerLabel &a, const RulerLabel &b) {
        return a.rect.left() < b.rect.left();
    });
    return shown;
}
