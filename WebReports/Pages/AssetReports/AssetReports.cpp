#include "WebReports/Pages/AssetReports/AssetReportsInternal.h"

#include <memory>
#include <set>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

template <typename T>
int CompareAssetValues(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::string NameOf(const AssetNameTable& table, std::int32_t number) {
    for (const auto& [name, value] : table.GetNumbers())
        if (value == number) return name;
    return std::string();
}

}  // namespace

std::int32_t AssetNameTable::Number(const std::string& name) {
    const auto [entry, added] = numbers_.try_emplace(name, static_cast<std::int32_t>(numbers_.size()));
    return entry->second;
}

std::int32_t AssetNameTable::Find(const std::string& name) const {
    const auto found = numbers_.find(name);
    return found == numbers_.end() ? -1 : found->second;
}

std::map<std::int32_t, std::string> AssetNameTable::GetNames() const {
    std::map<std::int32_t, std::string> names;
    for (const auto& [name, number] : numbers_) names[number] = name;
    return names;
}

const AssetTable& AssetColumns() {
    using Row = WebReportsUnmanagedAsset;
    static const AssetTable columns({
        {ColumnKind::kName, "Asset ID", true,
         [](const AssetCells& c, const Row& row) {
             return MakeAssetLink(
                 c.table.writer.GetOutputMode(), c.table.linkParameters,
                 MakeObjectIdentifier(c.table.dataContext.GetDatabaseName(row.databaseID), row.assetID),
                 std::to_string(row.assetID));
         },
         [](const Row& a, const Row& b, const RowSortContext&) { return CompareAssetValues(a.assetID, b.assetID); }},
        {ColumnKind::kDatabase, "Database Name", true,
         [](const AssetCells& c, const Row& row) {
             return c.table.writer.Escaped(c.table.dataContext.GetDatabaseName(row.databaseID));
         },
         [](const Row& a, const Row& b, const RowSortContext& context) {
             return CompareSortValues(context.dataContext.GetDatabaseName(a.databaseID),
                                      context.dataContext.GetDatabaseName(b.databaseID));
         }},
        {ColumnKind::kSiteName, "Source Name", true,
         [](const AssetCells& c, const Row& row) {
             return c.table.writer.Escaped(NameOf(c.tables.sources, row.sourceNumber));
         },
         [](const Row& a, const Row& b, const RowSortContext& context) {
             const AssetListTables& tables = context.GetExtras<AssetListTables>();
             return CompareSortValues(NameOf(tables.sources, a.sourceNumber), NameOf(tables.sources, b.sourceNumber));
         }},
        {ColumnKind::kRunningClient, "Running Client", true,
         [](const AssetCells&, const Row& row) {
             return row.runningClient ? Html::Literal("yes") : Html::Literal("no");
         },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareAssetValues(a.runningClient, b.runningClient);
         }},
        // One column per chosen property, headed by its name.
        {ColumnKind::kPercentageOrProperty,
         "",
         true,
         {},
         {},
         [](const AssetCells& c, const Row& row, const ReportColumn& column) {
             const std::int32_t number = c.tables.properties.Find(column.heading);
             const auto value = number < 0 ? row.properties.end() : row.properties.find(number);
             return c.table.writer.Escaped(value == row.properties.end() ? LocalizeText("<not reported>")
                                                                         : value->second);
         },
         [](const Row& a, const Row& b, const RowSortContext& context, const ReportColumn& column) {
             const std::int32_t number = context.GetExtras<AssetListTables>().properties.Find(column.heading);
             if (number < 0) return 0;
             const auto valueA = a.properties.find(number);
             const auto valueB = b.properties.find(number);
             if (valueA != a.properties.end())
                 return valueB == b.properties.end() ? 1 : CompareSortValues(valueA->second, valueB->second);
             return valueB == b.properties.end() ? 0 : -1;
         }},
    });
    return columns;
}

int CompareRowsByColumn(const WebReportsUnmanagedAsset& a, const WebReportsUnmanagedAsset& b,
                        const RowSortContext& context, const ReportColumn& column) {
    return AssetColumns().CompareRows(a, b, context, column);
}

