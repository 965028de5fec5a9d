#include "Tools/VNUpdateConfigFiles/VNUpdateConfigFilesInternal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/ReplacementFile.h"

namespace {

constexpr std::size_t kLongestPath = 2048;
constexpr int kFirstLineBuffer = 64;
constexpr int kSecondLineBuffer = 2048;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool BeginsWithIgnoringCase(const char* text, const char* word) {
    const std::size_t length = std::strlen(word);
    return std::strlen(text) >= length && EqualsIgnoringCase(ConstData(text, length), ConstData(word));
}

}  // namespace

bool RewriteSiteRecord(const std::string& folder, const std::string& name, const std::string& prefix) {
    if (name.empty() || folder.size() + name.size() + 2 > kLongestPath) return false;
    const std::string path = folder + "/" + name;
    char first[kFirstLineBuffer];
    char second[kSecondLineBuffer];
    {
        const OpenFile file(std::fopen(path.c_str(), "r"));
        if (!file) return false;
        if (std::fgets(first, sizeof first, file.get()) == nullptr) return false;
        if (std::fgets(second, sizeof second, file.get()) == nullptr) return false;
    }
    const std::size_t length = std::strlen(second);
    if (length < 2) return false;

    // Separators counted from the end, the first character left out.
    std::size_t third = 0;
    std::size_t fourth = 0;
    int found = 0;
    for (std::size_t at = length - 1; at > 0 && found < 4; --at) {
        if (!IsSeparator(second[at])) continue;
        ++found;
        if (found == 3) third = at;
        if (found == 4) fourth = at;
    }
    std::size_t kept = 0;
    if (found == 4 && BeginsWithIgnoringCase(second + fourth + 1, "vnmirror")) {
        kept = fourth;
    } else if (found >= 3 && BeginsWithIgnoringCase(second + third + 1, "vnsites")) {
        kept = third;
    } else {
        return false;
    }
    const std::string content = std::string(first) + prefix + (second + kept) + "\n";

    // Written beside the record under a name the walk passes over, flushed and
    // renamed over it, with the record's mode.
    struct stat status {};
    ReplacementFile::Options options;
    options.temporary = FileLocation(folder + "/." + name + ".rewrite");
    if (::stat(path.c_str(), &status) == 0) options.mode = status.st_mode & 07777;
    try {
        ReplaceFileContents(FileLocation(path), ConstData(content), options);
    } catch (const FileIOError&) {
        return false;
    }
    return true;
}

const char* const kUpdateConfigFilesUsage =
    "usage: VNUpdateConfigFiles FOLDER PREFIX\n"
    "Re-points the site records of FOLDER (first line a version, second line the\n"
    "version's folder or URL ending in vnsites) at PREFIX.\n";

int UpdateConfigFiles(const std::vector<std::string>& arguments) {
    if (arguments.size() != 2) throw UsageError("FOLDER and PREFIX are needed");
    const std::string& folder = arguments[0];
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        throw ToolFailure("the folder " + folder + " does not exist or is not a folder");
    }
    std::vector<std::string> names;
    for (DirectoryIterator entry(FileLocation(folder), "*"); entry.IsValid(); entry.Next()) {
        const std::string name = entry->GetName();
        if (name.empty() || name[0] == '.' || entry->IsDirectory() || !entry->IsRegularFile()) continue;
        names.push_back(name);
    }
    for (const std::string& name : names) {
        if (!RewriteSiteRecord(folder, name, arguments[1])) {
            std::cerr << "error processing file '" << name << "'\n";
            break;
        }
    }
    return 0;
}

int RunUpdateConfigFiles(const std::vector<std::string>& arguments) {
    return RunTool({"VNUpdateConfigFiles", kUpdateConfigFilesUsage}, arguments, std::cout, std::cerr,
                   UpdateConfigFiles);
}
