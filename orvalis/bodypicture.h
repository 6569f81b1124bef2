#pragma once

#include "bardefinitions.h"
#include "schedulelayout.h"
#include "schedulemodel.h"
#include "schedulepainter.h"
#include "viewsettings.h"

#include <QImage>
#include <QRect>

#include <vector>

class QPainter;

// The viewport's rows and labels kept as one picture, so that a full
// repaint of a view whose rows did not change is one copy.
//
// The picture is only ever used for a paint of the whole viewport, and only
// while everything it was painted from is as it was: the layout, the
// settings, the bar definitions, the now-line and the proposed bars (kept
// whole and compared), and for each row shown, the row itself and every bar
// it shows (compared one by one, with the hot bar and the focus frame).
// Nothing relies on being told of a change. Rows that differ are painted
// again into the picture, each with the rows beside it (whose pixels may
// reach into it); when many differ, or another view is shown, the paint is
// plain and the picture is made anew on the next whole paint of that view
// (its second showing, so that a newly shown view costs no more than
// before). Plain too: while the mouse drags or a drop is tinted, on
// surfaces other than an untransformed raster image at a pixel ratio of 1,
// and with SchedulePainter's pictures switched off. Once made, the picture
// holds as much memory as the viewport's part of the window (some 8 MB at
// 1920 x 1080).
class BodyPicture
{
public:
    BodyPicture(const SchedulePainter &painter, const ScheduleModel &model,
                const BarDefinitions &definitions, const ViewSettings &settings);

    // Paints dirty of the viewport port as SchedulePainter::paint does.
    void paint(QPainter &painter, const ScheduleLayout &layout, const QRect &port,
               const QRect &dirty, const PaintOverlay &overlay);

    // Off, every whole paint of the view and its header is plain, as it was
    // before pictures of them were kept; for comparison. For all views.
    static void setKeeping(bool on) { s_keeping = on; }
    static bool keeping() { return s_keeping; }

    // How whole paints of the viewport were served, for tests: painted
    // plainly, the picture made, rows painted again into it, copied from it;
    // and the header's whole paints copied from its picture.
    struct Counts
    {
        int plain = 0;
        int made = 0;
        int rowsRepainted = 0;
        int copied = 0;
        int headersCopied = 0;
    };
    static Counts &counts();

    // The image painter paints on, when it is an untransformed raster
    // image of a pixel ratio of 1 that a picture may be copied onto as it
    // was painted; translations by whole pixels are allowed when asked.
    static const QImage *copyableSurface(const QPainter &painter, bool translated = false);
    // Starts a painter on a picture as the one given was started.
    static void beginLike(QPainter &onPicture, const QPainter &onSurface);
    // Copies picture onto painter's surface at at, in the surface's own
    // (untranslated) coordinates.
    static void copy(QPainter &painter, QPoint at, const QImage &picture);

private:
    // Everything besides the rows that the picture's pixels depend on.
    struct Whole
    {
        ScheduleLayout::Geometry geometry;
        QRect port;
        QImage::Format format = QImage::Format_Invalid;
        ViewSettings settings;
        BarDefinitions definitions;
        qint64 nowMinute = -1;
        QList<PaintOverlay::Ghost> ghosts;
        bool operator==(const Whole &) const = default;
    };
    // A bar as shown: what its pixels depend on.
    struct BarState
    {
        qint64 start = 0;
        qint64 end = 0;
        QString text;
        int definition = 0;
        int settingA = 0;
        int mark = 0;
        bool hot = false;
        bool focus = false;
        bool operator==(const BarState &) const = default;
    };
    struct RowState
    {
        bool heading = false;
        quint32 colourA = 0;
        quint32 colourB = 0;
        QString text;
        std::vector<TimeBlock> blocks;
        std::vector<BarState> bars;
        bool tallInk = false; // its texts may draw far beyond their line
    };
    // The minutes whose bars a whole paint may show.
    struct Span
    {
        qint64 from = 0;
        qint64 to = 0;
    };

    // The surface the painter paints on, when the picture may serve it.
    const QImage *keptSurface(const QPainter &painter, const ScheduleLayout &layout,
                              const QRect &port, const QRect &dirty,
                              const PaintOverlay &overlay) const;
    Whole whole(const ScheduleLayout &layout, const QRect &port, const QImage &surface,
                const PaintOverlay &overlay) const;
    static Span span(const ScheduleLayout &layout, const QRect &port);
    BarState barState(const TimeBar &bar, const PaintOverlay &overlay) const;
    bool isAsKept(const BarState &kept, const TimeBar &bar, const PaintOverlay &overlay) const;
    RowState rowState(int row, Span span, const PaintOverlay &overlay) const;
    bool rowIsAsKept(const RowState &kept, int row, Span span, const PaintOverlay &overlay) const;
    // The rows a whole paint of port shows, as SchedulePainter chooses them.
    static std::pair<int, int> rowsShown(const ScheduleLayout &layout, const QRect &port);
    std::vector<RowState> rowStates(const ScheduleLayout &layout, const QRect &port,
                                    const PaintOverlay &overlay) const;
    bool rowsAreAsKept(const std::vector<RowState> &kept, const ScheduleLayout &layout,
                       const QRect &port, const PaintOverlay &overlay) const;
    // The picture painted whole, of the view last painted plainly.
    void make(const QPainter &onScreen, const ScheduleLayout &layout, const PaintOverlay &overlay);
    // Paints the rows that changed again into the picture; false, leaving
    // the picture as it was, when that is not the way.
    bool repaintChangedRows(const QPainter &onScreen, const ScheduleLayout &layout,
                            const PaintOverlay &overlay);
    // Each row's pixels stay within the row and the rows beside it.
    bool rowsStayNearby(const ScheduleLayout &layout) const;

    const SchedulePainter &m_painter;
    const ScheduleModel &m_model;
    const BarDefinitions &m_definitions;
    const ViewSettings &m_settings;

    static inline bool s_keeping = true;

    QImage m_image;
    bool m_valid = false;
    Whole m_whole;                // what the picture was painted from
    std::vector<RowState> m_rows; // the rows it shows
    bool m_nearby = false;        // rows may be painted again one by one
    // The last whole paint done plainly: the same view painted whole again
    // makes the picture.
    bool m_seen = false;
    Whole m_seenWhole;
    std::vector<RowState> m_seenRows;
};

// The title and the ruler kept as one picture, on the same terms as the
// viewport's rows: used for a paint of the whole header while everything it
// is painted from (the layout, the settings, the shown day) is as it was,
// and made on the second whole paint of the same header.
class HeaderPicture
{
public:
    HeaderPicture(const SchedulePainter &painter, const ViewSettings &settings);

    // Paints the header as SchedulePainter::paintHeader does; header and
    // dirty are in the header widget's coordinates.
    void paint(QPainter &painter, const ScheduleLayout &layout, const QRect &header,
               const QRect &dirty, int day);

private:
    struct Key
    {
        ScheduleLayout::Geometry geometry;
        QRect header;
        QTransform transform;
        QImage::Format format = QImage::Format_Invalid;
        ViewSettings settings;
        int day = 0;
        bool operator==(const Key &) const = default;
    };

    const SchedulePainter &m_painter;
    const ViewSettings &m_settings;
    QImage m_image;
    bool m_valid = false;
    Key m_key;
    bool m_seen = false;
    Key m_seenKey;
};
