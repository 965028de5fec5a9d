/*
 * Prints the two pages of a single analysis: one counts the distinct values of each of its
 * properties and lists its comments, the other shows one row per computer with a column per
 * property. Both read the analysis from the request through TakeAnalysisRow and fetch its data
 * before they print the header and the information box. The request's identifying parameters are
 * taken out on the way in and put back by AnalysisQuery on links to the analysis, so the remaining
 * parameters can be appended without repeating them. Columns are matched by position throughout:
 * properties, result cells, selector keys and column kinds must stay in the same order.
 */
#include <algorithm>
#include <numeric>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/AnalysisReports/AnalysisReports.h"
#include "WebReports/Pages/AnalysisReports/AnalysisRows.h"
#include "WebReports/Pages/PatchelTables/PatchelTables.h"
#include "WebReports/Pages/PropertyValues/PropertyPickers.h"
#include "WebReports/Pages/PropertyValues/PropertyValues.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

constexpr std::int32_t kAnalysisMenu = kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail;

// The row of the request's "AnalysisID", "AnalysisDB" and "AnalysisInteger".
WebReportsAnalysis TakeAnalysisRow(URLParameters& parameters, WebReportsDataContext& context) {
    // These three are removed from `parameters`, because the links built from the rest add them
    // again through AnalysisQuery.
    const std::string identifier = parameters.TakeValueOrEmpty("AnalysisID");
    const std::string database = parameters.TakeValueOrEmpty("AnalysisDB");
    const std::int32_t activation = parameters.TakeIntOrDefault("AnalysisInteger", -1);
    std::string siteName;
    std::uint32_t number = 0;
    ParseObjectIdentifier(identifier, siteName, number);
    WebReportsAnalysis row = MakeAnalysisRow(siteName, number, context.GetDatabaseID(database));
    // MakeAnalysisRow is not given the activation, so it is set afterwards; -1 stands when the
    // request has none.
    row.activationNumber = activation;
    return row;
}

// The analysis's parameters of a link to one of its pages.
std::string AnalysisQuery(WebReportsDataContext& context, const WebReportsAnalysis& row) {
    // Writes the same three names that TakeAnalysisRow reads, with the database by name, as that
    // function looks it up. The text has no "&" at either end; the caller supplies it.
    return URLParameter::WithValue("AnalysisID", GetAnalysisIdentifierText(row)).ToQueryPart() + "&" +
           URLParameter::WithValue("AnalysisDB", context.GetDatabaseName(row.databaseID)).ToQueryPart() + "&" +
           URLParameter::WithNumber("AnalysisInteger", row.activationNumber).ToQueryPart();
}

// The address must already hold a parameter, since the query is joined with "&":
// "/webreports?page=X" and "a=1" give "/webreports?page=X&a=1". An empty query leaves no "&"
// hanging at the end.
std::string WithQuery(std::string address, const std::string& query) {
    return query.empty() ? address : address + "&" + query;
}

// The computers of one analysis value: the analysis computers page of the
// value (a placeholder too).
std::string ValueAddress(WebReportsDataContext& context, const WebReportsAnalysis& row, const std::string& propertyKey,
                         const std::string& value, const std::string& query) {
    return WithQuery("/webreports?page=AnalysisComputerList&" +
                         URLParameter::WithValue("RetrievedProperty", propertyKey).ToQueryPart() + "&" +
                         URLParameter::WithValue("RetrievedValue", value).ToQueryPart() + "&" +
                         AnalysisQuery(context, row),
                     query);
}

// One computer with its cells, as the property columns show them.
struct AnalysisComputerRow {
    // The row's cells need one entry per property column, because PropertyCell indexes them
    // without a check.
    NamedResultRow row;
    ComputerID computer = 0;
    std::int32_t databaseID = -1;
};

ResultCell CellOf(const RetrievedPropertyResultPtr& result) { return result ? MakeResultCell(*result) : ResultCell(); }

