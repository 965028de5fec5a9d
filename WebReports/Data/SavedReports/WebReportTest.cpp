/*
 * Checks the report XML and the naming of report kinds without a database. Reports are written and
 * read back, small documents probe which nestings are accepted, and a table of parameters covers
 * the names given to reports without a category.
 */
#include "WebReports/Data/SavedReports/WebReport.h"

#include <gtest/gtest.h>

#include "Sharewell/XML/XMLErrors.h"

namespace {

// Pins the exact bytes of an empty report, line ends and tabs included: the declaration, the
// opening tag, seven fields and the closing tag make ten lines.
TEST(WebReport, NewReportsAreTenLines) {
    const std::string document = WriteWebReportXML(WebReport());
    EXPECT_EQ(document,
              "<?xml version=\"1.0\"?>\r\n<VNTWebReport>\r\n\t<Name></Name>\r\n\t<Description></Description>\r\n\t"
              "<Type>TemplateReport</Type>\r\n\t<Category></Category>\r\n\t<Source></Source>\r\n\t<Data></Data>\r\n\t"
              "<URLParameters></URLParameters>\r\n</VNTWebReport>");
    const WebReport read = ParseWebReportXML(document);
    EXPECT_EQ(read.type, WebReport::kTemplate);
    // The category was written empty, so reading fills it in; a template without parameters names
    // no page.
    EXPECT_EQ(read.category, "Unknown");
}

TEST(WebReport, FieldsSurviveWritingAndReading) {
    WebReport report;
    report.name = "Caf\xe9 <report> & more";
    // The outer blanks are lost in reading, while the line break inside the text stays.
    report.description = "  line one\nline two  ";
    report.type = WebReport::kCustom;
    report.category = "Mine";
    report.data = "<b>?relevance x?</b>";
    const std::string document = WriteWebReportXML(report);
    EXPECT_NE(document.find("Caf&#xe9; &lt;report&gt; &amp; more"), std::string::npos);
    // The cast matters: as a signed char, a byte above 127 would be negative and pass the
    // comparison unnoticed.
    for (char c : document) EXPECT_LT(static_cast<unsigned char>(c), 128);
    const WebReport read = ParseWebReportXML(document);
    EXPECT_EQ(read.name, report.name);
    EXPECT_EQ(read.description, "line one\nline two");
    EXPECT_EQ(read.type, WebReport::kCustom);
    EXPECT_EQ(read.data, report.data);
}

TEST(WebReport, StructureIsChecked) {
    EXPECT_THROW(ParseWebReportXML("<VNTWebReport><Other/></VNTWebReport>"), InvalidWebReportXMLFile);
    EXPECT_THROW(ParseWebReportXML("<VNTWebReport><Name><b/></Name></VNTWebReport>"), InvalidWebReportXMLFile);
    // A root of another name is no error as long as it has no child elements; the result is a
    // report with nothing filled in.
    EXPECT_EQ(ParseWebReportXML("<Other/>").name, "");
    // "Template" is not one of the type words, so the type keeps its initial value.
    EXPECT_EQ(ParseWebReportXML("<VNTWebReport><Type>Template</Type></VNTWebReport>").type, WebReport::kTemplate);
    // The second report has no description and so keeps "d". Its category is already "Unknown",
    // set when the first report ended, so it does not become "External Report".
    const WebReport second = ParseWebReportXML(
        "<VNTWebReports><VNTWebReport><Name>a</Name><Description>d</Description></VNTWebReport>"
        "<VNTWebReport><Name>b</Name><Type>ExternalReport</Type></VNTWebReport></VNTWebReports>");
    EXPECT_EQ(second.name, "b");
    EXPECT_EQ(second.description, "d");
    EXPECT_EQ(second.category, "Unknown");  // the first report's category carries over
}

// A report without a category is filed under the kind of the page it
// re-creates, also when its parameters are the store page's own.
TEST(WebReport, TheKindOfAReportIsThePageItReCreates) {
    // Each row gives a type and URL parameters, and the kind expected from them.
    struct Case {
        std::int32_t type;
        const char* parameters;
        const char* kind;
    };
    // The rows cover the types that ignore parameters, the list pages with known and unknown list
    // types, the detour through "oldPage", a page given twice, and a type number outside the three
    // known ones.
    const Case cases[] = {
        {WebReport::kExternal, "", "External Report"},
        {WebReport::kCustom, "page=ActionSummaryReport", "Custom Report"},
        {WebReport::kTemplate, "page=CreateNewReport2&ReportType=sc", "All Computers"},
        {WebReport::kTemplate, "ReportType=sc&oldPage=CreateNewReport2", "All Computers"},
        {WebReport::kTemplate, "page=SaveReport&oldPage=ActionSummaryReport", "Action Summary"},
        {WebReport::kTemplate, "page=PatchelHistoryReport&ReportType=af", "Average Relevant Issue History"},
        {WebReport::kTemplate, "page=SingleComputerReport&ComputerID=Main%2F1000", "Single Computer Status"},
        {WebReport::kTemplate, "page=RetrievedPropertiesList&PropertyFilter=Computer%20Name", "Computer Properties"},
        {WebReport::kTemplate, "page=CreateNewReport2&ReportType=zz", "Unknown"},
        {WebReport::kTemplate, "page=Main", "Unknown"},
        {WebReport::kTemplate, "", "Unknown"},
        {WebReport::kTemplate, "page=VAReport&page=VCReport", "Unknown"},
        {7, "page=VAReport", "Unknown"},
    };
    for (const Case& c : cases) {
        WebReport report;
        report.type = c.type;
        report.urlParameters = c.parameters;
        // The parameters are printed on failure to show which row broke.
        EXPECT_EQ(ReportKindName(report), c.kind) << c.parameters;
    }
}

}  // namespace
