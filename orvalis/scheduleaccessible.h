#pragma once

#include <QAccessibleWidget>
#include <QHash>

class Orvalis;

// The control as assistive technology sees it: a list of rows ("Gate A03",
// "Terminal A, heading"), each with its bars as items named by their spoken
// text ("SK 4964, 6:50 am to 8:50 am, 120 minutes"). Rows and bars get their
// interfaces when first asked for; a bar's interface follows the bar, not
// its number, and becomes invalid when the bar goes.
class ScheduleAccessible : public QAccessibleWidget
{
public:
    explicit ScheduleAccessible(Orvalis *view);
    ~ScheduleAccessible() override;

    // Makes Qt create this interface for every schedule control.
    static void installFactory();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    QString text(QAccessible::Text t) const override;

    // The interfaces of a row and of a bar (by the bar's lasting identity).
    QAccessibleInterface *rowInterface(int row) const;
    QAccessibleInterface *barInterface(quint64 barId) const;

    // A bar's lasting identity and where it is now, for the interfaces.
    static quint64 barId(Orvalis *view, int row, int bar);
    static std::pair<int, int> findBar(Orvalis *view, quint64 barId);

private:
    Orvalis *view() const;

    mutable QHash<int, QAccessible::Id> m_rows;
    mutable QHash<quint64, QAccessible::Id> m_bars;
};
