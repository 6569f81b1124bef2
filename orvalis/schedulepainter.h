#pragma once

#include "editcontroller.h"

#include <QBitArray>
#include <QBrush>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QStaticText>

#include <QRect>
#include <array>
#include <utility>

class QPainter;
class QRectF;
class BarDefinitions;
class ScheduleLayout;
class ScheduleModel;
class ViewSettings;
struct BarDefinition;
struct TimeBar;

// What the mouse adds on top of the schedule while it works.
struct PaintOverlay
{
    EditController::Preview edit; // a bar being drawn, moved or resized
    quint64 hotBarId = 0;         // the bar under the mouse
    int dropRow = -1;             // where a drag would land
    qint64 dropMinute = 0;
    // Proposed bars: row, absolute start and end minutes, caption.
    struct Ghost
    {
        int row;
        qint64 start;
        qint64 end;
        QString text;
        bool operator==(const Ghost &) const = default;
    };
    QList<Ghost> ghosts;

    // Live feedback while the mouse works.
    quint64 conflictBarId = 0;  // the bar an edited bar would hit; the edit shows a warning
    qint64 dropSpan = 0;        // > 0: rows are tinted by whether a span this long fits
    bool dropTimeKnown = false; // the drag is over the bar area, at dropMinute
    quint64 flashBarId = 0;     // a bar that caused a refusal, in a bright phase
    quint64 focusBarId = 0;     // the keyboard's focus frame
    qint64 nowMinute = -1;      // the now-line; -1: none
    qint64 rangeFirst = 0;      // the shown range, for the tints
    qint64 rangeLast = 0;
    QBitArray refusing;     // by row: refuses what is dragged, at any time
    bool movingBar = false; // a bar is moved with the mouse

    // The tint of a row for a dragged span or a moved bar: 0 none, 1 fits,
    // 2 does not, 3 the row refuses it.
    int dropTint(const ScheduleModel &model, int row) const;
    bool refuses(int row) const
    {
        return row >= 0 && row < refusing.size() && refusing.testBit(row);
    }
};

// Paints the schedule onto any surface a ScheduleLayout describes: the
// viewport and its header, the whole-schedule picture and printed pages all
// come from here. Only rows and bars that meet the dirty rectangle are painted.
class SchedulePainter
{
public:
    SchedulePainter(const ScheduleModel &model, const BarDefinitions &definitions,
                    const ViewSettings &settings);

    void paint(QPainter &painter, const ScheduleLayout &layout, const QRect &dirty,
               const PaintOverlay &overlay = {}) const;

    // For a kept picture of the view: clip painted as paint() paints it when
    // the rows it paints are firstRow to lastRow, which may be more than
    // the rows clip meets (pixels of a row may reach into the next). Only
    // rows and labels, never the header.
    void paintPart(QPainter &painter, const ScheduleLayout &layout, const QRect &clip,
                   const PaintOverlay &overlay, int firstRow, int lastRow) const;

    // The parts, for surfaces that compose them differently (the header
    // widget, printed pages).
    void paintRows(QPainter &painter, const ScheduleLayout &layout, const QRect &dirty,
                   const PaintOverlay &overlay) const;
    void paintLabels(QPainter &painter, const ScheduleLayout &layout, const QRect &dirty) const;
    // The title and the time ruler.
    void paintHeader(QPainter &painter, const ScheduleLayout &layout) const;
    void paintTitle(QPainter &painter, const ScheduleLayout &layout) const;
    void paintRuler(QPainter &painter, const ScheduleLayout &layout) const;

    // An hour label of the ruler and where it is drawn.
    struct RulerLabel
    {
        QRect rect;
        QString text;
    };
    // The hour labels the ruler shows, from the hour its left edge is in to
    // the one its right edge is in: each centred on its tick, or held whole
    // at an end of the ruler (the left edge's hour while its tick scrolls
    // away); a label that would touch another or not fit in the ruler is
    // left out, the held ones first.
    QList<RulerLabel> rulerLabels(const ScheduleLayout &layout) const;

    // The times a bar dragged by the mouse would take ("8:45a–9:50a") and
    // the tag they are shown in: in the bar's row, beside it where there is
    // room. Empty while nothing is dragged.
    struct EditTimes
    {
        QRect rect;
        QString text;
    };
    EditTimes editTimes(const ScheduleLayout &layout, const EditController::Preview &edit) const;

    // Where a bar's mark is drawn on a bar drawn in rect.
    static QRectF markRect(const QRectF &rect);

    void setShownDay(int day) { m_day = day; }

    // The font of a heading row's text: the heading font, smaller where the
    // text would not fit the room it has whole.
    QFont fittedHeadingFont(const QString &text, QSize room) const;

