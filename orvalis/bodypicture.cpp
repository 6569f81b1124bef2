/*
 * Paints a schedule's body and header, and answers repeats of the same view by copying a kept
 * image. BodyPicture::paint() asks keptSurface() whether a copy may stand in for a paint; a new
 * view is painted plainly and its state noted, and when the same view comes again make() paints it
 * into m_image. From then on m_whole must match exactly, while rows that differ are mended in the
 * image by repaintChangedRows(). HeaderPicture::paint() takes the same two steps with a single key
 * and mends nothing.
 */
#include "bodypicture.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Combining marks stack above and below their letter, beyond any line
// height; such texts are never taken to stay near their row.
bool mayDrawFarOut(const QString &text)
{
    for (const QChar c : text) {
        // Combining marks start at U+0300, so plain Latin text skips the lookup below.
        if (c.unicode() < 0x300)
            continue;
        // A surrogate counts as a mark without being decoded, which errs towards a full paint.
        if (c.isSurrogate() || c.isMark())
            return true;
    }
    return false;
}
} // namespace

BodyPicture::BodyPicture(const SchedulePainter &painter, const ScheduleModel &model,
                         const BarDefinitions &definitions, const ViewSettings &settings)
    : m_painter(painter)
    , m_model(model)
    , m_definitions(definitions)
    , m_settings(settings)
{
}

BodyPicture::Counts &BodyPicture::counts()
{
    // One tally for the whole process: all body pictures and the header pictures add to it.
    static Counts c;
    return c;
}

const QImage *BodyPicture::copyableSurface(const QPainter &painter, bool translated)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QTransform &t = painter.worldTransform();
    // Without translated only an untransformed painter passes. With it a shift by whole pixels
    // does too: 12.0 is taken, 12.5 is not.
    const bool wholePixels = t.type() == QTransform::TxNone ||
                             (translated && t.type() == QTransform::TxTranslate &&
                              t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy()));
    if (!engine || engine->type() != QPaintEngine::Raster || !wholePixels ||
        painter.testRenderHint(QPainter::Antialiasing) ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() != 1.0 || !painter.device() ||
        painter.device()->devicePixelRatioF() != 1.0)
        return nullptr;
    // The engine knows the device the pixels land in, which may differ from the painter's own. The
    // type test is what allows the cast to QImage below.
    const QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    const auto *image = static_cast<const QImage *>(device);
    if (image->devicePixelRatio() != 1.0 ||
        (image->format() != QImage::Format_ARGB32_Premultiplied &&
         image->format() != QImage::Format_RGB32))
        return nullptr;
    return image;
}

void BodyPicture::beginLike(QPainter &onPicture, const QPainter &onSurface)
{
    // A painter on an image starts with its own defaults, so the surface's state is carried over
    // for the picture to come out as a direct paint would.
    onPicture.setPen(onSurface.pen());
    onPicture.setBrush(onSurface.brush());
    onPicture.setFont(onSurface.font());
    onPicture.setBackground(onSurface.background());
    onPicture.setBackgroundMode(onSurface.backgroundMode());
    onPicture.setBrushOrigin(onSurface.brushOrigin());
    onPicture.setLayoutDirection(onSurface.layoutDirection());
    // setRenderHints() leaves hints it is not given as they are; those the new painter began with
    // are switched off first, so that both end with the same set.
    onPicture.setRenderHints(onPicture.renderHints(), false);
    onPicture.setRenderHints(onSurface.renderHints());
    onPicture.setWorldTransform(onSurface.worldTransform());
}

void BodyPicture::copy(QPainter &painter, QPoint at, const QImage &picture)
{
    // The picture is opaque: copied, not blended.
    painter.save();
    // at counts in the surface's own pixels, so a shift set on the painter must not be added; the
    // header's picture has that shift in it already.
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, picture);
    painter.restore();
}

const QImage *BodyPicture::keptSurface(const QPainter &painter, const ScheduleLayout &layout,
                                       const QRect &port, const QRect &dirty,
                                       const PaintOverlay &overlay) const
{
    // The picture is painted with the surface's coordinates and no offset, so the port has to
    // begin at (0, 0). A paint of only part of the port cannot be replaced by a copy of the whole.
    if (!dirty.contains(port) || port.isEmpty() || port.topLeft() != QPoint(0, 0) ||
        !SchedulePainter::pictureCaching() || !s_keeping || !layout.onScreen())
        return nullptr;
    // What a drag shows changes with every move of the mouse.
    if (overlay.edit.dragging || overlay.movingBar || overlay.dropRow >= 0 ||
        (overlay.dropSpan > 0 && overlay.dropTimeKnown) || overlay.flashBarId != 0 ||
        overlay.conflictBarId != 0)
        return nullptr;
    // A translucent background would show what lay on the surface before.
    if (m_settings.background.alpha() != 255)
        return nullptr;
    return copyableSurface(painter);
}

