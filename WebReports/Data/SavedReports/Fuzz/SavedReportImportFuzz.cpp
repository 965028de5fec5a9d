// Fuzz target of the saved-report import: any bytes are read as an uploaded
// report XML document; a report read from it is written and read again
// (which fills in a missing category), and from then on writing and reading
// must give the same report.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "WebReports/Data/SavedReports/WebReport.h"

namespace {

bool SameFields(const WebReport& a, const WebReport& b) {
    return a.name == b.name && a.description == b.description && a.type == b.type && a.category == b.category &&
           a.source == b.source && a.data == b.data && a.urlParameters == b.urlParameters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WebReport report;
    try {
        report = ParseWebReportXML(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    WebReport again;
    WebReport third;
    try {
        again = ParseWebReportXML(WriteWebReportXML(report));
        third = ParseWebReportXML(WriteWebReportXML(again));
    } catch (const std::exception&) {
        __builtin_trap();  // our own documents must read
    }
    if (!SameFields(again, third)) __builtin_trap();
    return 0;
}
