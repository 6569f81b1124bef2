#include "schedule_view/bartexts.h"

#include "db/numberforms.h"
#include "db/schedulestore.h"

namespace bartexts {

namespace {

const QString kPackSeparator = QStringLiteral("*/");
const QString kNotePrefix = QStringLiteral("NOTE: ");

// Writes n in decimal, with a minus sign when negative.
char *decimal(char *out, int n)
{
    if (n < 0) {
        *out++ = '-';
        n = -n;
    }
    char digits[12];
    int count = 0;
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// A leading "0" below 10, then the number.
char *twoDigits(char *out, int n)
{
    if (n < 10)
        *out++ = '0';
    return decimal(out, n);
}

// "09:05a": the 12-hour clock of the captions, in 16-bit arithmetic.
char *timeText(char *out, qint16 t)
{
    const int hour = t <= 779 ? t / 60 : (t - 720) / 60;
    out = twoDigits(out, hour);
    *out++ = ':';
    out = twoDigits(out, t % 60);
    *out++ = t > 719 ? 'p' : 'a';
    return out;
}

} // namespace

QString TimeText(int minute)
{
    char buffer[16];
    const char *end = timeText(buffer, static_cast<qint16>(minute));
    return QString::fromLatin1(buffer, end - buffer);
}

// Built in one buffer: a day's load formats thousands of these.
QString TimeSpanText(int start, int end)
{
    const qint16 s = static_cast<qint16>(start);
    const qint16 e = static_cast<qint16>(end);
    const qint16 length = static_cast<qint16>(e - s);
    char buffer[48];
    char *out = timeText(buffer, s);
    *out++ = '/';
    out = timeText(out, e);
    *out++ = '-';
    if (length >= 0)
        *out++ = ' '; // the sign-padded form
    out = decimal(out, length);
    for (const char c : {'m', 'i', 'n', '.'})
        *out++ = c;
    return QString::fromLatin1(buffer, out - buffer);
}

QString CaptionText(const QString &description, int start, int end)
{
    return description + QLatin1Char(' ') + TimeSpanText(start, end);
}

QString TagText(const QString &description, const QString &notes)
{
    QString tag;
    tag.reserve(kTagDescriptionWidth + kNotePrefix.size() + notes.size());
    tag.append(QStringView(description).left(kTagDescriptionWidth));
    tag.resize(kTagDescriptionWidth, QLatin1Char(' '));
    tag.append(kNotePrefix);
    tag.append(notes);
    return tag;
}

QString DescriptionFromTag(const QString &tag)
{
    return tag.left(kTagDescriptionWidth).trimmed();
}

FlightInfo FlightInfoFrom(int flightId, const std::optional<FlightDetails> &flight)
{
    FlightInfo info;
    if (!flight) {
        info.description = FlightNotFoundText(flightId);
        return info;
    }
    info.found = true;
    info.description = flight->description;
    // In 64 bits: a damaged row may hold any two times, and their difference
    // does not always fit in 32 bits; the result wraps as 32-bit minutes.
    info.duration = static_cast<int>(qint64(flight->gateOutTime) - flight->gateInTime);
    info.notes = flight->notes;
    return info;
}

bool LookUpFlightInfo(ScheduleStore &store, int flightId, FlightInfo &out)
{
    std::optional<FlightDetails> flight;
    if (!store.flight(flightId, flight))
        return false;
    out = FlightInfoFrom(flightId, flight);
    return true;
}

QString FlightInfoText(int flightId, const FlightInfo &info)
{
    if (!info.found)
        return FlightNotFoundText(flightId);
    return info.description + kPackSeparator + numberforms::signPadded(info.duration) +
           kPackSeparator + info.notes;
}

QString FlightNotFoundText(int flightId)
{
    return QStringLiteral("ERROR: Flight ID ") + numberforms::signPadded(flightId) +
           QStringLiteral(" NOT FOUND!");
}

} // namespace bartexts
