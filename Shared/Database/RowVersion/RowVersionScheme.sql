-- Row versions: one database-wide counter that stamps the Sequence column of
-- every replicated row on each insert and update, and the high-water mark
-- database_timestamp() that incremental readers use as the upper bound of
-- "Sequence BETWEEN last + 1 AND mark". README.md explains the design.
--
-- @SCHEMA@ stands for the schema the scheme is installed in (quoted); the
-- installer (RowVersionScheme.h) replaces it, so that the functions never
-- depend on a caller's search_path. One installation per database: the
-- registrations below are database-wide.
--
-- Advisory keys used here, all in the two-integer key form:
--   (hi, lo) with hi >= 0   a writing transaction's registration of the lowest
--                           row version it may draw (hi and lo are the high
--                           and low 32 bits of that number)
--   (-1, 0)                 the registration gate
-- Named application locks use the single 64-bit key form, so the two never meet.

CREATE SEQUENCE IF NOT EXISTS @SCHEMA@.rowversion_counter
    AS bigint MINVALUE 1 START WITH 1 CACHE 1 NO CYCLE;

-- Registers the current transaction as a writer that may draw row versions
-- from the counter's next value on. Runs once per transaction, before its
-- first draw. The registration is a shared transaction-level advisory lock
-- keyed by that value: the server drops it only after the transaction's
-- outcome is visible to new snapshots.
--
-- Reading the counter and taking the lock happen under the gate in shared
-- mode, and database_timestamp() computes under it in exclusive mode, so a
-- reader sees either the complete registration or a counter value read
-- before the writer read it. That keeps the mark from going backwards. The
-- gate is a session lock released at once, on failure too. It runs with the
-- owner's rights (as does database_timestamp()), so callers need no rights on
-- the counter beyond the USAGE that nextval() takes.
CREATE OR REPLACE FUNCTION @SCHEMA@.rowversion_register() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
DECLARE
    lowest bigint;
BEGIN
    BEGIN
        PERFORM pg_catalog.pg_advisory_lock_shared(-1, 0);
        SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END
          INTO lowest
          FROM @SCHEMA@.rowversion_counter;
        -- The low word as a signed 32-bit number: shifted up and back with sign.
        PERFORM pg_catalog.pg_advisory_xact_lock_shared((lowest >> 32)::integer,
                                                        ((lowest << 32) >> 32)::integer);
        PERFORM pg_catalog.set_config('vnt_rowversion.registered', 'on', true);
        PERFORM pg_catalog.set_config('vnt_rowversion.lowest', lowest::text, true);
        PERFORM pg_catalog.pg_advisory_unlock_shared(-1, 0);
    EXCEPTION WHEN OTHERS OR query_canceled THEN
        PERFORM pg_catalog.pg_advisory_unlock_shared(-1, 0);
        RAISE;
    END;
END
$body$;

-- The row trigger of updates: registers on the transaction's first draw (the
-- setting is local to the transaction, and to a savepoint rolled back with
-- the lock), then stamps the row. A value given by the statement is
-- overwritten.
CREATE OR REPLACE FUNCTION @SCHEMA@.rowversion_stamp() RETURNS trigger
LANGUAGE plpgsql AS $body$
BEGIN
    IF pg_catalog.current_setting('vnt_rowversion.registered', true) IS DISTINCT FROM 'on' THEN
        PERFORM @SCHEMA@.rowversion_register();
    END IF;
    NEW.sequence := pg_catalog.nextval('@SCHEMA@.rowversion_counter');
    RETURN NEW;
END
$body$;

-- The statement trigger before every insert: registers the transaction
-- before the statement's first row draws its number (the column's default,
-- nextval of the counter). Once per statement rather than once per row, so
-- COPY keeps inserting in batches (a row trigger before inserts makes it
-- insert row by row).
CREATE OR REPLACE FUNCTION @SCHEMA@.rowversion_register_insert() RETURNS trigger
LANGUAGE plpgsql AS $body$
BEGIN
    IF pg_catalog.current_setting('vnt_rowversion.registered', true) IS DISTINCT FROM 'on' THEN
        PERFORM @SCHEMA@.rowversion_register();
    END IF;
    RETURN NULL;
END
$body$;

-- The statement trigger after every insert, over the rows it inserted: a
-- number a statement gave itself that is none of its transaction's draws
-- (below its registration, or above the counter) is replaced by a fresh
-- one, as the row trigger replaced every given value before. A statement
-- that stamps its own rows draws them all after its registration, and the
-- numbers of the default too are drawn after it, so this finds nothing to
-- do but look.
--
-- The rows to stamp again are found by their numbers: one update for the
-- whole statement, cheap for a statement of many rows (an upgrade copying a
-- table) and for a number given now and then. No writer of these tables
-- gives numbers of its own row by row; one that gave the same foreign number
-- in statement after statement would have every update look through the
-- index entries all its earlier rows left under that number.
CREATE OR REPLACE FUNCTION @SCHEMA@.rowversion_check_insert() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
DECLARE
    lowest bigint := pg_catalog.current_setting('vnt_rowversion.lowest', true)::bigint;
    counted bigint;
    foreign_numbers bigint[];