// What the computer table's cells are given: the analysis, the page's query
// and, per property column, the property, whether the user chose it (its
// values link to the computers with the value) and its selector key.
struct AnalysisComputerCells {
    // All members but the keys are references, so the objects behind them must outlive the table
    // writer. Properties, custom flags and keys share one index, the property column's number, and
    // the keys must be filled before the first cell is written.
    WebReportsHTML& writer;
    WebReportsDataContext& dataContext;
    const WebReportsAnalysis& analysis;
    const std::string& query;
    const std::vector<RetrievedPropertySelector>& properties;
    const std::vector<bool>& custom;
    std::vector<std::string> keys;
};
using AnalysisComputerTable = ColumnTable<AnalysisComputerRow, AnalysisComputerCells>;

// The property columns' kinds, one per property from here on, after every
// ColumnKind number.
constexpr std::int32_t kFirstPropertyColumn = 1000;

// The cell of property column c: each value a link to the computers with
// it, "<none>" and "<error>" too.
Html PropertyCell(const AnalysisComputerCells& c, const AnalysisComputerRow& computer, std::size_t column) {
    WebReportsHTML& writer = c.writer;
    const HTMLOutputMode mode = writer.GetOutputMode();
    const ResultCell& cell = computer.row.cells[column];
    // Takes the text to show and the raw value to link with separately, because formatting may
    // change the text.
    const auto link = [&](const std::string& text, const std::string& value) {
        // An added column is a global property, so its link leads to the computers with the value
        // without naming this analysis.
        if (c.custom[column]) return MakeComputersByValueLink(mode, text, c.keys[column], value, "");
        // In the analysis's own columns the kMultipleResults text is written escaped but without a
        // link.
        return text == kMultipleResults
                   ? writer.Escaped(text)
                   : writer.MakeLink(ValueAddress(c.dataContext, c.analysis, c.keys[column], value, c.query), text);
    };
    // The error is tested before the values, so a failed result shows "<error>" even if its cell
    // has no values.
    if (cell.error) return link("<error>", "<error>");
    if (cell.values.empty()) return link("<none>", "<none>");
    Html text;
    for (std::size_t v = 0; v < cell.values.size(); ++v) {
        text += link(FormatPropertyValueText(c.properties[column].name, cell.values[v]), cell.values[v]);
        // Semicolons stand between values and line breaks follow each one, the last too, except in
        // CSV. Three values a, b, c become a;b;c in CSV, and otherwise each starts on its own
        // line.
        if (v + 1 < cell.values.size()) text += Html::Literal(";");
        if (!writer.IsCSV()) text += Html::Literal("<br />\n");
    }
    return text;
}

// The computer table: the computer's name, then one column per property.
AnalysisComputerTable MakeAnalysisComputerTable(std::size_t properties) {
    std::vector<AnalysisComputerTable::Column> columns;
    columns.push_back({ColumnKind::kComputerName,
                       "Computer Name",
                       true,
                       [](const AnalysisComputerCells& c, const AnalysisComputerRow& computer) {
                           return MakeComputerLink(c.writer.GetOutputMode(),
                                                   c.dataContext.GetDatabaseName(computer.databaseID),
                                                   computer.computer, c.query, computer.row.name);
                       },
                       {}});
    // The number is captured by value because the cells are written long after this loop has
    // ended. Each column's kind is 1000 plus its position, so the third property has kind 1002;
    // ReportSingleAnalysisComputers adds its columns with the same sum and supplies the headings
    // left empty here.
    for (std::size_t n = 0; n < properties; ++n)
        columns.push_back({kFirstPropertyColumn + static_cast<std::int32_t>(n),
                           "",
                           true,
                           [n](const AnalysisComputerCells& c, const AnalysisComputerRow& computer) {
                               return PropertyCell(c, computer, n);
                           },
                           {}});
    return AnalysisComputerTable(std::move(columns));
}

}  // namespace

