// Writing and unpacking an archive of a few files, the way a site archive or
// an agent's upload is handled.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RootServer/Archive/ArchiveWriter.h"
#include "RootServer/Archive/ExtractArchive.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

struct Workspace {
    Workspace() {
        fs::create_directories(root / "src");
        for (int i = 0; i < 8; ++i) {
            std::string content(256 * 1024, '\0');
            for (std::size_t j = 0; j < content.size(); ++j) {
                content[j] = static_cast<char>((j * 7 + static_cast<std::size_t>(i)) % 251);
            }
            std::ofstream(root / "src" / ("file" + std::to_string(i)), std::ios::binary) << content;
        }
    }
    void WriteArchive() const {
        FileWritingPath target(FileLocation((root / "a.arc").string()));
        ArchiveWriter writer(target);
        for (int i = 0; i < 8; ++i) {
            const std::string name = "file" + std::to_string(i);
            writer.AddEntry(FileLocation((root / "src" / name).string()), name.c_str(), Instant(0));
        }
        writer.Finish();
    }
    test_support::TemporaryFolder folder{"archivebench"};
    fs::path root = folder.Path();
};

void BM_WriteArchive(benchmark::State& state) {
    const Workspace workspace;
    for (auto _ : state) {
        workspace.WriteArchive();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 8 * 256 * 1024);
}
BENCHMARK(BM_WriteArchive)->Unit(benchmark::kMillisecond);

void BM_ExtractArchive(benchmark::State& state) {
    const Workspace workspace;
    workspace.WriteArchive();
    fs::create_directories(workspace.root / "out");
    for (auto _ : state) {
        ExtractArchive(FileLocation((workspace.root / "a.arc").string()),
                       FileLocation((workspace.root / "out").string()), true, 20971520);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 8 * 256 * 1024);
}
BENCHMARK(BM_ExtractArchive)->Unit(benchmark::kMillisecond);

}  // namespace
