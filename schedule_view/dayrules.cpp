/*
 * Holds the gate rules and flight traits of the shown day and checks the bars on the view against
 * them. Loading fills three tables without touching the view; mark() then writes tips and marks to
 * the rows, and figures() counts those marks. The drag queries use the same tables to name the
 * rows that refuse a flight. After a load or refresh, mark() has to run before the screen and the
 * counted breaks agree with the new rules.
 */
#include "schedule_view/dayrules.h"

#include "db/records.h"
#include "db/schedulestore.h"
#include "orvalis/orvalis.h"
#include "schedule_view/bartexts.h"
#include "texts/numberforms.h"

#include <QStringList>

namespace {

// A bar's times counted from the shown day's midnight, so that an end at
// midnight comes after its start.
int startOf(const Orvalis &view, int row, int bar)
{
    // Each day away from the shown one adds 1440 minutes: minute 0 of the next day counts as 1440.
    return (view.BarStartDate(row, bar) - view.StartDate()) * 1440 + view.BarStartTime(row, bar);
}

int endOf(const Orvalis &view, int row, int bar)
{
    return (view.BarEndDate(row, bar) - view.StartDate()) * 1440 + view.BarEndTime(row, bar);
}

// The flight of a bar by its key; none for a bar without one (drawn, its
// flight not yet chosen).
QHash<int, FlightTraits>::const_iterator flightOf(const QHash<int, FlightTraits> &bars,
                                                  const QString &key)
{
    const std::optional<int> id = numberforms::parseKey(key);
    // A key that does not parse and a flight that is not in the table both give cend(), so callers
    // need one test only.
    return id ? bars.constFind(*id) : bars.cend();
}

} // namespace

DayRules::DayRules(Orvalis &view)
    : QObject(&view)
    , m_view(view)
{
    setObjectName(QStringLiteral("dayRules"));
}

DayRules &DayRules::of(Orvalis &view)
{
    // The view is the parent of its DayRules and deletes it, so callers must not. The first call
    // makes the object and later calls find it among the view's direct children.
    if (auto *known = view.findChild<DayRules *>(QString(), Qt::FindDirectChildrenOnly))
        return *known;
    return *new DayRules(view);
}

bool DayRules::load(ScheduleStore &store, int day, const QList<GateRow> &gates)
{
    m_gates.clear();
    m_bars.clear();
    m_waiting.clear();
    for (const GateRow &gate : gates) {
        // Gates without rules are left out, so a gate missing from this table refuses nothing.
        if (gate.rules.any())
            m_gates.insert(gate.gateId, gate.rules);
    }
    // Without rules nothing asks anything of a flight: the day switch reads
    // nothing more.
    if (m_gates.isEmpty())
        return true;
    if (store.barTraitsOfDay(day, m_bars) && store.flightTraitsOfDay(day, m_waiting))
        return true;
    // The first read may have succeeded before the second failed; both tables go, so no
    // half-loaded day is used. The gate rules stay.
    m_bars.clear();
    m_waiting.clear();
    return false;
}

bool DayRules::refresh(ScheduleStore &store, int day)
{
    QList<GateRow> gates;
    // A failed read of the gates leaves the rules and traits loaded before in place.
    if (!store.gates(gates))
        return false;
    return load(store, day, gates);
}

void DayRules::mark()
{
    // m_shown remembers that the last pass had rules. When the last rule goes, one more pass runs
    // to clear the old marks, and after that the call returns here.
    if (!any() && !m_shown)
        return;
    for (int row = 0; row < m_view.itemCount(); ++row) {
        if (m_view.ItemFlagA(row))
            continue; // a terminal's heading
        const auto rules = m_gates.constFind(m_view.ItemData(row));
        const GateRules none;
        markRow(row, rules == m_gates.cend() ? none : *rules);
    }
    m_shown = any();
}

