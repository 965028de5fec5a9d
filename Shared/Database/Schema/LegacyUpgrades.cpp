/*
 * Brings an older database to the current schema one step at a time, some of the 1.58 steps
 * passing through the table shapes of version 1.67. The usual move renames the old table, creates
 * the new one under the original name, copies the rows with one INSERT ... SELECT and drops the
 * old table. Steps hand data to each other only through the database: OldSiteID in SITENAMEMAP,
 * the PRE70_PROPERTY_MAPPING table and ReportNumber in COMPUTERS are filled by one step and joined
 * by later ones, so the order of calls matters. The 1.58 steps read action-site objects from
 * PROPERTIES and TEXTFIELDS, and ConvertActionSiteObjects then moves those objects into
 * ACTION_DEFS and LOCAL_OBJECT_DEFS, which the steps after it rely on.
 */
#include "Database/Schema/LegacyUpgrades.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Objects/FieldCount.h"
#include "Database/Objects/ObjectFieldsXML.h"
#include "Database/RowVersion/RowVersionScheme.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/LegacyUpgradesInternal.h"
#include "Database/Schema/MigrationSteps.h"
#include "Database/Schema/RowVersionHook.h"
#include "Database/Schema/SchemaScripts.h"
#include "Database/Schema/SchemaWriter.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/CertificateSetEncoding.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Windows/Certificates/OperatorCertificates.h"

namespace LegacyUpgrade {

namespace {

// Suffix of a table that is set aside. The SELECT texts handed to Rebuild spell the resulting name
// out, such as USERINFO_PRE_UPGRADE, so a change here has to be made in those strings too.
constexpr const char* kAside = "_PRE_UPGRADE";

void Run(DatabaseConnection& connection, const std::string& sql) { ExecuteSQLLogged(sql, connection); }

// PostgreSQL folds unquoted identifiers to lower case, so a catalog lookup for PROPERTIES has to
// compare with properties.
std::string Lower(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return EqualsIgnoringCase(ConstData(a), ConstData(b));
}

// Whether a table (or view) of exactly this name exists in the current schema.
bool RelationExists(DatabaseConnection& connection, const std::string& name) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(Lower(name));
    // pg_class lists indexes as well as tables and views, which is why RekeyComputerAdministrators
    // can ask for an index through the same query.
    statement.ExecuteDirect(
        "select 1 from pg_catalog.pg_class where relnamespace = current_schema()::regnamespace and relname = ?");
    return statement.Fetch();
}

// Matches on the name alone, so one overload of a routine is enough for a true result, whatever
// its arguments are.
bool RoutineExists(DatabaseConnection& connection, const std::string& name) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(Lower(name));
    statement.ExecuteDirect(
        "select 1 from pg_catalog.pg_proc where pronamespace = current_schema()::regnamespace and proname = ?");
    return statement.Fetch();
}

// Gives the first column of the result, with NULL turned into an empty string, so a caller can't
// tell the two apart. The rows are all in memory and the statement is gone before the function
// returns; callers can therefore alter or drop the tables they just queried while they loop over
// the values.
std::vector<std::string> ReadColumn(DatabaseConnection& connection, const std::string& sql) {
    std::vector<std::string> values;
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(sql);
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) values.push_back(columns.OptionalText().value_or(""));
    return values;
}

// Gives the first row's value, or an empty string when there is no row or the value is NULL.
// Further rows are ignored.
std::string ReadValue(DatabaseConnection& connection, const std::string& sql) {
    const std::vector<std::string> values = ReadColumn(connection, sql);
    return values.empty() ? std::string() : values.front();
}

// The citext type, the row-version scheme and the console role that the
// current tables need (an old database has none of them).
void EnsureUpgradeBase(DatabaseConnection& connection) {
    CreateConsoleRole(connection);
    // Definitions with citext columns, such as PROPERTIES in its 1.67 shape, can't be created
    // without the extension. IF NOT EXISTS matters because both UpgradeOperators158 and
    // AddSubscriptionColumns come through here, so an upgrade that runs both repeats it.
    Run(connection, "CREATE EXTENSION IF NOT EXISTS citext");
    InstallRowVersionScheme(connection.GetODBCHandle());
}

const DBTableSpecification& FindSpecification(const std::string& name) {
    // Built on the first call and kept until the process ends. The vector never changes
    // afterwards, so the references handed out stay valid.
    static const std::vector<DBTableSpecification> specifications = BuildSchemaSpecifications();
    for (const DBTableSpecification& specification : specifications) {
        if (SameIgnoringCase(specification.name, name)) return specification;
    }
    // An unknown name throws instead of giving a null result, so CreateCurrentObject stops before
    // it has sent any SQL.
    throw ExceptionPL("The schema has no definition of " + name + ".");
}

// A definition text can hold several statements. They are sent one by one in the order of the
// text, so a statement may build on those before it.
void RunStatements(DatabaseConnection& connection, const std::string& text) {
    for (const std::string& statement : SplitSchemaStatements(text)) Run(connection, statement);
}

// Makes a table or routine of the current schema from its own definition:
// a table with its indexes, default rows, grants and (when asked) the
// row-version trigger.
void CreateCurrentObject(DatabaseConnection& connection, const std::string& name, bool attachRowVersion = true) {
    const DBTableSpecification& specification = FindSpecification(name);
    RunStatements(connection, specification.createText);
    const bool isRoutine = specification.isFunction || specification.isProcedure;
    // Routines and views hold no rows of their own to version, and tables without the column are
    // left out as well. When the trigger is wanted it is attached here, before Rebuild copies the
    // old rows in, so the copied rows pass through it.
    if (!isRoutine && !specification.isView && attachRowVersion && HasRowVersionColumn(name)) {
        AttachRowVersionScheme(connection, name);
    }
    // Grants come last because they name an object that must exist by then.
    if (!specification.grantText.empty()) RunStatements(connection, specification.grantText);
}

// Moves a table out of the way of its new shape: its constraints and indexes
// go (their names are the new table's) and it takes the name NAME_PRE_UPGRADE.
void SetTableAside(DatabaseConnection& connection, const std::string& table) {
    // Constraints go first because PostgreSQL refuses DROP INDEX on an index that backs a primary
    // key or unique constraint. Once they are gone, the query below lists plain indexes.
    DropAllConstraints(connection, table);
    for (const std::string& index :
         ReadColumn(connection,
                    "select quote_ident(indexname) from pg_catalog.pg_indexes where schemaname = "
                    "current_schema() and tablename = '" +
                        Lower(table) + "'")) {
        // Renaming a table leaves its indexes with their old names, and index names are unique
        // within a schema, so an index kept here would collide with the one the new table creates.
        // The name comes through quote_ident and can be put into the statement as it is.
        Run(connection, "DROP INDEX " + index);
    }
    // PROPERTIES becomes PROPERTIES_PRE_UPGRADE with its rows untouched, which leaves the original
    // name free for the new table.
    Run(connection, "ALTER TABLE " + table + " RENAME TO " + table + kAside);
}

// The old table goes, with the views built on it (the schema writer makes
// them again).
void DropAside(DatabaseConnection& connection, const std::string& table) {
    // A view is bound to the table itself and not to its name, so it follows the rename and still
    // depends on the old table here. Without CASCADE the drop would be refused as long as such a
    // view exists.
    Run(connection, "DROP TABLE " + table + kAside + " CASCADE");
}

// Builds the table anew in its current shape (or its shape of version 1.67)
// and fills it with the rows the select gives from the old table, which is
// named NAME_PRE_UPGRADE in it.
void Rebuild(DatabaseConnection& connection, const std::string& table, const std::string& columns,
             const std::string& select, bool version167 = false) {
    // The order is fixed: the name must be free before the new table is created, and the old table
    // must stay until its rows are copied. The columns argument and the select list are matched by
    // position. A column left out of both takes the new table's default, so a NOT NULL column
    // without a default has to be listed.
    SetTableAside(connection, table);
    if (version167) {
        CreateVersion167Table(connection, table);
    } else {
        CreateCurrentObject(connection, table);
    }
    Run(connection, "INSERT INTO " + table + " ( " + columns + " ) " + select);
    DropAside(connection, table);
}

// The latest version of every object of the action site in the old object
// tables: "P" joined to "V" (use inside a FROM clause).
const char* kLatestActionSiteObjects =
    "PROPERTIES P join VERSIONS V on V.Sitename = P.Sitename and V.ID = P.ID and V.IsPatchel = P.IsPatchel "
    "and V.LatestVersion = P.Version and P.Sitename = 'ActionSite'";

// Updates the field and inserts it only when the update touched no row, so a repeated call doesn't
// add a second row. The insert gives ManyVersion the four bytes 00 00 00 01, while the update
// leaves ManyVersion as it was.
void SetAdminFieldText(DatabaseConnection& connection, const std::string& name, const std::string& value) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    // The markers are filled in order of appearance: value before name for the update, name before
    // value for the insert below.
    parameters.Text(value);
    parameters.Text(name);
    statement.ExecuteDirect("update ADMINFIELDS set FieldContents = ? where FieldName = ?");
    if (statement.GetRowCount() != 0) return;
    ODBCStatement insert(connection.GetODBCHandle());
    ODBCParameters values(insert);
    values.Text(name);
    values.Text(value);
    insert.ExecuteDirect(
        "insert into ADMINFIELDS ( FieldName, FieldContents, ManyVersion ) values ( ?, ?, decode('00000001', 'hex') )");
}

void DeleteAdminFieldNamed(DatabaseConnection& connection, const std::string& name) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(name);
    statement.ExecuteDirect("delete from ADMINFIELDS where FieldName = ?");
}

std::string GetServerIDText(DatabaseConnection& connection) {
    const std::string id = ReadValue(connection, "select ServerID from DBINFO");
    // The result is pasted into SQL text as a number, so a missing row or a NULL has to become
    // "0"; an empty string would leave a broken expression.
    return id.empty() ? "0" : id;
}

}  // namespace

