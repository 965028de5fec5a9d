-- Report-writing procedures: each writes one result row as update-or-insert,
-- marks it as made here (origin columns NULL) and records the report number.

-- object: update_computers
{verb} FUNCTION update_computers(ComputerID integer, LastReportTime timestamp, ReportNumber bigint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE COMPUTERS c SET LastReportTime = update_computers.LastReportTime, ReportNumber = update_computers.ReportNumber,
           IsDeleted = 0, OriginServerID = NULL, OriginSequence = NULL
     WHERE c.ComputerID = update_computers.ComputerID;
    IF NOT FOUND THEN
        INSERT INTO COMPUTERS (ComputerID, LastReportTime, ReportNumber)
        VALUES (update_computers.ComputerID, update_computers.LastReportTime, update_computers.ReportNumber);
    END IF;
END
$$

-- object: update_actionResults
{verb} FUNCTION update_actionResults(computerID integer, actionID integer, startTime timestamp, endTime timestamp,
                                     tryCount smallint, retryCount smallint, lineNumber smallint, state smallint,
                                     reportNumber bigint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE ACTIONRESULTS r SET StartTime = update_actionResults.startTime, EndTime = update_actionResults.endTime,
           TryCount = update_actionResults.tryCount, RetryCount = update_actionResults.retryCount,
           LineNumber = update_actionResults.lineNumber, State = update_actionResults.state,
           ReportNumber = update_actionResults.reportNumber, OriginServerID = NULL, OriginSequence = NULL
     WHERE r.ComputerID = update_actionResults.computerID AND r.ActionID = update_actionResults.actionID;
    IF NOT FOUND THEN
        INSERT INTO ACTIONRESULTS (ComputerID, ActionID, StartTime, EndTime, TryCount, RetryCount, LineNumber, State,
                                   ReportNumber)
        VALUES (update_actionResults.computerID, update_actionResults.actionID, update_actionResults.startTime,
                update_actionResults.endTime, update_actionResults.tryCount, update_actionResults.retryCount,
                update_actionResults.lineNumber, update_actionResults.state, update_actionResults.reportNumber);
    END IF;
END
$$

-- object: update_nonRelevantActionResults
{verb} FUNCTION update_nonRelevantActionResults(computerID integer, actionID integer, startTime timestamp,
                                                endTime timestamp, tryCount smallint, retryCount smallint,
                                                lineNumber smallint, reportNumber bigint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE ACTIONRESULTS r SET StartTime = update_nonRelevantActionResults.startTime,
           EndTime = update_nonRelevantActionResults.endTime, TryCount = update_nonRelevantActionResults.tryCount,
           RetryCount = update_nonRelevantActionResults.retryCount, LineNumber = update_nonRelevantActionResults.lineNumber,
           State = 0, ReportNumber = update_nonRelevantActionResults.reportNumber, OriginServerID = NULL,
           OriginSequence = NULL
     WHERE r.ComputerID = update_nonRelevantActionResults.computerID
       AND r.ActionID = update_nonRelevantActionResults.actionID;
END
$$

-- object: update_computerAdministrators
{verb} FUNCTION update_computerAdministrators(ComputerID integer, UserID integer) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE COMPUTER_ADMINISTRATORS a SET IsAdministerable = 1
     WHERE a.ComputerID = update_computerAdministrators.ComputerID AND a.UserID = update_computerAdministrators.UserID;
    IF NOT FOUND THEN
        INSERT INTO COMPUTER_ADMINISTRATORS (ComputerID, UserID)
        VALUES (update_computerAdministrators.ComputerID, update_computerAdministrators.UserID);
    END IF;
END
$$

-- object: update_patchelresults
{verb} FUNCTION update_patchelresults(siteID integer, patchelID integer, computerID integer, isRelevant smallint,
                                      reportTime timestamp, reportNumber bigint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    -- The right-hand sides read the row as it was before the update.
    UPDATE PATCHELRESULTS r SET IsRelevant = update_patchelresults.isRelevant,
           ReportNumber = update_patchelresults.reportNumber, OriginServerID = NULL, OriginSequence = NULL,
           LastBecameNonRelevant = CASE WHEN update_patchelresults.isRelevant = 0 AND r.IsRelevant = 1
                                        THEN update_patchelresults.reportTime ELSE r.LastBecameNonRelevant END,
           LastBecameRelevant = CASE WHEN update_patchelresults.isRelevant = 1 AND r.IsRelevant = 0
                                     THEN update_patchelresults.reportTime ELSE r.LastBecameRelevant END,
           FirstBecameRelevant = CASE WHEN update_patchelresults.isRelevant = 1 AND r.FirstBecameRelevant IS NULL
                                      THEN update_patchelresults.reportTime ELSE r.FirstBecameRelevant END
     WHERE r.SiteID = update_patchelresults.siteID AND r.ID = update_patchelresults.patchelID
       AND r.ComputerID = update_patchelresults.computerID;
    IF NOT FOUND THEN
        INSERT INTO PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, ReportNumber, FirstBecameRelevant,
                                    LastBecameRelevant)
        VALUES (update_patchelresults.siteID, update_patchelresults.patchelID, update_patchelresults.computerID,
                update_patchelresults.isRelevant, update_patchelresults.reportNumber,
                CASE WHEN update_patchelresults.isRelevant = 1 THEN update_patchelresults.reportTime END,
                CASE WHEN update_patchelresults.isRelevant = 1 THEN update_patchelresults.reportTime END);
    END IF;
END
$$

-- object: update_stalePatchelResultsOnFullRefresh
{verb} FUNCTION update_stalePatchelResultsOnFullRefresh(computerID integer, sequenceCutOff bigint) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
-- Returns the number of rows it changed: a function's own updates do not
-- reach the caller's row count, which tells the filling service whether to
-- read the falsed rows.
DECLARE
    changed integer;
BEGIN
    UPDATE PATCHELRESULTS r SET IsRelevant = 0,
           ReportNumber = (SELECT c.ReportNumber FROM COMPUTERS c
                            WHERE c.ComputerID = update_stalePatchelResultsOnFullRefresh.computerID),
           LastBecameNonRelevant = now() AT TIME ZONE 'UTC', OriginServerID = NULL, OriginSequence = NULL
     WHERE r.ComputerID = update_stalePatchelResultsOnFullRefresh.computerID AND r.IsRelevant <> 0
       AND r.Sequence <= update_stalePatchelResultsOnFullRefresh.sequenceCutOff;
    GET DIAGNOSTICS changed = ROW_COUNT;
    RETURN changed;
END
$$

-- object: update_longquestionresults
{verb} FUNCTION update_longquestionresults(SiteID integer, AnalysisID integer, PropertyID integer, ComputerID integer,
                                           ResultsText text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE LONGQUESTIONRESULTS l SET ResultsText = update_longquestionresults.ResultsText
     WHERE l.SiteID = update_longquestionresults.SiteID AND l.AnalysisID = update_longquestionresults.AnalysisID
       AND l.PropertyID = update_longquestionresults.PropertyID AND l.ComputerID = update_longquestionresults.ComputerID;
    IF NOT FOUND THEN
        INSERT INTO LONGQUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, ResultsText)
        VALUES (update_longquestionresults.SiteID, update_longquestionresults.AnalysisID,
                update_longquestionresults.PropertyID, update_longquestionresults.ComputerID,
                update_longquestionresults.ResultsText);
    END IF;
END
$$

-- object: update_questionresults
{verb} FUNCTION update_questionresults(SiteID integer, AnalysisID integer, PropertyID integer, ComputerID integer,
                                       IsFailure smallint, IsPlural smallint, ResultsCount integer, ResultsText text,
                                       ReportNumber bigint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
-- Texts longer than 7936 bytes go to LONGQUESTIONRESULTS first; the short
-- column then holds NULL. PostgreSQL's row locks need no index lock order.
DECLARE
    shortText varchar(7936);
BEGIN
    IF octet_length(update_questionresults.ResultsText) > 7936 THEN
        PERFORM update_longquestionresults(update_questionresults.SiteID, update_questionresults.AnalysisID,
                                           update_questionresults.PropertyID, update_questionresults.ComputerID,
                                           update_questionresults.ResultsText);
    ELSE
        shortText := update_questionresults.ResultsText;
    END IF;
    UPDATE QUESTIONRESULTS q SET IsFailure = update_questionresults.IsFailure, IsPlural = update_questionresults.IsPlural,
           ResultsCount = update_questionresults.ResultsCount, ResultsText = shortText,
           ReportNumber = update_questionresults.ReportNumber, OriginServerID = NULL, OriginSequence = NULL
     WHERE q.SiteID = update_questionresults.SiteID AND q.AnalysisID = update_questionresults.AnalysisID
       AND q.PropertyID = update_questionresults.PropertyID AND q.ComputerID = update_questionresults.ComputerID;
    IF NOT FOUND THEN
        INSERT INTO QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, ResultsCount,
                                     ResultsText, ReportNumber)
        VALUES (update_questionresults.SiteID, update_questionresults.AnalysisID, update_questionresults.PropertyID,
                update_questionresults.ComputerID, update_questionresults.IsFailure, update_questionresults.IsPlural,
                update_questionresults.ResultsCount, shortText, update_questionresults.ReportNumber);
    END IF;
END
$$

-- object: delete_computer
{verb} FUNCTION delete_computer(ComputerID integer) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE COMPUTERS c SET IsDeleted = 1, OriginServerID = NULL, OriginSequence = NULL
     WHERE c.ComputerID = delete_computer.ComputerID;
END
$$

-- object: update_historical_counts
{verb} FUNCTION update_historical_counts() RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    sampleTime timestamp(3) := now() AT TIME ZONE 'UTC';
BEGIN
    INSERT INTO HISTORICAL_PATCHEL_COUNTS (RelevantPatchels, Time, Severity)
    SELECT count(*), sampleTime, P.Severity
      FROM (SELECT S.SiteID, L.ID, fn_ExtractField('Source Severity', 0, L.Fields) AS Severity,
                   fn_ExtractField('Patchel Type', 0, L.Fields) AS PatchelType
              FROM LOCAL_OBJECT_DEFS L
              JOIN VERSIONS V ON V.Sitename = 'ActionSite' AND V.ID = L.ID AND V.IsPatchel = L.IsPatchel
                             AND L.Version = V.LatestVersion
              JOIN SITENAMEMAP S ON S.Sitename = 'ActionSite'
             WHERE L.IsPatchel = 1
            UNION ALL
            SELECT S.SiteID, E.ID, fn_ExtractField('Source Severity', 0, E.Fields),
                   fn_ExtractField('Patchel Type', 0, E.Fields)
              FROM EXTERNAL_OBJECT_DEFS E
              JOIN VERSIONS V ON V.Sitename = E.Sitename AND V.ID = E.ID AND V.IsPatchel = E.IsPatchel
                             AND E.Version = V.LatestVersion
              JOIN SITENAMEMAP S ON S.Sitename = E.Sitename AND S.IsDeleted = 0
             WHERE E.IsPatchel = 1) P
      JOIN PATCHELRESULTS R ON R.SiteID = P.SiteID AND R.ID = P.ID AND R.IsRelevant = 1
      JOIN COMPUTERS C ON C.ComputerID = R.ComputerID AND C.IsDeleted = 0
      LEFT JOIN PATCHEL_VISIBILITY PV ON PV.SiteID = P.SiteID AND PV.PatchelID = P.ID
     WHERE coalesce(P.PatchelType, 'Patchel') NOT IN ('Baseline', 'Analysis', 'Task', 'ComputerGroup')
       AND coalesce(PV.IsVisible, 1) <> 0
     GROUP BY P.Severity;
    INSERT INTO HISTORICAL_COMPUTER_COUNTS (ComputerCount, Time)
    SELECT count(*), sampleTime FROM COMPUTERS WHERE IsDeleted = 0;
END
$$

-- Set-based forms of the report writers: one call writes a whole list given
-- as parallel arrays (element i of every array is row i). Each gives exactly
-- the rows that calling its per-row function for every row in array order
-- gives: when no key repeats, one UPDATE of the existing rows and one INSERT
-- of the missing ones (the INSERT's snapshot already sees the updated rows);
-- when a key repeats, the rows go through the per-row function in array
-- order, because a later row of a key must see what an earlier one wrote.
-- Hash and merge joins are off inside them: the planner knows the length of
-- the list and would otherwise read the whole table for a hash of it on
-- every call; looking each row up by its primary key costs the size of the
-- list, not of the table.

-- object: update_computersArray
{verb} FUNCTION update_computersArray(computerIDs integer[], lastReportTimes timestamp[], reportNumbers bigint[])
RETURNS void
LANGUAGE plpgsql VOLATILE SET enable_hashjoin = off SET enable_mergejoin = off AS $$
DECLARE
    r record;
BEGIN
    IF EXISTS (SELECT 1 FROM unnest(computerIDs) AS u(c) GROUP BY u.c HAVING count(*) > 1) THEN
        FOR r IN SELECT * FROM unnest(computerIDs, lastReportTimes, reportNumbers) WITH ORDINALITY AS u(c, t, n, o)
                  ORDER BY u.o LOOP
            PERFORM update_computers(r.c, r.t, r.n);
        END LOOP;
        RETURN;
    END IF;
    UPDATE COMPUTERS x SET LastReportTime = u.t, ReportNumber = u.n, IsDeleted = 0, OriginServerID = NULL,
           OriginSequence = NULL
      FROM unnest(computerIDs, lastReportTimes, reportNumbers) AS u(c, t, n)
     WHERE x.ComputerID = u.c;
    INSERT INTO COMPUTERS (ComputerID, LastReportTime, ReportNumber)
    SELECT u.c, u.t, u.n FROM unnest(computerIDs, lastReportTimes, reportNumbers) AS u(c, t, n)
     WHERE NOT EXISTS (SELECT 1 FROM COMPUTERS x WHERE x.ComputerID = u.c);
END
$$

-- object: update_actionResultsArray
{verb} FUNCTION update_actionResultsArray(computerIDs integer[], actionIDs integer[], startTimes timestamp[],
                                          endTimes timestamp[], tryCounts smallint[], retryCounts smallint[],
                                          lineNumbers smallint[], states smallint[], reportNumbers bigint[])
RETURNS void
LANGUAGE plpgsql VOLATILE SET enable_hashjoin = off SET enable_mergejoin = off AS $$
DECLARE
    r record;
BEGIN
    IF EXISTS (SELECT 1 FROM unnest(computerIDs, actionIDs) AS u(c, a) GROUP BY u.c, u.a HAVING count(*) > 1) THEN
        FOR r IN SELECT * FROM unnest(computerIDs, actionIDs, startTimes, endTimes, tryCounts, retryCounts,
                                      lineNumbers, states, reportNumbers)
                               WITH ORDINALITY AS u(c, a, st, et, tc, rc, ln, s, n, o)
                  ORDER BY u.o LOOP
            PERFORM update_actionResults(r.c, r.a, r.st, r.et, r.tc, r.rc, r.ln, r.s, r.n);
        END LOOP;
        RETURN;
    END IF;
    UPDATE ACTIONRESULTS x SET StartTime = u.st, EndTime = u.et, TryCount = u.tc, RetryCount = u.rc,
           LineNumber = u.ln, State = u.s, ReportNumber = u.n, OriginServerID = NULL, OriginSequence = NULL
      FROM unnest(computerIDs, actionIDs, startTimes, endTimes, tryCounts, retryCounts, lineNumbers, states,
                  reportNumbers) AS u(c, a, st, et, tc, rc, ln, s, n)
     WHERE x.ComputerID = u.c AND x.ActionID = u.a;
    INSERT INTO ACTIONRESULTS (ComputerID, ActionID, StartTime, EndTime, TryCount, RetryCount, LineNumber, State,
                               ReportNumber)
    SELECT u.c, u.a, u.st, u.et, u.tc, u.rc, u.ln, u.s, u.n
      FROM unnest(computerIDs, actionIDs, startTimes, endTimes, tryCounts, retryCounts, lineNumbers, states,
                  reportNumbers) AS u(c, a, st, et, tc, rc, ln, s, n)
     WHERE NOT EXISTS (SELECT 1 FROM ACTIONRESULTS x WHERE x.ComputerID = u.c AND x.ActionID = u.a);
END
$$

-- object: update_nonRelevantActionResultsArray
{verb} FUNCTION update_nonRelevantActionResultsArray(computerIDs integer[], actionIDs integer[],
                                                     startTimes timestamp[], endTimes timestamp[],
                                                     tryCounts smallint[], retryCounts smallint[],
                                                     lineNumbers smallint[], reportNumbers bigint[])
RETURNS void
LANGUAGE plpgsql VOLATILE SET enable_hashjoin = off SET enable_mergejoin = off AS $$
DECLARE
    r record;
BEGIN
    IF EXISTS (SELECT 1 FROM unnest(computerIDs, actionIDs) AS u(c, a) GROUP BY u.c, u.a HAVING count(*) > 1) THEN
        FOR r IN SELECT * FROM unnest(computerIDs, actionIDs, startTimes, endTimes, tryCounts, retryCounts,
                                      lineNumbers, reportNumbers)
                               WITH ORDINALITY AS u(c, a, st, et, tc, rc, ln, n, o)
                  ORDER BY u.o LOOP
            PERFORM update_nonRelevantActionResults(r.c, r.a, r.st, r.et, r.tc, r.rc, r.ln, r.n);
        END LOOP;
        RETURN;
    END IF;
    UPDATE ACTIONRESULTS x SET StartTime = u.st, EndTime = u.et, TryCount = u.tc, RetryCount = u.rc,
           LineNumber = u.ln, State = 0, ReportNumber = u.n, OriginServerID = NULL, OriginSequence = NULL
      FROM unnest(computerIDs, actionIDs, startTimes, endTimes, tryCounts, retryCounts, lineNumbers,
                  reportNumbers) AS u(c, a, st, et, tc, rc, ln, n)
     WHERE x.ComputerID = u.c AND x.ActionID = u.a;
END
$$

-- object: update_patchelResultsArray
{verb} FUNCTION update_patchelResultsArray(siteIDs integer[], patchelIDs integer[], computerIDs integer[],
                                           isRelevants smallint[], reportTimes timestamp[], reportNumbers bigint[])
RETURNS void
LANGUAGE plpgsql VOLATILE SET enable_hashjoin = off SET enable_mergejoin = off AS $$
DECLARE
    r record;
BEGIN
    IF EXISTS (SELECT 1 FROM unnest(siteIDs, patchelIDs, computerIDs) AS u(s, p, c)
                GROUP BY u.s, u.p, u.c HAVING count(*) > 1) THEN
        FOR r IN SELECT * FROM unnest(siteIDs, patchelIDs, computerIDs, isRelevants, reportTimes, reportNumbers)
                               WITH ORDINALITY AS u(s, p, c, rel, t, n, o)
                  ORDER BY u.o LOOP
            PERFORM update_patchelresults(r.s, r.p, r.c, r.rel, r.t, r.n);
        END LOOP;
        RETURN;
    END IF;
    -- The right-hand sides read the row as it was before the update.
    UPDATE PATCHELRESULTS x SET IsRelevant = u.rel, ReportNumber = u.n, OriginServerID = NULL, OriginSequence = NULL,
           LastBecameNonRelevant = CASE WHEN u.rel = 0 AND x.IsRelevant = 1 THEN u.t ELSE x.LastBecameNonRelevant END,
           LastBecameRelevant = CASE WHEN u.rel = 1 AND x.IsRelevant = 0 THEN u.t ELSE x.LastBecameRelevant END,
           FirstBecameRelevant = CASE WHEN u.rel = 1 AND x.FirstBecameRelevant IS NULL
                                      THEN u.t ELSE x.FirstBecameRelevant END
      FROM unnest(siteIDs, patchelIDs, computerIDs, isRelevants, reportTimes, reportNumbers) AS u(s, p, c, rel, t, n)
     WHERE x.SiteID = u.s AND x.ID = u.p AND x.ComputerID = u.c;
    INSERT INTO PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, ReportNumber, FirstBecameRelevant,
                                LastBecameRelevant)
    SELECT u.s, u.p, u.c, u.rel, u.n, CASE WHEN u.rel = 1 THEN u.t END, CASE WHEN u.rel = 1 THEN u.t END
      FROM unnest(siteIDs, patchelIDs, computerIDs, isRelevants, reportTimes, reportNumbers) AS u(s, p, c, rel, t, n)
     WHERE NOT EXISTS (SELECT 1 FROM PATCHELRESULTS x WHERE x.SiteID = u.s AND x.ID = u.p AND x.ComputerID = u.c);
END
$$

-- object: update_questionResultsArray
{verb} FUNCTION update_questionResultsArray(siteIDs integer[], analysisIDs integer[], propertyIDs integer[],
                                            computerIDs integer[], isFailures smallint[], isPlurals smallint[],
                                            resultsCounts integer[], resultsTexts text[], reportNumbers bigint[])
RETURNS void
LANGUAGE plpgsql VOLATILE SET enable_hashjoin = off SET enable_mergejoin = off AS $$
-- Texts longer than 7936 bytes go to LONGQUESTIONRESULTS; the short column
-- then holds NULL.
DECLARE
    r record;
BEGIN
    IF EXISTS (SELECT 1 FROM unnest(siteIDs, analysisIDs, propertyIDs, computerIDs) AS u(s, a, p, c)
                GROUP BY u.s, u.a, u.p, u.c HAVING count(*) > 1) THEN
        FOR r IN SELECT * FROM unnest(siteIDs, analysisIDs, propertyIDs, computerIDs, isFailures, isPlurals,
                                      resultsCounts, resultsTexts, reportNumbers)
                               WITH ORDINALITY AS u(s, a, p, c, f, pl, rc, txt, n, o)
                  ORDER BY u.o LOOP
            PERFORM update_questionresults(r.s, r.a, r.p, r.c, r.f, r.pl, r.rc, r.txt, r.n);
        END LOOP;
        RETURN;
    END IF;
    IF EXISTS (SELECT 1 FROM unnest(resultsTexts) AS t(txt) WHERE octet_length(t.txt) > 7936) THEN
        UPDATE LONGQUESTIONRESULTS x SET ResultsText = u.txt
          FROM unnest(siteIDs, analysisIDs, propertyIDs, computerIDs, resultsTexts) AS u(s, a, p, c, txt)
         WHERE octet_length(u.txt) > 7936
           AND x.SiteID = u.s AND x.AnalysisID = u.a AND x.PropertyID = u.p AND x.ComputerID = u.c;
        INSERT INTO LONGQUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, ResultsText)
        SELECT u.s, u.a, u.p, u.c, u.txt
          FROM unnest(siteIDs, analysisIDs, propertyIDs, computerIDs, resultsTexts) AS u(s, a, p, c, txt)
         WHERE octet_length(u.txt) > 7936
           AND NOT EXISTS (SELECT 1 FROM LONGQUESTIONRESULTS x WHERE x.SiteID = u.s AND x.AnalysisID = u.a
                              AND x.PropertyID = u.p AND x.ComputerID = u.c);
    END IF;
    UPDATE QUESTIONRESULTS x SET IsFailure = u.f, IsPlural = u.pl, ResultsCount = u.rc,
           ResultsText = CASE WHEN octet_length(u.txt) > 7936 THEN NULL ELSE u.txt END, ReportNumber = u.n,
           OriginServerID = NULL, OriginSequence = NULL
      FROM unnest(siteIDs, analysisIDs, propertyIDs, computerIDs, isFailures, isPlurals, resultsCounts,
                  resultsTexts, reportNumbers) AS u(s, a, p, c, f, pl, rc, txt, n)
     WHERE x.SiteID = u.s AND x.AnalysisID = u.a AND x.PropertyID = u.p AND x.ComputerID = u.c;
    INSERT INTO QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, ResultsCount,
                                 ResultsText, ReportNumber)
    SELECT u.s, u.a, u.p, u.c, u.f, u.pl, u.rc, CASE WHEN octet_length(u.txt) > 7936 THEN NULL ELSE u.txt END, u.n
      FROM unnest(siteIDs, analysisIDs, propertyIDs, computerIDs, isFailures, isPlurals, resultsCounts,
                  resultsTexts, reportNumbers) AS u(s, a, p, c, f, pl, rc, txt, n)
     WHERE NOT EXISTS (SELECT 1 FROM QUESTIONRESULTS x WHERE x.SiteID = u.s AND x.AnalysisID = u.a
                          AND x.PropertyID = u.p AND x.ComputerID = u.c);
END
$$

-- object: update_computerAdministratorsArray
{verb} FUNCTION update_computerAdministratorsArray(computerIDs integer[], userIDs integer[]) RETURNS void
LANGUAGE plpgsql VOLATILE SET enable_hashjoin = off SET enable_mergejoin = off AS $$
DECLARE
    r record;
BEGIN
    IF EXISTS (SELECT 1 FROM unnest(computerIDs, userIDs) AS u(c, usr) GROUP BY u.c, u.usr HAVING count(*) > 1) THEN
        FOR r IN SELECT * FROM unnest(computerIDs, userIDs) WITH ORDINALITY AS u(c, usr, o) ORDER BY u.o LOOP
            PERFORM update_computerAdministrators(r.c, r.usr);
        END LOOP;
        RETURN;
    END IF;
    UPDATE COMPUTER_ADMINISTRATORS x SET IsAdministerable = 1
      FROM unnest(computerIDs, userIDs) AS u(c, usr)
     WHERE x.ComputerID = u.c AND x.UserID = u.usr;
    INSERT INTO COMPUTER_ADMINISTRATORS (ComputerID, UserID)
    SELECT u.c, u.usr FROM unnest(computerIDs, userIDs) AS u(c, usr)
     WHERE NOT EXISTS (SELECT 1 FROM COMPUTER_ADMINISTRATORS x WHERE x.ComputerID = u.c AND x.UserID = u.usr);
END
$$

-- object: update_stalePatchelResultsOnFullRefreshArray
{verb} FUNCTION update_stalePatchelResultsOnFullRefreshArray(computerIDs integer[], sequenceCutOff bigint)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
-- update_stalePatchelResultsOnFullRefresh for every listed computer: the
-- rows one computer's update stamps are above the cut-off and belong to no
-- other computer, so one UPDATE over all of them changes the same rows.
DECLARE
    changed integer;
BEGIN
    UPDATE PATCHELRESULTS r SET IsRelevant = 0,
           ReportNumber = (SELECT c.ReportNumber FROM COMPUTERS c WHERE c.ComputerID = r.ComputerID),
           LastBecameNonRelevant = now() AT TIME ZONE 'UTC', OriginServerID = NULL, OriginSequence = NULL
     WHERE r.ComputerID = ANY (update_stalePatchelResultsOnFullRefreshArray.computerIDs) AND r.IsRelevant <> 0
       AND r.Sequence <= update_stalePatchelResultsOnFullRefreshArray.sequenceCutOff;
    GET DIAGNOSTICS changed = ROW_COUNT;
    RETURN changed;
END
$$
