-- Store-fetch procedures: the rows changed between two row versions (a start
-- of 0 is a full load). Row versions are bigint here. "Admin" variants keep
-- to the computers a non-master operator administers.

-- object: fetch_actions
{verb} FUNCTION fetch_actions(startSeq bigint, endSeq bigint)
RETURNS TABLE (SiteID integer, ID integer, Version bytea, ParentID integer, CreationTime timestamp, UserName varchar,
               ContentType smallint, Name varchar, Fields bytea)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
DECLARE
    actionSiteID integer;
BEGIN
    SELECT s.SiteID INTO actionSiteID FROM SITENAMEMAP s WHERE s.Sitename = 'ActionSite';
    RETURN QUERY
    SELECT actionSiteID, a.ID, a.Version, a.ParentID, a.CreationTime::timestamp, a.UserName::varchar, a.ContentType,
           a.Name, a.Fields
      FROM ACTION_DEFS a
      JOIN ACTION_FLAGS f ON f.ActionID = a.ID AND f.IsDeleted = 0
      JOIN VERSIONS v ON v.Sitename = 'ActionSite' AND v.ID = a.ID AND v.LatestVersion = a.Version
     WHERE a.Sequence BETWEEN fetch_actions.startSeq AND fetch_actions.endSeq;
END
$$

-- object: fetch_local_objects
{verb} FUNCTION fetch_local_objects(startSeq bigint, endSeq bigint)
RETURNS TABLE (SiteID integer, ID integer, Version bytea, ParentID integer, CreationTime timestamp, UserName varchar,
               ContentType smallint, Name varchar, Fields bytea)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
DECLARE
    actionSiteID integer;
BEGIN
    SELECT s.SiteID INTO actionSiteID FROM SITENAMEMAP s WHERE s.Sitename = 'ActionSite';
    RETURN QUERY
    SELECT actionSiteID, l.ID, l.Version, l.ParentID, l.CreationTime::timestamp, l.UserName::varchar, l.ContentType,
           l.Name, l.Fields
      FROM LOCAL_OBJECT_DEFS l
      JOIN VERSIONS v ON v.Sitename = 'ActionSite' AND v.ID = l.ID AND v.LatestVersion = l.Version
     WHERE l.Sequence BETWEEN fetch_local_objects.startSeq AND fetch_local_objects.endSeq
       AND l.ContentType IN (0, 2, 5, 6);
END
$$

-- object: fetch_computersAdmin
{verb} FUNCTION fetch_computersAdmin(startSeq bigint, endSeq bigint, userID integer)
RETURNS TABLE (ComputerID integer, IsDeleted smallint, LastReportTime timestamp)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
BEGIN
    IF fetch_computersAdmin.startSeq = 0 THEN
        RETURN QUERY
        SELECT c.ComputerID, 0::smallint, c.LastReportTime::timestamp
          FROM COMPUTERS c
          JOIN COMPUTER_ADMINISTRATORS a ON a.ComputerID = c.ComputerID AND a.UserID = fetch_computersAdmin.userID
                                        AND a.IsAdministerable = 1
         WHERE c.IsDeleted = 0 AND c.Sequence BETWEEN fetch_computersAdmin.startSeq AND fetch_computersAdmin.endSeq;
    ELSE
        RETURN QUERY
        SELECT c.ComputerID, c.IsDeleted, c.LastReportTime::timestamp
          FROM COMPUTERS c
          JOIN COMPUTER_ADMINISTRATORS a ON a.ComputerID = c.ComputerID AND a.UserID = fetch_computersAdmin.userID
                                        AND a.IsAdministerable = 1
         WHERE c.Sequence BETWEEN fetch_computersAdmin.startSeq AND fetch_computersAdmin.endSeq
        UNION
        SELECT c.ComputerID, 1::smallint, c.LastReportTime::timestamp
          FROM COMPUTER_ADMINISTRATORS a
          JOIN COMPUTERS c ON c.ComputerID = a.ComputerID
         WHERE a.UserID = fetch_computersAdmin.userID AND a.IsAdministerable = 0
           AND a.Sequence BETWEEN fetch_computersAdmin.startSeq AND fetch_computersAdmin.endSeq;
    END IF;
END
$$

