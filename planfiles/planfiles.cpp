/*
 * Reads gate and flight tables from CSV, checks them strictly, and writes them back in the same
 * columns. A load goes from the file's bytes through the CSV reader and the header check to a
 * reader for each line, then a check for duplicates. The first fault stops everything: it travels
 * up as a line number and a reason, and the load functions turn it into a message with the file's
 * name. The result list is filled only once every line has passed, so a faulty file never yields
 * part of its lines.
 */
#include "planfiles/planfiles.h"

#include "planfiles/csv.h"
#include "texts/daynumbers.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace planfiles {

namespace {

// writeGates() gives its fields in this order, so a column added or moved here has to be added or
// moved there too. Reading goes by name and takes the columns in any order.
const QStringList kGateColumns = {
    QStringLiteral("terminal"), QStringLiteral("gate"),     QStringLiteral("min_size"),
    QStringLiteral("max_size"), QStringLiteral("arrivals"), QStringLiteral("departures"),
    QStringLiteral("buffer"),   QStringLiteral("contact"),
};
// A missing column outside this list is no fault; its fields read as blank.
const QStringList kGatesNeeded = {QStringLiteral("gate")};

// bar_in and bar_out come after the others: a bar moved off its flight's
// times keeps them there; a file without them places bars from in to out.
const QStringList kFlightColumns = {
    QStringLiteral("flight"), QStringLiteral("day"),      QStringLiteral("in"),
    QStringLiteral("out"),    QStringLiteral("out_day"),  QStringLiteral("aircraft"),
    QStringLiteral("size"),   QStringLiteral("arrival"),  QStringLiteral("departure"),
    QStringLiteral("notes"),  QStringLiteral("terminal"), QStringLiteral("gate"),
    QStringLiteral("bar_in"), QStringLiteral("bar_out"),
};
const QStringList kFlightsNeeded = {QStringLiteral("flight"), QStringLiteral("day"),
                                    QStringLiteral("in"), QStringLiteral("out")};

// A buffer longer than a day keeps nothing apart that a day could.
constexpr int kMaxBuffer = 24 * 60;

// The file's columns by name: where each known one stands, or -1 where the
// header lacks it; other columns are left alone.
struct Columns
{
    QHash<QString, qsizetype> at;
    // Counts all the header's columns, unknown ones included, because each line is measured
    // against it.
    qsizetype count = 0;
};

bool readHeader(const QList<csv::Record> &records, const QStringList &known,
                const QStringList &needed, Columns &columns, LineFault &fault)
{
    fault.line = 1;
    if (records.isEmpty()) {
        fault.reason =
            QStringLiteral("the file is empty; its first line must name the columns (%1)")
                .arg(known.join(u','));
        return false;
    }
    const csv::Record &header = records.first();
    fault.line = header.line;
    columns.count = header.fields.size();
    for (qsizetype i = 0; i < header.fields.size(); ++i) {
        // Blanks around a name and its case do not matter, so " Gate" is the gate column.
        const QString name = header.fields.at(i).trimmed().toLower();
        if (!known.contains(name))
            continue;
        // Only known names are checked for repeats, because values are never fetched from the
        // others.
        if (columns.at.contains(name)) {
            fault.reason = QStringLiteral("the column \"%1\" is named twice").arg(name);
            return false;
        }
        columns.at.insert(name, i);
    }
    for (const QString &name : needed) {
        if (!columns.at.contains(name)) {
            fault.reason = QStringLiteral("the header names no column \"%1\" (the columns are %2)")
                               .arg(name, known.join(u','));
            return false;
        }
    }
    return true;
}

// One record's fields by column name.
class Fields
{
public:
    // Only references are kept, so both arguments must outlive this object. The record must have
    // passed fieldCountFits() first, because raw() uses the header's positions on it without
    // another check.
    Fields(const csv::Record &record, const Columns &columns)
        : m_record(record)
        , m_columns(columns)
    {
    }
    // The field as written; blank where the file has no such column.
    QString raw(const QString &name) const
    {
        const qsizetype i = m_columns.at.value(name, -1);
        return i < 0 ? QString() : m_record.fields.at(i);
    }
    QString operator[](const QString &name) const { return raw(name).trimmed(); }

private:
    const csv::Record &m_record;
    const Columns &m_columns;
};

// A line of the wrong length is refused outright: one comma too many or too few would shift the
// later values into the wrong columns.
bool fieldCountFits(const csv::Record &record, const Columns &columns, LineFault &fault)
{
    if (record.fields.size() == columns.count)
        return true;
    fault.line = record.line;
    fault.reason = QStringLiteral("the line has %1 fields where the header has %2")
                       .arg(record.fields.size())
                       .arg(columns.count);
    return false;
}

std::optional<int> parseDay(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // A valid date is not enough; the text must also have the full ten characters of the pattern.
    if (!date.isValid() || text.size() != 10)
        return std::nullopt;
    return daynumbers::fromDate(date);
}

// "HH:MM" (one-digit hours taken too), 00:00 to 23:59, and 24:00 where a
// stay may end at midnight.
std::optional<int> parseTime(const QString &text, bool endOfDay)
{
    // The colon must follow one or two characters and be followed by exactly two: "7:05" has its
    // colon at 1 and a length of 4.
    const qsizetype colon = text.indexOf(u':');
    if (colon < 1 || colon > 2 || text.size() != colon + 3)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = text.left(colon).toInt(&hourOk);
    const int minute = text.mid(colon + 1).toInt(&minuteOk);
    // toInt() accepts a sign, so without this test "+7:05" would pass as a time.
    for (const QChar c : text) {
        if (c != u':' && !c.isDigit())
            return std::nullopt;
    }
    if (!hourOk || !minuteOk || minute > 59)
        return std::nullopt;
    // The hour needs no limit of its own: 25:00 comes to 1500 and fails the test below. 24:00
    // comes to 1440 and passes only with endOfDay, while 24:30 fails either way.
    const int value = hour * 60 + minute;
    if (value < 24 * 60 || (endOfDay && value == 24 * 60))
        return value;
    return std::nullopt;
}

// Always returns false, so that a caller can record the fault and fail in one statement.
bool bad(LineFault &fault, int line, const QString &reason)
{
    fault.line = line;
    fault.reason = reason;
    return false;
}

// Fills a freshly made gate from one record. A blank buffer or contact leaves the value the rules
// began with, and a fault may leave the gate half filled, which does no harm as readLines() then
// drops it.
bool readGate(const csv::Record &record, const Columns &columns, GateLine &gate, LineFault &fault)
{
    const Fields f(record, columns);
    const int line = record.line;
    gate.line = line;
    gate.terminal = f[QStringLiteral("terminal")];
    gate.gate = f[QStringLiteral("gate")];
    if (gate.gate.isEmpty())
        return bad(fault, line, QStringLiteral("the gate's name is blank"));
    GateRules &rules = gate.rules;
    // Each column is paired with the member it fills, so both sizes share one check and one
    // message that names the column at fault.
    for (const auto &[column, size] : {std::pair{QStringLiteral("min_size"), &rules.minSize},
                                       std::pair{QStringLiteral("max_size"), &rules.maxSize}}) {
        const std::optional<QString> letter = gaterules::sizeOf(f[column]);
        if (!letter)
            return bad(fault, line,
                       QStringLiteral("%1 \"%2\" is not a code letter from A to F")
                           .arg(column, f[column]));
        *size = *letter;
    }
    // Sizes compare as text, which puts single letters in order: C to B is refused, C to C is
    // accepted. With either end blank there is nothing to compare.
    if (!rules.minSize.isEmpty() && !rules.maxSize.isEmpty() && rules.minSize > rules.maxSize)
        return bad(fault, line,
                   QStringLiteral("the smallest size %1 is larger than the largest size %2")
                       .arg(rules.minSize, rules.maxSize));
    for (const auto &[column, kinds] :
         {std::pair{QStringLiteral("arrivals"), &rules.arrivals},
          std::pair{QStringLiteral("departures"), &rules.departures}}) {
        const std::optional<QString> taken = gaterules::gateKindsOf(f[column]);
        if (!taken)
            return bad(fault, line,
                       QStringLiteral("%1 \"%2\" is not D (domestic), I (international) or DI")
                           .arg(column, f[column]));
        *kinds = *taken;
    }
    const QString buffer = f[QStringLiteral("buffer")];
    if (!buffer.isEmpty()) {
        bool ok = false;
        rules.bufferMinutes = buffer.toInt(&ok);
        // toInt() would take a leading plus, so that is refused separately. The longest buffer
        // accepted is 1440 minutes.
        if (!ok || rules.bufferMinutes < 0 || rules.bufferMinutes > kMaxBuffer ||
            buffer.startsWith(u'+'))
            return bad(fault, line,
                       QStringLiteral("buffer \"%1\" is not a whole number of minutes from 0 to %2")
                           .arg(buffer)
                           .arg(kMaxBuffer));
    }
    // Lower case is used only for comparing; the message quotes the field as it was written.
    const QString contact = f[QStringLiteral("contact")].toLower();
    if (contact == u"yes" || contact == u"y" || contact == u"true" || contact == u"1")
        rules.contact = true;
    else if (contact == u"no" || contact == u"n" || contact == u"false" || contact == u"0")
        rules.contact = false;
    else if (!contact.isEmpty())
        return bad(
            fault, line,
            QStringLiteral("contact \"%1\" is not yes or no").arg(f[QStringLiteral("contact")]));
    return true;
}

// Checks single fields first and their combinations afterwards, since the later tests rely on days
// and times that have already been parsed. The order also decides which fault is reported when a
// line has several.
bool readFlight(const csv::Record &record, const Columns &columns, FlightLine &flight,
                LineFault &fault)
{
    const Fields f(record, columns);
    const int line = record.line;
    flight.line = line;
    flight.flight = f[QStringLiteral("flight")];
    if (flight.flight.isEmpty())
        return bad(fault, line, QStringLiteral("the flight is blank"));
    if (flight.flight.size() > kFlightTextLength)
        return bad(fault, line,
                   QStringLiteral("the flight \"%1\" is longer than %2 characters")
                       .arg(flight.flight)
                       .arg(kFlightTextLength));

    // These two helpers write to out only on success and otherwise record the fault themselves, so
    // the caller merely has to return false.
    const auto day = [&](const QString &column, int &out) {
        const std::optional<int> parsed = parseDay(f[column]);
        if (!parsed)
            return bad(fault, line,
                       QStringLiteral("%1 \"%2\" is not a date given as YYYY-MM-DD")
                           .arg(column, f[column]));
        out = *parsed;
        return true;
    };
    const auto time = [&](const QString &column, bool endOfDay, int &out) {
        const std::optional<int> parsed = parseTime(f[column], endOfDay);
        if (!parsed)
            return bad(fault, line,
                       QStringLiteral("%1 \"%2\" is not a time given as HH:MM from 00:00 to %3")
                           .arg(column, f[column],
                                endOfDay ? QStringLiteral("24:00") : QStringLiteral("23:59")));
        out = *parsed;
        return true;
    };
    // Evaluation stops at the first failure, which keeps a later fault from replacing it. An
    // arrival at 24:00 is refused, as that is 00:00 of the next day, but a departure may be at
    // 24:00.
    if (!day(QStringLiteral("day"), flight.day) || !time(QStringLiteral("in"), false, flight.in) ||
        !time(QStringLiteral("out"), true, flight.out))
        return false;
    // A blank out_day means that the flight leaves on the day it arrives; writeFlights() leaves
    // the field blank for the same case.
    flight.outDay = flight.day;
    if (!f[QStringLiteral("out_day")].isEmpty() && !day(QStringLiteral("out_day"), flight.outDay))
        return false;
    if (flight.outDay < flight.day)
        return bad(fault, line,
                   QStringLiteral("departure before arrival: it leaves on %1, the day before it "
                                  "arrives on %2")
                       .arg(dayText(flight.outDay), dayText(flight.day)));
    // Times are compared only within one day: in at 22:00 and out at 06:00 is refused on the same
    // day but accepted when out_day is the next. Equal times are refused too.
    if (flight.outDay == flight.day && flight.out <= flight.in)
        return bad(fault, line,
                   QStringLiteral("departure before arrival: it leaves at %1 and arrives at %2")
                       .arg(timeText(flight.out), timeText(flight.in)));

    flight.aircraft = f[QStringLiteral("aircraft")];
    const std::optional<QString> size = gaterules::sizeOf(f[QStringLiteral("size")]);
    if (!size)
        return bad(fault, line,
                   QStringLiteral("size \"%1\" is not a code letter from A to F")
                       .arg(f[QStringLiteral("size")]));
    flight.size = *size;
    for (const auto &[column, kind] : {std::pair{QStringLiteral("arrival"), &flight.arrival},
                                       std::pair{QStringLiteral("departure"), &flight.departure}}) {
        const std::optional<QString> taken = gaterules::flightKindOf(f[column]);
        if (!taken)
            return bad(fault, line,
                       QStringLiteral("%1 \"%2\" is not D (domestic) or I (international)")
                           .arg(column, f[column]));
        *kind = *taken;
    }
    // Notes keep every character, blanks at the ends too.
    flight.notes = f.raw(QStringLiteral("notes"));

    flight.terminal = f[QStringLiteral("terminal")];
    flight.gate = f[QStringLiteral("gate")];
    // The reverse is allowed: a gate may be named without a terminal.
    if (flight.gate.isEmpty() && !flight.terminal.isEmpty())
        return bad(fault, line,
                   QStringLiteral("it names terminal \"%1\" but no gate").arg(flight.terminal));
    for (const auto &[column, at] : {std::pair{QStringLiteral("bar_in"), &flight.barIn},
                                     std::pair{QStringLiteral("bar_out"), &flight.barOut}}) {
        if (f[column].isEmpty())
            continue;
        int minute = 0;
        // Parsed into a local first, since the target is an optional that must stay unset when the
        // field is blank. Only bar_out may be 24:00.
        if (!time(column, column == u"bar_out", minute))
            return false;
        *at = minute;
    }
    if ((flight.barIn || flight.barOut) && !flight.placed())
        return bad(fault, line, QStringLiteral("it gives bar times but no gate"));
    // With a departure on a later day, the out time cannot serve as the bar's end, so bar_out has
    // to give one. A bar_in of 22:00 and a bar_out of 24:00 make a bar from minute 1320 to 1440 of
    // the arrival day.
    if (flight.placed() && flight.outDay != flight.day && !flight.barOut)
        return bad(fault, line,
                   QStringLiteral("it stays past midnight (it leaves on %1), so it cannot be "
                                  "placed on gate %2: a bar must start and end on one day")
                       .arg(dayText(flight.outDay), flight.gate));
    // Only the bar's own order is checked. It is not compared with the flight's times, since a bar
    // may have been moved off them.
    if (flight.placed() && flight.barEnd() <= flight.barStart())
        return bad(fault, line,
                   QStringLiteral("its bar would end at %1, not after it starts at %2")
                       .arg(timeText(flight.barEnd()), timeText(flight.barStart())));
    return true;
}

// The course shared by both kinds of file. readLine fills one line from a record, keyOf gives the
// text that must be unique, and twice words the message from the earlier line with the same key.
template <typename Line, typename ReadLine, typename KeyOf, typename Twice>
bool readLines(const QByteArray &data, const QStringList &known, const QStringList &needed,
               QList<Line> &out, LineFault &fault, ReadLine readLine, KeyOf keyOf, Twice twice)
{
    out.clear();
    QList<csv::Record> records;
    if (!csv::read(data, records, fault.line, fault.reason))
        return false;
    Columns columns;
    if (!readHeader(records, known, needed, columns, fault))
        return false;
    QList<Line> lines;
    // Cannot go below zero, because readHeader() refuses an empty list.
    lines.reserve(records.size() - 1);
    QHash<QString, qsizetype> seen;
    seen.reserve(records.size());
    for (qsizetype i = 1; i < records.size(); ++i) {
        // A new object for each record, so that a blank field cannot take over a value from the
        // line before.
        Line line;
        // The count must be checked before readLine, which looks fields up by the header's
        // positions.
        if (!fieldCountFits(records.at(i), columns, fault) ||
            !readLine(records.at(i), columns, line, fault))
            return false;
        const QString key = keyOf(line);
        const auto earlier = seen.constFind(key);
        if (earlier != seen.cend())
            return bad(fault, line.line, twice(lines.at(*earlier)));
        // The size before appending is the index this line is about to get, which is how a later
        // duplicate finds it. Swapping this with the append would point one too far.
        seen.insert(key, lines.size());
        lines.append(std::move(line));
    }
    // Reached only when every line is good; after any fault out stays empty, as it was cleared at
    // the start.
    out = std::move(lines);
    return true;
}

QString contactText(const std::optional<bool> &contact)
{
    // Unset is a third state beside yes and no, and it is written as a blank field.
    if (!contact)
        return {};
    return *contact ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace

Kind kindOf(const QByteArray &data)
{
    // The header alone: the first line, which holds no quoted line breaks
    // in a file of either kind.
    qsizetype end = data.indexOf('\n');
    QList<csv::Record> records;
    int line = 0;
    QString reason;
    // Cutting after the first line feed keeps faults further down from hiding the kind. A blank
    // first line gives no record and so an unknown kind.
    if (!csv::read(end < 0 ? data : data.left(end + 1), records, line, reason) || records.isEmpty())
        return Kind::Unknown;
    QStringList names;
    for (const QString &name : records.first().fields)
        names << name.trimmed().toLower();
    // Flight has to be tested before gate: a flight file may have both columns and would otherwise
    // pass for a gate file.
    if (names.contains(QStringLiteral("flight")))
        return Kind::Flights;
    if (names.contains(QStringLiteral("gate")))
        return Kind::Gates;
    return Kind::Unknown;
}

// Gates are the same when gateKey() says so, which ignores case: "a5" after "A5" in the same
// terminal is a repeat.
bool readGates(const QByteArray &data, QList<GateLine> &out, LineFault &fault)
{
    return readLines(
        data, kGateColumns, kGatesNeeded, out, fault, readGate,
        [](const GateLine &g) -> QString { return gateKey(g.terminal, g.gate); },
        [](const GateLine &first) {
            return QStringLiteral("gate %1 is given twice: first on line %2")
                .arg(first.gate)
                .arg(first.line);
        });
}

// A flight is identified by its text, arrival day and arrival time together, so the same flight
// may come twice in a day at different times. Unlike gate names, the flight's text is compared
// with its case.
bool readFlights(const QByteArray &data, QList<FlightLine> &out, LineFault &fault)
{
    return readLines(
        data, kFlightColumns, kFlightsNeeded, out, fault, readFlight,
        [](const FlightLine &f) -> QString {
            return f.flight + u'\x1f' + QString::number(f.day) + u'\x1f' + QString::number(f.in);
        },
        [](const FlightLine &first) {
            return QStringLiteral("%1 arriving on %2 at %3 is given twice: first on line %4")
                .arg(first.flight, dayText(first.day), timeText(first.in))
                .arg(first.line);
        });
}

namespace {

// The file's bytes, or the reason it cannot be read; and a file of the other
// kind refused, since a flight file has a gate column too.
bool loadFile(const QString &path, Kind wanted, QByteArray &data, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: cannot read it: %2").arg(path, file.errorString());
        return false;
    }
    data = file.readAll();
    // readAll() returns whatever bytes it got and has no way to signal a failure, so the file's
    // error state is asked for afterwards.
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("%1: cannot read it: %2").arg(path, file.errorString());
        return false;
    }
    // Only this direction needs a test. A gate file loaded as flights fails in readHeader() for
    // want of a flight column, and a file of unknown kind goes on to get the more exact message
    // from there.
    if (wanted == Kind::Gates && kindOf(data) == Kind::Flights) {
        error = QStringLiteral("%1 is a flight file (its header names a flight column), not a "
                               "gate file")
                    .arg(path);
        return false;
    }
    return true;
}

} // namespace

