// Fuzz target of what the gather plug-ins read of a request: any bytes are
// a request head, parsed as the server parses one and handed to the plug-in
// as its request, of which the gather-mirror headers, the command, the site
// name and the query are read. Each header of the record is the first one
// of its dash form, else of its underscore form, else empty; the command is
// one of the four.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "RootServer/Server/GatherPlugIns.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/HTTP/Server/HTTPRequest.h"
#include "Sharewell/Log/StatusUpdater.h"

namespace {

class QuietStatus : public StatusUpdater {
public:
    void LogMessage(std::string_view) override {}
    void SetStatus(std::string_view) override {}
};

// The first header of the name in request order (ASCII case ignored).
std::string FirstHeader(const HTTPRequest& request, std::string_view name, bool& found) {
    for (std::size_t i = 0; i < request.GetHeaderCount(); ++i) {
        if (EqualsIgnoringCase(ConstData(request.GetHeaderName(i)), ConstData(name))) {
            found = true;
            return std::string(request.GetHeaderValue(i));
        }
    }
    found = false;
    return {};
}

std::string EitherForm(const HTTPRequest& request, std::string dashName) {
    bool found = false;
    std::string value = FirstHeader(request, dashName, found);
    if (found) return value;
    for (char& c : dashName)
        if (c == '-') c = '_';
    return FirstHeader(request, dashName, found);
}

void CheckRecord(const HTTPRequest& request, const GatherHeaderRecord& record) {
    bool found = false;
    if (record.siteVersion != EitherForm(request, "x-vantrel-client-site-version") ||
        record.valid != EitherForm(request, "x-vantrel-client-valid") ||
        record.directory != EitherForm(request, "x-vantrel-directory") ||
        record.lastServerDate != EitherForm(request, "x-vantrel-last-server-date") ||
        record.userAgent != FirstHeader(request, "User-Agent", found))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RequestLimits limits;
    std::size_t scanFrom = 0;
    const RequestHeadScan scan = FindRequestHeadEnd(bytes, scanFrom, limits);
    if (scan.errorStatus != 0 || scan.headLength == 0) return 0;
    HTTPRequest request;
    if (ParseRequestHead(bytes.substr(0, scan.headLength), limits, request) != 0) return 0;
    QuietStatus status;
    const std::string url(request.target);
    HTTPPlugInInterface plugIn(request, url, 0x7F000001, status, 0, 0);
    CheckRecord(request, ReadGatherHeaderRecord(plugIn));
    const std::string command = GatherMirrorCommand(url);
    if (command != "-vntgather" && command != "-version" && command != "-rootversion" && command != "-siteversion")
        __builtin_trap();
    static_cast<void>(GatherSiteName(url));
    const std::string query = GatherQueryText(url);
    if (query.size() > url.size()) __builtin_trap();
    return 0;
}
