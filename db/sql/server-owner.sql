-- A server plan's owner is the login that sets it up: it must own the
-- plan's database, whose connections and settings the plan decides. Said
-- before anything is made, rather than left to the first statement the
-- server refuses.
DO $$
BEGIN
    IF NOT pg_has_role(current_user,
                       (SELECT datdba FROM pg_catalog.pg_database
                         WHERE datname = current_database()), 'USAGE') THEN
        RAISE EXCEPTION USING MESSAGE =
            format('The login %s does not own the database %s; the plan''s owner must own its '
                   'database (createdb --owner %s).',
                   current_user, current_database(), current_user);
    END IF;
END
$$;
