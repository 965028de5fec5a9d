-- The reporting views: current objects (the version VERSIONS names), without
-- the trash (ParentID 1), deleted computers or unsubscribed sites.

-- object: VNT_PATCHELS
{verb} VIEW VNT_PATCHELS AS
SELECT S.UndecoratedSitename AS Sitename, P.ID, P.Name
    FROM EXTERNAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = P.Sitename AND V.ID = P.ID AND V.IsPatchel = P.IsPatchel
                   AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = P.Sitename AND S.IsDeleted = 0
    WHERE P.IsPatchel = 1
      AND P.ParentID <> 1
      AND fn_CheckIsPatchel(P.Fields) = 1
UNION ALL
SELECT 'ActionSite'::citext AS Sitename, P.ID, P.Name
    FROM LOCAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = 'ActionSite' AND V.ID = P.ID AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = 'ActionSite'
    WHERE P.ParentID <> 1
      AND fn_CheckIsPatchel(P.Fields) = 1
      AND P.IsPatchel = 1
      AND V.IsPatchel = 1

-- base: typed_patchels
SELECT S.UndecoratedSitename AS Sitename, P.ID, P.Name, fn_ExtractField('Patchel Type', 0, P.Fields) AS PatchelType
    FROM EXTERNAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = P.Sitename AND V.ID = P.ID AND V.IsPatchel = P.IsPatchel
                   AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = P.Sitename AND S.IsDeleted = 0
    WHERE P.IsPatchel = 1
      AND P.ParentID <> 1
UNION ALL
SELECT 'ActionSite'::citext AS Sitename, P.ID, P.Name, fn_ExtractField('Patchel Type', 0, P.Fields) AS PatchelType
    FROM LOCAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = 'ActionSite' AND V.ID = P.ID AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = 'ActionSite'
    WHERE P.ParentID <> 1

-- object: VNT_TASKS
{verb} VIEW VNT_TASKS AS SELECT B.Sitename, B.ID, B.Name FROM ({typed_patchels}) B WHERE B.PatchelType = 'Task'

-- object: VNT_BASELINES
{verb} VIEW VNT_BASELINES AS SELECT B.Sitename, B.ID, B.Name FROM ({typed_patchels}) B WHERE B.PatchelType = 'Baseline'

-- object: VNT_ANALYSES
{verb} VIEW VNT_ANALYSES AS SELECT B.Sitename, B.ID, B.Name FROM ({typed_patchels}) B WHERE B.PatchelType = 'Analysis'

-- object: VNT_COMPUTERGROUPS
{verb} VIEW VNT_COMPUTERGROUPS AS SELECT B.Sitename, B.ID, B.Name FROM ({typed_patchels}) B WHERE B.PatchelType = 'ComputerGroup'

-- object: VNT_PATCHEL_PROPERTIES
{verb} VIEW VNT_PATCHEL_PROPERTIES AS
SELECT S.UndecoratedSitename AS Sitename, P.ID, F.PropertyName::varchar AS PropertyName, fn_ExtractField(F.PropertyName, 0, P.Fields) AS PropertyValue
    FROM EXTERNAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = P.Sitename AND V.ID = P.ID AND V.IsPatchel = P.IsPatchel
                   AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = P.Sitename AND S.IsDeleted = 0
    CROSS JOIN (VALUES ('Category'), ('Source'), ('Source ID'), ('Download Size'), ('Source Severity'), ('Source Release Date')) F (PropertyName)
    WHERE P.IsPatchel = 1
      AND P.ParentID <> 1
      AND fn_CheckIsPatchel(P.Fields) = 1
      AND fn_ExtractField(F.PropertyName, 0, P.Fields) IS NOT NULL
UNION ALL
SELECT 'ActionSite'::citext AS Sitename, P.ID, F.PropertyName::varchar AS PropertyName, fn_ExtractField(F.PropertyName, 0, P.Fields) AS PropertyValue
    FROM LOCAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = 'ActionSite' AND V.ID = P.ID AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = 'ActionSite'
    CROSS JOIN (VALUES ('Category'), ('Source'), ('Source ID'), ('Download Size'), ('Source Severity'), ('Source Release Date')) F (PropertyName)
    WHERE P.ParentID <> 1
      AND fn_CheckIsPatchel(P.Fields) = 1
      AND P.IsPatchel = 1
      AND V.IsPatchel = 1
      AND fn_ExtractField(F.PropertyName, 0, P.Fields) IS NOT NULL

