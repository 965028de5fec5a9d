/*
 * Answers an Overview request in one of two forms: a single section when "Partition" is given,
 * else the full page in the report frame. In both, collectors fill raw node lists from the data
 * context, CreateOverviewGraphNodes shapes them to an interval and a start, and chart or table
 * writers print the result through the request's one WebReportsHTML. The writer's output mode
 * steers what appears: CSV gets tables without charts, and links for export appear in normal
 * output. The response head has to be written before any content, and one moment, now, is handed
 * through so that all ranges of a response end together.
 */
#include "WebReports/Pages/Overview/OverviewPageInternal.h"

#include <algorithm>
#include <set>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Pages/Overview/OverviewData.h"
#include "WebReports/Pages/Overview/OverviewTotals.h"
#include "WebReports/Pages/Overview/SeverityCharts.h"
#include "WebReports/Web/Charts/FlexChart.h"
#include "WebReports/Web/Charts/GraphNodes.h"
#include "WebReports/Web/Frame/Help.h"
#include "WebReports/Web/Frame/PageBoxes.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

// The heading table above a chart takes this width too, so its right-aligned export link ends at
// the chart's edge.
constexpr std::uint32_t kChartWidth = 450;
constexpr std::uint32_t kChartHeight = 400;

// What sets one chart apart from the others. The code is the value of "Partition" in links and
// also names the chart in the page; title heads the chart on the full page, while partitionTitle
// heads the section page and names its download. With severities set, nodes carry one value per
// severity and are drawn as columns; otherwise they carry a single count and are drawn as a line.
struct Section {
    const char* code;
    const char* title;
    const char* partitionTitle;
    std::int32_t helpTopic;
    bool severities;
    // How samples falling into one interval are combined. Remediations are events and add up; open
    // issues and computers are levels, where a sum would count the same thing again for each
    // sample.
    std::int32_t mergeKind;
};
constexpr Section kTotalIssues{"TI", "Total Issues", "Total Issues", 1, true, kGraphAverage};
constexpr Section kComputerCount{"CT",           "Total Number of Computers", "Total Number Of Computers", 3, false,
                                 kGraphLastValue};
// This section shows the present state, not a history. It does not pass through
// WriteTimeGraphSection, so the merge kind of 0 has no effect.
constexpr Section kVulnerability{"CV", "Computer Vulnerability Status", "Computer Vulnerability Status", 4, false, 0};
constexpr Section kRemediated{"RI", "Issues Remediated", "Issues Remediated", 2, true, kGraphSum};

// The request's filters restrict what the user sees.
bool IsRestricting(WebReportsDataContext& context) {
    // One active filter of the two is enough. The full page and the section pages both ask here,
    // so they agree on when the histories are withheld.
    return context.GetReportFilter().IsActive() || context.GetRestrictionFilter().IsActive();
}

Html HelpLink(const WebReportsHTML& writer, std::int32_t topic) { return MakeHelpLink(writer, topic); }

// Writes the title with its help link and, in normal output, the export link in a second cell. An
// empty title is allowed: the section pages pass one when they have already written their own
// heading.
void WriteGraphSectionHeader(WebReportsHTML& writer, std::string_view title, const char* code, const Html& help,
                             std::uint32_t width) {
    writer.StartTable(HtmlAttributes::Value("width", std::to_string(width)));
    writer.StartRow("");
    writer.StartCell("");
    writer.WriteHeading3(writer.Escaped(title) + Html::Literal(" ") + help, "");
    writer.EndCell();
    if (writer.IsNormal()) {
        writer.StartCell("align=\"right\"");
        // The link starts from an empty parameter set, not from the request's. It needs
        // graphDetails because the section pages write their table, the whole content of a CSV
        // export, under that parameter alone.
        URLParameters link;
        link.AddValue("Partition", code);
        link.AddValue("ExportCSV", "1");
        link.AddValue("graphDetails", "1");
        link.AddValue("TimePeriod", "Year");
        link.AddValue("page", "Main");
        writer.WriteText(writer.MakeParametersLink(LocalizeText("[Export to CSV]"), link));
        writer.EndCell();
    }
    writer.EndRow();
    writer.EndTable();
}