void CreateVersion167Table(DatabaseConnection& connection, const std::string& name) {
    const std::string table = Lower(name);
    if (table == "dbinfo") {
        CreateCurrentObject(connection, "DBINFO");
        // UpgradeAdministratorsAndDBInfo brings both columns back and works out their values.
        Run(connection, "ALTER TABLE DBINFO DROP COLUMN MaxObjectID, DROP COLUMN DatabaseEpoch");
    } else if (table == "sitenamemap") {
        CreateCurrentObject(connection, "SITENAMEMAP");
        // AddSubscriptionColumns later copies ActionSMIME into SubscribeSMIME and gives
        // UnsubscribeSMIME an empty text.
        Run(connection, "ALTER TABLE SITENAMEMAP RENAME COLUMN SubscribeSMIME TO ActionSMIME");
        Run(connection, "ALTER TABLE SITENAMEMAP DROP COLUMN UnsubscribeSMIME, DROP COLUMN SubscriptionGroup");
    } else if (table == "properties" || table == "textfields") {
        const bool properties = table == "properties";
        // One statement text serves both tables, since both start with the four columns that
        // identify one version of an object. TEXTFIELDS adds FieldName and FieldNumber to the key
        // because an object has many fields and one name may occur under several numbers.
        Run(connection,
            std::string("CREATE TABLE ") + (properties ? "PROPERTIES" : "TEXTFIELDS") +
                " ( Sitename citext NOT NULL, ID integer NOT NULL, IsPatchel smallint NOT NULL, Version bytea NOT "
                "NULL, " +
                (properties
                     ? "ParentID integer NOT NULL, CreationTime timestamp(3) NOT NULL, UserName citext NOT NULL, "
                       "ContentType smallint NOT NULL, Name varchar(255) NULL, "
                     : "FieldName citext NOT NULL, FieldNumber integer NOT NULL, FieldContents text NULL, ") +
                "Sequence bigint NOT NULL DEFAULT 0, OriginServerID smallint NULL, OriginSequence bigint NULL, " +
                (properties ? "CONSTRAINT pk_properties PRIMARY KEY ( Sitename, ID, IsPatchel, Version ) )"
                            : "CONSTRAINT pk_textfields PRIMARY KEY ( Sitename, ID, IsPatchel, Version, FieldName, "
                              "FieldNumber ) )"));
        // The table did not come from CreateCurrentObject, so the row-version trigger has to be
        // attached by hand.
        AttachRowVersionScheme(connection, properties ? "PROPERTIES" : "TEXTFIELDS");
    } else if (table == "actions") {
        Run(connection,
            "CREATE TABLE ACTIONS ( ActionID integer NOT NULL, IsDeleted smallint NOT NULL DEFAULT 0, Sequence bigint "
            "NOT NULL DEFAULT 0, ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'), OriginServerID "
            "smallint NULL, OriginSequence bigint NULL, CONSTRAINT pk_actions PRIMARY KEY ( ActionID ) )");
        AttachRowVersionScheme(connection, "ACTIONS");
    } else if (table == "actionpresets") {
        CreateCurrentObject(connection, "ACTIONPRESETS");
        // USING '' puts an empty text into rows that already exist instead of converting them. The
        // old presets are not affected, because Rebuild copies them in after this returns.
        // ConvertActionSiteObjects later turns the texts into bytes.
        Run(connection, "ALTER TABLE ACTIONPRESETS ALTER COLUMN PresetData TYPE text USING ''");
    } else if (table == "statistical_samples") {
        // The false argument keeps the row-version trigger off, because the Sequence column is
        // dropped again in the next statement.
        CreateCurrentObject(connection, "STATISTICAL_SAMPLES", false);
        Run(connection,
            "ALTER TABLE STATISTICAL_SAMPLES DROP COLUMN ReportNumber, DROP COLUMN Sequence, DROP COLUMN "
            "OriginServerID, DROP COLUMN OriginSequence");
    } else if (table == "statistical_bins") {
        CreateCurrentObject(connection, "STATISTICAL_BINS", false);
        // The key is dropped before the columns are removed and is made again below from columns
        // that this shape keeps.
        Run(connection, "ALTER TABLE STATISTICAL_BINS DROP CONSTRAINT PK_STATISTICAL_BINS");
        Run(connection,
            "ALTER TABLE STATISTICAL_BINS DROP COLUMN Sequence, DROP COLUMN OriginServerID, DROP COLUMN "
            "OriginSequence");
        // One bin exists for a given property, start time and duration. A copy from the old table
        // fails here if two old rows map to the same five values.
        Run(connection,
            "ALTER TABLE STATISTICAL_BINS ADD CONSTRAINT PK_STATISTICAL_BINS PRIMARY KEY ( SiteID, AnalysisID, "
            "PropertyID, StartTime, Duration )");
    } else if (table == "computer_administrators") {
        CreateCurrentObject(connection, "COMPUTER_ADMINISTRATORS", false);
        Run(connection, "ALTER TABLE COMPUTER_ADMINISTRATORS DROP COLUMN IsAdministerable, DROP COLUMN Sequence");
        // RekeyComputerAdministrators takes the presence of this index as the sign that the table
        // needs no work.
        Run(connection, "CREATE INDEX IX_COMPUTER_ADMINISTRATORS ON COMPUTER_ADMINISTRATORS ( UserID, ComputerID )");
    } else {
        // A name without a branch is an error of the caller. Falling back to the current
        // definition would hide it and produce a table of the wrong shape.
        throw ExceptionPL("Version 1.67 has no table " + name + " of its own.");
    }
}

// ---- 1.58 only ----

void SwapStatisticalBinTimes(DatabaseConnection& connection) {
    // SQL computes both right-hand sides from the old row, so the two columns swap without a
    // helper column. A row with StartTime 3600.0 and Duration 1000000.0 ends as StartTime
    // 1000000.0 and Duration 3600.0. It no longer matches the condition then, so running the
    // statement again leaves it alone.
    Run(connection,
        "update STATISTICAL_BINS \nset Duration = StartTime, \n    StartTime = Duration \nwhere StartTime = 3600.0 \n"
        "   or StartTime = 86400.0 \n");
}

void RekeyComputerAdministrators(DatabaseConnection& connection) {
    // RelationExists also finds indexes. This one is created as the last action below, so its
    // presence means that the key is in place as well.
    if (RelationExists(connection, "IX_COMPUTER_ADMINISTRATORS")) return;
    DropAllConstraints(connection, "COMPUTER_ADMINISTRATORS");
    // The key leads with ComputerID and the index below with UserID, so a lookup from either side
    // has an index to use.
    Run(connection,
        "ALTER TABLE COMPUTER_ADMINISTRATORS ADD CONSTRAINT pk_computerAdministrators PRIMARY KEY ( ComputerID, "
        "UserID )");
    Run(connection, "CREATE INDEX IX_COMPUTER_ADMINISTRATORS ON COMPUTER_ADMINISTRATORS ( UserID, ComputerID )");
}

void UpgradeOperators158(DatabaseConnection& connection) {
    // USERINFO is made from its current definition, so the type, the trigger scheme and the role
    // must be there first. In the select, the level is tested before the operator's own setting: a
    // row with level 1001 and privilege 2 gets privilege 1 and IsMaster 1, while a row with a NULL
    // level falls to the other branch.
    EnsureUpgradeBase(connection);
    // Authorization level 1001 marks a master operator, who sees every
    // unmanaged asset; others without a setting get 2.
    Rebuild(connection, "USERINFO",
            "Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, IsMaster, IsDeleted",
            "select Username, UserCreationTime, LastLoginTime, UserID::integer, case when AuthorizationLevel = 1001 "
            "then 1 else coalesce( UnmanagedAssetPrivilege, 2 ) end, case when AuthorizationLevel = 1001 then 1 "
            "else 0 end, 0 from USERINFO_PRE_UPGRADE");
}

void RetireApprovalScheme158(DatabaseConnection& connection) {
    // CASCADE takes the views that depend on these tables along, and IF EXISTS covers a database
    // that lacks some of them.
    for (const char* table : {"SITEVERSIONS", "CHECKOUT", "APPROVAL", "APPROVAL_VERSIONS"}) {
        Run(connection, std::string("drop table if exists ") + table + " cascade");
    }
    // Some of the six views, levels 0 to 5, may already be gone through the CASCADE above, hence
    // IF EXISTS.
    for (int level = 0; level <= 5; ++level)
        Run(connection, "drop view if exists APPROVAL_VIEW" + std::to_string(level));
    // The approval roles lose their members, then go.
    for (int level = 0; level <= 5; ++level) {
        // Roles belong to the whole PostgreSQL server and not to one database. The DROP ROLE below
        // therefore fails if the role still owns objects or holds privileges in another database
        // too.
        const std::string role = "vnt_approval_level_" + std::to_string(level);
        // For a role that doesn't exist the list is empty, so no REVOKE is sent that would fail.
        // Member names are login names and may need quoting, which quote_ident does; the role name
        // is fixed lower-case text and needs none.
        const std::vector<std::string> members = ReadColumn(
            connection,
            "select quote_ident(m.rolname) from pg_catalog.pg_auth_members a join pg_catalog.pg_roles r on r.oid = "
            "a.roleid join pg_catalog.pg_roles m on m.oid = a.member where r.rolname = '" +
                role + "' order by m.rolname");
        for (const std::string& member : members) Run(connection, "REVOKE " + role + " FROM " + member);
        Run(connection, "DROP ROLE IF EXISTS " + role);
    }
}

// Replaces the table without carrying anything over from the old row. Other steps use DBINFO in
// scalar subqueries such as ( select ServerID from DBINFO ), which PostgreSQL rejects when they
// give more than one row, so exactly one row is inserted.
void UpgradeDBInfo158(DatabaseConnection& connection) {
    Run(connection, "DROP TABLE DBINFO");
    CreateVersion167Table(connection, "DBINFO");
    // The version text stays at 1.58 because the database is still on its way, and
    // UpgradeResultsKeys reads this column to choose its work. MaxManyVersion starts empty and
    // gets its value at the end of CleanUpActionSite158.
    Run(connection,
        "insert into dbinfo ( Version, ServerID, MaxManyVersion ) values ( 'Viravoziri 1.58', 0, ''::bytea )");
}

