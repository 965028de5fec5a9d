-- Replication topology procedures and the row export of a source server.

-- object: update_replication_servers
{verb} FUNCTION update_replication_servers(ServerID smallint, DNS varchar, URL varchar, IntervalSeconds integer)
RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE REPLICATION_SERVERS r SET DNS = update_replication_servers.DNS, URL = update_replication_servers.URL,
           IntervalSeconds = update_replication_servers.IntervalSeconds, IsDeleted = 0,
           ManyVersion = fn_IncrementManyVersion(r.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE r.ServerID = update_replication_servers.ServerID;
    IF NOT FOUND THEN
        INSERT INTO REPLICATION_SERVERS (ServerID, DNS, URL, IntervalSeconds, IsDeleted, ManyVersion)
        VALUES (update_replication_servers.ServerID, update_replication_servers.DNS, update_replication_servers.URL,
                update_replication_servers.IntervalSeconds, 0, fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: update_replication_edge_weights
{verb} FUNCTION update_replication_edge_weights(SrcServerID smallint, DstServerID smallint, EdgeWeight integer)
RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE REPLICATION_EDGE_WEIGHTS w SET EdgeWeight = update_replication_edge_weights.EdgeWeight,
           ManyVersion = fn_IncrementManyVersion(w.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE w.SrcServerID = update_replication_edge_weights.SrcServerID
       AND w.DstServerID = update_replication_edge_weights.DstServerID;
    IF NOT FOUND THEN
        INSERT INTO REPLICATION_EDGE_WEIGHTS (SrcServerID, DstServerID, EdgeWeight, ManyVersion)
        VALUES (update_replication_edge_weights.SrcServerID, update_replication_edge_weights.DstServerID,
                update_replication_edge_weights.EdgeWeight, fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: update_replication_edge_connectivity
{verb} FUNCTION update_replication_edge_connectivity(SrcServerID smallint, DstServerID smallint, IsConnected smallint,
                                                     LastReplicationTime timestamp, LastError text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE REPLICATION_EDGE_CONNECTIVITY c SET IsConnected = update_replication_edge_connectivity.IsConnected,
           LastReplicationTime = update_replication_edge_connectivity.LastReplicationTime,
           LastError = update_replication_edge_connectivity.LastError,
           ManyVersion = fn_IncrementManyVersion(c.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE c.SrcServerID = update_replication_edge_connectivity.SrcServerID
       AND c.DstServerID = update_replication_edge_connectivity.DstServerID;
    IF NOT FOUND THEN
        INSERT INTO REPLICATION_EDGE_CONNECTIVITY (SrcServerID, DstServerID, IsConnected, LastReplicationTime,
                                                   LastError, ManyVersion)
        VALUES (update_replication_edge_connectivity.SrcServerID, update_replication_edge_connectivity.DstServerID,
                update_replication_edge_connectivity.IsConnected, update_replication_edge_connectivity.LastReplicationTime,
                update_replication_edge_connectivity.LastError, fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: delete_replication_server
{verb} FUNCTION delete_replication_server(ServerID smallint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE REPLICATION_SERVERS r SET IsDeleted = 1, OriginServerID = NULL, OriginSequence = NULL
     WHERE r.ServerID = delete_replication_server.ServerID;
END
$$

-- object: update_replication_graph_view_nodes
{verb} FUNCTION update_replication_graph_view_nodes(NodeData bytea, ServerId char) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE REPLICATION_GRAPH_VIEW_NODES n SET NodeData = update_replication_graph_view_nodes.NodeData,
           ManyVersion = fn_IncrementManyVersion(n.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE n.ServerId = update_replication_graph_view_nodes.ServerId;
    IF NOT FOUND THEN
        INSERT INTO REPLICATION_GRAPH_VIEW_NODES (NodeData, ServerId, ManyVersion)
        VALUES (update_replication_graph_view_nodes.NodeData, update_replication_graph_view_nodes.ServerId,
                fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: update_replicationSequence
{verb} FUNCTION update_replicationSequence(TableName varchar, SrcServerID smallint, DstServerID smallint,
                                           Sequence bigint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE REPLICATION_SEQUENCES s SET Sequence = update_replicationSequence.Sequence
     WHERE s.TableName = update_replicationSequence.TableName::citext
       AND s.SrcServerID = update_replicationSequence.SrcServerID
       AND s.DstServerID = update_replicationSequence.DstServerID;
    IF NOT FOUND THEN
        INSERT INTO REPLICATION_SEQUENCES (TableName, DstServerID, SrcServerID, Sequence)
        VALUES (update_replicationSequence.TableName, update_replicationSequence.DstServerID,
                update_replicationSequence.SrcServerID, update_replicationSequence.Sequence);
    END IF;
END
$$

-- object: replicate_getRows
{verb} FUNCTION replicate_getRows(TableName varchar, ColumnList varchar, DstServerID smallint) RETURNS SETOF record
LANGUAGE plpgsql VOLATILE AS $$
-- The rows of one table that the destination does not have yet, run on the
-- source. The table must be a replicated table of this schema and every name
-- of the column list one of its columns (written plain or as "T.name", the
-- alias of the table in the selection): each reaches the statement only as a
-- quoted identifier taken from the catalogue. The caller names the result
-- columns (SELECT * FROM replicate_getRows(...) AS (OriginServerID smallint,
-- OriginSequence bigint, ...)).
DECLARE
    realTable text;
    columnName text;
    realColumn text;
    columns text := '';
    sourceID smallint;
    minSequence bigint;
    maxSequence bigint;
    statement text;
BEGIN
    SELECT c.relname INTO realTable FROM pg_catalog.pg_class c
     WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind = 'r'
       AND lower(c.relname) = lower(replicate_getRows.TableName)
       AND EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a WHERE a.attrelid = c.oid AND a.attname = 'originsequence')
       AND EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a WHERE a.attrelid = c.oid AND a.attname = 'sequence');
    IF realTable IS NULL THEN
        RAISE EXCEPTION 'replicate_getRows: % is no replicated table of this database', replicate_getRows.TableName
            USING ERRCODE = '42P01';
    END IF;
    SELECT d.ServerID INTO sourceID FROM DBINFO d;
    SELECT s.Sequence + 1 INTO minSequence FROM REPLICATION_SEQUENCES s
     WHERE s.TableName = replicate_getRows.TableName::citext AND s.SrcServerID = sourceID
       AND s.DstServerID = replicate_getRows.DstServerID;
    minSequence := coalesce(minSequence, 0);
    maxSequence := database_timestamp();

    IF realTable IN ('local_object_defs', 'action_defs') THEN
        columns := 'T.ID, ' || CASE WHEN realTable = 'local_object_defs' THEN 'T.IsPatchel, ' ELSE '' END
                || 'V.FirstVersion, T.Version, T.ParentID, T.CreationTime, T.UserName, T.ContentType, T.Name, T.Fields';
    ELSE
        FOREACH columnName IN ARRAY string_to_array(replicate_getRows.ColumnList, ',') LOOP
            SELECT a.attname INTO realColumn FROM pg_catalog.pg_attribute a
             WHERE a.attrelid = realTable::regclass AND a.attnum > 0 AND NOT a.attisdropped
               AND a.attname = regexp_replace(lower(btrim(columnName)), '^t\.', '');
            IF realColumn IS NULL THEN
                RAISE EXCEPTION 'replicate_getRows: % is no column of %', btrim(columnName), realTable
                    USING ERRCODE = '42703';
            END IF;
            columns := columns || CASE WHEN columns = '' THEN '' ELSE ', ' END || format('T.%I', realColumn);
        END LOOP;
    END IF;

    statement := format('SELECT coalesce(T.OriginServerID, $1)::smallint AS OriginServerID, '
                        'coalesce(T.OriginSequence, T.Sequence) AS OriginSequence%s FROM %I T ',
                        CASE WHEN columns = '' THEN '' ELSE ', ' || columns END, realTable);
    IF realTable IN ('local_object_defs', 'action_defs') THEN
        statement := statement || 'JOIN VERSIONS V ON V.Sitename = ''ActionSite'' AND V.ID = T.ID ';
    END IF;
    statement := statement
        || 'LEFT JOIN REPLICATION_SEQUENCES S ON S.SrcServerID = coalesce(T.OriginServerID, $1) '
        || 'AND S.TableName = $2::citext AND S.DstServerID = $3 '
        || 'WHERE T.Sequence BETWEEN $4 AND $5 AND coalesce(T.OriginServerID, $1) <> $3 '
        || 'AND (S.Sequence IS NULL OR coalesce(T.OriginSequence, T.Sequence) > S.Sequence)';
    IF realTable = 'blobfields' THEN
        statement := statement || ' AND T.Sitename = ''ActionSite''';
    END IF;
    IF realTable NOT IN ('local_object_defs', 'action_defs') THEN
        statement := statement || ' ORDER BY T.Sequence';
    END IF;
    RETURN QUERY EXECUTE statement
        USING sourceID, replicate_getRows.TableName, replicate_getRows.DstServerID, minSequence, maxSequence;
END
$$
