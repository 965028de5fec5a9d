#pragma once
// The compressed archives of the buffer directory: a compressed file (the
// "##SC001"/"##SN001" format) whose content is a sequence of records, each
// "PRFILE:", the body length as 8 bytes big-endian, and the body; a body is
// again a Results Message or a compressed archive.

#include <cstdint>
#include <memory>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Compressed/CompressedFileReader.h"

// True when the 8 bytes are exactly a compressed file's tag with its zero byte.
bool IsCompressedReportTag(ConstData firstEightBytes);

// A compressed-file reader over the reader, its 12-byte header read and checked.
std::unique_ptr<CompressedFileReader> OpenCompressedReport(DataReader& reader);

// Reads "PRFILE:" (FormatError otherwise) and the 64-bit big-endian length of
// the next record's body.
std::uint64_t ReadRecordLength(CompressedFileReader& reader);

// The body of one record. Reads past the body raise UnexpectedEndOfSection. Destroying the reader skips the
// rest of the body, errors swallowed.
class CompressedFileSectionReader : public DataReader {
public:
    CompressedFileSectionReader(CompressedFileReader& reader, std::uint64_t bodyLength);
    CompressedFileSectionReader(const CompressedFileSectionReader&) = delete;
    CompressedFileSectionReader& operator=(const CompressedFileSectionReader&) = delete;
    ~CompressedFileSectionReader() override;

    bool HasMore() override;
    void ReadExactly(MutableData target) override;
    std::size_t ReadSome(MutableData target) override;

private:
    void ReadFromArchive(MutableData target);

    CompressedFileReader& reader_;
    std::uint64_t position_ = 0;
    std::uint64_t length_;
};
