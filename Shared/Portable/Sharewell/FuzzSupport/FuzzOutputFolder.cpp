/*
 * Sets up a scratch tree for a fuzz target and compares it after a run with what may be there.
 * AddReadOnlyFile records the content it writes, and CheckAndClear holds the whole tree against
 * these records.
 */
#include "Sharewell/FuzzSupport/FuzzOutputFolder.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

FuzzOutputFolder::FuzzOutputFolder(const std::string& prefix)
    : root_(prefix), base_(root_.Path("a/b/c")), input_(base_ + "/input"), output_(base_ + "/out") {
    fs::create_directories(output_);
    WriteInput({});
}

void FuzzOutputFolder::WriteInput(std::string_view bytes) const {
    std::ofstream file(input_, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void FuzzOutputFolder::AddReadOnlyFile(const std::string& relative, const std::string& content) {
    readOnly_[root_.Write("a/b/c/" + relative, content)] = content;
}

void FuzzOutputFolder::CheckAndClear() const {
    std::set<fs::path> expected{root_.Path("a"), root_.Path("a/b"), base_, input_, output_};
    for (const auto& [path, content] : readOnly_) {
        // Allows the folders between a read-only file and the base: for "x/y.txt" it adds "x",
        // then stops at the base, whose path is not longer than itself.
        for (fs::path folder = fs::path(path).parent_path(); folder.string().size() > base_.size();
             folder = folder.parent_path())
            expected.insert(folder);
        expected.insert(path);
        if (test_support::ReadWholeFile(path) != content) __builtin_trap();
    }
    for (auto it = fs::recursive_directory_iterator(root_.Path()); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        if (expected.count(path)) continue;
        // is_regular_file follows links, so a link to a plain file has to be ruled out separately.
        if (path.parent_path() == fs::path(output_) && it->is_regular_file() && !it->is_symlink()) continue;
        __builtin_trap();
    }
    for (const auto& entry : fs::directory_iterator(output_)) fs::remove_all(entry.path());
}
