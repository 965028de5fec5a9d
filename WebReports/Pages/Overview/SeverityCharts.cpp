/*
 * Writes the page script that feeds and draws three severity charts: columns over time, a line
 * over time and a pie. Each Write puts out the container, opens a script, writes a function
 * returning the chart's data, then the movie object with its variables, and ends with the draw
 * call. The variables refer to the data by function and field name, so the names written in both
 * places must agree. The time charts read graph nodes, while the pie works from finished counts.
 */
#include "WebReports/Pages/Overview/SeverityCharts.h"

#include "Sharewell/Time/TimeText.h"
#include "WebReports/Pages/RelevancePages/ContentText.h"
#include "WebReports/Web/Charts/GraphNodes.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// The data function's frame around its entries.
std::string OpenData(const std::string& name) { return "function " + name + "() {\n  var chartData = [\n"; }
// Closes the array and the function that OpenData began. Entries put their comma in front of
// themselves, so none is left dangling before this text.
constexpr const char* kCloseData = "\n  ];\n  return chartData;\n}\n";

std::string DateOf(const WebReportsGraphNodeTime& node) { return FormatZonedTime(node.GetLocalTime()); }

// A severity name inside a double-quoted script string.
std::string Quoted(const std::string& text) {
    // Quotes and backslashes get a backslash, so they cannot end or alter the string literal.
    std::string quoted;
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        // The escape keeps a closing script tag in the text from ending the script element, and
        // the script still reads the character as before: "<Unclassified>" is written as
        // \x3cUnclassified>.
        if (c == '<') {
            quoted += "\\x3c";
            continue;
        }
        // Line breaks are dropped, as a raw one is not allowed inside a double-quoted script
        // string.
        if (c != '\n' && c != '\r') quoted += c;
    }
    return quoted;
}

}  // namespace

SeverityColumnChart::SeverityColumnChart(WebReportsHTML& writer, std::string id, const WebReportsGraphNodeList& nodes,
                                         std::uint32_t width, std::uint32_t height)
    : FlexChart(writer, std::move(id), "/charts/TimeColumnChartWithSelect.swf", width, height), nodes_(nodes) {}

// Writes one entry for each node that has a value for at least one of the five severities. A node
// with 12 for a single severity gives that 12 and four zeros, while a node with no value gives no
// entry instead of a column of zeros.
void SeverityColumnChart::WriteChartDataFunction() {
    writer_.WriteScriptCode(OpenData(GetDataFunctionName()));
    bool first = true;
    for (std::size_t i = 0; i < nodes_.Size(); ++i) {
        const WebReportsGraphNodeTime& node = TimeNodeAt(nodes_, i);
        std::string pairs;
        bool any = false;
        for (int key = 0; key <= 4; ++key) {
            const std::string name = SeverityName(key);
            std::string count = "0";
            if (node.HasValue(name)) {
                count = std::to_string(TruncateChartCount(node.GetValue(name)));
                any = true;
            }
            pairs += (key == 0 ? "\"" : ", \"") + name + "\":" + count;
        }
        if (!any) continue;
        writer_.WriteScriptCode((first ? "" : ",\n") + std::string("    {date:\"") + DateOf(node) + "\", " + pairs +
                                "}");
        // Cleared only after an entry is written, so skipped nodes at the start do not lead to a
        // leading comma.
        first = false;
    }
    writer_.WriteScriptCode(kCloseData);
}

void SeverityColumnChart::Write() {
    WriteContainer();
    writer_.StartScript("");
    WriteTimeIntervalsFunction(writer_, GetID() + "IntervalData");
    // The view is checked before WriteChartDataFunction reads the nodes.
    if (!nodes_.IsViewValid()) ThrowListViewNotValid();
    WriteChartDataFunction();
    WriteMovieObject();
    AddVariable("chartDataFunction", GetDataFunctionName());
    // Must be the same name as the intervals function written above, or the chart would ask for a
    // function the script does not define.
    AddVariable("timeIntervalsFunction", GetID() + "IntervalData");
    for (int i = 0; i <= 4; ++i) {
        AddVariable("seriesLabel" + std::to_string(i), SeverityDisplayName(i));
        // The yLabel values are the field names of the data entries, so they use SeverityName as
        // WriteChartDataFunction does. The series labels are the texts for display.
        AddVariable("yLabel" + std::to_string(i), SeverityName(i));
    }
    // One colour for each of the five series.
    AddPaletteColorVariables(5);
    WriteDrawCall();
    writer_.EndScript();
}