namespace {

// What the single analysis page's value tables are written with.
struct AnalysisValueTables {
    // References only: one object serves all value tables of a page and must not outlive
    // PrintReport's locals.
    WebReportsHTML& writer;
    const URLParameters& requestParameters;
    const WebReportsUser& user;
    WebReportsDataContext& dataContext;
    const WebReportsAnalysis& row;
    const std::string& query;  // the values' links carry it
};

// One property's distinct values with their counts, sorted by the request's
// keys under the property's position.
void CollectValueRows(const AnalysisValueTables& page, const RetrievedPropertySelector& property,
                      const std::vector<ResultCell>& cells, const ColumnSortOrder& order,
                      const ReportColumnList& columns, WebReportsObjectList<PropertyValueRow>& values) {
    // The total is the number of cells, one per computer result, including those without a value.
    // It goes into every row beside the value's own count.
    const auto computers = static_cast<std::uint32_t>(cells.size());
    ValueCountMap counts;
    CountPropertyValues(cells, counts);
    // Worked out once, as every value's link names the same property.
    const std::string propertyKey = GetPropertySelectorKey(page.dataContext, property);
    for (const auto& [key, count] : counts)
        values.Add(PropertyValueRow{count.text, count.count, computers,
                                    ValueAddress(page.dataContext, page.row, propertyKey, count.text, page.query)});
    // Sorting needs the same column list that the table is later written with, since the sort keys
    // are column numbers.
    PropertyValueColumns().Sort(values, RowSortContext{page.dataContext, order, columns});
}

// The value table of property n: its count row ("(<n> results found. <m>
// computers counted.)"), its sortable headings, the values on the page
// shown and its paging; it pages and sorts apart under the prefix n.
void WriteValueTable(const AnalysisValueTables& page, std::size_t n, const AnalysisPropertyResults& results) {
    // Writes rows only, no table start or end: the caller opens one table around the value tables
    // of all properties, so this must run between its StartStripedTable and EndTable.
    WebReportsHTML& writer = page.writer;
    const RetrievedPropertySelector& property = page.row.properties[n];
    const std::string prefix = std::to_string(n);
    std::vector<ResultCell> cells;
    // Results are kept by property name. A property without an entry still gets its table, with no
    // values and a count of 0 computers.
    const auto found = results.find(property.name);
    if (found != results.end())
        for (const RetrievedPropertyResultPtr& result : found->second) cells.push_back(CellOf(result));
    const auto computers = static_cast<std::uint32_t>(cells.size());
    // Read from the full request, because PrintReport has removed these names from `parameters` by
    // now. For the third property the page number is "2ResultPage", so turning its page leaves the
    // other tables where they are.
    const std::int32_t resultPage = page.requestParameters.GetIntOrDefault(prefix + "ResultPage", 0);
    const ColumnSortOrder order = ColumnSortOrder::KeepingParameters(page.requestParameters, prefix);
    const PropertyValueTable& valueTable = PropertyValueColumns();
    // The names given here are not the headings the user sees; those are written by hand further
    // down, with the property's name over the values.
    ReportColumnList columns;
    valueTable.Add(columns, ColumnKind::kName, "Name");
    valueTable.Add(columns, ColumnKind::kCount, "Count");
    valueTable.Add(columns, ColumnKind::kPercentageOrProperty, "Percentage");
    WebReportsObjectList<PropertyValueRow> values;
    CollectValueRows(page, property, cells, order, columns, values);
    // The table's own head and paging rows around the writer's rows.
    ResultTableWriter<PropertyValueRow, ReportTableContext> table(
        writer, {page.user, page.requestParameters, resultPage, prefix, "", ""}, valueTable, columns,
        ReportTableContext{writer, page.requestParameters, page.dataContext, page.query, columns}, values);
    // Only exactly 1 takes the singular, so none reads "0 computers counted.)". The closing
    // parenthesis ends the one that the count row opens.
    const std::string counted =
        std::to_string(computers) + LocalizeText(computers == 1 ? " computer counted.)" : " computers counted.)");
    table.Groups().WriteCountRow(writer, {static_cast<std::int32_t>(values.Size()),
                                          LocalizeText("result"),
                                          LocalizeText("results"),
                                          {},
                                          true,
                                          false,
                                          counted,
                                          "colspan=3"});
    writer.StartRow("");
    // Three headings for the three columns added above; the count row and the paging row span the
    // same number with colspan=3, so a new column has to change all of these.
    const std::string headings[] = {property.name, LocalizeText("Count"), LocalizeText("Percent")};
    for (int heading = 0; heading < 3; ++heading) {
        writer.StartCell("");
        WriteSortableHeading(writer, page.requestParameters, page.user, headings[heading], heading == 0 ? 0 : 1,
                             prefix);
        writer.EndCell();
    }
    writer.EndRow();
    // WriteRows wants a progress object; a local one leaves the page's own progress alone.
    ReportProgress untracked;
    table.WriteRows(untracked);
    // Paging sits in a row of its own because the surrounding table is still open for the next
    // property.
    writer.StartRow("");
    writer.StartCell("colspan=3");
    table.WritePaging();
    writer.EndCell();
    writer.EndRow();
}

// The comments on the analysis (those on the Patchel of its site and
// number), by database; their count.
std::int32_t CollectAnalysisComments(WebReportsDataContext& context, const WebReportsAnalysis& row,
                                     CommentListsByDatabase& comments) {
    // A site name this context does not know has no Patchel to look up, so the result is 0 with
    // `comments` left as it was.
    const std::optional<std::int32_t> site = context.FindSiteByDisplayName(row.siteName);
    if (!site) return 0;
    std::map<std::int32_t, std::vector<Comment>> lists;
    const std::int32_t count =
        context.GetPatchelComments(VNTPatchelID{*site, static_cast<std::int32_t>(row.analysisID)}, lists);
    // Comments keep their order within each database. The returned count is the one
    // GetPatchelComments reports, not a sum made here.
    for (const auto& [databaseID, list] : lists)
        for (const Comment& comment : list) comments[databaseID].Add(comment);
    return count;
}

}  // namespace