BodyPicture::Whole BodyPicture::whole(const ScheduleLayout &layout, const QRect &port,
                                      const QImage &surface, const PaintOverlay &overlay) const
{
    // What must be equal for the picture to be used at all; what may differ from row to row is
    // compared apart, through RowState.
    return {layout.geometry(), port,          surface.format(), m_settings, m_definitions,
            overlay.nowMinute, overlay.ghosts};
}

BodyPicture::Span BodyPicture::span(const ScheduleLayout &layout, const QRect &port)
{
    // The minutes SchedulePainter paints the bars of, and a few pixels more
    // on either side: the frames drawn around a bar reach beyond it.
    const QRect area = layout.barArea() & port;
    // At 2 pixels a minute, 4 pixels are 2 minutes, and the one added makes 3.
    const qint64 frames = qint64(std::ceil(4 / layout.pixelsPerMinute())) + 1;
    return {std::max(layout.firstMinute(), layout.minuteAt(area.left()) - 1 - frames),
            std::min(layout.lastMinute(), layout.minuteAt(area.right() + 1) + 1 + frames)};
}

std::pair<int, int> BodyPicture::rowsShown(const ScheduleLayout &layout, const QRect &port)
{
    const QRect rows = layout.rowsArea() & port;
    // QRect::bottom() is the last pixel inside, so the edge below it is one more.
    return layout.rowsIn(rows.top(), rows.bottom() + 1);
}

std::vector<BodyPicture::RowState> BodyPicture::rowStates(const ScheduleLayout &layout,
                                                          const QRect &port,
                                                          const PaintOverlay &overlay) const
{
    const Span shown = span(layout, port);
    const auto [first, last] = rowsShown(layout, port);
    std::vector<RowState> states;
    for (int r = first; r <= last; ++r)
        states.push_back(rowState(r, shown, overlay));
    return states;
}

bool BodyPicture::rowsAreAsKept(const std::vector<RowState> &kept, const ScheduleLayout &layout,
                                const QRect &port, const PaintOverlay &overlay) const
{
    const Span shown = span(layout, port);
    const auto [first, last] = rowsShown(layout, port);
    // Rows are matched by position, so equal numbers also keep the index into kept within range.
    if (last - first + 1 != int(kept.size()))
        return false;
    for (int r = first; r <= last; ++r) {
        if (!rowIsAsKept(kept[size_t(r - first)], r, shown, overlay))
            return false;
    }
    return true;
}

// Notes what of a bar the picture depends on. A field added here must be compared in isAsKept() as
// well, or a change to it would leave old pixels standing.
BodyPicture::BarState BodyPicture::barState(const TimeBar &bar, const PaintOverlay &overlay) const
{
    BarState s;
    s.start = bar.start;
    s.end = bar.end;
    s.text = bar.text;
    s.definition = bar.definition;
    s.settingA = bar.settingA;
    if (m_model.hasMarks()) {
        if (const BarMarkInfo *mark = m_model.markOf(bar.id))
            s.mark = mark->kind;
    }
    s.hot = bar.id == overlay.hotBarId;
    s.focus = bar.id == overlay.focusBarId;
    return s;
}

bool BodyPicture::isAsKept(const BarState &kept, const TimeBar &bar,
                           const PaintOverlay &overlay) const
{
    // The text comes last, so that the cheaper comparisons can settle the matter first.
    if (bar.start != kept.start || bar.end != kept.end || bar.definition != kept.definition ||
        bar.settingA != kept.settingA || (bar.id == overlay.hotBarId) != kept.hot ||
        (bar.id == overlay.focusBarId) != kept.focus || bar.text != kept.text)
        return false;
    const BarMarkInfo *mark = m_model.hasMarks() ? m_model.markOf(bar.id) : nullptr;
    // A bar without a mark compares as kind 0.
    return (mark ? mark->kind : 0) == kept.mark;
}

BodyPicture::RowState BodyPicture::rowState(int r, Span span, const PaintOverlay &overlay) const
{
    const ScheduleRow *row = m_model.row(r);
    RowState s;
    s.heading = row->heading;
    s.colourA = row->colourA;
    s.colourB = row->colourB;
    s.text = row->text;
    s.blocks = row->blocks;
    s.tallInk = mayDrawFarOut(row->text);
    // The bars a paint of the row takes, as it chooses them.
    const auto [first, last] = m_model.candidates(r, span.from, span.to);
    // The candidates may include bars outside the span, so each is tested again. A bar that ends
    // exactly at span.from still counts.
    for (int b = first; b < last; ++b) {
        const TimeBar &bar = row->bars[size_t(b)];
        if (bar.end < span.from || bar.start > span.to)
            continue;
        s.bars.push_back(barState(bar, overlay));
        s.tallInk = s.tallInk || mayDrawFarOut(bar.text);
    }
    return s;
}

