#pragma once
// Unmanaged assets (devices without an agent): their scan sources, the
// assets, the kinds of field and the field values, read whole as one
// consistent snapshot. Each read stops, answering false, at the first row
// written after the high-water mark read first; the caller then reads a new
// mark and starts again.

#include <sql.h>

#include <cstdint>
#include <map>
#include <string>

struct UnmanagedAsset {
    std::uint32_t AssetID = 0;
    std::int32_t SourceID = 0;
    bool ClientInstalled = false;
    std::map<std::uint32_t, std::string> Fields;

    friend bool operator==(const UnmanagedAsset&, const UnmanagedAsset&) = default;
};

struct UnmanagedAssetFieldType {
    std::uint32_t FieldID = 0;
    std::string FieldName;
    bool IsFilterable = false;
    bool IsEditable = false;

    friend bool operator==(const UnmanagedAssetFieldType&, const UnmanagedAssetFieldType&) = default;
};

using UnmanagedAssetSourceMap = std::map<std::uint32_t, std::string>;
using UnmanagedAssetMap = std::map<std::uint32_t, UnmanagedAsset>;
using UnmanagedAssetFieldTypeMap = std::map<std::uint32_t, UnmanagedAssetFieldType>;

// The greatest row version of the sources table (0 when empty), the mark of
// all four tables.
std::uint64_t GetUnmanagedAssetHighWaterMark(SQLHDBC connection);
// A source name replaces one stored under its ID.
bool FetchUnmanagedAssetSources(SQLHDBC connection, UnmanagedAssetSourceMap& sources, std::uint64_t mark);
// Assets not deleted; an asset already in the map keeps its first entry.
bool FetchUnmanagedAssets(SQLHDBC connection, UnmanagedAssetMap& assets, std::uint64_t mark);
// A field type already in the map keeps its first entry.
bool FetchUnmanagedAssetFieldTypes(SQLHDBC connection, UnmanagedAssetFieldTypeMap& types, std::uint64_t mark);
// Field values of the assets in the map (others are dropped); a later value
// of one asset and field replaces an earlier one.
bool FetchUnmanagedAssetFields(SQLHDBC connection, UnmanagedAssetMap& assets, std::uint64_t mark);
