/*
 * Writes the markup and script of one chart into a report page through the page writer, each call
 * adding its piece at once. The container, the script variable and the draw call find each other
 * in the browser through names derived from one id. The script object has to be written before
 * variables are added to it, and the draw call comes after both the container and the last
 * variable. The free functions build the data functions, colours and range starts that such charts
 * use.
 */
#include "WebReports/Web/Charts/FlexChart.h"

#include <cstdint>
#include <cstdio>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Web/Charts/GraphNodes.h"
#include "WebReports/Web/Html/HTMLWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// A text inside a double-quoted script string: it can end neither the
// string nor the script element.
std::string EscapeDoubleQuoted(std::string_view text) {
    std::string escaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '"': escaped += "\\\""; break;
            case '\r': escaped += "\\r"; break;
            case '\n': escaped += "\\n"; break;
            // A less-than sign directly before a slash gets a backslash between the two, so the
            // browser's HTML parser sees no end tag while the script still reads the same text.
            // The slash itself follows in the next round through the default case.
            case '<': escaped += i + 1 < text.size() && text[i + 1] == '/' ? "<\\" : "<"; break;
            default: escaped += c; break;
        }
    }
    return escaped;
}

// The clock fields are cleared at the local offset, so the day is the server's day and not the one
// at offset 0.
ZonedTime LocalMidnight(Instant now) {
    ZonedTime today = ZonedTime::FromInstant(now, GetLocalUTCOffset());
    today.hour = 0;
    today.minute = 0;
    today.second = 0;
    return today;
}

// Steps back in elapsed seconds and converts last. With local time an hour ahead of UTC, midnight
// of 2007-03-05 less 604800 seconds is 2007-02-26 00:00, returned as 2007-02-25 23:00.
ZonedTime BackTo0(ZonedTime local, std::int64_t seconds) {
    local.AddSeconds(-seconds);
    local.ConvertToOffset(0);
    return local;
}

}  // namespace

