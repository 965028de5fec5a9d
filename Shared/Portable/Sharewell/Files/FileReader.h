#pragma once
// Reading an open file: FileReader (a position over a file), FileReadingLoop
// (chunks through a caller's buffer), FileSectionReader (a DataReader over a
// FileReader, optionally bounded) and FileContentMaker (a file's bytes pushed
// into a DataReceiver).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Files/FilePaths.h"

// A reading position over an open file and the file's size, taken when the
// reader is built.
class FileReader : public DataReader {
public:
    // Over an open file (which must outlive the reader), from a start offset.
    explicit FileReader(FileReadingPath& file, std::uint64_t start = 0);
    FileReader(FileReadingPath& file, std::uint64_t start, std::uint64_t size);
    // Opens the file itself (file errors when it cannot) and reads from 0.
    explicit FileReader(const FileLocation& location);
    ~FileReader() override;

    bool HasMore() override { return position_ < size_; }
    // Fills the whole range from the position and advances it; EndOfFileError
    // (code 38) when fewer bytes remain, and then the position stays.
    void ReadExactly(MutableData target) override;
    // Reads at most the range's size from the position and advances it.
    std::size_t ReadSome(MutableData target) override;

    std::uint64_t GetPosition() const { return position_; }
    void SetPosition(std::uint64_t position) { position_ = position; }
    std::uint64_t GetSize() const { return size_; }
    FileReadingPath& GetFile() { return *file_; }

private:
    std::unique_ptr<FileReadingPath> owned_;
    FileReadingPath* file_;
    std::uint64_t position_;
    std::uint64_t size_;
};

// Reads a file in chunks of the buffer's size from an offset: the current
// chunk is the filled part of the buffer, the last one possibly shorter, and
// empty once the file is read.
class FileReadingLoop {
public:
    FileReadingLoop(FileReadingPath& file, MutableData buffer, std::uint64_t offset = 0);
    FileReadingLoop(MutableData buffer, FileReadingPath& file, std::uint64_t offset = 0)
        : FileReadingLoop(file, buffer, offset) {}

    // True while the current chunk holds bytes.
    bool IsValid() const { return !chunk_.empty(); }
    ConstData GetData() const { return chunk_; }
    // The file offset of the current chunk's first byte.
    std::uint64_t GetOffset() const { return offset_; }
    // Bytes of the file not yet read into the buffer.
    std::uint64_t GetRemaining() const { return remaining_; }
    // Consumes the current chunk and reads the next.
    void Advance();

private:
    void Fill();

    FileReadingPath& file_;
    MutableData buffer_;
    std::uint64_t offset_;
    std::uint64_t remaining_;
    ConstData chunk_;
};

// A DataReader over a FileReader. Unbounded, every read goes to the file
// reader. Bounded by a section length, it reads at most that many bytes:
// ReadExactly past the section's end raises UnexpectedEndOfSection, and
// ReadSome stops at the end (0 there).
class FileSectionReader : public DataReader {
public:
    explicit FileSectionReader(FileReader& reader);
    FileSectionReader(FileReader& reader, std::uint64_t sectionLength);

    bool HasMore() override;
    void ReadExactly(MutableData target) override;
    std::size_t ReadSome(MutableData target) override;

    // Bytes left in a bounded section.
    std::uint64_t GetRemaining() const { return remaining_; }

private:
    FileReader& reader_;
    bool bounded_;
    std::uint64_t remaining_;
};

// An open file and a start offset as a source of bytes: Send pushes the
// bytes from the offset to the end into a receiver (Begin, Receive per chunk,
// End).
class FileContentMaker {
public:
    explicit FileContentMaker(FileReadingPath& file, std::uint64_t start = 0) : file_(file), start_(start) {}
    void Send(DataReceiver& receiver);

private:
    FileReadingPath& file_;
    std::uint64_t start_;
};
