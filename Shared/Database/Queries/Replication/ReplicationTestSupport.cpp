/*
 * Sets up a complete server database for a test and fills it with the rows a test asks for. The
 * constructor creates the role, connects, writes the schema and only then stores the version and
 * server ID, each step building on the one before. The helpers then run SQL over that one
 * connection, while a test that needs a second session takes it from the role.
 */
#include "Database/Queries/Replication/ReplicationTestSupport.h"

#include <stdexcept>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Database/Schema/SchemaWriter.h"

// The role is declared before the connection in the class, so on destruction the connection closes
// first and the role goes after it.
ServerDatabase::ServerDatabase(ReplicationServerID serverID)
    : serverID_(serverID), role_(std::make_unique<TestDatabaseRole>(TestDatabaseRole::OwnDatabase)) {
    EnsureConsoleRole(*role_);
    connection_ = role_->Connect();
    RecordingStatusUpdater status;
    WriteTestSchema(*role_, connection_, status);
    SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", serverID);
}

void ServerDatabase::Execute(const std::string& sql) { ExecuteSQLStatement(Handle(), sql); }

std::string ServerDatabase::QueryText(const std::string& sql) {
    ODBCStatement statement(Handle());
    statement.ExecuteDirect(sql);
    // A query without a row is a mistake in the test, so it throws with the SQL text instead of
    // returning an empty string that could pass for a value.
    if (!statement.Fetch()) throw std::runtime_error("no row from: " + sql);
    std::string text;
    // Only the first column of the first row is returned, and as text whatever its type: an
    // interval of 300 comes back as "300".
    statement.GetStringData(1, text);
    return text;
}

std::vector<std::string> ServerDatabase::QueryColumn(const std::string& sql) {
    // The leading colons pick the free function. Without them the name would find this member,
    // which takes one argument, and the call would not compile.
    return ::QueryColumn(*connection_, sql);
}

void ServerDatabase::AddActionSite(const std::string& creationTime) {
    Execute(
        "insert into SITENAMEMAP (SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
        "UnsubscribeSMIME, ModificationTime, IsDeleted, ManyVersion) values (1, "
        "'http://server:52311/cgi-bin/vngather.exe/actionsite', 'ActionSite', 'ActionSite', '', '', '', "
        "'2024-01-02 03:04:05', 0, '\\x00000001'::bytea)");
    // The definition and the row in VERSIONS below share ID 0 and the same version bytes; a change
    // to one needs the same change in the other.
    Execute(
        "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType) "
        "values (0, 0, '\\x00000001'::bytea, 0, '" +
        creationTime + "', 'admin', 0)");
    Execute(
        "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) values ('ActionSite', 0, 0, "
        "'\\x00000001'::bytea, '\\x00000001'::bytea)");
}

// For example, it's becomes 'it''s', outer quotes included, so the result goes into a statement
// without further quoting. Backslashes pass through unchanged.
std::string ServerDatabase::Literal(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

void ServerDatabase::AddDeployment(const std::string& masthead, const std::string& siteCertificatePEM) {
    Execute("insert into ADMINFIELDS (FieldName, FieldContents, ManyVersion) values ('Masthead', " + Literal(masthead) +
            ", '\\x00000001'::bytea), ('SiteCertificate', " + Literal(siteCertificatePEM) + ", '\\x00000001'::bytea)");
    const std::string fields =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Object><Fields><Name>IsReserved</Name><Number>0</Number>"
        "<Contents>Yes</Contents></Fields></Object>";
    // The fields are a text literal here, and convert_to turns them into UTF-8 bytes for the
    // column. The ID 100 and the version must match the VERSIONS row that follows.
    Execute(
        "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, "
        "Name, Fields) values (100, 0, '\\x00000001'::bytea, 0, '2024-01-02 03:04:05', 'admin', 5, "
        "'Client Administrators', convert_to(" +
        Literal(fields) + ", 'UTF8'))");
    Execute(
        "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) values ('ActionSite', 100, 0, "
        "'\\x00000001'::bytea, '\\x00000001'::bytea)");
}
