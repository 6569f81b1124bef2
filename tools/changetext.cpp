/*
 * Words the entries of the plan's change log, one line of text each, in two forms. sentence()
 * builds the line a planner reads: what() picks the wording by the kind of change, barChange()
 * serves the changes of a bar, and causeText() closes the line. An entry whose kind is not known
 * goes to withIds() instead, which prints the stored ids and times and uses no names. The small
 * helpers turn missing values into marks or general words, so an entry with gaps still gives a
 * full line.
 */
#include "changetext.h"

#include "printabletext.h"

#include "db/changelog.h"
#include "texts/clocktext.h"
#include "texts/daynumbers.h"

namespace changetext {

namespace {

using printabletext::escaped;

QString timeText(const std::optional<int> &minute)
{
    return minute ? clocktext::shortText(*minute) : QStringLiteral("--:--");
}

// The long dash is for the sentences; withIds() passes a plain "-".
QString spanText(const std::optional<int> &start, const std::optional<int> &end, QChar dash = u'–')
{
    return timeText(start) + dash + timeText(end);
}

QString dayText(const std::optional<int> &day)
{
    return day ? daynumbers::toDate(*day).toString(Qt::ISODate) : QStringLiteral("-");
}

// The name the plan gives now, else the id the log keeps ("gate 3").
QString nameOr(const QString &name, const std::optional<int> &id, const QString &word)
{
    if (!name.isEmpty())
        return escaped(name);
    if (id)
        return QStringLiteral("%1 %2").arg(word).arg(*id);
    return QStringLiteral("no %1").arg(word);
}

// Placed reads only the new gate and span, Erased only the old ones, and what is left reads both
// sides.
QString barChange(const NamedChange &named)
{
    const Change &c = named.logged.change;
    const QString flight = nameOr(named.flight, c.flightId, QStringLiteral("flight"));
    const QString oldGate = nameOr(named.oldGate, c.oldGateId, QStringLiteral("gate"));
    const QString newGate = nameOr(named.newGate, c.newGateId, QStringLiteral("gate"));
    const QString oldSpan = spanText(c.oldStartTime, c.oldEndTime);
    const QString newSpan = spanText(c.newStartTime, c.newEndTime);
    if (c.kind == Change::Kind::Placed)
        return QStringLiteral("%1 placed at %2 %3").arg(flight, newGate, newSpan);
    if (c.kind == Change::Kind::Erased)
        return QStringLiteral("%1 erased from %2 %3").arg(flight, oldGate, oldSpan);
    // A bar that keeps its gate and changes its length was stretched at an
    // end; any other change is a move.
    const bool sameGate = c.oldGateId && c.newGateId && *c.oldGateId == *c.newGateId;
    // In minutes, on one gate: 390 to 460 becoming 400 to 470 keeps its length of 70 and is told
    // as moved; becoming 390 to 480 makes it 90 and is told as resized. If one of the four times
    // is missing, the length does not count as kept.
    const bool lengthKept = c.oldStartTime && c.oldEndTime && c.newStartTime && c.newEndTime &&
                            *c.oldEndTime - *c.oldStartTime == *c.newEndTime - *c.newStartTime;
    if (sameGate && !lengthKept)
        return QStringLiteral("%1 resized at %2 from %3 to %4")
            .arg(flight, newGate, oldSpan, newSpan);
    // One arg() call fills all five places in a single pass, so a "%2" inside a flight's or gate's
    // name is printed as it is; chained calls would replace it.
    return QStringLiteral("%1 moved from %2 %3 to %4 %5")
        .arg(flight, oldGate, oldSpan, newGate, newSpan);
}

// A flight of its own: "flight SK 8026", or "flight 12" once deleted.
QString flightOf(const NamedChange &named)
{
    const std::optional<int> &id = named.logged.change.flightId;
    if (!named.flight.isEmpty())
        return QStringLiteral("flight ") + escaped(named.flight);
    return id ? QStringLiteral("flight %1").arg(*id) : QStringLiteral("a flight");
}

// A gate of its own: "gate B12", or "gate 7" once removed.
QString gateOf(const QString &name, const std::optional<int> &id)
{
    if (!name.isEmpty())
        return QStringLiteral("gate ") + escaped(name);
    return id ? QStringLiteral("gate %1").arg(*id) : QStringLiteral("a gate");
}

QString what(const NamedChange &named)
{
    const Change &c = named.logged.change;
    switch (c.kind) {
    case Change::Kind::FlightAdded:
        // An added or changed flight is told by its new times, a deleted one by its old times.
        return QStringLiteral("%1 added, at the gate %2 on %3")
            .arg(flightOf(named), spanText(c.newStartTime, c.newEndTime), dayText(c.day));
    case Change::Kind::FlightDeleted:
        return QStringLiteral("%1 deleted, at the gate %2 on %3")
            .arg(flightOf(named), spanText(c.oldStartTime, c.oldEndTime), dayText(c.day));
    case Change::Kind::FirstStartShift:
        return QStringLiteral("first start: the plan's dates moved on to begin on %1")
            .arg(dayText(c.day));
    case Change::Kind::FlightChanged:
        return QStringLiteral("%1 changed, at the gate %2 on %3")
            .arg(flightOf(named), spanText(c.newStartTime, c.newEndTime), dayText(c.day));
    case Change::Kind::GateAdded:
        return gateOf(named.newGate, c.newGateId) + QStringLiteral(" added");
    case Change::Kind::GateChanged:
        return gateOf(named.newGate, c.newGateId) + QStringLiteral(" changed");
    case Change::Kind::GateRemoved:
        return gateOf(named.oldGate, c.oldGateId) + QStringLiteral(" removed");
    default:
        // Takes every kind without a case above, so a new kind that does not concern a bar needs
        // its own case or it is told as a moved or resized one.
        return barChange(named) + QStringLiteral(" on ") + dayText(c.day);
    }
}

// Each text begins with its own space, because sentence() joins it on directly. A plain edit adds
// nothing.
QString causeText(Change::Cause cause)
{
    switch (cause) {
    case Change::Cause::Edit:
        break;
    case Change::Cause::Undo:
        return QStringLiteral(" (undo)");
    case Change::Cause::Redo:
        return QStringLiteral(" (redo)");
    case Change::Cause::Allocation:
        return QStringLiteral(" by allocation");
    case Change::Cause::Import:
        return QStringLiteral(" by import");
    }
    return {};
}

} // namespace

QString sentence(const NamedChange &named)
{
    const LoggedChange &e = named.logged;
    // A kind this program does not write is shown as stored, with the ids.
    if (!named.knownKind)
        return withIds(e);
    return escaped(e.changedAt) + u' ' + escaped(e.changedBy) + u' ' + what(named) +
           causeText(e.change.cause);
}

QString withIds(const LoggedChange &e)
{
    // A missing gate is left out but the span is printed regardless: gate 3 without times gives
    // "gate 3 --:-----:--".
    const auto stored = [](const std::optional<int> &gate, const std::optional<int> &start,
                           const std::optional<int> &end) -> QString {
        QString text;
        if (gate)
            text += QStringLiteral("gate %1 ").arg(*gate);
        return text + spanText(start, end, u'-');
    };
    const Change &c = e.change;
    // e.kind is the kind as text, while c.kind is the value what() switches on; printing the text
    // lets a kind without a sentence still be seen.
    QString line = escaped(e.changedAt) + u' ' + escaped(e.changedBy) + u' ' + escaped(e.kind) +
                   u' ' + dayText(c.day);
    if (c.flightId)
        line += QStringLiteral(" flight %1").arg(*c.flightId);
    if (c.timeBarId)
        line += QStringLiteral(" bar %1").arg(*c.timeBarId);
    // One value present is enough for this part; with no old gate and no old times there is no
    // "from" at all.
    if (c.oldGateId || c.oldStartTime || c.oldEndTime)
        line += QStringLiteral(" from ") + stored(c.oldGateId, c.oldStartTime, c.oldEndTime);
    if (c.newGateId || c.newStartTime || c.newEndTime)
        line += QStringLiteral(" to ") + stored(c.newGateId, c.newStartTime, c.newEndTime);
    return line;
}

} // namespace changetext
