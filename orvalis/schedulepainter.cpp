#include "schedulepainter.h"

#include "bardefinitions.h"
#include "schedulelayout.h"
#include "schedulemodel.h"
#include "viewsettings.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// The fast paths below paint what the plain ones do, on raster surfaces
// (screen, pictures; never printers), untransformed and aliased. With the
// caches off they are left too, for comparison.
bool plainPaths(const QPainter &painter)
{
    return !SchedulePainter::pictureCaching() || !painter.paintEngine() ||
           painter.paintEngine()->type() != QPaintEngine::Raster ||
           painter.transform().type() != QTransform::TxNone ||
           painter.testRenderHint(QPainter::Antialiasing);
}

// A one-pixel line down at x (a pixel's centre) from y0 to y1, as an aliased
// pen draws it: the pixels of column x from y0 to y1 inclusive. Filled as a
// rectangle: a long line's many spans would be handed to helper threads.
void verticalLine(QPainter &painter, double x, int y0, int y1, const QColor &colour)
{
    if (colour.alpha() != 255 || plainPaths(painter)) {
        painter.setPen(QPen(colour, 1));
        painter.drawLine(QPointF(x, y0), QPointF(x, y1));
        return;
    }
    painter.fillRect(QRect(int(std::floor(x)), y0, 1, y1 - y0 + 1), colour);
}

// A one-pixel line across or down from a to b, both ends included, as an
// aliased pen draws it.
void axisLine(QPainter &painter, QPoint a, QPoint b, const QColor &colour)
{
    if (colour.alpha() != 255 || plainPaths(painter)) {
        painter.setPen(colour);
        painter.drawLine(a, b);
        return;
    }
    painter.fillRect(QRect(a, b).normalized(), colour);
}

// A translucent fill in bands low enough to be blended on this thread; the
// same pixels as one fill.
void fillInBands(QPainter &painter, const QRectF &rect, const QColor &colour)
{
    constexpr int Band = 64;
    const QRect whole = rect.toRect();
    if (plainPaths(painter) || QRectF(whole) != rect) {
        painter.fillRect(rect, colour);
        return;
    }
    for (int y = whole.top(); y <= whole.bottom(); y += Band)
        painter.fillRect(
            QRect(whole.left(), y, whole.width(), std::min(Band, whole.bottom() + 1 - y)), colour);
}

// The whole pixel nearest to x, the same wherever the surface is scrolled to
// (halves go right), so that pixels moved by scrolling match a repaint.
int nearestPixel(double x)
{
    return int(std::floor(x + 0.5));
}
} // namespace

SchedulePainter::SchedulePainter(const ScheduleModel &model, const BarDefinitions &definitions,
                                 const ViewSettings &settings)
    : m_model(model)
    , m_definitions(definitions)
    , m_settings(settings)
{
}

void SchedulePainter::paint(QPainter &painter, const ScheduleLayout &layout, const QRect &dirty,
                            const PaintOverlay &overlay) const
{
    painter.fillRect(dirty, m_settings.background);
    paintRows(painter, layout, dirty, overlay);
    paintLabels(painter, layout, dirty);
    if (dirty.top() < layout.rowsArea().top())
        paintHeader(painter, layout);
}

