#pragma once
// Open files. FileReadingPath opens an existing file for reading;
// FileWritingPath, one of its kind, opens a file for reading and writing in
// one of four ways. Failures raise the FileIOError family (FileErrors.h) with
// the Win32 code of the failure. Both close the file when destroyed (errors
// ignored); Close reports them.

#include <cstddef>
#include <cstdint>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Files/FileLocation.h"

class FileReadingPath {
public:
    FileReadingPath() = default;
    // Opens an existing file for reading.
    explicit FileReadingPath(const FileLocation& location);
    FileReadingPath(const FileReadingPath&) = delete;
    FileReadingPath& operator=(const FileReadingPath&) = delete;
    virtual ~FileReadingPath();

    // Closes any open file, then opens an existing file: for reading here,
    // for reading and writing in FileWritingPath. A missing file raises
    // FileNotFoundError (DirectoryNotFoundError when its folder is missing);
    // a directory raises FilePermissionError.
    virtual void Open(const FileLocation& location);

    // Closes the file; a failing close raises the file error. Closing a closed
    // path does nothing.
    void Close();

    bool IsOpen() const { return handle_.IsOpen(); }
    const FileLocation& GetLocation() const { return location_; }
    int GetHandle() const { return handle_.Get(); }

    // The file's current size in bytes.
    std::uint64_t GetSize() const;

    // Reads at a byte position into the range; fewer bytes (0 included) only
    // at the end of the file. Returns the count read.
    std::size_t ReadAt(std::uint64_t position, MutableData target) const;

protected:
    // Closes any open file and opens the path with the flags.
    void OpenWithFlags(const FileLocation& location, int flags);
    void RequireOpen() const;

private:
    FileLocation location_;
    DescriptorHandle handle_;
};

class FileWritingPath : public FileReadingPath {
public:
    FileWritingPath() = default;
    // Creates the file, or empties an existing one (Create).
    explicit FileWritingPath(const FileLocation& location);

    // Creates or truncates the file.
    void Create(const FileLocation& location);
    // Creates a new file; FileFoundError when one exists already.
    void CreateNew(const FileLocation& location);
    // Creates a file without a name in the folder: it takes one only when
    // linked into the folder (ReplacementFile), and vanishes when closed
    // before. A file error when the file system has no such files.
    void CreateUnnamedIn(const FileLocation& folder);
    // Opens the file keeping its content, creating it when missing.
    void OpenAlways(const FileLocation& location);
    // Opens an existing file; FileNotFoundError when it is missing.
    void Open(const FileLocation& location) override;
    // Opens an existing file and empties it; FileNotFoundError when it is
    // missing (nothing is created).
    void OpenEmptied(const FileLocation& location);

    // Writes the whole range at a byte position.
    void WriteAt(std::uint64_t position, ConstData data);
    // Sets the file's size, cutting or extending it with zeros.
    void SetSize(std::uint64_t size);
    // Flushes the file's data to the disk.
    void Flush();
};