void UpgradeSites158(DatabaseConnection& connection) {
    // What is carried over for one site. The old ID finds the row again after the table is
    // rebuilt, and the ID from the masthead replaces it.
    struct SiteData {
        std::int32_t oldSiteID = 0;
        std::uint32_t mastheadSiteID = 0;
        TIMESTAMP_STRUCT creationTime{};
        std::string masthead;
        std::string message;
    };
    // The records are read completely, and the statement is closed with its block, before
    // SITENAMEMAP is altered. PostgreSQL refuses to alter a table that a query of the same session
    // still reads.
    std::vector<SiteData> records;
    {
        // The site data 1.58 kept as action-site objects: the subscription and
        // unsubscription actions and the masthead file of each site.
        ODBCStatement statement(connection.GetODBCHandle());
        // Sites are matched to their objects by name. "Subscribe to Site " has 18 characters, so
        // the URL starts at 19; "Unsubscribe from Site " has 22, so it starts at 23. For the
        // masthead, a substring from 0 loses one position: "Abc._pxm" has length 8, and from 0 for
        // 4 gives "Abc". A site marked deleted takes the unsubscription text, others the
        // subscription text. A site that lacks one of the three objects yields no row.
        statement.ExecuteDirect(
            "select S.SiteID, P1.CreationTime, B3.FieldContents, case when S.IsDeleted != 0 then T2.FieldContents "
            "else T1.FieldContents end from SITENAMEMAP S, "
            "PROPERTIES P1 join VERSIONS V1 on V1.Sitename = P1.Sitename and V1.ID = P1.ID and V1.IsPatchel = "
            "P1.IsPatchel and V1.LatestVersion = P1.Version join TEXTFIELDS T1 on T1.Sitename = P1.Sitename and "
            "T1.ID = P1.ID and T1.IsPatchel = P1.IsPatchel and T1.Version = P1.Version and T1.FieldName = 'SMIME', "
            "PROPERTIES P2 join VERSIONS V2 on V2.Sitename = P2.Sitename and V2.ID = P2.ID and V2.IsPatchel = "
            "P2.IsPatchel and V2.LatestVersion = P2.Version join TEXTFIELDS T2 on T2.Sitename = P2.Sitename and "
            "T2.ID = P2.ID and T2.IsPatchel = P2.IsPatchel and T2.Version = P2.Version and T2.FieldName = 'SMIME', "
            "PROPERTIES P3 join VERSIONS V3 on V3.Sitename = P3.Sitename and V3.ID = P3.ID and V3.IsPatchel = "
            "P3.IsPatchel and V3.LatestVersion = P3.Version join BLOBFIELDS B3 on B3.Sitename = P3.Sitename and "
            "B3.ID = P3.ID and B3.IsPatchel = P3.IsPatchel and B3.Version = P3.Version "
            "where P1.Sitename = 'ActionSite' and P1.IsPatchel = 0 and P1.ContentType = 7 and P1.ParentID not in "
            "( 0, 1 ) and P1.Name like 'Subscribe to Site %' and S.SiteURL::varchar(256) = substring( P1.Name from "
            "19 for 256 ) "
            "and P2.Sitename = 'ActionSite' and P2.IsPatchel = 0 and P2.ContentType = 7 and P2.ParentID not in ( 0, "
            "1 ) and P2.Name like 'Unsubscribe from Site %' and S.SiteURL::varchar(256) = substring( P2.Name from "
            "23 for 256 ) "
            "and P3.Sitename = 'ActionSite' and P3.IsPatchel = 0 and P3.ContentType = 2 and P3.ParentID = 0 and "
            "P3.Name like '%._pxm' and S.UndecoratedSitename = substring( P3.Name from 0 for length( P3.Name ) - 4 )");
        ODBCColumnReader columns(statement);
        while (columns.Fetch()) {
            SiteData record;
            // The reader hands out columns in the order of the select list, so these four calls
            // can't be rearranged without changing the query.
            record.oldSiteID = columns.Integer();
            record.creationTime = columns.Timestamp();
            record.masthead = columns.Bytes();
            record.message = columns.OptionalText().value_or("");
            records.push_back(std::move(record));
        }
    }
    // The new site ID is taken from the masthead and not from the old table. All mastheads are
    // loaded before the first change to SITENAMEMAP.
    for (SiteData& record : records) {
        MastheadItem masthead;
        masthead.LoadText(ConstData(record.masthead), 7, MastheadTrustAnchors::GetInstance());
        record.mastheadSiteID = masthead.GetSiteID();
    }

    // The new shape, every site first with empty texts, as the columns came.
    SetTableAside(connection, "SITENAMEMAP");
    CreateVersion167Table(connection, "SITENAMEMAP");
    // Rows first go in without a time or a version, so both columns must accept NULL until the
    // updates below have run.
    Run(connection, "ALTER TABLE SITENAMEMAP ALTER COLUMN ModificationTime DROP NOT NULL");
    Run(connection, "ALTER TABLE SITENAMEMAP ALTER COLUMN ManyVersion DROP NOT NULL");
    // The key is off while IDs are replaced one site at a time, since a site's new ID may equal
    // the old ID of a site that has not been updated yet.
    Run(connection, "ALTER TABLE SITENAMEMAP DROP CONSTRAINT pk_sitenamemap");
    // The old SiteID is written twice: as a provisional SiteID, and as OldSiteID, by which the
    // results, comments, visibility and property mapping find their new site.
    Run(connection,
        "insert into SITENAMEMAP ( SiteID, SiteURL, Sitename, UndecoratedSitename, IsDeleted, OldSiteID, Masthead, "
        "ActionSMIME ) select SiteID::integer, SiteURL::varchar(256), Sitename::varchar(128), "
        "UndecoratedSitename::varchar(128), IsDeleted, SiteID, '', '' from SITENAMEMAP_PRE_UPGRADE");
    DropAside(connection, "SITENAMEMAP");
    for (const SiteData& record : records) {
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        // The column is a signed 32-bit integer, so an ID from 2147483648 up is stored as a
        // negative number with the same bits; 4294967295 becomes -1.
        parameters.Integer(static_cast<std::int32_t>(record.mastheadSiteID));
        parameters.LongText(record.masthead);
        parameters.LongText(record.message);
        parameters.Timestamp(record.creationTime);
        parameters.Integer(record.oldSiteID);
        statement.ExecuteDirect(
            "update SITENAMEMAP \nset SiteID           = ?, \n    Masthead         = ?, \n    ActionSMIME      = ?, \n"
            "    ModificationTime = ?, \n    ManyVersion      = decode('00000001', 'hex') \nwhere OldSiteID      = ? "
            "\n");
    }
    // Sites for which the query above gave no record still have empty texts and no time, and they
    // go here. With them gone no NULL is left, which the two SET NOT NULL statements need.
    Run(connection,
        "delete from SITENAMEMAP where Masthead LIKE '' or ActionSMIME LIKE '' or ModificationTime is null");
    Run(connection, "alter table SITENAMEMAP \nalter column ManyVersion set not null");
    Run(connection, "alter table SITENAMEMAP \nalter column ModificationTime set not null");
    // Adding the key also checks the new IDs: two sites whose mastheads carry the same ID make
    // this statement fail.
    Run(connection, "ALTER TABLE SITENAMEMAP \nADD CONSTRAINT pk_sitenamemap PRIMARY KEY ( SiteID )");
}

// Needs the SITENAMEMAP that UpgradeSites158 built, because OldSiteID leads the results to their
// new SiteID. COMPUTERS is rebuilt before the two result tables, which copy ReportNumber from it.
// The mask keeps the low 32 bits: an old number of -1 becomes 4294967295, a NULL becomes 0.
void UpgradeComputersAndResults158(DatabaseConnection& connection) {
    // The old 32-bit report number, read as unsigned, in the low half of the new one.
    Rebuild(connection, "COMPUTERS", "ComputerID, IsDeleted, LastReportTime, IsRelay, ReportNumber",
            "select ComputerID, IsDeleted, LastReportTime, IsRelay, coalesce( LastReportSequenceNumber, 0 )::bigint "
            "& 4294967295 from COMPUTERS_PRE_UPGRADE");
    // Results of computers that are gone and of dropped sites stay behind.
    Rebuild(connection, "PATCHELRESULTS",
            "SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, LastBecameRelevant, LastBecameNonRelevant, "
            "ReportNumber",
            "select S.SiteID, R.ID, R.ComputerID, R.IsRelevant, R.FirstBecameRelevant, R.LastBecameRelevant, "
            "R.LastBecameNonRelevant, C.ReportNumber from PATCHELRESULTS_PRE_UPGRADE R, COMPUTERS C, SITENAMEMAP S "
            "where R.ComputerID = C.ComputerID and R.SiteID = S.OldSiteID");
    // The join drops results of computers that are not in COMPUTERS, and each remaining row takes
    // the report number its computer has now.
    Rebuild(connection, "ACTIONRESULTS",
            "ComputerID, ActionID, StartTime, EndTime, TryCount, RetryCount, LineNumber, State, ReportNumber",
            "select R.ComputerID, R.ActionID, R.StartTime, R.EndTime, R.TryCount, R.RetryCount, R.LineNumber, "
            "R.State, C.ReportNumber from ACTIONRESULTS_PRE_UPGRADE R, COMPUTERS C where R.ComputerID = "
            "C.ComputerID");
}

