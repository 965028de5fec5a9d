// vntchartsamples: a page with one chart of every kind the report pages
// draw (category columns and pie, time line and area, the severity columns,
// line and pie), over made-up data, for looking at the charts in a browser
// from the server's web root.
//
//   vntchartsamples PAGE-FILE

#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "Sharewell/Time/Clock.h"
#include "WebReports/Pages/Overview/OverviewData.h"
#include "WebReports/Pages/Overview/SeverityCharts.h"
#include "WebReports/Pages/RelevancePages/ContentText.h"
#include "WebReports/Web/Charts/ChartWriters.h"
#include "WebReports/Web/Charts/GraphNodes.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

constexpr const char* kUsage = "usage: vntchartsamples PAGE-FILE\n";

void WriteSamples(WebReportsHTML& writer) {
    JavaScriptIncludeList scripts;
    scripts.Include(JavaScriptIncludeList::kSWFObject);
    writer.WriteDoctype();
    writer.StartHTML();
    writer.StartHead();
    writer.WriteTitle("Chart samples");
    scripts.Write(writer);
    writer.EndHead();
    writer.StartBody("", "");

    WebReportsGraphNodeList categories;
    const char* names[] = {"Linux", "Windows <10>", "mac'OS", ""};
    // The names include angle brackets, an apostrophe and an empty text, so the page also shows
    // how the charts treat labels that need escaping. The values are 5, 12, 19 and 26.
    for (int i = 0; i < 4; ++i) categories.AddStringNode(WebReportsGraphNodeString(names[i], 5.0 + 7 * i, names[i]));
    categories.BuildView();
    WebReportsGraphBar bar(writer, "bar", 450, 300, categories, "Operating System");
    bar.Write();
    WebReportsGraphPie pie(writer, "pie", 450, 300, categories, ChartPalette::Default());
    pie.Write();

    const Instant now = GetCurrentInstant();
    WebReportsGraphNodeList times, severities;
    // Counts down so that nodes are added oldest first: 31 of them, a day apart, ending at now.
    // Label mode 2 is what LabelModeOfInterval gives for daily and weekly buckets.
    for (int day = 30; day >= 0; --day) {
        const ZonedTime time = ZonedTime::FromInstant(now - TimeInterval::Days(day), 0);
        WebReportsGraphNodeTime node(time, 2);
        node.SetValue("", 100 + day);
        node.SetValue("Site A", 40 + day % 7);
        times.AddTimeNode(node);
        WebReportsGraphNodeTime severity(time, 2);
        // Fills severity indexes 0 to 4 and leaves out 5, "None". Day 30 gives 4, 8, 12, 3 and 7,
        // while days 26, 13 and 0 give zero for all five.
        for (int index = 0; index <= 4; ++index) severity.SetValue(SeverityName(index), (day * (index + 1)) % 13);
        severities.AddTimeNode(severity);
    }
    times.BuildView();
    severities.BuildView();
    ChartSizes sizes;
    sizes.width = 225;
    sizes.height = 300;
    WebReportsGraphLine line = MakeLineChart(writer, times, sizes, false, {{"Site A", ChartColor{249, 74, 74}}},
                                             {{"", "Computers"}, {"Site A", "Site A"}});
    line.Write();
    WebReportsGraphLine area(writer, "areaGraph", 450, 300, times, {}, {{"", "Computers"}}, kTimeAreaChartMovie);
    area.Write();
    SeverityColumnChart columns(writer, "TI", severities, 450, 400);
    columns.Write();
    SeverityLineChart counts(writer, "CT", "Computer Count", times, 450, 400);
    counts.Write();
    // Computer 1 is in both databases and counts once in each, so CountComputerSeverities returns
    // one Low, one Important and one Critical. The total of 6 passed to the pie is larger than
    // these three.
    ComputerSeverityMap map;
    map[0][ComputerID(1)] = "Critical";
    map[0][ComputerID(2)] = "Low";
    map[1][ComputerID(1)] = "Important";
    SeverityPieChart vulnerability(writer, "CV", CountComputerSeverities(map), 6, 450, 400);
    vulnerability.Write();
    writer.EndBody();
    writer.EndHTML();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::cout << kUsage;
        return 0;
    }
    // Testing argc first keeps argv[1] from being read when it is absent. An unknown option is
    // refused here instead of being taken as a file name.
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << kUsage;
        return 2;
    }
    try {
        // The page is built in memory before the file is opened, because opening truncates it: an
        // exception from WriteSamples leaves an existing file as it was.
        MemoryClientWriter page;
        WebReportsHTML writer(page);
        WriteSamples(writer);
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out << page.Output();
        // A failed open or write leaves the stream in a failed state, and flushing brings out
        // errors still held back by buffering, so one test covers them.
        if (!out.flush()) {
            std::cerr << "vntchartsamples: cannot write " << argv[1] << '\n';
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "vntchartsamples: " << error.what() << '\n';
        return 1;
    }
}