// Draws one history. The source list is left as it is, so the caller can shape the same nodes
// again for a data table.
void WriteTimeGraphSection(WebReportsHTML& writer, const WebReportsGraphNodeList& source, std::string_view title,
                           const Section& section, const Html& help, Instant now) {
    const ZonedTime start = StartOfLast52Weeks(now);
    writer.OpenTag("center", "");
    WriteGraphSectionHeader(writer, title, section.code, help, kChartWidth);
    WebReportsGraphNodeList nodes;
    // The chart is always built from daily nodes over 52 weeks. A "TimePeriod" in the request
    // changes the data table of a section page, not this call.
    CreateOverviewGraphNodes(kOneDay, start, source, nodes, section.severities, section.mergeKind, now);
    if (section.severities) {
        SeverityColumnChart chart(writer, section.code, nodes, kChartWidth, kChartHeight);
        chart.Write();
    } else {
        SeverityLineChart chart(writer, section.code, LocalizeText("Computer Count"), nodes, kChartWidth, kChartHeight);
        chart.Write();
    }
    writer.CloseTag("center");
}

// Draws the pie of computers by severity. The total is counted apart from the severities and
// handed to the chart as well, because computers without any finding appear in no severity count.
void WriteVulnerabilitySection(WebReportsHTML& writer, WebReportsDataContext& context, std::string_view title,
                               const SeverityComputerCounts& severities) {
    const std::int32_t total = CountComputers(context);
    writer.OpenTag("center", "");
    WriteGraphSectionHeader(writer, title, "CV", HelpLink(writer, 4), kChartWidth);
    writer.WriteText(
        writer.Escaped(LocalizeTextWithNumber("{count} Computers Total", static_cast<std::uint32_t>(total))));
    SeverityPieChart chart(writer, "CV", severities, total, kChartWidth, kChartHeight);
    chart.Write();
    writer.CloseTag("center");
}

// The grid's cells: two a row.
void StartGridCell(WebReportsHTML& writer, int column) {
    // Column is 0 or 1. A row opens with its first cell only, so each StartGridCell must be paired
    // with an EndGridCell that moves the column on.
    if (column == 0) writer.StartRow("");
    writer.StartCell("width=\"50%\" style=\"vertical-align:top;\"");
}

void EndGridCell(WebReportsHTML& writer, int& column) {
    writer.EndCell();
    // The second cell closes the row and starts over at 0. After three charts the column has gone
    // 1, 0, 1 and the last row is still open; the caller has to close it.
    if (++column == 2) {
        writer.EndRow();
        column = 0;
    }
}

// Returns a changed copy, so one parameter set can serve as the base of many links.
URLParameters WithValues(const URLParameters& parameters,
                         std::initializer_list<std::pair<const char*, const char*>> values) {
    URLParameters copy = parameters;
    for (const auto& [name, value] : values) {
        // Removing the name first makes the new value the sole one, even where the request already
        // carried that name, such as its own "ReportType".
        copy.Remove(name);
        copy.AddValue(name, value);
    }
    return copy;
}

// The link keeps the request's other parameters and replaces just those listed in values.
void WriteLinkedCount(WebReportsHTML& writer, std::int32_t count, const URLParameters& parameters,
                      std::initializer_list<std::pair<const char*, const char*>> values) {
    writer.WriteStripedCell(writer.MakeParametersLink(std::to_string(count), WithValues(parameters, values)), "");
}

