// Graph nodes and the shaping of time series, the chart base and the chart
// writers: what the page writes for the drawing script (names, variables,
// data functions), escaped where a label or name could end its string.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Web/Charts/ChartWriters.h"
#include "WebReports/Web/Charts/FlexChart.h"
#include "WebReports/Web/Charts/GraphNodes.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// A time at the server's local offset.
ZonedTime Local(int year, int month, int day, int hour, int minute) {
    // Fields not set here keep their defaults.
    ZonedTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    // With the server's own offset, the expected local texts hold in whatever time zone the tests
    // run.
    time.offset = GetLocalUTCOffset();
    return time;
}

// Converts a copy back to local time before printing, so that times which the code under test
// stores at offset 0 can be compared with local expectations.
std::string Clock(const ZonedTime& time) {
    ZonedTime local = time;
    local.ConvertToOffset(GetLocalUTCOffset());
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d %02d:%02d", local.month, local.day, local.hour, local.minute);
    return text;
}

// Builds a node with one value. Without a series name the value becomes the default one, which
// Shown reads back.
WebReportsGraphNodeTime Node(const ZonedTime& time, std::int32_t database, double value,
                             const std::string& series = "") {
    WebReportsGraphNodeTime node(time, 0);
    node.SetDatabase(database);
    node.SetValue(series, value);
    return node;
}

// The times and values of a list: "03-05 10:00 -" for an empty node.
std::vector<std::string> Shown(const WebReportsGraphNodeList& list) {
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const WebReportsGraphNodeTime& node = TimeNodeAt(list, i);
        std::string text = Clock(node.GetTime());
        // The cast drops any fraction, so cases compared through this helper should expect whole
        // numbers.
        text += node.HasDefaultValue() ? " " + std::to_string(static_cast<int>(node.GetDefaultValue())) : " -";
        shown.push_back(text);
    }
    return shown;
}

// Both nodes take 2, 4 and 9. The mean is 15 / 3 = 5 and the sum 15, and both count three merged
// values.
TEST(GraphNodes, ValuesMergeByMeanOrSum) {
    WebReportsGraphNodeString mean("a", "a"), sum("b", "b");
    for (double value : {2.0, 4.0, 9.0}) {
        mean.AddAverage("s", value);
        sum.AddSum("s", value);
    }
    EXPECT_EQ(mean.GetValue("s"), 5);
    EXPECT_EQ(mean.GetValues().at("s").count, 3);
    EXPECT_EQ(sum.GetValue("s"), 15);
    EXPECT_EQ(sum.GetValues().at("s").count, 3);
    // Reading a series that was not set throws instead of giving 0.
    EXPECT_THROW(sum.GetValue("t"), ExceptionPL);
    const WebReportsGraphNodeString text("x", 7);
    EXPECT_EQ(text.GetLabel(), "x");
    EXPECT_EQ(text.GetDefaultValue(), 7);
    WebReportsGraphNodeList list;
    // A new list, with no nodes and no built view, throws on access.
    EXPECT_THROW(list.At(0), ExceptionPL);
}

// The second constructor argument picks the axis text: 0 the date and time, 1 the time alone,
// padded with five spaces, and 2 the date alone. Style 3 gives an empty text.
TEST(GraphNodes, AxisTextsByLabelStyle) {
    const ZonedTime time = Local(2007, 3, 5, 14, 30);
    EXPECT_EQ(WebReportsGraphNodeTime(time, 0).GetKeyText(), "2007-03-05 14:30");
    EXPECT_EQ(WebReportsGraphNodeTime(time, 1).GetKeyText(), "     14:30");
    EXPECT_EQ(WebReportsGraphNodeTime(time, 2).GetKeyText(), "2007-03-05");
    EXPECT_EQ(WebReportsGraphNodeTime(time, 3).GetKeyText(), "");
    // A default node has no time, which differs from having a time whose fields are zero.
    EXPECT_FALSE(WebReportsGraphNodeTime().IsTimeSet());
}

