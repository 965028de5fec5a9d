-- Server identity, identifiers and version vectors. A version vector
-- (ManyVersion) is a byte string of up to 128 big-endian 4-byte counters, one
-- per server ID; missing counters at the end count as 0.

-- object: GetNewID
{verb} FUNCTION GetNewID(TableName varchar, ColumnName varchar) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
-- The next identifier of this server for an integer column: server ID times
-- 16777216 plus one more than the highest counter handed out so far. Table
-- and column must be an integer column of a table of this schema; their names
-- reach the statement only as quoted identifiers taken from the catalogue.
-- GETNEWID_ISSUED remembers the last identifier handed out per column, under
-- a row lock, so that concurrent callers never get the same one even before
-- their rows are inserted.
DECLARE
    realTable text;
    realColumn text;
    serverID integer;
    highest integer;
    issued integer;
    newID integer;
BEGIN
    SELECT c.table_name, c.column_name INTO realTable, realColumn
      FROM information_schema.columns c
      JOIN information_schema.tables t ON t.table_schema = c.table_schema AND t.table_name = c.table_name
     WHERE c.table_schema = current_schema() AND t.table_type = 'BASE TABLE'
       AND lower(c.table_name) = lower(GetNewID.TableName) AND lower(c.column_name) = lower(GetNewID.ColumnName)
       AND c.data_type = 'integer' AND lower(c.table_name) <> 'getnewid_issued';
    IF realTable IS NULL THEN
        RAISE EXCEPTION 'GetNewID: % is no integer column of a table of this database', TableName || '.' || ColumnName
            USING ERRCODE = '42703';
    END IF;
    SELECT d.ServerID INTO serverID FROM DBINFO d;
    INSERT INTO GETNEWID_ISSUED (TableName, ColumnName, LastID) VALUES (realTable, realColumn, NULL)
        ON CONFLICT DO NOTHING;
    SELECT g.LastID INTO issued FROM GETNEWID_ISSUED g
     WHERE g.TableName = realTable AND g.ColumnName = realColumn FOR UPDATE;
    EXECUTE format('SELECT max(%1$I & 16777215) FROM %2$I WHERE (%1$I & -16777216) / 16777216 = $1',
                   realColumn, realTable)
       INTO highest USING serverID;
    IF issued IS NOT NULL AND (issued & -16777216) / 16777216 = serverID THEN
        highest := greatest(coalesce(highest, 0), issued & 16777215);
    END IF;
    newID := serverID * 16777216 + coalesce(highest, 0) + 1;
    UPDATE GETNEWID_ISSUED SET LastID = newID WHERE GETNEWID_ISSUED.TableName = realTable
       AND GETNEWID_ISSUED.ColumnName = realColumn;
    RETURN newID;
END
$$

-- object: GETNEWID_ISSUED
CREATE TABLE GETNEWID_ISSUED (
    TableName text NOT NULL,
    ColumnName text NOT NULL,
    LastID integer NULL,
    CONSTRAINT pk_getnewid_issued PRIMARY KEY (TableName, ColumnName)
)

-- object: fn_BinaryStuff
{verb} FUNCTION fn_BinaryStuff(originalBytes bytea, start integer, length integer, newBytes bytea) RETURNS bytea
LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT substring(substring(originalBytes FROM 1 FOR greatest(start - 1, 0)) || newBytes
                     || substring(originalBytes FROM start + length) FROM 1 FOR 512)
$$

-- object: fn_ZeroPadManyVersion
{verb} FUNCTION fn_ZeroPadManyVersion(ManyVersion bytea, ZeroPaddingNeeded integer) RETURNS bytea
LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT CASE WHEN ZeroPaddingNeeded <= 0 THEN ManyVersion
                ELSE ManyVersion || decode(repeat('00', ZeroPaddingNeeded), 'hex') END
$$

-- object: fn_IncrementManyVersion
{verb} FUNCTION fn_IncrementManyVersion(manyVersion bytea) RETURNS bytea
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    serverID integer;
    padded bytea;
    counter integer;
BEGIN
    SELECT d.ServerID INTO serverID FROM DBINFO d;
    padded := fn_ZeroPadManyVersion(manyVersion, (serverID + 1) * 4 - octet_length(manyVersion));
    counter := ('x' || lpad(encode(substring(padded FROM serverID * 4 + 1 FOR 4), 'hex'), 8, '0'))::bit(32)::integer;
    RETURN fn_BinaryStuff(padded, serverID * 4 + 1, 4, int4send(counter + 1));
END
$$

