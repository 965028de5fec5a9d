/*
 * Joins a relative path onto a base and checks that the outcome stays in the base folder. The work
 * has two stages: ResolveRelativeLocation handles the text alone and touches no file, then
 * LiesInsideFolder compares real paths on the disk, where links count. ResolveInsideFolder runs
 * both and throws when the second says no.
 */
#include "Sharewell/Files/RelativeLocation.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Sharewell/Files/FileErrors.h"

FileLocation ResolveRelativeLocation(const FileLocation& base, const char* relativePath) {
    const std::string_view relative = relativePath ? relativePath : "";
    // The views point into the caller's string, which must stay unchanged until the join below.
    // For "a/../../b", "a" is kept and then cancelled, the second ".." finds nothing to cancel,
    // and only "b" is joined.
    std::vector<std::string_view> kept;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = start;
        while (end < relative.size() && !IsPathSeparator(relative[end])) {
            ++end;
        }
        const std::string_view segment = relative.substr(start, end - start);
        if (segment == "..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            kept.push_back(segment);
        }
        start = end + 1;
    }
    FileLocation result = base;
    for (std::string_view segment : kept) {
        result = FileLocation::FileLocationJoinRange(result, ConstData(segment));
    }
    return result;
}

namespace {

// The real path of the deepest part of the path that exists, with the
// segments below it that do not exist added; false when a part that exists
// cannot be resolved (a dangling link, no permission) or the part that does
// not exist climbs with "..".
bool RealPathOfExistingPart(const std::string& path, std::string& real) {
    std::string existing = path.empty() ? "." : path;
    std::vector<std::string> missing;  // innermost first
    // Uses lstat, so a dangling link counts as existing and then fails in realpath, instead of
    // being taken for a name still free. Each round cuts one segment off the end until something
    // exists.
    for (struct stat status{}; lstat(existing.c_str(), &status) != 0;) {
        if (errno != ENOENT) return false;
        const std::size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos) {
            missing.push_back(existing);
            existing = ".";
            break;
        }
        missing.push_back(existing.substr(slash + 1));
        existing = slash == 0 ? std::string("/") : existing.substr(0, slash);
    }
    char resolved[PATH_MAX];
    if (realpath(existing.c_str(), resolved) == nullptr) return false;
    real = resolved;
    for (auto segment = missing.rbegin(); segment != missing.rend(); ++segment) {
        // A trailing slash leaves an empty segment here, which adds nothing to the path.
        if (segment->empty() || *segment == ".") continue;
        if (*segment == "..") return false;
        if (real != "/") real += '/';
        real += *segment;
    }
    return true;
}

}  // namespace

bool LiesInsideFolder(const FileLocation& folder, const FileLocation& location) {
    std::string realFolder;
    std::string realLocation;
    if (!RealPathOfExistingPart(folder.GetSystemPath(), realFolder) ||
        !RealPathOfExistingPart(location.GetSystemPath(), realLocation))
        return false;
    if (realLocation == realFolder) return true;
    // The closing slash keeps "/site2/x" from passing as inside "/site". The root already ends in
    // one, and a second would match nothing.
    const std::string prefix = realFolder == "/" ? realFolder : realFolder + "/";
    return realLocation.compare(0, prefix.size(), prefix) == 0;
}

FileLocation ResolveInsideFolder(const FileLocation& base, const char* relativePath) {
    FileLocation resolved = ResolveRelativeLocation(base, relativePath);
    if (!LiesInsideFolder(base, resolved)) ThrowFileErrorForPath(5, resolved);
    return resolved;
}