void WriteOverallStatistics(WebReportsHTML& writer, const URLParameters& parameters,
                            const OverviewResultTotals& totals) {
    // The mean is cut to whole seconds: 100 seconds over 3 remediations give 33. Without
    // remediations it is 0, which also avoids dividing by zero.
    const std::int32_t meanTime =
        totals.remediations > 0 ? static_cast<std::int32_t>(totals.remediationSeconds / totals.remediations) : 0;
    const auto patchelTotal = static_cast<std::int32_t>(totals.patchels.size());
    const std::int32_t sites = totals.sites, tasks = totals.tasks, analyses = totals.analyses;
    const std::int32_t actions = totals.actionsWithResults;
    const std::int32_t computers = totals.computers;
    // The cast comes before the division to keep the fraction: 20 relevant results on 8 computers
    // give 2.50, not 2. With no computers the average is 0.
    const double average = computers != 0 ? static_cast<double>(totals.relevantResults) / computers : 0.0;

    writer.WriteLineBreak();
    writer.StartStripedTable("width=\"100%\" border=\"0\"", "", "");
    writer.StartRow("");
    writer.StartCell("colspan=\"4\"");
    writer.WriteHeading4(writer.Escaped(LocalizeText("Overall Statistics")));
    writer.EndCell();
    writer.StartCell("align=\"right\" valign=\"top\"");
    writer.WriteText(HelpLink(writer, 5));
    writer.EndCell();
    writer.EndRow();

    // The whole text is the key for LocalizeText, so the colon and the space at its end are part
    // of that key and must stay as the texts have them.
    const auto label = [&](const char* text) { writer.WriteStripedCell(writer.Escaped(LocalizeText(text)), ""); };
    const auto spacer = [&] { writer.WriteCell(writer.Spaces(3), ""); };

    writer.StartStripedRow("");
    // Unlike the labels below, this text is looked up without its colon, which is added
    // afterwards.
    writer.WriteStripedCell(writer.Escaped(LocalizeText("Total Number Of Computers") + ": "), "");
    WriteLinkedCount(writer, computers, parameters, {{"page", "CreateNewReport2"}, {"ReportType", "sc"}});
    spacer();
    label("Relevant Patchels Per Computer (average): ");
    writer.WriteStripedCell(Html::Fixed(average, 2), "");
    writer.EndRow();

    writer.StartStripedRow("");
    label("Total Number Of Patchels: ");
    WriteLinkedCount(writer, patchelTotal, parameters, {{"page", "CreateNewReport2"}, {"ReportType", "tf"}});
    spacer();
    label("Total Number Of Patchel Sites: ");
    writer.WriteStripedNumberCell(static_cast<std::uint32_t>(sites), "");
    writer.EndRow();

    writer.StartStripedRow("");
    label("Total Number Of Tasks: ");
    WriteLinkedCount(writer, tasks, parameters, {{"page", "CreateNewReport2"}, {"ReportType", "tl"}});
    spacer();
    label("Total Number Of Analyses: ");
    WriteLinkedCount(writer, analyses, parameters, {{"page", "CreateNewReport2"}, {"ReportType", "il"}});
    writer.EndRow();

    writer.StartStripedRow("");
    label("Total Number Of Actions: ");
    WriteLinkedCount(writer, actions, parameters, {{"page", "ActionSummaryReport"}});
    spacer();
    label("Mean Time To Remediate: ");
    // A mean of 0 stands for "nothing to tell" here, so a mean below one second is shown the same
    // way.
    writer.WriteStripedCell(
        meanTime != 0 ? writer.Escaped(FormatDuration(meanTime)) : writer.Escaped(LocalizeText("No information.")), "");
    writer.EndRow();
    writer.EndTable();
}