    // On screen each caption shown twice is kept as a picture of the pixels
    // it changes on its bar. Off, every caption is drawn as text: the plain
    // path the pictures must match pixel for pixel. For all painters.
    static void setPictureCaching(bool on) { s_pictureCaching = on; }
    static bool pictureCaching() { return s_pictureCaching; }
    // What the caption pictures hold now, in bytes.
    qsizetype pictureBytes() const { return m_barPictureBytes; }

private:
    // The part of the bar area one paint covers.
    struct RowsPaint
    {
        QRect area;    // the dirty part of the bar area, and the clip
        int first = 0; // the rows it meets
        int last = -1;
        qint64 from = 0; // the minutes it shows, with a minute to spare
        qint64 to = 0;
        QRect rowsRect; // the part of area the rows cover
    };
    // paintRows and paintLabels for the rows first to last, in area.
    void paintRowsOf(QPainter &painter, const ScheduleLayout &layout, const QRect &area, int first,
                     int last, const PaintOverlay &overlay) const;
    void paintLabelsOf(QPainter &painter, const ScheduleLayout &layout, const QRect &area,
                       int first, int last) const;
    // The layers of paintRows, back to front.
    void paintBlocks(QPainter &painter, const ScheduleLayout &layout, const RowsPaint &rows) const;
    void paintPastShade(QPainter &painter, const ScheduleLayout &layout, const RowsPaint &rows,
                        const PaintOverlay &overlay) const;
    void paintDropTints(QPainter &painter, const ScheduleLayout &layout, const RowsPaint &rows,
                        const PaintOverlay &overlay) const;
    void paintGridLines(QPainter &painter, const ScheduleLayout &layout,
                        const RowsPaint &rows) const;
    // Sets the caption font on painter; a changed font drops what was laid
    // out with the old one.
    void useCaptionFont(QPainter &painter) const;
    // The row's separator, or its heading band, and its bars.
    void paintRow(QPainter &painter, const ScheduleLayout &layout, const RowsPaint &rows, int r,
                  const PaintOverlay &overlay) const;
    void paintOverlay(QPainter &painter, const ScheduleLayout &layout, const RowsPaint &rows,
                      const PaintOverlay &overlay) const;

    // Paints a bar; its caption is clipped to the bar and to area. The
    // painter's font is the caption font.
    void paintBar(QPainter &painter, const QRectF &rect, const QRect &area, const TimeBar &bar,
                  const BarDefinition &definition, bool hot, bool onScreen) const;
    // The bar's mark, over its top right corner.
    void paintMark(QPainter &painter, const QRectF &rect, int kind) const;
    void paintBody(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &edge,
                   int border, int gradient, int radius) const;
    const QPixmap &bodyPicture(QSize size, const QColor &fill, const QColor &edge, int border,
                               int gradient, int radius, double pixelRatio) const;
    // A row's label in the label column: a heading row's band with its
    // picture and text, or a row's cell with its text.
    void paintHeadingLabel(QPainter &painter, const ScheduleLayout &layout, int r,
                           int labelWidth) const;
    void paintRowLabel(QPainter &painter, const ScheduleLayout &layout, int r,
                       int labelWidth) const;
    void paintCaption(QPainter &painter, const QRectF &textRect, const QRect &area,
                      const TimeBar &bar, const QColor &colour, const QColor &shadow,
                      bool onScreen) const;
    void paintEditPreview(QPainter &painter, const ScheduleLayout &layout, const QRect &area,
                          const EditController::Preview &edit, bool conflict) const;
    void paintPreviewBar(QPainter &painter, const ScheduleLayout &layout, const QRect &area,
                         const EditController::Preview &edit, bool conflict) const;
    void paintEditTimes(QPainter &painter, const ScheduleLayout &layout,
                        const EditController::Preview &edit) const;
    // Only the rows first to last, the ones the dirty area meets.
    void paintGhosts(QPainter &painter, const ScheduleLayout &layout, const QRect &area,
                     int firstRow, int lastRow, const PaintOverlay &overlay) const;
    void paintDropMarker(QPainter &painter, const ScheduleLayout &layout,
                         const PaintOverlay &o) const;
    // Outlines of bars singled out: the one an edit would hit, the flashing
    // one and the keyboard's focus.
    void paintMarkedBars(QPainter &painter, const ScheduleLayout &layout, int firstRow, int lastRow,
                         const PaintOverlay &o) const;
    void paintNowLine(QPainter &painter, const ScheduleLayout &layout, const QRect &rows,
                      const PaintOverlay &o) const;
    const QBrush &fillBrush(const QColor &fill, int gradient) const;
    // Where a caption's text starts in its room: on whole pixels.
    QPoint captionOrigin(const QRectF &textRect) const;

