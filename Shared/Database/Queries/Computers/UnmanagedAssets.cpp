/*
 * Reads the unmanaged-asset tables through ODBC and notices writes made meanwhile by comparing row
 * versions. The mark comes from the sources table, and each fetched row is checked against it
 * before it is stored. A read that answers false leaves the rows stored so far in the caller's
 * map. The field values attach to assets already in the map, so the assets have to be read before
 * them.
 */
#include "Database/Queries/Computers/UnmanagedAssets.h"

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Queries/Objects/ObjectRows.h"
#include "Database/RowVersion/RowVersionColumns.h"

namespace {

// Takes the next column of the row as the row version, so the call must stand exactly where
// Sequence stands in the select list: last for three of the tables, but before FieldContents for
// the field values.
bool AboveMark(ODBCColumnReader& columns, std::uint64_t mark) {
    return IsRowVersionAboveMark(static_cast<std::uint64_t>(columns.BigInteger()), mark);
}

}  // namespace

std::uint64_t GetUnmanagedAssetHighWaterMark(SQLHDBC connection) {
    ODBCStatement statement(connection);
    // MAX over an empty table is NULL, which coalesce turns into 0. An aggregate without grouping
    // gives exactly one row, so no row or a second one is treated as an error.
    statement.ExecuteDirect("SELECT coalesce( MAX( Sequence ), 0 ) from UnmanagedAsset_Sources");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NothingReturnedFromQuery();
    const std::int64_t mark = columns.BigInteger();
    if (columns.Fetch()) throw UnexpectedResultsException();
    return static_cast<std::uint64_t>(mark);
}

bool FetchUnmanagedAssetSources(SQLHDBC connection, UnmanagedAssetSourceMap& sources, std::uint64_t mark) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect("select SourceID, SourceName, Sequence \nfrom UNMANAGEDASSET_SOURCES");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        const auto id = static_cast<std::uint32_t>(columns.Integer());
        std::string name = MemoryText(columns.Text());
        if (AboveMark(columns, mark)) return false;
        sources[id] = std::move(name);
    }
    return true;
}

bool FetchUnmanagedAssets(SQLHDBC connection, UnmanagedAssetMap& assets, std::uint64_t mark) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect(
        "select AssetID, SourceID, ClientInstalled, Sequence \nfrom UNMANAGEDASSET_ASSETS \nwhere IsDeleted = 0");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        UnmanagedAsset asset;
        asset.AssetID = static_cast<std::uint32_t>(columns.Integer());
        asset.SourceID = columns.Integer();
        asset.ClientInstalled = columns.SmallInteger() != 0;
        if (AboveMark(columns, mark)) return false;
        // An entry left by a read that was stopped stays as it is, so a repeated read shows new
        // values only when it starts with an emptied map.
        assets.try_emplace(asset.AssetID, std::move(asset));
    }
    return true;
}

bool FetchUnmanagedAssetFieldTypes(SQLHDBC connection, UnmanagedAssetFieldTypeMap& types, std::uint64_t mark) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect(
        "select FieldID, FieldName, IsFilterable, IsEditable, Sequence \nfrom UNMANAGEDASSET_FIELDS_TYPES");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        UnmanagedAssetFieldType type;
        type.FieldID = static_cast<std::uint32_t>(columns.Integer());
        type.FieldName = MemoryText(columns.Text());
        type.IsFilterable = columns.SmallInteger() != 0;
        type.IsEditable = columns.SmallInteger() != 0;
        if (AboveMark(columns, mark)) return false;
        types.try_emplace(type.FieldID, std::move(type));
    }
    return true;
}

bool FetchUnmanagedAssetFields(SQLHDBC connection, UnmanagedAssetMap& assets, std::uint64_t mark) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect("select AssetID, FieldID, Sequence, FieldContents \nfrom UNMANAGEDASSET_FIELDS");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        const auto asset = static_cast<std::uint32_t>(columns.Integer());
        const auto field = static_cast<std::uint32_t>(columns.Integer());
        // The check comes before the lookup of the asset, so a new value stops the read even when
        // its asset is not in the map.
        if (AboveMark(columns, mark)) return false;
        // NULL contents are stored as an empty string.
        std::string contents = MemoryText(columns.OptionalText());
        const auto found = assets.find(asset);
        if (found != assets.end()) found->second.Fields[field] = std::move(contents);
    }
    return true;
}