void SchedulePainter::paintRows(QPainter &painter, const ScheduleLayout &layout, const QRect &dirty,
                                const PaintOverlay &overlay) const
{
    const QRect area = layout.barArea() & dirty;
    if (area.isEmpty())
        return;
    const auto [first, last] = layout.rowsIn(area.top(), area.bottom() + 1);
    const qint64 from = std::max(layout.firstMinute(), layout.minuteAt(area.left()) - 1);
    const qint64 to = std::min(layout.lastMinute(), layout.minuteAt(area.right() + 1) + 1);

    beginFrame();
    painter.save();
    painter.setClipRect(area);

    // Blocks behind everything else of their row.
    for (int r = first; r <= last; ++r) {
        const ScheduleRow *row = m_model.row(r);
        const QRect rowRect = layout.rowRect(r);
        for (const TimeBlock &block : row->blocks) {
            if (!ScheduleModel::overlaps(block.start, block.end, from, to))
                continue;
            const double x0 = layout.xAt(std::max(block.start, from));
            const double x1 = layout.xAt(std::min(block.end, to));
            painter.fillRect(QRectF(x0, rowRect.top(), x1 - x0, rowRect.height()),
                             BarDefinitions::colour(block.colour));
        }
    }

    const QRect rowsRect = layout.rowRect(first).united(layout.rowRect(last)) & area;
    // On today's schedule the time already past is faintly shaded.
    if (overlay.nowMinute > from && !rowsRect.isEmpty()) {
        const double x1 = layout.xAt(std::min(overlay.nowMinute, to));
        fillInBands(
            painter,
            QRectF(rowsRect.left(), rowsRect.top(), x1 - rowsRect.left(), rowsRect.height()),
            QColor(120, 130, 150, 28));
    }
    // While a span is dragged, each row tells whether it would fit there.
    if (overlay.dropSpan > 0 && overlay.dropTimeKnown) {
        for (int r = first; r <= last; ++r) {
            const int tint = overlay.dropTint(m_model, r);
            if (tint != 0)
                painter.fillRect(layout.rowRect(r),
                                 tint == 1 ? QColor(60, 180, 90, 50) : QColor(225, 60, 50, 50));
        }
    }

    // Grid lines: hours stronger than their subdivisions.
    if (m_settings.gridLines && !rowsRect.isEmpty()) {
        const int step = 60 / std::clamp(m_settings.ticksPerHour, 1, 12);
        const qint64 firstLine = from - (from % step + step) % step;
        for (qint64 m = firstLine; m <= to; m += step) {
            const double x = std::floor(layout.xAt(m)) + 0.5;
            verticalLine(painter, x, rowsRect.top(), rowsRect.bottom() + 1,
                         m % 60 == 0 ? m_settings.hourColour : m_settings.gridColour);
        }
    }

    // Row separators, heading rows and bars.
    const QFont &captionFont = m_settings.fonts[Orvalis::CaptionFont];
    if (!(captionFont == m_captionSource)) {
        m_captionSource = captionFont;
        // Fully hinted glyphs sit on whole pixels: crisper at caption sizes,
        // and each glyph is rendered once instead of once per sub-pixel place.
        m_captionFont = captionFont;
        m_captionFont.setHintingPreference(QFont::PreferFullHinting);
        m_captionMetrics = QFontMetricsF(m_captionFont);
        m_characterWidths.fill(-1);
        m_captions.clear();
        clearBarPictures();
    }
    painter.setFont(m_captionFont);
    for (int r = first; r <= last; ++r) {
        const ScheduleRow *row = m_model.row(r);
        const QRect rowRect = layout.rowRect(r);
        if (row->heading) {
            painter.fillRect(rowRect, BarDefinitions::colour(row->colourA));
            continue;
        }
        axisLine(painter, QPoint(area.left(), rowRect.bottom()),
                 QPoint(area.right(), rowRect.bottom()), m_settings.gridColour);
        const auto [firstBar, lastBar] = m_model.candidates(r, from, to);
        for (int b = firstBar; b < lastBar; ++b) {
            const TimeBar &bar = row->bars[size_t(b)];
            if (bar.end < from || bar.start > to)
                continue;
            const BarDefinition &definition = m_definitions.at(bar.definition);
            const QRectF rect = layout.barRect(r, bar.start, bar.end, definition);
            if (overlay.edit.dragging && overlay.edit.barId == bar.id) {
                // The bar's old place stays faintly visible while it is dragged.
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.fillRect(rect, withAlpha(m_settings.textColour, 40));
                continue;
            }
            paintBar(painter, rect, area, bar, definition, bar.id == overlay.hotBarId,
                     layout.onScreen());
        }
    }

    paintMarkedBars(painter, layout, first, last, overlay);
    if (!overlay.ghosts.isEmpty())
        paintGhosts(painter, layout, area, first, last, overlay);
    if (overlay.edit.dragging)
        paintEditPreview(painter, layout, area, overlay.edit, overlay.conflictBarId != 0);
    if (overlay.dropRow >= 0)
        paintDropMarker(painter, layout, overlay);
    if (overlay.nowMinute >= from && overlay.nowMinute <= to)
        paintNowLine(painter, layout, rowsRect, overlay);
    painter.restore();
}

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
            const double ratio = painter.device()->devicePixelRatioF();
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

