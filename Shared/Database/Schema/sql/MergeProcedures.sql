-- Replication merge procedures: each applies one row pulled from another
-- server and returns 1 when it was applied, 0 when the local row was kept.
-- The incoming origin columns are stored with the row, so it never travels
-- back to where it was made.

-- object: replicate_computers
{verb} FUNCTION replicate_computers(ComputerID integer, IsDeleted smallint, LastReportTime timestamp, IsRelay smallint, ReportNumber bigint, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE COMPUTERS t SET IsDeleted = replicate_computers.IsDeleted,
           LastReportTime = replicate_computers.LastReportTime,
           IsRelay = replicate_computers.IsRelay,
           ReportNumber = replicate_computers.ReportNumber,
           OriginServerID = replicate_computers.OriginServerID,
           OriginSequence = replicate_computers.OriginSequence
     WHERE t.ComputerID = replicate_computers.ComputerID
       AND (t.ReportNumber < replicate_computers.ReportNumber OR (t.ReportNumber = replicate_computers.ReportNumber AND replicate_computers.IsDeleted = 1 AND t.IsDeleted = 0));
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM COMPUTERS t WHERE t.ComputerID = replicate_computers.ComputerID) THEN
        RETURN 0;
    END IF;
    INSERT INTO COMPUTERS (ComputerID, IsDeleted, LastReportTime, IsRelay, ReportNumber, OriginServerID, OriginSequence)
    VALUES (replicate_computers.ComputerID, replicate_computers.IsDeleted, replicate_computers.LastReportTime, replicate_computers.IsRelay, replicate_computers.ReportNumber, replicate_computers.OriginServerID, replicate_computers.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_actionresults
{verb} FUNCTION replicate_actionresults(ComputerID integer, ActionID integer, StartTime timestamp, EndTime timestamp, TryCount smallint, RetryCount smallint, LineNumber smallint, State smallint, ReportNumber bigint, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE ACTIONRESULTS t SET StartTime = replicate_actionresults.StartTime,
           EndTime = replicate_actionresults.EndTime,
           TryCount = replicate_actionresults.TryCount,
           RetryCount = replicate_actionresults.RetryCount,
           LineNumber = replicate_actionresults.LineNumber,
           State = replicate_actionresults.State,
           ReportNumber = replicate_actionresults.ReportNumber,
           OriginServerID = replicate_actionresults.OriginServerID,
           OriginSequence = replicate_actionresults.OriginSequence
     WHERE t.ComputerID = replicate_actionresults.ComputerID AND t.ActionID = replicate_actionresults.ActionID
       AND t.ReportNumber < replicate_actionresults.ReportNumber;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM ACTIONRESULTS t WHERE t.ComputerID = replicate_actionresults.ComputerID AND t.ActionID = replicate_actionresults.ActionID) THEN
        RETURN 0;
    END IF;
    INSERT INTO ACTIONRESULTS (ComputerID, ActionID, StartTime, EndTime, TryCount, RetryCount, LineNumber, State, ReportNumber, OriginServerID, OriginSequence)
    VALUES (replicate_actionresults.ComputerID, replicate_actionresults.ActionID, replicate_actionresults.StartTime, replicate_actionresults.EndTime, replicate_actionresults.TryCount, replicate_actionresults.RetryCount, replicate_actionresults.LineNumber, replicate_actionresults.State, replicate_actionresults.ReportNumber, replicate_actionresults.OriginServerID, replicate_actionresults.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_patchelresults
{verb} FUNCTION replicate_patchelresults(SiteID integer, PatchelID integer, ComputerID integer, IsRelevant smallint, FirstBecameRelevant timestamp, LastBecameRelevant timestamp, LastBecameNonRelevant timestamp, ReportNumber bigint, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE PATCHELRESULTS t SET IsRelevant = replicate_patchelresults.IsRelevant,
           FirstBecameRelevant = replicate_patchelresults.FirstBecameRelevant,
           LastBecameRelevant = replicate_patchelresults.LastBecameRelevant,
           LastBecameNonRelevant = replicate_patchelresults.LastBecameNonRelevant,
           ReportNumber = replicate_patchelresults.ReportNumber,
           OriginServerID = replicate_patchelresults.OriginServerID,
           OriginSequence = replicate_patchelresults.OriginSequence
     WHERE t.SiteID = replicate_patchelresults.SiteID AND t.ID = replicate_patchelresults.PatchelID AND t.ComputerID = replicate_patchelresults.ComputerID
       AND t.ReportNumber < replicate_patchelresults.ReportNumber;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM PATCHELRESULTS t WHERE t.SiteID = replicate_patchelresults.SiteID AND t.ID = replicate_patchelresults.PatchelID AND t.ComputerID = replicate_patchelresults.ComputerID) THEN
        RETURN 0;
    END IF;
    INSERT INTO PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, LastBecameRelevant, LastBecameNonRelevant, ReportNumber, OriginServerID, OriginSequence)
    VALUES (replicate_patchelresults.SiteID, replicate_patchelresults.PatchelID, replicate_patchelresults.ComputerID, replicate_patchelresults.IsRelevant, replicate_patchelresults.FirstBecameRelevant, replicate_patchelresults.LastBecameRelevant, replicate_patchelresults.LastBecameNonRelevant, replicate_patchelresults.ReportNumber, replicate_patchelresults.OriginServerID, replicate_patchelresults.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_questionresults
{verb} FUNCTION replicate_questionresults(SiteID integer, AnalysisID integer, PropertyID integer, ComputerID integer, IsFailure smallint, IsPlural smallint, ResultsCount integer, ResultsText varchar, ReportNumber bigint, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE QUESTIONRESULTS t SET IsFailure = replicate_questionresults.IsFailure,
           IsPlural = replicate_questionresults.IsPlural,
           ResultsCount = replicate_questionresults.ResultsCount,
           ResultsText = replicate_questionresults.ResultsText,
           ReportNumber = replicate_questionresults.ReportNumber,
           OriginServerID = replicate_questionresults.OriginServerID,
           OriginSequence = replicate_questionresults.OriginSequence
     WHERE t.SiteID = replicate_questionresults.SiteID AND t.AnalysisID = replicate_questionresults.AnalysisID AND t.PropertyID = replicate_questionresults.PropertyID AND t.ComputerID = replicate_questionresults.ComputerID
       AND t.ReportNumber < replicate_questionresults.ReportNumber;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM QUESTIONRESULTS t WHERE t.SiteID = replicate_questionresults.SiteID AND t.AnalysisID = replicate_questionresults.AnalysisID AND t.PropertyID = replicate_questionresults.PropertyID AND t.ComputerID = replicate_questionresults.ComputerID) THEN
        RETURN 0;
    END IF;
    INSERT INTO QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, ResultsCount, ResultsText, ReportNumber, OriginServerID, OriginSequence)
    VALUES (replicate_questionresults.SiteID, replicate_questionresults.AnalysisID, replicate_questionresults.PropertyID, replicate_questionresults.ComputerID, replicate_questionresults.IsFailure, replicate_questionresults.IsPlural, replicate_questionresults.ResultsCount, replicate_questionresults.ResultsText, replicate_questionresults.ReportNumber, replicate_questionresults.OriginServerID, replicate_questionresults.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_statistical_samples
{verb} FUNCTION replicate_statistical_samples(SiteID integer, AnalysisID integer, PropertyID integer, ComputerID integer, SampleTime double precision, Success double precision, SumV_1 double precision, SumV_X double precision, SumV_X2 double precision, SumV_X3 double precision, SumV_X4 double precision, SumV_XIsNonZero double precision, SumV_LnAbsX double precision, SumV_Ln2AbsX double precision, SumV_Ln3AbsX double precision, SumV_Ln4AbsX double precision, MinV_X double precision, MaxV_X double precision, Min_5min_SumV_X double precision, Max_5min_SumV_X double precision, Min_1hr_SumV_X double precision, Max_1hr_SumV_X double precision, Min_1day_SumV_X double precision, Max_1day_SumV_X double precision, ReportNumber bigint, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE STATISTICAL_SAMPLES t SET Time = replicate_statistical_samples.SampleTime,
           Success = replicate_statistical_samples.Success,
           SumV_1 = replicate_statistical_samples.SumV_1,
           SumV_X = replicate_statistical_samples.SumV_X,
           SumV_X2 = replicate_statistical_samples.SumV_X2,
           SumV_X3 = replicate_statistical_samples.SumV_X3,
           SumV_X4 = replicate_statistical_samples.SumV_X4,
           SumV_XIsNonZero = replicate_statistical_samples.SumV_XIsNonZero,
           SumV_LnAbsX = replicate_statistical_samples.SumV_LnAbsX,
           SumV_Ln2AbsX = replicate_statistical_samples.SumV_Ln2AbsX,
           SumV_Ln3AbsX = replicate_statistical_samples.SumV_Ln3AbsX,
           SumV_Ln4AbsX = replicate_statistical_samples.SumV_Ln4AbsX,
           MinV_X = replicate_statistical_samples.MinV_X,
           MaxV_X = replicate_statistical_samples.MaxV_X,
           Min_5min_SumV_X = replicate_statistical_samples.Min_5min_SumV_X,
           Max_5min_SumV_X = replicate_statistical_samples.Max_5min_SumV_X,
           Min_1hr_SumV_X = replicate_statistical_samples.Min_1hr_SumV_X,
           Max_1hr_SumV_X = replicate_statistical_samples.Max_1hr_SumV_X,
           Min_1day_SumV_X = replicate_statistical_samples.Min_1day_SumV_X,
           Max_1day_SumV_X = replicate_statistical_samples.Max_1day_SumV_X,
           ReportNumber = replicate_statistical_samples.ReportNumber,
           OriginServerID = replicate_statistical_samples.OriginServerID,
           OriginSequence = replicate_statistical_samples.OriginSequence
     WHERE t.SiteID = replicate_statistical_samples.SiteID AND t.AnalysisID = replicate_statistical_samples.AnalysisID AND t.PropertyID = replicate_statistical_samples.PropertyID AND t.ComputerID = replicate_statistical_samples.ComputerID
       AND t.ReportNumber < replicate_statistical_samples.ReportNumber;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM STATISTICAL_SAMPLES t WHERE t.SiteID = replicate_statistical_samples.SiteID AND t.AnalysisID = replicate_statistical_samples.AnalysisID AND t.PropertyID = replicate_statistical_samples.PropertyID AND t.ComputerID = replicate_statistical_samples.ComputerID) THEN
        RETURN 0;
    END IF;
    INSERT INTO STATISTICAL_SAMPLES (SiteID, AnalysisID, PropertyID, ComputerID, Time, Success, SumV_1, SumV_X, SumV_X2, SumV_X3, SumV_X4, SumV_XIsNonZero, SumV_LnAbsX, SumV_Ln2AbsX, SumV_Ln3AbsX, SumV_Ln4AbsX, MinV_X, MaxV_X, Min_5min_SumV_X, Max_5min_SumV_X, Min_1hr_SumV_X, Max_1hr_SumV_X, Min_1day_SumV_X, Max_1day_SumV_X, ReportNumber, OriginServerID, OriginSequence)
    VALUES (replicate_statistical_samples.SiteID, replicate_statistical_samples.AnalysisID, replicate_statistical_samples.PropertyID, replicate_statistical_samples.ComputerID, replicate_statistical_samples.SampleTime, replicate_statistical_samples.Success, replicate_statistical_samples.SumV_1, replicate_statistical_samples.SumV_X, replicate_statistical_samples.SumV_X2, replicate_statistical_samples.SumV_X3, replicate_statistical_samples.SumV_X4, replicate_statistical_samples.SumV_XIsNonZero, replicate_statistical_samples.SumV_LnAbsX, replicate_statistical_samples.SumV_Ln2AbsX, replicate_statistical_samples.SumV_Ln3AbsX, replicate_statistical_samples.SumV_Ln4AbsX, replicate_statistical_samples.MinV_X, replicate_statistical_samples.MaxV_X, replicate_statistical_samples.Min_5min_SumV_X, replicate_statistical_samples.Max_5min_SumV_X, replicate_statistical_samples.Min_1hr_SumV_X, replicate_statistical_samples.Max_1hr_SumV_X, replicate_statistical_samples.Min_1day_SumV_X, replicate_statistical_samples.Max_1day_SumV_X, replicate_statistical_samples.ReportNumber, replicate_statistical_samples.OriginServerID, replicate_statistical_samples.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_action_flags
{verb} FUNCTION replicate_action_flags(ActionID integer, IsDeleted smallint, ManyVersion bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE ACTION_FLAGS t SET IsDeleted = replicate_action_flags.IsDeleted,
           ManyVersion = replicate_action_flags.ManyVersion,
           OriginServerID = replicate_action_flags.OriginServerID,
           OriginSequence = replicate_action_flags.OriginSequence
     WHERE t.ActionID = replicate_action_flags.ActionID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_action_flags.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM ACTION_FLAGS t WHERE t.ActionID = replicate_action_flags.ActionID) THEN
        RETURN 0;
    END IF;
    INSERT INTO ACTION_FLAGS (ActionID, IsDeleted, ManyVersion, OriginServerID, OriginSequence)
    VALUES (replicate_action_flags.ActionID, replicate_action_flags.IsDeleted, replicate_action_flags.ManyVersion, replicate_action_flags.OriginServerID, replicate_action_flags.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_patchel_visibility
{verb} FUNCTION replicate_patchel_visibility(SiteID integer, PatchelID integer, IsVisible smallint, ManyVersion bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE PATCHEL_VISIBILITY t SET IsVisible = replicate_patchel_visibility.IsVisible,
           ManyVersion = replicate_patchel_visibility.ManyVersion,
           OriginServerID = replicate_patchel_visibility.OriginServerID,
           OriginSequence = replicate_patchel_visibility.OriginSequence
     WHERE t.SiteID = replicate_patchel_visibility.SiteID AND t.PatchelID = replicate_patchel_visibility.PatchelID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_patchel_visibility.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM PATCHEL_VISIBILITY t WHERE t.SiteID = replicate_patchel_visibility.SiteID AND t.PatchelID = replicate_patchel_visibility.PatchelID) THEN
        RETURN 0;
    END IF;
    INSERT INTO PATCHEL_VISIBILITY (SiteID, PatchelID, IsVisible, ManyVersion, OriginServerID, OriginSequence)
    VALUES (replicate_patchel_visibility.SiteID, replicate_patchel_visibility.PatchelID, replicate_patchel_visibility.IsVisible, replicate_patchel_visibility.ManyVersion, replicate_patchel_visibility.OriginServerID, replicate_patchel_visibility.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_user_patchel_visibility
{verb} FUNCTION replicate_user_patchel_visibility(Username varchar, SiteID integer, PatchelID integer, IsVisible smallint, ManyVersion bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE USER_PATCHEL_VISIBILITY t SET IsVisible = replicate_user_patchel_visibility.IsVisible,
           ManyVersion = replicate_user_patchel_visibility.ManyVersion,
           OriginServerID = replicate_user_patchel_visibility.OriginServerID,
           OriginSequence = replicate_user_patchel_visibility.OriginSequence
     WHERE t.Username = replicate_user_patchel_visibility.Username::citext AND t.SiteID = replicate_user_patchel_visibility.SiteID AND t.PatchelID = replicate_user_patchel_visibility.PatchelID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_user_patchel_visibility.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM USER_PATCHEL_VISIBILITY t WHERE t.Username = replicate_user_patchel_visibility.Username::citext AND t.SiteID = replicate_user_patchel_visibility.SiteID AND t.PatchelID = replicate_user_patchel_visibility.PatchelID) THEN
        RETURN 0;
    END IF;
    INSERT INTO USER_PATCHEL_VISIBILITY (Username, SiteID, PatchelID, IsVisible, ManyVersion, OriginServerID, OriginSequence)
    VALUES (replicate_user_patchel_visibility.Username, replicate_user_patchel_visibility.SiteID, replicate_user_patchel_visibility.PatchelID, replicate_user_patchel_visibility.IsVisible, replicate_user_patchel_visibility.ManyVersion, replicate_user_patchel_visibility.OriginServerID, replicate_user_patchel_visibility.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_unmanagedasset_sources
{verb} FUNCTION replicate_unmanagedasset_sources(SourceID integer, SourceName varchar, ManyVersion bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE UNMANAGEDASSET_SOURCES t SET SourceName = replicate_unmanagedasset_sources.SourceName,
           ManyVersion = replicate_unmanagedasset_sources.ManyVersion,
           OriginServerID = replicate_unmanagedasset_sources.OriginServerID,
           OriginSequence = replicate_unmanagedasset_sources.OriginSequence
     WHERE t.SourceID = replicate_unmanagedasset_sources.SourceID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_unmanagedasset_sources.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM UNMANAGEDASSET_SOURCES t WHERE t.SourceID = replicate_unmanagedasset_sources.SourceID) THEN
        RETURN 0;
    END IF;
    INSERT INTO UNMANAGEDASSET_SOURCES (SourceID, SourceName, ManyVersion, OriginServerID, OriginSequence)
    VALUES (replicate_unmanagedasset_sources.SourceID, replicate_unmanagedasset_sources.SourceName, replicate_unmanagedasset_sources.ManyVersion, replicate_unmanagedasset_sources.OriginServerID, replicate_unmanagedasset_sources.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_unmanagedasset_fields_types
{verb} FUNCTION replicate_unmanagedasset_fields_types(FieldID integer, FieldName varchar, IsFilterable smallint, IsEditable smallint, ManyVersion bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE UNMANAGEDASSET_FIELDS_TYPES t SET FieldName = replicate_unmanagedasset_fields_types.FieldName,
           IsFilterable = replicate_unmanagedasset_fields_types.IsFilterable,
           IsEditable = replicate_unmanagedasset_fields_types.IsEditable,
           ManyVersion = replicate_unmanagedasset_fields_types.ManyVersion,
           OriginServerID = replicate_unmanagedasset_fields_types.OriginServerID,
           OriginSequence = replicate_unmanagedasset_fields_types.OriginSequence
     WHERE t.FieldID = replicate_unmanagedasset_fields_types.FieldID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_unmanagedasset_fields_types.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM UNMANAGEDASSET_FIELDS_TYPES t WHERE t.FieldID = replicate_unmanagedasset_fields_types.FieldID) THEN
        RETURN 0;
    END IF;
    INSERT INTO UNMANAGEDASSET_FIELDS_TYPES (FieldID, FieldName, IsFilterable, IsEditable, ManyVersion, OriginServerID, OriginSequence)
    VALUES (replicate_unmanagedasset_fields_types.FieldID, replicate_unmanagedasset_fields_types.FieldName, replicate_unmanagedasset_fields_types.IsFilterable, replicate_unmanagedasset_fields_types.IsEditable, replicate_unmanagedasset_fields_types.ManyVersion, replicate_unmanagedasset_fields_types.OriginServerID, replicate_unmanagedasset_fields_types.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_unmanagedasset_assets
{verb} FUNCTION replicate_unmanagedasset_assets(AssetID integer, SourceID integer, ClientInstalled smallint, IsDeleted smallint, ManyVersion bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE UNMANAGEDASSET_ASSETS t SET SourceID = replicate_unmanagedasset_assets.SourceID,
           ClientInstalled = replicate_unmanagedasset_assets.ClientInstalled,
           IsDeleted = replicate_unmanagedasset_assets.IsDeleted,
           ManyVersion = replicate_unmanagedasset_assets.ManyVersion,
           OriginServerID = replicate_unmanagedasset_assets.OriginServerID,
           OriginSequence = replicate_unmanagedasset_assets.OriginSequence
     WHERE t.AssetID = replicate_unmanagedasset_assets.AssetID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_unmanagedasset_assets.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM UNMANAGEDASSET_ASSETS t WHERE t.AssetID = replicate_unmanagedasset_assets.AssetID) THEN
        RETURN 0;
    END IF;
    INSERT INTO UNMANAGEDASSET_ASSETS (AssetID, SourceID, ClientInstalled, IsDeleted, ManyVersion, OriginServerID, OriginSequence)
    VALUES (replicate_unmanagedasset_assets.AssetID, replicate_unmanagedasset_assets.SourceID, replicate_unmanagedasset_assets.ClientInstalled, replicate_unmanagedasset_assets.IsDeleted, replicate_unmanagedasset_assets.ManyVersion, replicate_unmanagedasset_assets.OriginServerID, replicate_unmanagedasset_assets.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_unmanagedasset_fields
{verb} FUNCTION replicate_unmanagedasset_fields(AssetID integer, FieldID integer, IsDeleted smallint, ManyVersion bytea, FieldContents text, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE UNMANAGEDASSET_FIELDS t SET IsDeleted = replicate_unmanagedasset_fields.IsDeleted,
           ManyVersion = replicate_unmanagedasset_fields.ManyVersion,
           FieldContents = replicate_unmanagedasset_fields.FieldContents,
           OriginServerID = replicate_unmanagedasset_fields.OriginServerID,
           OriginSequence = replicate_unmanagedasset_fields.OriginSequence
     WHERE t.AssetID = replicate_unmanagedasset_fields.AssetID AND t.FieldID = replicate_unmanagedasset_fields.FieldID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_unmanagedasset_fields.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM UNMANAGEDASSET_FIELDS t WHERE t.AssetID = replicate_unmanagedasset_fields.AssetID AND t.FieldID = replicate_unmanagedasset_fields.FieldID) THEN
        RETURN 0;
    END IF;
    INSERT INTO UNMANAGEDASSET_FIELDS (AssetID, FieldID, IsDeleted, ManyVersion, FieldContents, OriginServerID, OriginSequence)
    VALUES (replicate_unmanagedasset_fields.AssetID, replicate_unmanagedasset_fields.FieldID, replicate_unmanagedasset_fields.IsDeleted, replicate_unmanagedasset_fields.ManyVersion, replicate_unmanagedasset_fields.FieldContents, replicate_unmanagedasset_fields.OriginServerID, replicate_unmanagedasset_fields.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_actionpresets
{verb} FUNCTION replicate_actionpresets(PresetID integer, UserName varchar, IsPrivate smallint, IsDeleted smallint, PresetName varchar, ManyVersion bytea, PresetData bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE ACTIONPRESETS t SET UserName = replicate_actionpresets.UserName,
           IsPrivate = replicate_actionpresets.IsPrivate,
           IsDeleted = replicate_actionpresets.IsDeleted,
           PresetName = replicate_actionpresets.PresetName,
           ManyVersion = replicate_actionpresets.ManyVersion,
           PresetData = replicate_actionpresets.PresetData,
           OriginServerID = replicate_actionpresets.OriginServerID,
           OriginSequence = replicate_actionpresets.OriginSequence
     WHERE t.PresetID = replicate_actionpresets.PresetID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_actionpresets.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM ACTIONPRESETS t WHERE t.PresetID = replicate_actionpresets.PresetID) THEN
        RETURN 0;
    END IF;
    INSERT INTO ACTIONPRESETS (PresetID, UserName, IsPrivate, IsDeleted, PresetName, ManyVersion, PresetData, OriginServerID, OriginSequence)
    VALUES (replicate_actionpresets.PresetID, replicate_actionpresets.UserName, replicate_actionpresets.IsPrivate, replicate_actionpresets.IsDeleted, replicate_actionpresets.PresetName, replicate_actionpresets.ManyVersion, replicate_actionpresets.PresetData, replicate_actionpresets.OriginServerID, replicate_actionpresets.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_namedfilters
{verb} FUNCTION replicate_namedfilters(FilterID integer, UserName varchar, IsPrivate smallint, IsDeleted smallint, FilterName varchar, ManyVersion bytea, FilterData bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE NAMEDFILTERS t SET UserName = replicate_namedfilters.UserName,
           IsPrivate = replicate_namedfilters.IsPrivate,
           IsDeleted = replicate_namedfilters.IsDeleted,
           FilterName = replicate_namedfilters.FilterName,
           ManyVersion = replicate_namedfilters.ManyVersion,
           FilterData = replicate_namedfilters.FilterData,
           OriginServerID = replicate_namedfilters.OriginServerID,
           OriginSequence = replicate_namedfilters.OriginSequence
     WHERE t.FilterID = replicate_namedfilters.FilterID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_namedfilters.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM NAMEDFILTERS t WHERE t.FilterID = replicate_namedfilters.FilterID) THEN
        RETURN 0;
    END IF;
    INSERT INTO NAMEDFILTERS (FilterID, UserName, IsPrivate, IsDeleted, FilterName, ManyVersion, FilterData, OriginServerID, OriginSequence)
    VALUES (replicate_namedfilters.FilterID, replicate_namedfilters.UserName, replicate_namedfilters.IsPrivate, replicate_namedfilters.IsDeleted, replicate_namedfilters.FilterName, replicate_namedfilters.ManyVersion, replicate_namedfilters.FilterData, replicate_namedfilters.OriginServerID, replicate_namedfilters.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_visualizationpresets
{verb} FUNCTION replicate_visualizationpresets(PresetID integer, UserName varchar, IsPrivate smallint, IsDeleted smallint, PresetName varchar, ManyVersion bytea, PresetData bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE VISUALIZATIONPRESETS t SET UserName = replicate_visualizationpresets.UserName,
           IsPrivate = replicate_visualizationpresets.IsPrivate,
           IsDeleted = replicate_visualizationpresets.IsDeleted,
           PresetName = replicate_visualizationpresets.PresetName,
           ManyVersion = replicate_visualizationpresets.ManyVersion,
           PresetData = replicate_visualizationpresets.PresetData,
           OriginServerID = replicate_visualizationpresets.OriginServerID,
           OriginSequence = replicate_visualizationpresets.OriginSequence
     WHERE t.PresetID = replicate_visualizationpresets.PresetID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_visualizationpresets.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM VISUALIZATIONPRESETS t WHERE t.PresetID = replicate_visualizationpresets.PresetID) THEN
        RETURN 0;
    END IF;
    INSERT INTO VISUALIZATIONPRESETS (PresetID, UserName, IsPrivate, IsDeleted, PresetName, ManyVersion, PresetData, OriginServerID, OriginSequence)
    VALUES (replicate_visualizationpresets.PresetID, replicate_visualizationpresets.UserName, replicate_visualizationpresets.IsPrivate, replicate_visualizationpresets.IsDeleted, replicate_visualizationpresets.PresetName, replicate_visualizationpresets.ManyVersion, replicate_visualizationpresets.PresetData, replicate_visualizationpresets.OriginServerID, replicate_visualizationpresets.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_dashboarddata
{verb} FUNCTION replicate_dashboarddata(DashboardID varchar, UserName varchar, IsPrivate smallint, Name varchar, IsDeleted smallint, ManyVersion bytea, Value bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE DASHBOARDDATA t SET IsDeleted = replicate_dashboarddata.IsDeleted,
           ManyVersion = replicate_dashboarddata.ManyVersion,
           Value = replicate_dashboarddata.Value,
           OriginServerID = replicate_dashboarddata.OriginServerID,
           OriginSequence = replicate_dashboarddata.OriginSequence
     WHERE t.DashboardID = replicate_dashboarddata.DashboardID::citext AND t.Name = replicate_dashboarddata.Name::citext AND t.UserName = replicate_dashboarddata.UserName::citext AND t.IsPrivate = replicate_dashboarddata.IsPrivate
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_dashboarddata.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM DASHBOARDDATA t WHERE t.DashboardID = replicate_dashboarddata.DashboardID::citext AND t.Name = replicate_dashboarddata.Name::citext AND t.UserName = replicate_dashboarddata.UserName::citext AND t.IsPrivate = replicate_dashboarddata.IsPrivate) THEN
        RETURN 0;
    END IF;
    INSERT INTO DASHBOARDDATA (DashboardID, UserName, IsPrivate, Name, IsDeleted, ManyVersion, Value, OriginServerID, OriginSequence)
    VALUES (replicate_dashboarddata.DashboardID, replicate_dashboarddata.UserName, replicate_dashboarddata.IsPrivate, replicate_dashboarddata.Name, replicate_dashboarddata.IsDeleted, replicate_dashboarddata.ManyVersion, replicate_dashboarddata.Value, replicate_dashboarddata.OriginServerID, replicate_dashboarddata.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_adminfields
{verb} FUNCTION replicate_adminfields(FieldName varchar, ManyVersion bytea, FieldContents text, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE ADMINFIELDS t SET ManyVersion = replicate_adminfields.ManyVersion,
           FieldContents = replicate_adminfields.FieldContents,
           OriginServerID = replicate_adminfields.OriginServerID,
           OriginSequence = replicate_adminfields.OriginSequence
     WHERE t.FieldName = replicate_adminfields.FieldName::citext
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_adminfields.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM ADMINFIELDS t WHERE t.FieldName = replicate_adminfields.FieldName::citext) THEN
        RETURN 0;
    END IF;
    INSERT INTO ADMINFIELDS (FieldName, ManyVersion, FieldContents, OriginServerID, OriginSequence)
    VALUES (replicate_adminfields.FieldName, replicate_adminfields.ManyVersion, replicate_adminfields.FieldContents, replicate_adminfields.OriginServerID, replicate_adminfields.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_sitenamemap
{verb} FUNCTION replicate_sitenamemap(SiteID integer, SiteURL varchar, UndecoratedSitename varchar, ModificationTime timestamp, IsDeleted smallint, ManyVersion bytea, Masthead text, SubscribeSMIME text, UnsubscribeSMIME text, SubscriptionGroup bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE SITENAMEMAP t SET UndecoratedSitename = replicate_sitenamemap.UndecoratedSitename,
           ModificationTime = replicate_sitenamemap.ModificationTime,
           IsDeleted = replicate_sitenamemap.IsDeleted,
           ManyVersion = replicate_sitenamemap.ManyVersion,
           Masthead = replicate_sitenamemap.Masthead,
           SubscribeSMIME = replicate_sitenamemap.SubscribeSMIME,
           UnsubscribeSMIME = replicate_sitenamemap.UnsubscribeSMIME,
           SubscriptionGroup = replicate_sitenamemap.SubscriptionGroup,
           OriginServerID = replicate_sitenamemap.OriginServerID,
           OriginSequence = replicate_sitenamemap.OriginSequence
     WHERE t.SiteID = replicate_sitenamemap.SiteID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_sitenamemap.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM SITENAMEMAP t WHERE t.SiteID = replicate_sitenamemap.SiteID) THEN
        RETURN 0;
    END IF;
    INSERT INTO SITENAMEMAP (SiteID, SiteURL, UndecoratedSitename, ModificationTime, IsDeleted, ManyVersion, Masthead, SubscribeSMIME, UnsubscribeSMIME, SubscriptionGroup, OriginServerID, OriginSequence, Sitename)
    VALUES (replicate_sitenamemap.SiteID, replicate_sitenamemap.SiteURL, replicate_sitenamemap.UndecoratedSitename, replicate_sitenamemap.ModificationTime, replicate_sitenamemap.IsDeleted, replicate_sitenamemap.ManyVersion, replicate_sitenamemap.Masthead, replicate_sitenamemap.SubscribeSMIME, replicate_sitenamemap.UnsubscribeSMIME, replicate_sitenamemap.SubscriptionGroup, replicate_sitenamemap.OriginServerID, replicate_sitenamemap.OriginSequence, CASE WHEN replicate_sitenamemap.UndecoratedSitename::citext = 'ActionSite' THEN 'ActionSite' ELSE replicate_sitenamemap.UndecoratedSitename || '__0' END);
    RETURN 1;
END
$$

-- object: replicate_replication_servers
{verb} FUNCTION replicate_replication_servers(ServerID smallint, DNS varchar, URL varchar, IntervalSeconds integer, IsDeleted smallint, ManyVersion bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE REPLICATION_SERVERS t SET DNS = replicate_replication_servers.DNS,
           URL = replicate_replication_servers.URL,
           IntervalSeconds = replicate_replication_servers.IntervalSeconds,
           IsDeleted = replicate_replication_servers.IsDeleted,
           ManyVersion = replicate_replication_servers.ManyVersion,
           OriginServerID = replicate_replication_servers.OriginServerID,
           OriginSequence = replicate_replication_servers.OriginSequence
     WHERE t.ServerID = replicate_replication_servers.ServerID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_replication_servers.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM REPLICATION_SERVERS t WHERE t.ServerID = replicate_replication_servers.ServerID) THEN
        RETURN 0;
    END IF;
    INSERT INTO REPLICATION_SERVERS (ServerID, DNS, URL, IntervalSeconds, IsDeleted, ManyVersion, OriginServerID, OriginSequence)
    VALUES (replicate_replication_servers.ServerID, replicate_replication_servers.DNS, replicate_replication_servers.URL, replicate_replication_servers.IntervalSeconds, replicate_replication_servers.IsDeleted, replicate_replication_servers.ManyVersion, replicate_replication_servers.OriginServerID, replicate_replication_servers.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_replication_edge_weights
{verb} FUNCTION replicate_replication_edge_weights(SrcServerID smallint, DstServerID smallint, EdgeWeight integer, ManyVersion bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE REPLICATION_EDGE_WEIGHTS t SET EdgeWeight = replicate_replication_edge_weights.EdgeWeight,
           ManyVersion = replicate_replication_edge_weights.ManyVersion,
           OriginServerID = replicate_replication_edge_weights.OriginServerID,
           OriginSequence = replicate_replication_edge_weights.OriginSequence
     WHERE t.SrcServerID = replicate_replication_edge_weights.SrcServerID AND t.DstServerID = replicate_replication_edge_weights.DstServerID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_replication_edge_weights.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM REPLICATION_EDGE_WEIGHTS t WHERE t.SrcServerID = replicate_replication_edge_weights.SrcServerID AND t.DstServerID = replicate_replication_edge_weights.DstServerID) THEN
        RETURN 0;
    END IF;
    INSERT INTO REPLICATION_EDGE_WEIGHTS (SrcServerID, DstServerID, EdgeWeight, ManyVersion, OriginServerID, OriginSequence)
    VALUES (replicate_replication_edge_weights.SrcServerID, replicate_replication_edge_weights.DstServerID, replicate_replication_edge_weights.EdgeWeight, replicate_replication_edge_weights.ManyVersion, replicate_replication_edge_weights.OriginServerID, replicate_replication_edge_weights.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_replication_edge_connectivity
{verb} FUNCTION replicate_replication_edge_connectivity(SrcServerID smallint, DstServerID smallint, IsConnected smallint, ManyVersion bytea, LastReplicationTime timestamp, LastError text, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE REPLICATION_EDGE_CONNECTIVITY t SET IsConnected = replicate_replication_edge_connectivity.IsConnected,
           ManyVersion = replicate_replication_edge_connectivity.ManyVersion,
           LastReplicationTime = replicate_replication_edge_connectivity.LastReplicationTime,
           LastError = replicate_replication_edge_connectivity.LastError,
           OriginServerID = replicate_replication_edge_connectivity.OriginServerID,
           OriginSequence = replicate_replication_edge_connectivity.OriginSequence
     WHERE t.SrcServerID = replicate_replication_edge_connectivity.SrcServerID AND t.DstServerID = replicate_replication_edge_connectivity.DstServerID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_replication_edge_connectivity.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM REPLICATION_EDGE_CONNECTIVITY t WHERE t.SrcServerID = replicate_replication_edge_connectivity.SrcServerID AND t.DstServerID = replicate_replication_edge_connectivity.DstServerID) THEN
        RETURN 0;
    END IF;
    INSERT INTO REPLICATION_EDGE_CONNECTIVITY (SrcServerID, DstServerID, IsConnected, ManyVersion, LastReplicationTime, LastError, OriginServerID, OriginSequence)
    VALUES (replicate_replication_edge_connectivity.SrcServerID, replicate_replication_edge_connectivity.DstServerID, replicate_replication_edge_connectivity.IsConnected, replicate_replication_edge_connectivity.ManyVersion, replicate_replication_edge_connectivity.LastReplicationTime, replicate_replication_edge_connectivity.LastError, replicate_replication_edge_connectivity.OriginServerID, replicate_replication_edge_connectivity.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_custom_sites
{verb} FUNCTION replicate_custom_sites(Sitename varchar, CreatorUserID integer, CreationDate timestamp, IsGloballyReadable smallint, IsDeleted smallint, ManyVersion bytea, SiteDescription text, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE CUSTOM_SITES t SET CreatorUserID = replicate_custom_sites.CreatorUserID,
           IsGloballyReadable = replicate_custom_sites.IsGloballyReadable,
           IsDeleted = replicate_custom_sites.IsDeleted,
           ManyVersion = replicate_custom_sites.ManyVersion,
           SiteDescription = replicate_custom_sites.SiteDescription,
           OriginServerID = replicate_custom_sites.OriginServerID,
           OriginSequence = replicate_custom_sites.OriginSequence
     WHERE t.Sitename = replicate_custom_sites.Sitename::citext
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_custom_sites.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM CUSTOM_SITES t WHERE t.Sitename = replicate_custom_sites.Sitename::citext) THEN
        RETURN 0;
    END IF;
    INSERT INTO CUSTOM_SITES (Sitename, CreatorUserID, CreationDate, IsGloballyReadable, IsDeleted, ManyVersion, SiteDescription, OriginServerID, OriginSequence)
    VALUES (replicate_custom_sites.Sitename, replicate_custom_sites.CreatorUserID, replicate_custom_sites.CreationDate, replicate_custom_sites.IsGloballyReadable, replicate_custom_sites.IsDeleted, replicate_custom_sites.ManyVersion, replicate_custom_sites.SiteDescription, replicate_custom_sites.OriginServerID, replicate_custom_sites.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_custom_site_readers
{verb} FUNCTION replicate_custom_site_readers(Sitename varchar, UserID integer, IsDeleted smallint, ManyVersion bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE CUSTOM_SITE_READERS t SET IsDeleted = replicate_custom_site_readers.IsDeleted,
           ManyVersion = replicate_custom_site_readers.ManyVersion,
           OriginServerID = replicate_custom_site_readers.OriginServerID,
           OriginSequence = replicate_custom_site_readers.OriginSequence
     WHERE t.Sitename = replicate_custom_site_readers.Sitename::citext AND t.UserID = replicate_custom_site_readers.UserID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_custom_site_readers.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM CUSTOM_SITE_READERS t WHERE t.Sitename = replicate_custom_site_readers.Sitename::citext AND t.UserID = replicate_custom_site_readers.UserID) THEN
        RETURN 0;
    END IF;
    INSERT INTO CUSTOM_SITE_READERS (Sitename, UserID, IsDeleted, ManyVersion, OriginServerID, OriginSequence)
    VALUES (replicate_custom_site_readers.Sitename, replicate_custom_site_readers.UserID, replicate_custom_site_readers.IsDeleted, replicate_custom_site_readers.ManyVersion, replicate_custom_site_readers.OriginServerID, replicate_custom_site_readers.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_custom_site_writers
{verb} FUNCTION replicate_custom_site_writers(Sitename varchar, UserID integer, IsDeleted smallint, ManyVersion bytea, IsOwner smallint, AuthorizingMasterOperatorID integer, AuthorizingOwnerID integer, ServerID smallint, Certificate text, SupportingCerts text, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE CUSTOM_SITE_WRITERS t SET IsDeleted = replicate_custom_site_writers.IsDeleted,
           ManyVersion = replicate_custom_site_writers.ManyVersion,
           AuthorizingMasterOperatorID = replicate_custom_site_writers.AuthorizingMasterOperatorID,
           AuthorizingOwnerID = replicate_custom_site_writers.AuthorizingOwnerID,
           Certificate = replicate_custom_site_writers.Certificate,
           SupportingCerts = replicate_custom_site_writers.SupportingCerts,
           OriginServerID = replicate_custom_site_writers.OriginServerID,
           OriginSequence = replicate_custom_site_writers.OriginSequence
     WHERE t.Sitename = replicate_custom_site_writers.Sitename::citext AND t.UserID = replicate_custom_site_writers.UserID AND t.IsOwner = replicate_custom_site_writers.IsOwner AND t.ServerID = replicate_custom_site_writers.ServerID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_custom_site_writers.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM CUSTOM_SITE_WRITERS t WHERE t.Sitename = replicate_custom_site_writers.Sitename::citext AND t.UserID = replicate_custom_site_writers.UserID AND t.IsOwner = replicate_custom_site_writers.IsOwner AND t.ServerID = replicate_custom_site_writers.ServerID) THEN
        RETURN 0;
    END IF;
    INSERT INTO CUSTOM_SITE_WRITERS (Sitename, UserID, IsDeleted, ManyVersion, IsOwner, AuthorizingMasterOperatorID, AuthorizingOwnerID, ServerID, Certificate, SupportingCerts, OriginServerID, OriginSequence)
    VALUES (replicate_custom_site_writers.Sitename, replicate_custom_site_writers.UserID, replicate_custom_site_writers.IsDeleted, replicate_custom_site_writers.ManyVersion, replicate_custom_site_writers.IsOwner, replicate_custom_site_writers.AuthorizingMasterOperatorID, replicate_custom_site_writers.AuthorizingOwnerID, replicate_custom_site_writers.ServerID, replicate_custom_site_writers.Certificate, replicate_custom_site_writers.SupportingCerts, replicate_custom_site_writers.OriginServerID, replicate_custom_site_writers.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_userinfo
{verb} FUNCTION replicate_userinfo(Username varchar, IsMaster smallint, UserCreationTime timestamp, LastLoginTime timestamp, UserID integer, UnmanagedAssetPrivilege smallint, IsDeleted smallint, ManyVersion bytea, PublisherCertSHA1Hash bytea, SignedEncryptedPassword text, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE USERINFO t SET IsMaster = replicate_userinfo.IsMaster,
           UserCreationTime = replicate_userinfo.UserCreationTime,
           LastLoginTime = replicate_userinfo.LastLoginTime,
           UserID = replicate_userinfo.UserID,
           UnmanagedAssetPrivilege = replicate_userinfo.UnmanagedAssetPrivilege,
           IsDeleted = replicate_userinfo.IsDeleted,
           ManyVersion = replicate_userinfo.ManyVersion,
           PublisherCertSHA1Hash = replicate_userinfo.PublisherCertSHA1Hash,
           SignedEncryptedPassword = replicate_userinfo.SignedEncryptedPassword,
           OriginServerID = replicate_userinfo.OriginServerID,
           OriginSequence = replicate_userinfo.OriginSequence
     WHERE t.Username = replicate_userinfo.Username::citext
       AND fn_ManyVersionLessThanOrEqualTo(t.ManyVersion, replicate_userinfo.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM USERINFO t WHERE t.Username = replicate_userinfo.Username::citext) THEN
        RETURN 0;
    END IF;
    INSERT INTO USERINFO (Username, IsMaster, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, IsDeleted, ManyVersion, PublisherCertSHA1Hash, SignedEncryptedPassword, OriginServerID, OriginSequence)
    VALUES (replicate_userinfo.Username, replicate_userinfo.IsMaster, replicate_userinfo.UserCreationTime, replicate_userinfo.LastLoginTime, replicate_userinfo.UserID, replicate_userinfo.UnmanagedAssetPrivilege, replicate_userinfo.IsDeleted, replicate_userinfo.ManyVersion, replicate_userinfo.PublisherCertSHA1Hash, replicate_userinfo.SignedEncryptedPassword, replicate_userinfo.OriginServerID, replicate_userinfo.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_certificates
{verb} FUNCTION replicate_certificates(SHA1Hash bytea, Subject varchar, Issuer varchar, SerialNumber integer, ManyVersion bytea, Certificate bytea, Revocations bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE CERTIFICATES t SET Revocations = replicate_certificates.Revocations,
           ManyVersion = replicate_certificates.ManyVersion,
           OriginServerID = replicate_certificates.OriginServerID,
           OriginSequence = replicate_certificates.OriginSequence
     WHERE t.SHA1Hash = replicate_certificates.SHA1Hash
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_certificates.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM CERTIFICATES t WHERE t.SHA1Hash = replicate_certificates.SHA1Hash) THEN
        RETURN 0;
    END IF;
    INSERT INTO CERTIFICATES (SHA1Hash, Subject, Issuer, SerialNumber, ManyVersion, Certificate, Revocations, OriginServerID, OriginSequence)
    VALUES (replicate_certificates.SHA1Hash, replicate_certificates.Subject, replicate_certificates.Issuer, replicate_certificates.SerialNumber, replicate_certificates.ManyVersion, replicate_certificates.Certificate, replicate_certificates.Revocations, replicate_certificates.OriginServerID, replicate_certificates.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_external_site_visibility
{verb} FUNCTION replicate_external_site_visibility(SiteID integer, Username varchar, AllOperators smallint, IsVisible smallint, ManyVersion bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE EXTERNAL_SITE_VISIBILITY t SET IsVisible = replicate_external_site_visibility.IsVisible,
           ManyVersion = replicate_external_site_visibility.ManyVersion,
           OriginServerID = replicate_external_site_visibility.OriginServerID,
           OriginSequence = replicate_external_site_visibility.OriginSequence
     WHERE t.SiteID = replicate_external_site_visibility.SiteID AND t.Username = replicate_external_site_visibility.Username::citext AND t.AllOperators = replicate_external_site_visibility.AllOperators
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_external_site_visibility.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM EXTERNAL_SITE_VISIBILITY t WHERE t.SiteID = replicate_external_site_visibility.SiteID AND t.Username = replicate_external_site_visibility.Username::citext AND t.AllOperators = replicate_external_site_visibility.AllOperators) THEN
        RETURN 0;
    END IF;
    INSERT INTO EXTERNAL_SITE_VISIBILITY (SiteID, Username, AllOperators, IsVisible, ManyVersion, OriginServerID, OriginSequence)
    VALUES (replicate_external_site_visibility.SiteID, replicate_external_site_visibility.Username, replicate_external_site_visibility.AllOperators, replicate_external_site_visibility.IsVisible, replicate_external_site_visibility.ManyVersion, replicate_external_site_visibility.OriginServerID, replicate_external_site_visibility.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_replication_graph_view_nodes
{verb} FUNCTION replicate_replication_graph_view_nodes(ServerId char, ManyVersion bytea, NodeData bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE REPLICATION_GRAPH_VIEW_NODES t SET ManyVersion = replicate_replication_graph_view_nodes.ManyVersion,
           NodeData = replicate_replication_graph_view_nodes.NodeData,
           OriginServerID = replicate_replication_graph_view_nodes.OriginServerID,
           OriginSequence = replicate_replication_graph_view_nodes.OriginSequence
     WHERE t.ServerId = replicate_replication_graph_view_nodes.ServerId
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_replication_graph_view_nodes.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM REPLICATION_GRAPH_VIEW_NODES t WHERE t.ServerId = replicate_replication_graph_view_nodes.ServerId) THEN
        RETURN 0;
    END IF;
    INSERT INTO REPLICATION_GRAPH_VIEW_NODES (ServerId, ManyVersion, NodeData, OriginServerID, OriginSequence)
    VALUES (replicate_replication_graph_view_nodes.ServerId, replicate_replication_graph_view_nodes.ManyVersion, replicate_replication_graph_view_nodes.NodeData, replicate_replication_graph_view_nodes.OriginServerID, replicate_replication_graph_view_nodes.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_property_results_exclusions
{verb} FUNCTION replicate_property_results_exclusions(SiteID integer, AnalysisID integer, PropertyID integer, Exclude smallint, ManyVersion bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE PROPERTY_RESULTS_EXCLUSIONS t SET Exclude = replicate_property_results_exclusions.Exclude,
           ManyVersion = replicate_property_results_exclusions.ManyVersion,
           OriginServerID = replicate_property_results_exclusions.OriginServerID,
           OriginSequence = replicate_property_results_exclusions.OriginSequence
     WHERE t.SiteID = replicate_property_results_exclusions.SiteID AND t.AnalysisID = replicate_property_results_exclusions.AnalysisID AND t.PropertyID = replicate_property_results_exclusions.PropertyID
       AND fn_ManyVersionLessThan(t.ManyVersion, replicate_property_results_exclusions.ManyVersion) = 1;
    IF FOUND THEN
        IF replicate_property_results_exclusions.Exclude = 0 THEN
            UPDATE QUESTIONRESULTS q SET SiteID = q.SiteID
             WHERE q.SiteID = replicate_property_results_exclusions.SiteID AND q.AnalysisID = replicate_property_results_exclusions.AnalysisID AND q.PropertyID = replicate_property_results_exclusions.PropertyID;
        END IF;
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM PROPERTY_RESULTS_EXCLUSIONS t WHERE t.SiteID = replicate_property_results_exclusions.SiteID AND t.AnalysisID = replicate_property_results_exclusions.AnalysisID AND t.PropertyID = replicate_property_results_exclusions.PropertyID) THEN
        RETURN 0;
    END IF;
    INSERT INTO PROPERTY_RESULTS_EXCLUSIONS (SiteID, AnalysisID, PropertyID, Exclude, ManyVersion, OriginServerID, OriginSequence)
    VALUES (replicate_property_results_exclusions.SiteID, replicate_property_results_exclusions.AnalysisID, replicate_property_results_exclusions.PropertyID, replicate_property_results_exclusions.Exclude, replicate_property_results_exclusions.ManyVersion, replicate_property_results_exclusions.OriginServerID, replicate_property_results_exclusions.OriginSequence);
    RETURN 1;
END
$$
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

-- object: replicate_action_Comments
{verb} FUNCTION replicate_action_Comments(ActionID integer, CommentTime timestamp, Username varchar, IsDeleted smallint,
                                          RowID integer, Comment text, OriginServerID smallint, OriginSequence bigint)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
-- A deletion overwrites a live comment; nothing else changes a comment.
BEGIN
    UPDATE ACTION_COMMENTS t SET IsDeleted = replicate_action_Comments.IsDeleted,
           CommentTime = replicate_action_Comments.CommentTime, Username = replicate_action_Comments.Username,
           Comment = replicate_action_Comments.Comment, OriginServerID = replicate_action_Comments.OriginServerID,
           OriginSequence = replicate_action_Comments.OriginSequence
     WHERE t.ActionID = replicate_action_Comments.ActionID AND t.RowID = replicate_action_Comments.RowID
       AND t.IsDeleted = 0 AND replicate_action_Comments.IsDeleted <> 0;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM ACTION_COMMENTS t WHERE t.ActionID = replicate_action_Comments.ActionID
                                                 AND t.RowID = replicate_action_Comments.RowID) THEN
        RETURN 0;
    END IF;
    INSERT INTO ACTION_COMMENTS (ActionID, CommentTime, Username, IsDeleted, RowID, Comment, OriginServerID,
                                 OriginSequence)
    VALUES (replicate_action_Comments.ActionID, replicate_action_Comments.CommentTime, replicate_action_Comments.Username,
            replicate_action_Comments.IsDeleted, replicate_action_Comments.RowID, replicate_action_Comments.Comment,
            replicate_action_Comments.OriginServerID, replicate_action_Comments.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_computer_Comments
{verb} FUNCTION replicate_computer_Comments(ComputerID integer, CommentTime timestamp, Username varchar,
                                            IsDeleted smallint, RowID integer, Comment text, OriginServerID smallint,
                                            OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE COMPUTER_COMMENTS t SET IsDeleted = replicate_computer_Comments.IsDeleted,
           CommentTime = replicate_computer_Comments.CommentTime, Username = replicate_computer_Comments.Username,
           Comment = replicate_computer_Comments.Comment, OriginServerID = replicate_computer_Comments.OriginServerID,
           OriginSequence = replicate_computer_Comments.OriginSequence
     WHERE t.ComputerID = replicate_computer_Comments.ComputerID AND t.RowID = replicate_computer_Comments.RowID
       AND t.IsDeleted = 0 AND replicate_computer_Comments.IsDeleted <> 0;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM COMPUTER_COMMENTS t WHERE t.ComputerID = replicate_computer_Comments.ComputerID
                                                   AND t.RowID = replicate_computer_Comments.RowID) THEN
        RETURN 0;
    END IF;
    INSERT INTO COMPUTER_COMMENTS (ComputerID, CommentTime, Username, IsDeleted, RowID, Comment, OriginServerID,
                                   OriginSequence)
    VALUES (replicate_computer_Comments.ComputerID, replicate_computer_Comments.CommentTime,
            replicate_computer_Comments.Username, replicate_computer_Comments.IsDeleted,
            replicate_computer_Comments.RowID, replicate_computer_Comments.Comment,
            replicate_computer_Comments.OriginServerID, replicate_computer_Comments.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_patchel_Comments
{verb} FUNCTION replicate_patchel_Comments(SiteID integer, ID integer, CommentTime timestamp, Username varchar,
                                           IsDeleted smallint, RowID integer, Comment text, OriginServerID smallint,
                                           OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE PATCHEL_COMMENTS t SET IsDeleted = replicate_patchel_Comments.IsDeleted,
           CommentTime = replicate_patchel_Comments.CommentTime, Username = replicate_patchel_Comments.Username,
           Comment = replicate_patchel_Comments.Comment, OriginServerID = replicate_patchel_Comments.OriginServerID,
           OriginSequence = replicate_patchel_Comments.OriginSequence
     WHERE t.SiteID = replicate_patchel_Comments.SiteID AND t.ID = replicate_patchel_Comments.ID
       AND t.RowID = replicate_patchel_Comments.RowID AND t.IsDeleted = 0 AND replicate_patchel_Comments.IsDeleted <> 0;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM PATCHEL_COMMENTS t WHERE t.SiteID = replicate_patchel_Comments.SiteID
                  AND t.ID = replicate_patchel_Comments.ID AND t.RowID = replicate_patchel_Comments.RowID) THEN
        RETURN 0;
    END IF;
    INSERT INTO PATCHEL_COMMENTS (SiteID, ID, CommentTime, Username, IsDeleted, RowID, Comment, OriginServerID,
                                  OriginSequence)
    VALUES (replicate_patchel_Comments.SiteID, replicate_patchel_Comments.ID, replicate_patchel_Comments.CommentTime,
            replicate_patchel_Comments.Username, replicate_patchel_Comments.IsDeleted, replicate_patchel_Comments.RowID,
            replicate_patchel_Comments.Comment, replicate_patchel_Comments.OriginServerID,
            replicate_patchel_Comments.OriginSequence);
    RETURN 1;
END
$$

-- object: replicate_replication_graph_view_settings
{verb} FUNCTION replicate_replication_graph_view_settings(BackgroundRed smallint, BackgroundGreen smallint,
    BackgroundBlue smallint, RestrictView char, BackgroundSizeX double precision, BackgroundSizeY double precision,
    ManyVersion bytea, BackgroundImage bytea, OriginServerID smallint, OriginSequence bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    r REPLICATION_GRAPH_VIEW_SETTINGS%ROWTYPE;
BEGIN
    UPDATE REPLICATION_GRAPH_VIEW_SETTINGS t SET BackgroundRed = replicate_replication_graph_view_settings.BackgroundRed,
           BackgroundGreen = replicate_replication_graph_view_settings.BackgroundGreen,
           BackgroundBlue = replicate_replication_graph_view_settings.BackgroundBlue,
           RestrictView = replicate_replication_graph_view_settings.RestrictView,
           BackgroundSizeX = replicate_replication_graph_view_settings.BackgroundSizeX,
           BackgroundSizeY = replicate_replication_graph_view_settings.BackgroundSizeY,
           BackgroundImage = replicate_replication_graph_view_settings.BackgroundImage,
           ManyVersion = replicate_replication_graph_view_settings.ManyVersion,
           OriginServerID = replicate_replication_graph_view_settings.OriginServerID,
           OriginSequence = replicate_replication_graph_view_settings.OriginSequence
     WHERE fn_ManyVersionLessThan(t.ManyVersion, replicate_replication_graph_view_settings.ManyVersion) = 1;
    IF FOUND THEN
        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM REPLICATION_GRAPH_VIEW_SETTINGS) THEN
        RETURN 0;
    END IF;
    INSERT INTO REPLICATION_GRAPH_VIEW_SETTINGS (BackgroundRed, BackgroundGreen, BackgroundBlue, RestrictView,
        BackgroundSizeX, BackgroundSizeY, ManyVersion, BackgroundImage, OriginServerID, OriginSequence)
    VALUES (replicate_replication_graph_view_settings.BackgroundRed, replicate_replication_graph_view_settings.BackgroundGreen,
            replicate_replication_graph_view_settings.BackgroundBlue, replicate_replication_graph_view_settings.RestrictView,
            replicate_replication_graph_view_settings.BackgroundSizeX, replicate_replication_graph_view_settings.BackgroundSizeY,
            replicate_replication_graph_view_settings.ManyVersion, replicate_replication_graph_view_settings.BackgroundImage,
            replicate_replication_graph_view_settings.OriginServerID,
            replicate_replication_graph_view_settings.OriginSequence);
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