void ReportSingleAnalysis::PrintReport() {
    WebReportsAnalysis row = TakeAnalysisRow(parameters, dataContext);
    AnalysisPropertyResults results;
    // Fetched ahead of everything printed, since the parameter clean-up and the value tables below
    // go through the row's properties.
    GetAnalysisPropertyResults(dataContext, row, results);
    LogDebugLine("Finished retrieving single analysis data.");
    // Each value table has its own page and sort parameters, such as "1ResultPage" for the second
    // property. They are dropped from `parameters` so that the query for links does not carry
    // them; WriteValueTable still finds them in the request.
    for (std::size_t n = 0; n < row.properties.size(); ++n) {
        const std::string prefix = std::to_string(n);
        for (const char* name : {"ResultPage", "SortColumn", "ColumnSortOrder"}) parameters.Remove(prefix + name);
    }
    // The comment table has a prefix of its own, "Comment", which cannot clash with the numbers
    // that prefix the value tables.
    const std::int32_t commentPage = parameters.TakeIntOrDefault("CommentResultPage", 0);
    const ColumnSortOrder commentOrder(parameters, "Comment");
    CommentListsByDatabase comments;
    const std::int32_t commentCount = CollectAnalysisComments(dataContext, row, comments);
    scripts.AddFunction(JavaScriptIncludeList::kOpenNewWindow);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(
        row.name.empty() ? LocalizeText("Single Analysis") : LocalizeTextWithArgument("Analysis \"{x}\"", row.name), "",
        0, kAnalysisMenu, false);
    WriteAnalysisInfoBox(writer, dataContext, row);
    // Works on a copy, as `parameters` is still handed to the comment table below. Removing
    // "CurrentDB" before adding it leaves one value, the analysis's own database, whatever the
    // request held.
    URLParameters pageQuery = parameters;
    pageQuery.Remove("CurrentDB");
    pageQuery.AddValue("CurrentDB", std::to_string(row.databaseID));
    const std::string query = BuildURLQuery(pageQuery, dataContext);
    // An analysis that is not activated or was deleted shows only its information box. This early
    // way out has to end the page itself.
    if (row.status == ActivationStatus::NotActivated || row.status == ActivationStatus::Deleted) {
        writer.EndReportPage();
        return;
    }
    // Navigation links belong to the normal page only, not to its other output forms.
    if (writer.IsNormal()) {
        writer.WriteLineBreak();
        writer.WriteTextLine(writer.MakeLink(
            WithQuery("/webreports?page=SingleAnalysisComputerListReport&" + AnalysisQuery(dataContext, row), query),
            LocalizeText("View Computers")));
    }
    writer.WriteLineBreak();
    if (!row.properties.empty()) {
        // The heading is given the identifiers of the block it toggles, so "RDiv" here and in the
        // StartDiv call must stay equal; the comments below do the same with "CDiv".
        WriteToggleHeading3(writer, scripts, user, writer.Escaped(LocalizeText("Results")), "RDiv", "RImg");
        writer.StartDiv("id=\"RDiv\"");
        writer.StartStripedTable("width=100%", "", "");
        // Holds references to `row` and `query`, which both stay unchanged while the tables are
        // written.
        const AnalysisValueTables page{writer, requestParameters, user, dataContext, row, query};
        for (std::size_t n = 0; n < row.properties.size(); ++n) {
            LogDebugLine("printing a retrieved property values table");
            WriteValueTable(page, n, results);
            LogDebugLine("finished printing a retrieved property.");
        }
        writer.EndTable();
        writer.EndDiv();
    }
    WriteToggleHeading3(writer, scripts, user, writer.Escaped(LocalizeText("Comments")), "CDiv", "CImg");
    writer.StartDiv("id=\"CDiv\"");
    // Gets the remaining parameters as well as the full request, with the page and order that were
    // taken out above passed separately.
    PrintCommentTable(PatchelPageTable{writer, requestParameters, parameters, user, dataContext}, commentCount,
                      commentPage, commentOrder, comments);
    writer.EndDiv();
    writer.EndReportPage();
}

