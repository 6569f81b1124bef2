/*
 * Turns the legs of a schedule into gate visits at one station, pairing arrivals with the
 * departures their aircraft leave as and giving unpaired flights a fixed stay. The device is read
 * once to check it and find the span of days, then once more for each window of days, so that only
 * legs near one window are held at a time. Within a window the legs are collected first and paired
 * afterwards. Neighbouring windows share some of the legs they read, but a visit is reported only
 * by the window that holds its gate-in day.
 */
#include "ssim/gatevisits.h"

#include "ssim/ssimreader.h"

#include <QHash>
#include <QList>
#include <algorithm>

namespace {

constexpr int kDay = 24 * 60;
// A flight's legs leave and land from two days before its date (a day
// earlier and a time zone) to three after (two days later and a zone).
constexpr int kDateSpread = 3;
// The limit visitText tries to keep; its last resort, airline and number without a space, is
// returned even when longer.
constexpr int kFlightTextLength = 10;

// Rounds down where C++ division rounds towards zero, so that a minute before day 0 falls on the
// day before: with b = 1440, -1 and -1440 give -1, and -1441 gives -2. b must be positive.
int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Texts used by many legs are held once a window.
class TextPool
{
public:
    // Equal texts get equal ids, so keys can hash and compare integers instead of strings. An id
    // is the text's index in the list, and stays valid because texts are never removed.
    int id(const QString &text)
    {
        const auto it = m_ids.constFind(text);
        if (it != m_ids.constEnd())
            return *it;
        m_texts.append(text);
        m_ids.insert(text, int(m_texts.size() - 1));
        return int(m_texts.size() - 1);
    }
    const QString &text(int id) const { return m_texts.at(id); }

private:
    QHash<QString, int> m_ids;
    QStringList m_texts;
};

// The parts of a leg that pairing and the visit need.
struct Leg
{
    int line = 0;
    int airline = 0; // TextPool ids
    int from = 0;
    int to = 0;
    int aircraft = 0;
    int onwardAirline = 0;
    int number = 0;
    int onwardNumber = 0; // 0: none
    int layoverDays = 0;
    int itinerary = 0;
    int legSequence = 0;
    ushort suffix = 0;
};

// A leg on one flight date, landing at or leaving from the station.
struct Event
{
    // Index into the window's m_legs.
    int leg = 0;
    int flightDay = 0;
    int minute = 0;  // local, counted from day 0
    int fileDay = 0; // the day it happens in the file's own dates
    int localDay() const { return floorDiv(minute, kDay); }
};

// One leg of one flight on one flight date. An arrival finds its flight's next leg by asking with
// its own values and a sequence number one higher.
struct ThroughKey
{
    int airline;
    int number;
    int itinerary;
    int legSequence;
    int flightDay;
    ushort suffix;
    friend bool operator==(const ThroughKey &, const ThroughKey &) = default;
};
size_t qHash(const ThroughKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.airline, k.number, k.itinerary, k.legSequence, k.flightDay, k.suffix);
}

// A flight by the file day it leaves on. Suffix and itinerary are not part of the key, so several
// departures can share one.
struct OnwardKey
{
    int airline;
    int number;
    int fileDay;
    friend bool operator==(const OnwardKey &, const OnwardKey &) = default;
};
size_t qHash(const OnwardKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.airline, k.number, k.fileDay);
}

// One window's pairing: the station's arrivals and departures whose days lie
// within reach of the window, and the visits whose gate-in day lies in it.
class Window
{
public:
    Window(const VisitOptions &options, int first, int last)
        : m_options(options)
        , m_first(first)
        , m_last(last)
    {
    }

