/*
 * Streams a file to a receiver as base64 lines between two newlines, holding one line's bytes at a
 * time; an empty file gives just the two newlines.
 */
#include "AdminTool/Utilities/Base64Lines.h"

#include <cstdio>
#include <memory>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Pipeline/StringReceiver.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

void SendFileAsBase64Lines(DataReceiver& receiver, const FileLocation& file) {
    std::unique_ptr<std::FILE, FileCloser> input(std::fopen(file.GetSystemPath().c_str(), "rb"));
    if (!input) throw ExceptionPL("Error: Unable to open file '" + file.str() + "' for input\n");
    receiver.Receive(ConstData("\n"));
    char chunk[kBase64BytesPerLine];
    while (true) {
        const std::size_t count = std::fread(chunk, 1, sizeof chunk, input.get());
        if (count == 0) break;
        const std::string line = EncodeBase64Line(ConstData(chunk, count), false);
        receiver.Receive(ConstData(line));
        // A short count marks the last piece. A size that is an exact multiple of the chunk ends
        // at the zero count above.
        if (count < sizeof chunk) break;
    }
    receiver.Receive(ConstData("\n"));
}
