/*
 * Reads bars, flights and gates whole from the plan and undoes or redoes recorded changes to them.
 * A StoredChange holds a row as it was before and after an edit, and an absent side means the row
 * did not exist then. apply() takes a list of such changes through one transaction: for each it
 * locks the rows, checks that the plan still looks as the change left it, writes the other side
 * and logs the step. The applyBar, applyFlight and applyGate steps answer with a result instead of
 * forcing a write, and the first answer other than Done gives up the whole list. The statements
 * and the value lists bound to them are matched by position, so a column added to one must be
 * added to the other.
 */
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

// The bar's number is bound rather than left to the database: a bar put back must carry its old
// number, because the flight's link and other recorded changes name it by that.
const QString kInsertBar = QStringLiteral(
    "INSERT INTO TimeBars (TimeBarID, TimeBarStartDate, TimebarStartTime, TimebarEndDate, "
    "TimebarEndTime, FlightID, GateID) VALUES (?, ?, ?, ?, ?, ?, ?)");

// FlightID is not among the columns: moving a bar changes its days, times and gate, while the
// flight it stands for stays the same.
const QString kUpdateBar = QStringLiteral(
    "UPDATE TimeBars SET TimeBarStartDate = ?, TimebarStartTime = ?, TimebarEndDate = ?, "
    "TimebarEndTime = ?, GateID = ? WHERE TimeBarID = ?");

// The placeholders follow the order of flightValues(). The link is written as 0, so a flight comes
// back unplaced, and putting its bar back is a change of its own that sets the link.
const QString kInsertFlight = QStringLiteral(
    "INSERT INTO Flights (FlightID, FlightDescription, FlightNotes, FlightGateInDate, "
    "FlightGateInTime, FlightGateOutDate, FlightGateOutTime, FlightAircraft, FlightSize, "
    "FlightArrivalKind, FlightDepartureKind, FlightTimebarID) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");

// With a bar on the flight this matches no row, which is not an error in SQL. applyFlight()
// therefore establishes with kSameFlight that the flight is there and unplaced before it runs
// this.
const QString kDeleteFlight =
    QStringLiteral("DELETE FROM Flights WHERE FlightID = ? AND FlightTimebarID = 0");

// A gate is written whole: its name and every rule, an empty rule as NULL.
const QString kWholeGate =
    QStringLiteral("SELECT GateTerminal, GateDescription, GateMinSize, GateMaxSize, GateArrivals, "
                   "GateDepartures, GateBuffer, GateContact FROM Gates WHERE GateID = ?");
// For a gate without a number yet: the database picks one, and RETURNING hands it back to
// insertGate().
const QString kInsertGate = QStringLiteral(
    "INSERT INTO Gates (GateTerminal, GateDescription, GateMinSize, GateMaxSize, GateArrivals, "
    "GateDepartures, GateBuffer, GateContact) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING GateID");
// GateID stands last, out of its natural place, so that the list from gateValues() can be used as
// it is with the number appended.
const QString kInsertGateWithId = QStringLiteral(
    "INSERT INTO Gates (GateTerminal, GateDescription, GateMinSize, GateMaxSize, GateArrivals, "
    "GateDepartures, GateBuffer, GateContact, GateID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kUpdateGate = QStringLiteral(
    "UPDATE Gates SET GateTerminal = ?, GateDescription = ?, GateMinSize = ?, GateMaxSize = ?, "
    "GateArrivals = ?, GateDepartures = ?, GateBuffer = ?, GateContact = ? WHERE GateID = ?");
// This does not look for bars on the gate; applyGate() counts them with kBarsOnGate first.
const QString kDeleteGate = QStringLiteral("DELETE FROM Gates WHERE GateID = ?");
const QString kBarsOnGate = QStringLiteral("SELECT COUNT(*) FROM TimeBars WHERE GateID = ?");
const QString kLockGate = QStringLiteral("SELECT GateID FROM Gates WHERE GateID = ? FOR UPDATE");

