// Fuzz target of the site listings: any bytes are read as a many-directory
// listing (nested multipart messages of listings), its version found, and
// the list written out again and read back.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "RootServer/SiteListings/ManyDirList.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "Sharewell/Base/DataInterfaces.h"

namespace {

class TextCollector : public DataReceiver {
public:
    void Begin() override { text.clear(); }
    void Receive(ConstData data) override { text.append(data.begin, data.size()); }
    void End() override {}
    std::string text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData text(reinterpret_cast<const char*>(data), size);
    try {
        static_cast<void>(ManyVersionKey(GetListingVersion(text)));
    } catch (const std::exception&) {}
    try {
        ManyDirList list;
        if (!list.Parse(text)) return 0;
        static_cast<void>(ManyVersionCRC(list.GetManyVersion()));
        TextCollector written;
        written.Begin();
        list.Write(written);
        written.End();
        ManyDirList again;
        static_cast<void>(again.Parse(ConstData(written.text)));
    } catch (const std::exception&) {}
    return 0;
}