// Has to choose bars by the same test as rowState(), because kept bars are matched in order. It
// builds no state of its own and stops at the first difference.
bool BodyPicture::rowIsAsKept(const RowState &kept, int r, Span span,
                              const PaintOverlay &overlay) const
{
    const ScheduleRow *row = m_model.row(r);
    if (row->heading != kept.heading || row->colourA != kept.colourA ||
        row->colourB != kept.colourB || row->text != kept.text || row->blocks != kept.blocks)
        return false;
    const auto [first, last] = m_model.candidates(r, span.from, span.to);
    size_t shown = 0;
    for (int b = first; b < last; ++b) {
        const TimeBar &bar = row->bars[size_t(b)];
        if (bar.end < span.from || bar.start > span.to)
            continue;
        // One bar too many is caught here, before kept.bars is read past its end; one too few
        // shows in the count at the end.
        if (shown == kept.bars.size() || !isAsKept(kept.bars[shown], bar, overlay))
            return false;
        ++shown;
    }
    return shown == kept.bars.size();
}

bool BodyPicture::rowsStayNearby(const ScheduleLayout &layout) const
{
    // A row's texts are centred on it: a line at most twice the row's height
    // reaches half a row beyond it, into the rows beside it and no further.
    const double reach = 2.0 * layout.rowHeight() - 4;
    // Rows of 20 pixels allow fonts up to 36 high: 18 to either side of the centre, 8 of them in
    // the next row. One font too high is enough to rule out mending single rows.
    for (const Orvalis::FontRole role :
         {Orvalis::CaptionFont, Orvalis::LabelFont, Orvalis::HeadingFont}) {
        if (QFontMetricsF(m_settings.fonts[size_t(role)]).height() > reach)
            return false;
    }
    return true;
}

void BodyPicture::make(const QPainter &onScreen, const ScheduleLayout &layout,
                       const PaintOverlay &overlay)
{
    // Takes over the state noted at the plain paint, which paint() has just found equal to the
    // present view. What is left behind is moved from, so m_seen must go false with it.
    m_whole = std::move(m_seenWhole);
    m_rows = std::move(m_seenRows);
    m_seen = false;
    if (m_image.size() != m_whole.port.size() || m_image.format() != m_whole.format)
        m_image = QImage(m_whole.port.size(), m_whole.format);
    {
        // The block ends this painter before copy() reads the image.
        QPainter p(&m_image);
        beginLike(p, onScreen);
        m_painter.paint(p, layout, m_whole.port, overlay);
    }
    m_nearby = rowsStayNearby(layout);
    m_valid = true;
    ++counts().made;
}

bool BodyPicture::repaintChangedRows(const QPainter &onScreen, const ScheduleLayout &layout,
                                     const PaintOverlay &overlay)
{
    const Span shown = span(layout, m_whole.port);
    // Kept row i stands for model row first + i. This relies on paint() having compared m_whole
    // beforehand.
    const int first = rowsShown(layout, m_whole.port).first;
    const int n = int(m_rows.size());
    std::vector<int> changed;
    for (int i = 0; i < n; ++i) {
        if (rowIsAsKept(m_rows[size_t(i)], first + i, shown, overlay))
            continue;
        // Many rows changed (another day, say): a plain paint is as quick.
        if (!m_nearby || 2 * int(changed.size() + 1) > n)
            return false;
        // At most half the rows get here: of 20, ten do, and an eleventh gives up above.
        changed.push_back(i);
    }
    if (changed.empty())
        return true;
    // Changed as a copy, because a return of false below must leave m_rows describing the image as
    // it is.
    std::vector<RowState> states = m_rows;
    for (const int i : changed)
        states[size_t(i)] = rowState(first + i, shown, overlay);
    // A changed row's pixels may reach into the rows beside it, whose
    // repaints take the rows beside them in turn.
    std::vector<char> repaint(size_t(n), 0);
    for (const int i : changed) {
        // Two rows to either side are looked at, as the repainted neighbours take in the rows
        // beside them. Old and new states both count: far-reaching ink may have to vanish as well
        // as appear.
        for (int j = std::max(0, i - 2); j <= std::min(n - 1, i + 2); ++j) {
            if (states[size_t(j)].tallInk || m_rows[size_t(j)].tallInk)
                return false;
        }
        // A change in row 5 marks rows 4 to 6, and their repaint draws rows 3 to 7.
        for (int j = std::max(0, i - 1); j <= std::min(n - 1, i + 1); ++j)
            repaint[size_t(j)] = 1;
    }
    m_rows = std::move(states);
    QPainter p(&m_image);
    beginLike(p, onScreen);
    for (int i = 0; i < n;) {
        if (!repaint[size_t(i)]) {
            ++i;
            continue;
        }
        // Marked rows that touch are painted as one band: changes in rows 5 and 7 mark 4 to 8,
        // painted once.
        int j = i;
        while (j + 1 < n && repaint[size_t(j + 1)])
            ++j;
        p.save();
        // Only the band is repainted, but one row more on either side is drawn for the ink that
        // reaches into it.
        m_painter.paintPart(p, layout, layout.rowBand(first + i, first + j) & m_whole.port, overlay,
                            first + std::max(0, i - 1), first + std::min(n - 1, j + 1));
        p.restore();
        counts().rowsRepainted += j - i + 1;
        i = j + 1;
    }
    return true;
}