BEGIN
    SELECT last_value INTO counted FROM @SCHEMA@.rowversion_counter;
    SELECT pg_catalog.array_agg(DISTINCT i.sequence) INTO foreign_numbers
      FROM rowversion_inserted i WHERE i.sequence < lowest OR i.sequence > counted;
    IF foreign_numbers IS NOT NULL THEN
        -- The update trigger stamps the rows, unless the statement stamps
        -- its own (and the trigger lets it): then the update draws.
        EXECUTE pg_catalog.format(
            'UPDATE %s SET sequence = %s WHERE sequence = ANY ($1)',
            TG_RELID::regclass,
            CASE WHEN pg_catalog.current_setting('vnt_rowversion.stamped', true) = 'on'
                 THEN pg_catalog.format('pg_catalog.nextval(%L)', '@SCHEMA@.rowversion_counter')
                 ELSE 'sequence' END)
        USING foreign_numbers;
    END IF;
    RETURN NULL;
END
$body$;

-- The high-water mark: the highest row version below which no transaction
-- other than the caller's own is still in flight. It is the counter's last
-- value, capped below the lowest registration of another session. Every row
-- version up to it belongs to a transaction that has committed (its rows are
-- visible to the caller's next statement) or rolled back. It never decreases.
-- Readers take their snapshot after this call: the default READ COMMITTED
-- isolation does, a REPEATABLE READ transaction that has already taken its
-- snapshot does not.
CREATE OR REPLACE FUNCTION @SCHEMA@.database_timestamp() RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
DECLARE
    counted bigint;
    lowest_in_flight bigint;
BEGIN
    BEGIN
        PERFORM pg_catalog.pg_advisory_lock(-1, 0);
        SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END
          INTO counted
          FROM @SCHEMA@.rowversion_counter;
        SELECT pg_catalog.min((l.classid::bigint << 32) | l.objid::bigint)
          INTO lowest_in_flight
          FROM pg_catalog.pg_locks l
         WHERE l.locktype = 'advisory'
           AND l.objsubid = 2
           AND l.classid::bigint < 2147483648
           AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d
                              WHERE d.datname = pg_catalog.current_database())
           AND l.pid IS DISTINCT FROM pg_catalog.pg_backend_pid();
        PERFORM pg_catalog.pg_advisory_unlock(-1, 0);
    EXCEPTION WHEN OTHERS OR query_canceled THEN
        PERFORM pg_catalog.pg_advisory_unlock(-1, 0);
        RAISE;
    END;
    RETURN LEAST(counted, lowest_in_flight - 1);
END
$body$;

-- A row version as the eight bytes of the original column form, most
-- significant byte first, for queries that read Sequence as binary.
CREATE OR REPLACE FUNCTION @SCHEMA@.rowversion_bytes(version bigint) RETURNS bytea
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
RETURN pg_catalog.int8send(version);

-- Puts a table under the scheme: its bigint column "sequence" (Sequence
-- written without quotes) is stamped on every insert and update. An insert
-- registers once per statement and draws each row's number as the column's
-- default; a number it gives below its registration is replaced after it.
-- An update is stamped by the row trigger. A statement may stamp its rows
-- itself instead, from the counter: its transaction has registered
-- (rowversion_register) and it sets vnt_rowversion.stamped to on for itself
-- (set_config(..., true), off again after it). The update trigger's
-- condition then skips the call, which costs more than the rest of a bulk
-- write; without the registration the trigger stamps whatever the setting.
-- Attaching again brings a table of an earlier form (a row trigger before
-- inserts too) to this one.
CREATE OR REPLACE FUNCTION @SCHEMA@.rowversion_attach(target regclass) RETURNS void
LANGUAGE plpgsql AS $body$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
                    WHERE a.attrelid = target AND a.attname = 'sequence'
                      AND a.atttypid = 'pg_catalog.int8'::pg_catalog.regtype
                      AND a.attnum > 0 AND NOT a.attisdropped) THEN
        RAISE EXCEPTION 'table % has no bigint column "sequence" for its row version', target
              USING ERRCODE = 'undefined_column';
    END IF;
    EXECUTE pg_catalog.format(
        'ALTER TABLE %s ALTER COLUMN sequence SET DEFAULT pg_catalog.nextval(%L::pg_catalog.regclass)',
        target, '@SCHEMA@.rowversion_counter');
    EXECUTE pg_catalog.format(
        'CREATE OR REPLACE TRIGGER rowversion_register BEFORE INSERT ON %s FOR EACH STATEMENT '
        'EXECUTE FUNCTION @SCHEMA@.rowversion_register_insert()', target);
    EXECUTE pg_catalog.format(
        'CREATE OR REPLACE TRIGGER rowversion_stamp BEFORE UPDATE ON %s FOR EACH ROW '
        'WHEN (pg_catalog.current_setting(''vnt_rowversion.stamped'', true) IS DISTINCT FROM ''on'' '
        'OR pg_catalog.current_setting(''vnt_rowversion.registered'', true) IS DISTINCT FROM ''on'') '
        'EXECUTE FUNCTION @SCHEMA@.rowversion_stamp()', target);
    EXECUTE pg_catalog.format(
        'CREATE OR REPLACE TRIGGER rowversion_verify AFTER INSERT ON %s '
        'REFERENCING NEW TABLE AS rowversion_inserted FOR EACH STATEMENT '
        'EXECUTE FUNCTION @SCHEMA@.rowversion_check_insert()', target);
END
$body$;
