#include "ReportIngest/Buffer/ArchiveRecords.h"

#include <algorithm>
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

InflatesPastHonestContent::InflatesPastHonestContent(std::uint64_t honestBytes)
    : ExceptionPL("The archives of the report file decompress to more than the " + std::to_string(honestBytes) +
                  " bytes honest content of its size does; it is read in its sender's turns.") {}

void DecompressionBudget::LimitToRatio(std::uint32_t ratio, std::uint64_t fileBytes) {
    ratio_ = ratio;
    fileBytes_ = fileBytes;
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    ratioBytes_ = ratio == 0 ? 0 : fileBytes > most / ratio ? most : fileBytes * ratio;
}

namespace {

// Twice the limit: what a file's records left out of the count still count
// against.
std::uint64_t Twice(std::uint64_t limit) {
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    return limit > most / 2 ? most : 2 * limit;
}

}  // namespace

std::uint64_t DecompressionBudget::Room(Passed& first, bool& over) const {
    // The bound with the least room left is the one passed first; one the
    // count is already past (by the read that passed it) has none at all.
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
    first = Passed::Nothing;
    over = false;
    const auto consider = [&](std::uint64_t used, std::uint64_t bound, Passed which) {
        const bool past = used > bound;
        const std::uint64_t left = past ? 0 : bound - used;
        if (over) return;
        if (first == Passed::Nothing || past || left < room) {
            room = left;
            first = which;
            over = past;
        }
    };
    if (limit_ != 0) {
        consider(spent_ - leftOut_, limit_, Passed::Limit);
        consider(spent_, Twice(limit_), Passed::Limit);
    }
    if (ratioBytes_ != 0) consider(spent_, ratioBytes_, Passed::Ratio);
    if (honestBytes_ != 0) consider(spent_, honestBytes_, Passed::Honest);
    return room;
}

std::uint64_t DecompressionBudget::GetRoom() const {
    Passed first = Passed::Nothing;
    bool over = false;
    return Room(first, over);
}

void DecompressionBudget::Check(std::uint64_t bytes) {
    if (passed_ == Passed::Nothing) {
        Passed first = Passed::Nothing;
        bool over = false;
        const std::uint64_t room = Room(first, over);
        if (first != Passed::Nothing && (over || bytes > room)) passed_ = first;
    }
    if (passed_ == Passed::Limit) throw DecompressedFileTooLarge(limit_);
    if (passed_ == Passed::Ratio) throw DecompressionRatioExceeded(ratio_, fileBytes_);
    if (passed_ == Passed::Honest) throw InflatesPastHonestContent(honestBytes_);
}

void DecompressionBudget::Spend(std::uint64_t bytes) {
    spent_ += bytes;
    Check(0);
}

void DecompressionBudget::RequireRoom(std::uint64_t bytes) { Check(bytes); }

bool DecompressionBudget::LeaveOutSince(const Mark& mark) {
    if ((passed_ != Passed::Nothing && passed_ != Passed::Limit) || limit_ == 0 || spent_ > Twice(limit_)) return false;
    leftOut_ = mark.leftOut + (spent_ - mark.spent);
    passed_ = Passed::Nothing;
    return true;
}

std::size_t BudgetedArchiveReader::GiveHeld(MutableData target) {
    const std::size_t count = std::min(held_.size(), target.size());
    if (count != 0) std::memcpy(target.begin, held_.data(), count);
    held_.erase(0, count);
    return count;
}

void BudgetedArchiveReader::ReadExactly(MutableData target) {
    const std::size_t held = std::min(held_.size(), target.size());
    const MutableData rest(target.begin + held, target.end);
    // Held bytes were counted when they were read.
    budget_.RequireRoom(rest.size());
    GiveHeld(target);
    if (rest.empty()) return;
    archive_.ReadExactly(rest);
    budget_.Spend(rest.size());
}

std::size_t BudgetedArchiveReader::ReadSome(MutableData target) {
    // A file over its budget gives nothing more, not even while the readers
    // around it skip what is left of their records.
    budget_.RequireRoom(0);
    const std::size_t given = GiveHeld(target);
    if (given == target.size()) return given;
    MutableData rest(target.begin + given, target.end);
    // No more than one byte past the bound: a bomb is stopped as it passes
    // it, not a whole buffer later.
    const std::uint64_t room = budget_.GetRoom();
    if (room < rest.size()) rest = MutableData(rest.begin, static_cast<std::size_t>(room) + 1);
    const std::size_t got = archive_.ReadSome(rest);
    try {
        budget_.Spend(got);
    } catch (...) {
        // Nothing given after all: the bytes wait for a reading that goes on.
        held_.assign(target.begin, given + got);
        throw;
    }
    return given + got;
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
