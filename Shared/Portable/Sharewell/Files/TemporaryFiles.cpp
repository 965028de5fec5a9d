/*
 * Hands out unique names, files and directories, and ties the life of the last two to shared,
 * reference-counted owners. The public ways in lead to a constructor that takes a folder and
 * claims a name through UniqueNames. Destruction and move assignment both go through DeleteIfLast,
 * which removes the item from disk when the last reference is released.
 */
#include "Sharewell/Files/TemporaryFiles.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/UniqueNames.h"

namespace {

constexpr const char* kPrefix = "vantrel";

}  // namespace

FileLocation SystemTemporaryDirectory() {
    const char* configured = std::getenv("TMPDIR");
    std::string path = (configured != nullptr && *configured != '\0') ? configured : "/tmp";
    // Trailing separators go so that joining a name does not double them; a path of one character,
    // such as "/", is kept whole.
    while (path.size() > 1 && IsPathSeparator(path.back())) {
        path.pop_back();
    }
    return FileLocation(std::move(path));
}

FileLocation UniqueFileNameIn(const FileLocation& folder) {
    FileLocation created;
    CreateUniqueFile(folder, kPrefix, created).Close();
    ::unlink(created.GetSystemPath().c_str());
    return created;
}

FileLocation UniqueTempFileName() { return UniqueFileNameIn(SystemTemporaryDirectory()); }

TemporaryFile::TemporaryFile() : TemporaryFile(SystemTemporaryDirectory()) {}

TemporaryFile::TemporaryFile(const FileLocation& folder) {
    FileLocation created;
    // The handle is closed at once because only the file's existence matters here. If creation
    // throws, no destructor runs, so nothing is unlinked.
    CreateUniqueFile(folder, kPrefix, created).Close();
    location_ = std::move(created);
}

TemporaryFile TemporaryFile::TemporaryFileIn(const FileLocation& folder) { return TemporaryFile(folder); }

TemporaryFile& TemporaryFile::operator=(const TemporaryFile& other) {
    if (this != &other) {
        // The copy takes its reference before the old one is released, so a copy that throws
        // leaves this object as it was.
        TemporaryFile copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        // This must come first, while location_ still names the old file; after the assignments
        // below, the old path would be lost and its file never deleted.
        DeleteIfLast();
        // The base assignment receives only the counter part of other, so other.location_ is still
        // intact for the next line.
        ReferenceCounterPL::operator=(std::move(other));
        location_ = std::move(other.location_);
    }
    return *this;
}

TemporaryFile::~TemporaryFile() { DeleteIfLast(); }

void TemporaryFile::DeleteIfLast() noexcept {
    if (ReleaseReference() && !location_.IsEmpty()) {
        ::unlink(location_.GetSystemPath().c_str());
    }
}

TemporaryDirectory::TemporaryDirectory() : TemporaryDirectory(SystemTemporaryDirectory()) {}

TemporaryDirectory::TemporaryDirectory(const FileLocation& folder)
    : location_(CreateUniqueDirectory(folder, kPrefix)) {}

TemporaryDirectory TemporaryDirectory::TemporaryDirectoryIn(const FileLocation& folder) {
    return TemporaryDirectory(folder);
}

TemporaryDirectory& TemporaryDirectory::operator=(const TemporaryDirectory& other) {
    if (this != &other) {
        TemporaryDirectory copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TemporaryDirectory& TemporaryDirectory::operator=(TemporaryDirectory&& other) noexcept {
    if (this != &other) {
        // As for files, the old directory is released before its location is overwritten.
        DeleteIfLast();
        ReferenceCounterPL::operator=(std::move(other));
        location_ = std::move(other.location_);
    }
    return *this;
}

TemporaryDirectory::~TemporaryDirectory() { DeleteIfLast(); }

void TemporaryDirectory::DeleteIfLast() noexcept {
    if (ReleaseReference() && !location_.IsEmpty()) {
        // DeleteIfLast is noexcept and runs in the destructor, so an exception leaving it would
        // end the program.
        try {
            DeleteDirectoryTree(location_);
        } catch (...) {
            // A temporary directory that cannot go is left behind.
        }
    }
}
