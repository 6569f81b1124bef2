/*
 * Presents the schedule to accessibility clients as a tree: the control at the root, rows below
 * it, bars below the rows. Qt calls the factory to make the root, which creates row and bar
 * objects on first request, registers them with Qt and keeps their ids in two hashes. A row object
 * is tied to its row number; a bar object holds a bar id and looks up its row and place again on
 * each call. Both reach their relatives through the root, so asking twice for the same row or bar
 * gives the same object.
 */
#include "scheduleaccessible.h"

#include "orvalis.h"
#include "orvalis_p.h"

#include <QPointer>
#include <QWindow>

namespace {

// The cast holds only if the view's interface came from the factory below, so installFactory()
// must run before anything queries the view.
ScheduleAccessible *scheduleOf(Orvalis *view)
{
    return static_cast<ScheduleAccessible *>(QAccessible::queryAccessibleInterface(view));
}

// Cuts the rectangle to the visible viewport, so a part scrolled out of view comes back empty.
// With the viewport at global (100, 200), a 50 by 20 rectangle at (0, -10) becomes 50 by 10 at
// (100, 200).
QRect onScreen(Orvalis *view, QRect viewportRect)
{
    QWidget *port = view->viewport();
    return QRect(port->mapToGlobal(viewportRect.topLeft()), viewportRect.size()) &
           QRect(port->mapToGlobal(QPoint(0, 0)), port->size());
}

class RowAccessible : public QAccessibleInterface
{
public:
    RowAccessible(Orvalis *view, int row)
        : m_view(view)
        , m_row(row)
    {
    }
    // Checked against the current count, so the object turns invalid when the schedule shrinks
    // below its row.
    bool isValid() const override { return m_view && m_row < m_view->itemCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_view);
    }
    int childCount() const override { return isValid() ? m_view->timeBarCount(m_row) : 0; }
    QAccessibleInterface *child(int index) const override
    {
        // An id of 0 means no bar.
        const quint64 id = isValid() ? ScheduleAccessible::barId(m_view, m_row, index) : 0;
        return id ? scheduleOf(m_view)->barInterface(id) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Comparing pointers works because barInterface() returns the same object for the same id.
        // The search creates interfaces for the bars it passes.
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return m_view->accessibleRowText(m_row);
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect bars = m_view->rowRect(m_row);
        // Widened to x = 0 so that the label counts as part of the row. QRect::right() is the last
        // pixel inside, hence the + 1: bars from 110 to 399 give a width of 400.
        return onScreen(m_view, QRect(0, bars.top(), bars.right() + 1, bars.height()));
    }
    QAccessible::Role role() const override { return QAccessible::Row; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // An invalid row and one scrolled out of view both have an empty rectangle, so one test
        // covers both.
        s.invisible = rect().isEmpty();
        s.readOnly = m_view && m_view->ItemFlagA(m_row);
        return s;
    }

private:
    // Becomes null when the view is destroyed; clients may still hold this object then, so methods
    // test it first.
    QPointer<Orvalis> m_view;
    int m_row;
};

class BarAccessible : public QAccessibleInterface
{
public:
    BarAccessible(Orvalis *view, quint64 id)
        : m_view(view)
        , m_id(id)
    {
    }
    // The bar's current row and number, looked up afresh because bars can move. A negative second
    // value means that the bar or the view is gone.
    std::pair<int, int> place() const
    {
        return m_view ? ScheduleAccessible::findBar(m_view, m_id) : std::pair<int, int>{-1, -1};
    }
    bool isValid() const override { return place().second >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        const int row = place().first;
        return row >= 0 ? scheduleOf(m_view)->rowInterface(row) : nullptr;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        // A bar number of 0 or more also proves that the view exists, since place() gives -1
        // without one.
        const auto [row, bar] = place();
        if (bar < 0)
            return {};
        if (t == QAccessible::Name)
            return m_view->accessibleBarText(row, bar);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const auto [row, bar] = place();
        return bar < 0 ? QRect() : onScreen(m_view, m_view->barRect(row, bar));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const auto [row, bar] = place();
        s.focusable = true;
        // The bar test must stay first: it keeps m_view from being used after the view has gone.
        s.focused = bar >= 0 && m_view->hasFocus() && m_view->focusedRow() == row &&
                    m_view->focusedBar() == bar;
        s.invisible = rect().isEmpty();
        return s;
    }

private:
    QPointer<Orvalis> m_view;
    quint64 m_id;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Qt also asks with the names of base classes, so a subclass of the control matches here too.
    // Returning null for other objects lets Qt try its other factories.
    if (className == QLatin1String("Orvalis") && object && object->isWidgetType())
        return new ScheduleAccessible(static_cast<Orvalis *>(object));
    return nullptr;
}

} // namespace

