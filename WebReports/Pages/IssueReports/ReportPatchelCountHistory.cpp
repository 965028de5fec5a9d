/*
 * Prints how relevant Patchel counts developed over time, either as a form for choosing period and
 * interval or as a result page with chart and table. The result path turns the request's texts
 * into time bounds, collects the stored samples, averages them per database and bucket, sums the
 * databases and hands the combined list to chart and table. The request is held twice: parameters
 * loses each value that is taken, and the rest goes into hidden inputs and link queries, while
 * requestParameters still answers for the whole request. So the order in which values are taken
 * matters.
 */
#include <memory>
#include <set>
#include <string>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/IssueReports/HistoryGraphs.h"
#include "WebReports/Pages/IssueReports/IssueReports.h"
#include "WebReports/Web/Charts/ChartWriters.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

// The interval and date texts of a "GroupTime" value: an hour with date and
// time for an absent or unknown value, a day or a week with the date only.
std::pair<TimeInterval, GraphLabelMode> GroupTimeInterval(const std::string& value) {
    if (value == "day") return {kOneDay, 2};
    if (value == "week") return {kOneWeek, 2};
    return {kOneHour, 0};
}

// The date and time of a sample as the form offers it, at the server's
// local offset.
std::string FormText(const ZonedTime& time) {
    // Works on a copy, as ConvertToOffset changes the object it is called on.
    ZonedTime local = time;
    local.ConvertToOffset(GetLocalUTCOffset());
    return FormatDateTimeMinutes(local);
}

ChartSizes UserChartSizes(const WebReportsUser& user) {
    ChartSizes sizes;
    sizes.height = static_cast<std::uint32_t>(user.GetSmallChartHeight());
    sizes.width = static_cast<std::uint32_t>(user.GetSmallChartWidth());
    sizes.largeHeight = static_cast<std::uint32_t>(user.GetLargeChartHeight());
    sizes.largeWidth = static_cast<std::uint32_t>(user.GetLargeChartWidth());
    return sizes;
}

}  // namespace

void ReportPatchelCountHistory::PrintReport() {
    if (editForm_)
        PrintEditForm();
    else
        PrintResult();
}

// The bounds go in and come out: PrintResult reads start and end again after this call, for the
// printed date range and the chart's grid.
void ReportPatchelCountHistory::CollectHistoryNodes(WebReportsGraphNodeList& nodes, GraphLabelMode style,
                                                    ZonedTime& start, ZonedTime& end) {
    CollectRelevantIssueNodes(dataContext, style, start, end, nodes);
}

// The values must stay the ones GroupTimeInterval compares with. An empty choice marks the hour
// button, which matches the hourly fallback there.
void ReportPatchelCountHistory::WriteGroupTimeChoice(std::string_view current) {
    writer.WriteLineBreak();
    const std::tuple<const char*, const char*, bool> choices[] = {
        {"hour", "Average data over an hour.", current == "hour" || current.empty()},
        {"day", "Average data over a day.", current == "day"},
        {"week", "Average data over a week.", current == "week"},
    };
    for (const auto& [value, label, checked] : choices)
        writer.WriteRadioButton("GroupTime", value, writer.Escaped(LocalizeText(label)), value, checked, true);
    writer.WriteLineBreak();
}