std::int32_t TruncateChartCount(double value) {
    // Both range tests are negated so that a NaN, which fails every ordered comparison, is caught
    // here and gives 0. The bounds come before the cast because converting a double outside the
    // target's range is undefined. 3.9 gives 3, -3.9 gives -3 and 3e9 gives INT32_MAX.
    if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
    if (!(value < 2147483648.0)) return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

// The id is copied into the derived names, not moved, because later members still read it: "hits"
// gives hitsData, sohits and hitsFlash. It becomes part of a script variable's name as it stands,
// so it may hold only characters a script identifier allows. The writer is held by reference and
// must outlive the chart.
FlexChart::FlexChart(WebReportsHTML& writer, std::string id, std::string moviePath, std::uint32_t width,
                     std::uint32_t height)
    : writer_(writer),
      width_(width),
      height_(height),
      moviePath_(std::move(moviePath)),
      dataFunctionName_(id + "Data"),
      id_(id),
      scriptObjectName_("so" + id),
      flashObjectID_(id + "Flash") {}

FlexChart::~FlexChart() = default;

void FlexChart::WriteContainer() {
    // The drawing script, also where the page's head was written before the
    // page knew it would draw charts (a report written into a file); a page
    // that includes it in its head loads it once.
    if (writer_.IsFlashNoticePending()) writer_.WriteScriptInclude("/JavaScript/swfobject.js");
    writer_.StartDiv(HtmlAttributes::Value("id", id_));
    if (writer_.IsFlashNoticePending()) {
        // The drawing script replaces the container's content; where scripts
        // do not run the notice stays.
        writer_.StartDiv("class=\"wr_warningbox\"");
        writer_.OpenTag("strong", "");
        writer_.WriteRaw(writer_.Escaped(LocalizeText("The charts of this page are drawn by its scripts.")));
        writer_.CloseTag("strong");
        writer_.WriteLineBreak();
        writer_.WriteRaw(writer_.Escaped(LocalizeText("Allow scripts for this server to see them.")));
        writer_.EndDiv();
        // Cleared only after the notice is written, as both tests above read this flag; later
        // charts of the page then write a bare container.
        writer_.ClearFlashNoticePending();
    }
    writer_.EndDiv();
}

void FlexChart::WriteMovieObject() {
    writer_.WriteScriptCode("var " + scriptObjectName_ + " = new SWFObject(\"" + EscapeDoubleQuoted(moviePath_) +
                            "\", \"" + EscapeDoubleQuoted(flashObjectID_) + "\", " + std::to_string(width_) + ", " +
                            std::to_string(height_) + ", 9);\n");
}

void FlexChart::AddVariable(std::string_view name, std::string_view value) {
    writer_.WriteScriptCode(scriptObjectName_ + ".addVariable(\"" + EscapeDoubleQuoted(name) + "\", \"" +
                            EscapeDoubleQuoted(value) + "\");\n");
}

void FlexChart::AddPaletteColorVariables(int count) {
    // A count of 8 gives color6 and color7 the same colour as color0; a count of zero or less
    // writes nothing.
    for (int i = 0; i < count; ++i) AddVariable("color" + std::to_string(i), ChartPaletteColor(i));
}

void FlexChart::AddColorVariables(const std::vector<ChartColor>& colors) {
    for (std::size_t i = 0; i < colors.size(); ++i)
        AddVariable("color" + std::to_string(i), FormatChartColor(colors[i]));
}

void FlexChart::WriteDrawCall() {
    // The id stands in single quotes here, hence another escaping function than for the
    // double-quoted strings above.
    writer_.WriteScriptCode(scriptObjectName_ + ".write(document.getElementById('" +
                            HTMLWriter::EscapeScriptString(id_) + "'));\n");
}

std::string ChartPaletteColor(int index) {
    switch (index) {
        case 1: return "0xF6E17F";
        case 2: return "0xF5B25C";
        case 3: return "0xF47F55";
        case 4: return "0xF94A4A";
        case 5: return "0x73D486";
        default: return "0x3D6C9A";
    }
}

std::string FormatChartColor(const ChartColor& color) {
    char text[16];
    // Two digits for each part keep leading zeros: 0, 128 and 255 give 0x0080ff.
    std::snprintf(text, sizeof text, "0x%02x%02x%02x", color.red, color.green, color.blue);
    return text;
}

std::string StripLineBreaks(std::string_view text) {
    std::string stripped;
    for (char c : text)
        if (c != '\n' && c != '\r') stripped += c;
    return stripped;
}

void WriteTimeIntervalsFunction(WebReportsHTML& writer, std::string_view functionName, Instant now) {
    // The range starts arrive at offset 0; turned back to the local offset they read as the
    // server's midnight.
    const auto start = [&](ZonedTime time) {
        time.ConvertToOffset(GetLocalUTCOffset());
        return EscapeDoubleQuoted(FormatZonedTime(time));
    };
    const auto label = [](const char* text) { return EscapeDoubleQuoted(LocalizeText(text)); };
    std::string text = "function " + std::string(functionName) + "() {\n";
    text += "  var data = [\n";
    text += "    {label:\"" + label("Auto-Fit Data") + "\", data:\"auto\"},\n";
    text += "    {label:\"" + label("Last 7 Days") + "\", data:\"" + start(StartOfLast7Days(now)) + "\"},\n";
    text += "    {label:\"" + label("Last 30 Days") + "\", data:\"" + start(StartOfLast30Days(now)) + "\"},\n";
    text += "    {label:\"" + label("Last 26 Weeks") + "\", data:\"" + start(StartOfLast26Weeks(now)) + "\"},\n";
    text += "    {label:\"" + label("Last 52 Weeks") + "\", data:\"" + start(StartOfLast52Weeks(now)) + "\"}\n";
    text += "  ];\n";
    text += "  return data;\n";
    text += "}\n";
    writer.WriteScriptCode(text);
}

void WriteTimeIntervalsFunction(WebReportsHTML& writer, std::string_view functionName) {
    WriteTimeIntervalsFunction(writer, functionName, GetCurrentInstant());
}

void BuildCategoryCountFunction(const WebReportsGraphNodeList& list, std::string_view functionName,
                                std::string& output) {
    if (!list.IsViewValid()) ThrowListViewNotValid();
    std::string text = "function " + std::string(functionName) + "() {\n  var chartData = [\n";
    bool first = true;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const WebReportsGraphNode& node = *list.At(i);
        if (!node.HasDefaultValue()) continue;
        std::string category = HTMLWriter::EscapeScriptString(StripLineBreaks(node.GetLabel()));
        // Tested after the line breaks are gone, so a label made only of line breaks gets the
        // placeholder too.
        if (category.empty()) category = HTMLWriter::EscapeScriptString(LocalizeText("<no value>"));
        // The index cannot decide about the comma, since nodes without a default value are skipped
        // and the first entry may come from a later node.
        if (!first) text += ",\n";
        first = false;
        text += "    {category:'" + category +
                "', count:" + std::to_string(TruncateChartCount(node.GetDefaultValue())) + "}";
    }
    text += "\n  ];\n  return chartData;\n}\n";
    // Assigned once the text is complete, so an exception on the way leaves the caller's string as
    // it was.
    output = text;
}

ZonedTime StartOfLastDay(Instant now) {
    ZonedTime time = ZonedTime::FromInstant(now, 0);
    // Works at offset 0 throughout: 14:35 gives 14:00 of the day before.
    time.AddSeconds(-86400);
    return TruncateToHour(time);
}

ZonedTime StartOfLast7Days(Instant now) { return BackTo0(LocalMidnight(now), 604800); }

ZonedTime StartOfLast30Days(Instant now) { return BackTo0(LocalMidnight(now), 2592000); }

// 15724800 seconds are 182 days. The week's start is found while the time is still local, because
// at offset 0 the same midnight can fall on the day before and so into another week.
ZonedTime StartOfLast26Weeks(Instant now) { return BackTo0(StartOfWeek(LocalMidnight(now)), 15724800); }

// 31449600 seconds are 364 days, whole weeks rather than a calendar year.
ZonedTime StartOfLast52Weeks(Instant now) { return BackTo0(StartOfWeek(LocalMidnight(now)), 31449600); }