-- object: fetch_computersMaster
{verb} FUNCTION fetch_computersMaster(startSeq bigint, endSeq bigint)
RETURNS TABLE (ComputerID integer, IsDeleted smallint, LastReportTime timestamp)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT c.ComputerID, CASE WHEN fetch_computersMaster.startSeq = 0 THEN 0::smallint ELSE c.IsDeleted END,
           c.LastReportTime::timestamp
      FROM COMPUTERS c
     WHERE c.Sequence BETWEEN fetch_computersMaster.startSeq AND fetch_computersMaster.endSeq
       AND (fetch_computersMaster.startSeq <> 0 OR c.IsDeleted = 0);
END
$$

-- object: fetch_actionresultsAdmin
{verb} FUNCTION fetch_actionresultsAdmin(startSeq bigint, endSeq bigint, userID integer)
RETURNS TABLE (ComputerID integer, ActionID integer, TryCount smallint, RetryCount smallint, LineNumber smallint,
               State smallint)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT r.ComputerID, r.ActionID, r.TryCount, r.RetryCount, r.LineNumber, r.State
      FROM ACTIONRESULTS r
      JOIN COMPUTERS c ON c.ComputerID = r.ComputerID AND c.IsDeleted = 0
      JOIN COMPUTER_ADMINISTRATORS a ON a.ComputerID = r.ComputerID AND a.UserID = fetch_actionresultsAdmin.userID
                                    AND a.IsAdministerable = 1
      LEFT JOIN ACTION_FLAGS f ON f.ActionID = r.ActionID
     WHERE r.Sequence BETWEEN fetch_actionresultsAdmin.startSeq AND fetch_actionresultsAdmin.endSeq
       AND coalesce(f.IsDeleted, 0) = 0;
END
$$

-- object: fetch_actionresultsMaster
{verb} FUNCTION fetch_actionresultsMaster(startSeq bigint, endSeq bigint)
RETURNS TABLE (ComputerID integer, ActionID integer, TryCount smallint, RetryCount smallint, LineNumber smallint,
               State smallint)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT r.ComputerID, r.ActionID, r.TryCount, r.RetryCount, r.LineNumber, r.State
      FROM ACTIONRESULTS r
      JOIN COMPUTERS c ON c.ComputerID = r.ComputerID AND c.IsDeleted = 0
      LEFT JOIN ACTION_FLAGS f ON f.ActionID = r.ActionID
     WHERE r.Sequence BETWEEN fetch_actionresultsMaster.startSeq AND fetch_actionresultsMaster.endSeq
       AND coalesce(f.IsDeleted, 0) = 0;
END
$$

-- object: fetch_patchelresultsAdmin
{verb} FUNCTION fetch_patchelresultsAdmin(startSeq bigint, endSeq bigint, userID integer)
RETURNS TABLE (SiteID integer, ID integer, ComputerID integer, IsRelevant smallint)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT r.SiteID, r.ID, r.ComputerID, r.IsRelevant
      FROM PATCHELRESULTS r
      JOIN COMPUTERS c ON c.ComputerID = r.ComputerID AND c.IsDeleted = 0
      JOIN COMPUTER_ADMINISTRATORS a ON a.ComputerID = r.ComputerID AND a.UserID = fetch_patchelresultsAdmin.userID
                                    AND a.IsAdministerable = 1
      JOIN SITENAMEMAP s ON s.SiteID = r.SiteID AND s.IsDeleted = 0
     WHERE r.Sequence BETWEEN fetch_patchelresultsAdmin.startSeq AND fetch_patchelresultsAdmin.endSeq
       AND (fetch_patchelresultsAdmin.startSeq <> 0 OR r.IsRelevant = 1);
END
$$

-- object: fetch_patchelresultsMaster
{verb} FUNCTION fetch_patchelresultsMaster(startSeq bigint, endSeq bigint)
RETURNS TABLE (SiteID integer, ID integer, ComputerID integer, IsRelevant smallint)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT r.SiteID, r.ID, r.ComputerID, r.IsRelevant
      FROM PATCHELRESULTS r
      JOIN COMPUTERS c ON c.ComputerID = r.ComputerID AND c.IsDeleted = 0
      JOIN SITENAMEMAP s ON s.SiteID = r.SiteID AND s.IsDeleted = 0
     WHERE r.Sequence BETWEEN fetch_patchelresultsMaster.startSeq AND fetch_patchelresultsMaster.endSeq
       AND (fetch_patchelresultsMaster.startSeq <> 0 OR r.IsRelevant = 1);
