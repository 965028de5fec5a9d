// Fuzz target of the URL readers: a text split into its parts (every getter
// asked, its refusals caught), its path walked both ways, and a reference
// resolved against a base, both taken from the input.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/URL/URLPath.h"
#include "Sharewell/URL/URLResolution.h"

namespace {

template <typename Get>
void Ask(Get get) {
    try {
        static_cast<void>(get().size());
    } catch (const std::exception&) {}
}

void Split(const std::string& text) {
    const URLInfo url{ConstData(text)};
    // Each part only where the text has it (a getter refuses a missing
    // part by exception), then the port once whatever it holds.
    if (url.HasScheme()) Ask([&] { return url.GetScheme(); });
    if (url.HasAuthority()) Ask([&] { return url.GetAuthority(); });
    if (url.HasUserInfo()) Ask([&] { return url.GetUserInfo(); });
    if (url.HasHost()) Ask([&] { return url.GetHost(); });
    if (url.HasPort()) Ask([&] { return url.GetPortText(); });
    Ask([&] { return std::to_string(url.GetPort()); });
    if (url.HasPath()) Ask([&] { return url.GetPath(); });
    if (url.HasQuery()) Ask([&] { return url.GetQuery(); });
    if (url.HasFragment()) Ask([&] { return url.GetFragment(); });
    Ask([&] { return url.GetTextWithoutFragment(); });
    std::size_t segments = 0;
    for (URLPathIterator path(url); !path.AtEnd() && segments < 10000; path.Next(), ++segments)
        static_cast<void>(path.GetPathSegment().GetParameters().size());
    segments = 0;
    for (auto path = URLPathIterator::URLPathIteratorAtLast(url); !path.AtEnd() && segments < 10000;
         path.Previous(), ++segments)
        static_cast<void>(path.GetSegment().size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::string reference(input.TakeField());
    const std::string base(input.TakeRest());
    Split(reference);
    Split(base);
    try {
        Split(ResolveURL(ConstData(reference), ConstData(base)));
        static_cast<void>(ResolveEscapedPath(ConstData(base), ConstData(reference)));
    } catch (const std::exception&) {}
    return 0;
}
