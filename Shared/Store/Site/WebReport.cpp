/*
 * Turns web-report XML into WebReport records and supplies the type names and the ordering they
 * need. The parser drives WebReportXMLHandler: StartElement checks nesting against a stack of
 * states, Characters gathers text, and EndElement stores that text in the current report or, at
 * the end of a report, appends the report to the list. A report without a category is named from
 * its type and URL parameters through two lookup tables. The handler accumulates over its whole
 * life, so a document needs a fresh one.
 */
#include "Store/Site/WebReport.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/XML/SimpleXMLParserPL.h"

namespace {

// The cast matters because isspace is undefined for negative char values, which bytes above 127
// can be. The `end > begin` bound makes text of whitespace alone end as an empty string.
void Trim(std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    std::size_t end = text.size();
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    text = text.substr(begin, end - begin);
}

// Values of the page parameter, matched exactly, with the untranslated text that
// GetWebReportTypeName then localizes.
constexpr std::pair<std::string_view, const char*> kPageNames[] = {
    {"RetrievedPropertiesReport", "Single Retrieved Property Status"},
    {"SingleComputerReport", "Single Computer Status"},
    {"SinglePatchelReport", "Single Patchel Status"},
    {"ActionSummaryReport", "Action Summary"},
    {"SingleActionReport", "Action Status"},
    {"RetrievedPropertiesList", "Computer Properties"},
    {"VAReport", "Issue Assessment"},
    {"PatchelProgressReport", "Patchel Progress"},
    {"VCReport", "Issue Compliance"},
    {"SinglePatchelHistoryReport", "Patchel History"},
    {"SingleTaskReport", "Single Task Status"},
    {"SingleAnalysisReport", "Single Analysis Status"},
    {"SingleAnalysisComputerListReport", "Single Analysis Computers"},
    {"UnmanagedAssetsReport", "Unmanaged Assets"},
    {"SingleOperatorReport", "Single Operator"},
    {"SingleBaselineReport", "Single Baseline"},
};

// Consulted for the pages CreateNewReport2 and PatchelHistoryReport, where ReportType= picks the
// entry.
constexpr std::pair<std::string_view, const char*> kListNames[] = {
    {"sc", "All Computers"},
    {"rf", "Relevant Patchels"},
    {"tf", "All Patchels"},
    {"hf", "Hidden Items"},
    {"bl", "All Baselines"},
    {"fh", "Relevant Issue History"},
    {"af", "Average Relevant Issue History"},
    {"tl", "All Tasks"},
    {"il", "All Analyses"},
    {"ao", "All Operators"},
};

const char* TypeNameOf(std::int32_t type, const std::string& urlParameters) {
    if (type == WebReport::kExternal) return "External Report";
    if (type == WebReport::kCustom) return "Custom Report";
    if (type != WebReport::kTemplate) return "Unknown";
    std::string page = GetURLParameterValue("page=", urlParameters);
    // With SaveReport the page that gives the name is in oldPage=:
    // "page=SaveReport&oldPage=SingleComputerReport" becomes "Single Computer Status".
    if (page == "SaveReport") page = GetURLParameterValue("oldPage=", urlParameters);
    for (const auto& [name, text] : kPageNames)
        if (name == page) return text;
    if (page == "CreateNewReport2" || page == "PatchelHistoryReport") {
        // ReportType=tl gives "All Tasks"; an unlisted code such as zz falls through to "Unknown".
        const std::string kind = GetURLParameterValue("ReportType=", urlParameters);
        for (const auto& [name, text] : kListNames)
            if (name == kind) return text;
    }
    return "Unknown";
}

}  // namespace

bool WebReportIDLess::operator()(const WebReportID& a, const WebReportID& b) const {
    if (a.Site.has_value() != b.Site.has_value()) return a.Site.has_value();
    // At this point both IDs have a site or neither does, so testing one is enough before
    // dereferencing both. The unsigned comparison puts site -1, as 4294967295, after site 1.
    if (a.Site && *a.Site != *b.Site) return static_cast<std::uint32_t>(*a.Site) < static_cast<std::uint32_t>(*b.Site);
    return a.ObjectID < b.ObjectID;
}