// When the file cannot be loaded, out is left as it was; when its content is at fault, out is
// emptied. The error text is set only on failure.
bool loadGates(const QString &path, QList<GateLine> &out, QString &error)
{
    QByteArray data;
    LineFault fault;
    if (!loadFile(path, Kind::Gates, data, error))
        return false;
    if (readGates(data, out, fault))
        return true;
    error = faultText(path, fault);
    return false;
}

bool loadFlights(const QString &path, QList<FlightLine> &out, QString &error)
{
    QByteArray data;
    LineFault fault;
    if (!loadFile(path, Kind::Flights, data, error))
        return false;
    if (readFlights(data, out, fault))
        return true;
    error = faultText(path, fault);
    return false;
}

QString faultText(const QString &path, const LineFault &fault)
{
    // Shows the bare file name, while the messages from loadFile() give the path as passed in.
    return QStringLiteral("%1, line %2: %3")
        .arg(QFileInfo(path).fileName())
        .arg(fault.line)
        .arg(fault.reason);
}

QByteArray writeGates(const QList<GateLine> &gates)
{
    QString text = csv::line(kGateColumns);
    for (const GateLine &g : gates) {
        const GateRules &r = g.rules;
        // The fields must stand in the order of kGateColumns: csv::line() merely joins them, so a
        // mismatch would put values under the wrong names without any error. A buffer of 0 is
        // written as blank.
        text += csv::line({g.terminal, g.gate, r.minSize, r.maxSize, r.arrivals, r.departures,
                           r.bufferMinutes > 0 ? QString::number(r.bufferMinutes) : QString(),
                           contactText(r.contact)});
    }
    return text.toUtf8();
}

