/*
 * Turns lists of graph nodes into script text that feeds Flash charts, and writes legends and the
 * table around them. Each chart's constructor renders its nodes into a data function held as text,
 * so Write no longer needs the node list. Write then emits the container, the data function, the
 * movie object, its variables and the draw call, in that order. The movie receives the name of the
 * data function rather than the data. Colours come from a request's palette, a default palette or
 * a map by series.
 */
#include "WebReports/Web/Charts/ChartWriters.h"

#include <cstdio>

#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Web/Charts/GraphNodes.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// Any other character counts as 0, so malformed colour text still gives a colour instead of an
// error.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// The value as the standard conversion with 16 significant digits writes it.
std::string FormatChartValue(double value) {
    // The longest finite result, such as -1.234567890123456e-308, takes 23 characters and the
    // terminator, so 40 are enough. A whole 3 comes out as "3" and 2.5 as "2.5".
    char text[40];
    std::snprintf(text, sizeof text, "%.16g", value);
    return text;
}

}  // namespace

// ---- Palette ----

ChartPalette ChartPalette::Default() {
    return ChartPalette({{61, 108, 154},
                         {249, 74, 74},
                         {115, 212, 134},
                         {246, 225, 127},
                         {244, 127, 85},
                         {114, 212, 207},
                         {98, 169, 209},
                         {165, 108, 207},
                         {255, 141, 218},
                         {255, 204, 255},
                         {175, 168, 239},
                         {243, 211, 194},
                         {204, 243, 151},
                         {245, 130, 130},
                         {245, 178, 92},
                         {193, 194, 193}});
}

// A missing size and an explicit -1 both select the default palette. A size of 0, or another
// negative one, leaves the palette empty, which WebReportsGraphPie answers with its own colours.
ChartPalette::ChartPalette(URLParameters& parameters) {
    const std::int32_t size = parameters.TakeIntOrDefault("paletteSize", -1);
    if (size == -1) {
        colors_ = Default().colors_;
        return;
    }
    // Colours are numbered from 0. A number without a parameter yields empty text, which
    // ParseChartColor turns into black, so the palette still has the requested size.
    for (std::int32_t i = 0; i < size; ++i)
        colors_.push_back(ParseChartColor(parameters.TakeValueOrEmpty("color" + std::to_string(i))));
}

ChartColor ParseChartColor(std::string_view text) {
    std::uint8_t components[3] = {0, 0, 0};
    int component = 0;
    // Holds the first digit of a pair until the second arrives; -1 means no digit is waiting. For
    // "#abc", a and b give 16 * 10 + 11 = 171, while c stays pending and is dropped, so the result
    // is 171, 0, 0.
    int pending = -1;
    for (char c : text) {
        if (c == '#') continue;
        if (pending < 0) {
            pending = HexDigitValue(c);
            continue;
        }
        // The bound keeps a fourth pair from writing past the array. Two digits give at most 16 *
        // 15 + 15 = 255, so the cast loses nothing.
        if (component < 3) components[component++] = static_cast<std::uint8_t>(16 * pending + HexDigitValue(c));
        pending = -1;
    }
    return ChartColor{components[0], components[1], components[2]};
}

// ---- Bar and pie ----

WebReportsGraphBar::WebReportsGraphBar(WebReportsHTML& writer, std::string id, std::uint32_t width,
                                       std::uint32_t height, const WebReportsGraphNodeList& nodes,
                                       std::string categoryName)
    : FlexChart(writer, std::move(id), "/charts/CategoryColumnChart.swf", width, height),
      categoryName_(std::move(categoryName)) {
    // Runs in the body because GetDataFunctionName belongs to the base class, which is complete by
    // then. A node list without a built view makes the construction throw.
    BuildCategoryCountFunction(nodes, GetDataFunctionName(), dataScript_);
}

// The container lies outside the script element, and the movie object must exist before the
// variables, which are calls on it.
void WebReportsGraphBar::Write() {
    WriteContainer();
    writer_.StartScript("");
    writer_.WriteScriptCode(dataScript_);
    WriteMovieObject();
    AddVariable("chartDataFunction", GetDataFunctionName());
    AddVariable("yLabel0", "count");
    AddVariable("seriesLabel0", "Result Count");
    AddVariable("categoryName", categoryName_);
    // One colour is enough, since all columns belong to the single "count" series.
    AddPaletteColorVariables(1);
    WriteDrawCall();
    writer_.EndScript();
}

WebReportsGraphPie::WebReportsGraphPie(WebReportsHTML& writer, std::string id, std::uint32_t width,
                                       std::uint32_t height, const WebReportsGraphNodeList& nodes, ChartPalette palette)
    : FlexChart(writer, std::move(id), "/charts/PieChart.swf", width, height), palette_(std::move(palette)) {
    BuildCategoryCountFunction(nodes, GetDataFunctionName(), dataScript_);
}

void WebReportsGraphPie::Write() {
    WriteContainer();
    writer_.StartScript("");
    writer_.WriteScriptCode(dataScript_);
    WriteMovieObject();
    AddVariable("chartDataFunction", GetDataFunctionName());
    AddVariable("yLabel0", "count");
    AddVariable("labelPosition", "none");
    // An empty palette would leave the slices without colours, so six of the built-in ones are
    // used instead.
    if (palette_.Size() > 0)
        AddColorVariables(palette_.GetColors());
    else
        AddPaletteColorVariables(6);
    WriteDrawCall();
    writer_.EndScript();
}

// ---- Line ----