-- base: typed_patchel_properties
SELECT S.UndecoratedSitename AS Sitename, P.ID, F.PropertyName::varchar AS PropertyName, fn_ExtractField(F.PropertyName, 0, P.Fields) AS PropertyValue, fn_ExtractField('Patchel Type', 0, P.Fields) AS PatchelType
    FROM EXTERNAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = P.Sitename AND V.ID = P.ID AND V.IsPatchel = P.IsPatchel
                   AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = P.Sitename AND S.IsDeleted = 0
    CROSS JOIN (VALUES ('Category'), ('Source'), ('Source ID'), ('Download Size'), ('Source Severity'), ('Source Release Date')) F (PropertyName)
    WHERE P.IsPatchel = 1
      AND P.ParentID <> 1
      AND fn_ExtractField(F.PropertyName, 0, P.Fields) IS NOT NULL
UNION ALL
SELECT 'ActionSite'::citext AS Sitename, P.ID, F.PropertyName::varchar AS PropertyName, fn_ExtractField(F.PropertyName, 0, P.Fields) AS PropertyValue, fn_ExtractField('Patchel Type', 0, P.Fields) AS PatchelType
    FROM LOCAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = 'ActionSite' AND V.ID = P.ID AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = 'ActionSite'
    CROSS JOIN (VALUES ('Category'), ('Source'), ('Source ID'), ('Download Size'), ('Source Severity'), ('Source Release Date')) F (PropertyName)
    WHERE P.ParentID <> 1
      AND fn_ExtractField(F.PropertyName, 0, P.Fields) IS NOT NULL

-- object: VNT_TASK_PROPERTIES
{verb} VIEW VNT_TASK_PROPERTIES AS SELECT B.Sitename, B.ID, B.PropertyName, B.PropertyValue FROM ({typed_patchel_properties}) B WHERE B.PatchelType = 'Task'

-- object: VNT_BASELINE_PROPERTIES
{verb} VIEW VNT_BASELINE_PROPERTIES AS SELECT B.Sitename, B.ID, B.PropertyName, B.PropertyValue FROM ({typed_patchel_properties}) B WHERE B.PatchelType = 'Baseline'

-- object: VNT_RELEVANT_PATCHELS
{verb} VIEW VNT_RELEVANT_PATCHELS AS
SELECT S.UndecoratedSitename AS Sitename, P.ID, R.ComputerID, P.Version
    FROM EXTERNAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = P.Sitename AND V.ID = P.ID AND V.IsPatchel = P.IsPatchel
                   AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = P.Sitename AND S.IsDeleted = 0
    JOIN PATCHELRESULTS R ON R.SiteID = S.SiteID AND R.ID = P.ID
    JOIN COMPUTERS C ON C.ComputerID = R.ComputerID AND C.IsDeleted = 0
    WHERE P.IsPatchel = 1
      AND P.ParentID <> 1
      AND fn_CheckIsPatchel(P.Fields) = 1
      AND R.IsRelevant = 1
UNION ALL
SELECT 'ActionSite'::citext AS Sitename, P.ID, R.ComputerID, P.Version
    FROM LOCAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = 'ActionSite' AND V.ID = P.ID AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = 'ActionSite'
    JOIN PATCHELRESULTS R ON R.SiteID = S.SiteID AND R.ID = P.ID
    JOIN COMPUTERS C ON C.ComputerID = R.ComputerID AND C.IsDeleted = 0
    WHERE P.ParentID <> 1
      AND fn_CheckIsPatchel(P.Fields) = 1
      AND P.IsPatchel = 1
      AND R.IsRelevant = 1

-- base: relevant_typed_patchels
SELECT S.UndecoratedSitename AS Sitename, P.ID, R.ComputerID, P.Version, fn_ExtractField('Patchel Type', 0, P.Fields) AS PatchelType
    FROM EXTERNAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = P.Sitename AND V.ID = P.ID AND V.IsPatchel = P.IsPatchel
                   AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = P.Sitename AND S.IsDeleted = 0
    JOIN PATCHELRESULTS R ON R.SiteID = S.SiteID AND R.ID = P.ID
    JOIN COMPUTERS C ON C.ComputerID = R.ComputerID AND C.IsDeleted = 0
    WHERE P.IsPatchel = 1
      AND P.ParentID <> 1
      AND R.IsRelevant = 1
UNION ALL
SELECT 'ActionSite'::citext AS Sitename, P.ID, R.ComputerID, P.Version, fn_ExtractField('Patchel Type', 0, P.Fields) AS PatchelType
    FROM LOCAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = 'ActionSite' AND V.ID = P.ID AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = 'ActionSite'
    JOIN PATCHELRESULTS R ON R.SiteID = S.SiteID AND R.ID = P.ID
    JOIN COMPUTERS C ON C.ComputerID = R.ComputerID AND C.IsDeleted = 0
    WHERE P.ParentID <> 1
      AND R.IsRelevant = 1