// Writes the ranked issues from the totals, each with its affected computers and its completion,
// and gathers their identifiers on the way for one progress link covering the listed issues.
void WriteTopIssuesTable(WebReportsHTML& writer, WebReportsDataContext& context, const URLParameters& parameters,
                         const OverviewResultTotals& totals) {
    const PatchelCountMap& relevant = totals.relevant;
    const PatchelCountMap& notRelevant = totals.notRelevant;
    writer.StartTable("width=\"100%\"");
    writer.StartRow("");
    // An empty heading over the rank numbers, which have no title of their own.
    writer.WriteCell(writer.Spaces(1), "");
    for (const char* heading : {"Name", "Source Severity", "Affected Computers", "Patch Completion"}) {
        writer.StartCell("");
        writer.WriteEscapedText(LocalizeText(heading), kStyleBold | kStyleUnderline);
        writer.EndCell();
    }
    writer.EndRow();

    URLParameters progress = WithValues(parameters, {{"page", "PatchelProgressReport"},
                                                     {"ReportName", "Progress of Top 10 Critical / Important Issues"}});
    // Collects one value for each row written. It joins the progress link after the loop, when it
    // is complete.
    URLParameter patchelParameter("PatchelParam");
    const std::string query = parameters.ToQueryString();
    int rank = 1;
    for (const VNTPatchelID& id : totals.topIssues) {
        const WebReportsDataContext::PatchelHandle found = context.FindPatchel(id);
        // The totals may name an issue that the context does not find. It is skipped before rank
        // moves on, so the printed ranks have no gaps: if the second of three is not found, the
        // rows are numbered 1 and 2.
        if (found.AtEnd()) continue;
        const std::uint32_t affected = CountOfPatchel(relevant, id);
        const VNTPatchel& patchel = *found;
        const std::string severity = patchel.GetSourceSeverity().value_or("<Unclassified>");
        const std::uint32_t fixed = CountOfPatchel(notRelevant, id);
        const std::string siteName = context.GetPatchelSiteDisplayName(id);
        // This comes after the check for a found issue, so the progress report is asked for
        // exactly the issues listed here.
        patchelParameter.AddValue(MakeObjectIdentifier(siteName, static_cast<std::uint32_t>(id.ID)));
        writer.StartRow("");
        writer.WriteCell(Html::Number(rank) + Html::Literal(". "), "");
        writer.WriteCell(MakePatchelLink(writer.GetOutputMode(), query, siteName, static_cast<std::uint32_t>(id.ID),
                                         patchel.GetName()),
                         "");
        // The text for a missing severity contains angle brackets, so without escaping a browser
        // would take it for a tag and show nothing.
        writer.WriteCell(writer.Escaped(severity), "");
        writer.WriteNumberCell(static_cast<std::int32_t>(affected), "");
        // The share of results no longer relevant among all counted: 3 affected and 1 fixed give 1
        // / 4, printed as 25.00%. When both counts are 0 the result is 0 instead of a division by
        // zero.
        const double completion = affected + fixed != 0 ? static_cast<double>(fixed) / (affected + fixed) * 100 : 0;
        writer.WriteCell(Html::Fixed(completion, 2) + Html::Literal("%"), "");
        writer.EndRow();
        ++rank;
    }
    progress.AddParameter(patchelParameter);
    // Rank is still 1 when no row was written, be it that the list was empty or that none of its
    // issues was found.
    if (rank == 1) {
        writer.StartRow("");
        writer.WriteCell(writer.Spaces(1), "");
        writer.StartCell("");
        writer.WriteEscapedText(LocalizeText("(No issues detected.)"), kStyleItalic);
        writer.EndCell();
        writer.EndRow();
    } else if (writer.IsNormal()) {
        writer.StartRow("");
        // One cell below the ranks and one across the four titled columns make up the five columns
        // of the table.
        writer.WriteCell(writer.Spaces(1), "colspan=\"1\"");
        writer.WriteCell(
            writer.MakeParametersLink(LocalizeText("Show Progress of Top 10 Critical / Important Issues"), progress),
            "colspan=\"4\" align=\"right\"");
        writer.EndRow();
    }
    writer.EndTable();
}

// ---- Section pages ----

void WriteHeaderCell(WebReportsHTML& writer, const char* text) {
    writer.StartStripedCell("");
    writer.WriteEscapedText(LocalizeText(text), kStyleBold | kStyleUnderline);
    writer.EndCell();
}