END
$$

-- object: fetch_patchelresultsWebReports
{verb} FUNCTION fetch_patchelresultsWebReports(startSeq bigint, endSeq bigint)
RETURNS TABLE (SiteID integer, ID integer, ComputerID integer, IsRelevant smallint, FirstBecameRelevant timestamp,
               LastBecameRelevant timestamp, LastBecameNonRelevant timestamp)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT r.SiteID, r.ID, r.ComputerID, r.IsRelevant, r.FirstBecameRelevant::timestamp,
           r.LastBecameRelevant::timestamp, r.LastBecameNonRelevant::timestamp
      FROM PATCHELRESULTS r
      JOIN COMPUTERS c ON c.ComputerID = r.ComputerID AND c.IsDeleted = 0
      JOIN SITENAMEMAP s ON s.SiteID = r.SiteID AND s.IsDeleted = 0
     WHERE r.Sequence BETWEEN fetch_patchelresultsWebReports.startSeq AND fetch_patchelresultsWebReports.endSeq;
END
$$

-- object: addSessionPropertyResultsProperty
{verb} FUNCTION addSessionPropertyResultsProperty(SiteID integer, AnalysisID integer, PropertyID integer) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
-- The caller's session table (CREATE TEMP TABLE PROPERTY_RESULTS_PROPERTIES).
BEGIN
    INSERT INTO pg_temp.PROPERTY_RESULTS_PROPERTIES (SiteID, AnalysisID, PropertyID)
    VALUES (addSessionPropertyResultsProperty.SiteID, addSessionPropertyResultsProperty.AnalysisID,
            addSessionPropertyResultsProperty.PropertyID);
END
$$

-- object: addSessionPropertyResultsComputer
{verb} FUNCTION addSessionPropertyResultsComputer(ComputerID integer) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
-- The caller's session table (CREATE TEMP TABLE PROPERTY_RESULTS_COMPUTERS).
BEGIN
    INSERT INTO pg_temp.PROPERTY_RESULTS_COMPUTERS (ComputerID) VALUES (addSessionPropertyResultsComputer.ComputerID);
END
$$

-- object: fetch_propertyResultsOfComputer
{verb} FUNCTION fetch_propertyResultsOfComputer(inComputerID integer, UserID integer)
RETURNS TABLE (SiteID integer, AnalysisID integer, PropertyID integer, ComputerID integer, ResultsCount integer,
               IsFailure smallint, IsPlural smallint, ResultsText varchar)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
DECLARE
    isMaster boolean := fetch_propertyResultsOfComputer.UserID = 0 OR EXISTS (
        SELECT 1 FROM USERINFO u WHERE u.UserID = fetch_propertyResultsOfComputer.UserID AND u.IsMaster <> 0);
BEGIN
    RETURN QUERY
    SELECT q.SiteID, q.AnalysisID, q.PropertyID, q.ComputerID, q.ResultsCount, q.IsFailure, q.IsPlural,
           q.ResultsText::varchar
      FROM QUESTIONRESULTS q
      LEFT JOIN PROPERTY_RESULTS_EXCLUSIONS e ON e.SiteID = q.SiteID AND e.AnalysisID = q.AnalysisID
                                              AND e.PropertyID = q.PropertyID
     WHERE q.ComputerID = fetch_propertyResultsOfComputer.inComputerID AND coalesce(e.Exclude, 0) <> 1
       AND (isMaster OR EXISTS (SELECT 1 FROM COMPUTER_ADMINISTRATORS a
                                 WHERE a.ComputerID = q.ComputerID AND a.UserID = fetch_propertyResultsOfComputer.UserID
                                   AND a.IsAdministerable = 1));
END
$$

-- object: fetch_propertyResultsOfProperty
{verb} FUNCTION fetch_propertyResultsOfProperty(inSiteID integer, inAnalysisID integer, inPropertyID integer, UserID integer)
RETURNS TABLE (SiteID integer, AnalysisID integer, PropertyID integer, ComputerID integer, ResultsCount integer,
               IsFailure smallint, IsPlural smallint, ResultsText varchar)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
DECLARE
    isMaster boolean := fetch_propertyResultsOfProperty.UserID = 0 OR EXISTS (
        SELECT 1 FROM USERINFO u WHERE u.UserID = fetch_propertyResultsOfProperty.UserID AND u.IsMaster <> 0);
