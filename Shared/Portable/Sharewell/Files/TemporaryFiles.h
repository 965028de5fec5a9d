#pragma once
// Temporary names, files and directories. Names follow UniqueNames.h with the
// prefix "vantrel". The system temporary directory is $TMPDIR, or /tmp when
// that is unset or empty.

#include "Sharewell/Base/ReferenceCounterPL.h"
#include "Sharewell/Files/FileLocation.h"

FileLocation SystemTemporaryDirectory();

// A unique file name in the folder: the file is created exclusively, to claim
// the name, and deleted again, so only the name is returned. A FileIOError
// kind when no name can be made.
FileLocation UniqueFileNameIn(const FileLocation& folder);
// The same in the system temporary directory.
FileLocation UniqueTempFileName();

// A new, uniquely named, empty file (created exclusively) that copies share;
// the last copy to go deletes it, ignoring errors. A FileIOError kind when the
// file cannot be created.
class TemporaryFile : private ReferenceCounterPL {
public:
    // In the system temporary directory.
    TemporaryFile();
    // In the given folder.
    static TemporaryFile TemporaryFileIn(const FileLocation& folder);

    TemporaryFile(const TemporaryFile& other) = default;
    TemporaryFile(TemporaryFile&& other) noexcept = default;
    TemporaryFile& operator=(const TemporaryFile& other);
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    ~TemporaryFile();

    const FileLocation& GetLocation() const { return location_; }

private:
    explicit TemporaryFile(const FileLocation& folder);
    void DeleteIfLast() noexcept;

    FileLocation location_;
};

// A new, uniquely named directory in the system temporary directory that
// copies share; the last copy to go deletes it with all it holds
// (DeleteDirectoryTree), ignoring errors.
class TemporaryDirectory : private ReferenceCounterPL {
public:
    TemporaryDirectory();
    static TemporaryDirectory TemporaryDirectoryIn(const FileLocation& folder);

    TemporaryDirectory(const TemporaryDirectory& other) = default;
    TemporaryDirectory(TemporaryDirectory&& other) noexcept = default;
    TemporaryDirectory& operator=(const TemporaryDirectory& other);
    TemporaryDirectory& operator=(TemporaryDirectory&& other) noexcept;
    ~TemporaryDirectory();

    const FileLocation& GetLocation() const { return location_; }

private:
    explicit TemporaryDirectory(const FileLocation& folder);
    void DeleteIfLast() noexcept;

    FileLocation location_;
};
