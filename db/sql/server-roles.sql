-- Who may open a server plan. Its owner (the login that set it up) keeps
-- its layout and upgrades it; two groups, named after the database so that
-- plans on one server never share them, hold everyone else: <db>_planners
-- read and write the rows of Flights, Gates and TimeBars and may make the
-- first start, <db>_viewers only read. Nobody else may connect. A client
-- that stops halfway through a transaction loses it after half a minute,
-- so it cannot hold other planners' rows for long.
--
-- Run by the owner on every set-up, copy and upgrade; made again as
-- needed, so it repairs what is missing. Its refusals are the owner's to
-- act on, not a login's lack of access to the plan, and say what to do.
DO $$
DECLARE
    planners constant name := (current_database() || '_planners')::name;
    viewers constant name := (current_database() || '_viewers')::name;
    plan constant name := current_schema();
BEGIN
    IF (NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = planners)
        OR NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = viewers))
       AND NOT EXISTS (SELECT FROM pg_catalog.pg_roles
                        WHERE rolname = current_user AND (rolcreaterole OR rolsuper)) THEN
        RAISE EXCEPTION USING MESSAGE =
            format('The plan''s groups %s and %s are missing, and the login %s may not make '
                   'them: ask the server''s administrator to let it make roles '
                   '(ALTER ROLE %I CREATEROLE).',
                   planners, viewers, current_user, current_user);
    END IF;
    IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = planners) THEN
        EXECUTE format('CREATE ROLE %I NOLOGIN', planners);
    END IF;
    IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = viewers) THEN
        EXECUTE format('CREATE ROLE %I NOLOGIN', viewers);
    END IF;

    EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM PUBLIC', current_database());
    EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I, %I',
                   current_database(), planners, viewers);
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO %I, %I', plan, planners, viewers);
    EXECUTE format('GRANT SELECT ON %1$I.System, %1$I.Flights, %1$I.Gates, %1$I.TimeBars, '
                   '%1$I.ChangeLog, %1$I.PlanVersion, %1$I.AircraftTypes, %1$I.FlightSizes TO %2$I, %3$I',
                   plan, planners, viewers);
    EXECUTE format('GRANT INSERT, UPDATE, DELETE ON %1$I.Flights, %1$I.Gates, %1$I.TimeBars '
                   'TO %2$I', plan, planners);
    EXECUTE format('GRANT USAGE ON SEQUENCE %1$I.flights_flightid_seq, %1$I.gates_gateid_seq, '
                   '%1$I.timebars_timebarid_seq TO %2$I', plan, planners);
    EXECUTE format('GRANT EXECUTE ON FUNCTION %I.veldor_first_start(integer) TO %I',
                   plan, planners);
    EXECUTE format('ALTER DATABASE %I SET idle_in_transaction_session_timeout = ''30s''',
                   current_database());
END
$$;
