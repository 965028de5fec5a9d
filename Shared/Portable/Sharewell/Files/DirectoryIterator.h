#pragma once
// DirectoryIterator: walks the entries of one directory whose names match a
// pattern (Wildcard.h), in the order the file system lists them. Like the
// platform's directory search it reports "." and ".." (callers skip them).
// A directory that does not exist or cannot be read gives no entries.

#include <dirent.h>

#include <string>

#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileLocation.h"

class DirectoryIterator {
public:
    explicit DirectoryIterator(const FileLocation& directory, std::string pattern = "*.*");
    static DirectoryIterator DirectoryIteratorWithPattern(const FileLocation& directory, std::string pattern) {
        return DirectoryIterator(directory, std::move(pattern));
    }
    DirectoryIterator(DirectoryIterator&& other) noexcept;
    DirectoryIterator& operator=(DirectoryIterator&& other) noexcept;
    DirectoryIterator(const DirectoryIterator&) = delete;
    DirectoryIterator& operator=(const DirectoryIterator&) = delete;
    ~DirectoryIterator();

    // True while an entry is current.
    bool IsValid() const { return valid_; }
    // Moves to the next matching entry.
    void Next();

    // The current entry.
    const FileItem& GetItem() const { return item_; }
    const FileItem& operator*() const { return item_; }
    const FileItem* operator->() const { return &item_; }

private:
    void Close() noexcept;

    FileLocation directory_;
    std::string pattern_;
    DIR* stream_ = nullptr;
    FileItem item_;
    bool valid_ = false;
};