// Builds PRE70_PROPERTY_MAPPING, which leads from an old property ID to the site, analysis and
// property that replace it as key. It reads the mapped SITENAMEMAP, so it runs after
// UpgradeSites158, and it must run before UpgradePropertyResults158, which joins the mapping.
void MapProperties158(DatabaseConnection& connection) {
    // ParentID 0 leaves out properties that are already in the trash, which have ParentID 1.
    const std::string latest =
        std::string(kLatestActionSiteObjects) + " and P.IsPatchel = 0 and P.ContentType = 5 and P.ParentID = 0";
    // Joins one named field of the object under its own alias. These are inner joins, so an object
    // that lacks one of the three source fields drops out of the first half of the UNION.
    const auto field = [](const char* alias, const char* name) {
        return std::string("join TEXTFIELDS ") + alias + " on " + alias + ".Sitename = P.Sitename and " + alias +
               ".ID = P.ID and " + alias + ".IsPatchel = P.IsPatchel and " + alias + ".Version = P.Version and " +
               alias + ".FieldName = '" + name + "' ";
    };
    // A property with source fields takes its key from them: old site 12, template 34 and question
    // 2 give the new ID of site 12, analysis 34 and property 2. One not marked as an override
    // becomes an analysis of the action site with a single property, so ID 57 maps to the action
    // site, 57 and 1.
    Run(connection,
        "CREATE TABLE PRE70_PROPERTY_MAPPING AS select P.ID, S.SiteID, CAST( CAST( T2.FieldContents as "
        "varchar(255) ) as integer ) as AnalysisID, CAST( CAST( T3.FieldContents as varchar(255) ) as integer ) as "
        "PropertyID from " +
            latest + " " + field("T1", "SourceSiteID") + field("T2", "SourceTemplateID") +
            field("T3", "SourceQuestionID") +
            "join SITENAMEMAP S on CAST( CAST( T1.FieldContents as varchar(255) ) as bigint ) = S.OldSiteID "
            "UNION select P.ID, ( select SiteID from SITENAMEMAP where Sitename = 'ActionSite' ), P.ID, 1 from " +
            latest +
            " where not exists ( select 1 from TEXTFIELDS T where T.Sitename = P.Sitename and T.ID = P.ID and "
            "T.IsPatchel = P.IsPatchel and T.Version = P.Version and T.FieldName = 'IsPropertyOverride' and CAST( "
            "T.FieldContents as varchar(100) ) = 'Yes' )");
    // Every duplicate of a (site, analysis, property) but the lowest ID goes to the trash.
    const std::string duplicates =
        "select M.ID from PRE70_PROPERTY_MAPPING M join ( select SiteID, AnalysisID, PropertyID, min(ID) as MinID "
        "from PRE70_PROPERTY_MAPPING group by SiteID, AnalysisID, PropertyID having count(*) > 1 ) G on M.SiteID = "
        "G.SiteID and M.AnalysisID = G.AnalysisID and M.PropertyID = G.PropertyID where M.ID != G.MinID";
    // The update comes before the delete because both find the duplicates through the mapping
    // table, and after the delete there are none to find. If IDs 40, 52 and 61 share a key, 40
    // stays, while 52 and 61 get ParentID 1 and then leave the mapping.
    Run(connection,
        "update PROPERTIES P set ParentID = 1 from VERSIONS V where V.Sitename = P.Sitename and V.ID = P.ID and "
        "V.IsPatchel = P.IsPatchel and P.Version = V.LatestVersion and P.Sitename = 'ActionSite' and P.ID in ( " +
            duplicates + " )");
    Run(connection, "delete from PRE70_PROPERTY_MAPPING \nwhere ID in ( " + duplicates + " )");
    // The subselect for the action site's ID gives NULL if SITENAMEMAP has no such row; the step
    // then stops here instead of writing results without a site.
    for (const char* column : {"SiteID", "AnalysisID", "PropertyID"}) {
        Run(connection, std::string("alter table PRE70_PROPERTY_MAPPING alter column ") + column + " set not null");
    }
    Run(connection,
        "alter table PRE70_PROPERTY_MAPPING add constraint pk_pre70_property_mapping primary key ( SiteID, "
        "AnalysisID, PropertyID )");
    // An old ID may lead to one place only, or the joins in UpgradePropertyResults158 would
    // multiply its rows.
    Run(connection, "create unique index IX_OverrideID on PRE70_PROPERTY_MAPPING ( ID )");
    // The statistics and results of the trashed properties go.
    const std::string trashed = std::string("select P.ID from ") + kLatestActionSiteObjects +
                                " and P.IsPatchel = 0 and P.ContentType = 5 and P.ParentID = 1";
    // These four tables still have the old ID column, so the deletion has to happen before
    // UpgradePropertyResults158 rebuilds them. It covers properties that were in the trash before
    // the upgrade as well as the duplicates just moved there.
    for (const char* table : {"STATISTICAL_SAMPLES", "STATISTICAL_BINS", "LONGQUESTIONRESULTS", "QUESTIONRESULTS"}) {
        Run(connection, std::string("delete from ") + table + " \nwhere ID in ( " + trashed + " )");
    }
}

void UpgradePropertyResults158(DatabaseConnection& connection) {
    // The statistics: keyed by site, analysis and property in place of the old ID.
    const std::vector<std::string> sampleColumns = ReadColumn(
        connection,
        "select column_name from information_schema.columns where table_schema = current_schema() and table_name = "
        "'statistical_samples' and column_name not in ( 'id', 'siteid' ) order by ordinal_position");
    // Both column lists are read while the tables still have their old names and columns. They
    // carry over whatever else the tables hold, so each listed column must also exist in the 1.67
    // shape.
    const std::vector<std::string> binColumns = ReadColumn(
        connection,
        "select column_name from information_schema.columns where table_schema = current_schema() and table_name = "
        "'statistical_bins' and column_name not in ( 'id', 'siteid' ) order by ordinal_position");
    // Every name gets a leading comma, so the text can follow a fixed list directly: a and b with
    // the prefix "X." give ", X.a, X.b", and an empty list adds nothing.
    const auto join = [](const std::vector<std::string>& columns, const std::string& prefix) {
        std::string text;
        for (const std::string& column : columns) text += ", " + prefix + column;
        return text;
    };
    // The new key comes from the mapping. The site falls back to the row's own SiteID when its old
    // ID has no mapping.
    Rebuild(connection, "STATISTICAL_SAMPLES", "SiteID, AnalysisID, PropertyID" + join(sampleColumns, ""),
            "select coalesce( M.SiteID, X.SiteID ), M.AnalysisID, M.PropertyID" + join(sampleColumns, "X.") +
                " from STATISTICAL_SAMPLES_PRE_UPGRADE X left join PRE70_PROPERTY_MAPPING M on X.ID = M.ID",
            true);
    Rebuild(connection, "STATISTICAL_BINS", "SiteID, AnalysisID, PropertyID" + join(binColumns, ""),
            "select coalesce( M.SiteID, X.SiteID ), M.AnalysisID, M.PropertyID" + join(binColumns, "X.") +
                " from STATISTICAL_BINS_PRE_UPGRADE X left join PRE70_PROPERTY_MAPPING M on X.ID = M.ID",
            true);

    // Texts over 7,936 bytes live only in LONGQUESTIONRESULTS.
    SetTableAside(connection, "QUESTIONRESULTS");
    // Both old tables are set aside before either new one is filled, because the long texts are
    // gathered from the two of them together.
    SetTableAside(connection, "LONGQUESTIONRESULTS");
    CreateCurrentObject(connection, "LONGQUESTIONRESULTS");
    // The first half takes long texts whose short row has a NULL text, the second takes short rows
    // whose own text is too long. A short row can't meet both conditions, so UNION ALL doesn't
    // write the same result twice.
    Run(connection,
        "INSERT INTO LONGQUESTIONRESULTS ( SiteID, AnalysisID, PropertyID, ComputerID, ResultsText ) "
        "select M.SiteID, M.AnalysisID, M.PropertyID, L.ComputerID, L.ResultsText from LONGQUESTIONRESULTS"
        "_PRE_UPGRADE L join QUESTIONRESULTS_PRE_UPGRADE S on S.ID = L.ID and S.ComputerID = L.ComputerID and "
        "S.ResultsText is null join COMPUTERS C on C.ComputerID = L.ComputerID join PRE70_PROPERTY_MAPPING M on "
        "L.ID = M.ID "
        "UNION ALL select M.SiteID, M.AnalysisID, M.PropertyID, R.ComputerID, coalesce( R.ResultsText, '' ) from "
        "QUESTIONRESULTS_PRE_UPGRADE R join COMPUTERS C on C.ComputerID = R.ComputerID join "
        "PRE70_PROPERTY_MAPPING M on R.ID = M.ID where octet_length( R.ResultsText ) > 7936");
    CreateCurrentObject(connection, "QUESTIONRESULTS");
    // A text of 8000 bytes becomes NULL here, since the statement above stored it as a long text;
    // one of exactly 7936 bytes stays. For a NULL text the comparison is not true, so it stays
    // NULL, which marks that the text is to be looked up in LONGQUESTIONRESULTS.
    Run(connection,
        "INSERT INTO QUESTIONRESULTS ( SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, "
        "ResultsCount, ResultsText, ReportNumber ) select M.SiteID, M.AnalysisID, M.PropertyID, R.ComputerID, "
        "R.IsFailure, R.IsPlural, R.ResultsCount, case when octet_length( R.ResultsText ) > 7936 then null else "
        "R.ResultsText end, C.ReportNumber from QUESTIONRESULTS_PRE_UPGRADE R, COMPUTERS C, PRE70_PROPERTY_MAPPING "
        "M where R.ComputerID = C.ComputerID and R.ID = M.ID");
    // Dropped only now, since the insert above still reads the old short rows and the one before
    // it read both tables.
    DropAside(connection, "LONGQUESTIONRESULTS");
    DropAside(connection, "QUESTIONRESULTS");
}

void UpgradeObjectTables158(DatabaseConnection& connection) {
    // LatestVersion is used for FirstVersion too, so an object's history starts at the version it
    // has during the upgrade.
    Rebuild(connection, "VERSIONS", "Sitename, ID, IsPatchel, LatestVersion, FirstVersion",
            "select Sitename, ID, IsPatchel, LatestVersion, LatestVersion from VERSIONS_PRE_UPGRADE");
    Rebuild(connection, "BLOBFIELDS", "Sitename, ID, IsPatchel, Version, FieldName, FieldNumber, FieldContents",
            "select Sitename, ID, IsPatchel, Version, FieldName, FieldNumber, FieldContents from "
            "BLOBFIELDS_PRE_UPGRADE");
    // PROPERTIES and TEXTFIELDS stop at the 1.67 shape, because ConvertActionSiteObjects reads
    // them in that shape and then retires them.
    Rebuild(connection, "PROPERTIES",
            "Sitename, ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, Name",
            "select Sitename, ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, Name from "
            "PROPERTIES_PRE_UPGRADE",
            true);
    Rebuild(connection, "TEXTFIELDS", "Sitename, ID, IsPatchel, Version, FieldName, FieldNumber, FieldContents",
            "select Sitename, ID, IsPatchel, Version, FieldName, FieldNumber, FieldContents from "
            "TEXTFIELDS_PRE_UPGRADE",
            true);
}

