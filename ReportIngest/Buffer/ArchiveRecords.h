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
// whatever their level, and ends the reading once they pass its limit. A
// record that passed the limit by itself (a bomb among a relay's records) may
// be left out of that count, so that its neighbours are read on, within twice
// the limit in all. The budget may end a reading sooner, by the bound of
// honest content (a first look at a file, which is read whole later in its
// sender's turns when it inflates past what honest reports do) or by a ratio
// to the file's own size (off by default).

#include <cstdint>
#include <memory>
#include <string>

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

// The archives of one report file decompress to more than honest content of
// its size does: nothing is refused for it, the file is read again in its
// sender's turns.
class InflatesPastHonestContent : public ExceptionPL {
public:
    explicit InflatesPastHonestContent(std::uint64_t honestBytes);
};

// The decompressed bytes one report file may give, all its archives at every
// nesting level counted together; 0 is no limit.
class DecompressionBudget {
public:
    explicit DecompressionBudget(std::uint64_t limit) : limit_(limit) {}

    // Starts the count afresh (a new reading of a file), without a ratio or
    // an honest bound.
    void Restart() {
        spent_ = 0;
        leftOut_ = 0;
        passed_ = Passed::Nothing;
        ratio_ = 0;
        ratioBytes_ = 0;
        honestBytes_ = 0;
    }
    // Bounds the count to `ratio` times the file's size as well, until the
    // next restart (0: no such bound).
    void LimitToRatio(std::uint32_t ratio, std::uint64_t fileBytes);
    // Bounds this reading to `bytes` as well, what honest content of the
    // file's size inflates to at most, until the next restart (0: no such
    // bound).
    void LimitToHonestContent(std::uint64_t bytes) { honestBytes_ = bytes; }
    // Counts bytes handed out; raises DecompressedFileTooLarge past the
    // limit, DecompressionRatioExceeded past the ratio,
    // InflatesPastHonestContent past the honest bound (whichever is least).
    void Spend(std::uint64_t bytes);
    // Raises the same when spending the bytes would pass the limit, the
    // ratio or the honest bound. Once it has raised, every later call raises too: a reader that
    // swallowed the failure (one skipping a record's rest) cannot go on
    // reading as if the bytes had been read.
    void RequireRoom(std::uint64_t bytes);
    // Bytes counted since the last restart, those left out included.
    std::uint64_t GetSpent() const { return spent_; }
    // Whether a bound was passed since the last restart (every further
    // reading raises).
    bool IsPassed() const { return passed_ != Passed::Nothing; }
    // Bytes that may still be counted before a bound is passed (the largest
    // count when none is set), so that a read asks for no more than one byte
    // past it.
    std::uint64_t GetRoom() const;
    std::uint64_t GetLimit() const { return limit_; }

    // Where a record's bytes begin in the count.
    struct Mark {
        std::uint64_t spent = 0;
        std::uint64_t leftOut = 0;
    };
    Mark GetMark() const { return {spent_, leftOut_}; }
    // The bytes counted since the mark, a record's that passed the limit,
    // no longer count against the limit (they still count in GetSpent and
    // against the ratio and the honest bound), and the reading may go on.
    // False, nothing changed, when another bound was passed, there is no
    // limit, or all bytes counted went past twice the limit.
    bool LeaveOutSince(const Mark& mark);

private:
    enum class Passed { Nothing, Limit, Ratio, Honest };
    // The bytes that may still be counted before the first bound is
    // passed, which bound that is (Nothing: none is set) and whether the
    // count is past it already.
    std::uint64_t Room(Passed& first, bool& over) const;
    // Notes which bound `bytes` more would pass, then raises for the bound
    // passed, now or before.
    void Check(std::uint64_t bytes);

    std::uint64_t limit_;
    std::uint64_t spent_ = 0;
    std::uint64_t leftOut_ = 0;  // bytes of records left out of the count against the limit
    Passed passed_ = Passed::Nothing;
    std::uint32_t ratio_ = 0;
    std::uint64_t fileBytes_ = 0;
    std::uint64_t ratioBytes_ = 0;  // ratio_ times fileBytes_, at most the largest count
    std::uint64_t honestBytes_ = 0;
};

// The payload of one archive as it is read, every byte counted against the
// file's budget (shared with the archives around it and inside it). Bytes
// read from the archive in the read that passed a bound are held, not lost:
// should the budget let the reading go on (a record left out), they come
// first, so that the records after stay where their framing says.
class BudgetedArchiveReader : public DataReader {
public:
    BudgetedArchiveReader(CompressedFileReader& archive, DecompressionBudget& budget)
        : archive_(archive), budget_(budget) {}
    BudgetedArchiveReader(const BudgetedArchiveReader&) = delete;
    BudgetedArchiveReader& operator=(const BudgetedArchiveReader&) = delete;

    bool HasMore() override { return !held_.empty() || archive_.HasMore(); }
    void ReadExactly(MutableData target) override;
    std::size_t ReadSome(MutableData target) override;

private:
    // Copies held bytes to the start of the target; returns how many.
    std::size_t GiveHeld(MutableData target);

    CompressedFileReader& archive_;
    DecompressionBudget& budget_;
    std::string held_;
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
