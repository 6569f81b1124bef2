#pragma once

#include <QSet>
#include <QString>

// One flight leg of a season file (a type 3 record), its times already in the
// local time of its two stations.
//
// A flight's date is the date its first leg departs, in the file's own time
// (UTC or local, as the carrier record says); the period and the days of
// operation are counted in those dates. Each time is held as minutes after
// midnight of the flight's date, in the station's local time, so it may lie
// below 0 or past 1440 when the leg flies a day later or earlier.
struct SsimLeg
{
    int line = 0; // the file's line, counting from 1

    QString airline;     // "XX", "XXX"
    QChar suffix;        // operational suffix, blank for most flights
    int number = 0;      // flight number
    int itinerary = 0;   // itinerary variation
    int legSequence = 0; // 1 for the flight's first leg
    QChar serviceType;   // 'J' scheduled passenger, 'F' cargo, 'P' positioning...
    int firstDay = 0;    // the period of operation, as day numbers of flight dates
    int lastDay = 0;     //
    int weekdays = 0;    // bit n - 1 set when the flight flies on day n (Monday = 1)
    bool everySecondWeek = false;

    QString departureStation;
    QString arrivalStation;
    int departureMinute = 0; // aircraft (off-block) departure, local, from the flight's date
    int arrivalMinute = 0;   // aircraft (on-block) arrival, local, from the flight's date
    // The days after the flight's date the leg leaves and lands in the file's
    // own time (its date variations: -1 to 2).
    int departureDateShift = 0;
    int arrivalDateShift = 0;
    QString aircraftType; // IATA code, "320", "77W"

    // The flight the aircraft goes on as, from the arrival station, and the
    // days it waits there first (in the file's own dates); no number: none.
    QString onwardAirline;
    int onwardNumber = 0;
    int layoverDays = 0;

    // "XX 41", "XX 41A".
    QString flightText() const;
};

// The line a season file is refused at, and why, in plain words.
struct SsimFault
{
    int line = 0;
    QString reason;
};

namespace ssim {

// Whether the leg's flight flies on the flight date dayNumber: inside the
// period, on one of its days of operation, and, every second week, in a week
// counted evenly from the week (Monday to Sunday) the period starts in.
bool operatesOn(const SsimLeg &leg, int dayNumber);
// Every flight date of the leg from first to last (both included), in order.
QList<int> operatingDays(const SsimLeg &leg, int first, int last);

// Whether the service type is one of passengers or cargo (scheduled, extra
// or charter); the others, such as positioning, test and training flights,
// hold no gate for a planner.
bool carriesTraffic(QChar serviceType);

// "season.ssim, line 12: the period ends before it starts".
QString faultText(const QString &path, const SsimFault &fault);

// Whether the text is a station's three-letter code, in either case.
bool isStationCode(const QString &text);
// The stations a list names ("AAL, brg,CPH"), in capitals; false, with the
// first entry that is no station in bad, where one is not.
bool stationsOf(const QString &list, QSet<QString> &stations, QString &bad);

} // namespace ssim