BEGIN
    IF EXISTS (SELECT 1 FROM PROPERTY_RESULTS_EXCLUSIONS e
                WHERE e.SiteID = fetch_propertyResultsOfProperty.inSiteID
                  AND e.AnalysisID = fetch_propertyResultsOfProperty.inAnalysisID
                  AND e.PropertyID = fetch_propertyResultsOfProperty.inPropertyID AND e.Exclude = 1) THEN
        RETURN;
    END IF;
    RETURN QUERY
    SELECT q.SiteID, q.AnalysisID, q.PropertyID, q.ComputerID, q.ResultsCount, q.IsFailure, q.IsPlural,
           q.ResultsText::varchar
      FROM QUESTIONRESULTS q
      JOIN COMPUTERS c ON c.ComputerID = q.ComputerID AND c.IsDeleted = 0
     WHERE q.SiteID = fetch_propertyResultsOfProperty.inSiteID AND q.AnalysisID = fetch_propertyResultsOfProperty.inAnalysisID
       AND q.PropertyID = fetch_propertyResultsOfProperty.inPropertyID
       AND (isMaster OR EXISTS (SELECT 1 FROM COMPUTER_ADMINISTRATORS a
                                 WHERE a.ComputerID = q.ComputerID AND a.UserID = fetch_propertyResultsOfProperty.UserID
                                   AND a.IsAdministerable = 1));
END
$$

-- object: fetch_propertyResultsChanges
{verb} FUNCTION fetch_propertyResultsChanges(Start bigint, "End" bigint, UserID integer)
RETURNS TABLE (SiteID integer, AnalysisID integer, PropertyID integer, ComputerID integer, ResultsCount integer,
               IsFailure smallint, IsPlural smallint, ResultsText varchar)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
-- Reads the caller's session tables PROPERTY_RESULTS_PROPERTIES and
-- PROPERTY_RESULTS_COMPUTERS.
DECLARE
    isMaster boolean := fetch_propertyResultsChanges.UserID = 0 OR EXISTS (
        SELECT 1 FROM USERINFO u WHERE u.UserID = fetch_propertyResultsChanges.UserID AND u.IsMaster <> 0);
BEGIN
    RETURN QUERY
    SELECT q.SiteID, q.AnalysisID, q.PropertyID, q.ComputerID, q.ResultsCount, q.IsFailure, q.IsPlural,
           q.ResultsText::varchar
      FROM QUESTIONRESULTS q
      JOIN COMPUTERS c ON c.ComputerID = q.ComputerID AND c.IsDeleted = 0
      LEFT JOIN PROPERTY_RESULTS_EXCLUSIONS e ON e.SiteID = q.SiteID AND e.AnalysisID = q.AnalysisID
                                              AND e.PropertyID = q.PropertyID
     WHERE q.Sequence BETWEEN fetch_propertyResultsChanges.Start AND fetch_propertyResultsChanges."End"
       AND coalesce(e.Exclude, 0) = 0
       AND (EXISTS (SELECT 1 FROM pg_temp.PROPERTY_RESULTS_PROPERTIES p
                     WHERE p.SiteID = q.SiteID AND p.AnalysisID = q.AnalysisID AND p.PropertyID = q.PropertyID)
            OR EXISTS (SELECT 1 FROM pg_temp.PROPERTY_RESULTS_COMPUTERS pc WHERE pc.ComputerID = q.ComputerID))
       AND (isMaster OR EXISTS (SELECT 1 FROM COMPUTER_ADMINISTRATORS a
                                 WHERE a.ComputerID = q.ComputerID AND a.UserID = fetch_propertyResultsChanges.UserID
                                   AND a.IsAdministerable = 1));
END
$$

-- object: fetch_longquestionresult
{verb} FUNCTION fetch_longquestionresult(SiteID integer, AnalysisID integer, PropertyID integer, ComputerID integer)
RETURNS TABLE (ResultsText text)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT l.ResultsText FROM LONGQUESTIONRESULTS l
     WHERE l.SiteID = fetch_longquestionresult.SiteID AND l.AnalysisID = fetch_longquestionresult.AnalysisID
       AND l.PropertyID = fetch_longquestionresult.PropertyID AND l.ComputerID = fetch_longquestionresult.ComputerID;
END
$$
