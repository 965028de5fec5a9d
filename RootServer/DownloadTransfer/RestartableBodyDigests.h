#pragma once
// The two digests of a restartable download, each computed on a thread of
// its own while the receiving thread reads the socket and writes the file:
// the SHA-1 of each 10,000-byte block (the resume records) and, when the item
// declares a hash, the digest of the whole file. Each costs about as much as
// receiving and writing the bytes, so on the receiving thread, or one after
// the other on one thread, they set the pace.
//
// The body travels in pieces of a megabyte: the receiving thread fills an
// empty piece, writes it to the file in one write and only then hands it
// over here, so a record is never made before the bytes it describes are
// written. Both digests read the same piece; it is used again once both are
// done with it, so the bytes are copied once, from the transport's buffer
// into the piece.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/OpenSSL/OpenSSLHash.h"

class RestartableBodyDigests {
public:
    // Part of the body, filled by the receiving thread.
    struct Piece {
        static constexpr std::size_t kCapacity = 1024 * 1024;
        std::unique_ptr<char[]> bytes{new char[kCapacity]};
        std::size_t length = 0;
    };

    // blockSize: the bytes each record covers.
    explicit RestartableBodyDigests(std::uint64_t blockSize);
    ~RestartableBodyDigests();
    RestartableBodyDigests(const RestartableBodyDigests&) = delete;
    RestartableBodyDigests& operator=(const RestartableBodyDigests&) = delete;

    // Starts a body whose first byte lies at offset of the file (a multiple
    // of the block size). file: the running digest of the bytes before it,
    // null when none is wanted. Drops whatever an earlier body left.
    void Begin(std::uint64_t offset, std::unique_ptr<OpenSSLHash> file);
    // An empty piece to fill; waits while a few megabytes are still to be
    // digested.
    std::unique_ptr<Piece> TakeEmptyPiece();
    // Hands over a piece whose bytes are in the file.
    void Add(std::unique_ptr<Piece> piece);
    // The records (40 hexadecimal digits each) of the blocks completed so far
    // and not taken before.
    std::string TakeRecords();
    // Waits until every piece handed over is digested.
    void Wait();
    // After Wait: the whole file's digest (null when none was wanted or the
    // digest failed).
    std::unique_ptr<OpenSSLHash> TakeFileDigest();

private:
    // The two digest threads, each reading every piece in order.
    enum Lane : std::size_t { kBlockLane = 0, kFileLane = 1, kLanes = 2 };

    // SHA-1 of consecutive blocks, restarted without fetching the algorithm
    // again for each block.
    class BlockDigest {
    public:
        BlockDigest();
        ~BlockDigest();
        BlockDigest(const BlockDigest&) = delete;
        BlockDigest& operator=(const BlockDigest&) = delete;
        void Restart();
        void Add(const char* data, std::size_t length);
        // Appends the block's 40 lower-case hexadecimal digits and restarts.
        void FinishInto(std::string& records);

    private:
        EVP_MD* algorithm_ = nullptr;
        EVP_MD_CTX* context_ = nullptr;
    };

    void Run(Lane lane);
    void DigestBlocks(const Piece& piece);
    bool IsDrained() const;
    void RecycleDigested();

    const std::uint64_t blockSize_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Pieces handed over and not yet read by both lanes; the front one has
    // the sequence number frontSequence_, each lane reads next_[lane] next.
    std::deque<std::unique_ptr<Piece>> queue_;
    std::uint64_t frontSequence_ = 0;
    std::array<std::uint64_t, kLanes> next_{};
    std::array<bool, kLanes> busy_{};
    std::array<bool, kLanes> failed_{};
    std::vector<std::unique_ptr<Piece>> empty_;
    bool stop_ = false;
    std::string records_;
    // Touched by its lane only while that lane is busy.
    BlockDigest block_;
    std::uint64_t position_ = 0;
    std::unique_ptr<OpenSSLHash> file_;
    std::array<std::thread, kLanes> threads_;
};