// On a server a step locks the rows it checks, so they hold still until it
// commits; a file's step holds the whole plan already.
const QString kLockBar =
    QStringLiteral("SELECT TimeBarID FROM TimeBars WHERE TimeBarID = ? FOR UPDATE");
const QString kLockFlight =
    QStringLiteral("SELECT FlightID FROM Flights WHERE FlightID = ? FOR UPDATE");

// Keeps NULL apart from an empty text. kSameFlight tells the two apart as well, so folding them
// together here would make an untouched flight look changed.
std::optional<QString> optionalTextOf(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

// The number first, then the ten columns in the order shared by kSameFlight and kInsertFlight.
// Both statements take this one list, so neither can be reordered alone.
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

// A rule's text as stored: NULL where the gate has none.
QVariant ruleValue(const QString &text)
{
    // gate() reads NULL back as an empty text, so a gate without the rule compares equal to itself
    // after a round trip through the table.
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// The gate's columns in the order of kInsertGate and kUpdateGate.
QVariantList gateValues(const GateRow &g)
{
    // A buffer of 0 or less is stored as NULL, meaning no rule. The contact rule has three states:
    // not set becomes NULL, true becomes 1 and false becomes 0.
    const GateRules &r = g.rules;
    return {boundValue(g.terminal),
            g.description,
            ruleValue(r.minSize),
            ruleValue(r.maxSize),
            ruleValue(r.arrivals),
            ruleValue(r.departures),
            r.bufferMinutes > 0 ? QVariant(r.bufferMinutes) : QVariant(QMetaType::fromType<int>()),
            r.contact ? QVariant(*r.contact ? 1 : 0) : QVariant(QMetaType::fromType<int>())};
}

} // namespace

// Only an after is a bar placed, only a before is a bar erased, and both together are a move. At
// least one side must be given, since log() reads the row from whichever side is there.
StoredChange StoredChange::ofBar(std::optional<BarWithFlight> before,
                                 std::optional<BarWithFlight> after)
{
    StoredChange change;
    change.subject = Subject::Bar;
    change.barBefore = std::move(before);
    change.barAfter = std::move(after);
    return change;
}

// A flight is recorded as added (only an after) or deleted (only a before). With both sides
// applyFlight() checks the stored flight but writes nothing.
StoredChange StoredChange::ofFlight(std::optional<Flight> before, std::optional<Flight> after)
{
    StoredChange change;
    change.subject = Subject::Flight;
    change.flightBefore = std::move(before);
    change.flightAfter = std::move(after);
    return change;
}

// Both sides together are an edit of the gate's name or rules. As with bars, one side at least
// must be present: applyGate() writes from the after state without a further test when it is not
// deleting.
StoredChange StoredChange::ofGate(std::optional<GateRow> before, std::optional<GateRow> after)
{
    StoredChange change;
    change.subject = Subject::Gate;
    change.gateBefore = std::move(before);
    change.gateAfter = std::move(after);
    return change;
}

// Both sides describe the same row, so the first one present will do. 0 means that the change
// holds neither side.
int StoredChange::id() const
{
    if (subject == Subject::Bar)
        return barBefore ? barBefore->bar.timeBarId : barAfter ? barAfter->bar.timeBarId : 0;
    if (subject == Subject::Gate)
        return gateBefore ? gateBefore->gateId : gateAfter ? gateAfter->gateId : 0;
    return flightBefore ? flightBefore->flightId : flightAfter ? flightAfter->flightId : 0;
}

// Outer blanks are dropped and inner runs become one blank: "  A   12 " reads "gate A 12". A gate
// 7 whose name is only blanks reads "gate number 7".
QString StoredChange::gateName(const GateRow &gate)
{
    const QString name = gate.description.simplified();
    return name.isEmpty() ? QStringLiteral("gate number %1").arg(gate.gateId)
                          : QStringLiteral("gate ") + name;
}

// A gate is called by its name before the change, so one renamed from A1 to B2 is still "gate A1"
// here. Bars and flights take the description after the change where there is one. The text is
// empty when the description is NULL or no side is present.
QString StoredChange::flightDescription() const
{
    if (subject == Subject::Gate) {
        const auto &gate = gateBefore ? gateBefore : gateAfter;
        return gate ? gateName(*gate) : QString();
    }
    if (subject == Subject::Bar) {
        const auto &bar = barAfter ? barAfter : barBefore;
        return bar ? bar->flight.description.value_or(QString()) : QString();
    }
    const auto &flight = flightAfter ? flightAfter : flightBefore;
    return flight ? flight->description.value_or(QString()) : QString();
}

// False means that the query failed. A bar that does not exist gives true with out empty, so
// callers must look at both. This reading is shared by flight() and gate().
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
    // Taken from the bar and not from the joined row: the LEFT JOIN also returns a bar whose
    // flight is gone, with NULL for the description and the link.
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

// The text rules read NULL as an empty text, matching what ruleValue() writes. applyGate()
// compares the result as a whole, so a column read differently from how it is written would make
// each gate look changed.
bool HistoryStore::gate(int gateId, std::optional<GateRow> &out)
{
    out.reset();
    QSqlQuery q;
    if (!m_db.exec(q, kWholeGate, {gateId}))
        return false;
    if (!q.next())
        return true;
    GateRow &gate = out.emplace();
    gate.gateId = gateId;
    gate.terminal = optionalTextOf(q.value(0));
    gate.description = q.value(1).toString();
    GateRules &rules = gate.rules;
    rules.minSize = q.value(2).toString();
    rules.maxSize = q.value(3).toString();
    rules.arrivals = q.value(4).toString();
    rules.departures = q.value(5).toString();
    rules.bufferMinutes = intOf(q.value(6));
    // Left unset on NULL, because "no rule" and a stored 0 are different answers and must both
    // survive an undo.
    if (!q.value(7).isNull())
        rules.contact = intOf(q.value(7)) != 0;
    return true;
}

// A gate with a number is put back under that number, as undoing a removal needs. A gate numbered
// 0 is new and gets its number from the database; only then is newGateId written, and it may be
// null.
bool HistoryStore::insertGate(const GateRow &gate, int *newGateId)
{
    if (gate.gateId != 0)
        return m_db.exec(kInsertGateWithId, gateValues(gate) << gate.gateId);
    QSqlQuery insert;
    if (!m_db.prepare(insert, kInsertGate))
        return false;
    const qint64 id = m_db.insert(insert, gateValues(gate));
    if (id < 0)
        return false;
    if (newGateId)
        *newGateId = int(id);
    return true;
}

// The result tells whether the statement ran, not whether a row was there to change. applyGate()
// compares the stored row beforehand for that reason.
bool HistoryStore::updateGate(const GateRow &gate)
{
    return m_db.exec(kUpdateGate, gateValues(gate) << gate.gateId);
}

bool HistoryStore::deleteGate(int gateId)
{
    return m_db.exec(kDeleteGate, {gateId});
}

// count is set only when the result is true; on a failed query it keeps the caller's value.
bool HistoryStore::barsOnGate(int gateId, int &count)
{
    QSqlQuery q;
    if (!m_db.exec(q, kBarsOnGate, {gateId}))
        return false;
    count = q.next() ? intOf(q.value(0)) : 0;
    return true;
}

// Where the plan does not lock rows this succeeds without running anything. A row lock lasts until
// its transaction ends, so this is of use only inside one that also covers the later writes.
bool HistoryStore::lockGate(int gateId)
{
    return !PlanDialect(m_db).locksRows() || m_db.exec(kLockGate, {gateId});
}

// Three answers on success: out empty when there is no such flight, 0 when the flight has no bar,
// else the number of its bar.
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

// Makes all of the changes or none. Each return ahead of the commit leaves the transaction
// uncommitted, so the steps already made go with it.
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
        // Undo walks from the last change to the first: with three changes it visits 2, 1, 0. Take
        // a flight added and then placed: its bar must go first, because applyFlight() deletes a
        // flight only while its link is 0.
        const qsizetype i = undo ? changes.size() - 1 - n : n;
        const StoredChange &change = changes.at(i);
        // The locks come before the checks; a row read first and locked afterwards could change in
        // between.
        if (!lockRows(change))
            return out;
        // The first argument is the state that must be stored now, the second the state to write.
        // Undo swaps them: it expects the after side and restores the before side.
        HistoryWrite::Result result =
            change.subject == StoredChange::Subject::Bar
                ? applyBar(undo ? change.barAfter : change.barBefore,
                           undo ? change.barBefore : change.barAfter)
            : change.subject == StoredChange::Subject::Gate
                ? applyGate(undo ? change.gateAfter : change.gateBefore,
                            undo ? change.gateBefore : change.gateAfter)
                : applyFlight(undo ? change.flightAfter : change.flightBefore,
                              undo ? change.flightBefore : change.flightAfter);
        // Only a failed statement is looked up in the database's last error. Changed and Conflict
        // found by the checks are final answers, with no database error behind them.
        if (result == HistoryWrite::Result::Failed)
            result = refusal();
        if (result != HistoryWrite::Result::Done) {
            out.result = result;
            // The position in the caller's list, not in the order of the walk: when the first step
            // in undoing three changes is refused, this is 2.
            out.refusedChange = int(i);
            return out; // rolled back whole
        }
        if (!log(change, undo))
            return out;
    }
    // Done is set only after the commit has succeeded, so success is not reported for writes that
    // were not stored.
    if (!transaction.commit())
        return out;
    out.result = HistoryWrite::Result::Done;
    return out;
}