// For the period "Day" several rows can share a date, so the time is printed too; for the other
// periods the date is enough. The name is compared exactly, in this case.
Html TimeCell(const WebReportsHTML& writer, const WebReportsGraphNodeTime& node, const std::string& period) {
    const ZonedTime local = node.GetLocalTime();
    return writer.Escaped(period == "Day" ? FormatLongDateTime(local) : FormatLongDate(local));
}

void WriteExportLink(WebReportsHTML& writer, const URLParameters& parameters) {
    if (writer.IsCSV()) return;
    // Repeats the current request as CSV, with its section and period kept. The old "ExportCSV"
    // goes first so that the name is not sent twice.
    URLParameters exported = parameters;
    exported.Remove("ExportCSV");
    exported.AddValue("ExportCSV", "1");
    writer.WriteText(writer.MakeHiddenFormLink("ExportMenuForm", LocalizeText("[Export to CSV]"), exported, "", 0));
}

void WriteSeverityTimeTable(WebReportsHTML& writer, const URLParameters& parameters,
                            const WebReportsGraphNodeList& nodes, const std::string& period) {
    writer.StartStripedTable("width=\"100%\"", "", "");
    writer.StartRow("");
    for (const char* heading : {"Time", "Critical", "Important", "Moderate", "Low", "Unclassified", "Total"})
        WriteHeaderCell(writer, heading);
    writer.EndRow();
    for (std::size_t i = 0; i < nodes.Size(); ++i) {
        const WebReportsGraphNodeTime& node = TimeNodeAt(nodes, i);
        writer.StartStripedRow("");
        writer.WriteCell(TimeCell(writer, node, period), "");
        std::int64_t total = 0;
        for (const char* key : {"Critical", "Important", "Moderate", "Low", "Unclassified"}) {
            // A node need not hold every severity, so a missing one is written as 0 and the
            // columns stay aligned.
            const std::int32_t value = node.HasValue(key) ? TruncateChartCount(node.GetValue(key)) : 0;
            // The total adds the counts as they are printed, after TruncateChartCount, so each row
            // sums up to its last cell.
            total += value;
            writer.WriteStripedNumberCell(static_cast<std::uint32_t>(value), "");
        }
        writer.WriteStripedNumberCell(static_cast<std::uint32_t>(total), "");
        writer.EndRow();
    }
    writer.EndTable();
    WriteExportLink(writer, parameters);
}

// Prints one count per node. Computer counts lie in a node's default value and not under a
// severity's name, which is why this table cannot share the severity table's loop.
void WriteComputerCountTable(WebReportsHTML& writer, const URLParameters& parameters, WebReportsGraphNodeList& nodes,
                             const std::string& period) {
    nodes.BuildView();
    writer.StartStripedTable("width=\"100%\"", "", "");
    writer.StartRow("");
    WriteHeaderCell(writer, "Time");
    WriteHeaderCell(writer, "Total");
    writer.EndRow();
    for (std::size_t i = 0; i < nodes.Size(); ++i) {
        const WebReportsGraphNodeTime& node = TimeNodeAt(nodes, i);
        writer.StartStripedRow("");
        writer.WriteStripedCell(TimeCell(writer, node, period), "");
        // A node without a default value, such as an interval with no sample, is printed as 0.
        writer.WriteStripedNumberCell(
            static_cast<std::uint32_t>(node.HasDefaultValue() ? TruncateChartCount(node.GetDefaultValue()) : 0), "");
        writer.EndRow();
    }
    writer.EndTable();
    WriteExportLink(writer, parameters);
}

