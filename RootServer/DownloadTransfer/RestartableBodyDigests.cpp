/*
 * Passes a body's pieces through up to three lanes (writing, block records, whole-file digest)
 * that read one shared queue, each at its own pace. Pieces carry sequence numbers that keep rising
 * from body to body: frontSequence_ numbers the front of the queue and next_[lane] the piece a
 * lane reads next. The mutex guards this bookkeeping, while the work on a piece runs unlocked
 * under a busy_ mark, and one condition variable announces changes. A body goes through Begin,
 * optionally AddEarlierBytes, then TakeEmptyPiece and Add in turn, AddLast, Wait and
 * TakeFileDigest.
 */
#include "RootServer/DownloadTransfer/RestartableBodyDigests.h"

#include <openssl/objects.h>

#include <utility>

namespace {

// Pieces handed over and not yet digested before TakeEmptyPiece waits.
constexpr std::size_t kQueuedPieces = 8;

// Compares algorithm identifiers, not pointers, since OpenSSL can have more than one EVP_MD object
// for SHA-1.
bool IsSha1(const EVP_MD* digest) { return EVP_MD_get_type(digest) == NID_sha1; }

}  // namespace

RestartableBodyDigests::RestartableBodyDigests(std::uint64_t blockSize) : blockSize_(blockSize) {}

RestartableBodyDigests::~RestartableBodyDigests() {
    {
        // Set under the lock, so that a lane about to sleep cannot miss it between testing its
        // condition and waiting. A lane in the middle of a piece finishes it first, then leaves
        // without reading the rest of the queue.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
}

void RestartableBodyDigests::Begin(std::uint64_t offset, const EVP_MD* fileDigest, PieceWriter write) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A busy lane uses its piece, write_ or the digests without the lock, so none of them may be
    // replaced until the lanes have stopped.
    changed_.wait(lock, [this] { return !busy_[kWriteLane] && !busy_[kBlockLane] && !busy_[kFileLane]; });
    // Pieces left over are dropped but still counted, so frontSequence_ ends as the number of the
    // next piece to be queued: with front 5 and three pieces left, the new body starts at 8.
    while (!queue_.empty()) {
        if (empty_.size() < kQueuedPieces) {
            queue_.front()->length = 0;
            empty_.push_back(std::move(queue_.front()));
        }
        queue_.pop_front();
        ++frontSequence_;
    }
    next_.fill(frontSequence_);
    writtenEnd_ = frontSequence_;
    writeFailure_ = nullptr;
    failed_.fill(false);
    records_.clear();
    position_ = offset;
    block_.Restart();
    pairedFile_.reset();
    file_.reset();
    // At most one of pairedFile_ and file_ is set, and used_[kFileLane] follows file_ alone: a
    // paired SHA-1 needs no lane of its own.
    if (fileDigest && IsSha1(fileDigest) && block_.UsesShaInstructions()) {
        pairedFile_ = std::make_unique<RunningSha1>();
    } else if (fileDigest) {
        file_ = std::make_unique<OpenSSLHash>(fileDigest);
        file_->Begin();
    }
    write_ = std::move(write);
    used_[kWriteLane] = static_cast<bool>(write_);
    used_[kBlockLane] = true;
    used_[kFileLane] = file_ != nullptr;
}

void RestartableBodyDigests::AddEarlierBytes(ConstData bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // position_ and block_ stay untouched: the offset given to Begin already counts these bytes,
    // and the records start after them.
    if (pairedFile_) pairedFile_->Add(bytes.begin, bytes.size());
    if (file_) file_->Receive(bytes);
}

void RestartableBodyDigests::DropFileDigest() {
    std::lock_guard<std::mutex> lock(mutex_);
    pairedFile_.reset();
    file_.reset();
    used_[kFileLane] = false;
}

// Called with the lock held; a new thread blocks on it until the caller lets go. Threads outlive a
// body and serve the next one, so joinable() tells which lanes already run.
void RestartableBodyDigests::StartThreads() {
    for (std::size_t lane = 0; lane < kLanes; ++lane)
        if (used_[lane] && !threads_[lane].joinable())
            threads_[lane] = std::thread([this, lane] { Run(static_cast<Lane>(lane)); });
}

