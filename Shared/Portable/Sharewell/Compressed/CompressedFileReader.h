#pragma once
// CompressedFileReader: the payload of a compressed file (CompressedFileFormat.h)
// as a DataReader, over another DataReader or over an open file.
//
// Opening reads the 12-byte header. Data that does not start with a known tag
// raises FileStartingBytesNotRecognized before any payload byte is delivered;
// the bytes read are handed back when the source is a PushBackDataReader, and
// a reader over a file leaves the file untouched, so in both cases the caller
// can read the data plainly from its first byte.
//
// Every payload byte handed out goes into a running checksum and a 64-bit
// count. With a length limit set, a read that takes the count above the limit
// raises UntrustedByteLimitExceeded (a count equal to the limit passes).
// Deflated payloads are inflated at most one internal buffer ahead of the
// reads, so a small file cannot make the reader produce a large amount of
// data nobody asked for.
//
// Errors: UnexpectedEndOfCompressedFile when the deflated stream is cut
// short, FormatError when it is damaged or followed by further bytes. A stored
// payload is read straight from the source, whose own end-of-data error a
// short read raises. A reader that raised is unusable: HasMore is false from
// then on and reads raise FormatError.
//
// After the last read the caller checks the end: AtEnd must hold and the
// stored checksum must equal the checksum of the bytes read (VerifyEnd does
// both and raises FormatError otherwise).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Compressed/CompressedFileErrors.h"
#include "Sharewell/Compressed/CompressedFileFormat.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Pipeline/ChecksumReceiver.h"

class FileReader;

class CompressedFileReader : public DataReader {
public:
    // Not open: Open it before reading.
    CompressedFileReader();
    // Opens over a reader at once (see Open).
    explicit CompressedFileReader(DataReader& source);
    // Over an open file (which must outlive the reader), from offset 0; reads
    // the header at once.
    explicit CompressedFileReader(FileReadingPath& file);
    // Over an open file, delivering the payload chunk by chunk into the
    // caller's buffer (MoreData, NextChunk). A file rejected after its header
    // was accepted is reported as one line to the named log.
    CompressedFileReader(MutableData buffer, std::string_view logName, FileReadingPath& file);
    ~CompressedFileReader() override;
    CompressedFileReader(const CompressedFileReader&) = delete;
    CompressedFileReader& operator=(const CompressedFileReader&) = delete;

    // Reads the 8-byte tag and the 4-byte checksum from the source, which must
    // outlive the reader. Data shorter than a tag or with an unknown tag
    // raises FileStartingBytesNotRecognized after pushing the bytes read back
    // into the source when it is a PushBackDataReader. A known tag without its
    // full checksum raises UnexpectedEndOfCompressedFile.
    void Open(DataReader& source);

    // True while payload bytes remain. For a deflated payload this may inflate
    // ahead (into the internal buffer) to find out, and so may raise the
    // stream's errors.
    bool HasMore() override;
    // Fills the whole range with payload bytes.
    void ReadExactly(MutableData target) override;
    // Fills the range as far as the payload goes; less than its size only at
    // the end of the payload, 0 there.
    std::size_t ReadSome(MutableData target) override;

    // Turns the limit on payload bytes read on.
    void SetLengthLimit(std::uint64_t limit);
    std::uint64_t GetBytesRead() const { return bytesRead_; }

    CompressedFileFormat::Kind GetKind() const { return kind_; }
    bool IsOpen() const { return kind_ != CompressedFileFormat::Kind::Unknown; }
    // The checksum from the header.
    std::uint32_t GetStoredChecksum() const { return storedChecksum_; }
    // The finished checksum of the payload bytes read so far: equal to the
    // stored one once a sound file was read to its end.
    std::uint32_t GetComputedChecksum() const { return checksum_.GetChecksum(); }
    // The running register, whose complement GetComputedChecksum is.
    std::uint32_t GetChecksumRegister() const { return checksum_.GetValue(); }
    bool ChecksumMatches() const { return GetComputedChecksum() == storedChecksum_; }
    // Raises FormatError unless the payload is read to its end and the
    // checksums match.
    void VerifyEnd();

    // The chunk interface of the buffer constructor. MoreData is HasMore.
    // NextChunk fills the buffer as far as the payload goes and returns the
    // filled part; the chunk that reaches the end is returned only after the
    // end was verified (VerifyEnd). Errors are logged before they pass on.
    bool MoreData() { return HasMore(); }
    ConstData NextChunk();

private:
    struct Inflation;

    void ReadHeader();
    void RequireUsable() const;
    // Copies payload bytes into the range, up to its end or the payload's;
    // returns the count.
    std::size_t Fill(MutableData target);
    std::size_t FillInflated(MutableData target);
    // Inflates until output is pending or the stream has ended.
    void InflateMore();
    // Counts and checksums bytes handed out; applies the limit.
    void Account(ConstData delivered);
    void LogFailure(const char* what);

    DataReader* source_ = nullptr;
    std::unique_ptr<FileReader> fileReader_;
    CompressedFileFormat::Kind kind_ = CompressedFileFormat::Kind::Unknown;
    std::uint32_t storedChecksum_ = 0;
    ChecksumReceiver checksum_;
    std::uint64_t bytesRead_ = 0;
    bool limitOn_ = false;
    std::uint64_t limit_ = 0;
    bool failed_ = false;
    std::unique_ptr<Inflation> inflation_;

    // The chunk interface.
    MutableData chunkBuffer_;
    std::string logName_;
    std::string fileName_;
};

// Pushes the whole payload into a receiver (Begin, Receive per chunk, End)
// and verifies the end (VerifyEnd) before End.
void SendCompressedPayloadToReceiver(CompressedFileReader& reader, DataReceiver& receiver);

// Writes the payload of a compressed file into the target file (created or
// emptied), verifying the end; the reader's and the file errors pass
// through.
void ExpandCompressedFile(const FileLocation& compressed, const FileLocation& target);
