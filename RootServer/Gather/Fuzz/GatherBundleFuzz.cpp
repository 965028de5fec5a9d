// Fuzz target of the bundles a root server gathers from upstream: any bytes
// are verified as a bundle and, when they pass, unpacked into an empty
// folder. Whatever the members are named, nothing may be written anywhere
// but into that folder, and only plain files there (FuzzOutputFolder).

#include <cstddef>
#include <cstdint>
#include <exception>

#include "RootServer/Gather/SiteGatherJob.h"
#include "Sharewell/FuzzSupport/FuzzOutputFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzOutputFolder folder("vnt-fuzz-bundle");
    folder.WriteInput(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        VerifyBundle(folder.InputPath());
        UnpackBundle(folder.InputPath(), folder.OutputPath());
    } catch (const std::exception&) {}
    folder.CheckAndClear();
    return 0;
}
