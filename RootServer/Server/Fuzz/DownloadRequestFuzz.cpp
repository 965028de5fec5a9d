// Fuzz target of what a download request names: the first byte chooses a
// file path below the download tree (as the server joins it with the
// request's path) or a Range header against a file whose size the next
// bytes give. A path read as a download names no place outside its folder
// and no inbox file outside the inbox; a range read as partial lies inside
// the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RootServer/RelaySettings/RelaySettings.h"
#include "RootServer/Server/DownloadRelay.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/FuzzSupport/FuzzOutputFolder.h"
#include "Sharewell/HTTP/Server/ByteRange.h"

namespace {

void ReadPath(const std::string& location, std::string_view remainder) {
    const DownloadPath path = ParseDownloadPath(location + "/" + std::string(remainder), false, {});
    // Whatever is served must stay in its folder: digits, "_" and the fixed
    // folder names only.
    if (path.dlPath.find_first_not_of("0123456789_\\dlvnmirowas") != std::string::npos) __builtin_trap();
    if (path.suffix.find_first_not_of("0123456789_") != std::string::npos) __builtin_trap();
}

void ReadRange(FuzzInput& input) {
    std::uint64_t size = 0;
    for (int i = 0; i < 8; ++i) size = size << 8 | input.TakeByte();
    const std::string header(input.TakeRest());
    const ByteRange range = ParseByteRange(header.c_str(), size);
    if (range.kind != ByteRange::kPartial) return;
    if (range.length == 0 || range.first >= size || range.length > size - range.first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The settings come from an installation root of the target's own.
    static const FuzzOutputFolder folder("download-fuzz");
    static const std::string location = [] {
        ::setenv("VNT_INSTALL_ROOT", folder.BesidePath("root").c_str(), 1);
        return GetDownloadContentLocation();
    }();
    FuzzInput input(data, size);
    if (input.TakeBool()) {
        ReadRange(input);
    } else {
        ReadPath(location, input.TakeRest());
    }
    return 0;
}
