#include "Database/Queries/Objects/ObjectVersions.h"

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Locks/SiteLockTransaction.h"
#include "Database/Objects/FieldCount.h"
#include "Database/Objects/ObjectFieldsXML.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectRows.h"
#include "Database/RowVersion/RowVersionColumns.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Time/Clock.h"

namespace {

const char kLatestExternal[] =
    "select S.SiteID, P.Version, P.ParentID, P.CreationTime, \n"
    "       P.UserName, P.ContentType, P.Name, P.Fields \n"
    "from VERSIONS V, EXTERNAL_OBJECT_DEFS P, SITENAMEMAP S \n"
    "where P.Sitename = V.Sitename \n"
    "  and P.Sitename = S.Sitename \n"
    "  and P.ID       = V.ID \n"
    "  and P.IsPatchel = V.IsPatchel \n"
    "  and P.Version  = V.LatestVersion \n"
    "  and P.Sitename = ? \n"
    "  and P.ID       = ? \n"
    "  and P.IsPatchel = ? \n";

std::string LatestActionSiteQuery(const char* table) {
    return std::string(
               "select S.SiteID, P.Version, P.ParentID, P.CreationTime, \n"
               "       P.UserName, P.ContentType, P.Name, P.Fields \n"
               "from VERSIONS V, ") +
           table +
           " P, SITENAMEMAP S \n"
           "where V.Sitename = S.Sitename \n"
           "  and P.ID       = V.ID \n"
           "  and P.Version  = V.LatestVersion \n"
           "  and S.Sitename = 'ActionSite' \n"
           "  and P.ID       = ? \n";
}

const char kInsertAction[] =
    "INSERT INTO ACTION_DEFS ( ID, Version, ParentID, CreationTime, UserName, ContentType, Name, Fields ) "
    "VALUES ( ?, ?, ?, ?, ?, ?, ?, ? ) ";
const char kInsertLocal[] =
    "INSERT INTO LOCAL_OBJECT_DEFS ( ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, Name, "
    "Fields ) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ? ) ";
const char kInsertExternal[] =
    "INSERT INTO EXTERNAL_OBJECT_DEFS ( Sitename, ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
    "ContentType, Name, Fields ) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? ) ";
const char kInsertBlob[] =
    "INSERT INTO BLOBFIELDS ( Sitename, ID, IsPatchel, Version, FieldName, FieldNumber, FieldContents ) "
    "VALUES ( ?, ?, 0, ?, '__BLOB', 0, ? ) ";

bool IsActionSite(const std::string& siteName) { return siteName == kActionSiteName; }

bool GoesToActionDefinitions(const DatabaseObject& object) {
    if (!IsActionSite(object.Sitename)) return false;
    if (object.ID == kSiteObjectID && !object.IsPatchel) return false;
    return object.ContentType == kContentTypeAction || object.ContentType == kContentTypeMultipleActionGroup;
}

std::int32_t SignedID(std::uint32_t id) { return static_cast<std::int32_t>(id); }

// Reads the object of one of the latest-version queries; false without a row.
bool ReadLatest(ODBCStatement& statement, const std::string& siteName, std::uint32_t id, bool isPatchel,
                DatabaseObject& object) {
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) return false;
    ObjectRowColumns row;
    row.SiteID = columns.OptionalInteger().value_or(0);
    row.ID = SignedID(id);
    row.IsPatchel = isPatchel;
    row.Version = DecodeVersionColumn(columns.OptionalBytes());
    row.ParentID = columns.Integer();
    row.CreationTime = ConvertFromSQLTimeStamp(columns.Timestamp());
    row.UserName = MemoryText(columns.OptionalText());
    row.ContentType = columns.SmallInteger();
    row.Name = MemoryText(columns.OptionalText());
    row.Fields = columns.OptionalBytes().value_or(std::string());
    object = row.MakeObject(siteName);
    if (columns.Fetch()) throw UnexpectedResultsException();
    return true;
}

void StampObject(DatabaseConnection& connection, DatabaseObject& object) {
    object.CreationTime = ZonedTime::FromInstant(GetCurrentInstant(), 0);
    object.UserName = MemoryText(connection.GetUserName());
}