    // Everything besides text and geometry that decides a caption's pixels.
    struct BarLook
    {
        QRgb fill = 0;
        QRgb edge = 0;
        QRgb caption = 0;
        QRgb shadow = 0;
        bool hasShadow = false;
        int border = 0;
        int gradient = 0;
        int radius = 0;
        bool operator==(const BarLook &) const = default;
    };
    // A caption on its bar, the body and the caption's clip relative to
    // where the text starts: equal keys give equal pixels.
    struct BarPictureKey
    {
        QString text;
        BarLook look;
        int width = 0; // the room for the text, as the caption is cut to it
        QRect body;
        QRect clip;
        bool operator==(const BarPictureKey &) const = default;
    };
    friend size_t qHash(const BarPictureKey &key, size_t seed)
    {
        return qHashMulti(seed, key.text, key.look.fill, key.look.edge, key.look.caption,
                          key.look.shadow, key.width, key.body.left(), key.body.top(),
                          key.body.width(), key.clip.right(), key.look.radius);
    }
    struct BarPicture
    {
        enum State { Seen, Ready, Direct } state = Seen;
        QImage image;          // the body with its caption
        QPoint offset;         // of image from the text's start
        QRect mixed;           // drawn as text: ink over the body's rounded ends
        QGlyphRun mixedGlyphs; // the caption's glyphs that reach into mixed
        quint64 lastUsed = 0;
    };
    // Draws the bar and its caption from their picture (made on its second
    // showing); false when they are to be drawn as body and text.
    bool paintBarPicture(QPainter &painter, const QRect &area, const QRect &body,
                         const QPixmap &bodyPixmap, const QRectF &textRect, const QString &text,
                         const BarLook &look) const;
    // The glyphs of the shown caption text that may paint in box (relative
    // to the text's start); false when they cannot be told.
    bool mixedGlyphs(const QString &shown, const QRect &box, QGlyphRun *out) const;
    void buildBarPicture(const BarPictureKey &key, const QPixmap &bodyPixmap,
                         BarPicture &picture) const;
    // A new paint: when the pictures outgrow their budget, the ones not
    // shown lately go.
    void beginFrame() const;
    void clearBarPictures() const;

    const ScheduleModel &m_model;
    const BarDefinitions &m_definitions;
    const ViewSettings &m_settings;
    int m_day = 0;
    // Gradient brushes in object-bounding mode serve every bar of a colour.
    mutable QHash<quint64, QBrush> m_brushes;
    // Laid-out captions of the bars last shown on screen, by their text,
    // cut to the width they had.
    struct CachedCaption
    {
        QStaticText text;
        int width = 0;
        bool fits = true;
    };
    const CachedCaption &cachedCaption(const QString &text, int width) const;
    mutable QHash<QString, CachedCaption> m_captions;
    // For buildBarPicture: a caption drawn as its picture would hold it, with
    // the body under it, and alone.
    struct CaptionCanvas
    {
        QImage drawn;   // the body with the caption on it
        QImage bare;    // the body alone
        QImage touched; // the caption alone, on nothing
        QPoint origin;  // where the text starts in the images
    };
    CaptionCanvas paintCaptionCanvas(const BarPictureKey &key, const QPixmap &bodyPixmap,
                                     const CachedCaption &caption) const;
    // Row labels, elided to the column: by text, with the width they fit.
    const QStaticText &cachedLabel(const QString &text, int width, const QFont &font) const;
    mutable QHash<QString, std::pair<int, QStaticText>> m_labels;
    mutable QFont m_labelFont;
    // Shades of colours, as BarDefinitions::shade gives them.
    QColor shaded(const QColor &colour, int steps) const;
    mutable QHash<quint64, QRgb> m_shades;
    mutable QFont m_captionSource; // as set; m_captionFont is what is drawn
    mutable QFont m_captionFont;
    using BodyKey = std::pair<quint64, quint64>;
    mutable QHash<BodyKey, QPixmap> m_bodies;
    mutable double m_bodyRatio = 1.0;
    mutable QFontMetricsF m_captionMetrics{QFont()};
    // The caption font's width of each plain character, when measured; -1:
    // not yet.
    double characterWidth(QChar c) const;
    mutable std::array<double, 128> m_characterWidths = filledArray();
    static std::array<double, 128> filledArray()
    {
        std::array<double, 128> widths;
        widths.fill(-1);
        return widths;
    }

    // A screen shows a few thousand captions at most.
    static constexpr qsizetype MaxBarPictures = 8000;
    static constexpr qsizetype MaxBarPictureBytes = 4 << 20;
    static inline bool s_pictureCaching = true;
    mutable QHash<BarPictureKey, BarPicture> m_barPictures;
    mutable qsizetype m_barPictureBytes = 0;
    mutable quint64 m_frame = 0;
};