// The counters are indexed as SeverityIndex numbers the severities, with the computers free of
// findings in the sixth place.
void WriteVulnerabilityTable(WebReportsHTML& writer, const URLParameters& parameters, const std::int32_t counters[6]) {
    writer.StartStripedTable("width=\"100%\"", "", "");
    writer.StartRow("");
    WriteHeaderCell(writer, "Severity");
    WriteHeaderCell(writer, "Count");
    writer.EndRow();
    // Most severe first: the index grows with the severity, from 0 for Unclassified to 4 for
    // Critical, so the rows run downwards. Index 5, "None", is no severity and comes last.
    for (int index : {4, 3, 2, 1, 0, 5}) {
        writer.StartStripedRow("");
        writer.WriteStripedCell(writer.Escaped(SeverityDisplayName(index)), "");
        writer.WriteStripedNumberCell(static_cast<std::uint32_t>(counters[index]), "");
        writer.EndRow();
    }
    writer.EndTable();
    WriteExportLink(writer, parameters);
}

// Writes the response head and, except for CSV, the start of a simple page. The caller ends the
// page itself under the same condition.
void WritePartitionPageStart(WebReportsHTML& writer, bool graphDetails) {
    JavaScriptIncludeList scripts;
    scripts.Include(JavaScriptIncludeList::kSWFObject);
    writer.WriteHTMLResponseHead();
    // A CSV response consists of the head and the table, so no markup may follow here.
    if (writer.IsCSV()) return;
    const HTMLOutputMode mode = writer.GetOutputMode();
    // The simple mode is for the page frame alone. The request's own mode is put back below, since
    // the content depends on it, for example for its export links.
    writer.SetOutputMode(kOutputSimple);
    if (!graphDetails) {
        scripts.AddInlineScript(ChangeImageScript());
        scripts.AddInlineScript(OverviewGraphFormSubmitScript());
    }
    WriteSimplePageStart(writer, scripts, "", "");
    writer.SetOutputMode(mode);
}

// Serves a history section: the chart, and with graphDetails the data table below it. Chart and
// table are each shaped from the same raw source with their own start and interval.
void ServeTimePartition(PageContext& page, const Section& section, WebReportsGraphNodeList& source, Instant now) {
    WebReportsHTML& writer = page.writer;
    const URLParameters& parameters = page.parameters;
    const bool details = parameters.GetBoolOrDefault("graphDetails", false);
    std::string title = LocalizeText(section.partitionTitle);
    // A section's CSV export is named after the section.
    writer.SetDownloadName(title);
    // The download name has to be set before this call, which writes the response head; nothing
    // can be added to the head once content follows.
    WritePartitionPageStart(writer, details);
    if (details) {
        // The CSV export is the data table alone.
        if (!writer.IsCSV()) writer.WriteHeading2(writer.Escaped(title));
        // The title already stands in the page's main heading, so the chart below gets an empty
        // one instead of repeating it.
        title.clear();
    }
    // The history charts of all computers are not shown through a filter.
    const bool restricted = std::string_view(section.code) != "RI" && IsRestricting(page.dataContext);
    // "RI" is exempt, in line with the full page, which draws Issues Remediated under a filter as
    // well.
    if (restricted) {
        writer.WriteRaw(Html::Literal(
            "Graph has been disabled.  This can be caused by insufficient privileges or an active filter on the "
            "page."));
    } else if (!writer.IsCSV()) {
        WriteTimeGraphSection(writer, source, title, section, HelpLink(writer, section.helpTopic), now);
    }
    if (details) {
        const std::string period = parameters.GetValueOrEmpty("TimePeriod");
        ZonedTime start;
        GetTimePeriodStart(period, start, now);
        // An export has daily rows whatever the period, while the screen follows the period: a
        // year is weekly rows on the page but daily rows in the CSV. GetTimePeriodInterval throws
        // on a name it does not know, such as "day", and it is not asked for CSV.
        const TimeInterval interval = writer.IsCSV() ? kOneDay : GetTimePeriodInterval(period);
        // The table holds the same figures as the chart, so it is withheld on the same condition.
        if (restricted) {
            writer.WriteRaw(Html::Literal("Must have administrative privileges to view this data."));
        } else {
            WebReportsGraphNodeList nodes;
            CreateOverviewGraphNodes(interval, start, source, nodes, section.severities, section.mergeKind, now);
            if (section.severities)
                WriteSeverityTimeTable(writer, parameters, nodes, period);
            else
                WriteComputerCountTable(writer, parameters, nodes, period);
        }
    }
    if (!writer.IsCSV()) {
        // The page end is written in the simple mode, matching its start. The mode is not put
        // back, because nothing follows.
        writer.SetOutputMode(kOutputSimple);
        WriteSimplePageEnd(writer);
    }
}