int CompareRowsByColumn(const UnmanagedAssetNameValue& a, const UnmanagedAssetNameValue& b, const RowSortContext&,
                        const ReportColumn& column) {
    switch (column.kind) {
        case ColumnKind::kName: return CompareSortValues(a.name, b.name);
        case ColumnKind::kPercentageOrProperty: return CompareSortValues(a.value, b.value);
        default: throw UnknownColumnException();
    }
}

void ReportUnmanagedAssets::PrintReport() {
    if (form_)
        PrintForm();
    else
        PrintResult();
}

void ReportUnmanagedAssets::PrintForm() {
    std::set<std::string> chosen;
    if (parameters.Remove("EditReport") && parameters.HasParameter("AssetColumns")) {
        const URLParameter columns = parameters.TakeParameter("AssetColumns");
        for (const std::string& name : columns.GetValues()) chosen.insert(name);
    }
    parameters.Remove("AssetColumns");
    parameters.Remove("ReportType");
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("Create Unmanaged Assets List"), "", 0, kActionFilter, true);
    std::vector<std::string> fields;
    for (WebReportsDataContext::UnmanagedAssetFieldHandle field = dataContext.BeginUnmanagedAssetFields();
         !field.AtEnd(); ++field)
        if (field->second.IsFilterable) fields.push_back(field->second.FieldName);
    bool anyField = false;
    for (WebReportsDataContext::UnmanagedAssetFieldHandle field = dataContext.BeginUnmanagedAssetFields();
         !field.AtEnd(); ++field)
        anyField = true;
    if (!anyField) {
        writer.WriteEscapedText(LocalizeText("No unmanaged assets."));
        writer.EndReportPage();
        return;
    }
    writer.WriteEscapedText(LocalizeText("Select the properties you wish to include: "));
    writer.StartReportsForm("POST", "", "", "");
    writer.WriteHiddenInput("page", "UnmanagedAssetsReport");
    writer.WriteHiddenRequestParameters(parameters);
    writer.StartSelect("AssetColumns", 7, true, "", "");
    for (const std::string& name : fields) writer.WriteOption(name, name, chosen.count(name) != 0);
    writer.EndSelect();
    writer.WriteLineBreak();
    writer.WriteLineBreak();
    writer.WriteSubmitButton(LocalizeText("Next"));
    writer.EndForm();
    writer.EndReportPage();
}

void ReportUnmanagedAssets::PrintResult() {
    if (requestParameters.HasParameter("EditReport")) {
        PrintForm();
        return;
    }
    const ColumnSortOrder order(parameters, "");
    std::set<std::string> chosen;
    if (parameters.HasParameter("AssetColumns")) {
        const URLParameter columns = parameters.TakeParameter("AssetColumns");
        for (const std::string& name : columns.GetValues()) chosen.insert(name);
    }
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("Unmanaged Assets List"), "", 0,
                kActionFilter | kActionConfigure | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    AssetListTables tables;
    WebReportsObjectList<WebReportsUnmanagedAsset> rows;
    for (WebReportsDataContext::UnmanagedAssetHandle asset = dataContext.BeginUnmanagedAssets(); !asset.AtEnd();
         ++asset) {
        const std::int32_t databaseID = asset.GetDatabaseID();
        const UnmanagedAsset& record = asset->second;
        WebReportsUnmanagedAsset row;
        {
            const WebReportsDataContext::UnmanagedAssetSourceHandle source =
                dataContext.FindUnmanagedAssetSource(static_cast<std::uint32_t>(record.SourceID), databaseID);
            if (source.AtEnd()) continue;
            row.sourceNumber = tables.sources.Number(source->second);
        }
        row.assetID = record.AssetID;
        row.runningClient = record.ClientInstalled;
        row.databaseID = databaseID;
        for (const auto& [fieldID, contents] : record.Fields) {
            const WebReportsDataContext::UnmanagedAssetFieldHandle type =
                dataContext.FindUnmanagedAssetField(fieldID, databaseID);
            if (type.AtEnd() || chosen.count(type->second.FieldName) == 0) continue;
            row.properties.try_emplace(tables.properties.Number(type->second.FieldName), contents);
        }
        rows.Add(row);
    }
    progress.SetPosition(200);
    const AssetTable& table = AssetColumns();
    ReportColumnList columns =
        table.Choose({ColumnKind::kName, ColumnKind::kDatabase, ColumnKind::kSiteName, ColumnKind::kRunningClient});
    for (const std::string& name : chosen) table.Add(columns, ColumnKind::kPercentageOrProperty, name);
    table.Sort(rows, RowSortContext{dataContext, order, columns, &tables});
    progress.SetPosition(300);
    progress.SetRange(300, 900);
    URLParameters linkParameters = parameters;
    linkParameters.RemoveLoginParameters();
    const ReportTableContext cells{writer, requestParameters, dataContext, linkParameters.ToQueryString(), columns};
    WriteResultTable(writer, {user, requestParameters, page, "", LocalizeText("asset"), LocalizeText("assets")}, table,
                     columns, AssetCells{cells, tables}, rows, progress);
    writer.EndReportPage();
}

