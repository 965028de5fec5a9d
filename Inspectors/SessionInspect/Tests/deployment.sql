-- What the session-inspector tests add to a server database that the filling
-- service has filled with the report generator's computers (IDs from 1000)
-- and that carries its seed rows (the action site as site 1, the generator's
-- external site as site 2, the reserved "Computer Name" property as object
-- 1, the master operator "admin" as user 7). It is run before a session
-- loads the database, and works for any number of computers: every value
-- below follows from the computer's ID, so the tests can compute the
-- answers from the same rows with SQL.

create function pg_temp.fields(variadic parts text[]) returns bytea language sql as $$
    select convert_to('<?xml version="1.0" encoding="UTF-8"?><Object>' ||
                      string_agg('<Fields><Name>' || parts[i] || '</Name><Number>' || parts[i + 1] ||
                                 '</Number><Contents>' || parts[i + 2] || '</Contents></Fields>', '' order by i) ||
                      '<Fields><Name>__FieldCount</Name><Number>0</Number><Contents>' ||
                      (array_length(parts, 1) / 3 + 1) || '</Contents></Fields></Object>', 'UTF8')
    from generate_series(1, array_length(parts, 1), 3) i
$$;

create function pg_temp.add_object(id integer, is_patchel smallint, content_type integer, name text, fields bytea)
    returns void language sql as $$
    insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, Name, Fields)
        values (id, is_patchel, decode('00000001', 'hex'), 0, timestamp '2026-03-04 05:06:07', 'admin', content_type,
                name, fields);
    insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion)
        values ('ActionSite', id, is_patchel, decode('00000001', 'hex'), decode('00000001', 'hex'));
$$;

create function pg_temp.add_action(id integer, name text, fields bytea) returns void language sql as $$
    insert into ACTION_DEFS (ID, Version, ParentID, CreationTime, UserName, ContentType, Name, Fields)
        values (id, decode('00000001', 'hex'), 0, timestamp '2026-03-04 05:06:07', 'admin', 7, name, fields);
    insert into ACTION_FLAGS (ActionID, ManyVersion) values (id, decode('00000001', 'hex'));
    insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion)
        values ('ActionSite', id, 0, decode('00000001', 'hex'), decode('00000001', 'hex'));
$$;

-- One result of a property of the action site (site 1, object, property 1).
create function pg_temp.add_result(object integer, computer integer, values_text text, failure smallint)
    returns void language sql as $$
    insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, ResultsCount,
                                 ResultsText, ReportNumber)
        values (1, object, 1, computer, failure,
                case when length(values_text) - length(replace(values_text, E'\n', '')) = 1 and failure = 0
                     then 0 else 1 end,
                length(values_text) - length(replace(values_text, E'\n', '')), values_text, 1);
$$;

-- ---- Reserved and custom properties ----
select pg_temp.add_object(20, 0::smallint, 5, 'OS', pg_temp.fields('IsReserved', '0', 'Yes', 'Question', '0', 'name of operating system'));
select pg_temp.add_object(21, 0::smallint, 5, 'CPU', pg_temp.fields('IsReserved', '0', 'Yes', 'Question', '0', 'cpu'));
select pg_temp.add_object(22, 0::smallint, 5, 'Locked', pg_temp.fields('IsReserved', '0', 'Yes'));
select pg_temp.add_object(23, 0::smallint, 5, 'DNS Name', pg_temp.fields('IsReserved', '0', 'Yes'));
select pg_temp.add_object(24, 0::smallint, 5, 'Active Directory Path', pg_temp.fields('IsReserved', '0', 'Yes'));
select pg_temp.add_object(25, 0::smallint, 5, 'Client Settings', pg_temp.fields('IsReserved', '0', 'Yes'));
select pg_temp.add_object(26, 0::smallint, 5, 'IP Address', pg_temp.fields('IsReserved', '0', 'Yes'));
select pg_temp.add_object(27, 0::smallint, 5, 'Distance to VNT Relay', pg_temp.fields('IsReserved', '0', 'Yes'));
select pg_temp.add_object(28, 0::smallint, 5, 'VNT Root Server', pg_temp.fields('IsReserved', '0', 'Yes'));
select pg_temp.add_object(29, 0::smallint, 5, 'Hardware::Disk::Size',
                          pg_temp.fields('Question', '0', 'size of disk', 'KeepStatistics', '0', 'Yes', 'Delay', '0', '01:00:00'));
