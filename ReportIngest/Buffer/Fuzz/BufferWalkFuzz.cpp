// Fuzz target of the buffer walk: any bytes are stored as one file of a
// buffer folder and walked as the filling service walks it (a Results
// Message, or compressed bundles of them nested a few deep, within small
// bounds); each message handed on is read as a Results Message.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <string>

#include "ReportIngest/Buffer/BufferDirectoryScan.h"
#include "ReportIngest/Message/ResultsMessage.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

class ReadingHandler : public ReportMessageHandler {
public:
    void HandleMessage(DataReader& reader) override {
        ++accepted_;
        const ResultsMessage message(reader);
    }
    std::uint32_t GetAcceptedMessageCount() const override { return accepted_; }

private:
    std::uint32_t accepted_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const test_support::TemporaryFolder folder("vnt-fuzz-buffer");
    static const std::string path = folder.Path("buffer/input");
    static const bool made = (folder.Write("buffer/input", ""), true);
    static_cast<void>(made);
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    BufferScanSettings settings;
    settings.directory = folder.Path("buffer");
    settings.maximumCompressedMessageSize = 1 << 20;
    settings.maximumDecompressedFileBytes = 4 << 20;
    settings.maximumMessageSize = 1 << 20;
    settings.badDocuments.directory = [] { return std::string(); };  // keeps no bad document
    settings.badDocuments.keep = [] { return std::uint32_t{0}; };
    ReadingHandler handler;
    try {
        BufferDirectoryScan walk(settings, handler, nullptr);
        walk.ProcessReportFile(path);
    } catch (const std::exception&) {}
    return 0;
}
