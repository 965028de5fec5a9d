/*
 * Writes byte ranges to a file at a position the writer itself keeps, whether it opened the file
 * or was handed one. GetFile is the one gate to the file for Write and Flush, so a writer with no
 * file throws there.
 */
#include "Sharewell/Files/FileWriter.h"

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/SystemError/Win32Codes.h"

FileWriter::FileWriter(const FileLocation& location)
    : owned_(std::make_unique<FileWritingPath>(location)), file_(owned_.get()) {}

FileWriter::~FileWriter() = default;

FileWritingPath& FileWriter::GetFile() {
    if (file_ == nullptr) {
        WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::InvalidHandle);
        throw FileIOError(WindowsPlatform::Win32Code::InvalidHandle);
    }
    return *file_;
}

void FileWriter::Write(ConstData data) {
    GetFile().WriteAt(position_, data);
    // Advanced only after WriteAt returns, so a write that throws leaves the position where it
    // was.
    position_ += data.size();
}

void FileWriter::Attach(FileWritingPath& file, std::uint64_t position) {
    // A file the writer opened itself stays in owned_, and Close still acts on that one.
    file_ = &file;
    position_ = position;
}

void FileWriter::Flush() { GetFile().Flush(); }

void FileWriter::Close() {
    if (owned_) {
        owned_->Close();
    }
}

void FileDataSink::End() {
    if (noFlushAtEnd_ == 0) {
        writer_.Flush();
    }
}
