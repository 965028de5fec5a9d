/*
 * Counts how many computers have which value of one property and shows the result as a chart and a
 * table, or prints the form that chooses the property, chart type, limit and colours. PrintResult
 * checks the limit, gathers the values and builds one TextTable, from which BuildLegend,
 * BuildChart and WriteValueTable all read: a row holds the value, its count and its percentage, in
 * that order. The limit splits the rows in each of them. The first rows appear singly; the others
 * are summed up as one entry in the chart and paged in the table.
 */
#include "WebReports/Pages/PropertyReports/ReportRetrievedProperty.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/PropertyReports/PropertyReports.h"
#include "WebReports/Pages/PropertyReports/ReportPropertyList.h"
#include "WebReports/Pages/PropertyValues/PropertyPickers.h"
#include "WebReports/Web/Charts/GraphNodes.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultGroups.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

// Presets the form's limit field and stands in when the result request names no limit.
constexpr std::size_t kDefaultGraphLimit = 15;

// An empty palette (a "paletteSize" of 0) would leave the chart and the
// legend without colours: they take the default one.
ChartPalette TakeRetrievedPropertyPalette(URLParameters& parameters) {
    ChartPalette palette(parameters);
    return palette.Size() > 0 ? palette : ChartPalette::Default();
}

// The buffer holds the number sign, six hexadecimal digits and the closing null, which fits
// components from 0 to 255. Red 255, green 128 and blue 0 give "#ff8000".
std::string FormColour(const ChartColor& colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

// Serves for display only: an empty result gets a placeholder so that its link has something to
// click. The callers pass the stored value to the link separately.
std::string ValueText(const std::string& propertyName, const std::string& value) {
    const std::string shown = FormatPropertyValueText(propertyName, value);
    return shown.empty() ? LocalizeText("<no value>") : shown;
}

}  // namespace

void ReportRetrievedProperty::PrintReport() {
    if (editForm_)
        PrintEditForm();
    else
        PrintResult();
}

void ReportRetrievedProperty::WriteGraphTypeChoices(const std::string& chosen) {
    // A type other than the two tested here checks the pie button, so one button is checked
    // whatever the request holds.
    const std::string checked = chosen == "bar" || chosen == "none" ? chosen : std::string("pie");
    for (const auto& [value, label] :
         {std::pair{"pie", "Pie Graph"}, std::pair{"bar", "Bar Graph"}, std::pair{"none", "No Graph"}})
        writer.WriteRadioButton("GraphRetrievedPropertiesType", value, writer.Escaped(LocalizeText(label)), value,
                                checked == value, false);
}

