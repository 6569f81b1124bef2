#pragma once

#include "gaterules/gaterules.h"
#include "ssim/ssimleg.h"

#include <QIODevice>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// One stay of an aircraft at the station's gates, as a flight of the plan
// waiting for a gate. Days are day numbers, times minutes after midnight, in
// the station's local time.
struct GateVisit
{
    enum class Kind {
        Through,       // a flight's leg lands here and its next leg leaves
        Onward,        // a leg lands here and the aircraft leaves as the onward flight it names
        LoneArrival,   // lands here, nothing said of where it goes next: the stay's minutes
        LoneDeparture, // leaves from here, no arrival names it: the stay's minutes before
    };

    Kind kind = Kind::Through;
    QString flight; // "XX 41/42", within the plan's 10 characters
    int day = 0;    // gate-in
    int in = 0;
    int outDay = 0; // gate-out
    int out = 0;
    FlightTraits traits; // aircraft type (IATA code) and traffic kinds; the size is the plan's
    int line = 0;        // the file's line of the arriving leg, or of the departing one alone

    friend bool operator==(const GateVisit &, const GateVisit &) = default;
};

struct VisitOptions
{
    QString station; // the airport's three-letter code
    // Gate-in days taken, both included; open ends take the whole file.
    std::optional<int> from;
    std::optional<int> to;
    int stayMinutes = 60; // a lone arrival's or departure's stay
    // The stations whose traffic counts as domestic; without a list the
    // kinds stay blank.
    std::optional<QSet<QString>> domestic;
    // Gate-in days paired at a time. Memory holds the station's flights of
    // this many days and twice the longest reach of a rotation (kReachDays)
    // more; it never grows with the file.
    int windowDays = 31;
};

// What a season gave: visits by kind, the legs (records) left out by reason,
// and the gate-in days covered.
struct SeasonSummary
{
    int legs = 0;             // flight legs in the file
    int otherStationLegs = 0; // neither leaving nor reaching the station
    int nonTrafficLegs = 0;   // the station's legs of services without passengers or cargo
    int through = 0;
    int onward = 0;
    int loneArrivals = 0;
    int loneDepartures = 0;
    std::optional<int> firstDay; // the first and last gate-in day of a visit
    std::optional<int> lastDay;

    int visits() const { return through + onward + loneArrivals + loneDepartures; }
};

namespace ssim {

// A rotation's two ends lie at most this many days apart in the station's
// own days: a layover of up to 9 days, date variations and a time zone.
constexpr int kReachDays = 12;

// The visit's text within the plan's 10 characters: "XX 41" for one flight
// number, "XX 41/42" for an arrival leaving as another, shortened
// ("XX 1234/35", "XX1234/YY5") where the whole would not fit.
QString visitText(const QString &airline, int number, const QString &onwardAirline,
                  int onwardNumber);

// Reads the whole file once to check it (a bad line refuses it before any
// visit is handed out), then pairs the station's legs into visits a window
// of gate-in days at a time, rereading the file for each (the device must
// be able to seek). Each window's visits go to the sink in order of gate-in;
// the sink's false stops the reading (then false, with no fault). The
// progress callback, when given, hears bytes done of the bytes all passes
// read.
//
// Memory: one line of the file, and for the window at hand the station's
// arrivals and departures of windowDays + 2 * kReachDays days, with the
// legs they come from. A rotation's far end, however late in the file, is
// then always held with it, and what is held does not grow with the file or
// the season: 1,000 rotations a day in windows of 31 days hold some 110,000
// arrivals and departures (about 45 MB for the whole process, against 22 MB
// in windows of 7 days, which read the file more often).
using VisitSink = std::function<bool(const GateVisit &)>;
using ProgressSink = std::function<void(qint64 done, qint64 total)>;
bool readVisits(QIODevice &device, const VisitOptions &options, const VisitSink &sink,
                SeasonSummary &summary, SsimFault &fault, const ProgressSink &progress = {});

} // namespace ssim
