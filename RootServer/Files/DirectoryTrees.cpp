/*
 * Deletes a directory tree only after its path has passed a chain of checks, and copies a tree
 * entry by entry. The delete tests the path text first, then asks the file system what lies there,
 * and only then hands over to DeleteDirectoryTree. The copy calls itself for each subdirectory and
 * expects the target directory to exist already.
 */
#include "RootServer/Files/DirectoryTrees.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "RootServer/Files/DirectoryTreesInternal.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"

namespace {

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    if (part.empty()) {
        return true;
    }
    // Adding to start, not subtracting the lengths, keeps the unsigned arithmetic right when part
    // is longer: 5 characters against 9 gives 0 + 9 <= 5, so the loop never runs.
    for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
        if (EqualsIgnoringCase(ConstData(text.substr(start, part.size())), ConstData(part))) {
            return true;
        }
    }
    return false;
}

}  // namespace

void DeleteDirectoryTreeGuarded(const FileLocation& path, const char* guard) {
    const std::string_view guardText = guard != nullptr ? guard : kDefaultDeleteGuard;
    const std::string& text = path.str();
    // The search for ".." is plain text, so a name such as "a..b" is refused too.
    if (text.empty() || text.find("..") != std::string::npos || !ContainsIgnoringCase(text, guardText)) {
        throw DirectoryNotFoundError(0);
    }
    struct stat status {};
    // lstat looks at a link itself, so a link to a directory fails the S_ISDIR test below; stat
    // would report the directory behind it.
    if (::lstat(path.GetSystemPath().c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return;
        }
        ThrowFileErrorFromErrno(errno, path);
    }
    if (!S_ISDIR(status.st_mode)) {
        throw DirectoryNotFoundError(0);
    }
    // The tree delete clears read-only marks and never follows links.
    DeleteDirectoryTree(path);
}

void CopyDirectoryTree(const FileLocation& source, const FileLocation& target) {
    for (DirectoryIterator entries(source); entries.IsValid(); entries.Next()) {
        const std::string name = entries->GetName();
        if (name == "." || name == "..") {
            continue;
        }
        const FileLocation from = FileLocation::FileLocationJoin(source, name.c_str());
        const FileLocation to = FileLocation::FileLocationJoin(target, name.c_str());
        if (entries->IsDirectory()) {
            CreateNewDirectory(to);
            CopyDirectoryTree(from, to);
        } else {
            CopyFileNew(from, to);
        }
    }
}