    // Keeps the leg's events that lie near the window, and the leg itself only if it has such an
    // event. Its texts enter the pool before that is known.
    void add(const SsimLeg &leg)
    {
        // The index the leg will have if it is kept. Events are given it before the leg is
        // appended; a leg that leaves no event is dropped and its index goes to the next one.
        const int index = int(m_legs.size());
        Leg held;
        held.line = leg.line;
        held.airline = m_pool.id(leg.airline);
        held.from = m_pool.id(leg.departureStation);
        held.to = m_pool.id(leg.arrivalStation);
        held.aircraft = m_pool.id(leg.aircraftType);
        held.onwardAirline = m_pool.id(leg.onwardAirline);
        held.number = leg.number;
        held.onwardNumber = leg.onwardNumber;
        held.layoverDays = leg.layoverDays;
        held.itinerary = leg.itinerary;
        held.legSequence = leg.legSequence;
        held.suffix = leg.suffix.unicode();

        const bool lands = leg.arrivalStation == m_options.station;
        const bool leaves = leg.departureStation == m_options.station;
        bool used = false;
        // Events are taken beyond both ends of the window because a visit's other half may lie
        // there, and because an arrival outside the window may be the one that claims a departure
        // inside it.
        const int low = m_first - ssim::kReachDays;
        const int high = m_last + ssim::kReachDays;
        for (int day : ssim::operatingDays(leg, low - kDateSpread, high + kDateSpread)) {
            if (lands) {
                // Minutes are relative to the flight date and may run past it: flight day 10 with
                // arrivalMinute 1500 gives 14400 + 1500 = 15900, which is 01:00 on day 11. The
                // event is therefore tested by its local day, not by its flight date.
                const Event e{index, day, day * kDay + leg.arrivalMinute,
                              day + leg.arrivalDateShift};
                if (e.localDay() >= low && e.localDay() <= high) {
                    m_arrivals.append(e);
                    used = true;
                }
            }
            // Tested separately from the landing, so a leg from the station back to itself gives
            // both an arrival and a departure.
            if (leaves) {
                const Event e{index, day, day * kDay + leg.departureMinute,
                              day + leg.departureDateShift};
                if (e.localDay() >= low && e.localDay() <= high) {
                    m_departures.append(e);
                    used = true;
                }
            }
        }
        if (used)
            m_legs.append(held);
    }

