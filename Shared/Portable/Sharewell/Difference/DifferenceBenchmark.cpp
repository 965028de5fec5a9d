// Difference throughput and size on 4 MB file pairs with 1 % and 10 % of
// the bytes changed, beside xdelta3 on the same pairs in the same run
// (when it is installed). Throughput counts the new file's bytes.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "Sharewell/Difference/DifferenceWriter.h"
#include "Sharewell/Difference/MakeDifference.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

extern char** environ;

namespace {

constexpr std::size_t kFileSize = 4u << 20;

// One folder for the whole run, removed when the program ends.
std::string Folder() {
    static const test_support::TemporaryFolder folder("differencebench");
    return folder.Path();
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The old file and a new file with `percent` of its bytes changed in runs
// of 32 (replaced, inserted or deleted, one kind after the other).
void MakePair(int percent) {
    const std::string folder = Folder();
    const std::string oldPath = folder + "/old" + std::to_string(percent);
    if (std::filesystem::exists(oldPath)) return;
    std::mt19937 random(99);
    std::string old(kFileSize, '\0');
    for (char& c : old) c = static_cast<char>(random() & 0xFF);
    std::string changed = old;
    const std::size_t runs = kFileSize * static_cast<std::size_t>(percent) / 100 / 32;
    for (std::size_t run = 0; run < runs; ++run) {
        const std::size_t at = random() % (changed.size() - 64);
        std::string fresh(32, '\0');
        for (char& c : fresh) c = static_cast<char>(random() & 0xFF);
        switch (run % 3) {
            case 0: changed.replace(at, 32, fresh); break;
            case 1: changed.insert(at, fresh); break;
            default: changed.erase(at, 32); break;
        }
    }
    Write(oldPath, old);
    Write(folder + "/new" + std::to_string(percent), changed);
}

class CountingSink : public DataReceiver {
public:
    void Receive(ConstData data) override { bytes += data.size(); }
    std::uint64_t bytes = 0;
};

void OurEngine(benchmark::State& state) {
    const int percent = static_cast<int>(state.range(0));
    MakePair(percent);
    const std::string folder = Folder();
    std::uint64_t size = 0;
    std::uint64_t newSize = 0;
    for (auto _ : state) {
        FileReader newFile(FileLocation(folder + "/new" + std::to_string(percent)));
        FileReader oldFile(FileLocation(folder + "/old" + std::to_string(percent)));
        CountingSink sink;
        DifferenceWriter writer(sink);
        MakeDifference(newFile, oldFile, writer);
        size = sink.bytes;
        newSize = newFile.GetSize();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * newSize));
    state.counters["difference_bytes"] = static_cast<double>(size);
}

bool HaveXdelta() { return access("/usr/bin/xdelta3", X_OK) == 0; }

void Xdelta3(benchmark::State& state) {
    if (!HaveXdelta()) {
        state.SkipWithError("xdelta3 is not installed (apt install xdelta3)");
        return;
    }
    const int percent = static_cast<int>(state.range(0));
    MakePair(percent);
    const std::string folder = Folder();
    const std::string oldPath = folder + "/old" + std::to_string(percent);
    const std::string newPath = folder + "/new" + std::to_string(percent);
    const std::string outPath = folder + "/xdelta" + std::to_string(percent);
    for (auto _ : state) {
        // -e encode, -f overwrite, -S none: no secondary compression, like
        // our format, so the sizes compare the matching alone.
        const char* arguments[] = {"xdelta3",       "-e",   "-f", "-S", "none", "-s", oldPath.c_str(), newPath.c_str(),
                                   outPath.c_str(), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, "/usr/bin/xdelta3", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0) {
            state.SkipWithError("xdelta3 could not be started");
            return;
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(newPath)));
    state.counters["difference_bytes"] = static_cast<double>(std::filesystem::file_size(outPath));
}

}  // namespace

BENCHMARK(OurEngine)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Xdelta3)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
