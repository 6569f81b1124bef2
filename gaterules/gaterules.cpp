/*
 * Turns typed rule texts into one normal form, tests a flight against a gate's rules, and puts
 * rules and refusals into words. The three parsers trim and upper-case a text; an empty value from
 * them means nothing was asked, while no value at all means the text is not valid. breakOf
 * compares plain letters, so it relies on both the gate and the flight being in the parsers' form.
 * refusalText then words the break that breakOf found and needs the same gate and flight to make
 * sense.
 */
#include "gaterules/gaterules.h"

#include <QStringList>

namespace gaterules {

std::optional<QString> sizeOf(const QString &text)
{
    const QString letter = text.trimmed().toUpper();
    // Blank is a valid answer, so it comes back as an empty string inside the optional, not as
    // nullopt.
    if (letter.isEmpty())
        return QString();
    // " c " has become "C" by now and passes; "G" and "CC" fall through to nullopt.
    if (letter.size() == 1 && letter.at(0) >= u'A' && letter.at(0) <= u'F')
        return letter;
    return std::nullopt;
}

std::optional<QString> gateKindsOf(const QString &text)
{
    bool domestic = false;
    bool international = false;
    // Only the ends are trimmed, so "D I" is refused at its inner blank. Repeats do no harm: "dd"
    // gives "D".
    for (const QChar c : text.trimmed().toUpper()) {
        if (c == u'D')
            domestic = true;
        else if (c == u'I')
            international = true;
        else
            return std::nullopt;
    }
    // Both kinds are spelled "DI" whatever the typed order, so "id" and "DI" give equal rows and
    // kindsText has one spelling to look for.
    if (domestic && international)
        return QStringLiteral("DI");
    return domestic ? QStringLiteral("D") : international ? QStringLiteral("I") : QString();
}

std::optional<QString> flightKindOf(const QString &text)
{
    const QString kind = text.trimmed().toUpper();
    // A flight has one kind at each end, so "DI", which a gate may have, gives nothing here.
    if (kind.isEmpty() || kind == u"D" || kind == u"I")
        return kind;
    return std::nullopt;
}

namespace {

bool kindRefused(const QString &gateKinds, const QString &flightKind)
{
    // An empty side refuses nothing. "DI" contains either single letter, while a "D" gate refuses
    // an "I" flight.
    return !gateKinds.isEmpty() && !flightKind.isEmpty() && !gateKinds.contains(flightKind);
}

// "a B77W", "an A388", "an E190": the article as the type is read aloud,
// letter by letter.
QString withArticle(const QString &aircraft)
{
    // 8 is listed because it is read "eight"; U is not, because it is read "you".
    static const QString vowelSounds = QStringLiteral("AEFHILMNORSX8");
    const bool an = !aircraft.isEmpty() && vowelSounds.contains(aircraft.at(0).toUpper());
    return (an ? QStringLiteral("an ") : QStringLiteral("a ")) + aircraft;
}

QString kindWord(const QString &kind)
{
    // Everything but "D" reads as international, so empty and "DI" must be dealt with before the
    // call, as kindsText does.
    return kind == u"D" ? QStringLiteral("domestic") : QStringLiteral("international");
}

QString flightSizeText(const QString &flightName, const FlightTraits &flight)
{
    if (flight.aircraft.isEmpty())
        return QStringLiteral("%1 is of code %2.").arg(flightName, flight.size);
    return QStringLiteral("%1 is %2, code %3.")
        .arg(flightName, withArticle(flight.aircraft), flight.size);
}

} // namespace

std::optional<RuleBreak> breakOf(const GateRules &gate, const FlightTraits &flight)
{
    // Code letters compare in the order of the alphabet, A smallest.
    if (!flight.size.isEmpty()) {
        if (!gate.minSize.isEmpty() && flight.size < gate.minSize)
            return RuleBreak{RuleBreak::Rule::SizeBelow};
        // The empty test matters: an empty string sorts before every letter, so a gate without a
        // limit would refuse each flight that has a size. With limit C, code C fits and code E is
        // too large.
        if (!gate.maxSize.isEmpty() && flight.size > gate.maxSize)
            return RuleBreak{RuleBreak::Rule::SizeAbove};
    }
    if (kindRefused(gate.arrivals, flight.arrivalKind))
        return RuleBreak{RuleBreak::Rule::Arrival};
    if (kindRefused(gate.departures, flight.departureKind))
        return RuleBreak{RuleBreak::Rule::Departure};
    return std::nullopt;
}

QString refusalText(const QString &gateName, const GateRules &gate, const QString &flightName,
                    const FlightTraits &flight, const RuleBreak &broken)
{
    switch (broken.rule) {
    case RuleBreak::Rule::SizeBelow:
        return QStringLiteral("Gate %1 takes aircraft of code %2 and larger; ")
                   .arg(gateName, gate.minSize) +
               flightSizeText(flightName, flight);
    case RuleBreak::Rule::SizeAbove:
        return QStringLiteral("Gate %1 takes aircraft up to code %2; ")
                   .arg(gateName, gate.maxSize) +
               flightSizeText(flightName, flight);
    case RuleBreak::Rule::Arrival:
        // The names go in through one arg() call, which fills all places in a single pass, so a
        // "%1" inside a name is not filled in again.
        return QStringLiteral("Gate %1 takes %2 arrivals only; %3 arrives as %4 flight.")
            .arg(gateName, kindsText(gate.arrivals), flightName,
                 flight.arrivalKind == u"I" ? QStringLiteral("an international")
                                            : QStringLiteral("a domestic"));
    case RuleBreak::Rule::Departure:
        return QStringLiteral("Gate %1 takes %2 departures only; %3 leaves as %4 flight.")
            .arg(gateName, kindsText(gate.departures), flightName,
                 flight.departureKind == u"I" ? QStringLiteral("an international")
                                              : QStringLiteral("a domestic"));
    }
    return {};
}

QString kindsText(const QString &kinds)
{
    if (kinds.isEmpty() || kinds == u"DI")
        return QStringLiteral("domestic and international");
    return kindWord(kinds);
}

QString describe(const GateRules &gate)
{
    if (!gate.any())
        return {};
    QStringList lines;
    if (!gate.minSize.isEmpty() && !gate.maxSize.isEmpty())
        lines << QStringLiteral("Aircraft: code %1 to %2").arg(gate.minSize, gate.maxSize);
    else if (!gate.maxSize.isEmpty())
        lines << QStringLiteral("Aircraft: up to code %1").arg(gate.maxSize);
    else if (!gate.minSize.isEmpty())
        lines << QStringLiteral("Aircraft: code %1 and larger").arg(gate.minSize);
    if (!gate.arrivals.isEmpty())
        lines << QStringLiteral("Arrivals: %1").arg(kindsText(gate.arrivals));
    if (!gate.departures.isEmpty())
        lines << QStringLiteral("Departures: %1").arg(kindsText(gate.departures));
    if (gate.bufferMinutes > 0)
        lines << QStringLiteral("Buffer: %1 min").arg(gate.bufferMinutes);
    // The outer test asks whether the stand was said at all; a stored false still gives a line.
    if (gate.contact)
        lines << (*gate.contact ? QStringLiteral("Contact gate") : QStringLiteral("Remote stand"));
    return lines.join(u'\n');
}

} // namespace gaterules
