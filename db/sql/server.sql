-- A plan on a PostgreSQL server: the four tables with the columns and
-- meaning a file has, the change log, and the core rule kept by the server
-- itself whoever writes. Unquoted names, so they match in any letter case.

CREATE EXTENSION IF NOT EXISTS btree_gist;

CREATE TABLE PlanVersion (
    Version integer NOT NULL
);

CREATE TABLE System (
    FirstRun            integer DEFAULT 1,
    FirstRunDateInteger integer
);

CREATE TABLE Flights (
    FlightID          serial PRIMARY KEY,
    FlightDescription text,
    FlightNotes       text,
    FlightGateInDate  integer,
    FlightGateInTime  integer,
    FlightGateOutDate integer,
    FlightGateOutTime integer,
    FlightTimebarID   integer DEFAULT 0
);

CREATE TABLE Gates (
    GateID          serial PRIMARY KEY,
    GateTerminal    text,
    GateDescription text
);

-- No two bars of one gate on one day overlap; bars that only touch are
-- allowed. Checked at the end of each statement, so a statement that moves
-- many bars at once (the first start's date shift) is judged by its result.
CREATE TABLE TimeBars (
    TimeBarID        serial PRIMARY KEY,
    FlightID         integer,
    GateID           integer,
    TimeBarStartDate integer,
    TimebarStartTime integer,
    TimebarEndDate   integer,
    TimebarEndTime   integer,
    CONSTRAINT TimeBarsNoOverlap EXCLUDE USING gist (
        GateID WITH =,
        TimeBarStartDate WITH =,
        (int4range(coalesce(TimebarStartTime, 0),
                   greatest(coalesce(TimebarStartTime, 0), coalesce(TimebarEndTime, 0)))) WITH &&)
        DEFERRABLE INITIALLY IMMEDIATE
);

-- A flight holds at most one bar.
CREATE UNIQUE INDEX TimeBarsOnePerFlight ON TimeBars (FlightID) WHERE FlightID <> 0;

CREATE INDEX FlightsByDay ON Flights (FlightGateInDate, FlightTimebarID, FlightGateInTime);
CREATE INDEX FlightsByTimeBar ON Flights (FlightTimebarID);
CREATE INDEX TimeBarsByDayGate ON TimeBars (TimeBarStartDate, GateID, TimebarStartTime);

CREATE TABLE ChangeLog (
    ChangeID     bigserial PRIMARY KEY,
    ChangedAt    text NOT NULL,
    ChangedBy    text NOT NULL,
    Kind         text NOT NULL,
    FlightID     integer,
    TimeBarID    integer,
    Day          integer,
    OldGateID    integer,
    OldStartTime integer,
    OldEndTime   integer,
    NewGateID    integer,
    NewStartTime integer,
    NewEndTime   integer
);
CREATE INDEX ChangeLogByDay ON ChangeLog (Day, ChangeID);

-- Every committed change to a day's bars or flights tells the listening
-- programs which day it touched, whoever made it.
CREATE FUNCTION veldor_plan_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_TABLE_NAME = 'timebars' THEN
        IF TG_OP <> 'INSERT' THEN
            PERFORM pg_notify('veldor_plan', coalesce(OLD.TimeBarStartDate, 0)::text);
        END IF;
        IF TG_OP <> 'DELETE' THEN
            PERFORM pg_notify('veldor_plan', coalesce(NEW.TimeBarStartDate, 0)::text);
        END IF;
    ELSE
        IF TG_OP <> 'INSERT' THEN
            PERFORM pg_notify('veldor_plan', coalesce(OLD.FlightGateInDate, 0)::text);
        END IF;
        IF TG_OP <> 'DELETE' THEN
            PERFORM pg_notify('veldor_plan', coalesce(NEW.FlightGateInDate, 0)::text);
        END IF;
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER TimeBarsChanged AFTER INSERT OR UPDATE OR DELETE ON TimeBars
    FOR EACH ROW EXECUTE FUNCTION veldor_plan_changed();
CREATE TRIGGER FlightsChanged AFTER INSERT OR UPDATE OR DELETE ON Flights
    FOR EACH ROW EXECUTE FUNCTION veldor_plan_changed();

INSERT INTO PlanVersion (Version) VALUES (2);
