-- Layout 5 of a plan file: gate rules. A gate may limit the aircraft it
-- takes by code letter (smallest and largest, A to F), the traffic kinds of
-- arrivals and departures (D domestic, I international, DI both), keep a
-- buffer in minutes between two stays, and be a contact gate or a remote
-- stand. A flight may have an aircraft type, a code letter (else its type's,
-- from AircraftTypes) and its two kinds. An empty value takes, or fits,
-- everything: a plan without rules works as before.
--
-- The file refuses, whoever writes, a value outside those sets and a bar
-- placed or moved onto a gate whose size or kind rule refuses its flight.
-- Rules changed under bars already placed leave the bars where they are;
-- the program marks them. The buffer is the planner's to break by hand.

ALTER TABLE Gates ADD COLUMN GateMinSize TEXT;
ALTER TABLE Gates ADD COLUMN GateMaxSize TEXT;
ALTER TABLE Gates ADD COLUMN GateArrivals TEXT;
ALTER TABLE Gates ADD COLUMN GateDepartures TEXT;
ALTER TABLE Gates ADD COLUMN GateBuffer INTEGER;
ALTER TABLE Gates ADD COLUMN GateContact INTEGER;
ALTER TABLE Flights ADD COLUMN FlightAircraft TEXT;
ALTER TABLE Flights ADD COLUMN FlightSize TEXT;
ALTER TABLE Flights ADD COLUMN FlightArrivalKind TEXT;
ALTER TABLE Flights ADD COLUMN FlightDepartureKind TEXT;

CREATE TABLE IF NOT EXISTS AircraftTypes (
    AircraftType TEXT PRIMARY KEY COLLATE NOCASE,
    AircraftSize TEXT NOT NULL
);

-- A flight's code letter: its own, else its aircraft type's.
CREATE VIEW IF NOT EXISTS FlightSizes AS
SELECT f.FlightID,
       COALESCE(NULLIF(f.FlightSize, ''),
                (SELECT t.AircraftSize FROM AircraftTypes t
                  WHERE t.AircraftType = f.FlightAircraft)) AS Size,
       NULLIF(f.FlightArrivalKind, '') AS ArrivalKind,
       NULLIF(f.FlightDepartureKind, '') AS DepartureKind
  FROM Flights f;

CREATE TRIGGER IF NOT EXISTS GatesRulesAdded BEFORE INSERT ON Gates
BEGIN
    SELECT RAISE(ABORT, 'A gate''s sizes must be code letters from A to F, the smallest first.')
     WHERE COALESCE(NEW.GateMinSize, '') NOT IN ('', 'A', 'B', 'C', 'D', 'E', 'F')
        OR COALESCE(NEW.GateMaxSize, '') NOT IN ('', 'A', 'B', 'C', 'D', 'E', 'F')
        OR (COALESCE(NEW.GateMinSize, '') <> '' AND COALESCE(NEW.GateMaxSize, '') <> ''
            AND NEW.GateMinSize > NEW.GateMaxSize);
    SELECT RAISE(ABORT, 'A gate takes arrivals and departures of kinds D, I or DI.')
     WHERE COALESCE(NEW.GateArrivals, '') NOT IN ('', 'D', 'I', 'DI')
        OR COALESCE(NEW.GateDepartures, '') NOT IN ('', 'D', 'I', 'DI');
    SELECT RAISE(ABORT, 'A gate''s buffer must be a number of minutes from 0 up.')
     WHERE NEW.GateBuffer IS NOT NULL
       AND (typeof(NEW.GateBuffer) <> 'integer' OR NEW.GateBuffer < 0);
    SELECT RAISE(ABORT, 'A gate is a contact gate (1) or a remote stand (0).')
     WHERE NEW.GateContact IS NOT NULL AND NEW.GateContact NOT IN (0, 1);
END;

CREATE TRIGGER IF NOT EXISTS GatesRulesChanged
BEFORE UPDATE OF GateMinSize, GateMaxSize, GateArrivals, GateDepartures, GateBuffer, GateContact
ON Gates
BEGIN
    SELECT RAISE(ABORT, 'A gate''s sizes must be code letters from A to F, the smallest first.')
     WHERE COALESCE(NEW.GateMinSize, '') NOT IN ('', 'A', 'B', 'C', 'D', 'E', 'F')
        OR COALESCE(NEW.GateMaxSize, '') NOT IN ('', 'A', 'B', 'C', 'D', 'E', 'F')
        OR (COALESCE(NEW.GateMinSize, '') <> '' AND COALESCE(NEW.GateMaxSize, '') <> ''
            AND NEW.GateMinSize > NEW.GateMaxSize);
    SELECT RAISE(ABORT, 'A gate takes arrivals and departures of kinds D, I or DI.')
     WHERE COALESCE(NEW.GateArrivals, '') NOT IN ('', 'D', 'I', 'DI')
        OR COALESCE(NEW.GateDepartures, '') NOT IN ('', 'D', 'I', 'DI');
    SELECT RAISE(ABORT, 'A gate''s buffer must be a number of minutes from 0 up.')
     WHERE NEW.GateBuffer IS NOT NULL
       AND (typeof(NEW.GateBuffer) <> 'integer' OR NEW.GateBuffer < 0);
    SELECT RAISE(ABORT, 'A gate is a contact gate (1) or a remote stand (0).')
     WHERE NEW.GateContact IS NOT NULL AND NEW.GateContact NOT IN (0, 1);