void ReportRetrievedProperty::PrintEditForm() {
    std::string chartType = "pie";
    std::int32_t limit = static_cast<std::int32_t>(kDefaultGraphLimit);
    PropertySelectorSet selected;
    if (parameters.Remove("EditReport")) {
        if (parameters.HasParameter("RetrievedProperties"))
            selected.insert(ParsePropertySelectorKey(dataContext, parameters.TakeValue("RetrievedProperties")));
        if (parameters.HasParameter("GraphRetrievedPropertiesType"))
            chartType = parameters.TakeValue("GraphRetrievedPropertiesType");
        // After RedirectForBadLimit this puts the rejected number back into the field, so a limit
        // of 0 reappears next to the error message.
        limit = parameters.TakeIntOrDefault("GraphLimit", limit);
    }
    const std::string error = parameters.TakeValueOrEmpty("ErrorMsg");
    const ChartPalette palette = TakeRetrievedPropertyPalette(parameters);
    parameters.Remove("ReportType");
    // The two sort parameters count only as a pair. If one is missing the other is dropped too,
    // and both are set to the defaults; otherwise a leftover value could be combined with a
    // default that doesn't belong to it. This has to come before the hidden inputs are written
    // from parameters.
    if (!parameters.HasParameter("ColumnSortOrder") || !parameters.HasParameter("SortColumn")) {
        parameters.Remove("ColumnSortOrder");
        parameters.Remove("SortColumn");
        parameters.AddValue("ColumnSortOrder", "-1");
        parameters.AddValue("SortColumn", "1-1");
    }
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    scripts.AddInlineScript(GetUpdateCellColorScript());
    PrintHeader(LocalizeText("Create Single Retrieved Property Status"), "", 0, kActionFilter, true);
    PropertySelectorSet properties;
    GetDistinctProperties(dataContext, properties);
    if (properties.empty()) {
        writer.WriteRawLine(writer.Escaped(LocalizeText("There are no retrieved properties in existence.")));
        writer.EndReportPage();
        return;
    }
    // RedirectForBadLimit sends this code when the result page was asked for with a limit below 1.
    if (error == "badlimit")
        writer.WriteErrorBox(
            writer.Escaped(LocalizeText("The number of property values to graph must be an integer greater than 0.")));
    writer.StartReportsForm("POST", "", "", "");
    writer.WriteHiddenInput("page", "RetrievedPropertiesReport");
    writer.WriteHiddenRequestParameters(parameters);
    writer.StartParagraph("");
    writer.WriteEscapedTextLine(LocalizeText("Select the property to summarize:"));
    PropertySelectorList list;
    SortPropertySelectorsByName(properties, list);
    WritePropertySelect(
        writer, dataContext, list,
        {.name = "RetrievedProperties", .selected = selected, .preselectFirst = true, .useGroups = true});
    writer.EndParagraph();
    writer.StartParagraph("");
    writer.WriteEscapedTextLine(LocalizeText("Select the type of graph to display the data with: "));
    WriteGraphTypeChoices(chartType);
    writer.EndParagraph();
    writer.WriteRaw(writer.Escaped(LocalizeText("Number of property values to graph: ")));
    writer.WriteTextInput("GraphLimit", 2, std::to_string(limit), "GraphLimit");
    writer.WriteLineBreak();
    writer.WriteLineBreak();
    HtmlAttributes divAttributes;
    // This call comes before StartDiv because divAttributes passes through it and is then used for
    // the section that the heading opens and closes.
    WriteToggleHeader(writer, scripts, user, writer.Escaped(LocalizeText("Customize colors")), "paletteDiv",
                      "paletteImg", false, divAttributes);
    writer.StartDiv(divAttributes);
    writer.StartTable("");
    // The index ties three names together: for colour 0 the field is "color0", its id "color0ID"
    // and the sample cell's id "cell0ID". The script call on the field passes both ids, so they
    // have to change together. The number shown to the user starts at 1.
    for (std::size_t i = 0; i < palette.Size(); ++i) {
        const std::string index = std::to_string(i);
        const std::string colour = FormColour(palette.At(i));
        writer.StartRow("");
        writer.WriteCell(Html::Number(static_cast<long long>(i + 1)) + Html::Literal("."), "");
        writer.StartCell("");
        writer.WriteTextInput("color" + index, 8, colour, "color" + index + "ID",
                              "UpdateCellColor( " + AttributeScript::String("color" + index + "ID") + ", " +
                                  AttributeScript::String("cell" + index + "ID") + " );");
        writer.EndCell();
        writer.WriteCell(writer.Spaces(20), HtmlAttributes::Value("id", "cell" + index + "ID") + " " +
                                                HtmlAttributes::Value("style", "background-color:" + colour));
        writer.EndRow();
    }
    // Tells the next request how many colours the form sent. It has to equal the number of fields
    // written by the loop.
    writer.WriteHiddenInput("paletteSize", static_cast<std::int32_t>(palette.Size()));
    writer.EndTable();
    writer.EndDiv();
    writer.WriteLineBreak();
    writer.WriteLineBreak();
    writer.WriteSubmitButton(LocalizeText("Next"));
    writer.EndForm();
    writer.EndReportPage();
}