SeverityLineChart::SeverityLineChart(WebReportsHTML& writer, std::string id, std::string seriesLabel,
                                     const WebReportsGraphNodeList& nodes, std::uint32_t width, std::uint32_t height)
    : FlexChart(writer, std::move(id), "/charts/TimeLineChartWithSelect.swf", width, height),
      seriesLabel_(std::move(seriesLabel)),
      nodes_(nodes) {}

void SeverityLineChart::WriteChartDataFunction() {
    writer_.WriteScriptCode(OpenData(GetDataFunctionName()));
    bool first = true;
    for (std::size_t i = 0; i < nodes_.Size(); ++i) {
        const WebReportsGraphNodeTime& node = TimeNodeAt(nodes_, i);
        // A node without a default value is left out, which keeps "no value" distinct from a count
        // of 0.
        if (!node.HasDefaultValue()) continue;
        writer_.WriteScriptCode((first ? "" : ",\n") + std::string("    {date:\"") + DateOf(node) +
                                "\", count:" + std::to_string(TruncateChartCount(node.GetDefaultValue())) + "}");
        first = false;
    }
    writer_.WriteScriptCode(kCloseData);
}

// Follows the same order as the column chart's Write, with a single series whose label comes from
// the constructor.
void SeverityLineChart::Write() {
    WriteContainer();
    writer_.StartScript("");
    WriteTimeIntervalsFunction(writer_, GetID() + "IntervalData");
    if (!nodes_.IsViewValid()) ThrowListViewNotValid();
    WriteChartDataFunction();
    WriteMovieObject();
    AddVariable("chartDataFunction", GetDataFunctionName());
    AddVariable("timeIntervalsFunction", GetID() + "IntervalData");
    AddVariable("seriesLabel0", seriesLabel_);
    // Names the field that WriteChartDataFunction gives each entry.
    AddVariable("yLabel0", "count");
    AddVariable("color0", ChartPaletteColor(0));
    WriteDrawCall();
    writer_.EndScript();
}

SeverityPieChart::SeverityPieChart(WebReportsHTML& writer, std::string id, const SeverityComputerCounts& severities,
                                   std::int32_t total, std::uint32_t width, std::uint32_t height)
    : FlexChart(writer, std::move(id), "/charts/PieChartFixedSize.swf", width, height),
      severities_(severities),
      total_(total) {}

void SeverityPieChart::WriteChartDataFunction() {
    // The first five slots take the severities and the last one the computers without any, so
    // severities_ may hold at most five entries. With a total of 12 and severities adding up to
    // 10, the last slot becomes 2; with a total of 9 it becomes 0.
    std::uint32_t counters[6] = {0, 0, 0, 0, 0, 0};
    std::uint32_t named = 0;
    for (std::size_t i = 0; i < severities_.size(); ++i) {
        counters[i] = severities_[i];
        named += severities_[i];
    }
    // More named computers than the total (the stores changed between the
    // two walks) show no "None" slice rather than a wrapped count.
    counters[5] = static_cast<std::uint32_t>(total_) > named ? static_cast<std::uint32_t>(total_) - named : 0;
    writer_.WriteScriptCode(OpenData(GetDataFunctionName()));
    // Slices with a count of 0 are written too, so the data has six entries, matching the six
    // palette colours set in Write.
    for (int i = 0; i <= 5; ++i) {
        writer_.WriteScriptCode((i == 0 ? "" : ",\n") + std::string("   {category: \"") +
                                Quoted(SeverityDisplayName(i)) + "\", count: " + std::to_string(counters[i]) + "}");
    }
    writer_.WriteScriptCode(kCloseData);
}

// Needs neither the intervals function nor the view check of the time charts, as its counts do not
// come from graph nodes.
void SeverityPieChart::Write() {
    WriteContainer();
    writer_.StartScript("");
    WriteChartDataFunction();
    WriteMovieObject();
    AddVariable("chartDataFunction", GetDataFunctionName());
    AddVariable("yLabel0", "count");
    AddPaletteColorVariables(6);
    WriteDrawCall();
    writer_.EndScript();
}
