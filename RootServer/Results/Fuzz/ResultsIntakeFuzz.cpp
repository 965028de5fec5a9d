// Fuzz target of the report intake with bundle splitting on: the first byte
// chooses whether the rest is a posted body as it came or the records of a
// bundle, which the target stores in a compressed file with a right checksum
// (so that the records and their lengths are what the fuzzer varies). The
// post is stored into an empty buffer directory of the target's own
// installation root, within a small decompression limit; afterwards no "_"
// file is left and every file has a report file's name.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "RootServer/Results/BufferDirCounter.h"
#include "RootServer/Results/BufferFileNames.h"
#include "RootServer/Results/PostResultsSettings.h"
#include "RootServer/Results/ResultsBuffer.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Threads/CriticalSection.h"

namespace fs = std::filesystem;

namespace {

// The posted body, handed out in pieces as the HTTP server hands it.
class FuzzPostClient : public ClientWriter {
public:
    explicit FuzzPostClient(std::string body) : body_(std::move(body)) {}
    bool Write(const void*, std::size_t) override { return true; }
    bool Read(void* buffer, std::size_t length, std::size_t& bytesRead) override {
        bytesRead = std::min({length, std::size_t{4096}, body_.size() - offset_});
        std::memcpy(buffer, body_.data() + offset_, bytesRead);
        offset_ += bytesRead;
        return true;
    }

private:
    std::string body_;
    std::size_t offset_ = 0;
};

// The target's files go to memory where the machine has it (/dev/shm): a
// buffer directory there is not flushed, which would otherwise take most of
// each run's time. Returns the folder prefix.
const char* InMemoryWhereAvailable(const char* prefix) {
    std::error_code ignored;
    if (fs::is_directory("/dev/shm", ignored)) ::setenv("TMPDIR", "/dev/shm", 1);
    return prefix;
}

struct IntakeBench {
    IntakeBench() {
        ::setenv("VNT_INSTALL_ROOT", root.Path().c_str(), 1);
        buffer = root.Path("buffer");
        WriteConfigurationString(1, "Veroridira Dezovu", "ReportIngest", "BufferDir", ConstData(buffer));
        WriteConfigurationNumber(1, "Veroridira Dezovu", "PostResults", "SkipDecompressionFlag", 0);
        WriteConfigurationNumber(1, "Veroridira Dezovu", "PostResults", "MaxCompressedSize", 1 << 20);
        settings = std::make_unique<PostResultsSettings>();
        results = std::make_unique<ResultsBuffer>(*settings, counter);
        results->InitializeFileNumber(lock);
    }

    test_support::TemporaryFolder root{InMemoryWhereAvailable("results-intake-fuzz")};
    std::string buffer;
    std::unique_ptr<PostResultsSettings> settings;
    BufferDirCounter counter;
    std::unique_ptr<ResultsBuffer> results;
    CriticalSection lock;
};

std::string Wrapped(std::string_view records) {
    const std::string path = fs::temp_directory_path() / ("results-intake-fuzz-" + std::to_string(::getpid()));
    {
        CompressedFileWriter writer(FileLocation(path), CompressedFileWriter::Mode::Stored);
        writer.Receive(ConstData(records));
        writer.End();
        writer.Close();
    }
    std::string bytes = test_support::ReadWholeFile(path);
    fs::remove(path);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static IntakeBench bench;
    FuzzInput input(data, size);
    const bool wrap = input.TakeBool();
    const std::string body = wrap ? Wrapped(input.TakeRest()) : std::string(input.TakeRest());
    if (body.empty()) return 0;
    FuzzPostClient client(body);
    bench.results->HandlePostResults(client, bench.lock, "POST", static_cast<std::uint32_t>(body.size()),
                                     [](std::string_view, std::string_view) {});
    for (const auto& entry : fs::directory_iterator(bench.buffer)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != 16 || ParseHexPrefix(name) == 0 || !entry.is_regular_file()) __builtin_trap();
        fs::remove(entry.path());
    }
    return 0;
}
