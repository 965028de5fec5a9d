/*
 * Writes saved reports as XML, reads them back and names the kind of a report. Reading is driven
 * by parser events: WebReportXMLHandler checks the nesting with a stack of states, gathers text
 * and stores it in one report when a field's element ends. When a report element ends without a
 * category, ReportKindName supplies one from the type and the URL parameters, looked up in the two
 * name tables below. Each call of ParseWebReportXML uses a fresh handler, so nothing passes from
 * one document to the next.
 */
#include "WebReports/Data/SavedReports/WebReport.h"

#include <exception>
#include <iterator>
#include <vector>

#include "Sharewell/XML/SimpleXMLParserPL.h"
#include "WebReports/Base/Request/URLParameters.h"

namespace {

// The position of a word is the report's type number, for the writer and the reader alike, so the
// order must not change.
constexpr const char* kTypeWords[] = {"TemplateReport", "ExternalReport", "CustomReport"};

std::string EscapeElementText(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string escaped;
    for (char c : text) {
        // A plain char may be negative for bytes above 127, which would make the shifts below
        // index outside the digit table. As an unsigned byte, 0xE9 gives the digits 14 and 9,
        // written as "&#xe9;".
        const auto byte = static_cast<unsigned char>(c);
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (byte >= 128)
            escaped += std::string("&#x") + hex[byte >> 4] + hex[byte & 15] + ";";
        else
            escaped += c;
    }
    return escaped;
}

std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    // Text of blanks only has no first character to cut from and gives an empty view.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// States: 0 outside the root, 1 in a list, 2 in a report, 3 to 9 in one of its fields, 10 in a
// root of another name. Child elements are accepted in states 0, 1 and 2 only, so a field or a
// foreign root with a child is refused, while an empty foreign root passes.
class WebReportXMLHandler : public XMLHandler {
public:
    void StartElement(ConstData name, const XMLAttributeList&) override {
        const std::string_view element = name.view();
        const int top = states_.back();
        int next = 0;
        if (top == 0)
            next = element == "VNTWebReport" ? 2 : (element == "VNTWebReports" ? 1 : 10);
        else if (top == 1 && element == "VNTWebReport")
            next = 2;
        else if (top == 2) {
            static const char* const fields[] = {"Name",   "Description", "Type",         "Category",
                                                 "Source", "Data",        "URLParameters"};
            // The field's position gives its state: "Name" is 3, "Type" is 5, "URLParameters" is
            // 9. A result still 0 means that the name is not a field.
            for (int i = 0; i < 7 && next == 0; ++i) {
                if (element == fields[i]) next = 3 + i;
            }
            if (next == 0) throw InvalidWebReportXMLFile();
        } else {
            throw InvalidWebReportXMLFile();
        }
        states_.push_back(next);
    }
    // Appends, so that text delivered in several pieces adds up. The line breaks and tabs between
    // elements land here too, and trimming removes them from the next field's value.
    void Characters(ConstData text) override { text_.append(text.view()); }
    void EndElement(ConstData name) override {
        const std::string_view element = name.view();
        const std::string trimmed(Trim(text_));
        if (element == "VNTWebReport") {
            // Must wait for the end of the report, because the type and the parameters it depends
            // on may come after the category or without it.
            if (current_.category.empty()) current_.category = ReportKindName(current_);
        } else if (element == "Name" || element == "Description" || element == "Data" || element == "Category" ||
                   element == "Source" || element == "URLParameters" || element == "Type") {
            if (element == "Name")
                current_.name = trimmed;
            else if (element == "Description")
                current_.description = trimmed;
            else if (element == "Data")
                current_.data = trimmed;
            else if (element == "Category")
                current_.category = trimmed;
            else if (element == "Source")
                current_.source = trimmed;
            else if (element == "URLParameters")
                current_.urlParameters = trimmed;
            else {
                // A word that is not in the table leaves the type as it was.
                for (int i = 0; i < 3; ++i) {
                    if (trimmed == kTypeWords[i]) current_.type = i;
                }
            }
            text_.clear();
        }
        // The bottom state 0 is never removed, so StartElement can always read the top of the
        // stack.
        if (states_.size() > 1) states_.pop_back();
    }
    // The one report that all elements wrote into. It is not reset between the reports of a list,
    // so a field missing from a later report keeps the earlier value.
    WebReport Result() const { return current_; }

private:
    std::vector<int> states_{0};
    std::string text_;
    WebReport current_;
};

// The names of the report pages a template report can be saved from.
struct PageName {
    const char* page;
    const char* name;
};
constexpr PageName kPageNames[] = {
    {"RetrievedPropertiesReport", "Single Retrieved Property Status"},
    {"SingleComputerReport", "Single Computer Status"},
    {"SinglePatchelReport", "Single Patchel Status"},
    {"ActionSummaryReport", "Action Summary"},
    {"SingleActionReport", "Action Status"},
    {"RetrievedPropertiesList", "Computer Properties"},
    {"ComputerListReport", "Computer Properties"},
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

// The lists of the Create Report page ("CreateNewReport2", and the issue
// histories of "PatchelHistoryReport"), by their "ReportType".
constexpr PageName kListNames[] = {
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

// Compares whole keys byte for byte; a null result means no entry, which ReportKindName turns into
// "Unknown".
const char* FindName(const PageName* begin, const PageName* end, std::string_view key) {
    for (const PageName* entry = begin; entry != end; ++entry)
        if (key == entry->page) return entry->name;
    return nullptr;
}

}  // namespace

std::string WriteWebReportXML(const WebReport& report) {
    const std::pair<const char*, std::string> fields[] = {
        {"Name", report.name},
        {"Description", report.description},
        {"Type", report.type >= 0 && report.type <= 2 ? kTypeWords[report.type] : ""},
        {"Category", report.category},
        {"Source", report.source},
        {"Data", report.data},
        {"URLParameters", report.urlParameters},
    };
    std::string document = "<?xml version=\"1.0\"?>\r\n<VNTWebReport>";
    for (const auto& [element, value] : fields) {
        document += "\r\n\t<" + std::string(element) + ">" + EscapeElementText(value) + "</" + element + ">";
    }
    document += "\r\n</VNTWebReport>";
    return document;
}

// Exceptions of the handler and the parser reach the caller, and no partly read report is
// returned.
WebReport ParseWebReportXML(std::string_view document) {
    WebReportXMLHandler handler;
    SimpleXMLParserPL parser(handler);
    parser.Parse(ConstData(document));
    return handler.Result();
}

// The type is decided first, so the parameters of external and custom reports are never parsed.
// For a template, "ReportType=sc&oldPage=CreateNewReport2" has no "page", takes "CreateNewReport2"
// from "oldPage", and finds "sc" in the list table as "All Computers".
std::string ReportKindName(const WebReport& report) {
    if (report.type == WebReport::kExternal) return "External Report";
    if (report.type == WebReport::kCustom) return "Custom Report";
    if (report.type != WebReport::kTemplate) return "Unknown";
    std::string page;
    std::string listType;
    try {
        URLParameters parameters;
        parameters.ParseQueryText(report.urlParameters);
        page = parameters.GetValueOrEmpty("page");
        // The store page's own parameters name the page it stores.
        if (page.empty() || page == "SaveReport") page = parameters.GetValueOrEmpty("oldPage");
        listType = parameters.GetValueOrEmpty("ReportType");
    } catch (const std::exception&) {
        // Parameters that cannot be read must not stop an import, as this also runs while a
        // document is being parsed.
        return "Unknown";
    }
    const char* name = nullptr;
    // These two pages show different lists, so their own name says too little and the "ReportType"
    // is looked up instead.
    if (page == "CreateNewReport2" || page == "PatchelHistoryReport")
        name = FindName(std::begin(kListNames), std::end(kListNames), listType);
    else
        name = FindName(std::begin(kPageNames), std::end(kPageNames), page);
    return name != nullptr ? name : "Unknown";
}