-- object: fn_ManyVersionMerge
{verb} FUNCTION fn_ManyVersionMerge(ManyVersionA bytea, ManyVersionB bytea) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    result bytea := fn_ZeroPadManyVersion(ManyVersionA, octet_length(ManyVersionB) - octet_length(ManyVersionA));
    position integer := 0;
    a integer;
    b integer;
BEGIN
    WHILE position < octet_length(result) LOOP
        a := ('x' || lpad(encode(substring(result FROM position + 1 FOR 4), 'hex'), 8, '0'))::bit(32)::integer;
        b := ('x' || lpad(encode(substring(ManyVersionB FROM position + 1 FOR 4), 'hex'), 8, '0'))::bit(32)::integer;
        IF a < b THEN
            result := fn_BinaryStuff(result, position + 1, 4, int4send(b));
        END IF;
        position := position + 4;
    END LOOP;
    RETURN result;
END
$$

-- object: fn_ManyVersionDominates
{verb} FUNCTION fn_ManyVersionDominates(ManyVersionA bytea, ManyVersionB bytea) RETURNS integer
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    common integer := least(octet_length(ManyVersionA), octet_length(ManyVersionB));
    position integer := 0;
BEGIN
    WHILE position < common LOOP
        IF ('x' || lpad(encode(substring(ManyVersionA FROM position + 1 FOR 4), 'hex'), 8, '0'))::bit(32)::integer
         < ('x' || lpad(encode(substring(ManyVersionB FROM position + 1 FOR 4), 'hex'), 8, '0'))::bit(32)::integer THEN
            RETURN 0;
        END IF;
        position := position + 4;
    END LOOP;
    WHILE position < octet_length(ManyVersionB) LOOP
        IF ('x' || lpad(encode(substring(ManyVersionB FROM position + 1 FOR 4), 'hex'), 8, '0'))::bit(32)::integer <> 0 THEN
            RETURN 0;
        END IF;
        position := position + 4;
    END LOOP;
    RETURN 1;
END
$$

-- object: fn_ManyVersionConflicts
{verb} FUNCTION fn_ManyVersionConflicts(ManyVersionA bytea, ManyVersionB bytea) RETURNS integer
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    common integer := least(octet_length(ManyVersionA), octet_length(ManyVersionB));
    position integer := 0;
    a integer;
    b integer;
BEGIN
    WHILE position < common LOOP
        a := ('x' || lpad(encode(substring(ManyVersionA FROM position + 1 FOR 4), 'hex'), 8, '0'))::bit(32)::integer;
        b := ('x' || lpad(encode(substring(ManyVersionB FROM position + 1 FOR 4), 'hex'), 8, '0'))::bit(32)::integer;
        IF a > b THEN
            RETURN 1 - fn_ManyVersionDominates(substring(ManyVersionA FROM position + 5),
                                               substring(ManyVersionB FROM position + 5));
        ELSIF a < b THEN
            RETURN 1 - fn_ManyVersionDominates(substring(ManyVersionB FROM position + 5),
                                               substring(ManyVersionA FROM position + 5));
        END IF;
        position := position + 4;
    END LOOP;
    RETURN 0;
END
$$

-- object: fn_ManyVersionLessThanOrEqualTo
{verb} FUNCTION fn_ManyVersionLessThanOrEqualTo(ManyVersionA bytea, ManyVersionB bytea) RETURNS integer
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    common integer := least(octet_length(ManyVersionA), octet_length(ManyVersionB));
    position integer := 0;
    a integer;
    b integer;
BEGIN
    WHILE position < common LOOP
        a := ('x' || lpad(encode(substring(ManyVersionA FROM position + 1 FOR 4), 'hex'), 8, '0'))::bit(32)::integer;
        b := ('x' || lpad(encode(substring(ManyVersionB FROM position + 1 FOR 4), 'hex'), 8, '0'))::bit(32)::integer;
        IF a <> b THEN
            RETURN CASE WHEN a < b THEN 1 ELSE 0 END;
        END IF;
        position := position + 4;
    END LOOP;
    WHILE position < octet_length(ManyVersionA) LOOP
        IF ('x' || lpad(encode(substring(ManyVersionA FROM position + 1 FOR 4), 'hex'), 8, '0'))::bit(32)::integer <> 0 THEN
            RETURN 0;
        END IF;
        position := position + 4;
    END LOOP;
    RETURN 1;
END
$$

-- object: fn_ManyVersionLessThan
{verb} FUNCTION fn_ManyVersionLessThan(ManyVersionA bytea, ManyVersionB bytea) RETURNS integer
LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT 1 - fn_ManyVersionLessThanOrEqualTo(ManyVersionB, ManyVersionA)
$$