void UpgradeCommentsAndVisibility158(DatabaseConnection& connection) {
    // The row numbers keep their values.
    Rebuild(connection, "ACTION_COMMENTS", "ActionID, CommentTime, Username, Comment, IsDeleted, RowID",
            "select ActionID, CommentTime, Username, Comment, IsDeleted, RowID from ACTION_COMMENTS_PRE_UPGRADE");
    Rebuild(connection, "COMPUTER_COMMENTS", "ComputerID, CommentTime, Username, Comment, IsDeleted, RowID",
            "select ComputerID, CommentTime, Username, Comment, IsDeleted, RowID from COMPUTER_COMMENTS_PRE_UPGRADE");
    Rebuild(connection, "PATCHEL_COMMENTS", "SiteID, ID, CommentTime, Username, Comment, IsDeleted, RowID",
            "select SiteID, ID, CommentTime, Username, Comment, IsDeleted, RowID from PATCHEL_COMMENTS_PRE_UPGRADE");
    Rebuild(connection, "PATCHEL_VISIBILITY", "SiteID, PatchelID, IsVisible",
            "select SiteID, PatchelID, IsVisible from PATCHEL_VISIBILITY_PRE_UPGRADE");
    Rebuild(connection, "USER_PATCHEL_VISIBILITY", "Username, SiteID, PatchelID, IsVisible",
            "select Username, SiteID, PatchelID, IsVisible from USER_PATCHEL_VISIBILITY_PRE_UPGRADE");
    // The copied rows still carry old site numbers. A single UPDATE changes a row at most once, so
    // a new ID that equals another site's old one isn't translated again within the statement; a
    // second run could do that. Rows whose site is not in SITENAMEMAP keep their number.
    for (const char* table : {"PATCHEL_COMMENTS", "PATCHEL_VISIBILITY", "USER_PATCHEL_VISIBILITY"}) {
        Run(connection, std::string("update ") + table + " \nset SiteID = S.SiteID \nfrom SITENAMEMAP S \nwhere " +
                            table + ".SiteID = S.OldSiteID \n");
    }
}

void UpgradeUnmanagedAssets158(DatabaseConnection& connection) {
    // PostgreSQL won't drop a key while a foreign key of another table refers to it, so the
    // constraints of all six tables go before the first of them is renamed.
    for (const char* table :
         {"UNMANAGEDASSET_FIELDS", "UNMANAGEDASSET_KEY_FIELDS", "UNMANAGEDASSET_ASSETS",
          "UNMANAGEDASSET_KEY_FIELDS_TYPES", "UNMANAGEDASSET_FIELDS_TYPES", "UNMANAGEDASSET_SOURCES"}) {
        DropAllConstraints(connection, table);
    }
    // The fields first go aside, so that their old rows can be merged once
    // the tables they refer to are built.
    SetTableAside(connection, "UNMANAGEDASSET_FIELDS");
    // Sources are rebuilt before the assets, which carry a SourceID.
    Rebuild(connection, "UNMANAGEDASSET_SOURCES", "SourceID, SourceName",
            "select SourceID::integer, SourceName from UNMANAGEDASSET_SOURCES_PRE_UPGRADE");
    Rebuild(connection, "UNMANAGEDASSET_ASSETS", "AssetID, SourceID, ClientInstalled, IsDeleted",
            "select AssetID::integer, SourceID, ClientInstalled, 0 from UNMANAGEDASSET_ASSETS_PRE_UPGRADE");
    // A field type becomes filterable if a key field row uses it, so UNMANAGEDASSET_KEY_FIELDS has
    // to survive until this has run.
    Rebuild(connection, "UNMANAGEDASSET_FIELDS_TYPES", "FieldID, FieldName, IsFilterable, IsEditable",
            "select T.FieldID::integer, T.FieldName, case when exists ( select 1 from UNMANAGEDASSET_KEY_FIELDS K "
            "where K.FieldID = T.FieldID ) or T.FieldName = 'Keywords' then 1 else 0 end, case when T.FieldName in ( "
            "'Keywords', 'Notes' ) then 1 else 0 end from UNMANAGEDASSET_FIELDS_TYPES_PRE_UPGRADE T");
    Run(connection, "DROP TABLE UNMANAGEDASSET_KEY_FIELDS_TYPES");
    // Key fields become ordinary fields; of two rows of an asset and field
    // the one written last stays (a key field is written after every field).
    CreateCurrentObject(connection, "UNMANAGEDASSET_FIELDS");
    // DISTINCT ON keeps the first row of each asset and field in the ORDER BY. With field rows of
    // Sequence 10 and 20 and a key field row, the key field wins because its Written is 1; without
    // the key field, the row with Sequence 20 stays.
    Run(connection,
        "INSERT INTO UNMANAGEDASSET_FIELDS ( AssetID, FieldID, FieldContents, IsDeleted ) select distinct on ( "
        "AssetID, FieldID ) AssetID, FieldID, FieldContents, 0 from ( select AssetID, FieldID, FieldContents, 0 as "
        "Written, Sequence from UNMANAGEDASSET_FIELDS_PRE_UPGRADE union all select AssetID, FieldID, "
        "FieldContents, 1, 0 from UNMANAGEDASSET_KEY_FIELDS ) F order by AssetID, FieldID, Written desc, Sequence "
        "desc");
    Run(connection, "DROP TABLE UNMANAGEDASSET_KEY_FIELDS");
    DropAside(connection, "UNMANAGEDASSET_FIELDS");
    // The names stay as they are, but PostgreSQL still writes a new version of each row and fires
    // the table's update triggers.
    Run(connection, "UPDATE UNMANAGEDASSET_SOURCES \nSET SourceName=SourceName");
}

void UpgradePresetsAdminFieldsAndCustomSites158(DatabaseConnection& connection) {
    // Stops at the 1.67 shape, with the preset data as text, which ConvertActionSiteObjects turns
    // into bytes.
    Rebuild(connection, "ACTIONPRESETS", "PresetID, UserName, IsPrivate, PresetName, PresetData, IsDeleted",
            "select PresetIdentity::integer, UserName, IsPrivate, PresetName, PresetData, 0 from "
            "ACTIONPRESETS_PRE_UPGRADE",
            true);
    Rebuild(connection, "ADMINFIELDS", "FieldName, FieldContents",
            "select FieldName, FieldContents from ADMINFIELDS_PRE_UPGRADE");
    Rebuild(connection, "CUSTOM_SITES", "Sitename, CreatorUserID, CreationDate, IsGloballyReadable, SiteDescription",
            "select Sitename, CreatorUserID, CreationDate, IsGloballyReadable, SiteDescription from "
            "CUSTOM_SITES_PRE_UPGRADE");
    Rebuild(connection, "CUSTOM_SITE_READERS", "Sitename, UserID",
            "select Sitename, UserID from CUSTOM_SITE_READERS_PRE_UPGRADE");
    // ServerID 0 is also the number that UpgradeDBInfo158 gives this server.
    Rebuild(connection, "CUSTOM_SITE_WRITERS",
            "Sitename, UserID, IsOwner, AuthorizingMasterOperatorID, AuthorizingOwnerID, Certificate, SupportingCerts, "
            "ServerID",
            "select Sitename, UserID, IsOwner, AuthorizingMasterOperatorID, AuthorizingOwnerID, Certificate, "
            "SupportingCerts, 0 from CUSTOM_SITE_WRITERS_PRE_UPGRADE");
    // ACTIONS keeps its name and 1.67 shape for now; ConvertActionSiteObjects moves its rows to
    // ACTION_FLAGS.
    Rebuild(connection, "ACTIONS", "ActionID, IsDeleted", "select ActionID, IsDeleted from ACTIONS_PRE_UPGRADE", true);
    // The certificate tables and the procedures the later steps write with.
    CreateCurrentObject(connection, "CERTIFICATES");
    CreateCurrentObject(connection, "SITE_SUPPORTING_CERTIFICATES");
    // The version-vector functions they use first.
    for (const char* routine : {"fn_BinaryStuff", "fn_ZeroPadManyVersion", "fn_IncrementManyVersion"}) {
        // A function that is already there is left as it is.
        if (!RoutineExists(connection, routine)) CreateCurrentObject(connection, routine);
    }
    // ImportCertificateStores158 writes through the first two of these, so it has to run after
    // this step.
    for (const char* routine :
         {"certificates_addCertificate", "certificates_addSupportingCertificate", "update_adminfields"}) {
        CreateCurrentObject(connection, routine);
    }
}

