#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QRect>

class QScrollBar;
class QStyle;

// A full repaint of the control paints its scroll bars again as they were,
// and a scroll step paints them again with the slider moved. Watching them,
// this keeps a picture of each bar shown twice unchanged and draws it instead
// of the bar's own painting; once a bar's slider moves, it also keeps the bar
// without its slider and the slider alone, and draws the slider where it now
// lies on that. A bar is kept only when its style paints every pixel of it
// whatever lies under it, and never while the mouse is on it (its hover and
// pressed states are not all visible here), so the picture is what the bar
// itself would paint; the slider is drawn so only over the stretch of the
// bar at whose middle and both ends that gives exactly what the bar paints.
class ScrollBarPictures : public QObject
{
public:
    using QObject::QObject;
    void watch(QScrollBar *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Everything the style paints a bar from, but where its slider is.
    struct Look
    {
        QSize size;
        int minimum = 0;
        int maximum = 0;
        int pageStep = 0;
        int orientation = 0;
        int state = 0;
        int direction = 0;
        bool upsideDown = false;
        qint64 palette = 0;
        const QStyle *style = nullptr;
        bool operator==(const Look &) const = default;
    };
    enum class Kept { NotYet, Ready, Refused };
    struct Entry
    {
        Look look;
        int position = 0;
        QPixmap picture; // the bar as it stands at position
        Kept still = Kept::NotYet;
        QPixmap groove;       // the bar without its slider
        QPixmap slider;       // the slider alone, as painted on the bar
        int sliderMargin = 0; // of the bar around the slider, in the slider picture
        int firstMoving = 0;  // the slider positions it may be drawn at
        int lastMoving = 0;
        Kept moving = Kept::NotYet;
    };
    static bool keepStill(const QScrollBar *bar, Entry &entry);
    static bool keepMoving(const QScrollBar *bar, Entry &entry);
    QHash<const QScrollBar *, Entry> m_entries;
};
