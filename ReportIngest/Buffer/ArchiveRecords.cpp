#include "ReportIngest/Buffer/ArchiveRecords.h"

#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Compressed/CompressedFileErrors.h"

DecompressedFileTooLarge::DecompressedFileTooLarge(std::uint64_t limit)
    : ExceptionPL("The archives of the report file decompress to more than the limit of " + std::to_string(limit) +
                  " bytes for one file, all nesting levels counted.") {}

DecompressionRatioExceeded::DecompressionRatioExceeded(std::uint32_t ratio, std::uint64_t fileBytes)
    : ExceptionPL("The archives of the report file decompress to more than " + std::to_string(ratio) + " times its " +
                  std::to_string(fileBytes) + " bytes, all nesting levels counted.") {}

DecompressionTurnEnded::DecompressionTurnEnded(std::uint64_t turnBytes)
    : ExceptionPL("The archives of the report file decompress to more than the " + std::to_string(turnBytes) +
                  " bytes of its first turn; it is read again in a later one.") {}

void DecompressionBudget::LimitToRatio(std::uint32_t ratio, std::uint64_t fileBytes) {
    ratio_ = ratio;
    fileBytes_ = fileBytes;
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    ratioBytes_ = ratio == 0 ? 0 : fileBytes > most / ratio ? most : fileBytes * ratio;
}

std::uint64_t DecompressionBudget::Bound(Passed& first) const {
    // The least bound is the one passed first.
    std::uint64_t bound = limit_;
    first = Passed::Limit;
    const auto consider = [&](std::uint64_t other, Passed which) {
        if (other != 0 && (bound == 0 || other < bound)) {
            bound = other;
            first = which;
        }
    };
    consider(ratioBytes_, Passed::Ratio);
    consider(turnBytes_, Passed::Turn);
    return bound;
}

std::uint64_t DecompressionBudget::GetRoom() const {
    Passed first = Passed::Nothing;
    const std::uint64_t bound = Bound(first);
    if (bound == 0) return std::numeric_limits<std::uint64_t>::max();
    return spent_ >= bound ? 0 : bound - spent_;
}

void DecompressionBudget::Check(std::uint64_t bytes) {
    if (passed_ == Passed::Nothing) {
        Passed first = Passed::Nothing;
        const std::uint64_t bound = Bound(first);
        if (bound != 0 && (spent_ > bound || bytes > bound - spent_)) passed_ = first;
    }
    if (passed_ == Passed::Limit) throw DecompressedFileTooLarge(limit_);
    if (passed_ == Passed::Ratio) throw DecompressionRatioExceeded(ratio_, fileBytes_);
    if (passed_ == Passed::Turn) throw DecompressionTurnEnded(turnBytes_);
}

void DecompressionBudget::Spend(std::uint64_t bytes) {
    spent_ += bytes;
    Check(0);
}

void DecompressionBudget::RequireRoom(std::uint64_t bytes) { Check(bytes); }

void BudgetedArchiveReader::ReadExactly(MutableData target) {
    budget_.RequireRoom(target.size());
    archive_.ReadExactly(target);
    budget_.Spend(target.size());
}

std::size_t BudgetedArchiveReader::ReadSome(MutableData target) {
    // A file over its budget gives nothing more, not even while the readers
    // around it skip what is left of their records.
    budget_.RequireRoom(0);
    // No more than one byte past the bound: a bomb is stopped as it passes
    // it, not a whole buffer later.
    const std::uint64_t room = budget_.GetRoom();
    if (room < target.size()) target = MutableData(target.begin, static_cast<std::size_t>(room) + 1);
    const std::size_t got = archive_.ReadSome(target);
    budget_.Spend(got);
    return got;
}

bool IsCompressedReportTag(ConstData bytes) {
    if (bytes.size() != 8) return false;
    return std::memcmp(bytes.begin, "##SN001\0", 8) == 0 || std::memcmp(bytes.begin, "##SC001\0", 8) == 0;
}

std::unique_ptr<CompressedFileReader> OpenCompressedReport(DataReader& reader) {
    auto compressed = std::make_unique<CompressedFileReader>();
    compressed->Open(reader);
    return compressed;
}

std::uint64_t ReadRecordLength(DataReader& reader) {
    std::array<char, 7> tag{};
    reader.ReadExactly(MutableData(tag.data(), tag.size()));
    if (std::memcmp(tag.data(), "PRFILE:", 7) != 0) throw FormatError();
    std::array<unsigned char, 8> length{};
    reader.ReadExactly(MutableData(reinterpret_cast<char*>(length.data()), length.size()));
    std::uint64_t value = 0;
    for (unsigned char byte : length) value = (value << 8) | byte;
    return value;
}

CompressedFileSectionReader::CompressedFileSectionReader(DataReader& reader, std::uint64_t bodyLength)
    : reader_(reader), length_(bodyLength) {}

CompressedFileSectionReader::~CompressedFileSectionReader() {
    try {
        std::array<char, 4096> scratch{};
        while (reader_.HasMore() && position_ < length_) ReadSome(MutableData(scratch.data(), scratch.size()));
    } catch (...) {
        // What is left of a damaged body is of no use to anyone.
    }
}

bool CompressedFileSectionReader::HasMore() { return reader_.HasMore() && position_ < length_; }

void CompressedFileSectionReader::ReadFromArchive(MutableData target) {
    try {
        reader_.ReadExactly(target);
    } catch (const UnexpectedEndOfCompressedFile&) {
        throw UnexpectedEndOfSection();
    }
}

void CompressedFileSectionReader::ReadExactly(MutableData target) {
    const std::uint64_t wanted = target.size();
    // A read may reach the body's end exactly (a nested archive reads its last
    // bytes so); only a read past it fails.
    if (wanted > length_ - position_) throw UnexpectedEndOfSection();
    ReadFromArchive(target);
    position_ += wanted;
}

std::size_t CompressedFileSectionReader::ReadSome(MutableData target) {
    const std::uint64_t wanted = target.size();
    const std::uint64_t left = length_ - position_;
    if (left <= wanted) {
        const auto count = static_cast<std::size_t>(left);
        ReadFromArchive(MutableData(target.begin, count));
        position_ = length_;
        return count;
    }
    const std::size_t got = reader_.ReadSome(target);
    if (got != target.size()) throw UnexpectedEndOfSection();
    position_ += wanted;
    return got;
}