    // The window's visits, in order of gate-in.
    QList<GateVisit> visits(SeasonSummary &summary)
    {
        // Departures by the keys an arrival finds its aircraft's next leg by.
        QHash<ThroughKey, int> byLeg;
        QHash<OnwardKey, QList<int>> byFlight;
        for (int i = 0; i < m_departures.size(); ++i) {
            const Event &d = m_departures.at(i);
            const Leg &leg = m_legs.at(d.leg);
            byLeg.insert(throughKey(leg, leg.legSequence, d.flightDay),
                         i); // a repeat keeps the last
            byFlight[OnwardKey{leg.airline, leg.number, d.fileDay}].append(i);
        }

        // Each arrival names the departure its aircraft leaves as: the next
        // leg of its flight, or else the onward flight it names. A departure
        // named by several goes to a through flight first, then to the
        // latest arrival before it; the others stay alone.
        QList<int> named(m_arrivals.size(), -1);
        QList<bool> through(m_arrivals.size(), false);
        // The arrival each departure goes to, or -1. A pair stands only when both sides agree:
        // named[i] is d and winner[d] is i.
        QList<int> winner(m_departures.size(), -1);
        // Says whether arrival a has the stronger claim to a departure both name. Of two onward
        // arrivals landing at 600 and 660 for a departure at 720, the one at 660 gets it. Equal
        // minutes are settled by the lower line in the file.
        auto better = [&](int a, int b) {
            if (through[a] != through[b])
                return bool(through[a]);
            const Event &ea = m_arrivals.at(a);
            const Event &eb = m_arrivals.at(b);
            if (ea.minute != eb.minute)
                return ea.minute > eb.minute;
            return m_legs.at(ea.leg).line < m_legs.at(eb.leg).line;
        };
        for (int i = 0; i < m_arrivals.size(); ++i) {
            const Event &a = m_arrivals.at(i);
            const Leg &leg = m_legs.at(a.leg);
            // Both legs of a through flight carry the same flight date, even if the second leaves
            // on a later day. A next leg that leaves before this arrival lands is passed over, and
            // the onward flight is tried instead.
            const auto next = byLeg.constFind(throughKey(leg, leg.legSequence + 1, a.flightDay));
            if (next != byLeg.constEnd() && m_departures.at(*next).minute >= a.minute) {
                named[i] = *next;
                through[i] = true;
            } else if (leg.onwardNumber > 0) {
                // The layover counts in the file's own dates, not in local days: landing on file
                // day 20 with a layover of 1 looks for a departure on file day 21.
                const auto candidates = byFlight.constFind(
                    OnwardKey{leg.onwardAirline, leg.onwardNumber, a.fileDay + leg.layoverDays});
                if (candidates != byFlight.constEnd()) {
                    for (int d : *candidates) {
                        const Event &e = m_departures.at(d);
                        // Takes the earliest departure that is not before the landing; leaving in
                        // the very minute of landing is accepted.
                        if (e.minute >= a.minute &&
                            (named[i] < 0 || e.minute < m_departures.at(named[i]).minute))
                            named[i] = d;
                    }
                }
            }
        }
        // An arrival that loses its departure gets no second choice and becomes a lone arrival,
        // even if another departure would have fitted.
        for (int i = 0; i < m_arrivals.size(); ++i) {
            const int d = named[i];
            if (d >= 0 && (winner[d] < 0 || better(i, winner[d])))
                winner[d] = i;
        }

        QList<GateVisit> out;
        for (int i = 0; i < m_arrivals.size(); ++i) {
            const Event &a = m_arrivals.at(i);
            // Arrivals outside the window have served only to settle the pairing; their visits
            // belong to the window of their landing day.
            if (!inWindow(a.localDay()))
                continue;
            const Leg &in = m_legs.at(a.leg);
            GateVisit visit;
            visit.line = in.line;
            visit.traits.aircraft = m_pool.text(in.aircraft);
            visit.traits.arrivalKind = kindOf(in.from);
            const int d = named[i];
            if (d >= 0 && winner[d] == i) {
                const Event &e = m_departures.at(d);
                const Leg &onward = m_legs.at(e.leg);
                visit.kind = through[i] ? GateVisit::Kind::Through : GateVisit::Kind::Onward;
                visit.flight = ssim::visitText(m_pool.text(in.airline), in.number,
                                               m_pool.text(onward.airline), onward.number);
                if (visit.traits.aircraft.isEmpty())
                    visit.traits.aircraft = m_pool.text(onward.aircraft);
                visit.traits.departureKind = kindOf(onward.to);
                setTimes(visit, a.minute, e.minute);
            } else {
                visit.kind = GateVisit::Kind::LoneArrival;
                visit.flight = ssim::visitText(m_pool.text(in.airline), in.number, {}, 0);
                setTimes(visit, a.minute, a.minute + m_options.stayMinutes);
            }
            out.append(visit);
        }
        // A departure won by an arrival is skipped even when that arrival lies outside this window
        // and gave no visit here, as it would otherwise be reported a second time as a lone one.
        for (int d = 0; d < m_departures.size(); ++d) {
            if (winner[d] >= 0)
                continue;
            const Event &e = m_departures.at(d);
            // The window is judged by gate-in, not by leaving: a departure at minute 20 of day 5
            // with a stay of 60 comes to the gate at minute 1400 of day 4 and belongs to that day.
            const int gateIn = e.minute - m_options.stayMinutes;
            if (!inWindow(floorDiv(gateIn, kDay)))
                continue;
            const Leg &leg = m_legs.at(e.leg);
            GateVisit visit;
            visit.kind = GateVisit::Kind::LoneDeparture;
            visit.line = leg.line;
            visit.flight = ssim::visitText(m_pool.text(leg.airline), leg.number, {}, 0);
            visit.traits.aircraft = m_pool.text(leg.aircraft);
            visit.traits.departureKind = kindOf(leg.to);
            setTimes(visit, gateIn, e.minute);
            out.append(visit);
        }
        // Lone departures were appended after all arrivals, so the list has to be sorted. Flight
        // and line settle equal times, since std::sort does not keep the order of equal elements.
        std::sort(out.begin(), out.end(), [](const GateVisit &x, const GateVisit &y) {
            return std::tie(x.day, x.in, x.flight, x.line) <
                   std::tie(y.day, y.in, y.flight, y.line);
        });
        // The summary is added to, not reset, because one summary runs through all windows.
        for (const GateVisit &visit : std::as_const(out)) {
            switch (visit.kind) {
            case GateVisit::Kind::Through:
                ++summary.through;
                break;
            case GateVisit::Kind::Onward:
                ++summary.onward;
                break;
            case GateVisit::Kind::LoneArrival:
                ++summary.loneArrivals;
                break;
            case GateVisit::Kind::LoneDeparture:
                ++summary.loneDepartures;
                break;
            }
            if (!summary.firstDay || visit.day < *summary.firstDay)
                summary.firstDay = visit.day;
            if (!summary.lastDay || visit.day > *summary.lastDay)
                summary.lastDay = visit.day;
        }
        return out;
    }

private:
    ThroughKey throughKey(const Leg &leg, int legSequence, int flightDay) const
    {
        return ThroughKey{leg.airline, leg.number, leg.itinerary,
                          legSequence, flightDay,  leg.suffix};
    }

