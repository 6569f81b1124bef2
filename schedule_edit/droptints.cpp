#include "schedule_edit/droptints.h"

#include "flights/flightlist.h"
#include "orvalis/orvalis.h"
#include "schedule_view/bartexts.h"
#include "schedule_view/dayrules.h"

#include <QDragEnterEvent>

#include <algorithm>

DropTints::DropTints(Orvalis &view, ScheduleStore &store, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_store(store)
{
    // The viewport sees the drag before the control handles it.
    view.viewport()->installEventFilter(this);
    connect(&view, &Orvalis::barDragStarted, this, &DropTints::barDragStarted);
}

void DropTints::barDragStarted(int row, int bar)
{
    m_view.setRefusingRows(DayRules::of(m_view).rowsRefusingBar(m_view.TimeBarKey(row, bar)));
}

bool DropTints::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        int span = 0;
        const auto flightId =
            FlightList::flightIdFrom(static_cast<QDropEvent *>(event)->mimeData());
        bartexts::FlightInfo info;
        // A flight that cannot be read gets no tints; the drop itself says why.
        if (flightId && bartexts::lookUpFlightInfo(m_store, *flightId, info) && info.found)
            span = static_cast<qint16>(info.duration); // as a dropped bar gets it
        m_view.setRefusingRows(flightId ? DayRules::of(m_view).rowsRefusingFlight(*flightId)
                                        : QList<int>());
        m_view.setDropSpanMinutes(std::max(0, span));
        break;
    }
    case QEvent::DragLeave:
    case QEvent::Drop:
        m_view.setDropSpanMinutes(0);
        m_view.setRefusingRows({});
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