std::string GetURLParameterValue(const std::string& nameWithEquals, const std::string& urlParameters) {
    const std::size_t found = urlParameters.find(nameWithEquals);
    if (found == std::string::npos) return std::string();
    // For "page=" in "oldPage=X&page=Y" the match is at 10, as the capital P rules out the earlier
    // text; the value starts at 15 and, with no "&" after it, runs to the end, giving "Y".
    const std::size_t begin = found + nameWithEquals.size();
    const std::size_t end = urlParameters.find('&', found);
    return urlParameters.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string GetWebReportTypeName(std::int32_t type, const std::string& urlParameters) {
    return LocalizeText(TypeNameOf(type, urlParameters));
}

void WebReportXMLHandler::StartElement(ConstData name, const XMLAttributeList&) {
    const std::string_view element = name.view();
    switch (states_.back()) {
        case State::Document:
            if (element == "VNTWebReport")
                states_.push_back(State::Report);
            else if (element == "VNTWebReports")
                states_.push_back(State::List);
            else
                states_.push_back(State::Ignored);
            return;
        case State::List:
            if (element != "VNTWebReport") throw InvalidWebReportXMLFile();
            states_.push_back(State::Report);
            return;
        case State::Report:
            for (std::string_view child :
                 {"Name", "Description", "Type", "Category", "Source", "Data", "URLParameters"}) {
                if (element == child) {
                    states_.push_back(State::Child);
                    return;
                }
            }
            throw InvalidWebReportXMLFile();
        // A field element holds text alone, so an element inside it is an error. An unknown root
        // is treated the same way: it is accepted while empty and throws at its first child.
        case State::Child:
        case State::Ignored: throw InvalidWebReportXMLFile();
    }
}

// Appends instead of assigning, since a parser may deliver one text in several pieces.
void WebReportXMLHandler::Characters(ConstData text) { text_.append(text.begin, text.size()); }

void WebReportXMLHandler::EndElement(ConstData name) {
    const std::string_view element = name.view();
    // Characters does not look at the state, so the whitespace between elements lands in text_
    // too; trimming here removes it together with padding inside the element, and " Weekly " is
    // stored as "Weekly".
    Trim(text_);
    bool child = true;
    if (element == "VNTWebReport") {
        // Waits for the end tag because Type and URLParameters, which decide the name, may stand
        // anywhere in the report.
        if (current_.category.empty()) current_.category = GetWebReportTypeName(current_.type, current_.urlParameters);
        reports_.push_back(current_);
        child = false;
    } else if (element == "Name") {
        current_.name = text_;
    } else if (element == "Description") {
        current_.description = text_;
    } else if (element == "Data") {
        current_.data = text_;
    } else if (element == "Category") {
        current_.category = text_;
    } else if (element == "Source") {
        current_.source = text_;
    } else if (element == "URLParameters") {
        current_.urlParameters = text_;
    } else if (element == "Type") {
        // Compared in exact case; text that matches none of the three leaves the type unchanged.
        if (text_ == "TemplateReport")
            current_.type = WebReport::kTemplate;
        else if (text_ == "ExternalReport")
            current_.type = WebReport::kExternal;
        else if (text_ == "CustomReport")
            current_.type = WebReport::kCustom;
    } else {
        child = false;
    }
    if (child) text_.clear();
    // The size check keeps Document at the bottom of the stack, so back() in StartElement has an
    // entry to read.
    if (states_.size() > 1) states_.pop_back();
}

// Errors from the parser and the handler pass to the caller. The result is a copy, since the
// handler that owns the list ends with this function.
std::vector<WebReport> ParseWebReportDocument(ConstData document) {
    WebReportXMLHandler handler;
    SimpleXMLParserPL parser(handler);
    parser.Begin();
    parser.Receive(document);
    parser.End();
    return handler.GetReports();
}