void InsertBlob(SQLHDBC handle, const DatabaseObject& object, const std::string& version, const FileLocation& file) {
    ODBCStatement statement(handle);
    statement.Prepare(kInsertBlob);
    ODBCParameters parameters(statement);
    parameters.Text(DatabaseText(object.Sitename), 128);
    parameters.Integer(SignedID(object.ID));
    parameters.Bytes(version);
    SQLLEN length = SQL_LEN_DATA_AT_EXEC(0);
    int token = 0;
    parameters.BindBytesAtExecution(&token, length);
    FileReadingPath input(file);
    ODBCDataAtExecution data = statement.ExecuteWithDataAtExecution();
    std::string buffer(256 * 1024, '\0');
    while (data.NeedsData()) {
        std::uint64_t position = 0;
        while (true) {
            const std::size_t count = input.ReadAt(position, MutableData(buffer.data(), buffer.size()));
            if (count == 0) break;
            data.PutData(ConstData(buffer.data(), count));
            position += count;
        }
        data.NextParameter();
    }
}

}  // namespace

MergeRequired::MergeRequired() : ExceptionPL("A database item could not be checked in because a merge was required.") {}

DatabaseObject FetchLatestObject(DatabaseConnection& connection, const std::string& siteName, std::uint32_t id,
                                 bool isPatchel) {
    const SQLHDBC handle = connection.GetODBCHandle();
    SiteLockTransaction lock(handle, DatabaseText(siteName));
    DatabaseObject object;
    bool found = false;
    if (!IsActionSite(siteName)) {
        ODBCStatement statement(handle);
        ODBCParameters parameters(statement);
        parameters.Text(DatabaseText(siteName), 128);
        parameters.Integer(SignedID(id));
        parameters.SmallInteger(static_cast<std::int16_t>(isPatchel ? 1 : 0));
        statement.ExecuteDirect(kLatestExternal);
        found = ReadLatest(statement, siteName, id, isPatchel, object);
    } else {
        for (const char* table : {"ACTION_DEFS", "LOCAL_OBJECT_DEFS"}) {
            ODBCStatement statement(handle);
            ODBCParameters parameters(statement);
            parameters.Integer(SignedID(id));
            statement.ExecuteDirect(LatestActionSiteQuery(table));
            if ((found = ReadLatest(statement, siteName, id, isPatchel, object))) break;
        }
    }
    if (!found) throw NothingReturnedFromQuery();
    lock.End();
    return object;
}

DatabaseObject LoadObject(DatabaseConnection& connection, const std::string& siteName, std::uint32_t id,
                          bool isPatchel) {
    DatabaseObject object = FetchLatestObject(connection, siteName, id, isPatchel);
    RequireConsistentFieldCount(object);
    return object;
}

std::optional<DatabaseObject> FindSiteFile(DatabaseConnection& connection, const std::string& siteName,
                                           const std::string& fileName) {
    const SQLHDBC handle = connection.GetODBCHandle();
    SiteLockTransaction lock(handle, DatabaseText(siteName));
    ODBCStatement statement(handle);
    ODBCParameters parameters(statement);
    if (IsActionSite(siteName)) {
        parameters.Text(DatabaseText(fileName), 255);
        statement.ExecuteDirect(
            "select P.ID, P.IsPatchel, P.Version, P.ParentID, \n"
            "       P.CreationTime, P.UserName, P.ContentType \n"
            "from VERSIONS V, LOCAL_OBJECT_DEFS P \n"
            "where V.Sitename = 'ActionSite' \n"
            "  and P.ID       = V.ID \n"
            "  and P.Version  = V.LatestVersion \n"
            "  and P.ContentType = 2 \n"
            "  and P.ParentID    = 0 \n"
            "  and P.Name        = ? \n");
    } else {
        parameters.Text(DatabaseText(siteName), 128);
        parameters.Text(DatabaseText(fileName), 255);
        statement.ExecuteDirect(
            "select P.ID, P.IsPatchel, P.Version, P.ParentID, \n"
            "       P.CreationTime, P.UserName, P.ContentType \n"
            "from VERSIONS V, EXTERNAL_OBJECT_DEFS P \n"
            "where P.Sitename = V.Sitename \n"
            "  and P.IsPatchel = 0 \n"
            "  and V.IsPatchel = 0 \n"
            "  and P.ID       = V.ID \n"
            "  and P.Version  = V.LatestVersion \n"
            "  and P.ContentType = 2 \n"
            "  and P.ParentID    = 0 \n"
            "  and P.Sitename    = ? \n"
            "  and P.Name        = ? \n");
    }
    ODBCColumnReader columns(statement);
    std::optional<DatabaseObject> file;
    if (columns.Fetch()) {
        const auto id = static_cast<std::uint32_t>(columns.Integer());
        const bool isPatchel = columns.SmallInteger() != 0;
        const ManyVersion version = DecodeVersionColumn(columns.OptionalBytes());
        const std::int32_t parent = columns.Integer();
        const ZonedTime created = ConvertFromSQLTimeStamp(columns.Timestamp());
        std::string user = MemoryText(columns.OptionalText());
        const auto contentType = static_cast<unsigned>(columns.SmallInteger());
        file = DatabaseObject(
            CPropertiesRow(siteName, id, isPatchel, version, parent, created, std::move(user), contentType, fileName));
    }
    statement.CloseCursor();
    lock.End();
    return file;
}

