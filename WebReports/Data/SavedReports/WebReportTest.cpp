#include "WebReports/Data/SavedReports/WebReport.h"

#include <gtest/gtest.h>

#include "Sharewell/XML/XMLErrors.h"

namespace {

TEST(WebReport, NewReportsAreTenLines) {
    const std::string document = WriteWebReportXML(WebReport());
    EXPECT_EQ(document,
              "<?xml version=\"1.0\"?>\r\n<VNTWebReport>\r\n\t<Name></Name>\r\n\t<Description></Description>\r\n\t"
              "<Type>TemplateReport</Type>\r\n\t<Category></Category>\r\n\t<Source></Source>\r\n\t<Data></Data>\r\n\t"
              "<URLParameters></URLParameters>\r\n</VNTWebReport>");
    const WebReport read = ParseWebReportXML(document);
    EXPECT_EQ(read.type, WebReport::kTemplate);
    EXPECT_EQ(read.category, "Unknown");
}

TEST(WebReport, FieldsSurviveWritingAndReading) {
    WebReport report;
    report.name = "Caf\xe9 <report> & more";
    report.description = "  line one\nline two  ";
    report.type = WebReport::kCustom;
    report.category = "Mine";
    report.data = "<b>?relevance x?</b>";
    const std::string document = WriteWebReportXML(report);
    EXPECT_NE(document.find("Caf&#xe9; &lt;report&gt; &amp; more"), std::string::npos);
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
    EXPECT_EQ(ParseWebReportXML("<Other/>").name, "");
    EXPECT_EQ(ParseWebReportXML("<VNTWebReport><Type>Template</Type></VNTWebReport>").type, WebReport::kTemplate);
    const WebReport second = ParseWebReportXML(
        "<VNTWebReports><VNTWebReport><Name>a</Name><Description>d</Description></VNTWebReport>"
        "<VNTWebReport><Name>b</Name><Type>ExternalReport</Type></VNTWebReport></VNTWebReports>");
    EXPECT_EQ(second.name, "b");
    EXPECT_EQ(second.description, "d");
    EXPECT_EQ(second.category, "Unknown");  // the first report's category carries over
}

}  // namespace