select pg_temp.add_object(30, 0::smallint, 5, 'Software Count', pg_temp.fields('Question', '0', 'number of software'));

-- Every third computer runs Debian 12, the next one Windows, the one after
-- Debian 11; every fourth is locked; even computers are in the directory.
select pg_temp.add_result(20, ComputerID,
                          (case ComputerID % 3 when 0 then 'Debian GNU/Linux 12' when 1 then 'Windows 11 Pro'
                                else 'Debian GNU/Linux 11' end) || E'\n', 0::smallint) from COMPUTERS;
select pg_temp.add_result(21, ComputerID, (2000 + ComputerID % 7 * 100) || ' MHz Xeon' || E'\n', 0::smallint)
    from COMPUTERS;
select pg_temp.add_result(22, ComputerID, case when ComputerID % 4 = 0 then E'Yes\n' else E'No\n' end, 0::smallint)
    from COMPUTERS;
select pg_temp.add_result(23, ComputerID, 'sim-' || ComputerID || E'.example\n', 0::smallint) from COMPUTERS;
select pg_temp.add_result(24, ComputerID,
                          case when ComputerID % 2 = 0 then 'CN=SIM-' || ComputerID || E',OU=Lab,DC=example,DC=com\n'
                               else E'<none>\n' end, 0::smallint) from COMPUTERS;
select pg_temp.add_result(25, ComputerID, E'a=1\nb\n\n=x\nA=' || ComputerID || E'\n', 0::smallint) from COMPUTERS;
select pg_temp.add_result(26, ComputerID,
                          case when ComputerID % 5 = 4 then E'The operator "ip" is not defined.\n'
                               else '10.0.' || (ComputerID % 256) || E'.1\n192.168.1.5\n' end,
                          case when ComputerID % 5 = 4 then 1::smallint else 0::smallint end) from COMPUTERS;
select pg_temp.add_result(27, ComputerID, case when ComputerID % 3 = 2 then E'n/a\n' else (ComputerID % 4) || E'\n' end,
                          0::smallint) from COMPUTERS;
select pg_temp.add_result(29, ComputerID, (ComputerID % 10 * 100) || E'\n', 0::smallint) from COMPUTERS;

-- ---- The external site's Patchels ----
-- The reports carry results of Patchels 1 to 20 of site 2; define them.
insert into EXTERNAL_OBJECT_DEFS (Sitename, ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType,
                                  Name, Fields)
    select (select Sitename from SITENAMEMAP where SiteID = 2), g, 1, decode('00000001', 'hex'), 0,
           timestamp '2026-03-04 05:06:07', 'loader', 0, 'Patchel ' || g,
           pg_temp.fields('Relevance', '1', 'true', 'Category', '0', case when g % 2 = 0 then 'Security' else 'Update' end,
                          'Source Severity', '0', case g % 3 when 0 then 'Critical' when 1 then 'Important' else 'Low' end,
                          'Source', '0', 'Vendor', 'Source ID', '0', 'V-' || g)
    from generate_series(1, 20) g;
insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion)
    select (select Sitename from SITENAMEMAP where SiteID = 2), g, 1, decode('00000001', 'hex'),
           decode('00000001', 'hex') from generate_series(1, 20) g;

-- ---- The action site's own content ----
-- A Patchel with actions, headers and two relevance clauses; a task; a
-- baseline of two components; a manual computer group of three computers.
select pg_temp.add_object(50, 1::smallint, 0, 'Local Patchel',
                          pg_temp.fields('Relevance', '1', ' A ', 'Relevance', '2', 'B', 'Parent Relevance', '1', 'true',
                                         'Category', '0', 'Security', 'Source Severity', '0', 'Critical',
                                         'Download Size', '0', '1024', 'Source Release Date', '0', '3/4/2026',
                                         'mime_x-patchel-cve', '0', 'CVE-2026-0001',
                                         'Content-ID', '1', 'Action1', 'ActionScript', '1', 'run first',
                                         'ActionType', '1', 'application/x-Patchel-Windows-Shell',
                                         'Content-ID', '2', 'Action2', 'ActionScript', '2', 'run second',
                                         'ActionType', '2', 'application/x-sh', 'Default Action', '0', 'action1'));