bool ActionSiteExists(DatabaseConnection& connection) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(
        "select CASE WHEN (exists (select * from LOCAL_OBJECT_DEFS where ID = 0)) THEN 1 ELSE 0 END");
    ODBCColumnReader columns(statement);
    return columns.Fetch() && columns.Integer() != 0;
}

void GetActionSiteFirstVersions(DatabaseConnection& connection, std::map<std::uint32_t, ManyVersion>& versions) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect("select ID, FirstVersion from VERSIONS where SiteName = 'ActionSite'");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        const auto id = static_cast<std::uint32_t>(columns.Integer());
        versions[id] = DecodeVersionColumn(columns.OptionalBytes());
    }
}

std::int32_t NewObjectID(DatabaseConnection& connection, const std::string& siteName) {
    const SQLHDBC handle = connection.GetODBCHandle();
    SiteLockTransaction::Exclusive lock(handle, DatabaseText(siteName));
    ODBCStatement statement(handle);
    ODBCParameters parameters(statement);
    if (EqualsIgnoringCase(ConstData(siteName), ConstData(kActionSiteName))) {
        statement.ExecuteDirect("{call create_newPropertyID}");
    } else {
        parameters.Text(DatabaseText(siteName), 128);
        statement.ExecuteDirect(
            "select coalesce( max( ID ), 0 ) + 1 \nfrom EXTERNAL_OBJECT_DEFS \nwhere Sitename = ? \n");
    }
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NothingReturnedFromQuery();
    const std::int32_t id = columns.Integer();
    statement.CloseCursor();
    lock.End();
    return id;
}

ManyVersion CreateNewManyVersion(DatabaseConnection& connection) {
    ODBCStatement statement(connection.GetODBCHandle());
    unsigned char buffer[kManyVersionColumnBytes] = {};
    SQLLEN length = SQL_NULL_DATA;
    ODBCParameterBinder parameters(statement);
    parameters.BindBytesInOut(buffer, sizeof buffer, length);
    statement.ExecuteDirect("{call create_newManyVersion( ? )}");
    while (statement.MoreResults()) {}
    if (length < 0) throw NothingReturnedFromQuery();
    return DecodeVersionColumn(std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length)));
}

bool RepairIfBehindSites(DatabaseConnection& connection, const ManyVersion& siteVersions,
                         std::uint32_t highestObjectID) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Bytes(EncodeVersionColumn(siteVersions));
    parameters.Integer(SignedID(highestObjectID));
    statement.ExecuteDirect("select fixDatabaseBehindSites(?, ?)");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NothingReturnedFromQuery();
    return columns.Integer() != 0;
}

ManyVersion WriteNewObjectVersion(DatabaseConnection& connection, const DatabaseObject& object,
                                  const std::optional<FileLocation>& blobFile) {
    const SQLHDBC handle = connection.GetODBCHandle();
    ODBCTransaction transaction(handle);
    SiteLockTransaction::Exclusive lock(handle, DatabaseText(object.Sitename));

    std::string version;
    {
        ODBCStatement statement(handle);
        unsigned char buffer[kManyVersionColumnBytes] = {};
        SQLLEN length = SQL_NULL_DATA;
        ODBCParameterBinder output(statement);
        output.BindBytesInOut(buffer, sizeof buffer, length);
        ODBCParameters parameters(statement, 2);
        parameters.Text(DatabaseText(object.Sitename), 128);
        parameters.Integer(SignedID(object.ID));
        parameters.SmallInteger(static_cast<std::int16_t>(object.IsPatchel ? 1 : 0));
        statement.ExecuteDirect("{call update_objectManyVersion( ?, ?, ?, ? )}");
        while (statement.MoreResults()) {}
        if (length < 0) throw NothingReturnedFromQuery();
        version.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    }

    const std::string fields = SerializeObjectFields(object.Fields);
    {
        ODBCStatement statement(handle);
        ODBCParameters parameters(statement);
        const char* insert = kInsertExternal;
        if (GoesToActionDefinitions(object)) {
            insert = kInsertAction;
        } else if (IsActionSite(object.Sitename)) {
            insert = kInsertLocal;
        } else {
            parameters.Text(DatabaseText(object.Sitename), 128);
        }
        parameters.Integer(SignedID(object.ID));
        if (insert != kInsertAction) parameters.SmallInteger(static_cast<std::int16_t>(object.IsPatchel ? 1 : 0));
        parameters.Bytes(version);
        parameters.Integer(object.ParentID);
        parameters.Timestamp(object.CreationTime);
        parameters.Text(DatabaseText(object.UserName), 32);
        parameters.SmallInteger(static_cast<std::int16_t>(object.ContentType));
        parameters.Text(DatabaseText(object.Name), 255);
        parameters.Bytes(fields);
        statement.ExecuteDirect(insert);
    }
    if (blobFile) InsertBlob(handle, object, version, *blobFile);
    transaction.Commit();
    return DecodeVersionColumn(version);
}

