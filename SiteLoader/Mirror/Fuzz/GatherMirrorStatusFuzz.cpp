// Fuzz target of the gather mirror's answers as the site loader reads them:
// any text is read as an "x-vnt-gather-mirror-status" value, and as a gather
// URL that is escaped into a query value and cut to its leaf name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "SiteLoader/Mirror/GatherMirrorClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const GatherMirrorStatus status = ParseGatherMirrorStatus(text);
    static_cast<void>(status.state + status.version);
    const std::string escaped = EscapeGatherURL(text);
    // The escaped form is one query value: nothing in it may end the value
    // or start another.
    if (escaped.find_first_of("&#= \r\n") != std::string::npos) __builtin_trap();
    const std::string leaf = URLLeafName(std::string(text));
    if (leaf.size() > size || leaf.find('/') != std::string::npos) __builtin_trap();
    static_cast<void>(MakeMirrorPrefixPath(status.version).size());
    return 0;
}