// Adds one entry per row up to the limit and, if there are more rows, one for the rest. With 20
// rows and a limit of 15 there are 16 entries, the last being "Other"; with 3 rows there are three
// and no "Other". Each entry takes the palette colour of its index, so the order has to stay that
// of the chart's nodes.
std::vector<ChartLegendEntry> ReportRetrievedProperty::BuildLegend(const RetrievedPropertySelector& selector,
                                                                   const TextTable& table, std::size_t limit,
                                                                   const ChartPalette& palette) {
    std::vector<ChartLegendEntry> legend;
    const std::string key = GetPropertySelectorKey(dataContext, selector);
    for (std::size_t j = 0; j <= limit && j < table.rows.size(); ++j) {
        const Html label =
            j == limit ? Html::Literal("<b>") + writer.Escaped(LocalizeText("Other")) + Html::Literal("</b>")
                       : MakeComputersByValueLink(writer.GetOutputMode(), ValueText(selector.name, table.rows[j][0]),
                                                  key, table.rows[j][0], parameters.ToQueryString());
        legend.push_back(ChartLegendEntry{Html::Literal("&nbsp;&nbsp;&nbsp;"), label, palette.At(j)});
    }
    return legend;
}

std::unique_ptr<FlexChart> ReportRetrievedProperty::BuildChart(const TextTable& table, std::size_t limit,
                                                               const std::string& chartType, bool enlarge,
                                                               const ChartPalette& palette,
                                                               const std::string& propertyName) {
    // Rows past the limit are added up in one node. A limit of 2 with the counts 10, 5, 3 and 1
    // gives nodes of 10, 5 and 4. If nothing is left over, the extra node is omitted.
    WebReportsGraphNodeList nodes;
    std::int64_t other = 0;
    for (std::size_t j = 0; j < table.rows.size(); ++j) {
        const std::int64_t count = std::strtoll(table.rows[j][1].c_str(), nullptr, 10);
        if (j < limit)
            nodes.AddStringNode(WebReportsGraphNodeString(table.rows[j][0], static_cast<double>(count)));
        else
            other += count;
    }
    if (other > 0) nodes.AddStringNode(WebReportsGraphNodeString(LocalizeText("Other"), static_cast<double>(other)));
    // The view is built once the last node is in the list and before a chart receives the list.
    nodes.BuildView();
    const std::uint32_t width =
        static_cast<std::uint32_t>(enlarge ? user.GetLargeChartWidth() : user.GetSmallChartWidth());
    const std::uint32_t height =
        static_cast<std::uint32_t>(enlarge ? user.GetLargeChartHeight() : user.GetSmallChartHeight());
    // Any type but "pie" gives the bar chart; PrintResult doesn't get here for "none". The bar
    // chart is three times as wide as the user's setting, so 300 becomes 900, and it gets the
    // property's name instead of a palette.
    if (chartType == "pie")
        return std::make_unique<WebReportsGraphPie>(writer, "rpPieGraph", width, height, nodes, palette);
    return std::make_unique<WebReportsGraphBar>(writer, "rpBarGraph", 3 * width, height, nodes, propertyName);
}

void ReportRetrievedProperty::RedirectForBadLimit() {
    // Starts from requestParameters, not from parameters, whose values PrintResult has already
    // begun to take, so that the form gets back what the user entered. Login parameters are kept
    // out of the redirect address. The two names are removed before they are added, so a repeated
    // attempt doesn't carry them twice.
    URLParameters back = requestParameters;
    back.RemoveLoginParameters();
    back.Remove("EditReport");
    back.Remove("ErrorMsg");
    back.AddValue("EditReport", "1");
    back.AddValue("ErrorMsg", "badlimit");
    writer.WriteRedirect("/webreports?" + BuildURLQuery(back, dataContext));
}