bool SchedulePainter::paintBarPicture(QPainter &painter, const QRect &area, const QRect &body,
                                      const QPixmap &bodyPixmap, const QRectF &textRect,
                                      const QString &text, const BarLook &look) const
{
    const QPoint at = captionOrigin(textRect);
    BarPictureKey key;
    key.text = text;
    key.look = look;
    key.width = int(textRect.width());
    key.body = body.translated(-at);
    key.clip = textRect.toAlignedRect().translated(-at);
    auto it = m_barPictures.find(key);
    if (it == m_barPictures.end()) {
        // Seen for the first time: painted as it always was. Only a caption
        // shown again (the next repaint, a scroll) earns a picture, so that
        // a newly loaded day's first paint costs no more than before.
        if (m_barPictures.size() < MaxBarPictures)
            m_barPictures.insert(key, BarPicture{});
        return false;
    }
    BarPicture &picture = *it;
    picture.lastUsed = m_frame;
    if (picture.state == BarPicture::Seen) {
        if (m_barPictureBytes >= MaxBarPictureBytes)
            return false;
        buildBarPicture(key, bodyPixmap, picture);
        m_barPictureBytes += picture.image.sizeInBytes();
    }
    if (picture.state != BarPicture::Ready)
        return false;
    painter.drawImage(at + picture.offset, picture.image);
    if (!picture.mixed.isEmpty()) {
        const QRect clip = picture.mixed.translated(at) & area;
        if (!clip.isEmpty()) {
            painter.setClipRect(clip);
            if (look.hasShadow) {
                painter.setPen(QColor::fromRgb(look.shadow));
                painter.drawGlyphRun(QPointF(at + QPoint(1, 1)), picture.mixedGlyphs);
            }
            painter.setPen(QColor::fromRgb(look.caption));
            painter.drawGlyphRun(QPointF(at), picture.mixedGlyphs);
            painter.setClipRect(area);
        }
    }
    return true;
}

void SchedulePainter::buildBarPicture(const BarPictureKey &key, const QPixmap &bodyPixmap,
                                      BarPicture &picture) const
{
    // The caption is drawn onto the body as the screen would draw it. Where
    // its glyphs touch an opaque pixel of the body, what lies under the bar
    // cannot show through, so the pixel drawn here is exactly what the
    // screen gets. A caption that might reach beyond the canvas is drawn as
    // text each time.
    picture.state = BarPicture::Direct;
    const CachedCaption &caption = cachedCaption(key.text, key.width);
    const QRect textBox(QPoint(-2, -2), QSize(int(std::ceil(caption.text.size().width())) + 6,
                                              int(std::ceil(m_captionMetrics.height())) + 6));
    const QRect canvas = key.body.united(caption.fits ? textBox : textBox & key.clip);
    QImage drawn(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    const QPoint origin = -canvas.topLeft();
    {
        QPainter p(&drawn);
        p.drawPixmap(key.body.topLeft() + origin, bodyPixmap);
    }
    const QImage bare = drawn.copy();
    // The caption alone on nothing tells which pixels its glyphs touch at
    // all, also where they change the body too little to show.
    QImage touched(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    touched.fill(Qt::transparent);
    for (QImage *image : {&drawn, &touched}) {
        QPainter p(image);
        p.setFont(m_captionFont);
        if (!caption.fits)
            p.setClipRect(key.clip.translated(origin));
        if (key.look.hasShadow) {
            p.setPen(QColor::fromRgb(key.look.shadow));
            p.drawStaticText(QPointF(origin + QPoint(1, 1)), caption.text);
        }
        p.setPen(QColor::fromRgb(key.look.caption));
        p.drawStaticText(QPointF(origin), caption.text);
    }
    // Ink on pixels the body does not cover whole (its rounded ends) blends
    // with what lies under the bar: those are drawn as text, clipped to
    // their box, and the picture leaves the box out.
    QRect ink;
    QRect mixed;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto *glyphs = reinterpret_cast<const QRgb *>(touched.constScanLine(y));
        const auto *before = reinterpret_cast<const QRgb *>(bare.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            if (qAlpha(glyphs[x]) == 0)
                continue;
            // A glyph on the canvas's edge may have lost ink beyond it.
            if (x == 0 || y == 0 || x == drawn.width() - 1 || y == drawn.height() - 1)
                return;
            (qAlpha(before[x]) == 255 ? ink : mixed) |= QRect(x, y, 1, 1);
        }
    }
    picture.state = BarPicture::Ready;
    picture.mixed = mixed.translated(-origin);
    if (!mixed.isEmpty() &&
        !mixedGlyphs(caption.text.text(), picture.mixed, &picture.mixedGlyphs)) {
        picture = BarPicture{};
        picture.state = BarPicture::Direct;
        return;
    }
    // The body with the changed pixels put in, but for the mixed ones: drawn
    // over what lies under the bar, it gives the body and its caption at once.
    const QRect kept = key.body.translated(origin) | ink;
    picture.image = QImage(kept.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kept.height(); ++y) {
        const auto *after = reinterpret_cast<const QRgb *>(drawn.constScanLine(kept.top() + y));
        const auto *before = reinterpret_cast<const QRgb *>(bare.constScanLine(kept.top() + y));
        auto *out = reinterpret_cast<QRgb *>(picture.image.scanLine(y));
        for (int x = 0; x < kept.width(); ++x) {
            const QPoint from(kept.left() + x, kept.top() + y);
            out[x] = mixed.contains(from) ? before[from.x()] : after[from.x()];
        }
    }
    picture.offset = kept.topLeft() - origin;
}

bool SchedulePainter::mixedGlyphs(const QString &shown, const QRect &box, QGlyphRun *out) const
{
    // Laid out as QStaticText lays out plain text, so that the glyphs land
    // where the caption's do.
    QTextLayout layout(shown, m_captionFont);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid())
        return false;
    line.setLeadingIncluded(true);
    line.setLineWidth(1e6);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1)
        return false;
    const QGlyphRun &run = runs.first();
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const QRawFont font = run.rawFont();
    // Only the glyphs that may reach into the box, shadow included, with a
    // margin: drawn clipped to it, the others would paint nothing there.
    const QRectF reach = QRectF(box).adjusted(-4, -4, 4, 4);
    QList<quint32> keptIndexes;
    QList<QPointF> keptPositions;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const QRectF ink = font.boundingRect(indexes[i]).translated(positions[i]);
        if (ink.adjusted(0, 0, 1, 1).intersects(reach)) {
            keptIndexes.append(indexes[i]);
            keptPositions.append(positions[i]);
        }
    }
    out->setRawFont(font);
    out->setGlyphIndexes(keptIndexes);
    out->setPositions(keptPositions);
    return true;
}