QByteArray writeFlights(const QList<FlightLine> &flights)
{
    QString text = csv::line(kFlightColumns);
    const auto optionalTime = [](const std::optional<int> &minute) {
        return minute ? timeText(*minute) : QString();
    };
    for (const FlightLine &f : flights) {
        // Follows the order of kFlightColumns. The departure day is written only when it differs
        // from the arrival day, and bar times only when set, so blanks read back with the same
        // meaning.
        text += csv::line({f.flight, dayText(f.day), timeText(f.in), timeText(f.out),
                           f.outDay == f.day ? QString() : dayText(f.outDay), f.aircraft, f.size,
                           f.arrival, f.departure, f.notes, f.terminal, f.gate,
                           optionalTime(f.barIn), optionalTime(f.barOut)});
    }
    return text.toUtf8();
}

QString timeText(int minute)
{
    // The hour is not wrapped at midnight: 1440 gives "24:00", which parseTime() accepts again as
    // the end of a day, and 65 gives "01:05".
    return QStringLiteral("%1:%2")
        .arg(minute / 60, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

QString dayText(int dayNumber)
{
    // The ISO form is year, month and day with dashes, the one parseDay() reads.
    return daynumbers::toDate(dayNumber).toString(Qt::ISODate);
}

// A sentence appears for each kind asked for, even when its counts are all zero; with neither
// asked for the text is empty.
QString countsText(const ImportCounts &c, bool gates, bool flights)
{
    QStringList parts;
    if (gates)
        parts << QStringLiteral("Gates: %1 added, %2 given new rules, %3 unchanged.")
                     .arg(c.gatesAdded)
                     .arg(c.gatesChanged)
                     .arg(c.gatesUnchanged);
    if (flights)
        parts << QStringLiteral("Flights: %1 added, %2 changed, %3 placed on gates, %4 unchanged.")
                     .arg(c.flightsAdded)
                     .arg(c.flightsChanged)
                     .arg(c.flightsPlaced)
                     .arg(c.flightsUnchanged);
    return parts.join(u' ');
}

QString gateKey(const QString &terminal, const QString &gate)
{
    // The separator keeps the two names apart: without it, terminal "1" with gate "12" and
    // terminal "11" with gate "2" would both give "112". Case folding and trimming make
    // differently typed forms of one name equal.
    return terminal.trimmed().toCaseFolded() + u'\x1f' + gate.trimmed().toCaseFolded();
}

} // namespace planfiles