void ReportSingleUnmanagedAsset::PrintReport() {
    std::string databaseName;
    std::uint32_t number = 0;
    ParseObjectIdentifier(parameters.TakeValue("AssetID"), databaseName, number);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("Single Unmanaged Asset"), "", 0,
                kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    const std::int32_t databaseID = dataContext.GetDatabaseID(databaseName);
    std::optional<UnmanagedAsset> asset;
    {
        const WebReportsDataContext::UnmanagedAssetHandle found = dataContext.FindUnmanagedAsset(number, databaseID);
        if (!found.AtEnd()) asset = found->second;
    }
    if (!asset) {
        writer.WriteEscapedTextLine(LocalizeText("The unmanaged asset could not be found in the database."));
        writer.EndReportPage();
        return;
    }
    std::string sourceName;
    {
        const WebReportsDataContext::UnmanagedAssetSourceHandle source =
            dataContext.FindUnmanagedAssetSource(static_cast<std::uint32_t>(asset->SourceID), databaseID);
        if (!source.AtEnd()) sourceName = source->second;
    }
    std::map<std::uint32_t, std::string> fieldNames;
    for (WebReportsDataContext::UnmanagedAssetFieldHandle field = dataContext.BeginUnmanagedAssetFields();
         !field.AtEnd(); ++field)
        if (field.GetDatabaseID() == databaseID) fieldNames[field->first] = field->second.FieldName;
    writer.WriteLabelValueTable({{LocalizeText("Asset ID:"), std::to_string(asset->AssetID)},
                                 {LocalizeText("Database Name:"), databaseName},
                                 {LocalizeText("Source Name:"), sourceName},
                                 {LocalizeText("Running Client:"), asset->ClientInstalled ? "yes" : "no"}});
    WebReportsObjectList<UnmanagedAssetNameValue> rows;
    for (const auto& [fieldID, contents] : asset->Fields) {
        const auto name = fieldNames.find(fieldID);
        rows.Add(UnmanagedAssetNameValue{name == fieldNames.end() ? std::string("<unknown>") : name->second, contents});
    }
    ReportColumnList columns;
    columns.Add(ColumnKind::kName, LocalizeText("Name"), true);
    columns.Add(ColumnKind::kPercentageOrProperty, LocalizeText("Value"), true);
    URLParameters none;
    ColumnSortOrder order(none, "");
    order.SetPrimaryColumn(ColumnSortKey{0, kSortAscending});
    rows.Sort(RowSortContext{dataContext, order, columns});
    writer.StartTable("");
    for (std::size_t i = 0; i < rows.Size(); ++i) {
        writer.StartRow("");
        writer.WriteCell(writer.ApplyFontStyle(writer.Escaped(rows.At(i).name + ":"), kStyleBold), "colspan=2");
        writer.EndRow();
        writer.StartRow("");
        writer.WriteCell(writer.Spaces(1), "");
        writer.WriteCell(writer.Escaped(rows.At(i).value), "");
        writer.EndRow();
    }
    writer.EndTable();
    writer.EndReportPage();
}

void InstallAssetReports() {
    InstallReportClass("ReportUnmanagedAssets", [](PageContext& context, int form) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportUnmanagedAssets>(context, form == 1);
    });
    InstallReportClass("ReportSingleUnmanagedAsset", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportSingleUnmanagedAsset>(context);
    });
}