// A bar's step also checks and writes its flight's link, so both rows are locked. Either side
// gives the right flight, as a move does not change it. When an erased bar is to come back there
// is no bar row to lock, and the flight's lock is the one that counts. Flight number 0 is skipped.
bool HistoryStore::lockRows(const StoredChange &change)
{
    if (!PlanDialect(m_db).locksRows())
        return true;
    if (change.subject == StoredChange::Subject::Flight)
        return m_db.exec(kLockFlight, {change.id()});
    if (change.subject == StoredChange::Subject::Gate)
        return lockGate(change.id());
    const auto &any = change.barBefore ? change.barBefore : change.barAfter;
    return m_db.exec(kLockBar, {change.id()}) &&
           (!any || any->bar.flightId == 0 || m_db.exec(kLockFlight, {any->bar.flightId}));
}

// Turns a refusal by the plan's own guards into the result the checks in applyBar() and its
// fellows would give. It reads the last error, so it must run before another statement does.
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

// Logs what was done to the plan now, not the original edit. Undoing a placed bar has a from and
// no to, so it is entered as Erased, with the cause Undo.
bool HistoryStore::log(const StoredChange &change, bool undo)
{
    Change entry;
    entry.cause = undo ? Change::Cause::Undo : Change::Cause::Redo;
    if (change.subject == StoredChange::Subject::Bar) {
        const std::optional<BarWithFlight> &from = undo ? change.barAfter : change.barBefore;
        const std::optional<BarWithFlight> &to = undo ? change.barBefore : change.barAfter;
        // When the bar is gone after this step its flight, number and day come from the state it
        // had before, which must then be present.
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
    } else if (change.subject == StoredChange::Subject::Gate) {
        const std::optional<GateRow> &from = undo ? change.gateAfter : change.gateBefore;
        const std::optional<GateRow> &to = undo ? change.gateBefore : change.gateAfter;
        entry.kind = from && to ? Change::Kind::GateChanged
                     : to       ? Change::Kind::GateAdded
                                : Change::Kind::GateRemoved;
        // The old gate is filled when the gate existed before this step and the new one when it
        // exists after it, so a change of rules names the same gate in both.
        if (from)
            entry.oldGateId = from->gateId;
        if (to)
            entry.newGateId = to->gateId;
    } else {
        // Undoing a deletion brings the flight back and is entered as FlightAdded, with the gate
        // times in the new fields. A deletion puts them in the old fields.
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

// Runs all of its checks before the first write: the bar is as expected, the flight is free to be
// linked, and the gate has room. Then it updates, inserts or deletes, depending on which sides are
// present.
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
    // Presence must agree too: a bar expected to be absent whose number is in use again counts as
    // changed, just like one that has vanished.
    if (fromRow.has_value() != stored.has_value() || (from && !(*from == stored->bar)))
        return R::Changed;
    if (fromLinked && !stored->linked())
        return R::Changed;
    // A moved bar that keeps its flight must skip the next check: the flight's link already names
    // this very bar, so asking for 0 would refuse the move.
    const bool keepsLink = fromLinked && toLinked;
    if (toLinked && !keepsLink) {
        // The flight comes back to its bar: it must still be there, unplaced.
        std::optional<int> barOfFlight;
        if (!flightBar(to->flightId, barOfFlight))
            return R::Failed;
        // Empty means that the flight is gone, and a number other than 0 that it has been placed
        // again meanwhile.
        if (!barOfFlight || *barOfFlight != 0)
            return R::Changed;
    }
    // Erasing needs no room on a gate, so only a bar that will exist afterwards is checked. A
    // refusal by the plan's overlap guard leads to the same Conflict by way of refusal().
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
        // The link must land on exactly one flight. If it does not, the bar just inserted is taken
        // back as well, because apply() does not commit after Changed.
        return link.numRowsAffected() == 1 ? R::Done : R::Changed;
    }
    // The links are cleared by the bar's number, so that no flight goes on naming a bar that is no
    // longer there.
    if (!m_db.exec(kDeleteBar, {id}) || !m_db.exec(kUnlinkFlights, {id}))
        return R::Failed;
    return R::Done;
}

