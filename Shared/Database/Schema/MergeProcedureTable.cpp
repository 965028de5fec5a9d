/*
 * Turns a table of short text descriptions, one per replicated table, into the SQL that merges
 * incoming rows into the local ones. MergeParameters parses a description; MergeFunctionDefinition
 * builds from it a plpgsql function that merges one row, and MergeBatchStatement a single
 * statement that merges many rows passed as arrays. Both take the test for whether an incoming row
 * wins from RuleCondition, so the two ways decide alike. A description that can't be turned into
 * SQL throws MalformedMergeProcedure. The code builds text only and runs nothing against a
 * database.
 */
#include "Database/Schema/MergeProcedureTable.h"
#include "Database/Schema/SchemaText.h"

#include <algorithm>
#include <cctype>

namespace {

// The shape every row fills: @name@ fields are replaced per row, {verb} is
// left for the writer.
constexpr std::string_view kTemplate =
    R"sql({verb} FUNCTION @function@(@parameters@) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE @table@ t SET @assignments@
     WHERE @condition@;
    IF FOUND THEN
@applied@        RETURN 1;
    END IF;
    IF EXISTS (SELECT 1 FROM @table@ t@keyWhere@) THEN
        RETURN 0;
    END IF;
    INSERT INTO @table@ (@columns@)
    VALUES (@values@);
    RETURN 1;
END
$$
)sql";

// Added to the parameters of every table by MergeParameters, so the rows below don't list them.
// They are in no key, so a winning row also overwrites the local origin.
const std::vector<MergeParameter> kOriginParameters = {{"OriginServerID", "OriginServerID", "smallint"},
                                                       {"OriginSequence", "OriginSequence", "bigint"}};

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

using schema_text::ToLower;

void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
    // The search resumes behind the inserted value, so a value that contains its own placeholder
    // can't make the loop endless. Placeholders of other kinds inside a value stay for later
    // calls.
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    // The comparison is exact, case included: names in a key or insertOnly list must be spelled as
    // the parameter is, for example UserName in one table and Username in another.
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += separator;
        joined += part;
    }
    return joined;
}

// The rule's condition; t is the local row, f the function (its parameters).
std::string RuleCondition(MergeRule rule, const std::string& f) {
    // Every condition needs the local table to have the alias t. The function builder passes the
    // function's own name as f, the batch builder its row alias u.
    switch (rule) {
        case MergeRule::NewerReport: return "t.ReportNumber < " + f + ".ReportNumber";
        // At equal report numbers only a deletion wins. With the local row at report 7 and not
        // deleted, an incoming 7 with IsDeleted 1 is applied; the same row sent again loses, since
        // t.IsDeleted is then 1, and so does a 7 that isn't deleted.
        case MergeRule::NewerReportOrDeletion:
            return "(t.ReportNumber < " + f + ".ReportNumber OR (t.ReportNumber = " + f + ".ReportNumber AND " + f +
                   ".IsDeleted = 1 AND t.IsDeleted = 0))";
        case MergeRule::NewerVersion: return "fn_ManyVersionLessThan(t.ManyVersion, " + f + ".ManyVersion) = 1";
        // An equal version wins too, so sending the same row again rewrites it and counts as
        // applied, unlike with NewerVersion.
        case MergeRule::NewerOrSameVersion:
            return "fn_ManyVersionLessThanOrEqualTo(t.ManyVersion, " + f + ".ManyVersion) = 1";
        // No version or report number is compared: an existing row changes only when it goes from
        // not deleted to deleted, and a deleted one is never revived.
        case MergeRule::DeletionOnly: return "t.IsDeleted = 0 AND " + f + ".IsDeleted <> 0";
    }
    throw MalformedMergeProcedure("unknown merge rule");
}

// Returns a reference into the caller's vector, which must outlive it. A key name that is no
// parameter ends in the exception, so a misspelled key can't yield a condition that lacks a
// column.
const MergeParameter& FindParameter(const std::vector<MergeParameter>& parameters, const std::string& name) {
    for (const MergeParameter& parameter : parameters) {
        if (parameter.name == name) return parameter;
    }
    throw MalformedMergeProcedure("no merge parameter " + name);
}

}  // namespace

