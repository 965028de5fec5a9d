/*
 * Prints the list of analyses whose names begin with a typed prefix, and the list of computers
 * whose result for one property shows a given value, and registers the report classes of both
 * analysis files. Each page first takes its own parameters out of `parameters`, so that what is
 * left can travel on in links, while `requestParameters` still holds the request as it came. The
 * header follows, then the search box and the table, and EndReportPage comes last. The first page
 * gathers its rows directly; the second hands over a function that gathers them when they are
 * asked for.
 */
#include <memory>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/ComputerLookups.h"
#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/AnalysisReports/AnalysisReports.h"
#include "WebReports/Pages/AnalysisReports/AnalysisRows.h"
#include "WebReports/Pages/ComputerTable/ComputerTable.h"
#include "WebReports/Web/Frame/PageBoxes.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

constexpr std::int32_t kReportMenu = kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail;

// Text of white space only gives an empty string; the test is needed because substr throws when it
// starts at npos. Trailing blanks stay: "  Ab " becomes "Ab ".
std::string WithoutLeadingWhiteSpace(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The text a result shows for one value asked for: a placeholder for an
// error, an undefined or an empty result; else the first value equal to
// the one asked for, or the last value.
std::string ResultText(const RetrievedPropertyResultPtr& result, const std::string& wanted) {
    if (result && result->IsFailure()) return "<error>";
    if (result && (result->GetFlags() & RetrievedPropertyResult::UndefinedOperatorFlag) != 0) return "<undefined>";
    if (!result || result->GetValueCount() == 0) return "<none>";
    // Looking for the wanted value first lets a result with several values match on any of them.
    // With the values A, B, C, asking for B gives B, while asking for D gives C, which the caller
    // then finds unequal.
    for (std::size_t i = 0; i < result->GetValueCount(); ++i)
        if (result->GetValue(i) == wanted) return wanted;
    return result->GetValue(result->GetValueCount() - 1);
}

}  // namespace

void ReportInventoryList::PrintReport() {
    const ColumnSortOrder order(parameters, "");
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    const std::string prefix = WithoutLeadingWhiteSpace(parameters.TakeValueOrEmpty("AnalysisBeginsWith"));
    // Removed so that the query string built from `parameters` for the table's cells does not
    // carry it.
    parameters.Remove("ReportType");
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("All Analyses"), "", 0, kReportMenu, true);

    // The analyses that are not deleted and that their database shows.
    std::map<std::int32_t, VNTPatchelIDSet> wanted;
    // Identifiers are grouped by database, so an analysis present in two databases is asked for in
    // both.
    for (auto patchel = dataContext.BeginPatchels(); !patchel.AtEnd(); ++patchel)
        if (patchel->GetKind() == PatchelKind::Analysis && !patchel->IsDeleted() && patchel.GetCursor().CurrentFlags())
            wanted[patchel.GetDatabaseID()].insert(patchel->GetPatchelID());
    WebReportsObjectList<WebReportsAnalysis> rows;
    GatherAnalysisRows(dataContext, wanted, prefix, rows);
    progress.SetPosition(500);

    const ReportColumnList columns = AnalysisListColumns();
    // Sorting and writing share one column list, so a column number in the request's sort keys
    // means the same column in both.
    AnalysisColumns().Sort(rows, RowSortContext{dataContext, order, columns});
    WriteSearchBox(writer, requestParameters, "AnalysisBeginsWith",
                   writer.Escaped(LocalizeText("Find Analyses that start with: ")), prefix);
    progress.SetRange(500, 950);
    const ReportTableContext cells{writer, requestParameters, dataContext, parameters.ToQueryString(), columns};
    WriteResultTable(writer, {user, requestParameters, page, "", LocalizeText("analysis"), LocalizeText("analyses")},
                     AnalysisColumns(), columns, cells, rows, progress);
    writer.EndReportPage();
}