void ReportPatchelCountHistory::PrintEditForm() {
    std::string startDate;
    std::string endDate;
    std::string groupTime;
    // Only a reopened form carries earlier choices; a fresh one keeps the three texts empty, which
    // marks the earliest date, the latest date and the hour. Taking the values out of parameters
    // also keeps them from being written as hidden inputs next to the fields of the same names
    // below.
    if (parameters.Remove("EditReport")) {
        startDate = parameters.TakeValueOrEmpty("StartDate");
        endDate = parameters.TakeValueOrEmpty("EndDate");
        groupTime = parameters.TakeValueOrEmpty("GroupTime");
    }
    // Taken out here and written back by name further down, so the form sends it once.
    const std::string reportType = parameters.TakeValue("ReportType");
    std::string title;
    if (reportType == "fh") title = LocalizeText("Create Relevant Issue History");
    if (reportType == "af") title = LocalizeText("Create Average Relevant Issue History");
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(title, "", 0, kActionNoBox, true);

    WebReportsGraphNodeList samples;
    ZonedTime start;
    ZonedTime end;
    CollectHistoryNodes(samples, 0, start, end);
    if (samples.IsEmpty()) {
        writer.WriteRaw(LocalizeHtml("No relevant Patchel entries over time."));
        writer.EndReportPage();
        return;
    }
    // The fixed-width texts sort in time order.
    std::set<std::string> dates;
    // Samples of different databases, or samples seconds apart, can give the same text, and the
    // set keeps one of them: 10:15:05 and 10:15:40 become a single option for 10:15.
    for (std::size_t index = 0; index < samples.Size(); ++index)
        dates.insert(FormText(TimeNodeAt(samples, index).GetTime()));

    writer.WriteEscapedTextLine(LocalizeText("Please choose a time period you wish to see."));
    writer.StartReportsForm("POST", "", "", "");
    writer.WriteHiddenInput("page", "PatchelHistoryReport");
    writer.WriteHiddenInput("ReportType", reportType);
    writer.WriteHiddenRequestParameters(parameters);
    writer.WriteRaw(writer.Escaped(LocalizeText("From")) + Html::Literal(" "));
    writer.StartSelect("StartDate", 1, false, "", "");
    // The empty value stands for an open bound: PrintResult leaves the start unset for it.
    writer.WriteOption(LocalizeText("Earliest date"), "", startDate.empty());
    for (const std::string& date : dates) writer.WriteOption(date, date, date == startDate);
    writer.EndSelect();
    writer.WriteRaw(writer.Escaped(LocalizeText(" to ")));
    writer.StartSelect("EndDate", 1, false, "", "");
    for (const std::string& date : dates) writer.WriteOption(date, date, date == endDate);
    writer.WriteOption(LocalizeText("Latest date"), "", endDate.empty());
    writer.EndSelect();
    WriteGroupTimeChoice(groupTime);
    writer.WriteSubmitButton(LocalizeText("Next"));
    writer.EndForm();
    writer.EndReportPage();
}

void ReportPatchelCountHistory::WriteCountChart(WebReportsGraphNodeList& grid, bool average, bool enlarge) {
    std::vector<ChartSeries> series;
    // Averaging rewrites grid, so it has to run before the chart is made from it. PrintResult
    // passes a list made for the chart, not the one the table reads.
    if (average) {
        AverageRelevantPerComputer(grid);
        series = {{"", LocalizeText("Relevant Patchels per Computer")}};
    } else {
        series = {{kRelevantPatchelsKey, LocalizeText("Relevant Issues")},
                  {kTotalComputersKey, LocalizeText("Total Computers")}};
    }
    WebReportsGraphLine chart = MakeLineChart(writer, grid, UserChartSizes(user), enlarge, {}, std::move(series));
    WriteChartWithLegend(writer, dataContext, requestParameters, enlarge, chart, {});
}

void ReportPatchelCountHistory::WriteDataPointTable(const WebReportsGraphNodeList& combined, bool average,
                                                    std::int32_t page) {
    const GraphNodeTable& nodeTable = GraphNodeColumns();
    ReportColumnList columns;
    if (average) {
        nodeTable.Add(columns, ColumnKind::kRelevantPerComputer);
    } else {
        nodeTable.Add(columns, ColumnKind::kAffected, LocalizeText("Relevant Issues"));
        nodeTable.Add(columns, ColumnKind::kAdministrableComputers, LocalizeText("Total Computers"));
    }
    nodeTable.Add(columns, ColumnKind::kNextTimeOrDate);
    nodeTable.Add(columns, ColumnKind::kDatabase);
    progress.SetRange(300, 950);
    // ResultPage and Enlarge were taken out of parameters before, so the links' query string does
    // not carry them.
    const ReportTableContext table{writer, requestParameters, dataContext, parameters.ToQueryString(), columns};
    WriteResultTable(writer,
                     {user, requestParameters, page, "", LocalizeText("data point"), LocalizeText("data points"), true},
                     nodeTable, columns, table, combined, progress);
}

