#pragma once
// The match finder of the difference engine: it proposes pairs of positions
// (one in the new file, one in the old) where equal content may start.

#include <cstddef>
#include <cstdint>

// A position p stands for the 32 bytes that end just before offset p of its
// file. The finder reads both files once, byte by byte, keeps a rolling hash
// of each (hash = hash * 2 + byte, so only the last 32 bytes count), samples
// every 4th position of the new file and every 5th of the old, and remembers
// in one shared table of 1,000,003 slots which file last sampled into each
// slot, and where. A candidate is a pair whose fingerprints met in one slot;
// the caller checks the bytes, so a collision or a stale slot costs time,
// never correctness. Positions at or before the end of the last accepted
// match are never proposed.
//
// Positions and counts are 32-bit and wrap beyond 4 GB; the caller maps a
// candidate to its window relative to the scan position (see MakeDifference).
//
// The table and its side bits (about 4 MB) are mapped zero-filled when the
// finder is built and unmapped with it; pages the finder never samples into
// are never touched, so small files cost little. One finder per file pair.
class DifferenceMatcher {
public:
    static constexpr std::uint32_t kTableSize = 1000003;

    struct Candidate {
        std::uint32_t newPosition = 0;
        std::uint32_t oldPosition = 0;
        bool operator==(const Candidate&) const = default;
    };

    // A range the finder consumes from the front.
    struct Range {
        const unsigned char* begin = nullptr;
        const unsigned char* end = nullptr;
        bool empty() const { return begin == end; }
    };

    DifferenceMatcher();
    ~DifferenceMatcher();
    DifferenceMatcher(const DifferenceMatcher&) = delete;
    DifferenceMatcher& operator=(const DifferenceMatcher&) = delete;

    // Consumes bytes of both ranges, alternately, until it has a candidate or
    // a range runs out; (0, 0) means none. A side that is empty at entry
    // leaves the other side to the one-sided scans below.
    Candidate FindCandidate(Range& newRange, Range& oldRange);
    // The one-sided forms: they only read the table.
    Candidate ScanNew(Range& newRange);
    Candidate ScanOld(Range& oldRange);

    // A match ending at these positions was accepted: a side whose count is
    // behind its end jumps to it (count and bound become the end, the hash
    // starts again); a side already past it keeps everything.
    void SetResolved(std::uint32_t newEnd, std::uint32_t oldEnd);

    std::uint32_t GetNewCount() const { return newCount_; }
    std::uint32_t GetOldCount() const { return oldCount_; }

private:
    bool IsNewSide(std::uint32_t slot) const { return (sides_[slot >> 6] >> (slot & 63)) & 1u; }
    void MarkNewSide(std::uint32_t slot) { sides_[slot >> 6] |= std::uint64_t{1} << (slot & 63); }
    void MarkOldSide(std::uint32_t slot) { sides_[slot >> 6] &= ~(std::uint64_t{1} << (slot & 63)); }

    std::uint32_t newHash_ = 0;
    std::uint32_t oldHash_ = 0;
    std::uint32_t newCount_ = 0;
    std::uint32_t oldCount_ = 0;
    std::uint32_t newBound_ = 0;
    std::uint32_t oldBound_ = 0;
    // Count modulo 5 on the old side, kept beside the count.
    std::uint32_t oldPhase_ = 0;

    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    std::uint32_t* slots_ = nullptr;
    std::uint64_t* sides_ = nullptr;
};