// Serves the severity section from totals that are already counted. There is no filter check as in
// ServeTimePartition; the full page draws this chart under a filter too.
void ServeVulnerabilityPartition(PageContext& page, const SeverityComputerCounts& severities) {
    WebReportsHTML& writer = page.writer;
    const bool details = page.parameters.GetBoolOrDefault("graphDetails", false);
    std::string title = LocalizeText(kVulnerability.partitionTitle);
    writer.SetDownloadName(title);
    WritePartitionPageStart(writer, details);
    if (details) {
        if (!writer.IsCSV()) writer.WriteHeading2(writer.Escaped(title));
        title.clear();
    }
    if (!writer.IsCSV()) WriteVulnerabilitySection(writer, page.dataContext, title, severities);
    if (details) {
        WebReportsGraphNodeList nodes;
        std::int32_t counters[6];
        // Fills both the chart nodes and the counters; the table reads the counters.
        CreateVulnerabilityNodes(severities, CountComputers(page.dataContext), nodes, counters);
        WriteVulnerabilityTable(writer, page.parameters, counters);
    }
    if (!writer.IsCSV()) {
        writer.SetOutputMode(kOutputSimple);
        WriteSimplePageEnd(writer);
    }
}

}  // namespace

// The compared values are the names that "TimePeriod" takes. A value that matches none of them
// leaves the image as it is.
std::string ChangeImageScript() {
    return "function changeImage(imageSelect, name, dayGraph, weekGraph, monthGraph, sixMonthGraph, yearGraph) {\n"
           "\tif (imageSelect.value == 'Day') name.src = dayGraph;\n"
           "\telse if (imageSelect.value == 'Week') name.src = weekGraph;\n"
           "\telse if (imageSelect.value == 'Month') name.src = monthGraph;\n"
           "\telse if (imageSelect.value == 'SixMonth') name.src = sixMonthGraph;\n"
           "\telse if (imageSelect.value == 'Year') name.src = yearGraph;\n"
           "}\n";
}

// With an empty selectID the form's TimePeriod keeps the value it already has.
std::string OverviewGraphFormSubmitScript() {
    return "function OverviewGraphFormSubmit(formName, selectID) {\n"
           "\tif (selectID != '') formName.TimePeriod.value = document.getElementById(selectID).value;\n"
           "}\n";
}

// Reads the clock once for the whole request, so the charts and tables cannot end at different
// moments.
void ServeOverviewPage(PageContext& context) { ServeOverviewPage(context, GetCurrentInstant()); }

