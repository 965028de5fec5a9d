#include "Database/Queries/Objects/VisibilityReads.h"

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Queries/Objects/ObjectRows.h"
#include "Database/RowVersion/RowVersionColumns.h"

namespace {

void ReadVisibility(SQLHDBC connection, const char* query, const std::string* userName,
                    std::vector<PatchelVisibilityRow>& rows, std::uint64_t& lastSequence) {
    const std::uint64_t upper = static_cast<std::uint64_t>(GetDatabaseTimestamp(connection));
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    BindRowVersionRange(parameters, RowVersionRangeStart(lastSequence), upper);
    if (userName != nullptr) parameters.Text(DatabaseText(*userName), 32);
    statement.ExecuteDirect(query);
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        PatchelVisibilityRow row;
        row.SiteID = columns.Integer();
        row.PatchelID = columns.Integer();
        row.IsVisible = columns.SmallInteger() != 0;
        rows.push_back(row);
    }
    lastSequence = upper;
}

}  // namespace

void GetPatchelVisibilityChanges(SQLHDBC connection, std::vector<PatchelVisibilityRow>& rows,
                                 std::uint64_t& lastSequence) {
    ReadVisibility(connection,
                   "select SiteID, PatchelID, IsVisible from PATCHEL_VISIBILITY where Sequence between ? and ? ",
                   nullptr, rows, lastSequence);
}

void GetUserPatchelVisibilityChanges(SQLHDBC connection, std::vector<PatchelVisibilityRow>& rows,
                                     const std::string& userName, std::uint64_t& lastSequence) {
    ReadVisibility(connection,
                   "select SiteID, PatchelID, IsVisible from USER_PATCHEL_VISIBILITY where Sequence between ? and ?   "
                   "and Username = ? ",
                   &userName, rows, lastSequence);
}

void GetDeletedActions(SQLHDBC connection, std::set<ActionID>& deleted, std::uint64_t lastSequence) {
    deleted.clear();
    const std::uint64_t upper = static_cast<std::uint64_t>(GetDatabaseTimestamp(connection));
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    BindRowVersionRange(parameters, RowVersionRangeStart(lastSequence), upper);
    statement.ExecuteDirect(
        "SELECT ActionID from ACTION_FLAGS \n\tWHERE IsDeleted = 1 \n\tAND Sequence BETWEEN ? AND ? \n");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) deleted.insert(static_cast<ActionID>(columns.Integer()));
}
