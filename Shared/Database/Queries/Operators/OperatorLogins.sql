-- The database logins of operators: a login role of the operator's name in
-- the role vnt_console_user with CONNECT on this database, whose password is
-- a SCRAM-SHA-256 verifier made by the caller. These functions need rights an
-- ordinary login lacks (making roles, reading the catalogue's password
-- verifiers), so a superuser installs them (InstallOperatorLoginFunctions):
-- they run with their owner's rights, and only the logins the installer
-- names may call them.
--
-- No function ever touches a role that is not an operator login: a role that
-- is a superuser, may make roles or databases, bypasses row security or
-- replicates, or that exists without being a member of vnt_console_user, is
-- refused. Names and verifiers reach the statements only through format's
-- %I and %L. @SCHEMA@ stands for the schema they are installed in.

-- Whether a role of that name may be managed as an operator login.
CREATE OR REPLACE FUNCTION @SCHEMA@.vnt_is_operator_login(LoginName text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $body$
    SELECT coalesce((SELECT NOT (r.rolsuper OR r.rolcreaterole OR r.rolcreatedb OR r.rolreplication OR r.rolbypassrls)
                            AND pg_has_role(r.oid, 'vnt_console_user', 'MEMBER')
                       FROM pg_roles r WHERE r.rolname = LoginName), false)
$body$;

-- Makes the login (or gives an existing operator login the verifier) and
-- lets it into this database.
CREATE OR REPLACE FUNCTION @SCHEMA@.vnt_create_operator_login(LoginName text, Verifier text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $body$
BEGIN
    IF LoginName IS NULL OR length(LoginName) = 0 OR octet_length(LoginName) > 63 THEN
        RAISE EXCEPTION 'Invalid operator login name.' USING ERRCODE = '22023';
    END IF;
    IF Verifier IS NULL OR octet_length(Verifier) > 512 OR Verifier !~
       '^SCRAM-SHA-256\$[0-9]{1,9}:[A-Za-z0-9+/]+={0,2}\$[A-Za-z0-9+/]+={0,2}:[A-Za-z0-9+/]+={0,2}$' THEN
        RAISE EXCEPTION 'The password of operator % is not a password verifier.', LoginName USING ERRCODE = '22023';
    END IF;
    -- Roles belong to the whole cluster: another database's installation may
    -- make the same login between the look and the CREATE, which then fails
    -- on the role's name; the login made meanwhile is then given the verifier
    -- as an existing one would be.
    IF NOT EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = LoginName) THEN
        BEGIN
            EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE vnt_console_user', LoginName, Verifier);
            EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), LoginName);
            RETURN;
        EXCEPTION WHEN unique_violation OR duplicate_object THEN
            NULL;
        END;
    END IF;
    IF NOT @SCHEMA@.vnt_is_operator_login(LoginName) THEN
        RAISE EXCEPTION 'The role % is no operator login.', LoginName USING ERRCODE = '42501';
    END IF;
    EXECUTE format('ALTER ROLE %I LOGIN PASSWORD %L', LoginName, Verifier);
    EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), LoginName);
END
$body$;

-- Takes the login out of this database, ends its sessions here and drops the
-- role when nothing else holds it (another database of the same cluster may).
CREATE OR REPLACE FUNCTION @SCHEMA@.vnt_drop_operator_login(LoginName text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $body$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = LoginName) THEN
        RETURN;
    END IF;
    IF NOT @SCHEMA@.vnt_is_operator_login(LoginName) THEN
        RAISE EXCEPTION 'The role % is no operator login.', LoginName USING ERRCODE = '42501';
    END IF;
    EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM %I', current_database(), LoginName);
    PERFORM pg_terminate_backend(a.pid) FROM pg_stat_activity a
      WHERE a.usename = LoginName AND a.datname = current_database() AND a.pid <> pg_backend_pid();
    BEGIN
        EXECUTE format('DROP ROLE %I', LoginName);
    EXCEPTION WHEN OTHERS THEN
        NULL;
    END;
END
$body$;

-- The verifier of an operator login that may use this database (an explicit
-- CONNECT grant); NULL for any other role or a role without a verifier.
CREATE OR REPLACE FUNCTION @SCHEMA@.vnt_operator_login_verifier(LoginName text) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $body$
    SELECT a.rolpassword FROM pg_authid a
     WHERE a.rolname = LoginName AND @SCHEMA@.vnt_is_operator_login(LoginName)
       AND a.rolpassword LIKE 'SCRAM-SHA-256$%'
       AND EXISTS (SELECT 1 FROM pg_database d, aclexplode(d.datacl) x
                    WHERE d.datname = current_database() AND x.grantee = a.oid AND x.privilege_type = 'CONNECT')
$body$;

-- Whether the role has no password (NULL when there is no such role).
CREATE OR REPLACE FUNCTION @SCHEMA@.vnt_login_password_is_empty(LoginName text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $body$
    SELECT a.rolpassword IS NULL OR a.rolpassword = '' FROM pg_authid a WHERE a.rolname = LoginName
$body$;

REVOKE ALL ON FUNCTION @SCHEMA@.vnt_is_operator_login(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION @SCHEMA@.vnt_create_operator_login(text, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION @SCHEMA@.vnt_drop_operator_login(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION @SCHEMA@.vnt_operator_login_verifier(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION @SCHEMA@.vnt_login_password_is_empty(text) FROM PUBLIC;
