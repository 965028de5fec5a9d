#pragma once
// The writing and the two digests of a restartable download's body, each on
// a thread of its own while the receiving thread reads the socket: the
// pieces written to the file, the SHA-1 of each 10,000-byte block (the
// resume records) and, when the item declares a hash, the digest of the
// whole file. A declared SHA-1 is advanced with the block records in one
// pass where the processor has the SHA instructions (RunningSha1.h), on one
// thread; any other declared algorithm runs on a thread beside the records.
//
// The body travels in pieces of a megabyte: the receiving thread fills an
// empty piece and hands it over here. A block's record is given out only
// once the piece that completes the block is written, so a record never
// comes before the bytes it describes. The lanes read the piece where it
// is; it is used again once they are all done with it, so the bytes are
// copied once, from the transport's buffer into the piece. The last piece
// of a body is written and digested on the receiving thread when nothing
// else is waiting, so a small body wakes no other thread.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "RootServer/DownloadTransfer/RunningSha1.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"

class RestartableBodyDigests {
public:
    // Part of the body, filled by the receiving thread. The bytes start on
    // a page boundary, so that a whole piece can be written to the file
    // directly (O_DIRECT).
    struct Piece {
        static constexpr std::size_t kCapacity = 1024 * 1024;
        static constexpr std::size_t kAlignment = 4096;
        struct AlignedDelete {
            void operator()(char* bytes) const { ::operator delete[](bytes, std::align_val_t{kAlignment}); }
        };
        std::unique_ptr<char[], AlignedDelete> bytes{
            static_cast<char*>(::operator new[](kCapacity, std::align_val_t{kAlignment}))};
        std::size_t length = 0;
        // The file offset of the first byte.
        std::uint64_t position = 0;
    };
    // Writes a piece's bytes to the file at its position; a file error
    // stops the body's writing.
    using PieceWriter = std::function<void(const Piece&)>;

    // blockSize: the bytes each record covers.
    explicit RestartableBodyDigests(std::uint64_t blockSize);
    ~RestartableBodyDigests();
    RestartableBodyDigests(const RestartableBodyDigests&) = delete;
    RestartableBodyDigests& operator=(const RestartableBodyDigests&) = delete;

    // Starts a body whose first byte lies at offset of the file (a multiple
    // of the block size). fileDigest: the algorithm of the whole file's
    // digest, null when none is wanted; write: writes each piece in order
    // (empty: the pieces are in the file when handed over). Drops whatever
    // an earlier body left.
    void Begin(std::uint64_t offset, const EVP_MD* fileDigest, PieceWriter write = {});
    // Before the body's first piece: the file's bytes before the offset, in
    // order, for the whole file's digest only.
    void AddEarlierBytes(ConstData bytes);
    // Gives up the whole file's digest of this body (its earlier bytes could
    // not be read).
    void DropFileDigest();
    // An empty piece to fill; waits while a few megabytes are still to be
    // written or digested.
    std::unique_ptr<Piece> TakeEmptyPiece();
    // Hands over a piece, its position set.
    void Add(std::unique_ptr<Piece> piece);
    // Hands over the body's last piece: written and digested on the calling
    // thread when every piece before it is done, handed over like the
    // others otherwise.
    void AddLast(std::unique_ptr<Piece> piece);
    // Raises the file error that stopped the body's writing, if any; no
    // piece after the one that failed was written.
    void RethrowWriteFailure();
    // The records (40 hexadecimal digits each) of the blocks completed so far
    // and not taken before.
    std::string TakeRecords();
    // Waits until every piece handed over is written and digested.
    void Wait();
    // After Wait: the whole file's digest (empty when none was wanted, it
    // was dropped or the digest failed).
    HashValue TakeFileDigest();

private:
    // The threads, each reading every piece in order: the writing, the
    // block records (with a declared SHA-1 paired with them), and any other
    // declared algorithm.
    enum Lane : std::size_t { kWriteLane = 0, kBlockLane = 1, kFileLane = 2, kLanes = 3 };

    void Run(Lane lane);
    // A lane's work on one piece; false when it failed. records: the block
    // lane's records of the piece.
    bool Process(Lane lane, const Piece& piece, std::string& records);
    // Under the lock, after the block lane's work on the piece of sequence
    // number sequence: gives its records out once the piece is written, or
    // drops them (and any later ones) when its writing failed.
    void ReleaseRecords(std::unique_lock<std::mutex>& lock, std::uint64_t sequence, std::string& records);
    void DigestBlocks(const Piece& piece, std::string& records);
    bool IsDrained() const;
    void RecycleDigested();
    void StartThreads();

    const std::uint64_t blockSize_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Pieces handed over and not yet read by every lane in use; the front
    // one has the sequence number frontSequence_, each lane reads next_[lane]
    // next.
    std::deque<std::unique_ptr<Piece>> queue_;
    std::uint64_t frontSequence_ = 0;
    std::array<std::uint64_t, kLanes> next_{};
    std::array<bool, kLanes> used_{};
    std::array<bool, kLanes> busy_{};
    std::array<bool, kLanes> failed_{};
    std::vector<std::unique_ptr<Piece>> empty_;
    PieceWriter write_;
    // Pieces written, counted in sequence numbers (the next one to write
    // when the writing has not failed), and the failure that stopped it.
    std::uint64_t writtenEnd_ = 0;
    std::exception_ptr writeFailure_;
    bool stop_ = false;
    std::string records_;
    // Touched by its lane only while that lane is busy.
    RunningSha1 block_;
    std::uint64_t position_ = 0;
    // A declared SHA-1 that the block lane advances with the records.
    std::unique_ptr<RunningSha1> pairedFile_;
    // Any other declared algorithm, on the file lane.
    std::unique_ptr<OpenSSLHash> file_;
    std::array<std::thread, kLanes> threads_;
};
