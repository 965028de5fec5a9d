#pragma once
// The charts of the report pages over graph nodes: a column chart of
// categories (one column per node), a pie of categories coloured from a
// palette, and a line (or area) chart of time nodes with one line per
// series; the palette a request asks for, the colour legend and the table
// that places a chart beside its legend.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "WebReports/Web/Charts/FlexChart.h"
#include "WebReports/Web/Html/Html.h"

class URLParameters;
class WebReportsDataContext;
class WebReportsGraphNodeList;

// The colours of a chart's series; At repeats them (an empty palette has
// none: callers test Size first).
class ChartPalette {
public:
    ChartPalette() = default;
    explicit ChartPalette(std::vector<ChartColor> colors) : colors_(std::move(colors)) {}
    // The palette the request asks for ("paletteSize" and "color0" ...,
    // taken out of the parameters), or the default palette without
    // "paletteSize" (or with -1).
    explicit ChartPalette(URLParameters& parameters);
    static ChartPalette Default();

    std::size_t Size() const { return colors_.size(); }
    const ChartColor& At(std::size_t index) const { return colors_.at(index % colors_.size()); }
    const std::vector<ChartColor>& GetColors() const { return colors_; }

private:
    std::vector<ChartColor> colors_;
};

// "#rrggbb", "rrggbb": pairs of hexadecimal digits for red, green, blue; "#"
// skipped, a missing component 0, what lies beyond the third pair ignored.
ChartColor ParseChartColor(std::string_view text);

class WebReportsGraphBar : public FlexChart {
public:
    WebReportsGraphBar(WebReportsHTML& writer, std::string id, std::uint32_t width, std::uint32_t height,
                       const WebReportsGraphNodeList& nodes, std::string categoryName);
    void Write() override;

private:
    std::string dataScript_;
    std::string categoryName_;
};

class WebReportsGraphPie : public FlexChart {
public:
    WebReportsGraphPie(WebReportsHTML& writer, std::string id, std::uint32_t width, std::uint32_t height,
                       const WebReportsGraphNodeList& nodes, ChartPalette palette);
    void Write() override;

private:
    std::string dataScript_;
    ChartPalette palette_;
};

// A series of a line chart: its key in the data and its label.
using ChartSeries = std::pair<std::string, std::string>;

inline constexpr const char* kTimeLineChartMovie = "/charts/TimeLineChart.swf";
inline constexpr const char* kTimeAreaChartMovie = "/charts/TimeAreaChart.swf";

class WebReportsGraphLine : public FlexChart {
public:
    WebReportsGraphLine(WebReportsHTML& writer, std::string id, std::uint32_t width, std::uint32_t height,
                        const WebReportsGraphNodeList& nodes, std::map<std::string, ChartColor> seriesColors,
                        std::vector<ChartSeries> series, std::string moviePath = kTimeLineChartMovie);
    void Write() override;

    // The data function: one entry per node with a value (its local time as
    // the date, each series by its escaped name, the default one as "Count").
    static std::string BuildDataFunction(const WebReportsGraphNodeList& nodes, std::string_view functionName);

private:
    std::string dataScript_;
    std::map<std::string, ChartColor> seriesColors_;
    std::vector<ChartSeries> series_;
};

// A normal and a large chart size.
struct ChartSizes {
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::uint32_t largeHeight = 0;
    std::uint32_t largeWidth = 0;
};

// A line chart "lineGraph" twice the picked width wide; the area chart is the
// same with the area movie.
WebReportsGraphLine MakeLineChart(WebReportsHTML& writer, const WebReportsGraphNodeList& nodes, const ChartSizes& sizes,
                                  bool large, std::map<std::string, ChartColor> seriesColors,
                                  std::vector<ChartSeries> series);
WebReportsGraphLine MakeAreaChart(WebReportsHTML& writer, const WebReportsGraphNodeList& nodes, const ChartSizes& sizes,
                                  bool large, std::map<std::string, ChartColor> seriesColors,
                                  std::vector<ChartSeries> series);

// One line of a legend: swatch and label markup and the colour.
struct ChartLegendEntry {
    Html swatch;
    Html label;
    ChartColor color;
};

void WriteChartLegend(WebReportsHTML& writer, const std::vector<ChartLegendEntry>& legend);
// The chart and, when there is one, its legend in one row; nothing in CSV.
// An enlarged chart in the printable forms first closes the head with the
// link colours of the enlarged page.
void WriteChartWithLegend(WebReportsHTML& writer, WebReportsDataContext& dataContext, const URLParameters& parameters,
                          bool enlarged, FlexChart& chart, const std::vector<ChartLegendEntry>& legend);
