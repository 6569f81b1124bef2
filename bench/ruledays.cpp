/*
 * Makes allocation inputs for the benchmark from CSV files or from a seeded generator, and turns
 * such an input into the text of an integer programme. File text is split into records keyed by
 * lower-case column names, from which readRuleDay builds gate rows, stored bars and waiting
 * flights. For a generated day, bankedDay lays out the visits first and addRandomRules then fills
 * in rules and traits. Each drawing function uses one running generator, so adding, dropping or
 * reordering a draw changes the values after it for the same seed. integerProgramme takes an input
 * of either source and leaves it unchanged.
 */
#include "ruledays.h"

#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace ruledays {

namespace {

// Splits the text into records of fields, as RFC 4180 reads it.
QList<QStringList> csvRecords(const QString &text)
{
    // Works one character at a time with two flags: quoted is set inside quotes, where commas and
    // line breaks are plain text, and any tells that the record has begun. The text a,"b,c" thus
    // gives the two fields a and b,c.
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Must be tested before the single quote: of a doubled pair one quote is kept and the
            // other skipped, so "a""b" reads as a"b.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            record << field;
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            // Steps over the line feed of a CR LF pair, so the pair ends one record.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            // A blank line has neither flag nor text and gives no record, while a line of just ""
            // gives a record with one empty field.
            if (any || !field.isEmpty()) {
                record << field;
                records << record;
            }
            record.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // The last record may end with the text instead of a line break.
    if (any || !field.isEmpty()) {
        record << field;
        records << record;
    }
    return records;
}

// "HH:MM" as minutes of the day, or -1.
int minutesOf(const QString &text)
{
    // "07:30" gives 7 * 60 + 30 = 450. value() returns an empty string for a missing part, whose
    // toInt fails, so text without a colon ends at -1 and not at an index out of range.
    const QStringList parts = text.trimmed().split(u':');
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = parts.value(0).toInt(&hoursOk);
    const int minutes = parts.value(1).toInt(&minutesOk);
    if (parts.size() != 2 || !hoursOk || !minutesOk)
        return -1;
    return hours * 60 + minutes;
}

QString gateKey(const QString &terminal, const QString &gate)
{
    // The separator keeps the two names apart: without it terminal 1 with gate 12 and terminal 11
    // with gate 2 would share the key 112. Trimming and case folding let the two files differ in
    // outer blanks and case.
    return terminal.trimmed().toCaseFolded() + u'\x1f' + gate.trimmed().toCaseFolded();
}

// A letter drawn by weight from "letter:weight" pairs.
QString drawn(QRandomGenerator &random, const std::vector<std::pair<const char *, int>> &weights)
{
    // Lays the weights end to end and finds the stretch that r falls in. With DI 50, D 30 and I 20
    // the total is 100; r = 65 is past DI, becomes 15, and is below 30, so D is drawn. The weights
    // need not add up to 100, but their total must be above 0.
    int total = 0;
    for (const auto &w : weights)
        total += w.second;
    int r = int(random.bounded(total));
    for (const auto &[letter, weight] : weights) {
        if (r < weight)
            return QString::fromLatin1(letter);
        r -= weight;
    }
    return {};
}

} // namespace

// When the file cannot be opened, out keeps its old content; an empty file succeeds with no
// records.
bool readCsv(const QString &path, QList<CsvRecord> &out, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const QList<QStringList> records = csvRecords(QString::fromUtf8(file.readAll()));
    out.clear();
    if (records.isEmpty())
        return true;
    const QStringList header = records.first();
    for (qsizetype r = 1; r < records.size(); ++r) {
        CsvRecord &record = out.emplaceBack();
        // Goes by the header's length: a short record gets empty strings for its missing columns,
        // and fields beyond the header are dropped. Only the names are trimmed and lowered, so
        // callers trim the values themselves.
        for (qsizetype c = 0; c < header.size(); ++c)
            record.fields.insert(header.at(c).trimmed().toLower(), records.at(r).value(c));
    }
    return true;
}