void WriteObject(DatabaseConnection& connection, DatabaseObject& object, const std::optional<FileLocation>& blobFile) {
    StampObject(connection, object);
    StampFieldCount(object);
    object.Version = WriteNewObjectVersion(connection, object, blobFile);
}

void CreateObject(DatabaseConnection& connection, DatabaseObject& object, const std::optional<FileLocation>& blobFile) {
    const bool newAction = (object.ID != kSiteObjectID || object.IsPatchel) &&
                           (object.ContentType == kContentTypeAction ||
                            (object.ContentType == kContentTypeMultipleActionGroup && object.Version.IsZero()));
    if (!newAction) {
        WriteObject(connection, object, blobFile);
        return;
    }
    ODBCTransaction transaction(connection.GetODBCHandle());
    WriteObject(connection, object, blobFile);
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Integer(SignedID(object.ID));
    statement.ExecuteDirect("{call action_create( ? )}");
    transaction.Commit();
}

void CheckInObject(DatabaseConnection& connection, DatabaseObject& object, const std::optional<FileLocation>& blobFile,
                   bool force) {
    const SQLHDBC handle = connection.GetODBCHandle();
    ODBCTransaction transaction(handle);
    SiteLockTransaction::Exclusive lock(handle, DatabaseText(object.Sitename));
    const DatabaseObject stored = FetchLatestObject(connection, object.Sitename, object.ID, object.IsPatchel);
    if (stored.Version != object.Version && !force) throw MergeRequired();
    object.Version = stored.Version;
    WriteObject(connection, object, blobFile);
    transaction.Commit();
}

void MoveObjectToTrash(DatabaseConnection& connection, DatabaseObject& object) {
    object.ParentID = static_cast<std::int32_t>(kTrashObjectID);
    StampObject(connection, object);
    CheckInObject(connection, object);
}

void CreateActionSiteRoot(DatabaseConnection& connection, const std::string& siteName) {
    ODBCTransaction transaction(connection.GetODBCHandle());
    const ZonedTime now = ZonedTime::FromInstant(GetCurrentInstant(), 0);
    const std::string user = MemoryText(connection.GetUserName());
    DatabaseObject site(CPropertiesRow(siteName, kSiteObjectID, false, ManyVersion(), 0, now, user, 0, siteName));
    CreateObject(connection, site);
    DatabaseObject trash(
        CPropertiesRow(siteName, kTrashObjectID, false, ManyVersion(), 0, now, user, kContentTypeTrash, "Trash Can"));
    trash.SetFieldText("Name", "Trash");
    trash.Name = "Trash Can";
    CreateObject(connection, trash);
    transaction.Commit();
}

DatabaseObject CreateSiteFile(DatabaseConnection& connection, const std::string& siteName, const std::string& fileName,
                              const FileLocation& file) {
    ODBCTransaction transaction(connection.GetODBCHandle());
    const std::int32_t id = NewObjectID(connection, siteName);
    DatabaseObject object(CPropertiesRow(siteName, static_cast<std::uint32_t>(id), false, ManyVersion(), 0,
                                         ZonedTime::FromInstant(GetCurrentInstant(), 0),
                                         MemoryText(connection.GetUserName()), kContentTypeFile, fileName));
    object.SetFieldText("Name", ConstData(fileName));
    CreateObject(connection, object, file);
    transaction.Commit();
    return object;
}