void SchedulePainter::beginFrame() const
{
    ++m_frame;
    if (m_barPictures.size() < MaxBarPictures && m_barPictureBytes < MaxBarPictureBytes)
        return;
    // Pictures not shown in the last frame go first; the ones on screen stay.
    for (auto it = m_barPictures.begin(); it != m_barPictures.end();) {
        if (it->lastUsed + 1 < m_frame) {
            m_barPictureBytes -= it->image.sizeInBytes();
            it = m_barPictures.erase(it);
        } else {
            ++it;
        }
    }
}

void SchedulePainter::clearBarPictures() const
{
    m_barPictures.clear();
    m_barPictureBytes = 0;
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

namespace {
// A bar that would overlap where it is now: red, hatched, with a strong border.
void paintWarning(QPainter &painter, const QRectF &rect)
{
    const QColor red(200, 40, 30);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF inner = rect.adjusted(1, 1, -1, -1);
    painter.fillRect(rect, withAlpha(red, 170));
    painter.fillRect(inner, QBrush(QColor(255, 255, 255, 120), Qt::BDiagPattern));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(red.darker(140), 2));
    painter.drawRect(inner);
}
} // namespace

int PaintOverlay::dropTint(const ScheduleModel &model, int row) const
{
    if (dropSpan <= 0 || !dropTimeKnown)
        return 0;
    const ScheduleRow *r = model.row(row);
    if (!r || r->heading || r->locked)
        return 0;
    return model.spanFits(row, dropMinute, dropMinute + dropSpan, rangeFirst, rangeLast) ? 1 : 2;
}

void SchedulePainter::paintMarkedBars(QPainter &painter, const ScheduleLayout &layout, int firstRow,
                                      int lastRow, const PaintOverlay &o) const
{
    const auto outline = [&](quint64 id, const QPen &pen, int grow) {
        if (id == 0)
            return;
        const auto [row, index] = m_model.find(id);
        if (row < firstRow || row > lastRow)
            return;
        const TimeBar *bar = m_model.bar(row, index);
        const QRectF rect =
            layout.barRect(row, bar->start, bar->end, m_definitions.at(bar->definition));
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen);
        painter.drawRect(rect.adjusted(-grow + 0.5, -grow + 0.5, grow - 0.5, grow - 0.5));
    };
    if (o.flashBarId != 0) {
        const auto [row, index] = m_model.find(o.flashBarId);
        if (row >= firstRow && row <= lastRow) {
            const TimeBar *bar = m_model.bar(row, index);
            painter.fillRect(
                layout.barRect(row, bar->start, bar->end, m_definitions.at(bar->definition)),
                QColor(255, 190, 0, 150));
        }
        outline(o.flashBarId, QPen(QColor(230, 120, 0), 2), 1);
    }
    outline(o.conflictBarId, QPen(QColor(200, 30, 20), 2), 1);
    outline(o.focusBarId, QPen(m_settings.textColour, 1, Qt::DotLine), 2);
}