-- object: VNT_RELEVANT_TASKS
{verb} VIEW VNT_RELEVANT_TASKS AS SELECT B.Sitename, B.ID, B.ComputerID, B.Version FROM ({relevant_typed_patchels}) B WHERE B.PatchelType = 'Task'

-- object: VNT_RELEVANT_BASELINES
{verb} VIEW VNT_RELEVANT_BASELINES AS SELECT B.Sitename, B.ID, B.ComputerID, B.Version FROM ({relevant_typed_patchels}) B WHERE B.PatchelType = 'Baseline'

-- object: VNT_RELEVANT_PATCHEL_HISTORY
{verb} VIEW VNT_RELEVANT_PATCHEL_HISTORY AS
SELECT S.UndecoratedSitename AS Sitename, P.ID, R.ComputerID, R.FirstBecameRelevant, R.LastBecameRelevant, R.LastBecameNonRelevant, P.Version
    FROM EXTERNAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = P.Sitename AND V.ID = P.ID AND V.IsPatchel = P.IsPatchel
                   AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = P.Sitename AND S.IsDeleted = 0
    JOIN PATCHELRESULTS R ON R.SiteID = S.SiteID AND R.ID = P.ID
    JOIN COMPUTERS C ON C.ComputerID = R.ComputerID AND C.IsDeleted = 0
    WHERE P.IsPatchel = 1
      AND P.ParentID <> 1
      AND fn_CheckIsPatchel(P.Fields) = 1
      AND (R.IsRelevant = 1 OR R.FirstBecameRelevant IS NOT NULL OR R.LastBecameRelevant IS NOT NULL OR R.LastBecameNonRelevant IS NOT NULL)
UNION ALL
SELECT 'ActionSite'::citext AS Sitename, P.ID, R.ComputerID, R.FirstBecameRelevant, R.LastBecameRelevant, R.LastBecameNonRelevant, P.Version
    FROM LOCAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = 'ActionSite' AND V.ID = P.ID AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = 'ActionSite'
    JOIN PATCHELRESULTS R ON R.SiteID = S.SiteID AND R.ID = P.ID
    JOIN COMPUTERS C ON C.ComputerID = R.ComputerID AND C.IsDeleted = 0
    WHERE P.ParentID <> 1
      AND fn_CheckIsPatchel(P.Fields) = 1
      AND P.IsPatchel = 1
      AND V.IsPatchel = 1
      AND (R.IsRelevant = 1 OR R.FirstBecameRelevant IS NOT NULL OR R.LastBecameRelevant IS NOT NULL OR R.LastBecameNonRelevant IS NOT NULL)

-- base: relevant_typed_patchel_history
SELECT S.UndecoratedSitename AS Sitename, P.ID, R.ComputerID, R.FirstBecameRelevant, R.LastBecameRelevant, R.LastBecameNonRelevant, P.Version, fn_ExtractField('Patchel Type', 0, P.Fields) AS PatchelType
    FROM EXTERNAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = P.Sitename AND V.ID = P.ID AND V.IsPatchel = P.IsPatchel
                   AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = P.Sitename AND S.IsDeleted = 0
    JOIN PATCHELRESULTS R ON R.SiteID = S.SiteID AND R.ID = P.ID
    JOIN COMPUTERS C ON C.ComputerID = R.ComputerID AND C.IsDeleted = 0
    WHERE P.IsPatchel = 1
      AND P.ParentID <> 1
      AND (R.IsRelevant = 1 OR R.FirstBecameRelevant IS NOT NULL OR R.LastBecameRelevant IS NOT NULL OR R.LastBecameNonRelevant IS NOT NULL)
UNION ALL
SELECT 'ActionSite'::citext AS Sitename, P.ID, R.ComputerID, R.FirstBecameRelevant, R.LastBecameRelevant, R.LastBecameNonRelevant, P.Version, fn_ExtractField('Patchel Type', 0, P.Fields) AS PatchelType
    FROM LOCAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = 'ActionSite' AND V.ID = P.ID AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = 'ActionSite'
    JOIN PATCHELRESULTS R ON R.SiteID = S.SiteID AND R.ID = P.ID
    JOIN COMPUTERS C ON C.ComputerID = R.ComputerID AND C.IsDeleted = 0
    WHERE P.ParentID <> 1
      AND (R.IsRelevant = 1 OR R.FirstBecameRelevant IS NOT NULL OR R.LastBecameRelevant IS NOT NULL OR R.LastBecameNonRelevant IS NOT NULL)

-- object: VNT_RELEVANT_TASK_HISTORY
{verb} VIEW VNT_RELEVANT_TASK_HISTORY AS SELECT B.Sitename, B.ID, B.ComputerID, B.FirstBecameRelevant, B.LastBecameRelevant, B.LastBecameNonRelevant, B.Version FROM ({relevant_typed_patchel_history}) B WHERE B.PatchelType = 'Task'

