-- Layout 4 of a server plan: the rows the program could not show or keep
-- right are refused whoever writes them (the same rules as a file's layout
-- 4, in the same words), the change log is written by the plan itself, and
-- the first start's date shift is the plan's own function, so that planners
-- need no right to write System or the log.
--
-- Rows stored before this layout stay as they are: an update is judged only
-- by the rules whose values it changes. Each object replaces one of its name,
-- so a plan that holds part of this layout already is completed by it.

-- The functions below find the plan's tables in the plan's own schema, and
-- never a temporary table of the caller's: whoever calls them, they read
-- and write the same rows.
SELECT set_config('search_path', quote_ident(current_schema()) || ', pg_temp', true);

CREATE OR REPLACE FUNCTION veldor_bar_rules() RETURNS trigger LANGUAGE plpgsql
SET search_path FROM CURRENT AS $$
DECLARE
    added constant boolean := TG_OP = 'INSERT';
BEGIN
    -- The gate and the flight are held (as a foreign key holds them) until
    -- the writer commits, so neither is deleted meanwhile.
    IF added OR NEW.GateID IS DISTINCT FROM OLD.GateID THEN
        PERFORM FROM Gates WHERE GateID = NEW.GateID FOR KEY SHARE;
        IF NOT FOUND THEN
            RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation',
                MESSAGE = 'A bar must lie on a gate that exists.';
        END IF;
    END IF;
    IF added OR NEW.FlightID IS DISTINCT FROM OLD.FlightID THEN
        PERFORM FROM Flights WHERE FlightID = NEW.FlightID FOR KEY SHARE;
        IF NOT FOUND THEN
            RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation',
                MESSAGE = 'A bar must belong to a flight that exists.';
        END IF;
    END IF;
    -- Days moved alike (the first start's shift) keep the bar's shape.
    IF added OR (NEW.TimebarEndDate::bigint - NEW.TimeBarStartDate) IS DISTINCT FROM
                (OLD.TimebarEndDate::bigint - OLD.TimeBarStartDate) THEN
        IF NEW.TimeBarStartDate IS NULL OR NEW.TimebarEndDate IS NULL THEN
            RAISE EXCEPTION USING ERRCODE = 'not_null_violation',
                MESSAGE = 'A bar must have a start day and an end day.';
        END IF;
        IF NEW.TimeBarStartDate <> NEW.TimebarEndDate THEN
            RAISE EXCEPTION USING ERRCODE = 'check_violation',
                MESSAGE = 'A bar must start and end on the same day.';
        END IF;
    END IF;
    IF added OR NEW.TimebarStartTime IS DISTINCT FROM OLD.TimebarStartTime
             OR NEW.TimebarEndTime IS DISTINCT FROM OLD.TimebarEndTime THEN
        IF NEW.TimebarStartTime IS NULL OR NEW.TimebarEndTime IS NULL THEN
            RAISE EXCEPTION USING ERRCODE = 'not_null_violation',
                MESSAGE = 'A bar must have a start time and an end time.';
        END IF;
        IF NEW.TimebarStartTime >= NEW.TimebarEndTime THEN
            RAISE EXCEPTION USING ERRCODE = 'check_violation',
                MESSAGE = 'A bar must start before it ends.';
        END IF;
        IF NEW.TimebarStartTime < 0 OR NEW.TimebarEndTime > 1440 THEN
            RAISE EXCEPTION USING ERRCODE = 'check_violation',
                MESSAGE = 'A bar must lie within its day, from minute 0 to minute 1440.';
        END IF;
    END IF;
    IF NOT added AND NEW.TimeBarID IS DISTINCT FROM OLD.TimeBarID
       AND EXISTS (SELECT FROM Flights WHERE FlightTimebarID = OLD.TimeBarID) THEN
        RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation',
            MESSAGE = 'The number of a bar that a flight links to cannot change.';
    END IF;
    RETURN NEW;
END
$$;

DROP TRIGGER IF EXISTS TimeBarsRules ON TimeBars;
CREATE TRIGGER TimeBarsRules BEFORE INSERT OR UPDATE ON TimeBars
    FOR EACH ROW EXECUTE FUNCTION veldor_bar_rules();

-- An erased bar leaves no flight linked to it.
CREATE OR REPLACE FUNCTION veldor_bar_removed() RETURNS trigger LANGUAGE plpgsql
SET search_path FROM CURRENT AS $$
BEGIN
    UPDATE Flights SET FlightTimebarID = 0 WHERE FlightTimebarID = OLD.TimeBarID;
    RETURN NULL;
END
$$;

DROP TRIGGER IF EXISTS TimeBarsUnlinkRemoved ON TimeBars;
CREATE TRIGGER TimeBarsUnlinkRemoved AFTER DELETE ON TimeBars
    FOR EACH ROW EXECUTE FUNCTION veldor_bar_removed();

CREATE OR REPLACE FUNCTION veldor_flight_rules() RETURNS trigger LANGUAGE plpgsql
SET search_path FROM CURRENT AS $$
BEGIN
    IF TG_OP = 'DELETE' THEN
        IF EXISTS (SELECT FROM TimeBars WHERE FlightID = OLD.FlightID) THEN
            RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation',
                MESSAGE = 'A flight that holds a bar cannot be deleted.';
        END IF;
        RETURN OLD;
    END IF;
    IF TG_OP = 'INSERT' OR NEW.FlightTimebarID IS DISTINCT FROM OLD.FlightTimebarID THEN
        IF NEW.FlightTimebarID IS NULL THEN
            RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation',
                MESSAGE = 'A flight must link to no bar (0) or to a bar that exists.';
        END IF;
        IF NEW.FlightTimebarID <> 0 THEN
            PERFORM FROM TimeBars WHERE TimeBarID = NEW.FlightTimebarID FOR KEY SHARE;
            IF NOT FOUND THEN
                RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation',
                    MESSAGE = 'A flight must link to no bar (0) or to a bar that exists.';
            END IF;
        END IF;
    END IF;
    IF TG_OP = 'UPDATE' AND NEW.FlightID IS DISTINCT FROM OLD.FlightID
       AND EXISTS (SELECT FROM TimeBars WHERE FlightID = OLD.FlightID) THEN
        RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation',
            MESSAGE = 'The number of a flight that holds a bar cannot change.';
    END IF;
    RETURN NEW;
END
$$;

DROP TRIGGER IF EXISTS FlightsRules ON Flights;
CREATE TRIGGER FlightsRules BEFORE INSERT OR UPDATE OR DELETE ON Flights
    FOR EACH ROW EXECUTE FUNCTION veldor_flight_rules();

CREATE OR REPLACE FUNCTION veldor_gate_rules() RETURNS trigger LANGUAGE plpgsql
SET search_path FROM CURRENT AS $$
BEGIN
    IF TG_OP = 'DELETE' THEN
        IF EXISTS (SELECT FROM TimeBars WHERE GateID = OLD.GateID) THEN
            RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation',
                MESSAGE = 'A gate that holds bars cannot be deleted.';
        END IF;
        RETURN OLD;
    END IF;
    IF NEW.GateID IS DISTINCT FROM OLD.GateID
       AND EXISTS (SELECT FROM TimeBars WHERE GateID = OLD.GateID) THEN
        RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation',
            MESSAGE = 'The number of a gate that holds bars cannot change.';
    END IF;
    RETURN NEW;
END
$$;

DROP TRIGGER IF EXISTS GatesRules ON Gates;
CREATE TRIGGER GatesRules BEFORE UPDATE OR DELETE ON Gates
    FOR EACH ROW EXECUTE FUNCTION veldor_gate_rules();

-- Finding the bars of a gate, for the gates' own rule.
CREATE INDEX IF NOT EXISTS TimeBarsByGate ON TimeBars (GateID);
-- Finding a flight's bar, for the flights' own rule.
CREATE INDEX IF NOT EXISTS TimeBarsByFlight ON TimeBars (FlightID);

-- The change log, written by the plan in the writer's own transaction: who
-- is the server's login, when is the server's clock (UTC, as the program
-- has always written it), and the cause is what the writer said at the
-- start of its transaction (veldor.cause: undo, redo or allocation; an
-- edit when it said nothing). Only the plan's owner may write the log, so
-- this runs as the owner; a trigger function cannot be called by itself.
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
                       WHEN 'allocation' THEN ' (allocation)' ELSE '' END;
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

DROP TRIGGER IF EXISTS TimeBarsLogged ON TimeBars;
CREATE TRIGGER TimeBarsLogged AFTER INSERT OR UPDATE OR DELETE ON TimeBars
    FOR EACH ROW EXECUTE FUNCTION veldor_log_change();
-- A flight's link to its bar is part of the bar's change, not logged apart.
DROP TRIGGER IF EXISTS FlightsLogged ON Flights;
CREATE TRIGGER FlightsLogged AFTER INSERT OR DELETE ON Flights
    FOR EACH ROW EXECUTE FUNCTION veldor_log_change();

-- Writing without the log (veldor.cause 'unlogged') is the owner's alone: a
-- copy into a new plan, and the first start's shift, which logs itself as
-- one entry. Anyone else who says so is refused.
CREATE OR REPLACE FUNCTION veldor_unlogged_guard() RETURNS trigger LANGUAGE plpgsql
SET search_path FROM CURRENT AS $$
BEGIN
    IF current_setting('veldor.cause', true) = 'unlogged'
       AND NOT pg_has_role(current_user,
                           (SELECT relowner FROM pg_catalog.pg_class WHERE oid = TG_RELID),
                           'USAGE') THEN
        RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
            MESSAGE = 'Only the plan''s owner may change the plan without logging the change.';
    END IF;
    RETURN NULL;
END
$$;

DROP TRIGGER IF EXISTS TimeBarsUnloggedByOwner ON TimeBars;
CREATE TRIGGER TimeBarsUnloggedByOwner BEFORE INSERT OR UPDATE OR DELETE ON TimeBars
    FOR EACH STATEMENT EXECUTE FUNCTION veldor_unlogged_guard();
DROP TRIGGER IF EXISTS FlightsUnloggedByOwner ON Flights;
CREATE TRIGGER FlightsUnloggedByOwner BEFORE INSERT OR UPDATE OR DELETE ON Flights
    FOR EACH STATEMENT EXECUTE FUNCTION veldor_unlogged_guard();

-- The first start, made once by whoever opens the plan first: every flight
-- and bar moved by the days between the sample's base day and today, today
-- stored as the first start, and one entry in the log, all in the caller's
-- statement. Planners may not write System, so this runs as the owner.
-- Gives the first day of the program's lists.
CREATE OR REPLACE FUNCTION veldor_first_start(today integer) RETURNS integer LANGUAGE plpgsql
SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    cause constant text := coalesce(current_setting('veldor.cause', true), '');
    base bigint;
    pending boolean;
    shift integer;
BEGIN
    -- Read again under a lock: another program may have made the first
    -- start since this one read System.
    SELECT coalesce(FirstRunDateInteger, 0), coalesce(FirstRun, 0) <> 0 INTO base, pending
      FROM System LIMIT 1 FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'The System table holds no row.';
    END IF;
    IF NOT pending THEN
        RETURN base;
    END IF;
    -- Only a day of the calendar gives a shift that keeps the dates days of
    -- the calendar.
    IF base < -657434 OR base > 2958465 THEN
        RAISE EXCEPTION 'The base day of the sample dates, %, is not a day of the calendar.', base;
    END IF;
    shift := today - base;
    PERFORM set_config('veldor.cause', 'unlogged', true);
    UPDATE System SET FirstRun = 0, FirstRunDateInteger = today;
    UPDATE Flights SET FlightGateInDate = FlightGateInDate + shift,
                       FlightGateOutDate = FlightGateOutDate + shift;
    UPDATE TimeBars SET TimeBarStartDate = TimeBarStartDate + shift,
                        TimebarEndDate = TimebarEndDate + shift;
    PERFORM set_config('veldor.cause', cause, true);
    INSERT INTO ChangeLog (ChangedAt, ChangedBy, Kind, Day)
    VALUES (to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
            session_user, 'first-start shift', today);
    RETURN today;
END
$$;

REVOKE EXECUTE ON FUNCTION veldor_first_start(integer) FROM PUBLIC;

INSERT INTO PlanVersion (Version) VALUES (4);