// Expects a limit of at least 1, which PrintResult makes sure of: a negative one would turn into a
// huge unsigned number. The rows are printed in the order they have in the table, so the top
// results are its first rows, whatever column it is sorted by.
void ReportRetrievedProperty::WriteValueTable(const RetrievedPropertySelector& selector, const TextTable& table,
                                              std::size_t computers, std::int32_t limitParameter, ResultGroups& rest) {
    const std::size_t limit = static_cast<std::size_t>(limitParameter);
    const std::int32_t n = static_cast<std::int32_t>(table.rows.size());
    const std::string key = GetPropertySelectorKey(dataContext, selector);
    URLParameters linkParameters = parameters;
    linkParameters.RemoveLoginParameters();
    const std::string query = linkParameters.ToQueryString();
    writer.StartStripedTable("width=100%", "", "");
    writer.StartRow("");
    const std::pair<std::string, HtmlAttributes> headings[] = {
        {table.header[0], ""}, {LocalizeText("Count"), ""}, {LocalizeText("Percent"), "align=right"}};
    for (std::size_t i = 0; i < 3; ++i) {
        writer.StartHeaderCell(headings[i].second);
        // Count and Percent share sort column 1, since every percentage is taken from the same
        // total and so orders the rows as the count does.
        WriteSortableHeading(writer, requestParameters, user, headings[i].first, i == 0 ? 0 : 1, "");
        writer.EndHeaderCell();
    }
    writer.EndRow();
    const std::string computersCounted =
        computers == 1 ? LocalizeText("1 computer counted.")
                       : LocalizeTextWithNumber("{x} computers counted.", static_cast<std::uint32_t>(computers));
    // With fewer rows than the limit, the text names the number there really is: 4 rows with a
    // limit of 15 are announced as the top 4.
    const std::size_t top = std::min<std::size_t>(limit, table.rows.size());
    const std::string topShown =
        top == 1 ? LocalizeText("Displaying top 1 result.")
                 : LocalizeTextWithNumber("Displaying top {x} results.", static_cast<std::uint32_t>(top));
    const std::string topCount = computersCounted + " " + topShown + ")";
    rest.WriteCountRow(writer,
                       {n, LocalizeText("result"), LocalizeText("results"), {}, false, false, topCount, "colspan=3"});
    const HTMLOutputMode mode = writer.GetOutputMode();
    bool leftOut = false;
    for (std::size_t j = 0; j < table.rows.size(); ++j) {
        const std::vector<std::string>& row = table.rows[j];
        // Reached only if there are more rows than the limit. CSV goes without the spacer and the
        // second count line, so its data lines aren't interrupted.
        if (j == limit && !writer.IsCSV()) {
            writer.WriteSpacerRow();
            // The rest's range counts on after the top results.
            const GroupItemRange shown = rest.RowsOnPage(n - limitParameter);
            const bool showAll = rest.Pager().IsShowAll();
            // The page range is relative to the rest and is shifted by the limit: a range from 0
            // to 10 with a limit of 15 becomes 15 to 25. It is determined before the first TakeRow
            // below.
            rest.WriteCountRow(writer, {n,
                                        LocalizeText("result"),
                                        LocalizeText("results"),
                                        {limitParameter + shown.first, limitParameter + shown.end},
                                        false,
                                        showAll,
                                        showAll ? LocalizeText("Displaying rest of results.)") : "",
                                        "colspan=3"});
        }
        // The order of the two tests matters: TakeRow is asked only for rows past the limit, so
        // the top results use up no place on the page. The paging links are written only if at
        // least one row was left out.
        if (j >= limit && !rest.TakeRow()) {
            leftOut = true;
            continue;
        }
        const std::string text = ValueText(selector.name, row[0]);
        writer.StartStripedRow("");
        writer.WriteStripedCell(MakeComputersByValueLink(mode, text, key, row[0], query), "");
        writer.WriteStripedCell(MakeComputersByValueLink(mode, row[1], key, row[0], query), "");
        writer.WriteStripedCell(writer.Escaped(row[2]), "align=right");
        writer.EndRow();
    }
    writer.EndTable();
    if (leftOut) rest.WritePaging(writer, requestParameters, "");
}