namespace {

// The analysis computers page's property columns: the analysis's
// properties, then the global ones the user added ("CustomProperties"),
// whose values link to the computers with the value.
struct AnalysisComputerColumns {
    // The first two lists grow together and have one entry per property column; the flag is false
    // for the analysis's own properties and true for added ones.
    std::vector<RetrievedPropertySelector> properties;
    std::vector<bool> custom;
    PropertySelectorSet chosen;  // the added ones, preselected in the form
};

// One row per computer of the activation with a cell per property column;
// the added columns' cells looked up in the computer's database.
std::vector<AnalysisComputerRow> CollectComputerRows(WebReportsDataContext& context, WebReportsAnalysis& row,
                                                     const URLParameter& customProperties,
                                                     AnalysisComputerColumns& columns) {
    std::vector<AnalysisComputerEntry> entries;
    GetAnalysisComputerList(context, row, entries);
    // The analysis's own properties come first and keep their positions, so results can be copied
    // into cells by index before any added column follows.
    columns.properties = row.properties;
    columns.custom.assign(columns.properties.size(), false);
    std::vector<AnalysisComputerRow> computers;
    for (const AnalysisComputerEntry& entry : entries) {
        AnalysisComputerRow computer{NamedResultRow{entry.name, {}}, entry.computer, entry.databaseID};
        for (const RetrievedPropertyResultPtr& result : entry.results) computer.row.cells.push_back(CellOf(result));
        // Makes every row as wide as the property list before columns are added. With three
        // properties and two results, the third cell becomes empty and the first added column
        // lands at index 3, as its heading does; without this, its values would slide under the
        // wrong heading.
        computer.row.cells.resize(columns.properties.size());
        computers.push_back(std::move(computer));
    }
    for (const std::string& text : customProperties.GetValues()) {
        // An empty choice names no property, so it adds no column.
        if (text.empty()) continue;
        const RetrievedPropertySelector property = ParsePropertySelectorKey(context, text);
        columns.chosen.insert(property);
        columns.properties.push_back(property);
        columns.custom.push_back(true);
        // Looks up one result for each added property and computer: two added columns over 500
        // computers mean 1000 lookups.
        for (AnalysisComputerRow& computer : computers) {
            const WebReportsDataContext::PropertyResultHandle found =
                context.FindPropertyResult(property_result_lookup_key{property, computer.computer, kPagePropertyFetch},
                                           computer.databaseID, computer.computer, kPagePropertyFetch);
            // Exactly one cell is added per computer even if nothing is found or the stored result
            // is null, which keeps the rows equally wide. Values of added properties also pass
            // through ExpandClientAdministrators, which needs the computer's database and the
            // property's name.
            computer.row.cells.push_back(found.AtEnd() || !found->second
                                             ? ResultCell()
                                             : ExpandClientAdministrators(context, computer.databaseID, property.name,
                                                                          MakeResultCell(*found->second)));
        }
    }
    return computers;
}

// The sort: a first key beyond the columns drops them all, a later one
// alone; column 0 ascending without any.
void SortComputerRows(ColumnSortOrder& order, std::size_t columns, std::vector<AnalysisComputerRow>& computers) {
    std::vector<ColumnSortKey> keys;
    order.BuildKeyList(keys);
    // A negative number turns into a huge one in the cast, so it counts as beyond the columns too.
    // With four columns, the keys 7 and 1 are both dropped and the names decide.
    if (!keys.empty() && static_cast<std::size_t>(keys.front().column) >= columns) keys.clear();
    // Here the first key is known to be valid, so only later ones can go: with four columns, the
    // keys 1 and 7 leave 1.
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [&](const ColumnSortKey& key) {
                                  return key.column < 0 || static_cast<std::size_t>(key.column) >= columns;
                              }),
               keys.end());
    if (keys.empty()) keys.push_back(ColumnSortKey{0, kSortAscending});
    // Stable, so computers that compare equal under all keys stay in the order in which they were
    // collected.
    std::stable_sort(
        computers.begin(), computers.end(),
        [&](const AnalysisComputerRow& a, const AnalysisComputerRow& b) { return ResultRowLess(keys, a.row, b.row); });
}

