#include "RootServer/DownloadTransfer/RestartableBodyDigests.h"

#include <utility>

#include "Sharewell/OpenSSL/OpenSSLErrors.h"

namespace {

// Pieces handed over and not yet digested before TakeEmptyPiece waits.
constexpr std::size_t kQueuedPieces = 8;

}  // namespace

// ---- BlockDigest ----

RestartableBodyDigests::BlockDigest::BlockDigest() {
    GetSHA1Digest();  // OpenSSL set up
    algorithm_ = RequireOpenSSLPointer<DigestFailed>(EVP_MD_fetch(nullptr, "SHA1", nullptr));
    context_ = EVP_MD_CTX_new();
    if (!context_) {
        EVP_MD_free(algorithm_);
        ThrowOpenSSLFailure<DigestFailed>();
    }
}

RestartableBodyDigests::BlockDigest::~BlockDigest() {
    EVP_MD_CTX_free(context_);
    EVP_MD_free(algorithm_);
}

void RestartableBodyDigests::BlockDigest::Restart() {
    RequireOpenSSLSuccess<DigestFailed>(EVP_DigestInit_ex2(context_, algorithm_, nullptr));
}

void RestartableBodyDigests::BlockDigest::Add(const char* data, std::size_t length) {
    RequireOpenSSLSuccess<DigestFailed>(EVP_DigestUpdate(context_, data, length));
}

void RestartableBodyDigests::BlockDigest::FinishInto(std::string& records) {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    RequireOpenSSLSuccess<DigestFailed>(EVP_DigestFinal_ex(context_, value, &length));
    records += HashValue(ConstData(value, length)).ToHex();
    Restart();
}

// ---- RestartableBodyDigests ----

RestartableBodyDigests::RestartableBodyDigests(std::uint64_t blockSize) : blockSize_(blockSize) {}

RestartableBodyDigests::~RestartableBodyDigests() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
}

void RestartableBodyDigests::Begin(std::uint64_t offset, std::unique_ptr<OpenSSLHash> file) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_[kBlockLane] && !busy_[kFileLane]; });
    while (!queue_.empty()) {
        if (empty_.size() < kQueuedPieces) {
            queue_.front()->length = 0;
            empty_.push_back(std::move(queue_.front()));
        }
        queue_.pop_front();
        ++frontSequence_;
    }
    next_.fill(frontSequence_);
    failed_.fill(false);
    records_.clear();
    position_ = offset;
    block_.Restart();
    file_ = std::move(file);
    if (!threads_[kBlockLane].joinable()) threads_[kBlockLane] = std::thread([this] { Run(kBlockLane); });
    if (!threads_[kFileLane].joinable()) threads_[kFileLane] = std::thread([this] { Run(kFileLane); });
}

std::unique_ptr<RestartableBodyDigests::Piece> RestartableBodyDigests::TakeEmptyPiece() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kQueuedPieces || stop_; });
    if (empty_.empty()) {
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
        queue_.push_back(std::move(piece));
    }
    changed_.notify_all();
}

std::string RestartableBodyDigests::TakeRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(records_, std::string());
}

bool RestartableBodyDigests::IsDrained() const {
    const std::uint64_t end = frontSequence_ + queue_.size();
    return next_[kBlockLane] == end && next_[kFileLane] == end;
}

void RestartableBodyDigests::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return IsDrained() || stop_; });
}

std::unique_ptr<OpenSSLHash> RestartableBodyDigests::TakeFileDigest() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_[kFileLane]) return nullptr;
    return std::move(file_);
}

void RestartableBodyDigests::RecycleDigested() {
    while (!queue_.empty() && next_[kBlockLane] > frontSequence_ && next_[kFileLane] > frontSequence_) {
        if (empty_.size() < kQueuedPieces) {
            queue_.front()->length = 0;
            empty_.push_back(std::move(queue_.front()));
        }
        queue_.pop_front();
        ++frontSequence_;
    }
}

void RestartableBodyDigests::Run(Lane lane) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this, lane] { return next_[lane] < frontSequence_ + queue_.size() || stop_; });
        if (stop_) return;
        const Piece& piece = *queue_[static_cast<std::size_t>(next_[lane] - frontSequence_)];
        const bool skip = failed_[lane] || (lane == kFileLane && !file_);
        busy_[lane] = true;
        lock.unlock();
        bool failed = false;
        if (!skip) {
            try {
                if (lane == kBlockLane)
                    DigestBlocks(piece);
                else
                    file_->Receive(ConstData(piece.bytes.get(), piece.length));
            } catch (...) {
                // Block lane: no more records, so a resumed transfer starts
                // at the last record written. File lane: no digest, so the
                // finished file is read again to check it.
                failed = true;
            }
        }
        lock.lock();
        if (failed) failed_[lane] = true;
        busy_[lane] = false;
        ++next_[lane];
        RecycleDigested();
        changed_.notify_all();
    }
}

void RestartableBodyDigests::DigestBlocks(const Piece& piece) {
    const char* data = piece.bytes.get();
    std::size_t length = piece.length;
    std::string records;
    std::size_t room = static_cast<std::size_t>(blockSize_ - position_ % blockSize_);
    position_ += length;
    while (length >= room) {
        block_.Add(data, room);
        block_.FinishInto(records);
        data += room;
        length -= room;
        room = static_cast<std::size_t>(blockSize_);
    }
    if (length > 0) block_.Add(data, length);
    if (records.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    records_ += records;
}
