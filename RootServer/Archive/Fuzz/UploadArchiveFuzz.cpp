// Fuzz target of the archives agents upload and the root server unpacks:
// the first byte chooses whether the rest is a whole archive file or its
// record stream, which the target stores in a compressed file with a right
// checksum (so that the records themselves are what the fuzzer varies). The
// archive is unpacked, within a payload limit, into an empty folder; nothing
// may appear outside that folder, and no link anywhere.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "RootServer/Archive/ExtractArchive.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kPayloadLimit = 1 << 20;

void WriteArchive(const std::string& path, std::string_view bytes, bool wrap) {
    if (!wrap) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;
    }
    CompressedFileWriter writer(FileLocation(path), CompressedFileWriter::Mode::Stored);
    writer.Receive(ConstData(bytes));
    writer.End();
    writer.Close();
}

// Everything below the root but the archive lies inside the destination,
// and nothing is a link.
void CheckAndEmpty(const test_support::TemporaryFolder& root, const std::string& archive,
                   const std::string& destination) {
    for (auto it = fs::recursive_directory_iterator(root.Path()); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        if (it->is_symlink()) __builtin_trap();
        if (path == archive || path == destination) continue;
        if (destination.size() < path.size() && path.compare(0, destination.size() + 1, destination + "/") == 0)
            continue;
        if (destination.compare(0, path.size() + 1, path + "/") == 0) continue;  // a folder above it
        __builtin_trap();
    }
    for (const auto& entry : fs::directory_iterator(destination)) fs::remove_all(entry.path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const test_support::TemporaryFolder root("upload-archive-fuzz");
    static const std::string archive = root.Path("a/archive");
    static const std::string destination = root.Path("a/b/c/out");
    static const bool made = fs::create_directories(destination);
    static_cast<void>(made);
    FuzzInput input(data, size);
    const bool wrap = input.TakeBool();
    try {
        WriteArchive(archive, input.TakeRest(), wrap);
        ExtractArchive(FileLocation(archive), FileLocation(destination), true, kPayloadLimit);
    } catch (const std::exception&) {}
    CheckAndEmpty(root, archive, destination);
    return 0;
}
