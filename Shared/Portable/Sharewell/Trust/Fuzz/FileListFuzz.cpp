// Fuzz target of the site file list reader: any bytes are read as a file
// list message (header fields, then one entry per body line) by a receiver
// that looks at every entry.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Sharewell/MIME/ParseMIMEMessage.h"
#include "Sharewell/Trust/FileList.h"

namespace {

class LookingReceiver : public FileListReceiver {
public:
    void ReceiveEntry(const FileListEntry& entry) override {
        bytes += entry.name.size() + entry.type.size() + entry.url.size() + entry.alternativeURLName.size();
    }
    std::size_t bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LookingReceiver entries;
    FileListMaker maker(entries);
    try {
        ParseMIMEMessageData(ConstData(reinterpret_cast<const char*>(data), size), maker);
    } catch (const std::exception&) {}
    return 0;
}
