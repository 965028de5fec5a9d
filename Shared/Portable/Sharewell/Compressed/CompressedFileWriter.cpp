#include "Sharewell/Compressed/CompressedFileWriter.h"

#include <algorithm>
#include <memory>

#include "Sharewell/Pipeline/ZlibFilter.h"

namespace {

constexpr std::size_t kOutputSize = 16384;

}  // namespace

CompressedFileWriter::CompressedFileWriter(FileWritingPath& file, std::uint64_t start, Mode mode)
    : writer_(file, start), start_(start), mode_(mode) {
    Start();
}

CompressedFileWriter::CompressedFileWriter(const FileLocation& location, Mode mode)
    : writer_(location), start_(0), mode_(mode) {
    Start();
}

CompressedFileWriter::~CompressedFileWriter() = default;

void CompressedFileWriter::Start() {
    using namespace CompressedFileFormat;
    const Kind kind = mode_ == Mode::Stored ? Kind::Stored : Kind::Deflated;
    char header[kHeaderSize] = {};  // the checksum stays 0 until End
    const ConstData tag = TagOf(kind);
    std::copy(tag.begin, tag.end, header);
    writer_.SetPosition(start_);
    writer_.Write(ConstData(header, kHeaderSize));
    deflater_ = mode_ == Mode::Deflated ? std::make_unique<ZlibFilter>(ZlibFilter::kDeflate) : nullptr;
    checksum_.Begin();
    bytesReceived_ = 0;
    ended_ = false;
}

void CompressedFileWriter::Begin() {
    if (bytesReceived_ == 0 && !ended_) return;
    Start();
}

void CompressedFileWriter::Receive(ConstData data) {
    if (data.empty()) return;
    checksum_.Receive(data);
    bytesReceived_ += data.size();
    if (!deflater_) {
        writer_.Write(data);
        return;
    }
    char output[kOutputSize];
    while (!data.empty()) {
        MutableData room(output, kOutputSize);
        deflater_->Filter(data, room);
        WriteFilterOutput(ConstData(output, room.begin));
    }
}

void CompressedFileWriter::End() {
    if (ended_) return;
    if (deflater_) {
        char output[kOutputSize];
        bool finished = false;
        while (!finished) {
            MutableData room(output, kOutputSize);
            finished = deflater_->Finish(room);
            WriteFilterOutput(ConstData(output, room.begin));
        }
    }
    char checksum[CompressedFileFormat::kChecksumSize];
    CompressedFileFormat::EncodeBigEndian32(checksum_.GetChecksum(), checksum);
    writer_.GetFile().WriteAt(start_ + CompressedFileFormat::kTagSize,
                              ConstData(checksum, CompressedFileFormat::kChecksumSize));
    ended_ = true;
}

void CompressedFileWriter::WriteFilterOutput(ConstData data) {
    if (!data.empty()) writer_.Write(data);
}
