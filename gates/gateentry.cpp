/*
 * Carries a gate between its stored row and the texts of a form. GateEntry::of fills the texts
 * from a row; gateentry::check goes the other way, parsing the texts in turn, then comparing the
 * name with the other gates, and only then building the row. It stops at the first problem, so a
 * result holds either a row or a problem with its field. The store is not touched here: the caller
 * passes in the gates to compare with and stores the row.
 */
#include "gates/gateentry.h"

#include "gaterules/gaterules.h"

#include <algorithm>

namespace {

GateEntryCheck problem(GateEntry::Field field, const QString &text)
{
    GateEntryCheck out;
    out.field = field;
    out.problem = text;
    return out;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

GateEntry GateEntry::of(const GateRow &gate)
{
    GateEntry entry;
    entry.terminal = gate.terminal.value_or(QString());
    entry.gate = gate.description;
    const GateRules &rules = gate.rules;
    entry.minSize = rules.minSize;
    entry.maxSize = rules.maxSize;
    entry.arrivals = rules.arrivals;
    entry.departures = rules.departures;
    // No buffer shows as a blank entry, not "0"; check reads both back as 0.
    entry.buffer = rules.bufferMinutes > 0 ? QString::number(rules.bufferMinutes) : QString();
    // The optional is tested before its value is read, as a remote stand is a stored false and not
    // an absent one.
    entry.stand = !rules.contact ? Stand::Unsaid : *rules.contact ? Stand::Contact : Stand::Remote;
    return entry;
}

GateEntryCheck gateentry::check(const GateEntry &entry, const QList<GateRow> &others,
                                const std::optional<GateRow> &stored)
{
    using F = GateEntry::Field;
    const QString name = entry.gate.trimmed();
    const QString terminal = entry.terminal.trimmed();
    if (name.isEmpty())
        return problem(F::Gate, QStringLiteral("Please enter the gate's name."));
    // Two layers: no value means a bad letter, an empty value means no limit. From here on
    // *minSize is trimmed and upper case.
    const std::optional<QString> minSize = gaterules::sizeOf(entry.minSize);
    if (!minSize)
        return problem(F::MinSize, QStringLiteral("The smallest aircraft code must be a letter "
                                                  "from A to F, or left blank."));
    const std::optional<QString> maxSize = gaterules::sizeOf(entry.maxSize);
    if (!maxSize)
        return problem(F::MaxSize, QStringLiteral("The largest aircraft code must be a letter "
                                                  "from A to F, or left blank."));
    // Letters are compared only when both limits are given. C to C is allowed; E to C is refused,
    // with the largest size named as the field to mend.
    if (!minSize->isEmpty() && !maxSize->isEmpty() && *minSize > *maxSize)
        return problem(F::MaxSize,
                       QStringLiteral("The smallest aircraft code (%1) cannot come after the "
                                      "largest (%2).")
                           .arg(*minSize, *maxSize));
    const std::optional<QString> arrivals = gaterules::gateKindsOf(entry.arrivals);
    if (!arrivals)
        return problem(F::Arrivals, QStringLiteral("Arrivals must be D (domestic), I "
                                                   "(international) or DI (both), or left "
                                                   "blank."));
    const std::optional<QString> departures = gaterules::gateKindsOf(entry.departures);
    if (!departures)
        return problem(F::Departures, QStringLiteral("Departures must be D (domestic), I "
                                                     "(international) or DI (both), or left "
                                                     "blank."));
    int buffer = 0;
    const QString bufferText = entry.buffer.trimmed();
    if (!bufferText.isEmpty()) {
        // toInt clears ok for text that is no number and for one too large for an int, such as
        // "99999999999".
        bool ok = false;
        buffer = bufferText.toInt(&ok);
        // Digits only: "+5", "5.0" and "1e2" are not what a planner means.
        const bool digits = std::all_of(bufferText.cbegin(), bufferText.cend(),
                                        [](QChar c) { return c.isDigit() && c.unicode() < 128; });
        if (!ok || !digits || buffer < 0)
            return problem(F::Buffer, QStringLiteral("The buffer must be a whole number of "
                                                     "minutes from 0 up, or left blank."));
    }
    for (const GateRow &other : others) {
        // The list may include the gate being edited. Without this skip, saving it under its own
        // name would clash with itself.
        if (stored && other.gateId == stored->gateId)
            continue;
        // Name and terminal must both match to clash, so gate 1 may exist in terminals A and B. No
        // terminal counts the same as an empty one, and "b12" clashes with "B12".
        if (sameName(other.description.trimmed(), name) &&
            sameName(other.terminal.value_or(QString()).trimmed(), terminal)) {
            return problem(F::Gate, terminal.isEmpty()
                                        ? QStringLiteral("There is already a gate %1.").arg(name)
                                        : QStringLiteral("There is already a gate %1 in "
                                                         "terminal %2.")
                                              .arg(name, terminal));
        }
    }

    GateRow row;
    // A new gate keeps the default id of GateRow; an edited one keeps its own, which ties the row
    // to the stored gate.
    if (stored) {
        row.gateId = stored->gateId;
        row.terminal = stored->terminal;
    }
    // The stored terminal stays as stored (an empty text or none) while the
    // entry names the same.
    if (!stored || stored->terminal.value_or(QString()) != terminal)
        row.terminal = terminal.isEmpty() ? std::nullopt : std::optional<QString>(terminal);
    // Blanks around the stored name are kept when the trimmed texts agree, so opening and saving a
    // gate does not rename it. A change of letter case does count as a new name.
    row.description = stored && stored->description.trimmed() == name ? stored->description : name;
    row.rules.minSize = *minSize;
    row.rules.maxSize = *maxSize;
    row.rules.arrivals = *arrivals;
    row.rules.departures = *departures;
    row.rules.bufferMinutes = buffer;
    // Unsaid leaves contact without a value, which is different from false, a remote stand.
    if (entry.stand != GateEntry::Stand::Unsaid)
        row.rules.contact = entry.stand == GateEntry::Stand::Contact;
    GateEntryCheck out;
    out.row = row;
    return out;
}
