#include "db/historystore.h"

#include "db/plandialect.h"
#include "db/sharedstatements.h"

#include <QSqlQuery>

namespace {

using namespace sharedstatements;

// A bar with its flight's description and link, for putting it back.
const QString kBarWithFlight = QStringLiteral(
    "SELECT t.FlightID, t.GateID, t.TimeBarStartDate, t.TimebarStartTime, t.TimebarEndDate, "
    "t.TimebarEndTime, f.FlightDescription, f.FlightTimebarID "
    "FROM TimeBars AS t LEFT JOIN Flights AS f ON f.FlightID = t.FlightID "
    "WHERE t.TimeBarID = ?");

// Every column of a flight but FlightTimebarID: a flight is added and
// deleted only while it has no bar.
const QString kWholeFlight =
    QStringLiteral("SELECT FlightDescription, FlightNotes, FlightGateInDate, FlightGateInTime, "
                   "FlightGateOutDate, FlightGateOutTime, FlightAircraft, FlightSize, "
                   "FlightArrivalKind, FlightDepartureKind FROM Flights WHERE FlightID = ?");

// The flight exactly as recorded, and still without a bar. IS NOT DISTINCT
// FROM compares NULL with NULL as equal, on a file and on a server.
const QString kSameFlight = QStringLiteral(
    "SELECT COUNT(*) FROM Flights WHERE FlightID = ? "
    "AND FlightDescription IS NOT DISTINCT FROM ? AND FlightNotes IS NOT DISTINCT FROM ? "
    "AND FlightGateInDate IS NOT DISTINCT FROM ? AND FlightGateInTime IS NOT DISTINCT FROM ? "
    "AND FlightGateOutDate IS NOT DISTINCT FROM ? AND FlightGateOutTime IS NOT DISTINCT FROM ? "
    "AND FlightAircraft IS NOT DISTINCT FROM ? AND FlightSize IS NOT DISTINCT FROM ? "
    "AND FlightArrivalKind IS NOT DISTINCT FROM ? AND FlightDepartureKind IS NOT DISTINCT FROM ? "
    "AND FlightTimebarID = 0");

const QString kInsertBar = QStringLiteral(
    "INSERT INTO TimeBars (TimeBarID, TimeBarStartDate, TimebarStartTime, TimebarEndDate, "
    "TimebarEndTime, FlightID, GateID) VALUES (?, ?, ?, ?, ?, ?, ?)");

const QString kUpdateBar = QStringLiteral(
    "UPDATE TimeBars SET TimeBarStartDate = ?, TimebarStartTime = ?, TimebarEndDate = ?, "
    "TimebarEndTime = ?, GateID = ? WHERE TimeBarID = ?");

const QString kInsertFlight = QStringLiteral(
    "INSERT INTO Flights (FlightID, FlightDescription, FlightNotes, FlightGateInDate, "
    "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightAircraft, FlightSize, "
    "FlightArrivalKind, FlightDepartureKind, FlightTimebarID) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");

const QString kDeleteFlight =
    QStringLiteral("DELETE FROM Flights WHERE FlightID = ? AND FlightTimebarID = 0");

// On a server a step locks the rows it checks, so they hold still until it
// commits; a file's step holds the whole plan already.
const QString kLockBar =
    QStringLiteral("SELECT TimeBarID FROM TimeBars WHERE TimeBarID = ? FOR UPDATE");
const QString kLockFlight =
    QStringLiteral("SELECT FlightID FROM Flights WHERE FlightID = ? FOR UPDATE");

std::optional<QString> optionalTextOf(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

QVariantList flightValues(const Flight &f)
{
    return {f.flightId,
            boundValue(f.description),
            boundValue(f.notes),
            boundValue(f.gateInDay),
            boundValue(f.gateInTime),
            boundValue(f.gateOutDay),
            boundValue(f.gateOutTime),
            boundValue(f.aircraft),
            boundValue(f.size),
            boundValue(f.arrivalKind),
            boundValue(f.departureKind)};
}

} // namespace

StoredChange StoredChange::ofBar(std::optional<BarWithFlight> before,
                                 std::optional<BarWithFlight> after)
{
    StoredChange change;
    change.subject = Subject::Bar;
    change.barBefore = std::move(before);
    change.barAfter = std::move(after);
    return change;
}

StoredChange StoredChange::ofFlight(std::optional<Flight> before, std::optional<Flight> after)
{
    StoredChange change;
    change.subject = Subject::Flight;
    change.flightBefore = std::move(before);
    change.flightAfter = std::move(after);
    return change;
}

int StoredChange::id() const
{
    if (subject == Subject::Bar)
        return barBefore ? barBefore->bar.timeBarId : barAfter ? barAfter->bar.timeBarId : 0;
    return flightBefore ? flightBefore->flightId : flightAfter ? flightAfter->flightId : 0;
}

QString StoredChange::flightDescription() const
{
    if (subject == Subject::Bar) {
        const auto &bar = barAfter ? barAfter : barBefore;
        return bar ? bar->flight.description.value_or(QString()) : QString();
    }
    const auto &flight = flightAfter ? flightAfter : flightBefore;
    return flight ? flight->description.value_or(QString()) : QString();
}

bool HistoryStore::bar(int timeBarId, std::optional<BarWithFlight> &out)
{
    out.reset();
    QSqlQuery q;
    if (!m_db.exec(q, kBarWithFlight, {timeBarId}))
        return false;
    if (!q.next())
        return true;
    BarWithFlight &stored = out.emplace();
    Bar &bar = stored.bar;
    bar.timeBarId = timeBarId;
    bar.flightId = intOf(q.value(0));
    bar.gateId = intOf(q.value(1));
    bar.startDay = intOf(q.value(2));
    bar.startTime = intOf(q.value(3));
    bar.endDay = intOf(q.value(4));
    bar.endTime = intOf(q.value(5));
    stored.flight.flightId = bar.flightId;
    stored.flight.description = optionalTextOf(q.value(6));
    // Any value but NULL, read as the link is compared: a number or 0.
    if (!q.value(7).isNull())
        stored.flight.timeBarId = q.value(7).toInt();
    return true;
}

bool HistoryStore::flight(int flightId, std::optional<Flight> &out)
{
    out.reset();
    QSqlQuery q;
    if (!m_db.exec(q, kWholeFlight, {flightId}))
        return false;
    if (!q.next())
        return true;
    Flight &flight = out.emplace();
    flight.flightId = flightId;
    flight.description = optionalTextOf(q.value(0));
    flight.notes = optionalTextOf(q.value(1));
    flight.gateInDay = optionalIntOf(q.value(2));
    flight.gateInTime = optionalIntOf(q.value(3));
    flight.gateOutDay = optionalIntOf(q.value(4));
    flight.gateOutTime = optionalIntOf(q.value(5));
    flight.aircraft = optionalTextOf(q.value(6));
    flight.size = optionalTextOf(q.value(7));
    flight.arrivalKind = optionalTextOf(q.value(8));
    flight.departureKind = optionalTextOf(q.value(9));
    return true;
}

bool HistoryStore::flightBar(int flightId, std::optional<int> &out)
{
    out.reset();
    QSqlQuery q;
    if (!m_db.exec(q, kFlightBar, {flightId}))
        return false;
    if (q.next())
        out = intOf(q.value(0));
    return true;
}

HistoryWrite HistoryStore::apply(const QList<StoredChange> &changes, Direction direction)
{
    HistoryWrite out;
    // A file's write lock, or on a server the rows lockRows() holds, keep
    // the checks true until the writes they allow are stored.
    Transaction transaction(m_db);
    const bool undo = direction == Direction::Undo;
    if (!transaction.isActive() || !m_log.begin(undo ? Change::Cause::Undo : Change::Cause::Redo))
        return out;
    for (qsizetype n = 0; n < changes.size(); ++n) {
        const qsizetype i = undo ? changes.size() - 1 - n : n;
        const StoredChange &change = changes.at(i);
        if (!lockRows(change))
            return out;
        HistoryWrite::Result result =
            change.subject == StoredChange::Subject::Bar
                ? applyBar(undo ? change.barAfter : change.barBefore,
                           undo ? change.barBefore : change.barAfter)
                : applyFlight(undo ? change.flightAfter : change.flightBefore,
                              undo ? change.flightBefore : change.flightAfter);
        if (result == HistoryWrite::Result::Failed)
            result = refusal();
        if (result != HistoryWrite::Result::Done) {
            out.result = result;
            out.refusedChange = int(i);
            return out; // rolled back whole
        }
        if (!log(change, undo))
            return out;
    }
    if (!transaction.commit())
        return out;
    out.result = HistoryWrite::Result::Done;
    return out;
}

bool HistoryStore::lockRows(const StoredChange &change)
{
    if (!PlanDialect(m_db).locksRows())
        return true;
    if (change.subject == StoredChange::Subject::Flight)
        return m_db.exec(kLockFlight, {change.id()});
    const auto &any = change.barBefore ? change.barBefore : change.barAfter;
    return m_db.exec(kLockBar, {change.id()}) &&
           (!any || any->bar.flightId == 0 || m_db.exec(kLockFlight, {any->bar.flightId}));
}

HistoryWrite::Result HistoryStore::refusal() const
{
    switch (guardRefusal(m_db.lastError())) {
    case GuardRefusal::Overlap:
        return HistoryWrite::Result::Conflict;
    case GuardRefusal::SecondBar:
    case GuardRefusal::RowGone:
        return HistoryWrite::Result::Changed;
    case GuardRefusal::RuleBroken:
        return HistoryWrite::Result::RuleBroken;
    case GuardRefusal::None:
        break;
    }
    return HistoryWrite::Result::Failed;
}

bool HistoryStore::log(const StoredChange &change, bool undo)
{
    Change entry;
    entry.cause = undo ? Change::Cause::Undo : Change::Cause::Redo;
    if (change.subject == StoredChange::Subject::Bar) {
        const std::optional<BarWithFlight> &from = undo ? change.barAfter : change.barBefore;
        const std::optional<BarWithFlight> &to = undo ? change.barBefore : change.barAfter;
        const Bar &any = to ? to->bar : from->bar;
        entry.kind = from && to ? Change::Kind::Moved
                     : to       ? Change::Kind::Placed
                                : Change::Kind::Erased;
        entry.flightId = any.flightId;
        entry.timeBarId = any.timeBarId;
        entry.day = any.startDay;
        if (from) {
            entry.oldGateId = from->bar.gateId;
            entry.oldStartTime = from->bar.startTime;
            entry.oldEndTime = from->bar.endTime;
        }
        if (to) {
            entry.newGateId = to->bar.gateId;
            entry.newStartTime = to->bar.startTime;
            entry.newEndTime = to->bar.endTime;
        }
    } else {
        const std::optional<Flight> &to = undo ? change.flightBefore : change.flightAfter;
        const Flight &any = to ? *to : *(undo ? change.flightAfter : change.flightBefore);
        entry.kind = to ? Change::Kind::FlightAdded : Change::Kind::FlightDeleted;
        entry.flightId = any.flightId;
        entry.day = any.gateInDay;
        (to ? entry.newStartTime : entry.oldStartTime) = any.gateInTime;
        (to ? entry.newEndTime : entry.oldEndTime) = any.gateOutTime;
    }
    return m_log.record(entry);
}

HistoryWrite::Result HistoryStore::applyBar(const std::optional<BarWithFlight> &fromRow,
                                            const std::optional<BarWithFlight> &toRow)
{
    using R = HistoryWrite::Result;
    const Bar *from = fromRow ? &fromRow->bar : nullptr;
    const Bar *to = toRow ? &toRow->bar : nullptr;
    const bool fromLinked = fromRow && fromRow->linked();
    const bool toLinked = toRow && toRow->linked();
    const int id = from ? from->timeBarId : to ? to->timeBarId : 0;

    // The bar and its flight's link must be as the change left them.
    std::optional<BarWithFlight> stored;
    if (!bar(id, stored))
        return R::Failed;
    if (fromRow.has_value() != stored.has_value() || (from && !(*from == stored->bar)))
        return R::Changed;
    if (fromLinked && !stored->linked())
        return R::Changed;
    const bool keepsLink = fromLinked && toLinked;
    if (toLinked && !keepsLink) {
        // The flight comes back to its bar: it must still be there, unplaced.
        std::optional<int> barOfFlight;
        if (!flightBar(to->flightId, barOfFlight))
            return R::Failed;
        if (!barOfFlight || *barOfFlight != 0)
            return R::Changed;
    }
    if (to) {
        QSqlQuery overlapping;
        if (!m_db.exec(overlapping, kOverlapping,
                       {to->startDay, to->gateId, id, to->endTime, to->startTime}))
            return R::Failed;
        if (overlapping.next() && overlapping.value(0).toInt() > 0)
            return R::Conflict;
    }

    if (from && to) {
        return m_db.exec(kUpdateBar,
                         {to->startDay, to->startTime, to->endDay, to->endTime, to->gateId, id})
                   ? R::Done
                   : R::Failed;
    }
    if (to) {
        if (!m_db.exec(kInsertBar, {id, to->startDay, to->startTime, to->endDay, to->endTime,
                                    to->flightId, to->gateId}))
            return R::Failed;
        if (!toLinked)
            return R::Done;
        QSqlQuery link;
        if (!m_db.exec(link, kLinkFlight, {id, to->flightId}))
            return R::Failed;
        return link.numRowsAffected() == 1 ? R::Done : R::Changed;
    }
    if (!m_db.exec(kDeleteBar, {id}) || !m_db.exec(kUnlinkFlights, {id}))
        return R::Failed;
    return R::Done;
}

HistoryWrite::Result HistoryStore::applyFlight(const std::optional<Flight> &from,
                                               const std::optional<Flight> &to)
{
    using R = HistoryWrite::Result;
    const int id = from ? from->flightId : to ? to->flightId : 0;
    QSqlQuery check;
    if (from) {
        if (!m_db.exec(check, kSameFlight, flightValues(*from)))
            return R::Failed;
    } else if (!m_db.exec(check, kFlightExists, {id})) {
        return R::Failed;
    }
    const int matching = check.next() ? check.value(0).toInt() : 0;
    check.finish();
    if (matching != (from ? 1 : 0))
        return R::Changed;

    if (from && !to)
        return m_db.exec(kDeleteFlight, {id}) ? R::Done : R::Failed;
    if (to && !from)
        return m_db.exec(kInsertFlight, flightValues(*to)) ? R::Done : R::Failed;
    return R::Done; // a flight's own values are never changed by an edit
}
