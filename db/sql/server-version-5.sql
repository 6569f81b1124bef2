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

-- The change log also keeps the gates' changes (a gate added, renamed or
-- given other rules, removed) and a flight's own values changed (an
-- import); the function above is layout 4's with these, and the import's
-- mark.
CREATE OR REPLACE FUNCTION veldor_log_change() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path FROM CURRENT AS $$
DECLARE
    cause constant text := coalesce(current_setting('veldor.cause', true), '');
    at constant text :=
        to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"');
    mark text;
BEGIN
    IF cause = 'unlogged' THEN
        RETURN NULL;
    END IF;
    mark := CASE cause WHEN 'undo' THEN ' (undo)' WHEN 'redo' THEN ' (redo)'
                       WHEN 'allocation' THEN ' (allocation)' WHEN 'import' THEN ' (import)'
                       ELSE '' END;
    IF TG_TABLE_NAME = 'timebars' THEN
        IF TG_OP = 'INSERT' THEN
            INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind, FlightID, TimeBarID, Day,
                                   NewGateID, NewStartTime, NewEndTime)
            VALUES (at, session_user, 'placed' || mark, NEW.FlightID, NEW.TimeBarID,
                    NEW.TimeBarStartDate, NEW.GateID, NEW.TimebarStartTime, NEW.TimebarEndTime);
        ELSIF TG_OP = 'UPDATE' THEN
            INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind, FlightID, TimeBarID, Day,
                                   OldGateID, OldStartTime, OldEndTime,
                                   NewGateID, NewStartTime, NewEndTime)
            VALUES (at, session_user, 'moved' || mark, NEW.FlightID, NEW.TimeBarID,
                    NEW.TimeBarStartDate, OLD.GateID, OLD.TimebarStartTime, OLD.TimebarEndTime,
                    NEW.GateID, NEW.TimebarStartTime, NEW.TimebarEndTime);
        ELSE
            INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind, FlightID, TimeBarID, Day,
                                   OldGateID, OldStartTime, OldEndTime)
            VALUES (at, session_user, 'erased' || mark, OLD.FlightID, OLD.TimeBarID,
                    OLD.TimeBarStartDate, OLD.GateID, OLD.TimebarStartTime, OLD.TimebarEndTime);
        END IF;
    ELSIF TG_TABLE_NAME = 'gates' THEN
        IF TG_OP = 'INSERT' THEN
            INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind, NewGateID)
            VALUES (at, session_user, 'gate added' || mark, NEW.GateID);
        ELSIF TG_OP = 'UPDATE' THEN
            INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind, OldGateID, NewGateID)
            VALUES (at, session_user, 'gate changed' || mark, OLD.GateID, NEW.GateID);
        ELSE
            INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind, OldGateID)
            VALUES (at, session_user, 'gate removed' || mark, OLD.GateID);
        END IF;
    ELSIF TG_OP = 'UPDATE' THEN
        -- A flight's link to its bar is part of the bar's change.
        IF (to_jsonb(NEW) - 'flighttimebarid') IS DISTINCT FROM (to_jsonb(OLD) - 'flighttimebarid')
        THEN
            INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind, FlightID, Day,
                                   OldStartTime, OldEndTime, NewStartTime, NewEndTime)
            VALUES (at, session_user, 'flight changed' || mark, NEW.FlightID, NEW.FlightGateInDate,
                    OLD.FlightGateInTime, OLD.FlightGateOutTime,
                    NEW.FlightGateInTime, NEW.FlightGateOutTime);
        END IF;
    ELSIF TG_OP = 'INSERT' THEN
        INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind, FlightID, Day, NewStartTime, NewEndTime)
        VALUES (at, session_user, 'flight added' || mark, NEW.FlightID, NEW.FlightGateInDate,
                NEW.FlightGateInTime, NEW.FlightGateOutTime);
    ELSIF TG_OP = 'DELETE' THEN
        INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind, FlightID, Day, OldStartTime, OldEndTime)
        VALUES (at, session_user, 'flight deleted' || mark, OLD.FlightID, OLD.FlightGateInDate,
                OLD.FlightGateInTime, OLD.FlightGateOutTime);
    END IF;
    RETURN NULL;
END
$$;

DROP TRIGGER IF EXISTS FlightsLogged ON Flights;
CREATE TRIGGER FlightsLogged AFTER INSERT OR UPDATE OR DELETE ON Flights
    FOR EACH ROW EXECUTE FUNCTION veldor_log_change();
DROP TRIGGER IF EXISTS GatesLogged ON Gates;
CREATE TRIGGER GatesLogged AFTER INSERT OR UPDATE OR DELETE ON Gates
    FOR EACH ROW EXECUTE FUNCTION veldor_log_change();
DROP TRIGGER IF EXISTS GatesUnloggedByOwner ON Gates;
CREATE TRIGGER GatesUnloggedByOwner BEFORE INSERT OR UPDATE OR DELETE ON Gates
    FOR EACH STATEMENT EXECUTE FUNCTION veldor_unlogged_guard();

INSERT INTO PlanVersion (Version) VALUES (5);
