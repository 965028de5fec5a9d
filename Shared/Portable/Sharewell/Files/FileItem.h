#pragma once
// FileItem: one file-system entry found by its path, with what the lookup
// told about it. The accessors of a lookup that found nothing throw
// FileItemError (code 0).
//
// A symbolic link is looked through: the item describes what the link points
// to (IsSymbolicLink tells it was a link). A dangling link is a file of its
// own. Code that must never follow links (the tree deletes) looks entries up
// itself.

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/Instant.h"

class FileItem {
public:
    FileItem() = default;

    // A FileItem that has looked the location up.
    static FileItem FileItemAt(const FileLocation& location);

    // Takes the location and looks it up; true when a file or directory of
    // that name exists.
    bool Find(const FileLocation& location);
    // Looks the location up again; true when the entry exists now.
    bool Exists();
    bool IsFound() const { return found_; }

    const FileLocation& GetLocation() const { return location_; }
    // The name without its directory.
    std::string GetName() const;

    // True when the entry is not a directory.
    bool IsFile() const;
    // True for a directory other than "." and "..".
    bool IsDirectory() const;
    // A regular file (after following a link).
    bool IsRegularFile() const;
    bool IsSymbolicLink() const;
    // Read-only means the owner may not write.
    bool IsReadOnly() const;

    std::uint64_t GetSize() const;
    Instant GetLastWriteTime() const;
    // The last-access time; the last-write time when the entry has none.
    Instant GetLastAccessTime() const;

    // Stores a new last-write time in the item; nothing reaches the disk.
    void SetLastWriteTime(Instant time);
    // Writes the stored last-write time to the file on disk. The read-only
    // mark does not stand in the way, and stays as it was.
    void ApplyLastWriteTime();

    // Fills the item from a status the caller already has (the directory walk).
    void Assign(const FileLocation& location, const struct stat& status, bool isSymbolicLink);

private:
    void RequireFound() const;

    FileLocation location_;
    bool found_ = false;
    bool isSymbolicLink_ = false;
    mode_t mode_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t lastWriteFileTime_ = 0;
    std::uint64_t lastAccessFileTime_ = 0;
};