-- object: VNT_RELEVANT_BASELINE_HISTORY
{verb} VIEW VNT_RELEVANT_BASELINE_HISTORY AS SELECT B.Sitename, B.ID, B.ComputerID, B.FirstBecameRelevant, B.LastBecameRelevant, B.LastBecameNonRelevant, B.Version FROM ({relevant_typed_patchel_history}) B WHERE B.PatchelType = 'Baseline'

-- object: VNT_COLUMN_HEADINGS
{verb} VIEW VNT_COLUMN_HEADINGS AS
SELECT Q.ComputerID, P.Name,
       coalesce(Q.ResultsText, left(L.ResultsText, 7936))::varchar(7936) AS Value, Q.IsFailure
    FROM LOCAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = 'ActionSite' AND V.ID = P.ID AND P.Version = V.LatestVersion
    JOIN SITENAMEMAP S ON S.Sitename = 'ActionSite' AND S.IsDeleted = 0
    JOIN QUESTIONRESULTS Q ON Q.SiteID = S.SiteID AND Q.AnalysisID = P.ID AND Q.PropertyID = 1
    JOIN COMPUTERS C ON C.ComputerID = Q.ComputerID AND C.IsDeleted = 0
    LEFT JOIN LONGQUESTIONRESULTS L ON L.SiteID = Q.SiteID AND L.AnalysisID = Q.AnalysisID
                                   AND L.PropertyID = Q.PropertyID AND L.ComputerID = Q.ComputerID
    WHERE P.ContentType = 5 AND P.ParentID = 0

-- object: VNT_SITEVERSIONS
{verb} VIEW VNT_SITEVERSIONS AS
SELECT S.UndecoratedSitename AS Sitename, fn_GetVersionFromSitename(S.Sitename) AS Version
    FROM SITENAMEMAP S
    WHERE S.IsDeleted = 0

-- object: VNT_OBJECT_DEFS
{verb} VIEW VNT_OBJECT_DEFS AS
SELECT 'ActionSite'::citext AS Sitename, P.ID, P.IsPatchel, P.Version, P.ParentID, P.CreationTime,
       P.UserName, P.ContentType, P.Name, P.Fields, P.Sequence, P.OriginServerID, P.OriginSequence
    FROM LOCAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = 'ActionSite' AND V.ID = P.ID AND V.IsPatchel = P.IsPatchel
                   AND P.Version = V.LatestVersion
UNION ALL
SELECT P.Sitename, P.ID, P.IsPatchel, P.Version, P.ParentID, P.CreationTime,
       P.UserName, P.ContentType, P.Name, P.Fields, P.Sequence, P.OriginServerID, P.OriginSequence
    FROM EXTERNAL_OBJECT_DEFS P
    JOIN VERSIONS V ON V.Sitename = P.Sitename AND V.ID = P.ID AND V.IsPatchel = P.IsPatchel
                   AND P.Version = V.LatestVersion

-- object: VNT_ACTION_DEFS
{verb} VIEW VNT_ACTION_DEFS AS
SELECT A.ID, A.Version, A.ParentID, A.CreationTime, A.UserName, A.ContentType, A.Name, A.Fields,
       A.Sequence, A.OriginServerID, A.OriginSequence
    FROM ACTION_DEFS A
    JOIN VERSIONS V ON V.Sitename = 'ActionSite' AND V.IsPatchel = 0 AND V.ID = A.ID AND A.Version = V.LatestVersion

-- object: VNT_ACTIONS
{verb} VIEW VNT_ACTIONS AS
SELECT A.ID AS ActionID, R.ComputerID, A.Name, A.UserName AS Username, A.CreationTime AS StartTime,
       fn_ExtractField('SourcePatchelId', 0, A.Fields)::integer AS PatchelID,
       fn_ExtractField('SourceSiteName', 0, A.Fields)::varchar(128) AS Sitename,
       T.ActionStateString AS ActionStatus
    FROM ACTION_DEFS A
    JOIN VERSIONS V ON V.Sitename = 'ActionSite' AND V.IsPatchel = 0 AND V.ID = A.ID AND A.Version = V.LatestVersion
    JOIN ACTION_FLAGS F ON F.ActionID = A.ID AND F.IsDeleted = 0
    JOIN ACTIONRESULTS R ON R.ActionID = A.ID
    JOIN COMPUTERS C ON C.ComputerID = R.ComputerID AND C.IsDeleted = 0
    LEFT JOIN ACTIONSTATESTRINGS T ON T.ActionState = R.State
    WHERE A.ContentType = 7
      AND fn_ExtractField('SourcePatchelId', 0, A.Fields) IS NOT NULL
      AND fn_ExtractField('SourceSiteName', 0, A.Fields) IS NOT NULL