// Reads the certificate store files kept as action-site objects and writes their certificates to
// the certificate tables. It needs CUSTOM_SITES and the routines from
// UpgradePresetsAdminFieldsAndCustomSites158, and PROPERTIES and BLOBFIELDS still in place.
void ImportCertificateStores158(DatabaseConnection& connection) {
    const std::vector<std::string> customSites = ReadColumn(connection, "select Sitename from CUSTOM_SITES");
    const AutoX509Stack siteCertificates = ReadX509PEMText(ConstData(GetAdminField(connection, "SiteCertificate")));
    if (siteCertificates.Size() == 0) throw ExceptionPL("The admin field \"SiteCertificate\" holds no certificate.");
    // A plain pointer into siteCertificates, which has to live as long as the pointer is used in
    // the grouping loop below.
    X509* site = siteCertificates.At(0);
    ActionSiteMastheadItem masthead;
    masthead.LoadText(ConstData(GetAdminField(connection, "Masthead")), ActionSiteMastheadItem::kActionSiteOptions,
                      MastheadTrustAnchors::GetInstance());

    // Whose store each file is: the master action site (type 0), an
    // operator's site (1, the operator's name) or a custom site (2).
    using SiteKey = std::pair<int, std::string>;
    // Assigning to a key that is already present replaces its stack. The query is ordered by ID,
    // so of two files for the same site the one with the higher ID wins.
    std::map<SiteKey, AutoX509Stack> stores;
    {
        ODBCStatement statement(connection.GetODBCHandle());
        statement.ExecuteDirect(
            std::string("select P.Name, B.FieldContents from ") + kLatestActionSiteObjects +
            " join BLOBFIELDS B on B.Sitename = P.Sitename and B.ID = P.ID and B.IsPatchel = P.IsPatchel and "
            "B.Version = P.Version where P.IsPatchel = 0 and P.ParentID = 0 and P.ContentType = 2 and P.Name like "
            "'%CertStore.dat' order by P.ID");
        ODBCColumnReader columns(statement);
        const std::string suffix = "_CustomSite-CertStore.dat";
        while (columns.Fetch()) {
            const std::string name = columns.Text();
            AutoX509Stack certificates = ReadX509Stack(ConstData(columns.Bytes()));
            const std::string lower = Lower(name);
            if (lower == "certstore.dat") {
                // Tested before the other forms, because the master store's name has nothing in
                // front of "CertStore.dat".
                stores[{0, "ActionSite"}] = std::move(certificates);
            } else if (lower.size() > suffix.size() &&
                       lower.compare(lower.size() - suffix.size(), suffix.size(), Lower(suffix)) == 0) {
                // The suffix has 25 characters, so "Payroll_CustomSite-CertStore.dat" with 32
                // leaves the first 7, "Payroll".
                const std::string customSite = name.substr(0, name.size() - suffix.size());
                for (const std::string& existing : customSites) {
                    // The key uses the spelling found in CUSTOM_SITES, not that of the file name.
                    // A store whose custom site no longer exists matches nothing and is passed
                    // over. The stack is copied and not moved, because the loop goes on and may
                    // need it again.
                    if (SameIgnoringCase(existing, customSite)) stores[{2, existing}] = certificates;
                }
            } else if (name.size() >= 14) {
                // "-CertStore.dat" has 14 characters, so "alice-CertStore.dat" gives the operator
                // name "alice".
                stores[{1, name.substr(0, name.size() - 14)}] = std::move(certificates);
            }
        }
    }
    // Each certificate under its operator; one found twice for an operator
    // belongs to none.
    std::map<std::optional<std::string>, std::vector<X509*>> byOperator;
    // byOperator holds plain pointers into the stacks of stores, so stores must not change from
    // here until the last certificate is written. Certificates for which no operator is found
    // gather under the empty optional.
    for (const auto& [key, certificates] : stores) {
        for (std::size_t i = 0; i < certificates.Size(); ++i) {
            X509* certificate = certificates.At(i);
            byOperator[GetOperatorDatabaseName(certificate, masthead.GetOperatorList(), site)].push_back(certificate);
        }
    }
    // With a null buffer OpenSSL allocates the text itself, so it has to be released with
    // OPENSSL_free after it was copied into the string. A failure gives null, which becomes an
    // empty line. The result is cut to 2048 bytes.
    const auto oneLine = [](const X509_NAME* name) {
        char* text = X509_NAME_oneline(name, nullptr, 0);
        std::string line = text != nullptr ? text : "";
        OPENSSL_free(text);
        return line.substr(0, 2048);
    };
    const auto addCertificate = [&](X509* certificate, const std::optional<std::string>& operatorName) {
        const std::string subject = oneLine(X509_get_subject_name(certificate));
        const std::string issuer = oneLine(X509_get_issuer_name(certificate));
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        // The six parameters follow the argument order of certificates_addCertificate: hash,
        // subject, issuer, serial number, operator and DER bytes.
        parameters.Bytes(GetCertificateSHA1Hash(certificate).GetData().ToString());
        parameters.Text(subject);
        parameters.Text(issuer);
        parameters.Integer(static_cast<std::int32_t>(GetCertificateSerialNumber(certificate)));
        // An empty optional is bound as NULL, which stores the certificate without an operator.
        parameters.Text(operatorName ? std::optional<std::string_view>(*operatorName) : std::nullopt);
        parameters.Bytes(EncodeX509DER(certificate));
        statement.ExecuteDirect("select certificates_addCertificate( ?, ?, ?, ?, ?, ? )");
    };
    for (const auto& [operatorName, certificates] : byOperator) {
        // Entries are counted, not distinct certificates, so one that lies in two stores counts
        // twice. If two entries are found for "alice", both are written without an operator.
        const std::optional<std::string> owner = certificates.size() > 1 ? std::nullopt : operatorName;
        for (X509* certificate : certificates) addCertificate(certificate, owner);
    }
    // Runs after the certificates are written, because a link names its certificate only by its
    // SHA-1 hash.
    for (const auto& [key, certificates] : stores) {
        for (std::size_t i = 0; i < certificates.Size(); ++i) {
            ODBCStatement statement(connection.GetODBCHandle());
            ODBCParameters parameters(statement);
            // The first half of the key is the store's type, 0, 1 or 2 as set above, and the
            // second half is the site or operator name.
            parameters.SmallInteger(static_cast<std::int16_t>(key.first));
            parameters.Text(key.second);
            parameters.Bytes(GetCertificateSHA1Hash(certificates.At(i)).GetData().ToString());
            statement.ExecuteDirect("select certificates_addSupportingCertificate( ?, ?, ? )");
        }
    }
}

// Removes action-site objects that the newer schema no longer needs, then computes MaxManyVersion
// from the versions that are left. UpgradeSites158 must have run before, since it reads the
// subscription actions and masthead files deleted here.
void CleanUpActionSite158(DatabaseConnection& connection) {
    const std::string site = "Sitename = 'ActionSite'";
    const std::string heartbeat =
        "select ID from PROPERTIES where Sitename = 'ActionSite' and Name = 'Heartbeat Analysis' and ParentID = 0 "
        "and ContentType = 6 and Version = ''::bytea";
    const std::string lastTime =
        "select ID from PROPERTIES where Sitename = 'ActionSite' and Name = 'Last Heartbeat Time' and ParentID != 0 "
        "and ContentType = 5 and Version = ''::bytea";
    const std::string actionSiteID = "( select SiteID from SITENAMEMAP where Sitename = 'ActionSite' )";
    // Results already carry the new key at this point. MapProperties158 gives a property of the
    // action site its own ID as analysis and 1 as property, hence PropertyID = 1.
    Run(connection, "delete from QUESTIONRESULTS where SiteID = " + actionSiteID + " and AnalysisID in ( " + heartbeat +
                        " ) and PropertyID = 1");
    // Has to come before the objects themselves are deleted, since the subquery finds their IDs in
    // PROPERTIES.
    Run(connection, "delete from QUESTIONRESULTS where SiteID = " + actionSiteID + " and AnalysisID in ( " + lastTime +
                        " ) and PropertyID = 1");
    const std::string lastTimeObjects =
        "select ID from PROPERTIES where Sitename = 'ActionSite' and Name = 'Last Heartbeat Time' and ParentID != 0 "
        "and ContentType = 5";
    // PROPERTIES comes last in the list because the subquery reads it; once its rows are gone, the
    // other tables would find no IDs to delete.
    for (const char* table : {"TEXTFIELDS", "VERSIONS", "PROPERTIES"}) {
        Run(connection,
            std::string("delete from ") + table + " where " + site + " and ID in ( " + lastTimeObjects + " )");
    }
    const std::string mastheadFiles =
        "select ID from PROPERTIES P where P.Sitename = 'ActionSite' and P.Name like '%._pxm' and P.ContentType = 2";
    // The mastheads now live in SITENAMEMAP, so their files can go. PROPERTIES is last again, for
    // the same subquery reason.
    for (const char* table : {"BLOBFIELDS", "TEXTFIELDS", "VERSIONS", "PROPERTIES"}) {
        Run(connection, std::string("delete from ") + table + " \nwhere Sitename = 'ActionSite' \n  and ID in ( \n" +
                            mastheadFiles + " ) \n");
    }
    // Items in the trash, with ParentID 1, stay there.
    Run(connection,
        "update PROPERTIES \nset ParentID = 0 \nwhere Sitename = 'ActionSite' \n  and ParentID != 0 \n  and ParentID "
        "!= 1 \n  and ContentType = 0 \n  and IsPatchel = 1 \n");
    const std::string folders =
        "select ID from PROPERTIES where Sitename = 'ActionSite' and IsPatchel = 0 and ContentType = 0 and ID != 0";
    const std::string children =
        "select ID from PROPERTIES where Sitename = 'ActionSite' and ParentID in ( " + folders + " )";
    // The children first: their query needs the folders.
    for (const std::string& selection : {children, folders}) {
        // The IDs are fetched before anything is deleted and then written out as a list such as
        // 12, 15, so the deletes below don't depend on rows that an earlier one removed.
        const std::vector<std::string> ids = ReadColumn(connection, selection);
        // An empty list would give "in ( )", which is a syntax error in SQL.
        if (ids.empty()) continue;
        std::string list;
        for (const std::string& id : ids) list += (list.empty() ? "" : ", ") + id;
        for (const char* table : {"TEXTFIELDS", "VERSIONS", "PROPERTIES"}) {
            Run(connection, std::string("delete from ") + table + " where " + site + " and ID in ( " + list + " )");
        }
    }
    // The greatest version as bytes compare (PostgreSQL has no max of bytea).
    Run(connection,
        "update DBINFO set MaxManyVersion = coalesce( ( select LatestVersion from VERSIONS order by LatestVersion "
        "desc limit 1 ), ''::bytea )");
}

// ---- 1.58 and 1.67 ----

void AddSubscriptionColumns(DatabaseConnection& connection) {
    // Upgrades that skip the 1.58 steps have not prepared the base yet, and SITENAMEMAP is made
    // here from its current definition. After the 1.58 steps the call is a repeat.
    EnsureUpgradeBase(connection);
    // Existing sites get an empty unsubscription message.
    Rebuild(connection, "SITENAMEMAP",
            "SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, UnsubscribeSMIME, "
            "ModificationTime, OldSiteID, IsDeleted, ManyVersion, OriginServerID, OriginSequence",
            "select SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, ActionSMIME, '', ModificationTime, "
            "OldSiteID, IsDeleted, ManyVersion, OriginServerID, OriginSequence from SITENAMEMAP_PRE_UPGRADE");
}