void SchedulePainter::paintNowLine(QPainter &painter, const ScheduleLayout &layout,
                                   const QRect &rows, const PaintOverlay &o) const
{
    const double x = std::floor(layout.xAt(o.nowMinute)) + 0.5;
    painter.setRenderHint(QPainter::Antialiasing, false);
    verticalLine(painter, x, rows.top(), rows.bottom() + 1, QColor(215, 40, 40));
}

void SchedulePainter::paintEditPreview(QPainter &painter, const ScheduleLayout &layout,
                                       const QRect &area, const EditController::Preview &edit,
                                       bool conflict) const
{
    if (edit.action == EditController::Action::Draw) {
        const QRectF rect = layout.barRect(edit.row, edit.start, edit.end, m_definitions.at(0));
        if (conflict) {
            paintWarning(painter, rect);
            return;
        }
        QColor fill = BarDefinitions::colour(m_settings.barColour);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(withAlpha(fill, 140));
        painter.setPen(QPen(fill.darker(150), 1, Qt::DashLine));
        painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    const auto [row, index] = m_model.find(edit.barId);
    const TimeBar *bar = m_model.bar(row, index);
    if (!bar)
        return;
    TimeBar shown = *bar;
    shown.start = edit.start;
    shown.end = edit.end;
    const BarDefinition &definition = m_definitions.at(bar->definition);
    const QRectF rect = layout.barRect(edit.row, edit.start, edit.end, definition);
    paintBar(painter, rect, area, shown, definition, true, layout.onScreen());
    if (conflict)
        paintWarning(painter, rect);
}

void SchedulePainter::paintGhosts(QPainter &painter, const ScheduleLayout &layout,
                                  const QRect &area, int firstRow, int lastRow,
                                  const PaintOverlay &overlay) const
{
    const QColor fill(40, 170, 90, 110);
    const QColor line(20, 110, 55);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const PaintOverlay::Ghost &ghost : overlay.ghosts) {
        if (ghost.row < firstRow || ghost.row > lastRow || m_model.row(ghost.row)->heading)
            continue;
        const QRectF rect = layout.barRect(ghost.row, ghost.start, ghost.end, m_definitions.at(0));
        if (!rect.intersects(area))
            continue;
        painter.setBrush(fill);
        painter.setPen(QPen(line, 1, Qt::DashLine));
        painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(line.darker(130));
        painter.drawText(rect.adjusted(3, 0, -2, 0).toRect() & area,
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ghost.text);
    }
}

void SchedulePainter::paintDropMarker(QPainter &painter, const ScheduleLayout &layout,
                                      const PaintOverlay &o) const
{
    const QRect rowRect = layout.rowRect(o.dropRow);
    if (rowRect.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rowRect, QColor(255, 200, 40, 70));
    const double x = std::floor(layout.xAt(o.dropMinute)) + 0.5;
    painter.setPen(QPen(QColor(220, 60, 20), 2));
    painter.drawLine(QPointF(x, rowRect.top()), QPointF(x, rowRect.bottom()));
}