void BodyPicture::paint(QPainter &painter, const ScheduleLayout &layout, const QRect &port,
                        const QRect &dirty, const PaintOverlay &overlay)
{
    const QImage *surface = keptSurface(painter, layout, port, dirty, overlay);
    if (!surface) {
        // Only paints that cover the whole port are counted as plain.
        if (dirty.contains(port))
            ++counts().plain;
        m_painter.paint(painter, layout, dirty, overlay);
        return;
    }
    Whole now = whole(layout, port, *surface, overlay);
    // The order matters: repaintChangedRows() alters the image and builds on m_whole, so it may
    // run only for a valid picture of the same view.
    const bool served = (m_valid && now == m_whole && repaintChangedRows(painter, layout, overlay));
    if (!served) {
        if (m_seen && now == m_seenWhole && rowsAreAsKept(m_seenRows, layout, port, overlay)) {
            // The same view painted whole a second time: worth keeping.
            make(painter, layout, overlay);
        } else {
            ++counts().plain;
            m_painter.paint(painter, layout, dirty, overlay);
            // The picture made before stays valid, so a return to its view can still be served
            // from it.
            m_seen = true;
            m_seenWhole = std::move(now);
            m_seenRows = rowStates(layout, port, overlay);
            return;
        }
    }
    copy(painter, port.topLeft(), m_image);
    ++counts().copied;
}

HeaderPicture::HeaderPicture(const SchedulePainter &painter, const ViewSettings &settings)
    : m_painter(painter)
    , m_settings(settings)
{
}

void HeaderPicture::paint(QPainter &painter, const ScheduleLayout &layout, const QRect &header,
                          const QRect &dirty, int day)
{
    const QImage *surface = nullptr;
    // Both backgrounds must be opaque, because copy() replaces the pixels below instead of
    // blending with them.
    if (dirty.contains(header) && !header.isEmpty() && SchedulePainter::pictureCaching() &&
        BodyPicture::keeping() && m_settings.headerBackground.alpha() == 255 &&
        m_settings.labelBackground.alpha() == 255)
        surface = BodyPicture::copyableSurface(painter, true);
    if (!surface) {
        m_painter.paintHeader(painter, layout);
        return;
    }
    // The transform is part of the key, since the picture holds the header as shifted.
    Key now{layout.geometry(), header,     painter.worldTransform(),
            surface->format(), m_settings, day};
    if (!m_valid || !(now == m_key)) {
        if (!m_seen || !(now == m_seenKey)) {
            m_painter.paintHeader(painter, layout);
            m_seen = true;
            m_seenKey = std::move(now);
            return;
        }
        // The same header painted whole a second time: worth keeping.
        m_key = std::move(m_seenKey);
        // m_seenKey was moved from and must not be compared until a plain paint sets it again.
        m_seen = false;
        if (m_image.size() != header.size() || m_image.format() != m_key.format)
            m_image = QImage(header.size(), m_key.format);
        QPainter p(&m_image);
        BodyPicture::beginLike(p, painter);
        // The picture begins at the header's corner on the surface. With the corner at x 40 and a
        // shift of 5, a point at 60 lands at 25 in the picture, and copy() puts it at 65, where a
        // direct paint would.
        p.translate(-header.topLeft());
        m_painter.paintHeader(p, layout);
        m_valid = true;
    }
    BodyPicture::copy(painter, header.topLeft(), m_image);
    ++BodyPicture::counts().headersCopied;
}
