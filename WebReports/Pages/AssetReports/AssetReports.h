#pragma once
// The unmanaged-asset pages: "UnmanagedAssetsReport" (the Create Report
// page's report type "ua" for its form "Create Unmanaged Assets List"),
// every asset the user may see with its ID (a link to its page), database,
// source and whether an agent runs on it, plus the properties the user
// chose ("AssetColumns"); and "SingleUnmanagedAssetReport" ("AssetID": the
// database's name and the asset's number), one asset's identity and all its
// properties by name.

#include <cstdint>
#include <map>
#include <string>

#include "WebReports/Web/ReportCore/ObjectList.h"
#include "WebReports/Web/ReportCore/ReportBase.h"
#include "WebReports/Web/ReportCore/ResultTables.h"

// The names a list numbers in the order it meets them.
class AssetNameTable {
public:
    // The name's number, the next one for a new name.
    std::int32_t Number(const std::string& name);
    // -1 for a name not numbered.
    std::int32_t Find(const std::string& name) const;
    const std::map<std::string, std::int32_t>& GetNumbers() const { return numbers_; }
    std::map<std::int32_t, std::string> GetNames() const;

private:
    std::map<std::string, std::int32_t> numbers_;
};

// The list's look-up tables: the chosen properties' and the sources' names.
struct AssetListTables : RowSortExtras {
    AssetNameTable properties;
    AssetNameTable sources;
};

struct WebReportsUnmanagedAsset {
    std::uint32_t assetID = 0;
    std::int32_t sourceNumber = 0;
    bool runningClient = false;
    std::map<std::int32_t, std::string> properties;  // by the property table's number
    std::int32_t databaseID = -1;
};
// What the asset list's cells get: the table and the list's name tables.
struct AssetCells {
    const ReportTableContext& table;
    const AssetListTables& tables;
};
// The asset list's columns: 0 the ID (a link to the asset's page), 2 the
// database, 9 the source, 37 whether the client runs, and 3 for each chosen
// property (headed by its name; "<not reported>" without a value). They
// sort by the IDs, the database and source names, the running-client
// flags and the property values (rows without the property first); any
// other kind UnknownColumnException.
using AssetTable = ColumnTable<WebReportsUnmanagedAsset, AssetCells>;
int CompareRowsByColumn(const WebReportsUnmanagedAsset& a, const WebReportsUnmanagedAsset& b,
                        const RowSortContext& context, const ReportColumn& column);

struct UnmanagedAssetNameValue {
    std::string name;
    std::string value;
};
// 0 the names, 3 the values, as sort texts; any other kind
// UnknownColumnException.
int CompareRowsByColumn(const UnmanagedAssetNameValue& a, const UnmanagedAssetNameValue& b,
                        const RowSortContext& context, const ReportColumn& column);

class ReportUnmanagedAssets : public ReportBase {
public:
    ReportUnmanagedAssets(PageContext& context, bool form) : ReportBase(context), form_(form) {}
    void PrintReport() override;

private:
    void PrintForm();
    void PrintResult();
    bool form_;
};

class ReportSingleUnmanagedAsset : public ReportBase {
public:
    explicit ReportSingleUnmanagedAsset(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
};

void InstallAssetReports();