void SchedulePainter::paintLabels(QPainter &painter, const ScheduleLayout &layout,
                                  const QRect &dirty) const
{
    const QRect column = layout.labelColumn();
    const QRect area = layout.rowsArea() & dirty;
    if (area.isEmpty())
        return;
    const auto [first, last] = layout.rowsIn(area.top(), area.bottom() + 1);
    const int labelWidth = column.width();

    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(column & dirty, m_settings.labelBackground);
    const QFont &labelFont = m_settings.fonts[Orvalis::LabelFont];
    const QFontMetrics labelMetrics(labelFont);
    const QPixmap &fin = m_settings.pictures[Orvalis::HeadingPicture];
    for (int r = first; r <= last; ++r) {
        const ScheduleRow *row = m_model.row(r);
        const QRect rowRect = layout.rowRect(r);
        if (row->heading) {
            // A heading runs across the whole width, over label and bar area.
            const QRect band = layout.rowBand(r, r);
            painter.fillRect(QRect(0, band.top(), labelWidth, band.height()),
                             BarDefinitions::colour(row->colourA));
            int x = 6;
            if (!fin.isNull()) {
                const int side = band.height() - 2;
                painter.drawPixmap(QRect(x, band.top() + 1, side, side), fin);
                x += side + 4;
            }
            const QRect textRect = band.adjusted(x, 0, -4, 0);
            painter.setFont(fittedHeadingFont(row->text, textRect.size()));
            painter.setPen(BarDefinitions::colour(row->colourB));
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             row->text);
            continue;
        }
        const QRect cell(0, rowRect.top(), labelWidth, rowRect.height());
        axisLine(painter, cell.bottomLeft(), cell.bottomRight(), m_settings.gridColour);
        // The column's edge stops at heading rows, whose text runs across it.
        axisLine(painter, QPoint(labelWidth - 1, cell.top()), QPoint(labelWidth - 1, cell.bottom()),
                 m_settings.hourColour);
        painter.setFont(labelFont);
        painter.setPen(m_settings.textColour);
        const QRect textRect = cell.adjusted(8, 0, -4, 0);
        if (layout.onScreen()) {
            const QStaticText &label = cachedLabel(row->text, textRect.width(), labelFont);
            painter.drawStaticText(
                QPointF(textRect.left(),
                        textRect.top() +
                            std::round((textRect.height() - label.size().height()) / 2)),
                label);
        } else {
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             labelMetrics.elidedText(row->text, Qt::ElideRight, textRect.width()));
        }
    }
    const int rowsBottom = layout.rowRect(last).bottom();
    if (last < first || rowsBottom < area.bottom()) {
        axisLine(painter, QPoint(labelWidth - 1, last < first ? area.top() : rowsBottom + 1),
                 QPoint(labelWidth - 1, area.bottom()), m_settings.hourColour);
    }
    painter.restore();
}

QFont SchedulePainter::fittedHeadingFont(const QString &text, QSize room) const
{
    // The heading font as set, made smaller where the row is too low or the
    // surface too narrow for the whole text.
    QFont font = m_settings.fonts[Orvalis::HeadingFont];
    QFontMetricsF metrics(font);
    const double height = metrics.height();
    const double width = metrics.horizontalAdvance(text);
    const double scale =
        std::min({1.0, room.height() / std::max(1.0, height), room.width() / std::max(1.0, width)});
    if (scale >= 1.0)
        return font;
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : metrics.height() * 0.8;
    int size = std::max(6, int(std::floor(pixels * scale)));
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
    painter.drawText(QRect(8, ruler.top(), labelWidth - 12, ruler.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_settings.columnHeader);
    painter.setPen(m_settings.hourColour);
    painter.drawLine(labelWidth - 1, ruler.top(), labelWidth - 1, ruler.bottom());

    const QRect scaleRect = layout.rulerScaleRect();
    painter.setClipRect(scaleRect);
    const qint64 from = std::max(layout.firstMinute(), layout.minuteAt(scaleRect.left()) - 60);
    const qint64 to = std::min(layout.lastMinute(), layout.minuteAt(scaleRect.right()) + 60);
    const int step = 60 / std::clamp(m_settings.ticksPerHour, 1, 12);
    painter.setFont(m_settings.fonts[Orvalis::RulerFont]);
    const int bottom = ruler.bottom();
    const qint64 firstTick = from - (from % step + step) % step;
    for (qint64 m = firstTick; m <= to; m += step) {
        if (m < layout.firstMinute())
            continue;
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

QList<SchedulePainter::RulerLabel> SchedulePainter::rulerLabels(const ScheduleLayout &layout) const
{
    const QRect ruler = layout.rulerRect();
    const QRect scaleRect = layout.rulerScaleRect();
    const QFontMetrics metrics(m_settings.fonts[Orvalis::RulerFont]);
    const qint64 from = std::max(layout.firstMinute(), layout.minuteAt(scaleRect.left()) - 60);
    const qint64 to = std::min(layout.lastMinute(), layout.minuteAt(scaleRect.right()) + 60);
    struct Candidate
    {
        RulerLabel label;
        bool held; // kept at an end of the ruler, away from its tick
    };
    QList<Candidate> candidates;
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
        const QRect rect(left, ruler.top() + 2, w, ruler.height() - 12);
        if (rect.left() >= scaleRect.left() && rect.right() <= scaleRect.right())
            candidates.append({{rect, text}, left != centred});
    }
    // Labels at their ticks first, then the held ones where room is left.
    QList<RulerLabel> shown;
    const auto touchesShown = [&shown](const QRect &rect) {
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
    std::sort(shown.begin(), shown.end(), [](const RulerLabel &a, const RulerLabel &b) {
        return a.rect.left() < b.rect.left();
    });
    return shown;
}
