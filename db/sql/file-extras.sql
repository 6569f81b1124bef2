-- What a plan file keeps besides its four tables: the change log, and a
-- version number per day that every change to a day's bars or flights
-- raises, so a program can tell whether another program's commit touched
-- the day it shows. Added to older files on their first open.

CREATE TABLE IF NOT EXISTS ChangeLog (
    ChangeID     INTEGER PRIMARY KEY AUTOINCREMENT,
    ChangedAt    TEXT NOT NULL,   -- UTC, ISO 8601
    ChangedBy    TEXT NOT NULL,   -- login name@host
    Kind         TEXT NOT NULL,   -- placed, moved, erased, flight added, flight deleted, first-start shift
    FlightID     INTEGER,
    TimeBarID    INTEGER,
    Day          INTEGER,         -- day number of the change
    OldGateID    INTEGER,
    OldStartTime INTEGER,
    OldEndTime   INTEGER,
    NewGateID    INTEGER,
    NewStartTime INTEGER,
    NewEndTime   INTEGER
);
CREATE INDEX IF NOT EXISTS ChangeLogByDay ON ChangeLog (Day, ChangeID);

CREATE TABLE IF NOT EXISTS PlanDays (
    Day     INTEGER PRIMARY KEY,
    Version INTEGER NOT NULL
);

-- Finding a flight's bar, for the rule that a flight holds one bar at most.
CREATE INDEX IF NOT EXISTS TimeBarsByFlight ON TimeBars (FlightID);

CREATE TRIGGER IF NOT EXISTS PlanDaysBarAdded AFTER INSERT ON TimeBars
BEGIN
    INSERT INTO PlanDays (Day, Version) VALUES (ifnull(NEW.TimeBarStartDate, 0), 1)
        ON CONFLICT (Day) DO UPDATE SET Version = Version + 1;
END;

CREATE TRIGGER IF NOT EXISTS PlanDaysBarChanged AFTER UPDATE ON TimeBars
BEGIN
    INSERT INTO PlanDays (Day, Version) VALUES (ifnull(OLD.TimeBarStartDate, 0), 1)
        ON CONFLICT (Day) DO UPDATE SET Version = Version + 1;
    INSERT INTO PlanDays (Day, Version) VALUES (ifnull(NEW.TimeBarStartDate, 0), 1)
        ON CONFLICT (Day) DO UPDATE SET Version = Version + 1;
END;

CREATE TRIGGER IF NOT EXISTS PlanDaysBarRemoved AFTER DELETE ON TimeBars
BEGIN
    INSERT INTO PlanDays (Day, Version) VALUES (ifnull(OLD.TimeBarStartDate, 0), 1)
        ON CONFLICT (Day) DO UPDATE SET Version = Version + 1;
END;

CREATE TRIGGER IF NOT EXISTS PlanDaysFlightAdded AFTER INSERT ON Flights
BEGIN
    INSERT INTO PlanDays (Day, Version) VALUES (ifnull(NEW.FlightGateInDate, 0), 1)
        ON CONFLICT (Day) DO UPDATE SET Version = Version + 1;
END;

CREATE TRIGGER IF NOT EXISTS PlanDaysFlightChanged AFTER UPDATE ON Flights
BEGIN
    INSERT INTO PlanDays (Day, Version) VALUES (ifnull(OLD.FlightGateInDate, 0), 1)
        ON CONFLICT (Day) DO UPDATE SET Version = Version + 1;
    INSERT INTO PlanDays (Day, Version) VALUES (ifnull(NEW.FlightGateInDate, 0), 1)
        ON CONFLICT (Day) DO UPDATE SET Version = Version + 1;
END;

CREATE TRIGGER IF NOT EXISTS PlanDaysFlightRemoved AFTER DELETE ON Flights
BEGIN
    INSERT INTO PlanDays (Day, Version) VALUES (ifnull(OLD.FlightGateInDate, 0), 1)
        ON CONFLICT (Day) DO UPDATE SET Version = Version + 1;
END;

PRAGMA user_version = 2;
