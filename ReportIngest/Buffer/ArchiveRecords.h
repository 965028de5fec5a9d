#pragma once
// The compressed archives of the buffer directory: a compressed file (the
// "##SC001"/"##SN001" format) whose content is a sequence of records, each
// "PRFILE:", the body length as 8 bytes big-endian, and the body; a body is
// again a Results Message or a compressed archive.
//
// A record may itself be an archive, so what one file costs to read is the
// sum of what every archive in it decompresses, at every level: a few hundred
// bytes of archives nested in archives, each holding many copies of the next,
// decompress to terabytes although no single archive is large. A
// DecompressionBudget counts the payload bytes of all archives of one file,
// whatever their level, and ends the reading once they pass its limit. It
// may end a reading sooner, by a turn (a first look at a file, which is read
// whole later) or by a ratio to the file's own size (off by default: honest
// reports compress past any ratio, and relays' archives of them further).

#include <cstdint>
#include <memory>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Compressed/CompressedFileReader.h"

// The archives of one report file decompress to more than its budget allows.
class DecompressedFileTooLarge : public ExceptionPL {
public:
    explicit DecompressedFileTooLarge(std::uint64_t limit);
};

// The archives of one report file decompress to more than the ratio to the
// file's size allows.
class DecompressionRatioExceeded : public ExceptionPL {
public:
    DecompressionRatioExceeded(std::uint32_t ratio, std::uint64_t fileBytes);
};

// The archives of one report file decompress to more than the turn it was
// given: nothing is wrong with the file, it is read again in a later turn.
class DecompressionTurnEnded : public ExceptionPL {
public:
    explicit DecompressionTurnEnded(std::uint64_t turnBytes);
};

// The decompressed bytes one report file may give, all its archives at every
// nesting level counted together; 0 is no limit.
class DecompressionBudget {
public:
    explicit DecompressionBudget(std::uint64_t limit) : limit_(limit) {}

    // Starts the count afresh (a new reading of a file), without a ratio or
    // a turn.
    void Restart() {
        spent_ = 0;
        passed_ = Passed::Nothing;
        ratio_ = 0;
        ratioBytes_ = 0;
        turnBytes_ = 0;
    }
    // Bounds the count to `ratio` times the file's size as well, until the
    // next restart (0: no such bound).
    void LimitToRatio(std::uint32_t ratio, std::uint64_t fileBytes);
    // Bounds this reading to `bytes` as well, until the next restart (0: no
    // such bound).
    void LimitToTurn(std::uint64_t bytes) { turnBytes_ = bytes; }
    // Counts bytes handed out; raises DecompressedFileTooLarge past the
    // limit, DecompressionRatioExceeded past the ratio, DecompressionTurnEnded
    // past the turn (whichever is least).
    void Spend(std::uint64_t bytes);
    // Raises the same when spending the bytes would pass the limit, the
    // ratio or the turn. Once it has raised, every later call raises too: a reader that
    // swallowed the failure (one skipping a record's rest) cannot go on
    // reading as if the bytes had been read.
    void RequireRoom(std::uint64_t bytes);
    // Bytes counted since the last restart.
    std::uint64_t GetSpent() const { return spent_; }
    // Whether a bound was passed since the last restart (every further
    // reading raises).
    bool IsPassed() const { return passed_ != Passed::Nothing; }
    // Bytes that may still be counted before a bound is passed (the largest
    // count when none is set), so that a read asks for no more than one byte
    // past it.
    std::uint64_t GetRoom() const;

private:
    enum class Passed { Nothing, Limit, Ratio, Turn };
    // The least of the bounds set (0: none), and which it is.
    std::uint64_t Bound(Passed& first) const;
    // Notes which bound `bytes` more would pass, then raises for the bound
    // passed, now or before.
    void Check(std::uint64_t bytes);

    std::uint64_t limit_;
    std::uint64_t spent_ = 0;
    Passed passed_ = Passed::Nothing;
    std::uint32_t ratio_ = 0;
    std::uint64_t fileBytes_ = 0;
    std::uint64_t ratioBytes_ = 0;  // ratio_ times fileBytes_, at most the largest count
    std::uint64_t turnBytes_ = 0;
};

// The payload of one archive as it is read, every byte counted against the
// file's budget (shared with the archives around it and inside it).
class BudgetedArchiveReader : public DataReader {
public:
    BudgetedArchiveReader(CompressedFileReader& archive, DecompressionBudget& budget)
        : archive_(archive), budget_(budget) {}
    BudgetedArchiveReader(const BudgetedArchiveReader&) = delete;
    BudgetedArchiveReader& operator=(const BudgetedArchiveReader&) = delete;

    bool HasMore() override { return archive_.HasMore(); }
    void ReadExactly(MutableData target) override;
    std::size_t ReadSome(MutableData target) override;

private:
    CompressedFileReader& archive_;
    DecompressionBudget& budget_;
};

// True when the 8 bytes are exactly a compressed file's tag with its zero byte.
bool IsCompressedReportTag(ConstData firstEightBytes);

// A compressed-file reader over the reader, its 12-byte header read and checked.
std::unique_ptr<CompressedFileReader> OpenCompressedReport(DataReader& reader);

// Reads "PRFILE:" (FormatError otherwise) and the 64-bit big-endian length of
// the next record's body from an archive's payload.
std::uint64_t ReadRecordLength(DataReader& payload);

// The body of one record, read from an archive's payload. Reads past the body raise
// UnexpectedEndOfSection. Destroying the reader skips the rest of the body, errors swallowed.
class CompressedFileSectionReader : public DataReader {
public:
    CompressedFileSectionReader(DataReader& payload, std::uint64_t bodyLength);
    CompressedFileSectionReader(const CompressedFileSectionReader&) = delete;
    CompressedFileSectionReader& operator=(const CompressedFileSectionReader&) = delete;
    ~CompressedFileSectionReader() override;

    bool HasMore() override;
    void ReadExactly(MutableData target) override;
    std::size_t ReadSome(MutableData target) override;
    // The body's length, as its record gave it.
    std::uint64_t GetLength() const { return length_; }

private:
    void ReadFromArchive(MutableData target);

    DataReader& reader_;
    std::uint64_t position_ = 0;
    std::uint64_t length_;
};
