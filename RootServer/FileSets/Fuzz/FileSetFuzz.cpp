// Fuzz target of the file set readers: any bytes are unpacked as a full
// site into an empty folder, or applied as a diff site to an old folder of
// two files. Whatever the members are named, nothing may be written
// anywhere but into the output folder, and only plain files there: the
// folders around it are checked after each run (they are nested, so that a
// name climbing out by "../" lands in one of them), and the old folder's
// files must be unchanged.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "RootServer/FileSets/ApplyFileSets.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

namespace fs = std::filesystem;

const std::string kOldFirst = "first file of the old version\n";
const std::string kOldSecond = "second\nfile\n";

struct Scratch {
    test_support::TemporaryFolder root{"vnt-fuzz-fileset"};
    std::string input = root.Path("a/b/c/input");
    std::string old = root.Path("a/b/c/old");
    std::string out = root.Path("a/b/c/out");

    Scratch() {
        root.Write("a/b/c/old/first.txt", kOldFirst);
        root.Write("a/b/c/old/second.bin", kOldSecond);
        fs::create_directories(out);
    }
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

// Everything below the root that is neither the input, the old folder's two
// files nor a plain file directly in the output folder stops the run.
void CheckNothingEscaped(const Scratch& scratch) {
    const std::set<fs::path> expected{fs::path(scratch.root.Path("a")),
                                      fs::path(scratch.root.Path("a/b")),
                                      fs::path(scratch.root.Path("a/b/c")),
                                      fs::path(scratch.input),
                                      fs::path(scratch.old),
                                      fs::path(scratch.old + "/first.txt"),
                                      fs::path(scratch.old + "/second.bin"),
                                      fs::path(scratch.out)};
    for (auto it = fs::recursive_directory_iterator(scratch.root.Path()); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& path = it->path();
        if (expected.count(path)) continue;
        if (path.parent_path() == fs::path(scratch.out) && it->is_regular_file() && !it->is_symlink()) continue;
        __builtin_trap();
    }
    if (test_support::ReadWholeFile(scratch.old + "/first.txt") != kOldFirst ||
        test_support::ReadWholeFile(scratch.old + "/second.bin") != kOldSecond)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scratch& scratch = TheScratch();
    FuzzInput input(data, size);
    const bool diff = input.TakeBool();
    const std::string_view bytes = input.TakeRest();
    {
        std::ofstream file(scratch.input, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    try {
        if (diff) {
            const STDFileList list;
            ApplyDiffSite(scratch.input, scratch.old, scratch.out, list);
        } else {
            UnpackFileSet(scratch.input, scratch.out, ReplacementFile::Flush::Deferred);
        }
    } catch (const std::exception&) {}
    CheckNothingEscaped(scratch);
    for (const auto& entry : fs::directory_iterator(scratch.out)) fs::remove_all(entry.path());
    return 0;
}
