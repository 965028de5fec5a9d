#include "WebReports/AssetReports/AssetReports.h"

#include <memory>
#include <set>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Data/RecordCursors.h"
#include "WebReports/Frame/PageFrame.h"
#include "WebReports/Html/PagingControls.h"
#include "WebReports/Html/ResultPager.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/ReportCore/ResultTables.h"
#include "WebReports/ReportCore/RowWriters.h"
#include "WebReports/Request/ObjectIdentifiers.h"
#include "WebReports/Router/PageTable.h"
#include "WebReports/Users/WebReportsUser.h"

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

int CompareRowsByColumn(const WebReportsUnmanagedAsset& a, const WebReportsUnmanagedAsset& b,
                        const RowSortContext& context, const ReportColumn& column) {
    switch (column.kind) {
        case ColumnKind::kName: return CompareAssetValues(a.assetID, b.assetID);
        case ColumnKind::kDatabase:
            return CompareSortValues(context.dataContext.GetDatabaseName(a.databaseID),
                                     context.dataContext.GetDatabaseName(b.databaseID));
        case ColumnKind::kSiteName: {
            const AssetListTables& tables = context.GetExtras<AssetListTables>();
            return CompareSortValues(NameOf(tables.sources, a.sourceNumber), NameOf(tables.sources, b.sourceNumber));
        }
        case ColumnKind::kRunningClient: return CompareAssetValues(a.runningClient, b.runningClient);
        case ColumnKind::kPercentageOrProperty: {
            const std::int32_t number = context.GetExtras<AssetListTables>().properties.Find(column.heading);
            if (number < 0) return 0;
            const auto valueA = a.properties.find(number);
            const auto valueB = b.properties.find(number);
            if (valueA != a.properties.end())
                return valueB == b.properties.end() ? 1 : CompareSortValues(valueA->second, valueB->second);
            return valueB == b.properties.end() ? 0 : -1;
        }
        default: throw UnknownColumnException();
    }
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
    ReportColumnList columns;
    columns.Add(ColumnKind::kName, LocalizeText("Asset ID"), true);
    columns.Add(ColumnKind::kDatabase, LocalizeText("Database Name"), true);
    columns.Add(ColumnKind::kSiteName, LocalizeText("Source Name"), true);
    columns.Add(ColumnKind::kRunningClient, LocalizeText("Running Client"), true);
    for (const std::string& name : chosen) columns.Add(ColumnKind::kPercentageOrProperty, name, true);
    rows.Sort(RowSortContext{dataContext, order, columns, &tables});
    progress.SetPosition(300);
    progress.SetRange(300, 900);
    URLParameters linkParameters = parameters;
    linkParameters.RemoveLoginParameters();
    const ReportTableContext table{writer, requestParameters, dataContext, linkParameters.ToQueryString(), columns};
    ResultPager pager(static_cast<std::int32_t>(rows.Size()), user.GetResultsPerPage(), page, !writer.IsNormal());
    PrintListTableHeader(writer, user, columns, pager, requestParameters, "", LocalizeText("asset"),
                         LocalizeText("assets"));
    const std::map<std::int32_t, std::string> sourceNames = tables.sources.GetNames();
    progress.Start(static_cast<std::uint32_t>(rows.Size()));
    for (std::size_t i = 0; i < rows.Size(); ++i) {
        progress.Step();
        if (pager.IsCurrentRowOnPage()) {
            const WebReportsUnmanagedAsset& row = rows.At(i);
            writer.StartStripedRow("");
            PrintUnmanagedAssetRow(
                table, sourceNames, tables.properties.GetNumbers(),
                UnmanagedAssetRow{row.assetID, row.sourceNumber, row.runningClient, row.databaseID, row.properties});
            writer.EndRow();
        }
        pager.NextRow();
    }
    writer.EndTable();
    WritePagingControls(writer, requestParameters, pager, "");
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
        writer.WriteCell(writer.ApplyFontStyle(writer.EscapeText(rows.At(i).name + ":"), kStyleBold), "colspan=2");
        writer.EndRow();
        writer.StartRow("");
        writer.WriteCell(writer.MakeSpaces(1), "");
        writer.WriteCell(writer.EscapeText(rows.At(i).value), "");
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
