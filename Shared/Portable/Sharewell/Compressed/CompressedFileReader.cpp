/*
 * Turns a compressed file into a stream of checked payload bytes. Open parses the header and picks
 * a path: stored bytes pass straight from the source, deflated ones go through InflateMore, which
 * fills a pending range that FillInflated copies out. Both read methods end in Account, which
 * updates the checksum and the count and applies the limit, and VerifyEnd compares the result with
 * the header. An error raised while reading sets failed_, which shuts the reader until it is
 * opened again. The free functions at the end drive this loop for a whole file.
 */
#include "Sharewell/Compressed/CompressedFileReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/PushBackDataReader.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Pipeline/ZlibFilter.h"

namespace {

constexpr std::size_t kBufferSize = 16384;

}  // namespace

// The inflation state of a deflated payload: zlib's stream, its input buffer
// and the output not yet handed out.
struct CompressedFileReader::Inflation {
    z_stream z{};
    char input[kBufferSize];
    char output[kBufferSize];
    ConstData pending;
    bool ended = false;

    Inflation() {
        // A constructor that throws gets no destructor call, so inflateEnd runs only for a stream
        // that inflateInit set up.
        const int result = inflateInit(&z);
        if (result == Z_MEM_ERROR) throw std::bad_alloc();
        if (result != Z_OK) throw ZlibInitError();
    }
    ~Inflation() { inflateEnd(&z); }
    // pending points into this object's own output array, so a copied object would refer to the
    // buffer of the one it came from.
    Inflation(const Inflation&) = delete;
    Inflation& operator=(const Inflation&) = delete;
};

CompressedFileReader::CompressedFileReader() = default;

CompressedFileReader::CompressedFileReader(DataReader& source) { Open(source); }

CompressedFileReader::CompressedFileReader(FileReadingPath& file) : fileReader_(std::make_unique<FileReader>(file, 0)) {
    Open(*fileReader_);
}

CompressedFileReader::CompressedFileReader(MutableData buffer, std::string_view logName, FileReadingPath& file)
    : fileReader_(std::make_unique<FileReader>(file, 0)),
      chunkBuffer_(buffer),
      logName_(logName),
      fileName_(file.GetLocation().str()) {
    Open(*fileReader_);
}

CompressedFileReader::~CompressedFileReader() = default;

// Resets the per-file state before the header is read, so that a rejected header leaves the reader
// unopened rather than half set up. A length limit set earlier stays on, while its count starts
// again at 0.
void CompressedFileReader::Open(DataReader& source) {
    source_ = &source;
    kind_ = CompressedFileFormat::Kind::Unknown;
    storedChecksum_ = 0;
    checksum_.Begin();
    bytesRead_ = 0;
    failed_ = false;
    inflation_.reset();
    ReadHeader();
}

void CompressedFileReader::ReadHeader() {
    using namespace CompressedFileFormat;
    char header[kHeaderSize];
    std::size_t got = 0;
    while (got < kHeaderSize) {
        // A source may hand out fewer bytes than asked, even one per call, so the header is
        // gathered until it is full or a read returns 0.
        const std::size_t count = source_->ReadSome(MutableData(header + got, header + kHeaderSize));
        if (count == 0) break;
        got += count;
    }
    const Kind kind = RecognizeTag(ConstData(header, got));
    if (kind == Kind::Unknown) {
        // Give the bytes back so that the caller reads the data from its start.
        if (auto* pushBack = dynamic_cast<PushBackDataReader*>(source_)) {
            pushBack->PushBack(ConstData(header, got));
        } else if (auto* file = dynamic_cast<FileReader*>(source_)) {
            file->SetPosition(file->GetPosition() - got);
        }
        throw FileStartingBytesNotRecognized();
    }
    if (got < kHeaderSize) throw UnexpectedEndOfCompressedFile();
    storedChecksum_ = DecodeBigEndian32(header + kTagSize);
    if (kind == Kind::Deflated) inflation_ = std::make_unique<Inflation>();
    // Set last: if creating the inflater raises, kind_ is still Unknown and the reader counts as
    // not open.
    kind_ = kind;
}

void CompressedFileReader::RequireUsable() const {
    // Reading an unopened reader or one that failed before is an error of the
    // file, as far as the caller can tell.
    if (failed_ || kind_ == CompressedFileFormat::Kind::Unknown) throw FormatError();
}

void CompressedFileReader::SetLengthLimit(std::uint64_t limit) {
    limit_ = limit;
    limitOn_ = true;
}

bool CompressedFileReader::HasMore() {
    if (failed_ || kind_ == CompressedFileFormat::Kind::Unknown) return false;
    if (kind_ == CompressedFileFormat::Kind::Stored) return source_->HasMore();
    try {
        InflateMore();
    } catch (...) {
        failed_ = true;
        throw;
    }
    return !inflation_->pending.empty();
}