// Gates come before flights because a flight's gate is looked up among the ids given out here.
// Both files are read before out is reset, so an unreadable file leaves out as it was, whereas a
// bad flight record leaves it partly filled.
bool readRuleDay(const QString &gatesPath, const QString &flightsPath, int day,
                 AllocationInput &out, QString &error)
{
    QList<CsvRecord> gates;
    QList<CsvRecord> flights;
    if (!readCsv(gatesPath, gates, error) || !readCsv(flightsPath, flights, error))
        return false;
    out = {};
    out.day = day;
    QHash<QString, int> gateIds;
    QString terminal;
    int headingId = -1;
    for (const CsvRecord &g : gates) {
        const QString t = g.value(QStringLiteral("terminal"));
        // The test for no rows yet gives a first terminal with an empty name its heading too.
        // Headings count down from -1 and so never meet a gate's id; a terminal whose gates are
        // not listed together gets a heading for each group.
        if (out.rows.isEmpty() || t != terminal) {
            terminal = t;
            out.rows.append({headingId--, true});
        }
        AllocationRow row;
        // Ids start at 1 because the lookup for flights below gets 0 from value() for an unknown
        // gate.
        row.gateId = int(gateIds.size()) + 1;
        row.rules.minSize = g.value(QStringLiteral("min_size")).trimmed();
        row.rules.maxSize = g.value(QStringLiteral("max_size")).trimmed();
        row.rules.arrivals = g.value(QStringLiteral("arrivals")).trimmed();
        row.rules.departures = g.value(QStringLiteral("departures")).trimmed();
        row.rules.bufferMinutes = g.value(QStringLiteral("buffer")).toInt();
        const QString contact = g.value(QStringLiteral("contact")).trimmed();
        if (!contact.isEmpty())
            row.rules.contact = contact == u"yes";
        gateIds.insert(gateKey(t, g.value(QStringLiteral("gate"))), row.gateId);
        out.rows.append(row);
    }
    // Counts the header as 1, so the first flight is 2. The number serves the error texts and also
    // becomes the id of a waiting flight, distinct for each.
    int line = 1;
    for (const CsvRecord &f : flights) {
        ++line;
        const int in = minutesOf(f.value(QStringLiteral("in")));
        const int outMinute = minutesOf(f.value(QStringLiteral("out")));
        if (in < 0 || outMinute < 0) {
            error = QStringLiteral("%1 line %2: bad time").arg(flightsPath).arg(line);
            return false;
        }
        const QString gate = f.value(QStringLiteral("gate"));
        if (!gate.isEmpty()) {
            const int id = gateIds.value(gateKey(f.value(QStringLiteral("terminal")), gate));
            if (id == 0) {
                error = QStringLiteral("%1 line %2: unknown gate").arg(flightsPath).arg(line);
                return false;
            }
            out.bars.append({id, in, outMinute});
            continue;
        }
        AllocationFlight flight;
        flight.flightId = line;
        flight.description = f.value(QStringLiteral("flight"));
        flight.arrivalDay = day;
        flight.arrivalMinute = in;
        flight.departureDay = day;
        flight.departureMinute = outMinute;
        flight.traits = {f.value(QStringLiteral("aircraft")).trimmed(),
                         f.value(QStringLiteral("size")).trimmed(),
                         f.value(QStringLiteral("arrival")).trimmed(),
                         f.value(QStringLiteral("departure")).trimmed()};
        out.flights.append(flight);
    }
    return true;
}

void addRandomRules(AllocationInput &input, quint32 seed)
{
    // The unsigned product wraps at 32 bits by definition, so a seed gives the same rules on each
    // run.
    QRandomGenerator random(seed * 2654435761u + 17);
    for (AllocationRow &row : input.rows) {
        if (row.heading)
            continue;
        GateRules &rules = row.rules;
        rules.maxSize = drawn(random, {{"C", 55}, {"D", 8}, {"E", 27}, {"F", 10}});
        // Size codes are single letters and compare alphabetically, so this holds for E and F. The
        // second draw is made only for those gates.
        if (rules.maxSize >= u"E" && random.bounded(10) < 3)
            rules.minSize = QStringLiteral("D");
        rules.arrivals = drawn(random, {{"DI", 50}, {"D", 30}, {"I", 20}});
        // Eight gates in ten take the same traffic both ways; the others let departures of both
        // kinds through.
        rules.departures = random.bounded(10) < 8 ? rules.arrivals : QStringLiteral("DI");
        rules.bufferMinutes = 5 * int(random.bounded(4));
        rules.contact = random.bounded(10) < 7;
    }
    for (AllocationFlight &f : input.flights) {
        f.traits.size = drawn(random, {{"B", 5}, {"C", 70}, {"D", 5}, {"E", 17}, {"F", 3}});
        f.traits.arrivalKind = random.bounded(2) ? QStringLiteral("D") : QStringLiteral("I");
        // In the two cases of ten that draw again, half hit the arrival's kind anyway, so about
        // nine flights in ten keep one kind.
        f.traits.departureKind = random.bounded(10) < 8 ? f.traits.arrivalKind
                                 : random.bounded(2)    ? QStringLiteral("D")
                                                        : QStringLiteral("I");
    }
}