END;

CREATE TRIGGER IF NOT EXISTS FlightsTraitsAdded BEFORE INSERT ON Flights
BEGIN
    SELECT RAISE(ABORT, 'A flight''s size must be a code letter from A to F.')
     WHERE COALESCE(NEW.FlightSize, '') NOT IN ('', 'A', 'B', 'C', 'D', 'E', 'F');
    SELECT RAISE(ABORT, 'A flight arrives and leaves as D (domestic) or I (international).')
     WHERE COALESCE(NEW.FlightArrivalKind, '') NOT IN ('', 'D', 'I')
        OR COALESCE(NEW.FlightDepartureKind, '') NOT IN ('', 'D', 'I');
END;

CREATE TRIGGER IF NOT EXISTS FlightsTraitsChanged
BEFORE UPDATE OF FlightSize, FlightArrivalKind, FlightDepartureKind ON Flights
BEGIN
    SELECT RAISE(ABORT, 'A flight''s size must be a code letter from A to F.')
     WHERE COALESCE(NEW.FlightSize, '') NOT IN ('', 'A', 'B', 'C', 'D', 'E', 'F');
    SELECT RAISE(ABORT, 'A flight arrives and leaves as D (domestic) or I (international).')
     WHERE COALESCE(NEW.FlightArrivalKind, '') NOT IN ('', 'D', 'I')
        OR COALESCE(NEW.FlightDepartureKind, '') NOT IN ('', 'D', 'I');
END;

-- A bar placed, or moved to another gate or flight, must be taken by its
-- gate's size and kind rules.
CREATE TRIGGER IF NOT EXISTS TimeBarsFitGateAdded BEFORE INSERT ON TimeBars
BEGIN
    SELECT RAISE(ABORT, 'A bar must lie on a gate whose rules take its flight.')
     WHERE EXISTS (SELECT 1 FROM Gates g, FlightSizes f
                    WHERE g.GateID = NEW.GateID AND f.FlightID = NEW.FlightID
                      AND ((f.Size IS NOT NULL AND COALESCE(g.GateMinSize, '') <> ''
                            AND f.Size < g.GateMinSize)
                        OR (f.Size IS NOT NULL AND COALESCE(g.GateMaxSize, '') <> ''
                            AND f.Size > g.GateMaxSize)
                        OR (f.ArrivalKind IS NOT NULL AND COALESCE(g.GateArrivals, '') <> ''
                            AND instr(g.GateArrivals, f.ArrivalKind) = 0)
                        OR (f.DepartureKind IS NOT NULL AND COALESCE(g.GateDepartures, '') <> ''
                            AND instr(g.GateDepartures, f.DepartureKind) = 0)));
END;

CREATE TRIGGER IF NOT EXISTS TimeBarsFitGateChanged BEFORE UPDATE OF GateID, FlightID ON TimeBars
WHEN NEW.GateID IS NOT OLD.GateID OR NEW.FlightID IS NOT OLD.FlightID
BEGIN
    SELECT RAISE(ABORT, 'A bar must lie on a gate whose rules take its flight.')
     WHERE EXISTS (SELECT 1 FROM Gates g, FlightSizes f
                    WHERE g.GateID = NEW.GateID AND f.FlightID = NEW.FlightID
                      AND ((f.Size IS NOT NULL AND COALESCE(g.GateMinSize, '') <> ''
                            AND f.Size < g.GateMinSize)
                        OR (f.Size IS NOT NULL AND COALESCE(g.GateMaxSize, '') <> ''
                            AND f.Size > g.GateMaxSize)
                        OR (f.ArrivalKind IS NOT NULL AND COALESCE(g.GateArrivals, '') <> ''
                            AND instr(g.GateArrivals, f.ArrivalKind) = 0)
                        OR (f.DepartureKind IS NOT NULL AND COALESCE(g.GateDepartures, '') <> ''
                            AND instr(g.GateDepartures, f.DepartureKind) = 0)));
END;

PRAGMA user_version = 5;
