#pragma once
// The base of the charts of the report pages. A chart is a container
// element, a script function that returns its data, and a script object that
// draws it: "var so<id> = new SWFObject(<movie>, <id>Flash, <width>, <height>,
// 9);", its variables (addVariable: the data function's name, series keys,
// labels and colours) and "so<id>.write(document.getElementById('<id>'))".
// The script "/JavaScript/swfobject.js" (which the page includes) draws the
// chart that the movie path under "/charts/" names, in the browser, from
// these variables and the data function; the first container of a page holds
// a notice, shown only where scripts do not run, that charts need them.
//
// A page builds a chart on its stack with the page writer, calls Write once
// and destroys it. The chart does not look at the output mode: the page
// writes charts only outside the CSV export.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/ZonedTime.h"

class WebReportsGraphNodeList;
class WebReportsHTML;

// A series colour.
struct ChartColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const ChartColor&, const ChartColor&) = default;
};

class FlexChart {
public:
    FlexChart(WebReportsHTML& writer, std::string id, std::string moviePath, std::uint32_t width, std::uint32_t height);
    FlexChart(const FlexChart&) = delete;
    FlexChart& operator=(const FlexChart&) = delete;
    virtual ~FlexChart();

    // Writes the whole chart into the page.
    virtual void Write() = 0;

    const std::string& GetID() const { return id_; }
    const std::string& GetMoviePath() const { return moviePath_; }
    const std::string& GetDataFunctionName() const { return dataFunctionName_; }
    const std::string& GetScriptObjectName() const { return scriptObjectName_; }
    const std::string& GetFlashObjectID() const { return flashObjectID_; }
    void SetMoviePath(std::string path) { moviePath_ = std::move(path); }

protected:
    // The container, with the page's one-time notice in the first one.
    void WriteContainer();
    // "var so<id> = new SWFObject(...);"
    void WriteMovieObject();
    // so<id>.addVariable("<name>", "<value>"); both kept inside their strings.
    void AddVariable(std::string_view name, std::string_view value);
    // color0 to color<count-1> of the palette (ChartPaletteColor).
    void AddPaletteColorVariables(int count);
    // color<i> of each colour, in order.
    void AddColorVariables(const std::vector<ChartColor>& colors);
    // "so<id>.write(document.getElementById('<id>'));"
    void WriteDrawCall();

    WebReportsHTML& writer_;

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::string moviePath_;
    std::string dataFunctionName_;
    std::string id_;
    std::string scriptObjectName_;
    std::string flashObjectID_;
};

// "0x3D6C9A" for series 0 and from 6 on; "0xF6E17F", "0xF5B25C", "0xF47F55",
// "0xF94A4A", "0x73D486" for 1 to 5.
std::string ChartPaletteColor(int index);
// "0x" and the colour's six lower-case hexadecimal digits.
std::string FormatChartColor(const ChartColor& color);
// A value as the count a chart shows: truncated toward zero, within the
// signed 32-bit range (0 for a value that is not a number).
std::int32_t TruncateChartCount(double value);
// The text without line feeds and carriage returns.
std::string StripLineBreaks(std::string_view text);

// The script function a time chart's range selector calls: the choices
// "Auto-Fit Data" and the last 7 days, 30 days, 26 and 52 weeks with their
// start times at the local offset.
void WriteTimeIntervalsFunction(WebReportsHTML& writer, std::string_view functionName, Instant now);
void WriteTimeIntervalsFunction(WebReportsHTML& writer, std::string_view functionName);
// The data function of a category chart: one {category, count} per node of
// the list's view with a default value (the label without line breaks,
// escaped; "<no value>" for an empty one; the value truncated); ExceptionPL
// "Pointer in list not valid..." for a list without a view.
void BuildCategoryCountFunction(const WebReportsGraphNodeList& list, std::string_view functionName,
                                std::string& output);

// The starts of the standard ranges, at offset 0: the last day (from the
// hour a day ago), 7 and 30 days before today's local midnight, 26 and 52
// weeks before the local midnight that began this week (Sunday).
ZonedTime StartOfLastDay(Instant now);
ZonedTime StartOfLast7Days(Instant now);
ZonedTime StartOfLast30Days(Instant now);
ZonedTime StartOfLast26Weeks(Instant now);
ZonedTime StartOfLast52Weeks(Instant now);
