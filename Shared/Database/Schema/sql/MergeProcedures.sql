-- Replication merge functions of their own shape: each applies one row pulled
-- from another server. The merges that share one shape (update when the
-- incoming row wins, keep the local row, or insert) are rows of
-- MergeProcedureTable.cpp, made from one template.

-- object: replicate_action_defs
{verb} FUNCTION replicate_action_defs(ID integer, FirstVersion bytea, Version bytea, ParentID integer,
                                      CreationTime timestamp, UserName varchar, ContentType smallint, Name varchar,
                                      Fields bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
-- Definitions are only ever added; VERSIONS moves to the newest version.
DECLARE
    latest bytea;
    result integer := 0;
BEGIN
    SELECT v.LatestVersion INTO latest FROM VERSIONS v
     WHERE v.Sitename = 'ActionSite' AND v.ID = replicate_action_defs.ID;
    IF NOT FOUND THEN
        INSERT INTO VERSIONS (Sitename, ID, IsPatchel, FirstVersion, LatestVersion)
        VALUES ('ActionSite', replicate_action_defs.ID, 0, replicate_action_defs.FirstVersion,
                replicate_action_defs.Version);
        result := 1;
    ELSIF fn_ManyVersionLessThanOrEqualTo(latest, replicate_action_defs.Version) = 1 THEN
        UPDATE VERSIONS v SET LatestVersion = replicate_action_defs.Version
         WHERE v.Sitename = 'ActionSite' AND v.ID = replicate_action_defs.ID;
        result := 1;
    END IF;
    INSERT INTO ACTION_DEFS (ID, Version, ParentID, CreationTime, UserName, ContentType, Name, Fields, OriginServerID,
                             OriginSequence)
    VALUES (replicate_action_defs.ID, replicate_action_defs.Version, replicate_action_defs.ParentID,
            replicate_action_defs.CreationTime, replicate_action_defs.UserName, replicate_action_defs.ContentType,
            replicate_action_defs.Name, replicate_action_defs.Fields, replicate_action_defs.OriginServerID,
            replicate_action_defs.OriginSequence);
    RETURN result;
END
$$

-- object: replicate_local_object_defs
{verb} FUNCTION replicate_local_object_defs(ID integer, IsPatchel smallint, FirstVersion bytea, Version bytea,
                                            ParentID integer, CreationTime timestamp, UserName varchar,
                                            ContentType smallint, Name varchar, Fields bytea, OriginServerID smallint,
                                            OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    latest bytea;
    result integer := 0;
BEGIN
    SELECT v.LatestVersion INTO latest FROM VERSIONS v
     WHERE v.Sitename = 'ActionSite' AND v.ID = replicate_local_object_defs.ID;
    IF NOT FOUND THEN
        INSERT INTO VERSIONS (Sitename, ID, IsPatchel, FirstVersion, LatestVersion)
        VALUES ('ActionSite', replicate_local_object_defs.ID, replicate_local_object_defs.IsPatchel,
                replicate_local_object_defs.FirstVersion, replicate_local_object_defs.Version);
        result := 1;
    ELSIF fn_ManyVersionLessThanOrEqualTo(latest, replicate_local_object_defs.Version) = 1 THEN
        UPDATE VERSIONS v SET LatestVersion = replicate_local_object_defs.Version
         WHERE v.Sitename = 'ActionSite' AND v.ID = replicate_local_object_defs.ID;
        result := 1;
    END IF;
    INSERT INTO LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, Name, Fields,
                                   OriginServerID, OriginSequence)
    VALUES (replicate_local_object_defs.ID, replicate_local_object_defs.IsPatchel, replicate_local_object_defs.Version,
            replicate_local_object_defs.ParentID, replicate_local_object_defs.CreationTime,
            replicate_local_object_defs.UserName, replicate_local_object_defs.ContentType,
            replicate_local_object_defs.Name, replicate_local_object_defs.Fields,
            replicate_local_object_defs.OriginServerID, replicate_local_object_defs.OriginSequence);
    RETURN result;
END
$$

-- object: replicate_blobfields
{verb} FUNCTION replicate_blobfields(ID integer, IsPatchel smallint, Version bytea, FieldName varchar,
                                     FieldNumber integer, FieldContents bytea, OriginServerID smallint,
                                     OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    INSERT INTO BLOBFIELDS (Sitename, ID, IsPatchel, Version, FieldName, FieldNumber, FieldContents, OriginServerID,
                            OriginSequence)
    VALUES ('ActionSite', replicate_blobfields.ID, replicate_blobfields.IsPatchel, replicate_blobfields.Version,
            replicate_blobfields.FieldName, replicate_blobfields.FieldNumber, replicate_blobfields.FieldContents,
            replicate_blobfields.OriginServerID, replicate_blobfields.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_site_supporting_certificates
{verb} FUNCTION replicate_site_supporting_certificates(SiteType smallint, SiteTag varchar, SHA1Hash bytea,
                                                       OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM SITE_SUPPORTING_CERTIFICATES t
                WHERE t.SiteType = replicate_site_supporting_certificates.SiteType
                  AND t.SiteTag = replicate_site_supporting_certificates.SiteTag::citext
                  AND t.SHA1Hash = replicate_site_supporting_certificates.SHA1Hash) THEN
        RETURN 0;
    END IF;
    INSERT INTO SITE_SUPPORTING_CERTIFICATES (SiteType, SiteTag, SHA1Hash, OriginServerID, OriginSequence)
    VALUES (replicate_site_supporting_certificates.SiteType, replicate_site_supporting_certificates.SiteTag,
            replicate_site_supporting_certificates.SHA1Hash, replicate_site_supporting_certificates.OriginServerID,
            replicate_site_supporting_certificates.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_maxManyVersion
{verb} FUNCTION replicate_maxManyVersion(SrcVersion bytea) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
-- Components compare as unsigned numbers here; a longer source extends the
-- destination.
DECLARE
    destination bytea;
    position integer := 0;
    common integer;
BEGIN
    SELECT d.MaxManyVersion INTO destination FROM DBINFO d FOR UPDATE;
    common := least(octet_length(destination), octet_length(SrcVersion));
    WHILE position + 4 <= common LOOP
        IF ('x' || encode(substring(SrcVersion FROM position + 1 FOR 4), 'hex'))::bit(32)::bigint & 4294967295
         > ('x' || encode(substring(destination FROM position + 1 FOR 4), 'hex'))::bit(32)::bigint & 4294967295 THEN
            destination := fn_BinaryStuff(destination, position + 1, 4, substring(SrcVersion FROM position + 1 FOR 4));
        END IF;
        position := position + 4;
    END LOOP;
    IF octet_length(SrcVersion) > octet_length(destination) THEN
        destination := destination || substring(SrcVersion FROM octet_length(destination) + 1);
    END IF;
    UPDATE DBINFO SET MaxManyVersion = destination;
END
$$

-- object: replicate_databaseEpoch
{verb} FUNCTION replicate_databaseEpoch(sourceEpoch timestamp) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    changed integer;
BEGIN
    UPDATE DBINFO d SET DatabaseEpoch = sourceEpoch WHERE d.DatabaseEpoch < sourceEpoch;
    GET DIAGNOSTICS changed = ROW_COUNT;
    RETURN changed;
END
$$

-- object: replicate_statistical_bins
{verb} FUNCTION replicate_statistical_bins(SiteID integer, AnalysisID integer, PropertyID integer,
    StartTime double precision, Duration double precision,
    IntegralT_SumC_SampleRate double precision,
    IntegralT_SumC_1 double precision,
    IntegralT_SumC_T double precision,
    IntegralT_SumC_T2 double precision,
    IntegralT_SumC_SampleInterval double precision,
    IntegralT_SumC_Success double precision,
    IntegralT_SumC_SumV_1 double precision,
    IntegralT_SumC_SumV_X double precision,
    IntegralT_SumC_SumV_X2 double precision,
    IntegralT_SumC_SumV_X3 double precision,
    IntegralT_SumC_SumV_X4 double precision,
    IntegralT_SumC_SumV_T double precision,
    IntegralT_SumC_SumV_T2 double precision,
    IntegralT_SumC_SumV_TX double precision,
    IntegralT_SumC_SumV_XIsNonZero double precision,
    IntegralT_SumC_SumV_LnAbsX double precision,
    IntegralT_SumC_SumV_Ln2AbsX double precision,
    IntegralT_SumC_SumV_Ln3AbsX double precision,
    IntegralT_SumC_SumV_Ln4AbsX double precision,
    IntegralT_SumC_SumV_TXIsNonZero double precision,
    IntegralT_SumC_SumV_T2XIsNonZero double precision,
    IntegralT_SumC_SumV_TLnAbsX double precision,
    MinT_MinC_MinV_X double precision,
    MaxT_MaxC_MaxV_X double precision,
    MinT_MinC_SumV_X double precision,
    MaxT_MaxC_SumV_X double precision,
    MinT_SumC_SumV_X double precision,
    MaxT_SumC_SumV_X double precision,
    OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE STATISTICAL_BINS t SET IntegralT_SumC_SampleRate = replicate_statistical_bins.IntegralT_SumC_SampleRate,
           IntegralT_SumC_1 = replicate_statistical_bins.IntegralT_SumC_1,
           IntegralT_SumC_T = replicate_statistical_bins.IntegralT_SumC_T,
           IntegralT_SumC_T2 = replicate_statistical_bins.IntegralT_SumC_T2,
           IntegralT_SumC_SampleInterval = replicate_statistical_bins.IntegralT_SumC_SampleInterval,
           IntegralT_SumC_Success = replicate_statistical_bins.IntegralT_SumC_Success,
           IntegralT_SumC_SumV_1 = replicate_statistical_bins.IntegralT_SumC_SumV_1,
           IntegralT_SumC_SumV_X = replicate_statistical_bins.IntegralT_SumC_SumV_X,
           IntegralT_SumC_SumV_X2 = replicate_statistical_bins.IntegralT_SumC_SumV_X2,
           IntegralT_SumC_SumV_X3 = replicate_statistical_bins.IntegralT_SumC_SumV_X3,
           IntegralT_SumC_SumV_X4 = replicate_statistical_bins.IntegralT_SumC_SumV_X4,
           IntegralT_SumC_SumV_T = replicate_statistical_bins.IntegralT_SumC_SumV_T,
           IntegralT_SumC_SumV_T2 = replicate_statistical_bins.IntegralT_SumC_SumV_T2,
           IntegralT_SumC_SumV_TX = replicate_statistical_bins.IntegralT_SumC_SumV_TX,
           IntegralT_SumC_SumV_XIsNonZero = replicate_statistical_bins.IntegralT_SumC_SumV_XIsNonZero,
           IntegralT_SumC_SumV_LnAbsX = replicate_statistical_bins.IntegralT_SumC_SumV_LnAbsX,
           IntegralT_SumC_SumV_Ln2AbsX = replicate_statistical_bins.IntegralT_SumC_SumV_Ln2AbsX,
           IntegralT_SumC_SumV_Ln3AbsX = replicate_statistical_bins.IntegralT_SumC_SumV_Ln3AbsX,
           IntegralT_SumC_SumV_Ln4AbsX = replicate_statistical_bins.IntegralT_SumC_SumV_Ln4AbsX,
           IntegralT_SumC_SumV_TXIsNonZero = replicate_statistical_bins.IntegralT_SumC_SumV_TXIsNonZero,
           IntegralT_SumC_SumV_T2XIsNonZero = replicate_statistical_bins.IntegralT_SumC_SumV_T2XIsNonZero,
           IntegralT_SumC_SumV_TLnAbsX = replicate_statistical_bins.IntegralT_SumC_SumV_TLnAbsX,
           MinT_MinC_MinV_X = replicate_statistical_bins.MinT_MinC_MinV_X,
           MaxT_MaxC_MaxV_X = replicate_statistical_bins.MaxT_MaxC_MaxV_X,
           MinT_MinC_SumV_X = replicate_statistical_bins.MinT_MinC_SumV_X,
           MaxT_MaxC_SumV_X = replicate_statistical_bins.MaxT_MaxC_SumV_X,
           MinT_SumC_SumV_X = replicate_statistical_bins.MinT_SumC_SumV_X,
           MaxT_SumC_SumV_X = replicate_statistical_bins.MaxT_SumC_SumV_X,
           OriginSequence = replicate_statistical_bins.OriginSequence
     WHERE t.SiteID = replicate_statistical_bins.SiteID AND t.AnalysisID = replicate_statistical_bins.AnalysisID
       AND t.PropertyID = replicate_statistical_bins.PropertyID
       AND t.OriginServerID = replicate_statistical_bins.OriginServerID
       AND t.StartTime = replicate_statistical_bins.StartTime AND t.Duration = replicate_statistical_bins.Duration;
    IF FOUND THEN
        RETURN 1;
    END IF;
    -- The source folded its finer bins of this stretch into this one.
    DELETE FROM STATISTICAL_BINS t
     WHERE t.SiteID = replicate_statistical_bins.SiteID AND t.AnalysisID = replicate_statistical_bins.AnalysisID
       AND t.PropertyID = replicate_statistical_bins.PropertyID
       AND t.OriginServerID = replicate_statistical_bins.OriginServerID
       AND t.StartTime >= replicate_statistical_bins.StartTime
       AND t.StartTime < replicate_statistical_bins.StartTime + replicate_statistical_bins.Duration;
    INSERT INTO STATISTICAL_BINS (SiteID, AnalysisID, PropertyID, StartTime, Duration, IntegralT_SumC_SampleRate, IntegralT_SumC_1, IntegralT_SumC_T, IntegralT_SumC_T2, IntegralT_SumC_SampleInterval, IntegralT_SumC_Success, IntegralT_SumC_SumV_1, IntegralT_SumC_SumV_X, IntegralT_SumC_SumV_X2, IntegralT_SumC_SumV_X3, IntegralT_SumC_SumV_X4, IntegralT_SumC_SumV_T, IntegralT_SumC_SumV_T2, IntegralT_SumC_SumV_TX, IntegralT_SumC_SumV_XIsNonZero, IntegralT_SumC_SumV_LnAbsX, IntegralT_SumC_SumV_Ln2AbsX, IntegralT_SumC_SumV_Ln3AbsX, IntegralT_SumC_SumV_Ln4AbsX, IntegralT_SumC_SumV_TXIsNonZero, IntegralT_SumC_SumV_T2XIsNonZero, IntegralT_SumC_SumV_TLnAbsX, MinT_MinC_MinV_X, MaxT_MaxC_MaxV_X, MinT_MinC_SumV_X, MaxT_MaxC_SumV_X, MinT_SumC_SumV_X, MaxT_SumC_SumV_X, OriginServerID, OriginSequence)
    VALUES (replicate_statistical_bins.SiteID, replicate_statistical_bins.AnalysisID, replicate_statistical_bins.PropertyID,
            replicate_statistical_bins.StartTime, replicate_statistical_bins.Duration, replicate_statistical_bins.IntegralT_SumC_SampleRate, replicate_statistical_bins.IntegralT_SumC_1, replicate_statistical_bins.IntegralT_SumC_T, replicate_statistical_bins.IntegralT_SumC_T2, replicate_statistical_bins.IntegralT_SumC_SampleInterval, replicate_statistical_bins.IntegralT_SumC_Success, replicate_statistical_bins.IntegralT_SumC_SumV_1, replicate_statistical_bins.IntegralT_SumC_SumV_X, replicate_statistical_bins.IntegralT_SumC_SumV_X2, replicate_statistical_bins.IntegralT_SumC_SumV_X3, replicate_statistical_bins.IntegralT_SumC_SumV_X4, replicate_statistical_bins.IntegralT_SumC_SumV_T, replicate_statistical_bins.IntegralT_SumC_SumV_T2, replicate_statistical_bins.IntegralT_SumC_SumV_TX, replicate_statistical_bins.IntegralT_SumC_SumV_XIsNonZero, replicate_statistical_bins.IntegralT_SumC_SumV_LnAbsX, replicate_statistical_bins.IntegralT_SumC_SumV_Ln2AbsX, replicate_statistical_bins.IntegralT_SumC_SumV_Ln3AbsX, replicate_statistical_bins.IntegralT_SumC_SumV_Ln4AbsX, replicate_statistical_bins.IntegralT_SumC_SumV_TXIsNonZero, replicate_statistical_bins.IntegralT_SumC_SumV_T2XIsNonZero, replicate_statistical_bins.IntegralT_SumC_SumV_TLnAbsX, replicate_statistical_bins.MinT_MinC_MinV_X, replicate_statistical_bins.MaxT_MaxC_MaxV_X, replicate_statistical_bins.MinT_MinC_SumV_X, replicate_statistical_bins.MaxT_MaxC_SumV_X, replicate_statistical_bins.MinT_SumC_SumV_X, replicate_statistical_bins.MaxT_SumC_SumV_X,
            replicate_statistical_bins.OriginServerID, replicate_statistical_bins.OriginSequence);
    RETURN 1;
END
$$
