#!/usr/bin/env python3
"""A season file as airlines send them (SSIM Chapter 7), for the speed of the season import.

    python3 bench/make_ssim_season.py OUT.ssim [--station NRH] [--rotations 1000]
                                      [--first 2025-03-30] [--days 210]

Writes the same file every time: `--rotations` aircraft rotations a day at the station over
`--days` days from `--first` (by default about 420,000 flight legs, 85 MB), each leg of each
date a record of its own, as a carrier's daily extract would give them, so the file is long.
Twenty carriers, every third one in UTC, each in its own block between its carrier record and
its trailer, blocks padded to five lines with lines of zeros. Of every ten rotations one is a
through flight (one number, two legs), seven an arrival naming its onward flight (one of them
staying the night), one an arrival and a departure that name nothing, and one a wide-body
rotation. Prints the counts and the `--domestic` list the bench passes.
"""
import argparse
import datetime
import random
import sys

LENGTH = 200
MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]
BASE = datetime.date(2025, 1, 1)  # minute 0 of the file's clock, in UTC

STATION_OFFSET = 120  # the station keeps summer time all season: +0200
# Origins and destinations: code, UTC offset in minutes, block time in minutes, domestic.
STATIONS = [
    ("AAL", 120, 55, True), ("BRG", 120, 70, True), ("CPH", 120, 65, True),
    ("DUB", 60, 150, False), ("EDI", 60, 130, False), ("FRA", 120, 110, False),
    ("GVA", 120, 140, False), ("HEL", 180, 75, False), ("IST", 180, 230, False),
    ("JFK", -240, 480, False), ("KEF", 0, 200, False), ("LIS", 60, 250, False),
    ("MAD", 120, 215, False), ("NCE", 120, 170, False), ("OSL", 120, 50, True),
    ("PRG", 120, 100, False), ("RIX", 180, 80, False), ("SVG", 120, 60, True),
    ("TRD", 120, 65, True), ("VIE", 120, 120, False),
]
NARROW = ["320", "32N", "321", "73H", "7M8", "E90", "CR9", "AT7", "DH4"]
WIDE = ["333", "359", "77W", "788", "789"]


def date_text(day):
    d = BASE + datetime.timedelta(days=day)
    return "%02d%s%02d" % (d.day, MONTHS[d.month - 1], d.year % 100)


