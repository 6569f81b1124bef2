/*
 * Reads a season file line by line and turns its type 3 records into SsimLeg values with times
 * local to their stations. next() fetches a line, checks its length and passes it to readRecord,
 * which sends carrier records to readCarrier and either fills in a leg or passes it over. The
 * carrier record's time mode and last day stay in the reader and govern the legs after it, so a
 * leg before any carrier record is refused. The first fault is kept with its line and ends the
 * reading for good. Filters act from the next line read, so set them before the first next().
 */
#include "ssim/ssimreader.h"

#include "texts/daynumbers.h"

#include <QDate>
#include <cstring>

namespace {

constexpr int kRecordLength = 200;
constexpr int kDay = 24 * 60;

// A field of a record by its 1-based columns, as the format counts them.
QByteArray field(const char *record, int from, int to)
{
    return QByteArray(record + from - 1, to - from + 1);
}

QString text(const char *record, int from, int to)
{
    return QString::fromLatin1(field(record, from, to)).trimmed();
}

bool blank(const char *record, int from, int to)
{
    for (int c = from; c <= to; ++c) {
        if (record[c - 1] != ' ')
            return false;
    }
    return true;
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// A number right-aligned in its columns (leading blanks or zeros); nothing
// when blank or not a number.
std::optional<int> numberAt(const char *record, int from, int to)
{
    // Blanks count as padding only before the first digit: "  41" gives 41, while "4 1 " and "41
    // " give nothing. The widest field read this way has four columns, so the value cannot
    // overflow.
    int value = 0;
    bool any = false;
    for (int c = from; c <= to; ++c) {
        const char ch = record[c - 1];
        if (ch == ' ' && !any)
            continue;
        if (!digit(ch))
            return std::nullopt;
        value = value * 10 + (ch - '0');
        any = true;
    }
    if (!any)
        return std::nullopt;
    return value;
}

// Keeps the blanks, unlike text(), so that a message shows the columns just as the file has them.
QString quoted(const char *record, int from, int to)
{
    return u'"' + QString::fromLatin1(field(record, from, to)) + u'"';
}

// DDMMMYY ("09JUN05") as a day number; "00XXX00" is an open end. Nothing,
// with the reason, otherwise.
enum class DateRead { Day, Open, Bad };
DateRead dateAt(const char *record, int from, const QString &what, int &day, QString &reason)
{
    const char *raw = record + from - 1;
    // Tested before the month is looked up, as XXX would otherwise be refused as an unknown month.
    // The day is left untouched, so the caller has to act on Open itself.
    if (memcmp(raw, "00XXX00", 7) == 0)
        return DateRead::Open;
    static const char kMonths[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    char name[3];
    for (int i = 0; i < 3; ++i)
        name[i] =
            raw[2 + i] >= 'a' && raw[2 + i] <= 'z' ? char(raw[2 + i] - 'a' + 'A') : raw[2 + i];
    int month = 0;
    for (int m = 0; m < 12 && month == 0; ++m) {
        if (memcmp(name, kMonths + 3 * m, 3) == 0)
            month = m + 1;
    }
    const auto dd = numberAt(record, from, from + 1);
    const auto yy = numberAt(record, from + 5, from + 6);
    if (month == 0) {
        reason = QStringLiteral("%1 %2 has an unknown month \"%3\" (DDMMMYY, as in 09JUN25)")
                     .arg(what, QString::fromLatin1(raw, 7), QString::fromLatin1(raw + 2, 3));
        return DateRead::Bad;
    }
    // numberAt lets a leading blank pass, so the first digits of day and year are asked for
    // separately: " 9JUN25" is refused, "09JUN25" is taken. QDate then turns away days the month
    // lacks, such as 31FEB25. Two-digit years count from 2000.
    const QDate date =
        dd && yy && digit(raw[0]) && digit(raw[5]) ? QDate(2000 + *yy, month, *dd) : QDate();
    if (!date.isValid()) {
        reason = QStringLiteral("%1 %2 is not a date (DDMMMYY, as in 09JUN25)")
                     .arg(what, QString::fromLatin1(raw, 7));
        return DateRead::Bad;
    }
    day = daynumbers::fromDate(date);
    return DateRead::Day;
}

// HHMM as minutes after midnight; 2400 only where a day's end may be meant.
std::optional<int> timeAt(const char *record, int from, bool endOfDay)
{
    for (int c = from; c < from + 4; ++c) {
        if (!digit(record[c - 1]))
            return std::nullopt;
    }
    const int hours = (record[from - 1] - '0') * 10 + (record[from] - '0');
    const int minutes = (record[from + 1] - '0') * 10 + (record[from + 2] - '0');
    // With endOfDay, 2400 passes as 1440, so an arrival at the very end of the day stays on that
    // day. 2401 is refused either way.
    if (minutes > 59 || hours > 24 || (hours == 24 && (minutes > 0 || !endOfDay)))
        return std::nullopt;
    return hours * 60 + minutes;
}

// ±HHMM as minutes east of UTC.
std::optional<int> offsetAt(const char *record, int from)
{
    const char sign = record[from - 1];
    if (sign != '+' && sign != '-')
        return std::nullopt;
    // The clock reader checks the four digits, so +0200 gives 120, -0330 gives -210, and an offset
    // with 60 or more minutes is refused.
    const auto minutes = timeAt(record, from + 1, false);
    if (!minutes)
        return std::nullopt;
    return sign == '-' ? -*minutes : *minutes;
}

// A date variation: blank or 0 the flight's date, 1 or 2 days later, A the
// day before.
std::optional<int> dateShiftAt(const char *record, int column)
{
    switch (record[column - 1]) {
    case ' ':
    case '0':
        return 0;
    case '1':
        return 1;
    case '2':
        return 2;
    case 'A':
        return -1;
    default:
        return std::nullopt;
    }
}

bool touches(const char *record, const QByteArray &station)
{
    // Compares the raw columns 37 to 39 and 55 to 57, so it can run before any field is parsed. A
    // station that is not empty must be three bytes long, since memcmp reads that many; setStation
    // sees to it.
    return station.isEmpty() || memcmp(record + 36, station.constData(), 3) == 0 ||
           memcmp(record + 54, station.constData(), 3) == 0;
}

} // namespace

SsimReader::SsimReader(QIODevice &device)
    : m_device(device)
{
    // Larger than a record of 200 with its line end, so a line of the right length lies in the
    // buffer in one piece. readLine keeps one byte for a closing zero and so takes at most 511 at
    // a time.
    m_buffer.resize(512);
}

void SsimReader::setStation(const QString &station)
{
    // Brought to the form touches() compares byte by byte: capitals, padded or cut to three
    // characters. An empty text stays empty and lets every station through.
    m_station = station.trimmed().toUpper().toLatin1();
    if (!m_station.isEmpty())
        m_station = m_station.leftJustified(3, ' ', true);
}

void SsimReader::setFlightDates(int first, int last)
{
    m_first = first;
    m_last = last;
}

bool SsimReader::fail(const QString &reason)
{
    // The flag makes later calls of next() return false at once, so the first fault is the one
    // that stays. The false returned here lets callers report and leave in one statement.
    m_failed = true;
    m_fault = {m_line, reason};
    return false;
}

bool SsimReader::next(SsimLeg &leg)
{
    if (m_failed)
        return false;
    for (;;) {
        // One line, whatever its length: a long one is read on to its end so
        // that its length can be told.
        const qint64 got = m_device.readLine(m_buffer.data(), m_buffer.size());
        // Nothing read at the end of the device is the normal end and leaves no fault. Anywhere
        // else it is a read error, and the line is counted first so that the fault names the line
        // that could not be had.
        if (got <= 0) {
            if (m_device.atEnd())
                return false;
            ++m_line;
            return fail(QStringLiteral("the file cannot be read: %1").arg(m_device.errorString()));
        }
        ++m_line;
        m_bytes += got;
        qint64 length = got;
        char last = m_buffer[got - 1];
        char beforeLast = got > 1 ? m_buffer[got - 2] : '\0';
        // The rest of a long line goes to a scratch buffer; only its length and last two
        // characters are kept. Where a carriage return ends one chunk and the line feed comes
        // alone in the next, beforeLast is taken from the earlier chunk, so the pair is still
        // seen. A last line without a line end leaves through the break.
        while (last != '\n') {
            char rest[512];
            const qint64 more = m_device.readLine(rest, sizeof rest);
            if (more <= 0)
                break;
            m_bytes += more;
            length += more;
            beforeLast = more > 1 ? rest[more - 2] : last;
            last = rest[more - 1];
        }
        qint64 size = length;
        // The line end is not part of the record: 202 bytes closed by carriage return and line
        // feed, 201 closed by a line feed alone, and 200 at the end of the file all come to 200.
        if (last == '\n') {
            --size;
            if (beforeLast == '\r' && size > 0)
                --size;
        }
        if (size == 0)
            continue; // an empty line, such as one after the last record
        if (size != kRecordLength) {
            return fail(QStringLiteral("the line has %1 characters; every line of a schedule "
                                       "file has %2")
                            .arg(size)
                            .arg(kRecordLength));
        }
        const char *record = m_buffer.constData();
        bool handOut = false;
        if (!readRecord(record, leg, handOut))
            return false;
        if (handOut)
            return true;
    }
}

bool SsimReader::readCarrier(const char *record)
{
    const char mode = record[1];
    if (mode != 'U' && mode != 'L') {
        return fail(QStringLiteral("the carrier record gives the time mode %1 in column 2; it "
                                   "must be U (times in UTC) or L (local times)")
                        .arg(quoted(record, 2, 2)));
    }
    m_utc = mode == 'U';
    m_haveCarrier = true;
    // A new carrier record drops the last day of the one before it, so that an open period is not
    // closed with the date of another carrier record.
    m_validityLast.reset();
    if (blank(record, 15, 28))
        return true;
    int first = 0;
    int last = 0;
    QString reason;
    const DateRead from =
        dateAt(record, 15, QStringLiteral("the schedule's first day"), first, reason);
    if (from == DateRead::Bad)
        return fail(reason);
    const DateRead to = dateAt(record, 22, QStringLiteral("the schedule's last day"), last, reason);
    if (to == DateRead::Bad)
        return fail(reason);
    // An open or blank end leaves m_validityLast empty, and a later leg whose own period is open
    // is then refused.
    if (to == DateRead::Day)
        m_validityLast = last;
    return true;
}

bool SsimReader::readRecord(const char *record, SsimLeg &leg, bool &handOut)
{
    switch (record[0]) {
    case '0':
        static const QByteArray kZeros(kRecordLength, '0');
        // Padding means zeros in all 200 columns. A line that merely starts with 0 leaves the
        // switch and is refused below as an unknown record type.
        if (memcmp(record, kZeros.constData(), kRecordLength) == 0)
            return true; // padding
        break;
    case '1':
    case '4':
    case '5':
        return true;
    case '2':
        return readCarrier(record);
    case '3':
        break;
    default:
        break;
    }
    if (record[0] != '3') {
        return fail(QStringLiteral("the record type %1 in column 1 is none of 1 to 5, and the "
                                   "line is not a line of zeros")
                        .arg(quoted(record, 1, 1)));
    }
    // Counted ahead of all filters, so a full reading ends with the same legs() whichever station,
    // dates or checked flag were set.
    ++m_legs;
    if (!m_haveCarrier)
        return fail(QStringLiteral("a flight leg comes before any carrier record (type 2)"));
    // The quick way out on a further reading: the station is compared before anything is parsed. A
    // first reading makes the same test further down, after all the checks.
    if (m_fileChecked && !touches(record, m_station)) {
        ++m_otherStation;
        return true;
    }

    // The period first: a leg outside the dates asked for is passed over
    // once it is known to be sound.
    int first = 0;
    int last = 0;
    QString reason;
    const DateRead from =
        dateAt(record, 15, QStringLiteral("the period's first day"), first, reason);
    if (from == DateRead::Bad)
        return fail(reason);
    if (from == DateRead::Open)
        return fail(QStringLiteral("the period's first day is not given (00XXX00)"));
    const DateRead to = dateAt(record, 22, QStringLiteral("the period's last day"), last, reason);
    if (to == DateRead::Bad)
        return fail(reason);
    if (to == DateRead::Open) {
        if (!m_validityLast) {
            return fail(QStringLiteral("the period has no last day (00XXX00), and the carrier "
                                       "record gives no last day of the schedule"));
        }
        // Filled in before the comparison with the dates asked for, which needs a real end.
        last = *m_validityLast;
    }
    // A limit that is not set leaves its side open. Both limits are included, so a period ending
    // on m_first itself still counts as inside.
    const bool outside = (m_first && last < *m_first) || (m_last && first > *m_last);
    if (m_fileChecked && outside)
        return true;
    if (last < first) {
        return fail(QStringLiteral("the period ends on %1, before it starts on %2")
                        .arg(QString::fromLatin1(field(record, 22, 28)),
                             QString::fromLatin1(field(record, 15, 21))));
    }

    if (blank(record, 3, 5))
        return fail(QStringLiteral("the airline (columns 3 to 5) is blank"));
    const auto number = numberAt(record, 6, 9);
    if (!number) {
        return fail(QStringLiteral("the flight number %1 (columns 6 to 9) is not a number")
                        .arg(quoted(record, 6, 9)));
    }
    const auto itinerary = blank(record, 10, 11) ? std::optional<int>(0) : numberAt(record, 10, 11);
    if (!itinerary) {
        return fail(QStringLiteral("the itinerary variation %1 (columns 10 and 11) is not a number")
                        .arg(quoted(record, 10, 11)));
    }
    const auto legSequence = numberAt(record, 12, 13);
    if (!legSequence) {
        return fail(QStringLiteral("the leg sequence number %1 (columns 12 and 13) is not a number")
                        .arg(quoted(record, 12, 13)));
    }
    if (record[13] == ' ')
        return fail(QStringLiteral("the service type (column 14) is blank"));

    int weekdays = 0;
    for (int n = 1; n <= 7; ++n) {
        const char ch = record[28 + n - 1];
        if (ch == ' ')
            continue;
        // Each digit must stand at its own position: "1 3 5  " sets bits 0, 2 and 4, giving 21,
        // while "135    " is refused at position 2.
        if (ch != '0' + n) {
            return fail(QStringLiteral("the days of operation %1 hold %2 at position %3; "
                                       "position n may hold only the digit n or a blank")
                            .arg(quoted(record, 29, 35), QString(QChar::fromLatin1(ch)))
                            .arg(n));
        }
        weekdays |= 1 << (n - 1);
    }
    if (weekdays == 0)
        return fail(QStringLiteral("the days of operation (columns 29 to 35) name no day"));
    const char rate = record[35];
    if (rate != ' ' && rate != '1' && rate != '2') {
        return fail(QStringLiteral("the frequency rate %1 (column 36) must be blank, 1 (every "
                                   "week) or 2 (every second week)")
                        .arg(quoted(record, 36, 36)));
    }

    if (blank(record, 37, 39))
        return fail(QStringLiteral("the departure station (columns 37 to 39) is blank"));
    if (blank(record, 55, 57))
        return fail(QStringLiteral("the arrival station (columns 55 to 57) is blank"));

    struct TimeField
    {
        int from;
        const char *name;
        bool endOfDay;
    };
    // The order matters, as the choice below goes by index: the aircraft's times are 1 and 2, and
    // the passengers' times 0 and 3 stand in where those are blank. The arrivals alone may say
    // 2400.
    static const TimeField kTimes[] = {
        {40, "passenger departure time", false},
        {44, "aircraft departure time", false},
        {58, "aircraft arrival time", true},
        {62, "passenger arrival time", true},
    };
    std::optional<int> times[4];
    for (int i = 0; i < 4; ++i) {
        const TimeField &t = kTimes[i];
        if (blank(record, t.from, t.from + 3))
            continue;
        times[i] = timeAt(record, t.from, t.endOfDay);
        if (!times[i]) {
            return fail(QStringLiteral("the %1 %2 (columns %3 to %4) is not a time of day "
                                       "(HHMM, 0000 to 2359)")
                            .arg(QString::fromLatin1(t.name), quoted(record, t.from, t.from + 3))
                            .arg(t.from)
                            .arg(t.from + 3));
        }
    }
    const std::optional<int> departure = times[1] ? times[1] : times[0];
    const std::optional<int> arrival = times[2] ? times[2] : times[3];
    if (!departure)
        return fail(QStringLiteral("the leg gives no departure time (columns 40 to 47)"));
    if (!arrival)
        return fail(QStringLiteral("the leg gives no arrival time (columns 58 to 65)"));

    const auto departureOffset = offsetAt(record, 48);
    if (!departureOffset) {
        return fail(QStringLiteral("the departure station's UTC offset %1 (columns 48 to 52) is "
                                   "not a sign and HHMM, as in +0200")
                        .arg(quoted(record, 48, 52)));
    }
    const auto arrivalOffset = offsetAt(record, 66);
    if (!arrivalOffset) {
        return fail(QStringLiteral("the arrival station's UTC offset %1 (columns 66 to 70) is "
                                   "not a sign and HHMM, as in +0200")
                        .arg(quoted(record, 66, 70)));
    }

    std::optional<int> onwardNumber;
    if (!blank(record, 141, 144)) {
        onwardNumber = numberAt(record, 141, 144);
        if (!onwardNumber) {
            return fail(QStringLiteral("the onward flight number %1 (columns 141 to 144) is not "
                                       "a number")
                            .arg(quoted(record, 141, 144)));
        }
    }
    const char layover = record[144];
    if (layover != ' ' && !digit(layover)) {
        return fail(QStringLiteral("the aircraft's layover %1 (column 145) is not a number of "
                                   "days (0 to 9)")
                        .arg(quoted(record, 145, 145)));
    }

    const auto departureShift = dateShiftAt(record, 193);
    const auto arrivalShift = dateShiftAt(record, 194);
    if (!departureShift || !arrivalShift) {
        const int column = departureShift ? 194 : 193;
        return fail(QStringLiteral("the date variation %1 (column %2) must be blank, 0, 1, 2 "
                                   "or A")
                        .arg(quoted(record, column, column))
                        .arg(column));
    }

    // Both ends in UTC, to see that the leg lands after it leaves.
    const int departureUtc = *departureShift * kDay + *departure - (m_utc ? 0 : *departureOffset);
    const int arrivalUtc = *arrivalShift * kDay + *arrival - (m_utc ? 0 : *arrivalOffset);
    if (arrivalUtc < departureUtc) {
        return fail(QStringLiteral("the leg lands before it leaves (departure %1, arrival %2, "
                                   "in UTC)")
                        .arg(QString::fromLatin1(field(record, 44, 47)),
                             QString::fromLatin1(field(record, 58, 61))));
    }

    // Tested after the checks, so that on a first reading a bad field refuses the file even in a
    // leg of another station.
    if (!touches(record, m_station)) {
        ++m_otherStation;
        return true;
    }
    if (outside)
        return true;

    handOut = true;
    // The caller may pass the same object again, so onward fields of the leg before must not
    // survive. Nothing below can fail, and on all other ways out the leg is left as it was.
    leg = SsimLeg();
    leg.line = m_line;
    leg.airline = text(record, 3, 5);
    leg.suffix = QChar::fromLatin1(record[1]);
    leg.number = *number;
    leg.itinerary = *itinerary;
    leg.legSequence = *legSequence;
    leg.serviceType = QChar::fromLatin1(record[13]);
    leg.firstDay = first;
    leg.lastDay = last;
    leg.weekdays = weekdays;
    leg.everySecondWeek = rate == '2';
    leg.departureStation = text(record, 37, 39);
    leg.arrivalStation = text(record, 55, 57);
    leg.departureDateShift = *departureShift;
    leg.arrivalDateShift = *arrivalShift;
    // A UTC file gets the offset added; in a local one it is already in the times. 2330 UTC at
    // +0200 becomes 1410 + 120 = 1530, half past one on the day after the flight's date.
    leg.departureMinute = *departureShift * kDay + *departure + (m_utc ? *departureOffset : 0);
    leg.arrivalMinute = *arrivalShift * kDay + *arrival + (m_utc ? *arrivalOffset : 0);
    leg.aircraftType = text(record, 73, 75);
    if (onwardNumber) {
        leg.onwardNumber = *onwardNumber;
        // A blank onward airline means the leg's own. Without an onward number the reset values
        // stay, and number 0 says there is no onward flight.
        leg.onwardAirline = blank(record, 138, 140) ? leg.airline : text(record, 138, 140);
        leg.layoverDays = layover == ' ' ? 0 : layover - '0';
    }
    return true;
}