// Buckets follow the calendar, not the distance between times: 14:05 and 14:55 share an hour,
// while 14:55 and 15:00 do not although only five minutes lie between them.
TEST(GraphNodes, TimeBuckets) {
    EXPECT_TRUE(IsSameTimeBucket(Local(2007, 3, 5, 14, 5), Local(2007, 3, 5, 14, 55), kOneHour));
    EXPECT_FALSE(IsSameTimeBucket(Local(2007, 3, 5, 14, 55), Local(2007, 3, 5, 15, 0), kOneHour));
    EXPECT_TRUE(IsSameTimeBucket(Local(2007, 3, 5, 0, 0), Local(2007, 3, 5, 23, 59), kOneDay));
    // 2007-03-10 is a Saturday, 2007-03-11 the next Sunday.
    EXPECT_FALSE(IsSameTimeBucket(Local(2007, 3, 10, 12, 0), Local(2007, 3, 11, 12, 0), kOneWeek));
    // 2007-03-04 is a Sunday, so this pair spans the first and last day of one week.
    EXPECT_TRUE(IsSameTimeBucket(Local(2007, 3, 4, 0, 0), Local(2007, 3, 10, 23, 0), kOneWeek));
    // For an interval of two weeks even dates seven years apart count as one bucket.
    EXPECT_TRUE(IsSameTimeBucket(Local(2000, 1, 1, 0, 0), Local(2007, 3, 10, 23, 0), kOneWeek * 2));
    WebReportsGraphNodeTime node;
    // The start of the hour is stored at offset 0; Clock turns it back into 14:00 local time.
    SetTimeToBucketStart(node, Local(2007, 3, 5, 14, 55), kOneHour, 0);
    EXPECT_EQ(node.GetTime().offset, 0);
    EXPECT_EQ(Clock(node.GetTime()), "03-05 14:00");
    // 2007-03-08 is a Thursday, so the week's bucket starts on Sunday the 4th, at midnight. Label
    // style 2 then shows the date alone.
    SetTimeToBucketStart(node, Local(2007, 3, 8, 14, 55), kOneWeek, 2);
    EXPECT_EQ(Clock(node.GetTime()), "03-04 00:00");
    EXPECT_EQ(node.GetKeyText(), "2007-03-04");
}

// Four nodes of database 1 and one of database 2 are grouped by the hour. Although the node of
// database 2 comes second in the input, its bucket is expected after those of database 1, and its
// 100 is not merged with the values of the same hour.
TEST(GraphNodes, GroupingByTimeKeepsDatabasesApart) {
    WebReportsGraphNodeList input;
    input.AddTimeNode(Node(Local(2007, 3, 5, 10, 5), 1, 2));
    input.AddTimeNode(Node(Local(2007, 3, 5, 10, 10), 2, 100));
    input.AddTimeNode(Node(Local(2007, 3, 5, 10, 50), 1, 4));
    input.AddTimeNode(Node(Local(2007, 3, 5, 11, 5), 1, 9));
    input.AddTimeNode(Node(Local(2007, 3, 5, 10, 55), 1, 7));  // out of order: a bucket of its own
    // The grouping reads the list through its view, so the view is built after the last node is
    // added.
    input.BuildView();
    struct Case {
        std::int32_t mode;
        std::vector<std::string> shown;
    };
    // The first bucket merges 2 and 4: the average is 3, the sum 6 and the last value 4. The
    // unlisted mode 9 keeps the first value, 2. The 7 at 10:55 arrives after 11:05 and so stays
    // separate in each mode.
    const Case cases[] = {
        {kGraphAverage, {"03-05 10:00 3", "03-05 11:00 9", "03-05 10:00 7", "03-05 10:00 100"}},
        {kGraphSum, {"03-05 10:00 6", "03-05 11:00 9", "03-05 10:00 7", "03-05 10:00 100"}},
        {kGraphLastValue, {"03-05 10:00 4", "03-05 11:00 9", "03-05 10:00 7", "03-05 10:00 100"}},
        {9, {"03-05 10:00 2", "03-05 11:00 9", "03-05 10:00 7", "03-05 10:00 100"}},
    };
    for (const Case& c : cases) {
        // Each mode gets a fresh output list, so results of one case cannot show up in the next.
        WebReportsGraphNodeList output;
        GroupByTimeInterval(input, kOneHour, output, c.mode, 0);
        EXPECT_EQ(Shown(output), c.shown) << c.mode;
    }
}

