// Fuzz target of the request head reader: the bytes arrive in pieces (sizes
// the input's first byte chooses), the head's end is looked for as they
// grow, and a head found is parsed and its headers looked up, with the
// server's limits and with small ones.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/HTTP/Server/HTTPRequest.h"
#include "Sharewell/HTTP/Server/RequestPath.h"

namespace {

// A joined path must stay below the root: no "." or ".." segment, no NUL.
void CheckUnderRoot(std::string_view full) {
    constexpr std::string_view kRoot = "/srv/root/";
    if (!full.starts_with(kRoot) || full.find('\0') != std::string_view::npos) __builtin_trap();
    std::string_view rest = full.substr(kRoot.size());
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (segment == "." || segment == "..") __builtin_trap();
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
}

void ReadHead(std::string_view bytes, std::size_t piece, const RequestLimits& limits) {
    std::string received;
    std::size_t scanFrom = 0;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        received.append(bytes.substr(at, piece));
        const RequestHeadScan scan = FindRequestHeadEnd(received, scanFrom, limits);
        if (scan.errorStatus != 0) return;
        if (scan.headLength == 0) continue;
        HTTPRequest request;
        const char* reason = nullptr;
        if (ParseRequestHead(std::string_view(received).substr(0, scan.headLength), limits, request, &reason) != 0)
            return;
        for (const char* name : {"Host", "Content-Length", "Cookie", "content-type", "Connection", ""})
            static_cast<void>(request.FindHeader(name));
        // The target as the server maps it to a file under its root.
        std::string path;
        std::string full;
        if (DecodeRequestPath(request.target, path) && JoinUnderRoot("/srv/root", path, full)) CheckUnderRoot(full);
        static_cast<void>(RequestURLPath(request.target));
        std::size_t lengths = 0;
        for (std::size_t i = 0; i < request.GetHeaderCount(); ++i)
            lengths += request.GetHeaderName(i).size() + request.GetHeaderValue(i).size();
        static_cast<void>(lengths + request.WantsKeepAlive() + std::string_view(request.MethodName()).size());
        return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::size_t piece = input.TakeBelow(64) + 1;
    const std::string_view bytes = input.TakeRest();
    ReadHead(bytes, bytes.size() + 1, RequestLimits{});
    ReadHead(bytes, piece, RequestLimits{64, 256, 4, 1000});
    return 0;
}