void ConvertActionSiteObjects(DatabaseConnection& connection) {
    connection.SetConnectionTimeout(TimeInterval());
    CreateCurrentObject(connection, "ACTION_DEFS");
    CreateCurrentObject(connection, "LOCAL_OBJECT_DEFS");

    // One object while its parts are gathered: the columns come from PROPERTIES, the fields from
    // the later scan of TEXTFIELDS. The name is optional so that a NULL name stays NULL.
    struct ObjectRow {
        std::int32_t parentID = 0;
        TIMESTAMP_STRUCT creationTime{};
        std::string userName;
        std::int16_t contentType = 0;
        std::optional<std::string> name;
        std::string version;
        std::vector<DatabaseField> fields;
    };
    using Key = std::pair<std::int32_t, std::int16_t>;
    // Holds the latest version of the action site's objects, keyed by ID and IsPatchel, until
    // their fields are complete. The two numbers are needed together because the same ID may occur
    // with both values of IsPatchel.
    std::map<Key, ObjectRow> objects;
    {
        ODBCStatement statement(connection.GetODBCHandle());
        statement.ExecuteDirect(
            "select P.ID, P.IsPatchel, P.Version, P.ParentID, \n       P.CreationTime, P.UserName, P.ContentType, "
            "P.Name \nfrom VERSIONS V, PROPERTIES P \nwhere P.IsPatchel  = V.IsPatchel \n  and P.Sitename  = "
            "'ActionSite' \n  and V.Sitename  = 'ActionSite' \n  and P.ID        = V.ID \n  and P.Version   = "
            "V.LatestVersion \n");
        ODBCColumnReader columns(statement);
        while (columns.Fetch()) {
            const std::int32_t id = columns.Integer();
            const std::int16_t isPatchel = columns.SmallInteger();
            ObjectRow row;
            // Columns are read in select order, so Version comes before ParentID here although the
            // struct lists them differently.
            row.version = columns.Bytes();
            row.parentID = columns.Integer();
            row.creationTime = columns.Timestamp();
            row.userName = columns.Text();
            row.contentType = columns.SmallInteger();
            row.name = columns.OptionalText();
            objects.emplace(Key{id, isPatchel}, std::move(row));
        }
    }
    // Writes one object to the table its content type calls for. It is called both from the scan
    // of the fields and from the loop after it, and an object must go through it once only.
    const auto insert = [&](const Key& key, const ObjectRow& row) {
        // Actions (7) and multiple-action groups (8) but the site's own row.
        const bool action = (row.contentType == 7 || row.contentType == 8) && (key.first != 0 || key.second != 0);
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Integer(key.first);
        // ACTION_DEFS has no IsPatchel column. Skipping this parameter keeps the bound values in
        // step with the markers, 8 for ACTION_DEFS and 9 for LOCAL_OBJECT_DEFS.
        if (!action) parameters.SmallInteger(key.second);
        parameters.Bytes(std::string_view(row.version));
        parameters.Integer(row.parentID);
        parameters.Timestamp(row.creationTime);
        parameters.Text(row.userName);
        parameters.SmallInteger(row.contentType);
        parameters.Text(row.name ? std::optional<std::string_view>(*row.name) : std::nullopt);
        // Every reader of the object tables checks an object's count of field
        // rows, which the old tables did not keep; the count row is outside
        // what signatures cover, so the object's signature stays valid.
        DatabaseObject counted;
        // The count is stamped on a copy, so the row passed in stays unchanged.
        counted.Fields = row.fields;
        StampFieldCount(counted);
        parameters.Bytes(SerializeObjectFields(counted.Fields));
        statement.ExecuteDirect(
            action ? "insert into ACTION_DEFS \n\t\t( ID, Version, ParentID, CreationTime, UserName, ContentType, "
                     "Name, Fields ) \nvalues ( ?,  ?,       ?,        ?,            ?,        ?,           ?,    ?  "
                     "    ) \n"
                   : "insert into LOCAL_OBJECT_DEFS \n\t\t( ID, IsPatchel, Version, ParentID, CreationTime, "
                     "UserName, ContentType, Name, Fields ) \nvalues ( ?,  ?,        ?,       ?,        ?,            "
                     "?,        ?,           ?,    ?      ) \n");
    };
    {
        ODBCStatement statement(connection.GetODBCHandle());
        // Ordering by ID and IsPatchel puts all fields of an object next to each other. The loop
        // below depends on that, because it writes an object as soon as the key changes.
        statement.ExecuteDirect(
            "select F.ID, F.IsPatchel, F.FieldName, F.FieldNumber, F.FieldContents \nfrom VERSIONS V, TEXTFIELDS F "
            "\nwhere F.Sitename  = 'ActionSite' \n  and V.Sitename  = 'ActionSite' \n  and F.ID        = V.ID \n  "
            "and F.IsPatchel  = V.IsPatchel \n  and F.Version   = V.LatestVersion \n  order by F.Sitename, F.ID, "
            "F.IsPatchel \n");
        ODBCColumnReader columns(statement);
        std::optional<Key> previous;
        while (columns.Fetch()) {
            // The braces matter: in a braced list the two reads happen from left to right, while
            // the order of function arguments in parentheses is not fixed and could swap the
            // columns.
            const Key key{columns.Integer(), columns.SmallInteger()};
            const std::string fieldName = columns.Text();
            const std::int32_t number = columns.Integer();
            const std::string contents = columns.OptionalText().value_or("");
            // The previous object has all its fields: it is written and forgotten.
            if (previous && *previous != key) {
                // With rows keyed 3, 3 and 5, the object 3 is written when the first row of 5
                // arrives. No object is found if the fields belong to something without a
                // PROPERTIES row.
                const auto done = objects.find(*previous);
                if (done != objects.end()) {
                    insert(done->first, done->second);
                    // Erasing frees the texts early and keeps the final loop from writing the
                    // object a second time.
                    objects.erase(done);
                }
            }
            previous = key;
            const auto found = objects.find(key);
            // A field whose object has no row in PROPERTIES is dropped.
            if (found != objects.end()) {
                found->second.fields.emplace_back(fieldName, static_cast<std::uint32_t>(number), ConstData(contents));
            }
        }
    }
    // The last object and those without fields.
    for (const auto& [key, row] : objects) insert(key, row);

    // Origin values are fetched from PROPERTIES by ID and version, so this has to run before that
    // table is renamed.
    for (const char* table : {"ACTION_DEFS", "LOCAL_OBJECT_DEFS"}) {
        Run(connection, std::string("update ") + table +
                            " set OriginServerID = P.OriginServerID,     OriginSequence = "
                            "P.OriginSequence  from PROPERTIES P where P.Sitename = 'ActionSite'   and P.ID       = " +
                            table + ".ID   and P.Version  = " + table + ".Version ");
    }
    // Both old tables keep their rows under the new names. Steps that read PROPERTIES or
    // TEXTFIELDS have to be finished by now, because the names no longer exist afterwards.
    Run(connection, "ALTER TABLE PROPERTIES RENAME TO PRE70_PROPERTIES");
    Run(connection, "ALTER TABLE TEXTFIELDS RENAME TO PRE70_TEXTFIELDS");
    // The action flags in their current shape, their rows kept.
    SetTableAside(connection, "ACTIONS");
    // Written out instead of calling Rebuild, because the new table has another name than the old
    // one.
    CreateCurrentObject(connection, "ACTION_FLAGS");
    Run(connection,
        "INSERT INTO ACTION_FLAGS ( ActionID, IsDeleted, ManyVersion, OriginServerID, OriginSequence ) select "
        "ActionID, IsDeleted, ManyVersion, OriginServerID, OriginSequence from ACTIONS_PRE_UPGRADE");
    DropAside(connection, "ACTIONS");
    // Only some databases have this table. Both new tables start from the progress recorded for
    // PROPERTIES: a row with servers 1 and 2 and Sequence 500 is copied once for ACTION_DEFS and
    // once for LOCAL_OBJECT_DEFS.
    if (RelationExists(connection, "replication_sequences")) {
        for (const char* table : {"ACTION_DEFS", "LOCAL_OBJECT_DEFS"}) {
            Run(connection, std::string("insert into replication_sequences ( TableName, DstServerID, SrcServerID, "
                                        "Sequence ) select '") +
                                table +
                                "', DstServerID, SrcServerID, Sequence from replication_sequences where TableName = "
                                "'PROPERTIES'");
        }
        // Follows the copies above, which read these rows. TEXTFIELDS needs no successor because
        // the fields now travel inside the object rows.
        Run(connection, "delete from replication_sequences where TableName = 'PROPERTIES'");
        Run(connection, "delete from replication_sequences where TableName = 'TEXTFIELDS'");
        Run(connection, "update replication_sequences set TableName = 'ACTION_FLAGS' where TableName = 'ACTIONS'");
    }
    SetAdminFieldText(connection, "Z:usePre70ClientCompatibleMIME", "true");
    // The preset data as the bytes of its text.
    Rebuild(connection, "ACTIONPRESETS",
            "PresetID, UserName, IsPrivate, PresetName, PresetData, IsDeleted, ManyVersion, OriginServerID, "
            "OriginSequence",
            "select PresetID, UserName, IsPrivate, PresetName, convert_to( coalesce( PresetData, '' ), 'UTF8' ), "
            "IsDeleted, ManyVersion, OriginServerID, OriginSequence from ACTIONPRESETS_PRE_UPGRADE");
}