ScheduleAccessible::ScheduleAccessible(Orvalis *view)
    : QAccessibleWidget(view, QAccessible::List)
{
}

ScheduleAccessible::~ScheduleAccessible()
{
    // The registered interfaces have no QObject whose end would make Qt drop them, so they are
    // deleted here by id.
    for (const QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
    for (const QAccessible::Id id : std::as_const(m_bars))
        QAccessible::deleteAccessibleInterface(id);
}

quint64 ScheduleAccessible::barId(Orvalis *view, int row, int bar)
{
    const TimeBar *b = view->d->model.bar(row, bar);
    return b ? b->id : 0;
}

std::pair<int, int> ScheduleAccessible::findBar(Orvalis *view, quint64 barId)
{
    return view->d->model.find(barId);
}

void ScheduleAccessible::installFactory()
{
    // The static is initialised once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

Orvalis *ScheduleAccessible::view() const
{
    return static_cast<Orvalis *>(widget());
}

int ScheduleAccessible::childCount() const
{
    return view()->itemCount();
}

QAccessibleInterface *ScheduleAccessible::child(int index) const
{
    // rowInterface() does no range check; this one keeps numbers without a row out of m_rows.
    return index >= 0 && index < childCount() ? rowInterface(index) : nullptr;
}

int ScheduleAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Searches only rows already handed out, so nothing is created. Entries outlive their rows: if
    // row 8 was asked for and 6 rows remain, its object gives -1.
    if (!child || child->role() != QAccessible::Row)
        return -1;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key() < childCount() ? it.key() : -1;
    }
    return -1;
}

QAccessibleInterface *ScheduleAccessible::childAt(int x, int y) const
{
    // Only y decides, so a point over the label column finds its row as well.
    const int row = view()->rowAt(view()->viewport()->mapFromGlobal(QPoint(x, y)).y());
    return row >= 0 ? rowInterface(row) : nullptr;
}

QAccessibleInterface *ScheduleAccessible::focusChild() const
{
    const quint64 id = barId(view(), view()->focusedRow(), view()->focusedBar());
    return id ? barInterface(id) : nullptr;
}

QString ScheduleAccessible::text(QAccessible::Text t) const
{
    // A name set on the widget wins, then the title, then a fixed word.
    if (t == QAccessible::Name && view()->accessibleName().isEmpty())
        return view()->title().isEmpty() ? QStringLiteral("Schedule") : view()->title();
    return QAccessibleWidget::text(t);
}

QAccessibleInterface *ScheduleAccessible::rowInterface(int row) const
{
    // Registering hands the object to Qt's cache; the hash keeps just the id, until the
    // destructor.
    auto it = m_rows.find(row);
    if (it == m_rows.end()) {
        auto *made = new RowAccessible(view(), row);
        it = m_rows.insert(row, QAccessible::registerAccessibleInterface(made));
    }
    return QAccessible::accessibleInterface(*it);
}

QAccessibleInterface *ScheduleAccessible::barInterface(quint64 barId) const
{
    // Keyed by id, so a bar that moves to another row keeps its interface.
    auto it = m_bars.find(barId);
    if (it == m_bars.end()) {
        auto *made = new BarAccessible(view(), barId);
        it = m_bars.insert(barId, QAccessible::registerAccessibleInterface(made));
    }
    return QAccessible::accessibleInterface(*it);
}