-- object: create_newManyVersion
{verb} FUNCTION create_newManyVersion(INOUT ManyVersion bytea DEFAULT NULL)
LANGUAGE plpgsql VOLATILE AS $$
-- One UPDATE reads and writes DBINFO, so concurrent callers wait for each
-- other's row lock and never get the same vector.
BEGIN
    UPDATE DBINFO SET MaxManyVersion = fn_IncrementManyVersion(DBINFO.MaxManyVersion)
    RETURNING DBINFO.MaxManyVersion INTO ManyVersion;
END
$$

-- object: create_newPropertyID
{verb} FUNCTION create_newPropertyID() RETURNS TABLE (MaxObjectID integer)
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RETURN QUERY
    UPDATE DBINFO SET MaxObjectID = DBINFO.ServerID * 16777216 + (DBINFO.MaxObjectID & 16777215) + 1
    RETURNING DBINFO.MaxObjectID;
END
$$

-- object: update_objectManyVersion
{verb} FUNCTION update_objectManyVersion(INOUT ManyVersion bytea, Sitename varchar, ID integer, IsPatchel smallint)
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    touched integer;
BEGIN
    ManyVersion := ''::bytea;
    IF lower(update_objectManyVersion.Sitename) = 'actionsite' THEN
        ManyVersion := create_newManyVersion();
        UPDATE VERSIONS v SET LatestVersion = ManyVersion
         WHERE v.Sitename = update_objectManyVersion.Sitename::citext AND v.ID = update_objectManyVersion.ID;
    ELSE
        UPDATE VERSIONS v SET LatestVersion = ManyVersion
         WHERE v.Sitename = update_objectManyVersion.Sitename::citext AND v.ID = update_objectManyVersion.ID
           AND v.IsPatchel = update_objectManyVersion.IsPatchel;
    END IF;
    GET DIAGNOSTICS touched = ROW_COUNT;
    IF touched = 0 THEN
        INSERT INTO VERSIONS (Sitename, ID, IsPatchel, FirstVersion, LatestVersion)
        VALUES (update_objectManyVersion.Sitename, update_objectManyVersion.ID, update_objectManyVersion.IsPatchel,
                ManyVersion, ManyVersion);
    END IF;
END
$$

-- object: DATABASE_RESTORE_MARK
CREATE TABLE DATABASE_RESTORE_MARK (
    DatabaseOID oid NOT NULL,
    CONSTRAINT pk_database_restore_mark PRIMARY KEY (DatabaseOID)
)

-- object: moveCountersPastBackup
{verb} FUNCTION moveCountersPastBackup() RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
-- The repair of a restored database: it records the database's OID, takes
-- the time it was found restored as its epoch and moves this server's
-- counters past whatever it may have handed out after the backup was made
-- (and other servers may already hold), by the rate it made objects and
-- versions at before the backup.
DECLARE
    thisServer integer;
    firstTime timestamp;
    lastTime timestamp;
    actionFirst timestamp;
    actionLast timestamp;
    daysOfOperation integer;
    daysSinceBackup integer;
    objectCount bigint;
    estimate bigint;
    versionsUsed bigint;
    vector bytea;
BEGIN
    DELETE FROM DATABASE_RESTORE_MARK;
    INSERT INTO DATABASE_RESTORE_MARK
        SELECT d.oid FROM pg_catalog.pg_database d WHERE d.datname = current_database();
    UPDATE DBINFO SET DatabaseEpoch = localtimestamp;

    SELECT d.ServerID INTO thisServer FROM DBINFO d;
    SELECT min(a.CreationTime), max(a.CreationTime) INTO actionFirst, actionLast FROM ACTION_DEFS a
     WHERE (a.ID & -16777216) / 16777216 = thisServer;
    SELECT min(l.CreationTime), max(l.CreationTime) INTO firstTime, lastTime FROM LOCAL_OBJECT_DEFS l
     WHERE (l.ID & -16777216) / 16777216 = thisServer;
    IF actionFirst IS NOT NULL AND (firstTime IS NULL OR actionFirst < firstTime) THEN
        firstTime := actionFirst;
    END IF;
    IF actionLast IS NOT NULL AND (lastTime IS NULL OR actionLast > lastTime) THEN
        lastTime := actionLast;
    END IF;
    daysOfOperation := greatest(coalesce(lastTime::date - firstTime::date, 1), 1);
    daysSinceBackup := greatest(coalesce((now() AT TIME ZONE 'UTC')::date - lastTime::date, 1), 1);

    objectCount := (SELECT count(*) FROM LOCAL_OBJECT_DEFS) + (SELECT count(*) FROM ACTION_DEFS);
    estimate := (objectCount / daysOfOperation) * daysSinceBackup * 10 + 100;
    UPDATE DBINFO SET MaxObjectID = greatest(MaxObjectID, MaxObjectID + estimate);

    SELECT d.MaxManyVersion INTO vector FROM DBINFO d;
    versionsUsed := CASE WHEN octet_length(vector) >= (thisServer + 1) * 4
                         THEN ('x' || encode(substring(vector FROM thisServer * 4 + 1 FOR 4), 'hex'))::bit(32)::integer
                         ELSE 0 END;
    estimate := (versionsUsed / daysOfOperation) * daysSinceBackup * 10 + 100;
    vector := fn_ZeroPadManyVersion(vector, (thisServer + 1) * 4 - octet_length(vector));
    UPDATE DBINFO SET MaxManyVersion = fn_BinaryStuff(vector, thisServer * 4 + 1, 4,
                                                      int4send(greatest(versionsUsed, versionsUsed + estimate)::integer));