void AnalysisComputerList::PrintReport() {
    const ColumnSortOrder order(parameters, "");
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    const std::string propertyText = parameters.TakeValue("RetrievedProperty");
    const std::string value = parameters.TakeValue("RetrievedValue");
    const std::string prefix = WithoutLeadingWhiteSpace(parameters.TakeValueOrEmpty("ComputerNameBegins"));
    const std::string identifier = parameters.TakeValueOrEmpty("AnalysisID");
    const std::string databaseName = parameters.TakeValueOrEmpty("AnalysisDB");
    const std::int32_t activation = parameters.TakeIntOrDefault("AnalysisInteger", -1);

    std::string siteName;
    std::uint32_t number = 0;
    ParseObjectIdentifier(identifier, siteName, number);
    WebReportsAnalysis row = MakeAnalysisRow(siteName, number, dataContext.GetDatabaseID(databaseName));
    // The activation comes from the request and is set before the row is used to find computers;
    // it is -1 when the request names none.
    row.activationNumber = activation;

    // The computers whose result for the property shows the value.
    LogDebugLine("Getting computers equal to retrieved property...");
    const RetrievedPropertySelector property = ParsePropertySelectorKey(dataContext, propertyText);
    // Everything is captured by reference, so this may run only while PrintReport is still active.
    // It does the costly walk over the analysis's computers, which is why it is passed on rather
    // than called here.
    const auto collect = [&](ComputerRowList& computers) {
        std::vector<AnalysisComputerEntry> entries;
        GetAnalysisComputerList(dataContext, row, entries);
        ComputerLookups lookups(dataContext);
        // A property's position in the row is also the position of its result in each entry.
        for (std::size_t position = 0; position < row.properties.size(); ++position) {
            if (!(row.properties[position] == property)) continue;
            for (const AnalysisComputerEntry& entry : entries)
                if (position < entry.results.size() && ResultText(entry.results[position], value) == value)
                    AddComputerRow(lookups, entry.databaseID, entry.computer, prefix, computers);
            // Stopping at the first match keeps a property listed twice from adding its computers
            // twice.
            break;
        }
    };

    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    // Only the heading uses the formatted text; the comparison above works on the raw value. An
    // empty text gets an italic placeholder, so the heading does not end in bare quotes.
    const std::string shown = FormatPropertyValueText(property.name, value);
    const Html shownValue = shown.empty()
                                ? writer.ApplyFontStyle(writer.Escaped(LocalizeText("<no value>")), kStyleItalic)
                                : writer.Escaped(shown);
    PrintHeader(LocalizeTextWithArgument("Analysis \"{analysisName}\"", row.name), "", 0,
                kActionFilter | kActionCSV | kActionPrintable | kActionEmail, true);
    writer.WriteHeading3(LocalizeHtmlWithTwoArguments("Computers with \"{propertyName}\" value of \"{value}\"",
                                                      writer.Escaped(property.name), shownValue),
                         "");
    WriteSearchBox(writer, requestParameters, "ComputerNameBegins",
                   writer.Escaped(LocalizeText("Find computers that start with: ")), prefix);
    progress.SetRange(100, 950);
    // The rows are kept between requests while the sessions' data stays the
    // same; every parameter that chooses them names them.
    const std::string table = "AnalysisComputers/" + identifier + '\n' + databaseName + '\n' +
                              std::to_string(activation) + '\n' + propertyText + '\n' + value + '\n' + prefix;
    // Page and sort order are passed in the request but are not part of the table's name, so
    // turning a page or sorting anew can use the same kept rows. The line breaks in the name keep
    // neighbouring parts apart: "ab" and "c" do not read as "a" and "bc".
    PrintKeptComputerTable(
        ComputerTableRequest{writer, requestParameters, parameters, user, dataContext, page, order, progress, "", ""},
        table, collect);
    writer.EndReportPage();
}

// Registration is by class name, which need not be the name in a link: the pages link to
// page=SingleAnalysisReport, while the class is ReportSingleAnalysis. Each call of a factory makes
// a new report, owned by the caller.
void InstallAnalysisReports() {
    InstallReportClass("ReportInventoryList", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportInventoryList>(context);
    });
    InstallReportClass("AnalysisComputerList", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<AnalysisComputerList>(context);
    });
    InstallReportClass("ReportSingleAnalysis", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportSingleAnalysis>(context);
    });
    InstallReportClass("ReportSingleAnalysisComputers", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportSingleAnalysisComputers>(context);
    });
}