// A flight to be deleted must match its recorded values in full and have no bar. One to be put
// back must find its number unused.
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
    // Ends the read before the same table is written; one row was fetched and the query may still
    // be open.
    check.finish();
    if (matching != (from ? 1 : 0))
        return R::Changed;

    if (from && !to)
        return m_db.exec(kDeleteFlight, {id}) ? R::Done : R::Failed;
    if (to && !from)
        return m_db.exec(kInsertFlight, flightValues(*to)) ? R::Done : R::Failed;
    return R::Done; // a flight's own values are never changed by an edit
}

// Checks and writes a gate as one whole row, so an edit of a single rule still expects the name
// and the other rules to be as recorded.
HistoryWrite::Result HistoryStore::applyGate(const std::optional<GateRow> &from,
                                             const std::optional<GateRow> &to)
{
    using R = HistoryWrite::Result;
    const int id = from ? from->gateId : to ? to->gateId : 0;
    // The whole row must be as the change left it: a rule or the name
    // another program changed meanwhile is not overwritten.
    std::optional<GateRow> stored;
    if (!gate(id, stored))
        return R::Failed;
    // Comparing the optionals covers presence as well: two empty ones are equal, and an empty one
    // differs from any gate. A gate to be put back is thus refused when its number is taken.
    if (stored != from)
        return R::Changed;
    if (from && !to) {
        // A bar placed on the gate since makes it no longer the gate the
        // change added.
        int bars = 0;
        if (!barsOnGate(id, bars))
            return R::Failed;
        if (bars > 0)
            return R::Changed;
        return deleteGate(id) ? R::Done : R::Failed;
    }
    // The recorded gate carries its number, so insertGate() puts it back under the same one and
    // recorded changes that name it still fit.
    if (to && !from)
        return insertGate(*to) ? R::Done : R::Failed;
    return updateGate(*to) ? R::Done : R::Failed;
}
