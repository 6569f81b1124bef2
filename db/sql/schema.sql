-- The program's database: four tables, as the program reads and writes them.
-- Names match in any letter case (SQLite's own rule). Gate texts sort without
-- regard to case, as the schedule lists them.

PRAGMA journal_mode = WAL;

CREATE TABLE System (
    FirstRun            INTEGER DEFAULT 1,  -- non-zero until the first start
    FirstRunDateInteger INTEGER             -- base day of the samples, then the first start's day
);

CREATE TABLE Flights (
    FlightID          INTEGER PRIMARY KEY AUTOINCREMENT,
    FlightDescription TEXT,                 -- at most 10 characters
    FlightNotes       TEXT,
    FlightGateInDate  INTEGER,              -- day number (days since 30 December 1899)
    FlightGateInTime  INTEGER,              -- minutes after midnight
    FlightGateOutDate INTEGER,
    FlightGateOutTime INTEGER,
    FlightTimebarID   INTEGER DEFAULT 0     -- the flight's bar, 0 while unscheduled
);

CREATE TABLE Gates (
    GateID          INTEGER PRIMARY KEY AUTOINCREMENT,
    GateTerminal    TEXT COLLATE NOCASE,
    GateDescription TEXT COLLATE NOCASE
);

CREATE TABLE TimeBars (
    TimeBarID        INTEGER PRIMARY KEY AUTOINCREMENT,
    FlightID         INTEGER,
    GateID           INTEGER,
    TimeBarStartDate INTEGER,
    TimebarStartTime INTEGER,
    TimebarEndDate   INTEGER,
    TimebarEndTime   INTEGER
);

-- The list of a day's unscheduled flights, in arrival order.
CREATE INDEX FlightsByDay ON Flights (FlightGateInDate, FlightTimebarID, FlightGateInTime);
-- Making a flight unscheduled again when its bar is erased.
CREATE INDEX FlightsByTimeBar ON Flights (FlightTimebarID);
-- The gates in schedule order.
CREATE INDEX GatesInOrder ON Gates (GateTerminal, GateDescription);
-- The bars of a day, and the overlap test on one gate of a day.
CREATE INDEX TimeBarsByDayGate ON TimeBars (TimeBarStartDate, GateID, TimebarStartTime);
