#include "schedule_edit/flightdrop.h"

#include "desktop/twips.h"
#include "flights/flightlist.h"
#include "orvalis/orvalis.h"
#include "schedule_edit/editfeedback.h"
#include "schedule_edit/flightplacer.h"
#include "schedule_edit/gaterows.h"

namespace {
// Minutes of a day run from 0 to 1439; a bar starts and ends on one day.
constexpr int kLastMinuteOfDay = 24 * 60 - 1;
} // namespace

FlightDrop::FlightDrop(Orvalis &view, FlightList &list, FlightPlacer &placer,
                       EditFeedback &feedback)
    : m_view(view)
    , m_list(list)
    , m_placer(placer)
    , m_feedback(feedback)
{
}

void FlightDrop::Orvalis1_DragDrop(QObject * /*source*/, double x, double y)
{
    m_view.DragDropAt(twips::toPixelsHalfEven(x), twips::toPixelsHalfEven(y));
}

void FlightDrop::Orvalis1_DragDropInfo(int area, int row, int overlap, int time)
{
    // A flight that keeps its own times does not go where it was let go: the
    // bar under that point is no reason to refuse it, its own span decides.
    if (area == Orvalis::BarArea && m_view.dropKeepsOwnTimes()) {
        placeSelectedFlight(row, std::nullopt);
    } else if (area == Orvalis::BarArea && overlap == 0) {
        placeSelectedFlight(row, time);
    } else if (overlap > 0) {
        m_view.CancelMouseAction();
        m_feedback.conflict();
        const int day = m_view.StartDate();
        m_view.flashTimeBar(row, m_view.firstOverlappingBar(-1, -1, row, time, time + 1, day, day));
    }
}

void FlightDrop::placeSelectedFlight(int row, std::optional<int> time)
{
    // Heading rows have no gate; the control reports them as another area,
    // and this keeps it so.
    if (!isGateRow(m_view, row))
        return;
    // A drag begun where no line was selected carries no flight.
    const int listIndex = m_list.selectedIndex();
    const auto flightId = m_list.selectedFlightId();
    if (listIndex < 0 || !flightId)
        return;
    const auto flight = m_placer.lookUp(*flightId);
    if (!flight)
        return;

    const int start = time.value_or(flight->gateInTime);
    // The stay at the gate, in the 16 bits a bar's minutes are kept in.
    const int end = start + static_cast<qint16>(flight->duration);
    // A stay that would run past midnight has no place on the shown day: the
    // control would end the bar on the next day, and the stored bar would
    // come back reversed across the whole day.
    if (end > kLastMinuteOfDay) {
        m_view.CancelMouseAction();
        m_feedback.tell(QStringLiteral("The flight's stay at the gate would run past midnight. "
                                       "Please place it earlier in the day."));
        return;
    }
    const int day = m_view.StartDate();
    // The whole span must be free, not only the point of the drop: a bar
    // placed on a free minute may not reach into the next bar of the gate.
    if (m_view.TimeSpanOverlaps(row, -1, row, start, end, day, day) != 0) {
        m_view.CancelMouseAction();
        m_feedback.conflict();
        m_view.flashTimeBar(row, m_view.firstOverlappingBar(-1, -1, row, start, end, day, day));
        return;
    }
    const int bar = m_view.InsertTimeBar(row, start, end, day, day);
    if (bar < 0)
        return;
    m_placer.place(row, bar, *flightId, *flight, listIndex);
}