void CompressedFileReader::ReadExactly(MutableData target) {
    RequireUsable();
    try {
        if (kind_ == CompressedFileFormat::Kind::Stored) {
            source_->ReadExactly(target);
        } else if (FillInflated(target) < target.size()) {
            throw UnexpectedEndOfCompressedFile();
        }
        // Reached only with the whole range filled, so the bytes of a short read enter neither the
        // checksum nor the count.
        Account(ConstData(target.begin, target.end));
    } catch (...) {
        failed_ = true;
        throw;
    }
}

std::size_t CompressedFileReader::ReadSome(MutableData target) {
    RequireUsable();
    try {
        const std::size_t count = Fill(target);
        Account(ConstData(target.begin, count));
        return count;
    } catch (...) {
        failed_ = true;
        throw;
    }
}

std::size_t CompressedFileReader::Fill(MutableData target) {
    if (kind_ == CompressedFileFormat::Kind::Deflated) return FillInflated(target);
    std::size_t total = 0;
    while (total < target.size()) {
        const std::size_t count = source_->ReadSome(MutableData(target.begin + total, target.end));
        if (count == 0) break;
        total += count;
    }
    return total;
}

std::size_t CompressedFileReader::FillInflated(MutableData target) {
    Inflation& state = *inflation_;
    std::size_t total = 0;
    while (total < target.size()) {
        // Does nothing while output is pending. The loop stops once the target is full, so an
        // exact-size read may leave the stream's end unexamined until HasMore or VerifyEnd looks
        // for it.
        InflateMore();
        if (state.pending.empty()) break;  // the stream has ended
        const std::size_t count = std::min(state.pending.size(), target.size() - total);
        std::memcpy(target.begin + total, state.pending.begin, count);
        state.pending.begin += count;
        total += count;
    }
    return total;
}

void CompressedFileReader::InflateMore() {
    Inflation& state = *inflation_;
    z_stream& z = state.z;
    while (state.pending.empty() && !state.ended) {
        if (z.avail_in == 0) {
            // Without new input zlib may still hold output; only a call that
            // makes no progress shows that the data was cut short.
            const std::size_t count = source_->ReadSome(MutableData(state.input, kBufferSize));
            z.next_in = reinterpret_cast<Bytef*>(state.input);
            z.avail_in = static_cast<uInt>(count);
        }
        z.next_out = reinterpret_cast<Bytef*>(state.output);
        z.avail_out = static_cast<uInt>(kBufferSize);
        const int result = inflate(&z, Z_SYNC_FLUSH);
        // inflate lowers avail_out by what it wrote: with 16000 left of 16384, the first 384 bytes
        // are pending.
        state.pending = ConstData(state.output, kBufferSize - z.avail_out);
        if (result == Z_STREAM_END) {
            state.ended = true;
            // The stream must end the data: a byte after it is damage.
            if (z.avail_in != 0 || source_->HasMore()) throw FormatError();
        } else if (result == Z_BUF_ERROR) {
            if (z.avail_in != 0) throw FormatError();
            throw UnexpectedEndOfCompressedFile();
        } else if (result == Z_MEM_ERROR) {
            throw std::bad_alloc();
        } else if (result != Z_OK) {
            throw FormatError();
        }
    }
}

void CompressedFileReader::Account(ConstData delivered) {
    checksum_.Receive(delivered);
    bytesRead_ += delivered.size();
    // The bytes are already counted when the limit is tested: with a limit of 100, reads of 60 and
    // 40 pass, and one more byte gives 101 and raises.
    if (limitOn_ && bytesRead_ > limit_) throw UntrustedByteLimitExceeded();
}

void CompressedFileReader::VerifyEnd() {
    if (HasMore() || !ChecksumMatches()) {
        failed_ = true;
        throw FormatError();
    }
}

ConstData CompressedFileReader::NextChunk() {
    try {
        const std::size_t count = ReadSome(chunkBuffer_);
        // HasMore inflates into the internal output buffer, not into chunkBuffer_, so looking
        // ahead does not disturb the chunk about to be returned.
        if (!HasMore()) VerifyEnd();
        return ConstData(chunkBuffer_.begin, count);
    } catch (const std::exception& error) {
        LogFailure(error.what());
        throw;
    }
}

void CompressedFileReader::LogFailure(const char* what) {
    if (logName_.empty()) return;
    LogStream(logName_) << "Compressed file " << fileName_ << " rejected: " << what;
}

void SendCompressedPayloadToReceiver(CompressedFileReader& reader, DataReceiver& receiver) {
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    receiver.Begin();
    while (reader.HasMore()) {
        const std::size_t count = reader.ReadSome(MutableData(buffer.get(), kBufferSize));
        receiver.Receive(ConstData(buffer.get(), count));
    }
    // The receiver gets the bytes before the checksum is known, so a failed check shows only in
    // the missing End.
    reader.VerifyEnd();
    receiver.End();
}

void ExpandCompressedFile(const FileLocation& compressed, const FileLocation& target) {
    FileReadingPath source(compressed);
    // The header is accepted before the target is opened, so a source with an unknown tag leaves
    // an existing target as it was.
    CompressedFileReader reader(source);
    FileWritingPath output(target);
    FileDataSink sink(output, 0, 1);
    SendCompressedPayloadToReceiver(reader, sink);
    output.Close();
}