AllocationInput bankedDay(quint32 seed, int gates, int visits, int day)
{
    QRandomGenerator random(seed);
    AllocationInput input;
    input.day = day;
    for (int g = 1; g <= gates; ++g)
        input.rows.append({g, false});
    const int banks[] = {420, 540, 720, 1020, 1140};
    for (int i = 0; i < visits; ++i) {
        const int bank = banks[random.bounded(5)];
        // The offset runs from -60 to 59 minutes around the bank.
        int start = bank + int(random.bounded(120)) - 60;
        int stay =
            random.bounded(10) < 2 ? 180 + int(random.bounded(420)) : 35 + int(random.bounded(110));
        // A tenth of the visits replace both values: arrival from 300 to 419 and a stay of 600 to
        // 899 minutes. The values drawn above are then dropped, but their draws are spent.
        if (random.bounded(10) == 0) {
            start = 300 + int(random.bounded(120));
            stay = 600 + int(random.bounded(300));
        }
        // Keeps the departure on the same day, at minute 1435 at the latest. The latest arrival is
        // 1140 + 59 = 1199, which still leaves 236 minutes, so the stay remains positive.
        stay = std::min(stay, 1435 - start);
        AllocationFlight flight;
        flight.flightId = 10000 + i;
        flight.description = QStringLiteral("B%1").arg(i);
        flight.arrivalDay = day;
        flight.arrivalMinute = start;
        flight.departureDay = day;
        flight.departureMinute = start + stay;
        input.flights.append(flight);
    }
    addRandomRules(input, seed + 77);
    return input;
}

