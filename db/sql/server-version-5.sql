-- Layout 5 of a server plan: gate rules, as a file's layout 5 keeps them and
-- in the same words. A gate may limit the aircraft it takes by code letter
-- (smallest and largest, A to F) and the traffic kinds of arrivals and
-- departures (D, I or DI), keep a buffer between two stays, and be a contact
-- gate or a remote stand; a flight may have an aircraft type, a code letter
-- (else its type's, from AircraftTypes) and its two kinds. An empty value
-- takes, or fits, everything.
--
-- The plan refuses, whoever writes, a value outside those sets and a bar
-- placed or moved onto a gate whose size or kind rule refuses its flight.
-- Rules changed under bars already placed leave the bars where they are.

SELECT set_config('search_path', quote_ident(current_schema()) || ', pg_temp', true);

ALTER TABLE Gates ADD COLUMN IF NOT EXISTS GateMinSize TEXT;
ALTER TABLE Gates ADD COLUMN IF NOT EXISTS GateMaxSize TEXT;
ALTER TABLE Gates ADD COLUMN IF NOT EXISTS GateArrivals TEXT;
ALTER TABLE Gates ADD COLUMN IF NOT EXISTS GateDepartures TEXT;
ALTER TABLE Gates ADD COLUMN IF NOT EXISTS GateBuffer INTEGER;
ALTER TABLE Gates ADD COLUMN IF NOT EXISTS GateContact INTEGER;
ALTER TABLE Flights ADD COLUMN IF NOT EXISTS FlightAircraft TEXT;
ALTER TABLE Flights ADD COLUMN IF NOT EXISTS FlightSize TEXT;
ALTER TABLE Flights ADD COLUMN IF NOT EXISTS FlightArrivalKind TEXT;
ALTER TABLE Flights ADD COLUMN IF NOT EXISTS FlightDepartureKind TEXT;

ALTER TABLE Gates DROP CONSTRAINT IF EXISTS GatesRuleValues;
ALTER TABLE Gates ADD CONSTRAINT GatesRuleValues CHECK (
    COALESCE(GateMinSize, '') IN ('', 'A', 'B', 'C', 'D', 'E', 'F')
    AND COALESCE(GateMaxSize, '') IN ('', 'A', 'B', 'C', 'D', 'E', 'F')
    AND (COALESCE(GateMinSize, '') = '' OR COALESCE(GateMaxSize, '') = ''
         OR GateMinSize <= GateMaxSize)
    AND COALESCE(GateArrivals, '') IN ('', 'D', 'I', 'DI')
    AND COALESCE(GateDepartures, '') IN ('', 'D', 'I', 'DI')
    AND COALESCE(GateBuffer, 0) >= 0
    AND COALESCE(GateContact, 0) IN (0, 1));
ALTER TABLE Flights DROP CONSTRAINT IF EXISTS FlightsTraitValues;
ALTER TABLE Flights ADD CONSTRAINT FlightsTraitValues CHECK (
    COALESCE(FlightSize, '') IN ('', 'A', 'B', 'C', 'D', 'E', 'F')
    AND COALESCE(FlightArrivalKind, '') IN ('', 'D', 'I')
    AND COALESCE(FlightDepartureKind, '') IN ('', 'D', 'I'));

-- Aircraft types are known in upper case, and looked up so.
CREATE TABLE IF NOT EXISTS AircraftTypes (
    AircraftType TEXT PRIMARY KEY CHECK (AircraftType = upper(AircraftType)),
    AircraftSize TEXT NOT NULL CHECK (AircraftSize IN ('A', 'B', 'C', 'D', 'E', 'F'))
);

-- A flight's code letter: its own, else its aircraft type's.
CREATE OR REPLACE VIEW FlightSizes AS
SELECT f.FlightID,
       COALESCE(NULLIF(f.FlightSize, ''),
                (SELECT t.AircraftSize FROM AircraftTypes t
                  WHERE t.AircraftType = upper(f.FlightAircraft))) AS Size,
       NULLIF(f.FlightArrivalKind, '') AS ArrivalKind,
       NULLIF(f.FlightDepartureKind, '') AS DepartureKind
  FROM Flights f;

-- A bar placed, or moved to another gate or flight, must be taken by its
-- gate's size and kind rules.
CREATE OR REPLACE FUNCTION veldor_bar_fits_gate() RETURNS trigger LANGUAGE plpgsql
SET search_path FROM CURRENT AS $$
BEGIN
    IF TG_OP = 'UPDATE' AND NEW.GateID IS NOT DISTINCT FROM OLD.GateID
       AND NEW.FlightID IS NOT DISTINCT FROM OLD.FlightID THEN
        RETURN NEW;
    END IF;
    IF EXISTS (SELECT FROM Gates g, FlightSizes f
                WHERE g.GateID = NEW.GateID AND f.FlightID = NEW.FlightID
                  AND ((f.Size IS NOT NULL AND COALESCE(g.GateMinSize, '') <> ''
                        AND f.Size < g.GateMinSize)
                    OR (f.Size IS NOT NULL AND COALESCE(g.GateMaxSize, '') <> ''
                        AND f.Size > g.GateMaxSize)
                    OR (f.ArrivalKind IS NOT NULL AND COALESCE(g.GateArrivals, '') <> ''
                        AND strpos(g.GateArrivals, f.ArrivalKind) = 0)
                    OR (f.DepartureKind IS NOT NULL AND COALESCE(g.GateDepartures, '') <> ''
                        AND strpos(g.GateDepartures, f.DepartureKind) = 0))) THEN
        RAISE EXCEPTION USING ERRCODE = 'check_violation',
            MESSAGE = 'A bar must lie on a gate whose rules take its flight.';
    END IF;
    RETURN NEW;
END
$$;

DROP TRIGGER IF EXISTS TimeBarsFitGate ON TimeBars;
CREATE TRIGGER TimeBarsFitGate BEFORE INSERT OR UPDATE ON TimeBars
    FOR EACH ROW EXECUTE FUNCTION veldor_bar_fits_gate();

INSERT INTO PlanVersion (Version) VALUES (5);
