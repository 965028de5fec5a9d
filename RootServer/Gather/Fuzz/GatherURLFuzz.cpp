// Fuzz target of the gather request URLs the root server reads: any text is
// taken apart as a site URL in each of its forms (merged, distributed-server,
// operator, custom, master action site), and a distributed-server URL made
// from a merged one must read back as one, naming the same server.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "RootServer/Gather/SiteURLForms.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"

namespace {

// Runs one reading; the readings refuse a URL by exception.
template <typename Reading>
void ReadQuietly(Reading reading) {
    try {
        reading();
    } catch (const std::exception&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint32_t serverID = input.TakeByte() + 1u;
    const std::uint32_t version = input.TakeByte();
    const std::string url(input.TakeRest());
    ReadQuietly([&] { static_cast<void>(IsHASiteTag(GetSiteTag(url))); });
    ReadQuietly([&] { static_cast<void>(IsOrdinarySiteURL(url) + IsMasterActionSiteURL(url) + IsCustomSiteURL(url)); });
    ReadQuietly([&] { static_cast<void>(GetServerIDFromHASiteURL(url)); });
    ReadQuietly([&] { static_cast<void>(MakeRealSiteURLFromHASiteURL(url).size()); });
    ReadQuietly([&] { static_cast<void>(GetRealSiteTagWithVersion(url, version).size()); });
    ReadQuietly([&] { static_cast<void>(MakeLocalHAGatherURL(url, version % 2 == 0).size()); });
    ReadQuietly([&] { static_cast<void>(GetOperatorNumber(url) + SplitOperatorSiteURL(url).actionSiteURL.size()); });
    ReadQuietly([&] { static_cast<void>(GetMasterActionSiteURL(url).size()); });
    ReadQuietly([&] { static_cast<void>(GetCustomSiteTag(url).size()); });
    ReadQuietly([&] {
        if (!IsMergedSiteURL(url) || IsHASiteURL(url)) return;
        const std::string copy = GetHASiteURL(url, serverID);
        if (!IsHASiteURL(copy) || GetServerIDFromHASiteURL(copy) != serverID) __builtin_trap();
        static_cast<void>(MakeRealSiteURLFromHASiteURL(copy).size());
    });
    return 0;
}