select pg_temp.add_object(51, 1::smallint, 0, 'Local Task', pg_temp.fields('Patchel Type', '0', 'Task', 'Relevance', '1', 'false'));
select pg_temp.add_object(52, 1::smallint, 0, 'Local Baseline',
                          pg_temp.fields('Patchel Type', '0', 'Baseline', 'Relevance', '1', 'true', 'ComponentsXML', '0',
                                         '&lt;BaselineComponentCollection&gt;&lt;BaselineComponentGroup Name="First"&gt;' ||
                                         '&lt;BaselineComponent Name="One" IncludeInRelevance="true"&gt;&lt;Relevance&gt;true&lt;/Relevance&gt;&lt;/BaselineComponent&gt;' ||
                                         '&lt;BaselineComponent Name="Two" IncludeInRelevance="false"&gt;&lt;Relevance&gt;false&lt;/Relevance&gt;&lt;/BaselineComponent&gt;' ||
                                         '&lt;/BaselineComponentGroup&gt;&lt;/BaselineComponentCollection&gt;'));
select pg_temp.add_object(54, 1::smallint, 0, 'Lab Computers',
                          pg_temp.fields('Patchel Type', '0', 'ComputerGroup', 'Relevance', '1', 'true',
                                         'SelectedComputerList', '0', '"|1000|1001|1002|"'));

-- Actions 10, 11 and 14 (the reports carry results of actions 10 to 14); 14
-- with settings, a list of targeted names and a parameter.
select pg_temp.add_action(10, 'Action 10', pg_temp.fields('Relevance', '0', 'true', 'ActionScript', '0', 'run 10'));
select pg_temp.add_action(11, 'Action 11', pg_temp.fields('Relevance', '0', ''));
select pg_temp.add_action(14, 'Action 14',
                          pg_temp.fields('Relevance', '0', 'true', 'RetryCount', '0', '3', 'RetryDelay', '0', '1 hour',
                                         'ShowMessage', '0', 'Yes',
                                         'MessageTitle', '0', 'Install', 'MessageText', '0', 'Please wait',
                                         'MessagePostponementDelay', '0', '3600', 'RestartAfterAction', '0', 'Yes',
                                         'RestartShutdownMessageTitle', '0', 'Restart now',
                                         'TargetByListText', '0', 'sim-b&#13;&#10;sim-a',
                                         'ActionParameter', '0', '"name"="first value"'));
-- Results of action 14 with the codes the status rules tell apart (its
-- retry limit is 3).
insert into ACTIONRESULTS (ComputerID, ActionID, TryCount, RetryCount, LineNumber, State, ReportNumber)
    values (1000, 14, 1, 0, 2, 9, 1), (1001, 14, 1, 4, 2, 9, 1), (1002, 14, 1, 4, 2, 3, 1), (1003, 14, 1, 0, 2, 40, 1),
           (1004, 14, 1, 0, 2, -5, 1), (1005, 14, 1, 0, 2, 13, 1), (1006, 14, 7, 0, 5, 24, 1)
    on conflict (ComputerID, ActionID) do update
        set TryCount = excluded.TryCount, RetryCount = excluded.RetryCount, LineNumber = excluded.LineNumber,
            State = excluded.State;

-- ---- Operators, a custom site, comments, history, assets, bins, options ----
insert into USERINFO (Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, IsMaster, IsDeleted)
    values ('Bob', timestamp '2026-01-02 03:04:05', timestamp '1970-01-02 00:00:00', 8, 1, 0, 0);
insert into CUSTOM_SITES (Sitename, CreatorUserID, CreationDate, IsGloballyReadable, SiteDescription)
    values ('Lab', 8, timestamp '2026-02-03 04:05:06', 1, 'Computers of the lab');
