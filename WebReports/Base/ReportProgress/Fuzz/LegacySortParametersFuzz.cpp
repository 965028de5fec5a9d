// Fuzz target of the rewriting of old sort parameters in stored and site
// reports' query texts: any bytes are a query text. The rewriting ends (a
// run past the campaign's time limit is a failure); a text without an old
// group ("SortOrder=" and a digit) comes back byte for byte; a rewritten
// text holds no old group's direction any more, so rewriting it again
// changes nothing.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/URLParameters.h"

namespace {

bool HoldsOldGroupMarker(std::string_view text) {
    for (std::size_t at = text.find("SortOrder="); at != std::string_view::npos; at = text.find("SortOrder=", at + 1)) {
        const std::size_t next = at + 10;
        if (next < text.size() && text[next] >= '0' && text[next] <= '9') return true;
    }
    return false;
}

// A parameter named like an old group's direction with a value that starts
// with a digit.
bool HoldsOldGroupDirection(const std::string& text) {
    URLParameters parameters;
    parameters.ParseQueryText(text);
    for (const auto& [name, parameter] : parameters.GetAll()) {
        if (name.size() < 9 || name.compare(name.size() - 9, 9, "SortOrder") != 0) continue;
        for (const std::string& value : parameter.GetValues())
            if (!value.empty() && value[0] >= '0' && value[0] <= '9') return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view query(reinterpret_cast<const char*>(data), size);
    std::string converted;
    try {
        converted = ConvertLegacySortParameters(query);
    } catch (const std::exception&) {
        return 0;  // a text of too many pairs
    }
    if (!HoldsOldGroupMarker(query) && converted != query) __builtin_trap();
    if (converted == query) return 0;
    if (HoldsOldGroupDirection(converted)) __builtin_trap();  // every group rewritten
    if (ConvertLegacySortParameters(converted) != converted) __builtin_trap();
    return 0;
}
