-- Named application locks: sp_getapplock and sp_releaseapplock on this
-- server's advisory locks, with the same arguments and result codes as the
-- procedures the programs call. README.md describes them.
--
-- @SCHEMA@ stands for the schema the functions are installed in (quoted); the
-- installer (ApplicationLocks.h) replaces it.
--
-- A lock name is hashed to a key of the single 64-bit advisory key form; that
-- whole form belongs to named locks (the row-version scheme uses the
-- two-integer form). Names are compared byte for byte, so case matters.

-- The advisory key of a lock name: the first 64 bits of the MD5 digest of its
-- bytes. Two names that share a key only make their holders wait for each
-- other.
CREATE OR REPLACE FUNCTION @SCHEMA@.applock_key(resource text) RETURNS bigint
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
RETURN ('x' || pg_catalog.substr(pg_catalog.md5(resource), 1, 16))::bit(64)::bigint;

-- Takes the lock of a key in the mode and for the owner given, waiting (within
-- the current lock_timeout) when wait is true; returns whether it was granted.
CREATE OR REPLACE FUNCTION @SCHEMA@.applock_take(key bigint, exclusive boolean, session_owned boolean,
                                                 wait boolean) RETURNS boolean
LANGUAGE plpgsql AS $body$
BEGIN
    IF session_owned AND exclusive THEN
        IF wait THEN PERFORM pg_catalog.pg_advisory_lock(key); RETURN true; END IF;
        RETURN pg_catalog.pg_try_advisory_lock(key);
    ELSIF session_owned THEN
        IF wait THEN PERFORM pg_catalog.pg_advisory_lock_shared(key); RETURN true; END IF;
        RETURN pg_catalog.pg_try_advisory_lock_shared(key);
    ELSIF exclusive THEN
        IF wait THEN PERFORM pg_catalog.pg_advisory_xact_lock(key); RETURN true; END IF;
        RETURN pg_catalog.pg_try_advisory_xact_lock(key);
    ELSE
        IF wait THEN PERFORM pg_catalog.pg_advisory_xact_lock_shared(key); RETURN true; END IF;
        RETURN pg_catalog.pg_try_advisory_xact_lock_shared(key);
    END IF;
END
$body$;

-- Requests the lock named resource (1 to 255 characters) in lock_mode
-- ('Shared' or 'Exclusive') for lock_owner ('Transaction', the default, or
-- 'Session'); mode and owner in any case. lock_timeout in milliseconds: 0 does
-- not wait, -1 waits without limit, NULL (the default) waits as long as the
-- session's lock_timeout setting allows.
--
-- Returns 0 when granted at once, 1 when granted after waiting, -1 when the
-- wait timed out (or, with 0, the lock is held elsewhere), -2 when the wait was
-- cancelled (a statement timeout or a cancel request), -3 when the request
-- was chosen to break a deadlock, and -999 for an invalid argument. A failed
-- wait leaves the caller's transaction usable.
--
-- A transaction lock lasts until the transaction ends (in autocommit mode,
-- the call's own statement); a session lock until sp_releaseapplock or the end
-- of the session. Both are counted: each grant needs its own release.
CREATE OR REPLACE FUNCTION @SCHEMA@.sp_getapplock(resource text, lock_mode text,
                                                  lock_owner text DEFAULT 'Transaction',
                                                  lock_timeout integer DEFAULT NULL) RETURNS integer
LANGUAGE plpgsql AS $body$
DECLARE
    key bigint;
    exclusive boolean;
    session_owned boolean;
    saved_timeout text;
BEGIN
    IF resource IS NULL OR pg_catalog.length(resource) NOT BETWEEN 1 AND 255 THEN
        RETURN -999;
    END IF;
    CASE pg_catalog.lower(lock_mode)
        WHEN 'shared' THEN exclusive := false;
        WHEN 'exclusive' THEN exclusive := true;
        ELSE RETURN -999;
    END CASE;
    CASE pg_catalog.lower(lock_owner)
        WHEN 'transaction' THEN session_owned := false;
        WHEN 'session' THEN session_owned := true;
        ELSE RETURN -999;
    END CASE;
    IF lock_timeout < -1 THEN
        RETURN -999;
    END IF;

    key := @SCHEMA@.applock_key(resource);
    IF @SCHEMA@.applock_take(key, exclusive, session_owned, false) THEN
        RETURN 0;
    END IF;
    IF lock_timeout = 0 THEN
        RETURN -1;
    END IF;

    saved_timeout := pg_catalog.current_setting('lock_timeout');
    BEGIN
        -- Set for this wait only: a failure undoes it with the block, success
        -- puts the old value back below. 0 is "no limit" on this server.
        IF lock_timeout IS NOT NULL THEN
            PERFORM pg_catalog.set_config('lock_timeout',
                                          CASE WHEN lock_timeout = -1 THEN '0'
                                               ELSE lock_timeout::text END, true);
        END IF;
        PERFORM @SCHEMA@.applock_take(key, exclusive, session_owned, true);
    EXCEPTION
        WHEN lock_not_available THEN RETURN -1;
        WHEN query_canceled THEN RETURN -2;
        WHEN deadlock_detected THEN RETURN -3;
    END;
    PERFORM pg_catalog.set_config('lock_timeout', saved_timeout, true);
    RETURN 1;
END
$body$;

-- Gives back one grant of a session lock: 0 when one was held, -999 when
-- none was or an argument is invalid. A transaction lock cannot be given back
-- before its transaction ends on this server, so 'Transaction' gives -999.
-- An exclusive grant goes back before a shared one of the same name.
CREATE OR REPLACE FUNCTION @SCHEMA@.sp_releaseapplock(resource text,
                                                      lock_owner text DEFAULT 'Transaction') RETURNS integer
LANGUAGE plpgsql
-- Giving back a mode not held warns; the result code says it instead.
SET client_min_messages = error
AS $body$
DECLARE
    key bigint;
BEGIN
    IF resource IS NULL OR pg_catalog.length(resource) NOT BETWEEN 1 AND 255
       OR pg_catalog.lower(lock_owner) IS DISTINCT FROM 'session' THEN
        RETURN -999;
    END IF;
    key := @SCHEMA@.applock_key(resource);
    IF pg_catalog.pg_advisory_unlock(key) THEN
        RETURN 0;
    ELSIF pg_catalog.pg_advisory_unlock_shared(key) THEN
        RETURN 0;
    END IF;
    RETURN -999;
END
$body$;