// Each row gives the table, its parameters, the key and the rule, then optionally the insertOnly
// names, an extra insert column and a statement to run after an update. A parameter is written
// "name type", or "name=column type" where the column is called differently. Lists are split at
// every comma, so no type may contain one, while blanks within a type, as in "double precision",
// are fine. The order of the parameters is the order of the function's arguments and of the
// batch's arrays: changing it changes what callers must pass.
const std::vector<MergeProcedure>& GetMergeProcedures() {
    // Built on the first call and kept until the program ends, so references and pointers into it
    // stay valid.
    static const std::vector<MergeProcedure> procedures = {
        {"COMPUTERS",
         "ComputerID integer, IsDeleted smallint, LastReportTime timestamp, IsRelay smallint, ReportNumber bigint",
         "ComputerID", MergeRule::NewerReportOrDeletion},
        {"ACTIONRESULTS",
         "ComputerID integer, ActionID integer, StartTime timestamp, EndTime timestamp, TryCount smallint, RetryCount "
         "smallint, LineNumber smallint, State smallint, ReportNumber bigint",
         "ComputerID, ActionID", MergeRule::NewerReport},
        {"PATCHELRESULTS",
         "SiteID integer, PatchelID=ID integer, ComputerID integer, IsRelevant smallint, FirstBecameRelevant "
         "timestamp, LastBecameRelevant timestamp, LastBecameNonRelevant timestamp, ReportNumber bigint",
         "SiteID, PatchelID, ComputerID", MergeRule::NewerReport},
        {"QUESTIONRESULTS",
         "SiteID integer, AnalysisID integer, PropertyID integer, ComputerID integer, IsFailure smallint, IsPlural "
         "smallint, ResultsCount integer, ResultsText varchar, ReportNumber bigint",
         "SiteID, AnalysisID, PropertyID, ComputerID", MergeRule::NewerReport},
        {"STATISTICAL_SAMPLES",
         "SiteID integer, AnalysisID integer, PropertyID integer, ComputerID integer, SampleTime=Time double "
         "precision, Success double precision, SumV_1 double precision, SumV_X double precision, SumV_X2 double "
         "precision, SumV_X3 double precision, SumV_X4 double precision, SumV_XIsNonZero double precision, SumV_LnAbsX "
         "double precision, SumV_Ln2AbsX double precision, SumV_Ln3AbsX double precision, SumV_Ln4AbsX double "
         "precision, MinV_X double precision, MaxV_X double precision, Min_5min_SumV_X double precision, "
         "Max_5min_SumV_X double precision, Min_1hr_SumV_X double precision, Max_1hr_SumV_X double precision, "
         "Min_1day_SumV_X double precision, Max_1day_SumV_X double precision, ReportNumber bigint",
         "SiteID, AnalysisID, PropertyID, ComputerID", MergeRule::NewerReport},
        {"ACTION_FLAGS", "ActionID integer, IsDeleted smallint, ManyVersion bytea", "ActionID",
         MergeRule::NewerVersion},
        {"PATCHEL_VISIBILITY", "SiteID integer, PatchelID integer, IsVisible smallint, ManyVersion bytea",
         "SiteID, PatchelID", MergeRule::NewerVersion},
        {"USER_PATCHEL_VISIBILITY",
         "Username varchar, SiteID integer, PatchelID integer, IsVisible smallint, ManyVersion bytea",
         "Username, SiteID, PatchelID", MergeRule::NewerVersion},
        {"UNMANAGEDASSET_SOURCES", "SourceID integer, SourceName varchar, ManyVersion bytea", "SourceID",
         MergeRule::NewerVersion},
        {"UNMANAGEDASSET_FIELDS_TYPES",
         "FieldID integer, FieldName varchar, IsFilterable smallint, IsEditable smallint, ManyVersion bytea", "FieldID",
         MergeRule::NewerVersion},
        {"UNMANAGEDASSET_ASSETS",
         "AssetID integer, SourceID integer, ClientInstalled smallint, IsDeleted smallint, ManyVersion bytea",
         "AssetID", MergeRule::NewerVersion},
        {"UNMANAGEDASSET_FIELDS",
         "AssetID integer, FieldID integer, IsDeleted smallint, ManyVersion bytea, FieldContents text",
         "AssetID, FieldID", MergeRule::NewerVersion},
        {"ACTIONPRESETS",
         "PresetID integer, UserName varchar, IsPrivate smallint, IsDeleted smallint, PresetName varchar, ManyVersion "
         "bytea, PresetData bytea",
         "PresetID", MergeRule::NewerVersion},
        {"NAMEDFILTERS",
         "FilterID integer, UserName varchar, IsPrivate smallint, IsDeleted smallint, FilterName varchar, ManyVersion "
         "bytea, FilterData bytea",
         "FilterID", MergeRule::NewerVersion},
        {"VISUALIZATIONPRESETS",
         "PresetID integer, UserName varchar, IsPrivate smallint, IsDeleted smallint, PresetName varchar, ManyVersion "
         "bytea, PresetData bytea",
         "PresetID", MergeRule::NewerVersion},
        {"DASHBOARDDATA",
         "DashboardID varchar, UserName varchar, IsPrivate smallint, Name varchar, IsDeleted smallint, ManyVersion "
         "bytea, Value bytea",
         "DashboardID, Name, UserName, IsPrivate", MergeRule::NewerVersion},
        {"ADMINFIELDS", "FieldName varchar, ManyVersion bytea, FieldContents text", "FieldName",
         MergeRule::NewerVersion},
        {"SITENAMEMAP",
         "SiteID integer, SiteURL varchar, UndecoratedSitename varchar, ModificationTime timestamp, IsDeleted "
         "smallint, ManyVersion bytea, Masthead text, SubscribeSMIME text, UnsubscribeSMIME text, SubscriptionGroup "
         "bytea",
         "SiteID", MergeRule::NewerVersion, "SiteURL",
         "Sitename = CASE WHEN {f}.UndecoratedSitename::citext = 'ActionSite' THEN 'ActionSite' ELSE "
         "{f}.UndecoratedSitename || '__0' END"},
        {"REPLICATION_SERVERS",
         "ServerID smallint, DNS varchar, URL varchar, IntervalSeconds integer, IsDeleted smallint, ManyVersion bytea",
         "ServerID", MergeRule::NewerVersion},
        {"REPLICATION_EDGE_WEIGHTS",
         "SrcServerID smallint, DstServerID smallint, EdgeWeight integer, ManyVersion bytea",
         "SrcServerID, DstServerID", MergeRule::NewerVersion},
        {"REPLICATION_EDGE_CONNECTIVITY",
         "SrcServerID smallint, DstServerID smallint, IsConnected smallint, ManyVersion bytea, LastReplicationTime "
         "timestamp, LastError text",
         "SrcServerID, DstServerID", MergeRule::NewerVersion},
        {"CUSTOM_SITES",
         "Sitename varchar, CreatorUserID integer, CreationDate timestamp, IsGloballyReadable smallint, IsDeleted "
         "smallint, ManyVersion bytea, SiteDescription text",
         "Sitename", MergeRule::NewerVersion, "CreationDate"},
        {"CUSTOM_SITE_READERS", "Sitename varchar, UserID integer, IsDeleted smallint, ManyVersion bytea",
         "Sitename, UserID", MergeRule::NewerVersion},
        {"CUSTOM_SITE_WRITERS",
         "Sitename varchar, UserID integer, IsDeleted smallint, ManyVersion bytea, IsOwner smallint, "
         "AuthorizingMasterOperatorID integer, AuthorizingOwnerID integer, ServerID smallint, Certificate text, "
         "SupportingCerts text",
         "Sitename, UserID, IsOwner, ServerID", MergeRule::NewerVersion},
        {"USERINFO",
         "Username varchar, IsMaster smallint, UserCreationTime timestamp, LastLoginTime timestamp, UserID integer, "
         "UnmanagedAssetPrivilege smallint, IsDeleted smallint, ManyVersion bytea, PublisherCertSHA1Hash bytea, "
         "SignedEncryptedPassword text",
         "Username", MergeRule::NewerOrSameVersion},
        {"CERTIFICATES",
         "SHA1Hash bytea, Subject varchar, Issuer varchar, SerialNumber integer, ManyVersion bytea, Certificate bytea, "
         "Revocations bytea",
         "SHA1Hash", MergeRule::NewerVersion, "Subject, Issuer, SerialNumber, Certificate"},
        {"EXTERNAL_SITE_VISIBILITY",
         "SiteID integer, Username varchar, AllOperators smallint, IsVisible smallint, ManyVersion bytea",
         "SiteID, Username, AllOperators", MergeRule::NewerVersion},
        {"REPLICATION_GRAPH_VIEW_NODES", "ServerId char, ManyVersion bytea, NodeData bytea", "ServerId",
         MergeRule::NewerVersion},
        {"PROPERTY_RESULTS_EXCLUSIONS",
         "SiteID integer, AnalysisID integer, PropertyID integer, Exclude smallint, ManyVersion bytea",
         "SiteID, AnalysisID, PropertyID", MergeRule::NewerVersion, "", "",
         "IF {f}.Exclude = 0 THEN UPDATE QUESTIONRESULTS q SET SiteID = q.SiteID WHERE q.SiteID = {f}.SiteID AND "
         "q.AnalysisID = {f}.AnalysisID AND q.PropertyID = {f}.PropertyID; END IF;"},
        {"ACTION_COMMENTS",
         "ActionID integer, CommentTime timestamp, Username varchar, IsDeleted smallint, RowID integer, Comment text",
         "ActionID, RowID", MergeRule::DeletionOnly},
        {"COMPUTER_COMMENTS",
         "ComputerID integer, CommentTime timestamp, Username varchar, IsDeleted smallint, RowID integer, Comment text",
         "ComputerID, RowID", MergeRule::DeletionOnly},
        {"PATCHEL_COMMENTS",
         "SiteID integer, ID integer, CommentTime timestamp, Username varchar, IsDeleted smallint, RowID integer, "
         "Comment text",
         "SiteID, ID, RowID", MergeRule::DeletionOnly},
        {"REPLICATION_GRAPH_VIEW_SETTINGS",
         "BackgroundRed smallint, BackgroundGreen smallint, BackgroundBlue smallint, RestrictView char, "
         "BackgroundSizeX double precision, BackgroundSizeY double precision, ManyVersion bytea, BackgroundImage bytea",
         "", MergeRule::NewerVersion},

    };
    return procedures;
}

