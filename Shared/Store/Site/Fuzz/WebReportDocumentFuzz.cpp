// Fuzz target of the web-report documents sites carry ("*.vntwrpt" files):
// any bytes are read as the site store reads such a file. Every report read
// has a category and one of the three types; written again as a document
// of one report it reads back as one report with the same values.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/XMLWriter.h"
#include "Store/Site/WebReport.h"

namespace {

bool SameFields(const WebReport& a, const WebReport& b) {
    return a.name == b.name && a.description == b.description && a.type == b.type && a.category == b.category &&
           a.source == b.source && a.data == b.data && a.urlParameters == b.urlParameters;
}

constexpr const char* kTypeWords[] = {"TemplateReport", "ExternalReport", "CustomReport"};

// The text as CDATA sections, which the program's reader takes as they are
// (carriage returns too, which it would leave as references in escaped
// text), each "]]>" split between two sections.
void WriteCDATAPieces(XMLWriter& writer, const std::string& text) {
    std::size_t start = 0;
    for (std::size_t end = text.find("]]>"); end != std::string::npos; end = text.find("]]>", start)) {
        writer.WriteCDATA(ConstData(text.substr(start, end + 2 - start)));
        start = end + 2;
    }
    writer.WriteCDATA(ConstData(text.substr(start)));
}

std::string WriteDocument(const WebReport& report) {
    std::string text;
    StringReceiver receiver(text);
    XMLWriter writer(receiver, 0);
    writer.WriteDeclaration(true);
    writer.StartElement(ConstData("VNTWebReport"));
    const std::pair<const char*, std::string> fields[] = {
        {"Name", report.name},
        {"Description", report.description},
        {"Type", kTypeWords[report.type]},
        {"Category", report.category},
        {"Source", report.source},
        {"Data", report.data},
        {"URLParameters", report.urlParameters},
    };
    for (const auto& [element, value] : fields) {
        writer.StartElement(ConstData(element));
        WriteCDATAPieces(writer, value);
        writer.EndElement();
    }
    writer.Finish();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<WebReport> reports;
    try {
        reports = ParseWebReportDocument(ConstData(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    for (const WebReport& report : reports) {
        if (report.category.empty()) __builtin_trap();
        if (report.type != WebReport::kTemplate && report.type != WebReport::kExternal &&
            report.type != WebReport::kCustom)
            __builtin_trap();
        std::vector<WebReport> again;
        try {
            again = ParseWebReportDocument(ConstData(WriteDocument(report)));
        } catch (const std::exception&) {
            __builtin_trap();  // a document the program wrote must read
        }
        if (again.size() != 1 || !SameFields(again[0], report)) __builtin_trap();
    }
    return 0;
}