// The global property columns' form when asked for ("ShowPropertyUI"),
// else the link that asks for it; the form and the link carry the page's
// parameters.
void WriteGlobalPropertyForm(WebReportsHTML& writer, WebReportsDataContext& context, const WebReportsAnalysis& row,
                             URLParameters formCopy, const PropertySelectorSet& chosen, bool showPropertyUI) {
    // The parameters arrive by value, so the changes stay in this function. The caller has already
    // removed the three that name the analysis, and "page" is removed here, so each is added just
    // once.
    formCopy.Remove("page");
    formCopy.AddValue("page", "SingleAnalysisComputerListReport");
    formCopy.AddValue("AnalysisID", GetAnalysisIdentifierText(row));
    formCopy.AddValue("AnalysisDB", context.GetDatabaseName(row.databaseID));
    formCopy.AddParameter(URLParameter::WithNumber("AnalysisInteger", row.activationNumber));
    if (showPropertyUI) {
        // The selection list sends "CustomProperties" itself. A hidden copy of the old choice
        // would come along with it, and a property the user has deselected would return as a
        // column.
        URLParameters hidden = formCopy;
        hidden.Remove("CustomProperties");
        writer.StartReportsForm("POST", "Properties", "", "");
        writer.WriteHiddenRequestParameters(hidden);
        writer.WriteRawLine(writer.Escaped(LocalizeText("Set Global Property Columns")));
        // The set holds each property once; the list made from it gives the selection its order by
        // name.
        PropertySelectorSet universal;
        GetDistinctUniversalProperties(context, universal);
        PropertySelectorList list;
        SortPropertySelectorsByName(universal, list);
        WritePropertySelect(writer, context, list,
                            {.name = "CustomProperties", .selected = chosen, .multiple = true, .includeNone = true});
        writer.WriteLineBreak();
        writer.WriteSubmitButton(LocalizeText("Submit"));
        writer.EndForm();
    } else {
        // Here "CustomProperties" stays in, so opening the form keeps the columns already chosen.
        // The caller took "ShowPropertyUI" out of the copy, so it is set only by this link, and
        // submitting the form closes it again.
        formCopy.AddValue("ShowPropertyUI", "1");
        writer.WriteText(writer.MakeHiddenFormLink("ShowPropertyUIForm", LocalizeText("Set Global Property Columns"),
                                                   formCopy, "", 0));
        writer.WriteLineBreak();
        writer.WriteLineBreak();
    }
}

}  // namespace