std::unique_ptr<RestartableBodyDigests::Piece> RestartableBodyDigests::TakeEmptyPiece() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kQueuedPieces || stop_; });
    if (empty_.empty()) {
        // The megabyte is allocated without the lock, so the lanes are not held up meanwhile.
        lock.unlock();
        return std::make_unique<Piece>();
    }
    std::unique_ptr<Piece> piece = std::move(empty_.back());
    empty_.pop_back();
    return piece;
}

void RestartableBodyDigests::Add(std::unique_ptr<Piece> piece) {
    if (!piece || piece->length == 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        StartThreads();
        queue_.push_back(std::move(piece));
    }
    changed_.notify_all();
}

void RestartableBodyDigests::AddLast(std::unique_ptr<Piece> piece) {
    if (!piece || piece->length == 0) return;
    std::array<bool, kLanes> lanes{};
    std::uint64_t sequence = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // While a lane still works or lags behind, the piece has to queue: processing it here
        // would break the order of the writes and of the digested bytes.
        if (!IsDrained() || busy_[kWriteLane] || busy_[kBlockLane] || busy_[kFileLane]) {
            StartThreads();
            queue_.push_back(std::move(piece));
            changed_.notify_all();
            return;
        }
        // Every earlier piece is done: the lanes have nothing to read, and
        // marking them busy keeps Begin from starting another body meanwhile.
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            lanes[lane] = used_[lane] && !failed_[lane];
            busy_[lane] = used_[lane];
        }
        sequence = frontSequence_ + queue_.size();
    }
    // In the lanes' order: the bytes are written before their records are
    // given out.
    std::array<bool, kLanes> failed{};
    std::string records;
    for (std::size_t lane = 0; lane < kLanes; ++lane)
        if (lanes[lane]) failed[lane] = !Process(static_cast<Lane>(lane), *piece, records);
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            if (failed[lane]) failed_[lane] = true;
            busy_[lane] = false;
        }
        // Must come before ReleaseRecords, which waits for this very number: the calling thread
        // did the writing itself, so no other thread would end that wait.
        if (used_[kWriteLane] && !failed_[kWriteLane]) writtenEnd_ = sequence + 1;
        if (!failed[kBlockLane]) ReleaseRecords(lock, sequence, records);
        // The piece counts as having passed through the queue, so that the
        // sequence numbers of any piece after it stay in step.
        frontSequence_ = sequence + 1;
        next_.fill(frontSequence_);
        if (empty_.size() < kQueuedPieces) {
            piece->length = 0;
            empty_.push_back(std::move(piece));
        }
    }
    changed_.notify_all();
}

void RestartableBodyDigests::RethrowWriteFailure() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The failure stays stored until the next Begin, so a repeated call raises it again.
    if (writeFailure_) std::rethrow_exception(writeFailure_);
}

// The wait gives up the mutex, which lets the write lane report its progress. If pieces 5 and 6
// are queued and writing 6 fails, writtenEnd_ stays at 6: the records of 5 go out, those of 6 do
// not.
void RestartableBodyDigests::ReleaseRecords(std::unique_lock<std::mutex>& lock, std::uint64_t sequence,
                                            std::string& records) {
    if (used_[kWriteLane])
        changed_.wait(lock, [this, sequence] { return writtenEnd_ > sequence || failed_[kWriteLane] || stop_; });
    if (used_[kWriteLane] && writtenEnd_ <= sequence) {
        // Not written: no record of it or of any later piece.
        failed_[kBlockLane] = true;
        return;
    }
    records_ += records;
}

std::string RestartableBodyDigests::TakeRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(records_, std::string());
}

// Needs the lock. With front 5 and three pieces queued, each lane in use must have reached 8. An
// unused lane's next_ stands still, so it is left out.
bool RestartableBodyDigests::IsDrained() const {
    const std::uint64_t end = frontSequence_ + queue_.size();
    for (std::size_t lane = 0; lane < kLanes; ++lane)
        if (used_[lane] && next_[lane] != end) return false;
    return true;
}

void RestartableBodyDigests::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return IsDrained() || stop_; });
}