std::string MergeFunctionName(const MergeProcedure& procedure) { return "replicate_" + ToLower(procedure.table); }

// An empty or blank text gives an empty list, which is how a table without a key is expressed. A
// trailing comma adds nothing, but a blank entry between two commas becomes an empty name.
std::vector<std::string> SplitMergeNames(std::string_view list) {
    std::vector<std::string> names;
    while (!Trim(list).empty()) {
        const auto comma = list.find(',');
        names.emplace_back(Trim(list.substr(0, comma)));
        // Without this exit the last name would loop forever: npos + 1 wraps to 0, and nothing
        // would be removed from the list.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return names;
}

std::vector<MergeParameter> MergeParameters(const MergeProcedure& procedure) {
    std::vector<MergeParameter> parameters;
    for (const std::string& text : SplitMergeNames(procedure.parameters)) {
        // The first blank ends the name, so none may stand around the equals sign. "PatchelID=ID
        // integer" gives the name PatchelID, the column ID and the type integer; without an equals
        // sign the column takes the name.
        const auto blank = text.find(' ');
        if (blank == std::string::npos) throw MalformedMergeProcedure("merge parameter without a type: " + text);
        MergeParameter parameter;
        const std::string name = text.substr(0, blank);
        const auto equals = name.find('=');
        parameter.name = name.substr(0, equals);
        parameter.column = equals == std::string::npos ? parameter.name : name.substr(equals + 1);
        parameter.type = std::string(Trim(text.substr(blank + 1)));
        parameters.push_back(std::move(parameter));
    }
    parameters.insert(parameters.end(), kOriginParameters.begin(), kOriginParameters.end());
    return parameters;
}

// The function built here tries the update first and returns 1 if the rule let it happen. If
// nothing was updated but a row with the key exists, the local row has won and it returns 0;
// otherwise it inserts and returns 1. The text still holds {verb}, which the writer must replace
// before running it.
std::string MergeFunctionDefinition(const MergeProcedure& procedure) {
    // Parameters and columns mostly share their names, so in the function's body each parameter is
    // qualified with the function's name. A bare ReportNumber in a condition would be ambiguous to
    // plpgsql.
    const std::string f = MergeFunctionName(procedure);
    const std::vector<MergeParameter> parameters = MergeParameters(procedure);
    const std::vector<std::string> key = SplitMergeNames(procedure.key);
    const std::vector<std::string> insertOnly = SplitMergeNames(procedure.insertOnly);

    std::vector<std::string> declarations, assignments, columns, values, keyMatch;
    for (const MergeParameter& parameter : parameters) {
        declarations.push_back(parameter.name + " " + parameter.type);
        columns.push_back(parameter.column);
        values.push_back(f + "." + parameter.name);
        // Key and insertOnly values are written on insert alone. CreationDate of CUSTOM_SITES, for
        // example, keeps its first local value however often newer versions arrive.
        if (!Contains(key, parameter.name) && !Contains(insertOnly, parameter.name)) {
            assignments.push_back(parameter.column + " = " + f + "." + parameter.name);
        }
    }
    for (const std::string& name : key) {
        // The key lists parameter names, and the lookup finds the column: for PATCHELRESULTS the
        // condition becomes t.ID = replicate_patchelresults.PatchelID.
        const MergeParameter& parameter = FindParameter(parameters, name);
        // Texts are compared as their citext columns compare.
        keyMatch.push_back("t." + parameter.column + " = " + f + "." + name +
                           (parameter.type == "varchar" ? "::citext" : ""));
    }
    std::string extra = procedure.insertExtra;
    if (!extra.empty()) {
        // Only the first equals sign separates column from expression; the CASE expression of
        // SITENAMEMAP has another one of its own. It goes to columns and values but not to
        // assignments, so an update leaves Sitename alone. A new site "Support" gets the Sitename
        // "Support__0".
        const auto equals = extra.find('=');
        columns.emplace_back(Trim(extra.substr(0, equals)));
        values.emplace_back(Trim(extra.substr(equals + 1)));
    }
    const std::string keyCondition = Join(keyMatch, " AND ");
    const std::string rule = RuleCondition(procedure.rule, f);
    std::string applied = procedure.onApplied;
    // This statement lands in the update branch, before its RETURN, so an insert doesn't run it.
    // For PROPERTY_RESULTS_EXCLUSIONS it sets SiteID to itself on the property's results when
    // Exclude is 0: no value of that column changes, but the rows count as updated.
    if (!applied.empty()) applied = "        " + applied + "\n";

    std::string definition(kTemplate);
    ReplaceAll(definition, "@applied@", applied);
    ReplaceAll(definition, "@function@", f);
    ReplaceAll(definition, "@parameters@", Join(declarations, ", "));
    ReplaceAll(definition, "@table@", procedure.table);
    ReplaceAll(definition, "@assignments@", Join(assignments, ",\n           "));
    // Without a key the rule alone picks the row, and the existence test below loses its WHERE:
    // any row in the table then prevents an insert, so the table is treated as holding a single
    // row.
    ReplaceAll(definition, "@condition@", keyCondition.empty() ? rule : keyCondition + "\n       AND " + rule);
    ReplaceAll(definition, "@keyWhere@", keyCondition.empty() ? "" : " WHERE " + keyCondition);
    ReplaceAll(definition, "@columns@", Join(columns, ", "));
    ReplaceAll(definition, "@values@", Join(values, ", "));
    // Must come last, since the {f} fields arrive with the texts put in for @applied@ and
    // @values@.
    ReplaceAll(definition, "{f}", f);
    return definition;
}

// Ignores case and returns null for a table that isn't merged, so callers must check the result.
const MergeProcedure* FindMergeProcedure(std::string_view table) {
    for (const MergeProcedure& procedure : GetMergeProcedures()) {
        if (ToLower(procedure.table) == ToLower(std::string(table))) return &procedure;
    }
    return nullptr;
}

// The statement takes one array per parameter, all of the same length, and returns the 1-based
// positions of the applied rows as one text, in no promised order. With NewerReport, local reports
// 5 and 9 and a third key not present, incoming reports 6, 8 and 1 apply the first and third rows,
// as "1,3". If no row is applied, the result is null and not an empty text.
std::string MergeBatchStatement(const MergeProcedure& procedure) {
    // An extra insert column, a follow-up statement or a missing key has no counterpart in the
    // batch, so SITENAMEMAP, PROPERTY_RESULTS_EXCLUSIONS and REPLICATION_GRAPH_VIEW_SETTINGS are
    // refused here and can only use their functions. An insertOnly list is supported.
    if (*procedure.insertExtra != 0 || *procedure.onApplied != 0 || *procedure.key == 0) {
        throw MalformedMergeProcedure(std::string("no set-based merge for ") + procedure.table);
    }
    const std::vector<MergeParameter> parameters = MergeParameters(procedure);
    const std::vector<std::string> key = SplitMergeNames(procedure.key);
    const std::vector<std::string> insertOnly = SplitMergeNames(procedure.insertOnly);

    std::vector<std::string> arrays, names, assignments, columns, values, keyMatch;
    for (const MergeParameter& parameter : parameters) {
        // One placeholder per parameter, the two origin ones last: ACTION_FLAGS has three of its
        // own and so needs five arrays.
        arrays.push_back("?::" + parameter.type + "[]");
        names.push_back(parameter.name);
        columns.push_back(parameter.column);
        values.push_back("u." + parameter.name);
        if (!Contains(key, parameter.name) && !Contains(insertOnly, parameter.name)) {
            assignments.push_back(parameter.column + " = u." + parameter.name);
        }
    }
    for (const std::string& name : key) {
        const MergeParameter& parameter = FindParameter(parameters, name);
        keyMatch.push_back("t." + parameter.column + " = u." + name + (parameter.type == "varchar" ? "::citext" : ""));
    }
    const std::string table = procedure.table;
    // The same text serves twice: in the existence test u is the unnested input, in the update the
    // materialized result. Unlike the function, the statement sets Sequence itself, for updates
    // and inserts alike. The inserted part is not read at the end, but PostgreSQL runs it
    // regardless; its positions are taken from the rows of u that were not found.
    const std::string keyCondition = Join(keyMatch, " AND ");
    // Every key comes once in a batch, so the rows are independent. Each row
    // is looked up once for whether the table holds its key (as the
    // statement began): the update takes the rows found that the rule lets
    // win (rule and key checked again on the row it updates), the insert the
    // rows not found, and the others are kept. The applied positions come as
    // one text, not a result row each.
    return "WITH u AS MATERIALIZED (SELECT u.*, EXISTS (SELECT 1 FROM " + table + " t WHERE " + keyCondition +
           ") AS found FROM unnest(" + Join(arrays, ", ") + ") WITH ORDINALITY AS u(" + Join(names, ", ") +
           ", n)), updated AS (UPDATE " + table + " t SET " + Join(assignments, ", ") +
           ", Sequence = nextval('rowversion_counter') FROM u WHERE u.found AND " + keyCondition + " AND " +
           RuleCondition(procedure.rule, "u") + " RETURNING u.n), inserted AS (INSERT INTO " + table + " (" +
           Join(columns, ", ") + ", Sequence) SELECT " + Join(values, ", ") +
           ", nextval('rowversion_counter') FROM u WHERE NOT u.found RETURNING 1) SELECT string_agg(a.n::text, "
           "',') FROM (SELECT n FROM updated UNION ALL SELECT n FROM u WHERE NOT u.found) a";
}