// Here values of different databases in one bucket are added up, in contrast to the grouping by
// time.
TEST(GraphNodes, GroupingByDatabaseSumsOneBucket) {
    WebReportsGraphNodeList input;
    input.AddTimeNode(Node(Local(2007, 3, 5, 10, 0), 3, 2));
    input.AddTimeNode(Node(Local(2007, 3, 5, 10, 0), 1, 5));
    input.AddTimeNode(Node(Local(2007, 3, 5, 10, 0), 3, 1));
    input.AddTimeNode(Node(Local(2007, 3, 6, 10, 0), 2, 4));
    input.BuildView();
    WebReportsGraphNodeList output;
    GroupByDatabase(input, output, kOneDay, 0);
    ASSERT_EQ(output.Size(), 2u);
    // The label lists the databases in ascending order and without repeats, although they arrive
    // as 3, 1, 3.
    EXPECT_EQ(output.At(0)->GetLabel(), "1, 3");
    // The first day's values are 2 + 5 + 1 = 8.
    EXPECT_EQ(output.At(0)->GetDefaultValue(), 8);
    // A summed node belongs to no single database, which -1 expresses.
    EXPECT_EQ(output.At(0)->GetDatabase(), -1);
    EXPECT_EQ(output.At(1)->GetLabel(), "2");
    // An empty input adds nothing to the output, not even an empty bucket.
    WebReportsGraphNodeList empty, untouched;
    empty.BuildView();
    GroupByDatabase(empty, untouched, kOneDay, 0);
    EXPECT_EQ(untouched.Size(), 0u);
}

// Each case gives the nodes, the optional bounds and the list expected after filling with hourly
// slots. Existing nodes keep their own times, such as 11:10, instead of moving to the full hour.
// The end is exclusive: with an end of 13:00 the last empty slot is 12:00, and a node at 20:00 is
// removed.
TEST(GraphNodes, FillingATimeGrid) {
    struct Case {
        const char* what;
        std::vector<ZonedTime> nodes;
        ZonedTime start, end;
        std::vector<std::string> shown;
    };
    // A default time stands for a bound that is not given. With a single node and no bounds, or
    // with no nodes and no start, no slots are added.
    const ZonedTime none;
    const std::vector<Case> cases = {
        {"start 10:00, end 14:00, nodes 11:10 and 12:50",
         {Local(2007, 3, 5, 11, 10), Local(2007, 3, 5, 12, 50)},
         Local(2007, 3, 5, 10, 0),
         Local(2007, 3, 5, 14, 0),
         {"03-05 10:00 -", "03-05 11:00 -", "03-05 11:10 1", "03-05 12:50 1"}},
        {"no start or end",
         {Local(2007, 3, 5, 10, 5), Local(2007, 3, 5, 10, 20), Local(2007, 3, 5, 12, 40)},
         none,
         none,
         {"03-05 10:05 1", "03-05 10:20 1", "03-05 12:40 1", "03-05 13:05 -"}},
        {"one node", {Local(2007, 3, 5, 10, 5)}, none, none, {"03-05 10:05 1"}},
        {"nodes after the end are dropped; empty slots up to the end",
         {Local(2007, 3, 5, 10, 0), Local(2007, 3, 5, 20, 0)},
         none,
         Local(2007, 3, 5, 13, 0),
         {"03-05 10:00 1", "03-05 11:00 -", "03-05 12:00 -"}},
        {"an empty list without a start", {}, none, Local(2007, 3, 5, 13, 0), {}},
    };
    for (const Case& c : cases) {
        WebReportsGraphNodeList list;
        for (const ZonedTime& time : c.nodes) list.AddTimeNode(Node(time, 1, 1));
        // The view must be built before filling, which then changes the same list in place.
        list.BuildView();
        FillEmptyTimeNodes(list, kOneHour, c.start, c.end, 0);
        EXPECT_EQ(Shown(list), c.shown) << c.what;
    }
}