void ReportPatchelCountHistory::PrintResult() {
    // Taken before the branch to the edit form, so that the form's hidden inputs do not carry an
    // old page number into the next result.
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    if (requestParameters.HasParameter("EditReport")) {
        PrintEditForm();
        return;
    }
    // Read from requestParameters and not taken, so the period stays in parameters and reaches the
    // table's links.
    std::string startDate = requestParameters.GetValueOrEmpty("StartDate");
    std::string endDate = requestParameters.GetValueOrEmpty("EndDate");
    const bool enlarge = parameters.TakeBoolOrDefault("Enlarge", false);
    const bool charts = !user.IsGraphDisabled();
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    if (charts) scripts.Include(JavaScriptIncludeList::kSWFObject);
    const bool average = requestParameters.GetValue("ReportType") == "af";
    PrintHeader(LocalizeText(average ? "Average Relevant Issue History" : "Relevant Issue History"), "", 0,
                kActionFilter | kActionConfigure | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    // The stored counts cover whole databases: a restricted user would see
    // the counts of computers it may not see.
    if (dataContext.GetRestrictionFilter().IsActive()) {
        writer.WriteEscapedTextLine(LocalizeText("You do not have sufficient privileges to view this report."));
        writer.EndReportPage();
        return;
    }
    // Compares the texts, not parsed times, which works because the form's fixed-width texts sort
    // in time order. Equal texts pass, and an empty one skips the check, as an open bound cannot
    // be out of order.
    if (!startDate.empty() && !endDate.empty() && CompareIgnoringCase(startDate, endDate) > 0) {
        writer.WriteEscapedTextLine(LocalizeText(
            "Bad input given to Patchel history report.  The ending date must come after the beginning date."));
        writer.EndReportPage();
        return;
    }
    ZonedTime start;
    ZonedTime end;
    // The form offers local times, while the bounds are handed on at offset zero. At a server
    // offset of plus two hours a choice of 10:00 becomes 08:00 here, and FormText turns it back
    // into 10:00 for the page.
    if (!startDate.empty()) {
        start = ParseHistoryDate(startDate);
        start.ConvertToOffset(0);
    }
    if (!endDate.empty()) {
        end = ParseHistoryDate(endDate);
        end.ConvertToOffset(0);
    }
    const auto [interval, style] = GroupTimeInterval(requestParameters.GetValueOrEmpty("GroupTime"));

    WebReportsGraphNodeList samples;
    CollectHistoryNodes(samples, style, start, end);
    // Shows the bounds as they stand after collecting; one that is still unset keeps the request's
    // text.
    if (IsHistoryTimeSet(start)) startDate = FormText(start);
    if (IsHistoryTimeSet(end)) endDate = FormText(end);
    // The bounds may be the request's texts.
    writer.WriteDateRange(writer.EscapedLine(startDate), writer.EscapedLine(endDate));
    progress.SetPosition(100);
    if (samples.IsEmpty()) {
        writer.WriteRaw(LocalizeHtml("No relevant Patchel entries over time."));
        writer.EndReportPage();
        return;
    }
    if (dataContext.GetReportFilter().IsActive()) {
        writer.WriteRedText(LocalizeText("Retrieved Property and Patchel filters will not affect this data."));
        writer.WriteLineBreak();
    }
    // Per database the mean of each bucket; the databases' means of one
    // bucket summed.
    WebReportsGraphNodeList perDatabase;
    // The order of the two steps matters. If database A has samples of 10 and 14 in one hour and B
    // has one of 5, the means 12 and 5 add up to 17 for both together; a single mean over the
    // three samples would give about 9.7 and describe neither.
    GroupByTimeInterval(samples, interval, perDatabase, kGraphAverage, style);
    WebReportsGraphNodeList combined;
    GroupByDatabase(perDatabase, combined, interval, style);
    progress.SetPosition(200);
    if (combined.IsEmpty()) {
        writer.WriteRawLine(LocalizeHtml("No relevant Patchel entries between the dates given."));
        writer.EndReportPage();
        return;
    }

    if (charts) {
        // A list of its own for the chart: buckets without samples are added so that the time axis
        // has no gaps, and the table's list must not gain such rows.
        WebReportsGraphNodeList grid(combined);
        FillEmptyTimeNodes(grid, interval, start, end, style);
        WriteCountChart(grid, average, enlarge);
        progress.SetPosition(300);
    }
    if (enlarge) return;
    WriteDataPointTable(combined, average, page);
    writer.WriteLineBreak();
    writer.EndReportPage();
}
