#pragma once
// One file's sliding window in the difference engine.

#include <cstddef>
#include <cstdint>
#include <vector>

class FileReader;

// A buffer of 71,680 bytes over a file. Offsets in the buffer:
//
//   [0, resolved)      already described by an operation
//   [resolved, end)    buffered and not yet described
//   scan               the next byte the matcher looks at (resolved..end)
//
// `base` is the file position of the buffer's first byte, so buffer offset o
// is file position base + o.
class DifferenceWindow {
public:
    static constexpr std::size_t kBufferSize = 71680;
    // The most unresolved bytes kept behind the scan before older ones are
    // given up.
    static constexpr std::size_t kKeptBehind = 8192;

    explicit DifferenceWindow(FileReader& reader);

    // Nothing when the file is at its end or more than kKeptBehind
    // unresolved bytes are buffered; otherwise the unresolved bytes move to
    // the buffer's front and as much of the file is read as fits.
    void Refill();

    // True when the scan has reached the buffered end, the file has more,
    // and more than kKeptBehind unresolved bytes are buffered.
    bool MustGiveUp() const;
    // How many bytes MustGiveUp would give up.
    std::size_t GiveUpCount() const { return end_ - resolved_ - kKeptBehind; }

    bool ScannedAll() const { return scan_ == end_; }
    bool FileHasMore() const;

    const unsigned char* Data() const { return buffer_.data(); }
    std::size_t Resolved() const { return resolved_; }
    std::size_t End() const { return end_; }
    std::size_t Scan() const { return scan_; }
    std::uint64_t Base() const { return base_; }
    std::uint64_t ScanPosition() const { return base_ + scan_; }
    std::uint64_t ResolvedPosition() const { return base_ + resolved_; }

    void SetScan(std::size_t scan) { scan_ = scan; }
    // Marks count more bytes as described; the scan follows when behind.
    void Resolve(std::size_t count);

    // The buffer offset of a matcher position (32-bit, wrapping), taken as
    // the nearest position at or before the scan; false when it lies before
    // the resolved start (or before the file's start).
    bool Locate(std::uint32_t position, std::size_t& offset) const;

private:
    FileReader& reader_;
    std::vector<unsigned char> buffer_;
    std::size_t resolved_ = 0;
    std::size_t end_ = 0;
    std::size_t scan_ = 0;
    std::uint64_t base_ = 0;
};
