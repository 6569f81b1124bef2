// Bars: their bodies, fills and captions.

#include "schedulepainter.h"
#include "schedulepainter_p.h"

#include "bardefinitions.h"
#include "schedulemodel.h"
#include "viewsettings.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace SchedulePaint;

const QBrush &SchedulePainter::fillBrush(const QColor &fill, int gradient) const
{
    const quint64 key = quint64(fill.rgb()) << 32 | quint32(gradient);
    auto it = m_brushes.find(key);
    if (it != m_brushes.end())
        return *it;
    if (m_brushes.size() > 256)
        m_brushes.clear();
    QBrush brush(fill);
    if (gradient != 0) {
        // Negative gradients darken downwards; the middle keeps the fill.
        QLinearGradient g(0, 0, 0, 1);
        g.setCoordinateMode(QGradient::ObjectMode);
        g.setColorAt(0, BarDefinitions::shade(fill, -gradient / 2));
        g.setColorAt(0.5, fill);
        g.setColorAt(1, BarDefinitions::shade(fill, gradient / 2));
        brush = QBrush(g);
    }
    return *m_brushes.insert(key, brush);
}

void SchedulePainter::paintBar(QPainter &painter, const QRectF &rect, const QRect &area,
                               const TimeBar &bar, const BarDefinition &definition, bool hot,
                               bool onScreen) const
{
    const qint32 a = definition.setting('A');
    QColor fill = BarDefinitions::colour(a < 0 ? m_settings.barColour : quint32(a));
    if (bar.settingA == 1)
        fill = shaded(fill, definition.setting('H'));
    if (hot)
        fill = shaded(fill, definition.setting('F'));

    const int border = std::clamp(definition.setting('B'), 0, 8);
    const QColor edge = shaded(fill, definition.setting('C'));
    const int gradient = definition.setting('E');
    const bool hasCaption = !bar.text.isEmpty() && rect.width() >= definition.setting('G');
    const QRectF textRect =
        rect.adjusted(border + std::max(0, definition.setting('D')), 0, -border - 1, 0);
    const int shadowSteps = definition.setting('I');
    const QColor captionColour = BarDefinitions::colour(quint32(definition.setting('J')));
    const QColor shadow = shadowSteps != 0 ? shaded(fill, shadowSteps) : QColor();
    if (!onScreen) {
        paintBody(painter, rect, fill, edge, border, gradient, definition.radius);
    } else {
        // On screen bars of one look and size share one picture of their
        // body: a blit instead of an antialiased path each time.
        const QRect aligned(
            QPoint(nearestPixel(rect.left()), nearestPixel(rect.top())),
            QPoint(nearestPixel(rect.right()) - 1, nearestPixel(rect.bottom()) - 1));
        if (aligned.width() <= 0 || aligned.height() <= 0) {
            // No body; the caption below still shows as it always did.
        } else {
            const double ratio = pixelRatio(painter);
            const QPixmap &body =
                bodyPicture(aligned.size(), fill, edge, border, gradient, definition.radius, ratio);
            if (hasCaption && textRect.width() > 0 && ratio == 1.0 && s_pictureCaching) {
                BarLook look;
                look.fill = fill.rgb();
                look.edge = edge.rgb();
                look.caption = captionColour.rgb();
                look.shadow = shadow.isValid() ? shadow.rgb() : 0;
                look.hasShadow = shadow.isValid();
                look.border = border;
                look.gradient = gradient;
                look.radius = definition.radius;
                if (paintBarPicture(painter, area, aligned, body, textRect, bar.text, look))
                    return;
            }
            painter.drawPixmap(aligned.topLeft(), body);
        }
    }

    if (!hasCaption || textRect.width() <= 0)
        return;
    paintCaption(painter, textRect, area, bar, captionColour, shadow, onScreen);
}

QPoint SchedulePainter::captionOrigin(const QRectF &textRect) const
{
    const double top = textRect.top() + (textRect.height() - m_captionMetrics.height()) / 2;
    // Whole pixels: glyphs at fractional places would each be rendered anew.
    return {nearestPixel(textRect.left()), nearestPixel(top)};
}

void SchedulePainter::paintBody(QPainter &painter, const QRectF &rect, const QColor &fill,
                                const QColor &edge, int border, int gradient, int radius) const
{
    const double half = border / 2.0;
    const QRectF body = rect.adjusted(half, half, -half, -half);
    painter.setBrush(fillBrush(fill, gradient));
    if (border > 0)
        painter.setPen(QPen(edge, border));
    else
        painter.setPen(Qt::NoPen);
    const double r = std::min<double>(radius, body.height() / 2);
    if (r > 0 && body.width() > 2 * r) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawRoundedRect(body, r, r);
    } else {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawRect(body);
    }
}