// Both digests are released whatever the outcome, so a second call for the same body returns a
// default HashValue.
HashValue RestartableBodyDigests::TakeFileDigest() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The paired digest fails with the block lane, the other with its own.
    const bool failed = pairedFile_ ? failed_[kBlockLane] : failed_[kFileLane];
    HashValue value;
    if (!failed) {
        try {
            if (pairedFile_) value = pairedFile_->Finish();
            if (file_) value = file_->GetHashValue();
        } catch (...) {
            value = HashValue();  // the finished file is read and digested instead
        }
    }
    pairedFile_.reset();
    file_.reset();
    return value;
}

// Needs the lock. Pieces leave from the front, once every lane in use has passed them: with front
// 5 and lanes at 7 and 6, piece 5 goes and piece 6 stays.
void RestartableBodyDigests::RecycleDigested() {
    const auto done = [this] {
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            if (used_[lane] && next_[lane] <= frontSequence_) return false;
        return true;
    };
    while (!queue_.empty() && done()) {
        if (empty_.size() < kQueuedPieces) {
            queue_.front()->length = 0;
            empty_.push_back(std::move(queue_.front()));
        }
        queue_.pop_front();
        ++frontSequence_;
    }
}

bool RestartableBodyDigests::Process(Lane lane, const Piece& piece, std::string& records) {
    try {
        switch (lane) {
            case kWriteLane: write_(piece); break;
            case kBlockLane: DigestBlocks(piece, records); break;
            default: file_->Receive(ConstData(piece.bytes.get(), piece.length)); break;
        }
        return true;
    } catch (...) {
        // Write lane: nothing more is written, and the receiving thread
        // learns why. Block lane: no more records, so a resumed transfer
        // starts at the last record written (and no paired digest). File
        // lane: no digest. Without a digest the finished file is read again
        // to check it.
        if (lane == kWriteLane) {
            // Run and AddLast both call Process without holding the lock, so it can be taken here.
            std::lock_guard<std::mutex> lock(mutex_);
            writeFailure_ = std::current_exception();
        }
        return false;
    }
}

void RestartableBodyDigests::Run(Lane lane) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock,
                      [this, lane] { return (used_[lane] && next_[lane] < frontSequence_ + queue_.size()) || stop_; });
        if (stop_) return;
        const std::uint64_t sequence = next_[lane];
        // The reference outlasts the unlock below: next_[lane] is raised after the work, and until
        // then RecycleDigested cannot pop this piece.
        const Piece& piece = *queue_[static_cast<std::size_t>(sequence - frontSequence_)];
        // A failed lane still steps through the pieces without working on them; otherwise they
        // would not be recycled and Wait would not return.
        const bool skip = failed_[lane];
        busy_[lane] = true;
        lock.unlock();
        std::string records;
        const bool failed = !skip && !Process(lane, piece, records);
        lock.lock();
        if (failed) failed_[lane] = true;
        if (lane == kWriteLane && !failed_[kWriteLane]) writtenEnd_ = sequence + 1;
        // busy_ stays set while this waits for the writing, so Begin cannot reset the state in
        // between.
        if (lane == kBlockLane && !failed_[kBlockLane]) ReleaseRecords(lock, sequence, records);
        busy_[lane] = false;
        ++next_[lane];
        RecycleDigested();
        changed_.notify_all();
    }
}

// With 10,000-byte blocks and position_ at 1,048,576, block_ already holds 8,576 bytes, so room is
// 1,424; a full piece then completes 105 blocks and leaves 7,152 bytes for the next piece. This
// relies on Begin's offset being a multiple of blockSize_, since block_ starts empty there, and on
// blockSize_ not being zero. An unfinished block at the end of the body gets no record.
void RestartableBodyDigests::DigestBlocks(const Piece& piece, std::string& records) {
    const char* data = piece.bytes.get();
    std::size_t length = piece.length;
    std::size_t room = static_cast<std::size_t>(blockSize_ - position_ % blockSize_);
    position_ += length;
    const auto add = [this](const char* bytes, std::size_t size) {
        if (pairedFile_)
            RunningSha1::AddToBoth(block_, *pairedFile_, bytes, size);
        else
            block_.Add(bytes, size);
    };
    while (length >= room) {
        add(data, room);
        records += block_.Finish().ToHex();
        data += room;
        length -= room;
        room = static_cast<std::size_t>(blockSize_);
    }
    add(data, length);
}
