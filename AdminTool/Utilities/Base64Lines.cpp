#include "AdminTool/Utilities/Base64Lines.h"

#include <cstdio>
#include <memory>

#include <openssl/evp.h>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Pipeline/StringReceiver.h"

namespace {

constexpr std::size_t kBytesPerLine = 48;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string EncodeBase64Line(ConstData bytes, bool withCR) {
    std::string line(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(line.data()), bytes.bytes(), static_cast<int>(bytes.size()));
    line.resize(static_cast<std::size_t>(length));
    while (!line.empty() && line.back() == '=') line.pop_back();
    if (withCR) line += '\r';
    line += '\n';
    return line;
}

void SendFileAsBase64Lines(DataReceiver& receiver, const FileLocation& file) {
    std::unique_ptr<std::FILE, FileCloser> input(std::fopen(file.GetSystemPath().c_str(), "rb"));
    if (!input) throw ExceptionPL("Error: Unable to open file '" + file.str() + "' for input\n");
    receiver.Receive(ConstData("\n"));
    char chunk[kBytesPerLine];
    while (true) {
        const std::size_t count = std::fread(chunk, 1, sizeof chunk, input.get());
        if (count == 0) break;
        const std::string line = EncodeBase64Line(ConstData(chunk, count), false);
        receiver.Receive(ConstData(line));
        if (count < sizeof chunk) break;
    }
    receiver.Receive(ConstData("\n"));
}

void AppendFileAsBase64Lines(std::string& text, const FileLocation& file) {
    // Receive appends; Begin, which would empty the text, is never called.
    StringReceiver receiver(text);
    SendFileAsBase64Lines(receiver, file);
}