void ReportSingleAnalysisComputers::PrintReport() {
    // Copied before anything is taken from `parameters`, so the form still carries the page number
    // and sort keys that are removed below.
    URLParameters formCopy = parameters;
    const bool showPropertyUI = formCopy.TakeBoolOrDefault("ShowPropertyUI", false);
    // Without the parameter this stays empty of values and no column is added.
    URLParameter customProperties("CustomProperties");
    if (formCopy.HasParameter("CustomProperties")) customProperties = formCopy.GetParameter("CustomProperties");
    WebReportsAnalysis row = TakeAnalysisRow(parameters, dataContext);
    formCopy.Remove("AnalysisID");
    formCopy.Remove("AnalysisDB");
    formCopy.Remove("AnalysisInteger");
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    ColumnSortOrder order(parameters, "");

    AnalysisComputerColumns properties;
    // Also fills `properties`, so the table and its column list can be built only after this call.
    std::vector<AnalysisComputerRow> computers = CollectComputerRows(dataContext, row, customProperties, properties);
    const AnalysisComputerTable table = MakeAnalysisComputerTable(properties.properties.size());
    ReportColumnList columns;
    table.Add(columns, ColumnKind::kComputerName, LocalizeText("Computer Name"));
    // The kinds must follow the same sum as in MakeAnalysisComputerTable, or a heading would not
    // find its column.
    for (std::size_t n = 0; n < properties.properties.size(); ++n)
        table.Add(columns, kFirstPropertyColumn + static_cast<std::int32_t>(n), properties.properties[n].name);
    scripts.AddFunction(JavaScriptIncludeList::kOpenNewWindow);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(row.name.empty() ? LocalizeText("Single Analysis Computers")
                                 : LocalizeTextWithArgument("Analysis Computers \"{x}\"", row.name),
                "", 0, kAnalysisMenu, true);
    WriteAnalysisInfoBox(writer, dataContext, row);
    // Only a deleted analysis stops here. One that is not activated goes on to the table, unlike
    // on the page of its results.
    if (row.status == ActivationStatus::Deleted) {
        writer.EndReportPage();
        return;
    }
    // The count includes the name column, so with three properties the valid sort columns are 0 to
    // 3.
    SortComputerRows(order, columns.Count(), computers);

    // Built after the analysis, page and sort parameters were taken out, so the links start on the
    // first page of their target and name the analysis once.
    const std::string query = BuildURLQuery(parameters, dataContext);
    if (writer.IsNormal()) {
        writer.WriteLineBreak();
        writer.WriteText(writer.MakeLink(
            WithQuery("/webreports?page=SingleAnalysisReport&" + AnalysisQuery(dataContext, row), query),
            LocalizeText("View Results")));
    }
    writer.WriteLineBreak();
    if (writer.IsNormal())
        WriteGlobalPropertyForm(writer, dataContext, row, formCopy, properties.chosen, showPropertyUI);

    // The table: headings first, then the count line.
    LogDebugLine("start printing computer properties table");
    // The keys start empty and are filled in the next step, one per property in column order, so
    // that each is worked out once and not for every cell.
    AnalysisComputerCells cells{writer, dataContext, row, query, properties.properties, properties.custom, {}};
    for (const RetrievedPropertySelector& property : properties.properties)
        cells.keys.push_back(GetPropertySelectorKey(dataContext, property));
    // The empty prefix matches the one used for reading the sort order and the plain "ResultPage"
    // above.
    ResultTableOptions options{user, requestParameters, page, "", LocalizeText("computer"), LocalizeText("computers")};
    options.headingsFirst = true;
    // Refers to the sorted rows, so sorting has to be finished by now.
    ResultTableWriter<AnalysisComputerRow, AnalysisComputerCells> parts(writer, options, table, columns, cells,
                                                                        computers);
    parts.WriteHead();
    ReportProgress untracked;
    parts.WriteRows(untracked);
    // The table is closed before the paging is written, which here stands below it; in the value
    // tables the paging is a row inside.
    writer.EndTable();
    LogDebugLine("done printing computer properties table");
    parts.WritePaging();
    writer.EndReportPage();
}