void ServeOverviewPage(PageContext& page, Instant now) {
    WebReportsHTML& writer = page.writer;
    WebReportsDataContext& context = page.dataContext;
    // A section request collects just the data of its own section and returns without touching the
    // report frame.
    if (page.parameters.HasParameter("Partition")) {
        const std::string code = page.parameters.GetValue("Partition");
        WebReportsGraphNodeList source;
        if (code == "CV") {
            // The returned shared pointer is a temporary that lives until the end of this
            // statement, so the reference to its counts holds for the whole call.
            ServeVulnerabilityPartition(page, GetOverviewResultTotals(context)->severityComputers);
        } else if (code == "TI") {
            CollectIssueHistoryNodes(context, 0, source, now);
            ServeTimePartition(page, kTotalIssues, source, now);
        } else if (code == "RI") {
            CollectRemediatedIssueNodes(context, source, StartOfLast52Weeks(now), 0);
            ServeTimePartition(page, kRemediated, source, now);
        } else if (code == "CT") {
            CollectComputerCountNodes(context, 0, source, now);
            ServeTimePartition(page, kComputerCount, source, now);
        }
        // An unknown code matches no branch and ends here with nothing written, not even a
        // response head.
        return;
    }

    // The histories are gathered before any output, as whether a list is empty decides if its
    // chart gets a grid cell.
    WebReportsGraphNodeList issues, remediated, computers;
    CollectIssueHistoryNodes(context, 0, issues, now);
    CollectRemediatedIssueNodes(context, remediated, StartOfLast52Weeks(now), 0);
    CollectComputerCountNodes(context, 0, computers, now);
    // Held for the page: its charts read the kept totals.
    const std::shared_ptr<const OverviewResultTotals> totals = GetOverviewResultTotals(context);
    const SeverityComputerCounts& severities = totals->severityComputers;

    // The links on the page are built from this copy, without the names that select this page and
    // its form. The frame and the filter box still get the request's full parameters.
    URLParameters parameters = page.parameters;
    for (const char* name : {"Partition", "Partition2", "page", "PrintableVersion"}) parameters.Remove(name);
    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    scripts.Include(JavaScriptIncludeList::kSWFObject);
    const std::int32_t historyIndex = parameters.TakeIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(PageStart{writer, &context, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts,
                                 "", LocalizeText("Overview"), 0, historyIndex, 114, true});
    WriteActiveFilterBox(writer, page.parameters, context);

    if (!writer.IsCSV()) {
        writer.StartTable("width=\"100%\" border=\"0\"");
        // Charts left out leave no hole: under a restricting filter the vulnerability chart takes
        // the first column and Issues Remediated the second.
        int column = 0;
        const bool restricting = IsRestricting(context);
        if (!restricting && !issues.IsEmpty()) {
            StartGridCell(writer, column);
            WriteTimeGraphSection(writer, issues, LocalizeText(kTotalIssues.title), kTotalIssues,
                                  HelpLink(writer, kTotalIssues.helpTopic), now);
            EndGridCell(writer, column);
        }
        if (!restricting && !computers.IsEmpty()) {
            StartGridCell(writer, column);
            WriteTimeGraphSection(writer, computers, LocalizeText(kComputerCount.title), kComputerCount,
                                  HelpLink(writer, kComputerCount.helpTopic), now);
            EndGridCell(writer, column);
        }
        if (CountComputers(context) > 0) {
            StartGridCell(writer, column);
            WriteVulnerabilitySection(writer, context, LocalizeText(kVulnerability.title), severities);
            EndGridCell(writer, column);
        }
        if (!remediated.IsEmpty()) {
            StartGridCell(writer, column);
            WriteTimeGraphSection(writer, remediated, LocalizeText(kRemediated.title), kRemediated,
                                  HelpLink(writer, kRemediated.helpTopic), now);
            EndGridCell(writer, column);
            // An odd number of charts leaves the column at 1 and the row open. The branch below
            // does the same when there is no remediation chart.
            if (column == 1) writer.EndRow();
        } else if (column == 1) {
            writer.EndRow();
        }
        writer.EndTable();
    }

    // The statistics and the issue table are written in every output mode; for CSV they are the
    // content of the page.
    WriteOverallStatistics(writer, parameters, *totals);
    writer.WriteHeading4(writer.Escaped(LocalizeText("Top 10 Critical / Important Issues Detected")));
    WriteTopIssuesTable(writer, context, parameters, *totals);
    writer.EndReportPage();
}

void InstallOverviewPage() {
    PageTable& table = PageTable::Instance();
    // The lambdas settle which overload of ServeOverviewPage is meant, the one that reads the
    // clock itself.
    table.SetPageHandler("Main", [](PageContext& context) { ServeOverviewPage(context); });
    table.SetPageHandler("", [](PageContext& context) { ServeOverviewPage(context); });
}