QByteArray integerProgramme(const AllocationInput &input)
{
    // Gates of equal rules, gap and stored bars are alike: a flight's
    // variable stands for any one of them, and at each arrival as many
    // flights as there are such gates may hold it (stays on alike gates can
    // be dealt to them as intervals to colours).
    struct Gate
    {
        GateRules rules;
        int gap = 0;
        std::vector<std::pair<int, int>> bars;
        int count = 0;
    };
    // Ordered by gate id, so equal inputs give the same text whatever the order of their rows. The
    // first row of an id counts and headings are left out.
    std::map<int, Gate> byId;
    for (const AllocationRow &row : input.rows) {
        if (!row.heading && !byId.count(row.gateId))
            byId[row.gateId] = {
                row.rules, std::max(input.gapMinutes, row.rules.bufferMinutes), {}, 1};
    }
    for (const AllocationBar &bar : input.bars) {
        const auto gate = byId.find(bar.gateId);
        // Bars on a gate without a row are ignored, and the ends of the others are put in
        // ascending order for the overlap test below.
        if (gate != byId.end())
            gate->second.bars.push_back(
                {std::min(bar.start, bar.end), std::max(bar.start, bar.end)});
    }
    std::vector<Gate> gates;
    {
        std::map<
            std::tuple<QString, QString, QString, QString, int, std::vector<std::pair<int, int>>>,
            std::size_t>
            alike;
        for (auto &[id, gate] : byId) {
            // Sorted so that two gates with the same bars in another order get equal keys.
            std::sort(gate.bars.begin(), gate.bars.end());
            const auto key =
                std::make_tuple(gate.rules.minSize, gate.rules.maxSize, gate.rules.arrivals,
                                gate.rules.departures, gate.gap, gate.bars);
            // The value offered is the index the gate will have if its key is new; otherwise
            // emplace returns the entry already there, and only that gate's count grows.
            const auto [at, added] = alike.emplace(key, gates.size());
            if (added)
                gates.push_back(gate);
            else
                ++gates[at->second].count;
        }
    }
    // The variables: per kind of gate, the flights it may take.
    struct Var
    {
        int arrival;
        int held; // departure plus the gate's gap
        int index;
    };
    std::vector<std::vector<Var>> onGate(gates.size());
    std::map<int, std::vector<int>> ofFlight;
    int count = 0;
    for (const AllocationFlight &f : input.flights) {
        // Leaves out flights that lack a time, touch another day, do not end after they start or
        // reach outside minutes 0 to 1439. They get no variable and so do not count towards the
        // objective.
        if (!f.arrivalMinute || !f.departureMinute || f.arrivalDay != input.day ||
            f.departureDay != input.day || *f.departureMinute <= *f.arrivalMinute ||
            *f.arrivalMinute < 0 || *f.departureMinute >= 1440)
            continue;
        const int a = *f.arrivalMinute;
        const int d = *f.departureMinute;
        for (std::size_t g = 0; g < gates.size(); ++g) {
            const Gate &gate = gates[g];
            if (!gaterules::takes(gate.rules, f.traits))
                continue;
            const int gap = gate.gap;
            // The gap is needed on both sides of a bar. With a bar from 600 to 660 and a gap of
            // 10, a departure at 590 or an arrival at 670 still fits, while 591 or 669 does not.
            const bool free = std::none_of(gate.bars.begin(), gate.bars.end(), [&](const auto &b) {
                return b.first < d + gap && a < b.second + gap;
            });
            if (!free)
                continue;
            // The index ties the same variable to the gate's rows and to the flight's row, and it
            // is the number in the name x0, x1 and so on.
            onGate[g].push_back({a, d + gap, count});
            ofFlight[f.flightId].push_back(count);
            ++count;
        }
    }
    QByteArray lp;
    const auto terms = [&lp](const std::vector<int> &vars) {
        for (std::size_t i = 0; i < vars.size(); ++i) {
            lp += (i == 0 ? " x" : " + x") + QByteArray::number(vars[i]);
            // Breaks the line after each twelfth term.
            if (i % 12 == 11)
                lp += "\n  ";
        }
    };
    lp += "\\ The most flights on gates\nMaximize\n obj:";
    std::vector<int> all(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        all[std::size_t(i)] = i;
    // With no variables the objective still names x0, which the rows and the Binary section below
    // then declare.
    if (all.empty())
        lp += " 0 x0";
    else
        terms(all);
    lp += "\nSubject To\n";
    int rowNo = 0;
    for (const auto &[flight, vars] : ofFlight) {
        // A single variable is binary and so at most 1 without a row.
        if (vars.size() < 2)
            continue;
        lp += " f" + QByteArray::number(rowNo++) + ":";
        terms(vars);
        lp += " <= 1\n";
    }
    for (std::size_t g = 0; g < gates.size(); ++g) {
        std::vector<Var> &vars = onGate[g];
        // The order among equal arrivals does not matter, since they enter together below.
        std::sort(vars.begin(), vars.end(),
                  [](const Var &x, const Var &y) { return x.arrival < y.arrival; });
        // At each arrival, the stays that hold it; only where an earlier
        // arrival's did not hold all of them already.
        std::vector<int> previous;
        std::vector<Var> active;
        // The stays held together grow only at arrivals, so checking those moments finds each
        // largest group. For one gate with stays held 600 to 700, 620 to 660 and 680 to 720, the
        // arrival at 620 gives a row for the first two and the one at 680 a row for the first and
        // third.
        for (std::size_t i = 0; i < vars.size();) {
            const int t = vars[i].arrival;
            // A stay held until 610 no longer blocks an arrival at 610, in line with the overlap
            // test for stored bars. Ended stays must go before the new ones are counted.
            std::erase_if(active, [t](const Var &v) { return v.held <= t; });
            for (; i < vars.size() && vars[i].arrival == t; ++i)
                active.push_back(vars[i]);
            std::vector<int> holding;
            for (const Var &v : active)
                holding.push_back(v.index);
            // std::includes needs both ranges sorted.
            std::sort(holding.begin(), holding.end());
            if (int(holding.size()) <= gates[g].count ||
                std::includes(previous.begin(), previous.end(), holding.begin(), holding.end()))
                continue;
            lp += " g" + QByteArray::number(rowNo++) + ":";
            terms(holding);
            lp += " <= " + QByteArray::number(gates[g].count) + "\n";
            previous = holding;
        }
    }
    // Without any other row this one keeps the section from being empty; x0 exists in each case,
    // as at least one variable is declared below.
    if (rowNo == 0)
        lp += " none: x0 <= 1\n";
    lp += "Binary\n";
    for (int i = 0; i < std::max(count, 1); ++i)
        lp += " x" + QByteArray::number(i) + "\n";
    lp += "End\n";
    return lp;
}

} // namespace ruledays
