#pragma once
// Web reports: report definitions the web-reports server lists and opens (a
// template report, that is one of the server's report pages with its URL
// parameters; an external report; a custom report). They come as site
// content files ("*.vntwrpt") and as reports users save in the reporting
// database, both in one XML form:
//   <VNTWebReport><Name>..</Name><Description>..</Description>
//     <Type>TemplateReport|ExternalReport|CustomReport</Type><Category>..
//     <Source>..<Data>..<URLParameters>..</VNTWebReport>
// or a <VNTWebReports> element holding several. The record (`WebReport`)
// and `InvalidWebReportXMLFile` are those of the saved reports.

#include <cstdint>
#include <string>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Database/Objects/WebReportRecord.h"
#include "Sharewell/XML/XMLHandler.h"

// Reports of sites first, by site then object ID; reports of the reporting
// database by number. The database takes no part.
struct WebReportIDLess {
    bool operator()(const WebReportID& a, const WebReportID& b) const;
};

// Reads a web-report document with the program's own reader; the reports in
// document order. A report without a category gets its type's name.
class WebReportXMLHandler : public XMLHandler {
public:
    void StartElement(ConstData name, const XMLAttributeList& attributes) override;
    void EndElement(ConstData name) override;
    void Characters(ConstData text) override;

    const std::vector<WebReport>& GetReports() const { return reports_; }

private:
    enum class State { Document, List, Report, Child, Ignored };

    std::vector<State> states_{State::Document};
    std::string text_;
    WebReport current_;
    std::vector<WebReport> reports_;
};

// The reports of a document; InvalidWebReportXMLFile for broken element
// rules, XMLSyntaxError for text that is not XML.
std::vector<WebReport> ParseWebReportDocument(ConstData document);

// The display name of a report's type (localized): "External Report",
// "Custom Report", or for a template report the name of its page.
std::string GetWebReportTypeName(std::int32_t type, const std::string& urlParameters);
// The value after the first occurrence of `nameWithEquals` (exact bytes)
// up to the next "&"; empty when it does not occur.
std::string GetURLParameterValue(const std::string& nameWithEquals, const std::string& urlParameters);
