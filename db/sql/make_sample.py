#!/usr/bin/env python3
"""Writes sample.sql: the sample airport delivered with the program.

Deterministic: the same script always writes the same file. Run it from this
folder after changing it, and commit both.
"""
import datetime
import random

BASE = datetime.date(2026, 12, 7)
BASE_DAY = (BASE - datetime.date(1899, 12, 30)).days
DAYS = 14

TERMINALS = [
    ("Terminal A", ["A01", "A02", "A03", "A04", "A05", "A06", "A07", "A08"]),
    ("Terminal B", ["B01", "B02", "B03", "B04", "B05", "B06", "B07"]),
    ("International", ["I10", "I11", "I12", "I14", "I15", "I16"]),
]
AIRLINES = ["NH", "SK", "LX", "OS", "AY", "EI", "TP", "IB", "KL", "BA", "AF", "LH"]
NOTES = [
    "",
    "",
    "Late arrival expected",
    "Wheelchair assistance for two passengers",
    "Catering to be loaded before boarding",
    "Crew change at the gate",
    "Tow to remote stand after departure",
    "De-icing may be needed",
    "VIP passenger, meet at the aircraft door",
    "Fuel truck booked for the turnaround",
    "Oversize baggage in the rear hold",
    "Connecting passengers from the long-haul flight",
]


def q(text):
    return "'" + text.replace("'", "''") + "'"


def main():
    rnd = random.Random(20261207)
    out = ["-- Sample airport: three terminals, 21 gates, 14 days of flights from",
           f"-- {BASE.isoformat()} (day {BASE_DAY}). Written by make_sample.py.",
           "BEGIN;",
           f"INSERT INTO System (FirstRun, FirstRunDateInteger) VALUES (1, {BASE_DAY});"]
    gate_ids = []
    gid = 0
    for terminal, gates in TERMINALS:
        for g in gates:
            gid += 1
            gate_ids.append(gid)
            out.append(f"INSERT INTO Gates (GateID, GateTerminal, GateDescription) "
                       f"VALUES ({gid}, {q(terminal)}, {q(g)});")
    fid = 0
    bid = 0
    used = set()
    for d in range(DAYS):
        day = BASE_DAY + d
        placed_flights = []
        # Placed flights: each gate gets a chain of turnarounds with gaps.
        for g in gate_ids:
            t = 360 + rnd.randrange(0, 90, 5)
            while True:
                stay = rnd.choice([35, 40, 45, 50, 55, 60, 75, 90, 120])
                if t + stay > 1380:
                    break
                if rnd.random() < 0.55:
                    placed_flights.append((g, t, t + stay))
                t += stay + rnd.choice([15, 20, 30, 45, 60, 90])
        unscheduled = 6 + rnd.randrange(0, 5) if d < 7 else rnd.randrange(0, 4)
        flights = [(p, p[1], p[2]) for p in placed_flights]
        for _ in range(unscheduled):
            start = rnd.randrange(420, 1320, 5)
            flights.append((None, start, start + rnd.choice([30, 40, 45, 60, 75, 90])))
        flights.sort(key=lambda f: (f[1], f[0] is None))
        for placement, t_in, t_out in flights:
            while True:
                desc = f"{rnd.choice(AIRLINES)} {rnd.randrange(100, 9999)}"
                if (day, desc) not in used:
                    used.add((day, desc))
                    break
            fid += 1
            notes = rnd.choice(NOTES)
            timebar = 0
            if placement is not None:
                bid += 1
                timebar = bid
            out.append("INSERT INTO Flights (FlightID, FlightDescription, FlightNotes, "
                       "FlightGateInDate, FlightGateInTime, FlightGateOutDate, FlightGateOutTime, "
                       f"FlightTimebarID) VALUES ({fid}, {q(desc)}, {q(notes)}, {day}, {t_in}, "
                       f"{day}, {t_out}, {timebar});")
            if placement is not None:
                g = placement[0]
                out.append("INSERT INTO TimeBars (TimeBarID, FlightID, GateID, TimeBarStartDate, "
                           "TimebarStartTime, TimebarEndDate, TimebarEndTime) "
                           f"VALUES ({bid}, {fid}, {g}, {day}, {t_in}, {day}, {t_out});")
    out.append("COMMIT;")
    with open("sample.sql", "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
