#include "schedule_view/bartexts.h"

#include "db/numberforms.h"
#include "db/schedulestore.h"

namespace bartexts {

namespace {

const QString kPackSeparator = QStringLiteral("*/");
const QString kNotePrefix = QStringLiteral("NOTE: ");

void appendTwoDigits(QString &out, int value)
{
    if (value < 10)
        out += QLatin1Char('0');
    out += QString::number(value);
}

} // namespace

QString TimeText(int minute)
{
    // Bars hold their minutes in 16 bits; the texts follow that arithmetic.
    const qint16 t = static_cast<qint16>(minute);
    const int hour = t <= 779 ? t / 60 : (t - 720) / 60;
    QString out;
    out.reserve(6);
    appendTwoDigits(out, hour);
    out += QLatin1Char(':');
    appendTwoDigits(out, t % 60);
    out += t > 719 ? QLatin1Char('p') : QLatin1Char('a');
    return out;
}

QString TimeSpanText(int start, int end)
{
    const qint16 s = static_cast<qint16>(start);
    const qint16 e = static_cast<qint16>(end);
    const qint16 length = static_cast<qint16>(e - s);
    return TimeText(s) + QLatin1Char('/') + TimeText(e) + QLatin1Char('-') +
           numberforms::signPadded(length) + QStringLiteral("min.");
}

QString CaptionText(const QString &description, int start, int end)
{
    return description + QLatin1Char(' ') + TimeSpanText(start, end);
}

QString TagText(const QString &description, const QString &notes)
{
    const QString head = description.left(kTagDescriptionWidth);
    return head + QString(kTagDescriptionWidth - head.size(), QLatin1Char(' ')) + kNotePrefix +
           notes;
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
    info.duration = flight->gateOutTime - flight->gateInTime;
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
