/*
 * Formats what a flight bar shows and packs the description and notes into its tag. Captions and
 * tags are written straight into storage of the exact final size, so each size sum must match what
 * is copied in. A flight reaches these texts through FlightInfo, which also stands for a flight
 * that was not found.
 */
#include "schedule_view/bartexts.h"

#include "db/schedulestore.h"
#include "texts/clocktext.h"
#include "texts/numberforms.h"

#include <algorithm>

namespace bartexts {

namespace {

const QString kPackSeparator = QStringLiteral("*/");
const QString kNotePrefix = QStringLiteral("NOTE: ");

// Writes the time span into buffer (at least 47 characters); returns its end.
char *writeTimeSpan(char *buffer, int start, int end)
{
    const qint16 s = static_cast<qint16>(start);
    const qint16 e = static_cast<qint16>(end);
    // Times and length wrap to 16 bits. 545 to 630 gives 85, and the reverse gives -85.
    const qint16 length = static_cast<qint16>(e - s);
    char *out = clocktext::writeShort(buffer, s);
    *out++ = '/';
    out = clocktext::writeShort(out, e);
    *out++ = '-';
    // The blank stands where a minus sign would: "- 85min." against "--85min.".
    if (length >= 0)
        *out++ = ' '; // the sign-padded form
    out = numberforms::writePlain(out, length);
    for (const char c : {'m', 'i', 'n', '.'})
        *out++ = c;
    return out;
}

} // namespace

// Built in one buffer: a day's load formats thousands of these.
QString TimeSpanText(int start, int end)
{
    char buffer[48];
    const char *out = writeTimeSpan(buffer, start, end);
    // No terminating zero is written, so the length has to come from the two pointers.
    return QString::fromLatin1(buffer, out - buffer);
}

QString captionText(const QString &description, int start, int end)
{
    char buffer[48];
    // The leading blank takes one of the 48 characters and leaves the span the 47 it may need.
    buffer[0] = ' ';
    const char *spanEnd = writeTimeSpan(buffer + 1, start, end);
    // For "AB123" from 545 to 630 this is 5 + 22 = 27 characters: the description, the blank and
    // 21 for the span.
    QString caption(description.size() + (spanEnd - buffer), Qt::Uninitialized);
    QChar *out = std::copy(description.cbegin(), description.cend(), caption.data());
    std::transform(static_cast<const char *>(buffer), spanEnd, out,
                   [](char c) { return QChar(QLatin1Char(c)); });
    return caption;
}

QString tagText(const QString &description, const QString &notes)
{
    QString tag(kTagDescriptionWidth + kNotePrefix.size() + notes.size(), Qt::Uninitialized);
    const QStringView kept = QStringView(description).left(kTagDescriptionWidth);
    QChar *out = std::copy(kept.cbegin(), kept.cend(), tag.data());
    // The count cannot go negative, as kept holds at most ten characters; "AB123" gets five
    // blanks.
    out = std::fill_n(out, kTagDescriptionWidth - kept.size(), QLatin1Char(' '));
    out = std::copy(kNotePrefix.cbegin(), kNotePrefix.cend(), out);
    std::copy(notes.cbegin(), notes.cend(), out);
    return tag;
}

QString descriptionFromTag(const QString &tag)
{
    // Trimming removes the padding, but also blanks the description itself began with.
    return tag.left(kTagDescriptionWidth).trimmed();
}

FlightInfo flightInfoFrom(int flightId, const std::optional<Flight> &flight)
{
    FlightInfo info;
    if (!flight) {
        info.description = flightNotFoundText(flightId);
        return info;
    }
    info.found = true;
    if (flight->description)
        info.description = *flight->description;
    // In 64 bits: a damaged row may hold any two times, and their difference
    // does not always fit in 32 bits; the result wraps as 32-bit minutes. A
    // missing time counts as 0.
    info.duration =
        static_cast<int>(qint64(flight->gateOutTime.value_or(0)) - flight->gateInTime.value_or(0));
    // A missing arrival and one at midnight both read 0 here.
    info.gateInTime = flight->gateInTime.value_or(0);
    if (flight->notes)
        info.notes = *flight->notes;
    return info;
}

bool lookUpFlightInfo(ScheduleStore &store, int flightId, FlightInfo &out)
{
    std::optional<Flight> flight;
    // False means only that the read failed, and out is then left as it was. A flight that does
    // not exist is a successful lookup with found unset.
    if (!store.flight(flightId, flight))
        return false;
    out = flightInfoFrom(flightId, flight);
    return true;
}

QString FlightInfoText(int flightId, const FlightInfo &info)
{
    if (!info.found)
        return flightNotFoundText(flightId);
    return info.description + kPackSeparator + numberforms::signPadded(info.duration) +
           kPackSeparator + info.notes;
}

QString flightNotFoundText(int flightId)
{
    return QStringLiteral("ERROR: Flight ID ") + numberforms::signPadded(flightId) +
           QStringLiteral(" NOT FOUND!");
}

} // namespace bartexts
