#include "Database/Queries/Objects/SiteObjectReads.h"

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectRows.h"
#include "Database/RowVersion/RowVersionColumns.h"
#include "Sharewell/Log/RequirementCheck.h"

namespace {

const char kPatchelsOfSite[] =
    "select S.SiteID, P.ID, P.IsPatchel, P.Version, P.ParentID, \n"
    "       P.CreationTime, P.UserName, P.ContentType, P.Name, P.Fields \n"
    "from VERSIONS V, EXTERNAL_OBJECT_DEFS P, SITENAMEMAP S \n"
    "where P.Sitename    = V.Sitename \n"
    "  and P.Sitename    = S.Sitename \n"
    "  and P.ID          = V.ID \n"
    "  and P.IsPatchel    = V.IsPatchel \n"
    "  and P.Version     = V.LatestVersion \n"
    "  and P.IsPatchel    = 1 \n"
    "  and P.ContentType = 0 \n"
    "  and P.Sitename    = ? \n";

// Runs one of the range procedures and hands each row to `row`.
void ReadRange(SQLHDBC connection, const char* call, std::uint64_t lower, std::uint64_t upper,
               const std::function<void(const ObjectRowColumns&)>& row) {
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    BindRowVersionRange(parameters, lower, upper);
    statement.ExecuteDirect(call);
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) row(ObjectRowColumns::Read(columns, false));
}

std::uint64_t CurrentMark(SQLHDBC connection) { return static_cast<std::uint64_t>(GetDatabaseTimestamp(connection)); }

}  // namespace

std::uint64_t GetActionSiteObjects(SQLHDBC connection, DatabaseObjectMap& objects, std::uint64_t lastSequence,
                                   bool withActions) {
    const std::uint64_t lower = RowVersionRangeStart(lastSequence);
    const std::uint64_t upper = CurrentMark(connection);
    ReadRange(connection, "{call fetch_local_objects( ?, ? )}", lower, upper, [&](ObjectRowColumns row) {
        row.IsPatchel = row.ContentType == 0 && row.ID != 0;
        try {
            DatabaseObject object = row.MakeObject(kActionSiteName);
            objects.insert_or_assign(GetObjectKey(object), std::move(object));
        } catch (const std::exception&) {
            if (row.ParentID != static_cast<std::int32_t>(kTrashObjectID)) throw;
        }
    });
    if (withActions) {
        ReadRange(connection, "{call fetch_actions( ?, ? )}", lower, upper, [&](const ObjectRowColumns& row) {
            DatabaseObject object = row.MakeObject(kActionSiteName);
            objects.insert_or_assign(GetObjectKey(object), std::move(object));
        });
    }
    return upper;
}

void ReadSitePatchelObjects(SQLHDBC connection, const std::string& siteName, const ObjectVisitor& visit) {
    REQUIREMENT(siteName != kActionSiteName);
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    parameters.Text(DatabaseText(siteName), 128);
    statement.ExecuteDirect(kPatchelsOfSite);
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) visit(ObjectRowColumns::Read(columns, true).MakeObject(siteName));
}

std::uint64_t ReadChangedActionObjects(SQLHDBC connection, std::uint64_t lastSequence, const ObjectVisitor& visit) {
    const std::uint64_t upper = CurrentMark(connection);
    ReadRange(connection, "{call fetch_actions( ?, ? )}", RowVersionRangeStart(lastSequence), upper,
              [&](const ObjectRowColumns& row) {
                  DatabaseObject object = row.MakeObject(kActionSiteName);
                  if (object.IsAction() || object.IsMultipleActionGroup()) {
                      visit(std::move(object));
                  } else {
                      REQUIREMENT(false);
                  }
              });
    return upper;
}