const QPixmap &SchedulePainter::bodyPicture(QSize size, const QColor &fill, const QColor &edge,
                                            int border, int gradient, int radius,
                                            double pixelRatio) const
{
    const BodyKey key{quint64(fill.rgb() & 0xFFFFFF) << 40 | quint64(edge.rgb() & 0xFFFFFF) << 16 |
                          quint64(quint8(gradient)) << 8 | quint64(border & 0xFF),
                      quint64(size.width()) << 32 | quint64(size.height()) << 16 |
                          quint64(radius & 0xFFFF)};
    if (pixelRatio != m_bodyRatio) {
        m_bodies.clear();
        m_bodyRatio = pixelRatio;
    }
    auto it = m_bodies.find(key);
    if (it != m_bodies.end())
        return *it;
    if (m_bodies.size() > 4000)
        m_bodies.clear();
    QImage picture((size * pixelRatio), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    paintBody(p, QRectF(QPointF(0, 0), QSizeF(size)), fill, edge, border, gradient, radius);
    p.end();
    // A copy without the painting's engine, which would stay with the
    // picture: a day's first paint makes a hundred of them.
    return *m_bodies.insert(key, QPixmap::fromImage(picture.copy()));
}

QColor SchedulePainter::shaded(const QColor &colour, int steps) const
{
    if (steps == 0)
        return colour;
    const quint64 key = quint64(colour.rgb() & 0xFFFFFF) << 32 | quint32(steps);
    auto it = m_shades.find(key);
    if (it == m_shades.end()) {
        if (m_shades.size() > 1024)
            m_shades.clear();
        it = m_shades.insert(key, BarDefinitions::shade(colour, steps).rgb());
    }
    return QColor::fromRgb(*it);
}

const SchedulePainter::CachedCaption &SchedulePainter::cachedCaption(const QString &text,
                                                                     int width) const
{
    // By text, so that a day loaded again finds its captions laid out.
    auto it = m_captions.find(text);
    if (it != m_captions.end() && it->width == width)
        return *it;
    if (m_captions.size() > 6000)
        m_captions.clear(); // the screen shows far fewer; start afresh
    // Only the characters that show (the last one perhaps in part) are kept,
    // so that clipped glyphs are not drawn at all.
    CachedCaption caption;
    caption.width = width;
    qsizetype shown = text.size();
    caption.fits = m_captionMetrics.horizontalAdvance(text) <= width;
    if (!caption.fits) {
        // The shortest prefix reaching beyond width. Each exact width lays
        // the prefix out anew, which is most of the cost of a caption never
        // shown before: the sum of the characters' own widths (which leaves
        // out kerning) guesses the length, and the exact widths of the guess
        // and the one before it confirm it or move it on.
        const auto reaches = [&](qsizetype length) {
            return m_captionMetrics.horizontalAdvance(text.left(length)) > width;
        };
        const qsizetype size = text.size();
        qsizetype length = 0;
        for (double x = 0; length < size && x <= width; ++length)
            x += characterWidth(text.at(length));
        while (length < size && !reaches(length))
            ++length;
        while (length > 1 && reaches(length - 1))
            --length;
        shown = length;
    }
    caption.text = QStaticText(text.left(shown));
    caption.text.setTextFormat(Qt::PlainText);
    caption.text.prepare(QTransform(), m_captionFont);
    return *m_captions.insert(text, caption);
}

double SchedulePainter::characterWidth(QChar c) const
{
    if (c.unicode() >= m_characterWidths.size())
        return m_captionMetrics.horizontalAdvance(c);
    double &known = m_characterWidths[c.unicode()];
    if (known < 0)
        known = m_captionMetrics.horizontalAdvance(c);
    return known;
}

void SchedulePainter::paintCaption(QPainter &painter, const QRectF &textRect, const QRect &area,
                                   const TimeBar &bar, const QColor &colour, const QColor &shadow,
                                   bool onScreen) const
{
    const QPointF at(captionOrigin(textRect));
    if (onScreen) {
        const CachedCaption &caption = cachedCaption(bar.text, int(textRect.width()));
        if (!caption.fits)
            painter.setClipRect(textRect.toAlignedRect() & area);
        if (shadow.isValid()) {
            painter.setPen(shadow);
            painter.drawStaticText(at + QPointF(1, 1), caption.text);
        }
        painter.setPen(colour);
        painter.drawStaticText(at, caption.text);
        if (!caption.fits)
            painter.setClipRect(area);
        return;
    }
    painter.setClipRect(textRect.toAlignedRect() & area);
    const QPointF baseline = at + QPointF(0, m_captionMetrics.ascent());
    if (shadow.isValid()) {
        painter.setPen(shadow);
        painter.drawText(baseline + QPointF(1, 1), bar.text);
    }
    painter.setPen(colour);
    painter.drawText(baseline, bar.text);
    painter.setClipRect(area);
}
