/*
 * Layers sequential reading over the positioned reads of FileReadingPath. FileReader keeps its own
 * position and a size fixed at construction, and FileSectionReader draws on such a reader, moving
 * its position while counting down a separate limit. FileReadingLoop works on the file directly,
 * refilling one caller-owned buffer, and FileContentMaker drives that loop to feed a receiver.
 */
#include "Sharewell/Files/FileReader.h"

#include <algorithm>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/SystemError/Win32Codes.h"

namespace {

constexpr std::size_t kChunkSize = 65536;

[[noreturn]] void ThrowEndOfFile() {
    WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::HandleEndOfFile);
    throw EndOfFileError(WindowsPlatform::Win32Code::HandleEndOfFile);
}

}  // namespace

FileReader::FileReader(FileReadingPath& file, std::uint64_t start)
    : file_(&file), position_(start), size_(file.GetSize()) {}

// The given size is taken as is, without asking the file; it is the end that HasMore and the reads
// go by.
FileReader::FileReader(FileReadingPath& file, std::uint64_t start, std::uint64_t size)
    : file_(&file), position_(start), size_(size) {}

// Relies on the members' declaration order: owned_ is set before file_, and file_ before size_
// asks it.
FileReader::FileReader(const FileLocation& location)
    : owned_(std::make_unique<FileReadingPath>(location)), file_(owned_.get()), position_(0), size_(file_->GetSize()) {}

FileReader::~FileReader() = default;

void FileReader::ReadExactly(MutableData target) {
    // The position is tested first because SetPosition may put it past the end, where size_ -
    // position_ would wrap to a huge number. With size 100 and position 90, a target of 20 exceeds
    // the 10 left and throws before any read.
    if (position_ > size_ || target.size() > size_ - position_) {
        ThrowEndOfFile();
    }
    if (file_->ReadAt(position_, target) != target.size()) {
        ThrowEndOfFile();  // the file shrank under us
    }
    position_ += target.size();
}

std::size_t FileReader::ReadSome(MutableData target) {
    if (position_ >= size_) {
        return 0;
    }
    // The minimum is taken in 64 bits before narrowing, so the result never exceeds the target's
    // size and the cast loses nothing.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(target.size(), size_ - position_));
    const std::size_t count = file_->ReadAt(position_, MutableData(target.begin, wanted));
    position_ += count;
    return count;
}

FileReadingLoop::FileReadingLoop(FileReadingPath& file, MutableData buffer, std::uint64_t offset)
    : file_(file), buffer_(buffer), offset_(offset), remaining_(0) {
    const std::uint64_t size = file.GetSize();
    // An offset at or past the end gives 0, so the loop starts out invalid.
    remaining_ = size > offset ? size - offset : 0;
    Fill();
}

// For 150000 bytes and a 65536-byte buffer the chunks are 65536, 65536 and 18928, with remaining_
// at 84464, 18928 and 0. Each fill overwrites the buffer, so data from GetData holds only until
// the next Advance.
void FileReadingLoop::Fill() {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), remaining_));
    const std::size_t count = wanted == 0 ? 0 : file_.ReadAt(offset_, MutableData(buffer_.begin, wanted));
    // A short read means the file ended early: nothing more to read.
    remaining_ = count < wanted ? 0 : remaining_ - count;
    chunk_ = ConstData(buffer_.begin, count);
}

void FileReadingLoop::Advance() {
    // Must precede Fill, which replaces the chunk whose size is added here.
    offset_ += chunk_.size();
    Fill();
}

FileSectionReader::FileSectionReader(FileReader& reader) : reader_(reader), bounded_(false), remaining_(0) {}

FileSectionReader::FileSectionReader(FileReader& reader, std::uint64_t sectionLength)
    : reader_(reader), bounded_(true), remaining_(sectionLength) {}

bool FileSectionReader::HasMore() { return reader_.HasMore() && (!bounded_ || remaining_ > 0); }

void FileSectionReader::ReadExactly(MutableData target) {
    if (!bounded_) {
        reader_.ReadExactly(target);
        return;
    }
    // Checked before the reader is touched, so an oversized request leaves both position and limit
    // unchanged. The limit drops only after a successful read.
    if (target.size() > remaining_) {
        throw UnexpectedEndOfSection();
    }
    reader_.ReadExactly(target);
    remaining_ -= target.size();
}

std::size_t FileSectionReader::ReadSome(MutableData target) {
    if (!bounded_) {
        return reader_.ReadSome(target);
    }
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(target.size(), remaining_));
    const std::size_t count = reader_.ReadSome(MutableData(target.begin, wanted));
    remaining_ -= count;
    return count;
}

// An empty range still gives Begin and End, with no Receive between. An exception from a read or
// from the receiver leaves End uncalled.
void FileContentMaker::Send(DataReceiver& receiver) {
    std::vector<char> buffer(kChunkSize);
    receiver.Begin();
    for (FileReadingLoop loop(file_, MutableData(buffer.data(), buffer.size()), start_); loop.IsValid();
         loop.Advance()) {
        receiver.Receive(loop.GetData());
    }
    receiver.End();
}