void ReportRetrievedProperty::PrintResult() {
    if (requestParameters.HasParameter("EditReport")) {
        PrintEditForm();
        return;
    }
    const ColumnSortOrder order(parameters, "");
    const bool enlarge = parameters.TakeBoolOrDefault("Enlarge", false);
    const std::string property = parameters.TakeValueOrEmpty("RetrievedProperties");
    const std::string chartType = parameters.TakeValue("GraphRetrievedPropertiesType");
    const std::int32_t limitParameter = parameters.TakeIntOrDefault("GraphLimit", kDefaultGraphLimit);
    const std::int32_t resultPage = parameters.TakeIntOrDefault("ResultPage", 0);
    // Checked before PrintHeader, because a redirect has to go out before any part of the page.
    if (limitParameter < 1) {
        RedirectForBadLimit();
        return;
    }
    const std::size_t limit = static_cast<std::size_t>(limitParameter);
    const bool hideChart = chartType == "none" || user.IsSettingOn("DisableGraph");
    const RetrievedPropertySelector selector = ParsePropertySelectorKey(dataContext, property);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    const ChartPalette palette = TakeRetrievedPropertyPalette(parameters);
    // The frame escapes the title.
    PrintHeader(LocalizeTextWithArgument("Retrieved Property \"{x}\"", selector.name), "", 0,
                kActionFilter | kActionConfigure | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    // Asks the untouched request, because the value has already been taken from parameters above.
    if (!requestParameters.HasParameter("RetrievedProperties")) {
        writer.WriteEscapedTextLine(LocalizeText("No retrieved property selected."));
        writer.EndReportPage();
        return;
    }
    std::vector<ResultCell> lists;
    GetPropertyValueLists(dataContext, selector, lists);
    progress.SetPosition(500);
    if (lists.empty()) {
        writer.WriteRaw(writer.Escaped(
            LocalizeText("The retrieved property is not valid or there are no values for this property.")));
        writer.EndReportPage();
        return;
    }
    TextTable table;
    BuildValueCountTable(selector.name, lists, order, table);
    progress.SetPosition(700);
    const std::int32_t n = static_cast<std::int32_t>(table.rows.size());
    // Two groups: the top results on every page, then the rest paged.
    ResultGroups rest(writer, user, std::max<std::int32_t>(0, n - limitParameter), resultPage);
    if (!writer.IsCSV()) {
        std::vector<ChartLegendEntry> legend;
        // Only the pie gets a legend; for a bar chart the list stays empty.
        if (chartType == "pie") legend = BuildLegend(selector, table, limit, palette);
        if (!hideChart) {
            // The bar chart's category name stands in a script string, where
            // the chart escapes it.
            const std::unique_ptr<FlexChart> chart =
                BuildChart(table, limit, chartType, enlarge, palette, selector.name);
            WriteChartWithLegend(writer, dataContext, parameters, enlarge, *chart, legend);
        }
    }
    if (enlarge) return;

    // The size of lists, not the number of rows, is reported as the computers counted, because
    // several computers can share one value and so one row.
    WriteValueTable(selector, table, lists.size(), limitParameter, rest);
    writer.WriteLineBreak();
    writer.EndReportPage();
}

void InstallPropertyReports() {
    InstallReportClass("ReportRetrievedProperty",
                       [](PageContext& context, int editForm) -> std::unique_ptr<ReportBase> {
                           // Only the value 1 opens the form; with any other the report prints its
                           // result. The same holds for the class below.
                           return std::make_unique<ReportRetrievedProperty>(context, editForm == 1);
                       });
    InstallReportClass("ReportPropertyList", [](PageContext& context, int editForm) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportPropertyList>(context, editForm == 1);
    });
}
