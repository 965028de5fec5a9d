#include "Sharewell/TestSupport/BuildPath.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>

namespace test_support {

namespace {

std::string FindBuildFolder() {
    if (const char* fromCTest = std::getenv("VNT_TEST_BINARY_DIR"); fromCTest && *fromCTest) return fromCTest;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    for (; !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
        if (std::filesystem::exists(folder / "CMakeCache.txt", error)) return folder.string();
    }
    throw std::runtime_error("the build folder is not above the test program; set VNT_TEST_BINARY_DIR");
}

}  // namespace

const std::string& BuildFolder() {
    static const std::string folder = FindBuildFolder();
    return folder;
}

const char* BuildPath(const char* relativePath) {
    static std::mutex mutex;
    static std::set<std::string> paths;  // nodes never move: the pointers stay valid
    const std::string path = BuildFolder() + "/" + relativePath;
    std::lock_guard<std::mutex> lock(mutex);
    return paths.insert(path).first->c_str();
}

}  // namespace test_support