void AddStatisticsReplicationColumns(DatabaseConnection& connection) {
    // Every existing bin was made on this server.
    const std::vector<std::string> binColumns = ReadColumn(
        connection,
        "select column_name from information_schema.columns where table_schema = current_schema() and table_name = "
        "'statistical_bins' order by ordinal_position");
    std::string bins;
    for (const std::string& column : binColumns) bins += (bins.empty() ? "" : ", ") + column;
    // The list holds every column of the old table, so each must exist in the current shape, and
    // OriginServerID must not be among them or it would be named twice.
    Rebuild(connection, "STATISTICAL_BINS", bins + ", OriginServerID",
            "select " + bins + ", ( select ServerID from DBINFO ) from STATISTICAL_BINS_PRE_UPGRADE");
    // Samples take their computer's report number; samples of computers that
    // are gone go.
    const std::vector<std::string> sampleColumns = ReadColumn(
        connection,
        "select column_name from information_schema.columns where table_schema = current_schema() and table_name = "
        "'statistical_samples' order by ordinal_position");
    std::string samples;
    std::string selected;
    // The two lists grow in step, for example "a, b" and "X.a, X.b". The prefix is needed because
    // COMPUTERS also has a ComputerID, which would be ambiguous without it.
    for (const std::string& column : sampleColumns) {
        samples += (samples.empty() ? "" : ", ") + column;
        selected += (selected.empty() ? "X." : ", X.") + column;
    }
    Rebuild(connection, "STATISTICAL_SAMPLES", samples + ", ReportNumber",
            "select " + selected +
                ", C.ReportNumber from STATISTICAL_SAMPLES_PRE_UPGRADE X join Computers C on X.ComputerID = "
                "C.ComputerID");
}

// There is nothing left to rekey, since ConvertActionSiteObjects made both object tables from
// their current definitions.
void RekeyObjectDefs(DatabaseConnection& connection) {
    // The keys and indexes are those of the current shape already.
    DeleteAdminFieldNamed(connection, "Z:minValidCacheSequence");
}

void UpgradeAdministratorsAndDBInfo(DatabaseConnection& connection) {
    // Every existing assignment becomes administerable.
    Rebuild(connection, "COMPUTER_ADMINISTRATORS", "ComputerID, UserID, IsAdministerable",
            "select ComputerID, UserID, 1 from COMPUTER_ADMINISTRATORS_PRE_UPGRADE");
    // Object IDs 0 and 1 are reserved for the site and the trash; the next
    // identifiers follow those this server already made.
    const std::string server = GetServerIDText(connection);
    // An object ID holds the server number in its top 8 bits and a counter in the low 24. For
    // server 2 with a highest counter of 57 the result is 2 * 16777216 + 57 = 33554489. IDs made
    // by other servers don't count, and a server without objects gets its number times 16777216.
    const auto highest = [&](const char* table) {
        return std::string("( ") + server +
               "::bigint * 16777216 + coalesce( ( select max( ID::bigint & 16777215 ) from " + table +
               " where ( ID::bigint & 4278190080 ) / 16777216 = " + server + " ), 0 ) )";
    };
    // MaxObjectID takes the larger result of the two object tables, so this step runs after
    // ConvertActionSiteObjects has created them. The server number was read before, while DBINFO
    // still had its own name.
    Rebuild(connection, "DBINFO", "Version, ServerID, MaxManyVersion, MaxObjectID, DatabaseEpoch",
            "select Version, ServerID, MaxManyVersion, greatest( " + highest("LOCAL_OBJECT_DEFS") + ", " +
                highest("ACTION_DEFS") + " )::integer, localtimestamp from DBINFO_PRE_UPGRADE");
    DeleteAdminFieldNamed(connection, "Z:consoleCacheEpoch");
}

void AddGraphViewReplicationColumns(DatabaseConnection& connection) {
    for (const char* table : {"REPLICATION_GRAPH_VIEW_SETTINGS", "REPLICATION_GRAPH_VIEW_NODES"}) {
        // A database without the replication tables has nothing to convert.
        if (!RelationExists(connection, table)) continue;
        // The columns both shapes have.
        const std::vector<std::string> columns = ReadColumn(
            connection, std::string("select column_name from information_schema.columns where table_schema = "
                                    "current_schema() and table_name = '") +
                            Lower(table) +
                            "' and column_name not in ( 'sequence', 'manyversion', 'originserverid', "
                            "'originsequence' ) order by ordinal_position");
        std::string list;
        // The replication columns are left out of this list, so the copied rows get the new
        // table's values for them.
        for (const std::string& column : columns) list += (list.empty() ? "" : ", ") + column;
        // Rebuild can't be used here, because rows that the new table starts with have to be
        // deleted between its creation and the copy.
        SetTableAside(connection, table);
        CreateCurrentObject(connection, table);
        // The new table's default row gives way to the old rows.
        Run(connection, std::string("delete from ") + table);
        Run(connection,
            std::string("insert into ") + table + " ( " + list + " ) select " + list + " from " + table + kAside);
        DropAside(connection, table);
    }
}

void RekeyObjectDefsFinal(DatabaseConnection& connection) {
    // Site names are formed anew from the undecorated name, so "Payroll" gives "Payroll__0". The
    // action site keeps its plain name, by which the other steps look it up.
    Run(connection,
        "update SITENAMEMAP \nset Sitename = UndecoratedSitename || '__0' \nwhere Sitename not like 'ActionSite' \n");
    // The tables are found through the trigger's name, and the list is complete before the first
    // trigger is dropped.
    for (const std::string& table :
         ReadColumn(connection,
                    "select quote_ident(c.relname) from pg_catalog.pg_trigger t join pg_catalog.pg_class c on "
                    "c.oid = t.tgrelid where c.relnamespace = current_schema()::regnamespace and lower(t.tgname) "
                    "= 'invalidconsoletrigger'")) {
        Run(connection, "drop trigger InvalidConsoleTrigger on " + table);
    }
}

// ---- every older version ----

void UpgradeResultsKeys(DatabaseConnection& connection) {
    // The version recorded in the database picks the work below, so DBINFO must still hold the old
    // version when this step runs.
    const std::string version = ReadValue(connection, "select Version from DBINFO");
    const std::string actionSiteID = "( select SiteID from SITENAMEMAP where Sitename = 'ActionSite' )";
    if (version == "Viravoziri 1.96") {
        Run(connection, "alter table QUESTIONRESULTS \ndrop constraint pk_questionresults \n");
        Run(connection, "drop index if exists INDEX_QUESTIONRESULTS_ROWVERSION \n");
        // The key starts with site, analysis and property and ends with the computer, so all
        // results of one property lie together in its index.
        Run(connection,
            "alter table QUESTIONRESULTS \nadd constraint pk_questionresults primary key ( SiteID, AnalysisID, "
            "PropertyID, ComputerID ) \n");
        Run(connection, "alter table LONGQUESTIONRESULTS \ndrop constraint pk_longquestionresults \n");
        Run(connection,
            "alter table LONGQUESTIONRESULTS \nadd constraint pk_longquestionresults primary key ( SiteID, AnalysisID, "
            "PropertyID, ComputerID ) \n");
        // The results of property overrides go, and long texts without their short row.
        Run(connection, "delete from QUESTIONRESULTS where SiteID = " + actionSiteID +
                            " and AnalysisID in ( select L.ID from LOCAL_OBJECT_DEFS L join VERSIONS V on V.Sitename = "
                            "'ActionSite' and V.IsPatchel = 0 and V.ID = L.ID and V.LatestVersion = L.Version where "
                            "fn_ExtractField( 'IsPropertyOverride', 0, L.Fields ) = 'Yes' )");
        // Keeps the rule that a long text exists only where its short row has a NULL text. It
        // follows the delete above so that the long texts of removed override results go too.
        Run(connection,
            "delete from LONGQUESTIONRESULTS \nwhere not exists ( select 1 from QUESTIONRESULTS Q where Q.SiteID = "
            "LONGQUESTIONRESULTS.SiteID and Q.AnalysisID = LONGQUESTIONRESULTS.AnalysisID and Q.PropertyID = "
            "LONGQUESTIONRESULTS.PropertyID and Q.ComputerID = LONGQUESTIONRESULTS.ComputerID and Q.ResultsText is "
            "null )");
        Run(connection, "create index if not exists IX_CID  \non QUESTIONRESULTS( ComputerID ) \n");
        // A fill factor of 100 packs the index pages full, leaving no room for later entries in
        // the middle.
        Run(connection,
            "create index if not exists IX_Sequence \non QUESTIONRESULTS( Sequence ) \nWITH (fillfactor = 100) \n");
        // Fresh statistics let the planner take account of the new keys and the deleted rows.
        Run(connection, "analyze QUESTIONRESULTS");
        Run(connection, "analyze LONGQUESTIONRESULTS");
    }
    // Rows that name this server as their origin are local rows.
    for (const char* table : {"ACTION_DEFS", "LOCAL_OBJECT_DEFS"}) {
        Run(connection, std::string("update ") + table +
                            " set OriginServerID = null,     OriginSequence = null  where OriginServerID = (select "
                            "ServerID from DBINFO) ");
    }
    Run(connection, "delete from PATCHELRESULTS where SiteID = " + actionSiteID +
                        " and ID in \n ( select ID from LOCAL_OBJECT_DEFS where ContentType = 5 )");
    for (const char* routine : {"fetch_questionresultsAdmin", "fetch_questionresultsMaster"}) {
        if (RoutineExists(connection, routine)) {
            // Renamed and not dropped, so the old bodies stay available. ALTER ROUTINE works for
            // functions and procedures alike, and without an argument list it needs the name to be
            // unique. After the rename the check above no longer finds the old name, so a repeated
            // run skips it.
            Run(connection, std::string("ALTER ROUTINE ") + routine + " RENAME TO pre70_" + routine);
        }
    }
}

void RetireGroupMemberActionFlags(DatabaseConnection& connection) {
    // Covers members of multiple-action groups that lie in the trash, ParentID 1. Setting the
    // origin to NULL makes the changed flag a local row, by the same rule that UpgradeResultsKeys
    // applies. Only existing rows of ACTION_FLAGS change; an action without one gets none.
    Run(connection,
        "update ACTION_FLAGS \nset IsDeleted = 1, \n    OriginServerID = NULL, \n    OriginSequence = NULL \nwhere "
        "ActionID in ( select ID from ACTION_DEFS \n                    where ParentID = 1 \n                      "
        "and fn_ExtractSingularField( 'IsMultipleActionGroupMember', Fields ) = 'Yes' ) \n");
}

}  // namespace LegacyUpgrade
