#pragma once
// Writing an open file: FileWriter writes byte ranges at an advancing
// position; FileDataSink is a DataReceiver that writes what it receives.

#include <cstdint>
#include <memory>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Files/FilePaths.h"

class FileWriter {
public:
    // Not attached; Attach before writing.
    FileWriter() = default;
    // Over an open file (which must outlive the writer), at a byte position.
    explicit FileWriter(FileWritingPath& file, std::uint64_t position = 0) : file_(&file), position_(position) {}
    // Creates (or empties) the file itself and writes from its start.
    explicit FileWriter(const FileLocation& location);
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    virtual ~FileWriter();

    // Writes the whole range at the position and advances it; the file errors
    // on failure (FileIOError with code 6 when not attached).
    virtual void Write(ConstData data);
    void Write(const char* first, const char* end) { Write(ConstData(first, end)); }

    void Attach(FileWritingPath& file, std::uint64_t position);
    std::uint64_t GetPosition() const { return position_; }
    void SetPosition(std::uint64_t position) { position_ = position; }
    // Flushes the file to the disk.
    void Flush();
    // Closes a file the writer opened itself; the file errors on failure.
    void Close();
    FileWritingPath& GetFile();

private:
    std::unique_ptr<FileWritingPath> owned_;
    FileWritingPath* file_ = nullptr;
    std::uint64_t position_ = 0;
};

// Writes what it receives into an open file from a position. With its flag 0
// (the default) End flushes the file; with any other value End does nothing.
class FileDataSink : public DataReceiver {
public:
    explicit FileDataSink(FileWritingPath& file, int noFlushAtEnd = 0)
        : writer_(file, 0), noFlushAtEnd_(noFlushAtEnd) {}
    FileDataSink(FileWritingPath& file, std::uint64_t position, int noFlushAtEnd)
        : writer_(file, position), noFlushAtEnd_(noFlushAtEnd) {}

    void Receive(ConstData data) override { writer_.Write(data); }
    void End() override;

    FileWriter& GetWriter() { return writer_; }

private:
    FileWriter writer_;
    int noFlushAtEnd_;
};