    bool inWindow(int day) const
    {
        return day >= m_first && day <= m_last && (!m_options.from || day >= *m_options.from) &&
               (!m_options.to || day <= *m_options.to);
    }

    // Empty when no domestic list was given. With a list, even an empty one, a station that is not
    // on it counts as I.
    QString kindOf(int station) const
    {
        if (!m_options.domestic)
            return {};
        return m_options.domestic->contains(m_pool.text(station)) ? QStringLiteral("D")
                                                                  : QStringLiteral("I");
    }

    // Splits minutes counted from day 0 into a day and a minute of 0 to 1439: in 1430 and out 1490
    // give day 0 at 1430 and outDay 1 at 50.
    static void setTimes(GateVisit &visit, int in, int out)
    {
        visit.day = floorDiv(in, kDay);
        visit.in = in - visit.day * kDay;
        visit.outDay = floorDiv(out, kDay);
        visit.out = out - visit.outDay * kDay;
    }

    // A reference, so the options must outlive the window.
    const VisitOptions &m_options;
    int m_first;
    int m_last;
    TextPool m_pool;
    QList<Leg> m_legs;
    QList<Event> m_arrivals;
    QList<Event> m_departures;
};

} // namespace

namespace ssim {

// Names a visit by its arriving flight and, if there is room, its onward one. An onward number of
// 0 or less, or an onward flight equal to the first, leaves the first alone.
QString visitText(const QString &airline, int number, const QString &onwardAirline,
                  int onwardNumber)
{
    const QString first = QString::number(number);
    const QString alone = airline + u' ' + first;
    if (onwardNumber <= 0 || (onwardAirline == airline && onwardNumber == number))
        return alone.size() <= kFlightTextLength ? alone : airline + first;

    const QString second = QString::number(onwardNumber);
    QStringList candidates;
    if (onwardAirline == airline) {
        // The onward number's digits after those it shares with the first,
        // as timetables write a pair: 1234/35.
        QString tail = second;
        // Digits are dropped only between numbers of equal length: 12 and 123 keep 123 whole,
        // since a tail of 3 would read as 13.
        if (second.size() == first.size()) {
            int same = 0;
            while (same < first.size() - 1 && first.at(same) == second.at(same))
                ++same;
            tail = second.mid(same);
        }
        // Ordered by preference, the first that fits being used: shared digits are given up before
        // the space is. For XX 1299 and 1304 the first three forms have 12, 11 and 11 characters,
        // so XX1299/304 with 10 is taken.
        candidates << alone + u'/' + second << alone + u'/' + tail
                   << airline + first + u'/' + second << airline + first + u'/' + tail;
    } else {
        candidates << alone + u'/' + onwardAirline + second
                   << airline + first + u'/' + onwardAirline + second;
    }
    for (const QString &candidate : std::as_const(candidates)) {
        if (candidate.size() <= kFlightTextLength)
            return candidate;
    }
    // Without room for the onward flight the arrival names the visit.
    return alone.size() <= kFlightTextLength ? alone : airline + first;
}

// Returns true without calling the sink when no day is left to report. It returns false for a bad
// stay, a failed read or a sink that returns false; in the last case fault stays as reset here.
// The device must be able to seek, as it is read several times.
bool readVisits(QIODevice &device, const VisitOptions &options, const VisitSink &sink,
                SeasonSummary &summary, SsimFault &fault, const ProgressSink &progress)
{
    summary = SeasonSummary();
    fault = SsimFault();
    if (options.stayMinutes < 1 || options.stayMinutes > kDay) {
        fault.reason = QStringLiteral("a lone flight's stay must be 1 to %1 minutes").arg(kDay);
        return false;
    }
    // Station codes are trimmed and put in upper case here once, since the window compares them
    // exactly. windowDays is raised to at least 1 because it is both a divisor and the step of the
    // window loop.
    VisitOptions asked = options;
    asked.station = options.station.trimmed().toUpper();
    asked.windowDays = std::max(1, options.windowDays);
    if (options.domestic) {
        QSet<QString> domestic;
        for (const QString &station : *options.domestic)
            domestic.insert(station.trimmed().toUpper());
        asked.domestic = domestic;
    }

    const qint64 size = device.size();
    qint64 done = 0;
    // Covers one pass until the number of windows is known, so the total handed to progress grows
    // after the first pass.
    qint64 total = size;
    qint64 reported = 0;
    // Adds the bytes of finished passes to the current one, so progress keeps rising from pass to
    // pass. Unless forced, calls are at least 1 << 20 bytes apart.
    auto report = [&](const SsimReader &reader, bool force) {
        if (!progress)
            return;
        const qint64 now = done + reader.bytesRead();
        if (force || now - reported >= (1 << 20)) {
            reported = now;
            progress(now, total);
        }
    };

    // The first pass checks every line and finds the days the station's
    // visits can fall on.
    std::optional<int> low;
    std::optional<int> high;
    {
        SsimReader reader(device);
        reader.setStation(asked.station);
        SsimLeg leg;
        while (reader.next(leg)) {
            report(reader, false);
            if (!carriesTraffic(leg.serviceType)) {
                ++summary.nonTrafficLegs;
                continue;
            }
            for (const int minute : {leg.departureMinute, leg.arrivalMinute}) {
                // Both ends of the leg widen the range, whichever is at the station: too wide
                // costs only empty windows, too narrow would lose visits. The stay is taken off
                // because a lone departure comes to the gate that much earlier: day 10, minute 30
                // and a stay of 60 give day 9.
                const int first = floorDiv(leg.firstDay * kDay + minute - asked.stayMinutes, kDay);
                const int last = floorDiv(leg.lastDay * kDay + minute, kDay);
                low = low ? std::min(*low, first) : first;
                high = high ? std::max(*high, last) : last;
            }
        }
        if (reader.failed()) {
            fault = reader.fault();
            return false;
        }
        summary.legs = reader.legs();
        summary.otherStationLegs = reader.otherStationLegs();
        done += reader.bytesRead();
    }
    // low and high are set together, so testing one is enough. A file without traffic legs is a
    // success with no visits.
    if (!low)
        return true;
    if (asked.from)
        low = std::max(*low, *asked.from);
    if (asked.to)
        high = std::min(*high, *asked.to);
    if (*high < *low)
        return true;
    // Both end days count, hence the 1 added: days 0 to 9 in windows of 4 give 9 / 4 + 1 = 3,
    // namely 0-3, 4-7 and 8-9. The total adds one pass for the check.
    const int windows = (*high - *low) / asked.windowDays + 1;
    total = size * (windows + 1);

    // Windows follow each other without overlap, so visits reach the sink in order of day across
    // windows as well.
    for (int first = *low; first <= *high; first += asked.windowDays) {
        const int last = std::min(*high, first + asked.windowDays - 1);
        if (!device.seek(0)) {
            fault.reason =
                QStringLiteral("the file cannot be read again: %1").arg(device.errorString());
            return false;
        }
        SsimReader reader(device);
        reader.setStation(asked.station);
        // The same margins as in Window::add; narrower ones could hold back legs whose events the
        // window still needs.
        reader.setFlightDates(first - kReachDays - kDateSpread, last + kReachDays + kDateSpread);
        reader.setFileChecked(true);
        Window window(asked, first, last);
        SsimLeg leg;
        while (reader.next(leg)) {
            report(reader, false);
            // Other legs were already counted in the first pass.
            if (carriesTraffic(leg.serviceType))
                window.add(leg);
        }
        if (reader.failed()) { // the file changed since the first pass
            fault = reader.fault();
            return false;
        }
        // Pairing needs all of the window's legs, so the sink is called only once the pass has
        // ended without failure. Visits of earlier windows stay delivered if a later pass fails.
        for (const GateVisit &visit : window.visits(summary)) {
            if (!sink(visit))
                return false;
        }
        report(reader, true);
        done += reader.bytesRead();
    }
    return true;
}

} // namespace ssim