def hhmm(minute):
    minute %= 1440
    return "%02d%02d" % (minute // 60, minute % 60)


def offset_text(minutes):
    sign = "-" if minutes < 0 else "+"
    return sign + hhmm(abs(minutes))


def variation(days):
    return {0: " ", 1: "1", 2: "2", -1: "A"}[days]


class Record:
    def __init__(self, kind):
        self.text = [" "] * LENGTH
        self.text[0] = kind

    def put(self, column, value):
        self.text[column - 1:column - 1 + len(value)] = list(value)
        return self

    def line(self, serial):
        self.put(195, "%06d" % serial)
        return "".join(self.text)


class Writer:
    def __init__(self, out):
        self.out = out
        self.serial = 0
        self.in_block = 0
        self.legs = 0

    def write(self, record):
        self.serial += 1
        self.out.write(record.line(self.serial) + "\n")
        self.in_block += 1

    def pad(self):
        while self.in_block % 5:
            self.out.write("0" * LENGTH + "\n")
            self.in_block += 1
        self.in_block = 0


def leg_record(airline, number, sequence, utc, flight_day, leg, onward=None, layover=0,
               aircraft="320", service="J"):
    """One leg of a flight on one date; times in minutes of the file's UTC clock."""
    dep_station, dep_utc, dep_offset, arr_station, arr_utc, arr_offset = leg
    dep_clock = dep_utc + (0 if utc else dep_offset)
    arr_clock = arr_utc + (0 if utc else arr_offset)
    day = BASE + datetime.timedelta(days=flight_day)
    r = Record("3")
    r.put(3, airline.ljust(3)).put(6, str(number).rjust(4)).put(10, "01")
    r.put(12, "%02d" % sequence).put(14, service)
    r.put(15, date_text(flight_day)).put(22, date_text(flight_day))
    r.put(29, " " * (day.isoweekday() - 1) + str(day.isoweekday()))
    r.put(37, dep_station).put(40, hhmm(dep_clock)).put(44, hhmm(dep_clock))
    r.put(48, offset_text(dep_offset))
    r.put(55, arr_station).put(58, hhmm(arr_clock)).put(62, hhmm(arr_clock))
    r.put(66, offset_text(arr_offset)).put(73, aircraft.ljust(3))
    if onward:
        r.put(138, onward[0].ljust(3)).put(141, str(onward[1]).rjust(4)).put(145, str(layover))
    r.put(193, variation(dep_clock // 1440 - flight_day))
    r.put(194, variation(arr_clock // 1440 - flight_day))
    return r


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--station", default="NRH")
    parser.add_argument("--rotations", type=int, default=1000)
    parser.add_argument("--first", default="2025-03-30")
    parser.add_argument("--days", type=int, default=210)
    args = parser.parse_args()

    first = (datetime.date.fromisoformat(args.first) - BASE).days
    station = args.station.upper()
    carriers = ["X%s" % chr(ord("A") + i) for i in range(20)]
    rng = random.Random(20250330)

    # Each rotation's lasting shape: carrier, numbers, places, times of day.
    rotations = []
    for r in range(args.rotations):
        kind = r % 10
        carrier = carriers[r % len(carriers)]
        number = 100 + 2 * (r // len(carriers))
        origin = rng.choice(STATIONS)
        destination = rng.choice(STATIONS)
        wide = kind == 9
        arrival = 300 + (r * 1080) // args.rotations + rng.randrange(0, 30)  # 05:00 to 23:30
        turn = rng.randrange(90, 180) if wide else rng.randrange(35, 95)
        if kind == 7:
            arrival = 1260 + rng.randrange(0, 150)  # late evening, leaves the next morning
            turn = 1440 + 360 + rng.randrange(0, 120) - arrival
        aircraft = rng.choice(WIDE if wide else NARROW)
        rotations.append((r, kind, carrier, number, origin, destination, arrival, turn, aircraft))

    legs = 0
    with open(args.out, "w", newline="\n") as out:
        w = Writer(out)
        w.write(Record("1").put(2, "AIRLINE STANDARD SCHEDULE DATA SET"))
        w.pad()
        for index, carrier in enumerate(carriers):
            utc = index % 3 == 0
            c = Record("2").put(2, "U" if utc else "L").put(3, carrier.ljust(3))
            c.put(15, date_text(first)).put(22, date_text(first + args.days - 1))
            w.write(c)
            own = [rot for rot in rotations if rot[2] == carrier]
            # A carrier's records in order of flight number, each flight's
            # legs in order, every date of a leg in turn.
            for r, kind, _, number, origin, destination, arrival, turn, aircraft in own:
                flights = []  # (number, legs, onward, layover), each on one date
                for day in range(first, first + args.days):
                    arr_utc = day * 1440 + arrival - STATION_OFFSET
                    dep_utc = arr_utc + turn
                    inbound = (origin[0], arr_utc - origin[2], origin[1], station, arr_utc,
                               STATION_OFFSET)
                    outbound = (station, dep_utc, STATION_OFFSET, destination[0],
                                dep_utc + destination[2], destination[1])
                    clock = 0 if utc else STATION_OFFSET
                    layover = (dep_utc + clock) // 1440 - (arr_utc + clock) // 1440
                    if kind == 0:
                        flights.append((number, [inbound, outbound], None, 0))
                    elif kind == 8:
                        flights.append((number, [inbound], None, 0))
                        flights.append((number + 1, [outbound], None, 0))
                    else:
                        flights.append((number, [inbound], (carrier, number + 1), layover))
                        flights.append((number + 1, [outbound], None, 0))
                flights.sort(key=lambda f: (f[0], f[1][0][1]))
                for number_, flight_legs, onward, layover in flights:
                    # A flight's date is its first leg's, in the carrier's clock.
                    start = flight_legs[0]
                    flight_day = (start[1] + (0 if utc else start[2])) // 1440
                    for sequence, leg in enumerate(flight_legs, 1):
                        w.write(leg_record(carrier, number_, sequence, utc, flight_day, leg,
                                           onward, layover, aircraft))
                        legs += 1
            w.write(Record("5").put(3, carrier.ljust(3)))
            w.pad()

    domestic = ",".join([station] + [s[0] for s in STATIONS if s[3]])
    print("%s: %d legs, %d rotations a day over %d days from %s at %s; --domestic %s"
          % (args.out, legs, args.rotations, args.days, args.first, station, domestic))


if __name__ == "__main__":
    sys.exit(main())
