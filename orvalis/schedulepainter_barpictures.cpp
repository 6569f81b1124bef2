// Pictures of captions on their bars, kept to be drawn in one go.

#include "schedulepainter.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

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

namespace {
// Sorts the pixels the caption touches into those over opaque pixels of the
// body (ink) and those over its rounded ends (mixed); false when a glyph
// touches the canvas's edge and may have lost ink beyond it.
bool sortCaptionPixels(const QImage &touched, const QImage &bare, QRect *ink, QRect *mixed)
{
    for (int y = 0; y < touched.height(); ++y) {
        const auto *glyphs = reinterpret_cast<const QRgb *>(touched.constScanLine(y));
        const auto *before = reinterpret_cast<const QRgb *>(bare.constScanLine(y));
        for (int x = 0; x < touched.width(); ++x) {
            if (qAlpha(glyphs[x]) == 0)
                continue;
            if (x == 0 || y == 0 || x == touched.width() - 1 || y == touched.height() - 1)
                return false;
            (qAlpha(before[x]) == 255 ? *ink : *mixed) |= QRect(x, y, 1, 1);
        }
    }
    return true;
}

// The pixels of kept as drawn, but for the mixed ones, which keep the bare
// body's.
QImage keptPixels(const QImage &drawn, const QImage &bare, const QRect &kept, const QRect &mixed)
{
    QImage image(kept.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kept.height(); ++y) {
        const auto *after = reinterpret_cast<const QRgb *>(drawn.constScanLine(kept.top() + y));
        const auto *before = reinterpret_cast<const QRgb *>(bare.constScanLine(kept.top() + y));
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kept.width(); ++x) {
            const QPoint from(kept.left() + x, kept.top() + y);
            out[x] = mixed.contains(from) ? before[from.x()] : after[from.x()];
        }
    }
    return image;
}
} // namespace

SchedulePainter::CaptionCanvas
SchedulePainter::paintCaptionCanvas(const BarPictureKey &key, const QPixmap &bodyPixmap,
                                    const CachedCaption &caption) const
{
    const QRect textBox(QPoint(-2, -2), QSize(int(std::ceil(caption.text.size().width())) + 6,
                                              int(std::ceil(m_captionMetrics.height())) + 6));
    const QRect area = key.body.united(caption.fits ? textBox : textBox & key.clip);
    CaptionCanvas canvas;
    canvas.drawn = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.drawn.fill(Qt::transparent);
    canvas.origin = -area.topLeft();
    {
        QPainter p(&canvas.drawn);
        p.drawPixmap(key.body.topLeft() + canvas.origin, bodyPixmap);
    }
    canvas.bare = canvas.drawn.copy();
    // The caption alone on nothing tells which pixels its glyphs touch at
    // all, also where they change the body too little to show.
    canvas.touched = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.touched.fill(Qt::transparent);
    for (QImage *image : {&canvas.drawn, &canvas.touched}) {
        QPainter p(image);
        p.setFont(m_captionFont);
        if (!caption.fits)
            p.setClipRect(key.clip.translated(canvas.origin));
        if (key.look.hasShadow) {
            p.setPen(QColor::fromRgb(key.look.shadow));
            p.drawStaticText(QPointF(canvas.origin + QPoint(1, 1)), caption.text);
        }
        p.setPen(QColor::fromRgb(key.look.caption));
        p.drawStaticText(QPointF(canvas.origin), caption.text);
    }
    return canvas;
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
    const CaptionCanvas canvas = paintCaptionCanvas(key, bodyPixmap, caption);
    // Ink on pixels the body does not cover whole (its rounded ends) blends
    // with what lies under the bar: those are drawn as text, clipped to
    // their box, and the picture leaves the box out.
    QRect ink;
    QRect mixed;
    if (!sortCaptionPixels(canvas.touched, canvas.bare, &ink, &mixed))
        return;
    picture.state = BarPicture::Ready;
    picture.mixed = mixed.translated(-canvas.origin);
    if (!mixed.isEmpty() &&
        !mixedGlyphs(caption.text.text(), picture.mixed, &picture.mixedGlyphs)) {
        picture = BarPicture{};
        picture.state = BarPicture::Direct;
        return;
    }
    // The body with the changed pixels put in, but for the mixed ones: drawn
    // over what lies under the bar, it gives the body and its caption at once.
    const QRect kept = key.body.translated(canvas.origin) | ink;
    picture.image = keptPixels(canvas.drawn, canvas.bare, kept, mixed);
    picture.offset = kept.topLeft() - canvas.origin;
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