// The fixture captures what the charts write in memory. Members are constructed in declaration
// order and destroyed in reverse, so the installation root exists before the writer, and client_
// must stay above writer_, which is constructed from it.
class ChartTest : public ::testing::Test {
protected:
    // Clears the captured text after reading it, so each check sees only what was written since
    // the previous call.
    std::string Take() {
        std::string text = client_.Output();
        client_.Clear();
        return text;
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    TemporaryInstallationRoot root_;
    MemoryClientWriter client_;
    WebReportsHTML writer_{client_};
};

TEST_F(ChartTest, CategoryChartsWriteTheirDataAndVariables) {
    WebReportsGraphNodeList nodes;
    nodes.AddStringNode(WebReportsGraphNodeString("A", 3.7, "A"));
    nodes.AddStringNode(WebReportsGraphNodeString("", 2, ""));
    nodes.AddStringNode(WebReportsGraphNodeString("none", "none"));
    nodes.AddStringNode(WebReportsGraphNodeString("a'b</c\r\n", -2.9, "x"));
    nodes.BuildView();
    WebReportsGraphBar bar(writer_, "CV", 450, 400, nodes, "Operating System");
    bar.Write();
    const std::string page = Take();
    EXPECT_TRUE(Has(page,
                    "function CVData() {\n  var chartData = [\n    {category:'A', count:3},\n"
                    "    {category:'<no value>', count:2},\n    {category:'a\\'b<\\/c', count:-2}\n"
                    "  ];\n  return chartData;\n}\n"))
        << page;
    // The chart's id "CV" forms all its script names: the function CVData, the object soCV and the
    // movie CVFlash.
    EXPECT_TRUE(
        Has(page, "var soCV = new SWFObject(\"/charts/CategoryColumnChart.swf\", \"CVFlash\", 450, 400, 9);\n"));
    // The variables are compared as one block, so their order and the draw call directly after the
    // single colour are checked too.
    EXPECT_TRUE(Has(page,
                    "soCV.addVariable(\"chartDataFunction\", \"CVData\");\nsoCV.addVariable(\"yLabel0\", "
                    "\"count\");\nsoCV.addVariable(\"seriesLabel0\", \"Result Count\");\n"
                    "soCV.addVariable(\"categoryName\", \"Operating System\");\n"
                    "soCV.addVariable(\"color0\", \"0x3D6C9A\");\nsoCV.write(document.getElementById('CV'));\n"));
    EXPECT_TRUE(Has(page, "<div id=\"CV\"><div class=\"wr_warningbox\">")) << "the first chart holds the notice";

    // A second chart of the page has no notice; a pie without a palette
    // takes six colours.
    WebReportsGraphPie pie(writer_, "P", 10, 10, nodes, ChartPalette());
    pie.Write();
    const std::string second = Take();
    EXPECT_TRUE(Has(second, "<div id=\"P\"></div>"));
    EXPECT_TRUE(Has(second, "soP.addVariable(\"labelPosition\", \"none\");"));
    // Six colours are numbered 0 to 5, so color5 has to be present and color6 absent.
    EXPECT_TRUE(Has(second, "soP.addVariable(\"color5\", \"0x73D486\");"));
    EXPECT_FALSE(Has(second, "color6"));
    EXPECT_TRUE(Has(second, "/charts/PieChart.swf"));

    // BuildView is left out on purpose: the exception has to come from the constructor, before
    // anything is written.
    WebReportsGraphNodeList unsorted;
    unsorted.AddStringNode(WebReportsGraphNodeString("A", 1));
    EXPECT_THROW(WebReportsGraphBar(writer_, "X", 1, 1, unsorted, ""), ExceptionPL);
}

TEST_F(ChartTest, Palettes) {
    URLParameters none;
    const ChartPalette standard(none);
    ASSERT_EQ(standard.Size(), 16u);
    // The palette repeats after 16 colours, so index 17 gives 17 % 16 = 1, the colour 249, 74, 74.
    EXPECT_EQ(FormatChartColor(standard.At(17)), "0xf94a4a");
    URLParameters two;
    // "%23" is the encoded "#". One colour comes with the sign and one without, and both have to
    // be read.
    two.ParseQueryString("paletteSize=2&color0=%23ff0000&color1=00ff00&other=1");
    const ChartPalette chosen(two);
    ASSERT_EQ(chosen.Size(), 2u);
    EXPECT_EQ(FormatChartColor(chosen.At(0)), "0xff0000");
    EXPECT_EQ(FormatChartColor(chosen.At(1)), "0x00ff00");
    // Reading the palette removes its own parameters and leaves unrelated ones in place.
    EXPECT_FALSE(two.HasParameter("paletteSize")) << "taken out";
    EXPECT_TRUE(two.HasParameter("other"));
    URLParameters zero;
    // An explicit size of 0 gives an empty palette, unlike a missing size, which gives the default
    // one.
    zero.ParseQueryString("paletteSize=0");
    EXPECT_EQ(ChartPalette(zero).Size(), 0u);
    // Only the first pair is complete: ab is 171, and the lone c is dropped.
    EXPECT_EQ(ParseChartColor("#abc"), (ChartColor{171, 0, 0}));
    // Mixed case is accepted, and the fourth pair, 0d, is ignored.
    EXPECT_EQ(ParseChartColor("#0a0B0c0d"), (ChartColor{10, 11, 12}));
    EXPECT_EQ(ChartPaletteColor(0), "0x3D6C9A");
    // The built-in colours repeat after six, so index 6 equals index 0; a negative index also
    // gives the first colour.
    EXPECT_EQ(ChartPaletteColor(6), "0x3D6C9A");
    EXPECT_EQ(ChartPaletteColor(-1), "0x3D6C9A");
    EXPECT_EQ(ChartPaletteColor(3), "0xF47F55");
    EXPECT_EQ(FormatChartColor(ChartColor{1, 2, 3}), "0x010203");
}

// One node carries three series, among them the default one and a name with a backslash, a quote
// and "</". The second node has no value and must not appear in the data.
TEST_F(ChartTest, LineChartsWriteEachSeriesByItsEscapedName) {
    WebReportsGraphNodeList nodes;
    WebReportsGraphNodeTime node(Local(2007, 3, 5, 14, 30), 0);
    node.SetValue("", 3);
    node.SetValue("Site A&B", 2.5);
    node.SetValue("x\\\"</", 1);
    nodes.AddTimeNode(node);
    nodes.AddTimeNode(WebReportsGraphNodeTime(Local(2007, 3, 5, 15, 30), 0));  // no value: not drawn
    nodes.BuildView();
    ChartSizes sizes;
    sizes.width = 300;
    sizes.height = 200;
    // Only the second series has a colour. The normal width of 300 is doubled, which gives the 600
    // in the movie object checked below.
    WebReportsGraphLine chart = MakeAreaChart(writer_, nodes, sizes, false, {{"Site A&B", ChartColor{1, 2, 3}}},
                                              {{"", "All"}, {"Site A&B", "A and B"}});
    chart.Write();
    const std::string page = Take();
    const std::string date = FormatZonedTime(Local(2007, 3, 5, 14, 30));
    // The default series appears as "Count". In the last name the HTML escaping replaces the quote
    // and "<", and the script escaping then doubles the backslash.
    EXPECT_TRUE(
        Has(page, "      {date:\"" + date + "\", \"Count\":3, \"Site A&amp;B\":2.5, \"x\\\\&quot;&lt;/\":1}\n  ];"))
        << page;
    EXPECT_TRUE(Has(page, "new SWFObject(\"/charts/TimeAreaChart.swf\", \"lineGraphFlash\", 600, 200, 9);"));
    // The variables carry the index of the second series, and its key is written without HTML
    // escaping.
    EXPECT_TRUE(Has(page,
                    "solineGraph.addVariable(\"yLabel1\", \"Site A&B\");\n"
                    "solineGraph.addVariable(\"seriesLabel1\", \"A and B\");\n"
                    "solineGraph.addVariable(\"color1\", \"0x010203\");\n"));
    // The first series has no entry in the colour map, so its number is skipped rather than given
    // to the second one.
    EXPECT_FALSE(Has(page, "color0"));
    // The first and the last match are at the same position, so there is exactly one entry.
    EXPECT_EQ(page.find("{date:"), page.rfind("{date:")) << "one entry";
}

// A category name that tries to close the string, the call and the script element must stay plain
// text within its variable.
TEST_F(ChartTest, VariablesStayInsideTheirStrings) {
    WebReportsGraphNodeList nodes;
    nodes.BuildView();
    WebReportsGraphBar bar(writer_, "B", 1, 1, nodes, "\");alert(1);//</script>");
    bar.Write();
    const std::string page = Take();
    // A built but empty node list still gives a complete function, which returns an empty array.
    EXPECT_TRUE(Has(page, "function BData() {\n  var chartData = [\n\n  ];\n  return chartData;\n}\n"));
    EXPECT_TRUE(Has(page, "soB.addVariable(\"categoryName\", \"\\\");alert(1);//<\\/script>\");\n")) << page;
    // The search is case-sensitive. The writer closes its own element with "</SCRIPT>", so a
    // lower-case match could only come from the category name.
    EXPECT_FALSE(Has(page, "</script>"));
}

TEST_F(ChartTest, LegendAndPlacing) {
    WebReportsGraphNodeList nodes;
    nodes.BuildView();
    WebReportsGraphBar bar(writer_, "B", 1, 1, nodes, "");
    NoSessionsGlobalState global;
    WebReportsDataContext context(global, nullptr);
    URLParameters parameters;
    // In CSV mode neither the chart nor the given legend may leave any output.
    writer_.SetOutputMode(kOutputCSV);
    WriteChartWithLegend(writer_, context, parameters, false, bar,
                         {{Html::Literal("x"), Html::Literal("y"), ChartColor{}}});
    EXPECT_EQ(Take(), "");
    writer_.SetOutputMode(kOutputNormal);
    // The CSV call wrote nothing, so this is still the first chart of the page and brings the
    // drawing script with it.
    WriteChartWithLegend(writer_, context, parameters, false, bar,
                         {{Html::Literal("&nbsp;"), Html::Literal("Critical"), ChartColor{249, 74, 74}}});
    const std::string page = Take();
    EXPECT_TRUE(Has(page, "<table width=\"100%\" border=\"0\">\n<tr><td><SCRIPT src=\"/JavaScript/swfobject.js\""))
        << page;
    EXPECT_TRUE(Has(page, "</SCRIPT>\n<div id=\"B\">")) << "the first chart of a page brings the drawing script";
    // The components 249, 74 and 74 are f9, 4a and 4a in hexadecimal.
    EXPECT_TRUE(
        Has(page, "<td valign=\"top\"><table border=\"0\">\n<tr><td bgcolor=#f94a4a>&nbsp;</td><td>Critical</td>"))
        << page;
}

// The starts are calculated from a fixed instant and compared in local time, so the result does
// not depend on the day of the run.
TEST(ChartRanges, StartsOfTheStandardRanges) {
    const std::int32_t offset = GetLocalUTCOffset();
    // The 17 minutes past the hour make sure that a start which is not cut to the full hour shows
    // up.
    const auto at = [&](int year, int month, int day, int hour) {
        return Instant::FromZonedTime(Local(year, month, day, hour, 17));
    };
    const auto local = [&](ZonedTime time) {
        time.ConvertToOffset(offset);
        return FormatDateTimeSeconds(time);
    };
    // 2024-06-16 is a Sunday, 2024-06-15 a Saturday.
    EXPECT_EQ(local(StartOfLast7Days(at(2024, 6, 16, 15))), "2024-06-09 00:00:00");
    // Thirty days back from June 16 is May 17.
    EXPECT_EQ(local(StartOfLast30Days(at(2024, 6, 16, 15))), "2024-05-17 00:00:00");
    // June 16 is a Sunday and begins its own week; 26 weeks, or 182 days, earlier is December 17.
    EXPECT_EQ(local(StartOfLast26Weeks(at(2024, 6, 16, 15))), "2023-12-17 00:00:00");
    // A day earlier is still in the week that began on June 9, so the start moves back by a full
    // week.
    EXPECT_EQ(local(StartOfLast26Weeks(at(2024, 6, 15, 15))), "2023-12-10 00:00:00");
    EXPECT_EQ(local(StartOfLast52Weeks(at(2024, 6, 16, 15))), "2023-06-18 00:00:00");
    // The result itself is kept at offset 0; only the helper above converts it for comparison.
    EXPECT_EQ(StartOfLast7Days(at(2024, 6, 16, 15)).offset, 0);
    ZonedTime day = StartOfLastDay(at(2024, 6, 16, 15));
    EXPECT_EQ(day.minute, 0);
    EXPECT_EQ(day.offset, 0);

    MemoryClientWriter client;
    WebReportsHTML writer(client);
    WriteTimeIntervalsFunction(writer, "TIIntervalData", at(2024, 6, 16, 15));
    const std::string text = client.Output();
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the text. The expected part stops where the first calculated date would follow.
    EXPECT_EQ(text.rfind("function TIIntervalData() {\n  var data = [\n    {label:\"Auto-Fit Data\", data:\"auto\"},\n"
                         "    {label:\"Last 7 Days\", data:\"",
                         0),
              0u)
        << text;
    EXPECT_TRUE(text.find("\"}\n  ];\n  return data;\n}\n") != std::string::npos) << text;
    // Counts lose their fraction toward zero, and a value too large for 32 bits is held at the
    // greatest signed one.
    EXPECT_EQ(TruncateChartCount(2.9), 2);
    EXPECT_EQ(TruncateChartCount(-2.9), -2);
    EXPECT_EQ(TruncateChartCount(1e300), 2147483647);
}

}  // namespace