WebReportsGraphLine::WebReportsGraphLine(WebReportsHTML& writer, std::string id, std::uint32_t width,
                                         std::uint32_t height, const WebReportsGraphNodeList& nodes,
                                         std::map<std::string, ChartColor> seriesColors,
                                         std::vector<ChartSeries> series, std::string moviePath)
    : FlexChart(writer, std::move(id), std::move(moviePath), width, height),
      seriesColors_(std::move(seriesColors)),
      series_(std::move(series)) {
    dataScript_ = BuildDataFunction(nodes, GetDataFunctionName());
}

std::string WebReportsGraphLine::BuildDataFunction(const WebReportsGraphNodeList& nodes,
                                                   std::string_view functionName) {
    // Checked before any text is built, so an unbuilt view ends in an exception rather than a
    // partial function.
    if (!nodes.IsViewValid()) ThrowListViewNotValid();
    std::string text = "function " + std::string(functionName) + "() {\n  var chartData = [\n";
    bool first = true;
    for (std::size_t i = 0; i < nodes.Size(); ++i) {
        const WebReportsGraphNodeTime& node = TimeNodeAt(nodes, i);
        // The skip comes before the separator is written; otherwise a node without values would
        // leave a stray comma in the array.
        if (node.GetValues().empty()) continue;
        if (!first) text += ",\n";
        first = false;
        text += "      {date:\"" + FormatZonedTime(node.GetLocalTime()) + "\"";
        for (const auto& [series, value] : node.GetValues()) {
            // The name is escaped for HTML first and for the script string second: "Site A&B"
            // becomes "Site A&amp;B", and a backslash is doubled so that it cannot end or alter
            // the string.
            std::string name = HTMLWriter::EscapeScriptString(HTMLWriter::EscapedFor(kOutputNormal, series).Markup());
            if (name.empty()) name = "Count";
            text += ", \"" + name + "\":" + FormatChartValue(value.value);
        }
        text += "}";
    }
    text += "\n  ];\n  return chartData;\n}\n";
    return text;
}

void WebReportsGraphLine::Write() {
    WriteContainer();
    writer_.StartScript("");
    writer_.WriteScriptCode(dataScript_);
    WriteMovieObject();
    AddVariable("chartDataFunction", GetDataFunctionName());
    // The index i joins the key, label and colour of one series. A series without a colour writes
    // no colour variable but keeps its number, so the following series are not shifted.
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const auto& [key, label] = series_[i];
        AddVariable("yLabel" + std::to_string(i), key);
        AddVariable("seriesLabel" + std::to_string(i), label);
        const auto color = seriesColors_.find(key);
        if (color != seriesColors_.end()) AddVariable("color" + std::to_string(i), FormatChartColor(color->second));
    }
    WriteDrawCall();
    writer_.EndScript();
}

// The large flag picks width and height together, and the width is doubled: 300 by 200 becomes 600
// by 200. This chart and the area chart share the id "lineGraph", from which the script names are
// formed, so a page should hold only one of them.
WebReportsGraphLine MakeLineChart(WebReportsHTML& writer, const WebReportsGraphNodeList& nodes, const ChartSizes& sizes,
                                  bool large, std::map<std::string, ChartColor> seriesColors,
                                  std::vector<ChartSeries> series) {
    return WebReportsGraphLine(writer, "lineGraph", 2 * (large ? sizes.largeWidth : sizes.width),
                               large ? sizes.largeHeight : sizes.height, nodes, std::move(seriesColors),
                               std::move(series), kTimeLineChartMovie);
}

WebReportsGraphLine MakeAreaChart(WebReportsHTML& writer, const WebReportsGraphNodeList& nodes, const ChartSizes& sizes,
                                  bool large, std::map<std::string, ChartColor> seriesColors,
                                  std::vector<ChartSeries> series) {
    return WebReportsGraphLine(writer, "lineGraph", 2 * (large ? sizes.largeWidth : sizes.width),
                               large ? sizes.largeHeight : sizes.height, nodes, std::move(seriesColors),
                               std::move(series), kTimeAreaChartMovie);
}

// ---- Legend and placing ----

void WriteChartLegend(WebReportsHTML& writer, const std::vector<ChartLegendEntry>& legend) {
    writer.StartTable("border=\"0\"");
    for (const ChartLegendEntry& entry : legend) {
        char colour[32];
        // Two digits per component keep the text at a fixed length: 249, 74, 74 gives "#f94a4a".
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", entry.color.red, entry.color.green, entry.color.blue);
        writer.StartRow("");
        writer.StartCell(HtmlAttributes::Unquoted("bgcolor", colour));
        // Swatch and label are Html values, that is, finished markup; the caller must have escaped
        // any plain text in them.
        writer.WriteText(entry.swatch);
        writer.EndCell();
        writer.StartCell("");
        writer.WriteText(entry.label);
        writer.EndCell();
        writer.EndRow();
    }
    writer.EndTable();
}

void WriteChartWithLegend(WebReportsHTML& writer, WebReportsDataContext&, const URLParameters&, bool enlarged,
                          FlexChart& chart, const std::vector<ChartLegendEntry>& legend) {
    // Returns before the table is opened, so CSV output gets neither layout nor script.
    if (writer.IsCSV()) return;
    writer.StartTable("width=\"100%\" border=\"0\"");
    writer.StartRow("");
    writer.StartCell("");
    if (enlarged && (writer.IsPrintable() || writer.GetOmitHTTPHead())) {
        writer.WriteText(
            Html::Literal("<STYLE type=\"text/css\">a:link {color: #000000; text-decoration: none}a:visited {color: "
                          "#000000; text-decoration: none}</style></head><body>"));
    }
    chart.Write();
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    // Only the legend depends on the list; its cell is written either way, so the row keeps two
    // cells.
    if (!legend.empty()) WriteChartLegend(writer, legend);
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
}