END
$$

-- object: fixDatabaseIfRestored
{verb} FUNCTION fixDatabaseIfRestored() RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
-- PostgreSQL keeps no creation time of a database. A restore into a new
-- database (a new OID) brings the old tables along, so the OID recorded in
-- DATABASE_RESTORE_MARK differs from the current one after such a restore.
-- Then this server's counters move past whatever it may have handed out
-- after the backup was made. A restore that keeps the OID (in place, a
-- whole cluster from files, a point-in-time recovery) is told by
-- fixDatabaseBehindSites instead.
DECLARE
    current oid := (SELECT d.oid FROM pg_catalog.pg_database d WHERE d.datname = current_database());
    recorded oid;
BEGIN
    SELECT m.DatabaseOID INTO recorded FROM DATABASE_RESTORE_MARK m LIMIT 1;
    IF recorded IS NULL THEN
        INSERT INTO DATABASE_RESTORE_MARK VALUES (current);
        RETURN;
    END IF;
    IF recorded = current THEN
        RETURN;
    END IF;
    PERFORM moveCountersPastBackup();
END
$$

-- object: fixDatabaseBehindSites
{verb} FUNCTION fixDatabaseBehindSites(SiteVersions bytea, HighestObjectID integer) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
-- A restore of any kind brings the database back to what it held at the
-- backup, its counters among it; what the deployment published since lives
-- outside it, in the sites its root server serves and agents hold. The
-- caller gives the greatest version vector of those sites and the greatest
-- object identifier they name. When this server's component of the vector
-- or the counter of an identifier this server made is past the database's
-- own, the database handed them out before it was restored: it is repaired
-- as fixDatabaseIfRestored repairs it, and its counters go at least as far
-- as the sites', so that the next identifier and version are new to every
-- agent. 1 when the database was repaired, else 0.
DECLARE
    thisServer integer;
    vector bytea;
    objectID integer;
    ownVersions bigint;
    siteOwnVersions bigint;
    siteObjects bigint := 0;
BEGIN
    -- One repair at a time: a second caller waits and then finds the counters moved.
    SELECT d.ServerID, d.MaxManyVersion, d.MaxObjectID INTO thisServer, vector, objectID FROM DBINFO d FOR UPDATE;
    IF thisServer IS NULL THEN
        RETURN 0;
    END IF;
    ownVersions := CASE WHEN octet_length(vector) >= (thisServer + 1) * 4
                        THEN ('x' || encode(substring(vector FROM thisServer * 4 + 1 FOR 4), 'hex'))::bit(32)::integer
                        ELSE 0 END;
    siteOwnVersions := CASE WHEN octet_length(SiteVersions) >= (thisServer + 1) * 4
                            THEN ('x' || encode(substring(SiteVersions FROM thisServer * 4 + 1 FOR 4), 'hex'))::bit(32)::integer
                            ELSE 0 END;
    IF HighestObjectID IS NOT NULL AND (HighestObjectID & -16777216) / 16777216 = thisServer THEN
        siteObjects := HighestObjectID & 16777215;
    END IF;
    IF coalesce(siteOwnVersions, 0) <= ownVersions AND siteObjects <= (objectID & 16777215) THEN
        RETURN 0;
    END IF;
    PERFORM moveCountersPastBackup();
    UPDATE DBINFO SET MaxObjectID = thisServer * 16777216 + greatest(MaxObjectID & 16777215, siteObjects);
    SELECT d.MaxManyVersion INTO vector FROM DBINFO d;
    ownVersions := ('x' || encode(substring(vector FROM thisServer * 4 + 1 FOR 4), 'hex'))::bit(32)::integer;
    UPDATE DBINFO SET MaxManyVersion = fn_BinaryStuff(vector, thisServer * 4 + 1, 4,
                                                      int4send(greatest(ownVersions, siteOwnVersions)::integer));
    RETURN 1;
END
$$
