// Fuzz target of the response head reader of the HTTP client: the bytes
// arrive in pieces of a size the input chooses, with small challenge
// buffers, until the head is complete.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Windows/GetPost/ResponseHeaderParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::size_t piece = input.TakeBelow(32) + 1;
    const std::string_view bytes = input.TakeRest();
    ResponseHeaderParser parser(16, 1);
    for (std::size_t at = 0; at < bytes.size() && !parser.IsComplete(); at += piece) {
        const std::string_view part = bytes.substr(at, piece);
        if (parser.Feed(part.data(), part.size()) > part.size()) __builtin_trap();
    }
    static_cast<void>(parser.GetStatus());
    static_cast<void>(parser.GetContentLength());
    static_cast<void>(parser.GetHead().size() + parser.GetHeadAsSent().size());
    if (parser.GetServerChallenge().size() > 15 || !parser.GetProxyChallenge().empty()) __builtin_trap();
    return 0;
}
