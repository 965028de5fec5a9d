/*
 * Holds back Copy and Skip counts so that neighbours merge, and writes one out when a different
 * operation needs it first. After each call at most one of the two counts is nonzero.
 */
#include "Sharewell/Difference/DifferenceWriter.h"

#include <algorithm>

namespace {

// Writes a long count as operations of at most the longest length each.
template <typename Write>
void WriteInPieces(std::uint64_t count, Write write) {
    while (count > 0) {
        // A count of 0x80000000 becomes two pieces, 0x7FFFFFFF and 1.
        const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, kLongestDifferenceOperation));
        write(piece);
        count -= piece;
    }
}

}  // namespace

void DifferenceWriter::Begin() {
    pendingCopy_ = 0;
    pendingSkip_ = 0;
    output_.Begin();
}

void DifferenceWriter::WriteInstruction(DifferenceOperationCode code, std::uint32_t value) {
    unsigned char bytes[5];
    unsigned count = 0;
    // The loop runs at least once, so even 0 would get a length byte. A Copy of 300 (0x12C)
    // becomes 0x42 0x2C 0x01.
    do {
        bytes[1 + count] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
        ++count;
    } while (value != 0);
    bytes[0] = static_cast<unsigned char>(code | count);
    output_.Receive(ConstData(bytes, 1 + count));
}

void DifferenceWriter::FlushCopy() {
    WriteInPieces(pendingCopy_, [this](std::uint32_t piece) { WriteInstruction(kDifferenceCopy, piece); });
    pendingCopy_ = 0;
}

void DifferenceWriter::FlushSkip() {
    WriteInPieces(pendingSkip_, [this](std::uint32_t piece) { WriteInstruction(kDifferenceSkip, piece); });
    pendingSkip_ = 0;
}

void DifferenceWriter::Insert(ConstData bytes) {
    if (bytes.empty()) return;
    // The copied bytes come earlier in the new file, so they must be written first; a pending Skip
    // can wait.
    FlushCopy();
    while (!bytes.empty()) {
        const std::size_t piece = std::min<std::size_t>(bytes.size(), kLongestDifferenceOperation);
        WriteInstruction(kDifferenceInsert, static_cast<std::uint32_t>(piece));
        output_.Receive(ConstData(bytes.begin, piece));
        bytes.begin += piece;
    }
}

void DifferenceWriter::Skip(std::uint32_t count) {
    if (count == 0) return;
    FlushCopy();
    pendingSkip_ += count;
}

void DifferenceWriter::Copy(std::uint32_t count) {
    if (count == 0) return;
    FlushSkip();
    pendingCopy_ += count;
}

void DifferenceWriter::End() {
    FlushCopy();
    // Nothing after this point reads the old file, so its position no longer matters.
    pendingSkip_ = 0;
    output_.End();
}
