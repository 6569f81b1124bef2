#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QRect>

class QScrollBar;
class QStyle;

// A full repaint of the control paints its scroll bars again as they were.
// Watching them, this keeps a picture of each bar shown twice unchanged and
// draws it instead of the bar's own painting. A bar is kept only when its
// style paints every pixel of it whatever lies under it, and never while the
// mouse is on it (its hover and pressed states are not all visible here), so
// the picture is what the bar itself would paint.
class ScrollBarPictures : public QObject
{
public:
    using QObject::QObject;
    void watch(QScrollBar *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Look
    {
        QSize size;
        int minimum = 0;
        int maximum = 0;
        int position = 0;
        int pageStep = 0;
        int orientation = 0;
        int state = 0;
        int direction = 0;
        bool upsideDown = false;
        qint64 palette = 0;
        const QStyle *style = nullptr;
        bool operator==(const Look &) const = default;
    };
    struct Entry
    {
        Look look;
        QPixmap picture;
        bool refused = false; // this look cannot be kept
    };
    QHash<const QScrollBar *, Entry> m_entries;
};