insert into COMPUTER_COMMENTS (ComputerID, CommentTime, Username, Comment, IsDeleted, RowID)
    values (1000, timestamp '2026-01-01 10:00:00', 'admin', 'first note', 0, 1),
           (1000, timestamp '2026-01-01 11:00:00', 'Bob', 'second note', 1, 2);
insert into HISTORICAL_COMPUTER_COUNTS (ComputerCount, Time)
    values (8, timestamp '2026-02-01 00:00:00'), (5, timestamp '2026-01-02 03:04:05');
insert into HISTORICAL_PATCHEL_COUNTS (RelevantPatchels, Time, Severity)
    values (3, timestamp '2026-01-02 03:04:05', 'Critical'), (4, timestamp '2026-01-02 03:04:05', 'Low'),
           (1, timestamp '2026-02-01 00:00:00', 'Low');
insert into UNMANAGEDASSET_SOURCES (SourceID, SourceName) values (1, 'Scanner A');
-- (A database made by the setup tool holds two default field types already.)
insert into UNMANAGEDASSET_FIELDS_TYPES (FieldID, FieldName, IsFilterable, IsEditable)
    values (1, 'Vendor', 1, 0), (2, 'Serial', 0, 1)
    on conflict (FieldID) do update
        set FieldName = excluded.FieldName, IsFilterable = excluded.IsFilterable, IsEditable = excluded.IsEditable;
insert into UNMANAGEDASSET_ASSETS (AssetID, SourceID, ClientInstalled) values (1, 1, 0), (2, 1, 1);
insert into UNMANAGEDASSET_FIELDS (AssetID, FieldID, FieldContents)
    values (1, 1, 'Acme'), (1, 2, 'A-1'), (2, 1, 'Globex');
-- The sources' highest row version marks what the asset tables hold, as the
-- console writes them: the sources last.
update UNMANAGEDASSET_SOURCES set SourceName = SourceName;
-- Twelve 5-minute bins of the disk property from 2026-01-01 00:00 UTC: bin k
-- has 2 computers over its 300 seconds (600 computer-seconds), one value of
-- k + 1 each, and one of them failing.
insert into STATISTICAL_BINS (SiteID, AnalysisID, PropertyID, OriginServerID, StartTime, Duration,
    IntegralT_SumC_SampleRate, IntegralT_SumC_1, IntegralT_SumC_T, IntegralT_SumC_T2, IntegralT_SumC_SampleInterval,
    IntegralT_SumC_Success, IntegralT_SumC_SumV_1, IntegralT_SumC_SumV_X, IntegralT_SumC_SumV_X2,
    IntegralT_SumC_SumV_X3, IntegralT_SumC_SumV_X4, IntegralT_SumC_SumV_T, IntegralT_SumC_SumV_T2,
    IntegralT_SumC_SumV_TX, IntegralT_SumC_SumV_XIsNonZero, IntegralT_SumC_SumV_LnAbsX, IntegralT_SumC_SumV_Ln2AbsX,
    IntegralT_SumC_SumV_Ln3AbsX, IntegralT_SumC_SumV_Ln4AbsX, IntegralT_SumC_SumV_TXIsNonZero,
    IntegralT_SumC_SumV_T2XIsNonZero, IntegralT_SumC_SumV_TLnAbsX, MinT_MinC_MinV_X, MaxT_MaxC_MaxV_X,
    MinT_MinC_SumV_X, MaxT_MaxC_SumV_X, MinT_SumC_SumV_X, MaxT_SumC_SumV_X)
    select 1, 29, 1, 0, 1767225600 + 300 * k, 300,
           6, 600, 0, 0, 18000,
           300, 600, 600 * (k + 1), 600 * (k + 1) * (k + 1),
           600 * power(k + 1, 3), 600 * power(k + 1, 4), 0, 0,
           0, 600, 600 * ln(k + 1), 600 * power(ln(k + 1), 2),
           600 * power(ln(k + 1), 3), 600 * power(ln(k + 1), 4), 0,
           0, 0, k + 1, k + 1,
           k + 1, k + 1, 2 * (k + 1), 2 * (k + 1)
    from generate_series(0, 11) k;
select update_adminfields('Z:propertyNamespaceDelimiter', '::');
select update_adminfields('Z:Option', 'on');