void DayRules::markRow(int row, const GateRules &rules)
{
    m_view.setItemTipText(row, gaterules::describe(rules));
    const int count = m_view.timeBarCount(row);
    if (!rules.any()) {
        for (int bar = 0; bar < count; ++bar)
            m_view.setTimeBarMark(row, bar, Orvalis::NoMark);
        return;
    }
    // The stored bars of the row, in the order of their start: the bars
    // either side of one are the ones its buffer counts to. A bar drawn
    // while its flight is being chosen is no stay yet.
    struct Stay
    {
        int bar;
        int start;
        int end;
    };
    // Filled in the view's own bar order; nothing is sorted here, and the neighbour checks below
    // count on that order following the starts.
    QList<Stay> stays;
    stays.reserve(count);
    for (int bar = 0; bar < count; ++bar) {
        if (!m_view.TimeBarKey(row, bar).isEmpty())
            stays.append({bar, startOf(m_view, row, bar), endOf(m_view, row, bar)});
        else
            m_view.setTimeBarMark(row, bar, Orvalis::NoMark);
    }
    const QString gateName = m_view.itemText(row);
    const auto flightName = [this, row](int bar) {
        return bartexts::descriptionFromTag(m_view.TimeBarTag(row, bar));
    };
    for (qsizetype i = 0; i < stays.size(); ++i) {
        const Stay &stay = stays[i];
        QStringList notes;
        Orvalis::BarMark mark = Orvalis::NoMark;
        const auto flight = flightOf(m_bars, m_view.TimeBarKey(row, stay.bar));
        // A bar whose flight is not in the table skips the gate's other rules but is still checked
        // for the buffer.
        if (flight != m_bars.cend()) {
            if (const auto broken = gaterules::breakOf(rules, *flight)) {
                notes << gaterules::refusalText(gateName, rules, flightName(stay.bar), *flight,
                                                *broken);
                mark = Orvalis::WarningMark;
            }
        }
        // With the bar before ending at 600 and this one starting at 610, the gap is 10; a start
        // at 590 makes it -10, an overlap. Each bar is compared with both neighbours, so a gap
        // that is too short is noted on the two bars around it.
        QList<TooClose> tooClose;
        if (i > 0 && !gaterules::keepsBuffer(rules, stays[i - 1].end, stay.start))
            tooClose.append({stay.start - stays[i - 1].end, true, flightName(stays[i - 1].bar)});
        if (i + 1 < stays.size() && !gaterules::keepsBuffer(rules, stay.end, stays[i + 1].start))
            tooClose.append({stays[i + 1].start - stay.end, false, flightName(stays[i + 1].bar)});
        if (!tooClose.isEmpty()) {
            notes << bufferNote(rules.bufferMinutes, gateName, tooClose);
            // A warning outranks a notice, but the text keeps both notes.
            if (mark == Orvalis::NoMark)
                mark = Orvalis::NoticeMark;
        }
        // Set even when nothing is broken, which clears a mark left from an earlier pass.
        m_view.setTimeBarMark(row, stay.bar, mark, notes.join(u'\n'));
    }
}

QString DayRules::bufferNote(int bufferMinutes, const QString &gateName,
                             const QList<TooClose> &neighbours)
{
    QStringList gaps;
    for (const TooClose &close : neighbours) {
        gaps << QStringLiteral("%1 min %2 %3")
                    .arg(close.minutes)
                    .arg(close.after ? QStringLiteral("after") : QStringLiteral("before"),
                         close.neighbour);
    }
    // Reads like "Breaks the buffer of 15 min at gate A3 (10 min after AB123; 5 min before
    // CD456)." The number is filled in first and the names together in one call, so a "%1" inside
    // a name is not taken for a placeholder.
    return QStringLiteral("Breaks the buffer of %1 min at gate %2 (%3).")
        .arg(bufferMinutes)
        .arg(gateName, gaps.join(QStringLiteral("; ")));
}

QList<int> DayRules::rowsRefusing(const FlightTraits &flight) const
{
    QList<int> rows;
    for (int row = 0; row < m_view.itemCount(); ++row) {
        if (m_view.ItemFlagA(row))
            continue;
        const auto rules = m_gates.constFind(m_view.ItemData(row));
        // Only the flight's traits are weighed. No time is known here, so the buffer to other bars
        // plays no part.
        if (rules != m_gates.cend() && !gaterules::takes(*rules, flight))
            rows.append(row);
    }
    return rows;
}

QList<int> DayRules::rowsRefusingFlight(int flightId) const
{
    const auto flight = m_waiting.constFind(flightId);
    // An empty list can mean that no row refuses the flight or that it is not among the loaded
    // ones.
    return flight == m_waiting.cend() ? QList<int>() : rowsRefusing(*flight);
}

QList<int> DayRules::rowsRefusingBar(const QString &barKey) const
{
    const auto flight = flightOf(m_bars, barKey);
    return flight == m_bars.cend() ? QList<int>() : rowsRefusing(*flight);
}

DayFigures DayRules::figures() const
{
    DayFigures figures;
    // Widened before subtracting, so the difference cannot overflow 32 bits.
    const qint64 shown = qint64(m_view.EndTime()) - m_view.StartTime();
    for (int row = 0; row < m_view.itemCount(); ++row) {
        if (m_view.ItemFlagA(row))
            continue;
        figures.minutesOpen += shown;
        const auto rules = m_gates.constFind(m_view.ItemData(row));
        // A gate whose contact value is unset counts as not contact; contactKnown tells whether at
        // least one gate had it set.
        const bool contact = rules != m_gates.cend() && rules->contact.value_or(false);
        if (rules != m_gates.cend() && rules->contact)
            figures.contactKnown = true;
        const int count = m_view.timeBarCount(row);
        figures.onGates += count;
        if (contact)
            figures.onContactGates += count;
        for (int bar = 0; bar < count; ++bar) {
            // Adds the bar's whole length, also where it reaches outside the shown hours;
            // overlapping bars each count in full.
            figures.minutesUsed += endOf(m_view, row, bar) - startOf(m_view, row, bar);
            // Counts marked bars, not single breaks: a bar with two notes adds one.
            if (m_shown && m_view.timeBarMark(row, bar) != Orvalis::NoMark)
                ++figures.ruleBreaks;
        }
    }
    return figures;
}
