#include "RootServer/DownloadTransfer/RestartableBodyDigests.h"

#include <utility>

namespace {

// Bytes handed over and not yet digested before Add waits.
constexpr std::size_t kQueueLimit = 8 * 1024 * 1024;

}  // namespace

RestartableBodyDigests::RestartableBodyDigests(std::uint64_t blockSize)
    : blockSize_(blockSize), block_(GetSHA1Digest()) {}

RestartableBodyDigests::~RestartableBodyDigests() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void RestartableBodyDigests::Begin(std::uint64_t offset, std::unique_ptr<OpenSSLHash> file) {
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.clear();
    queuedBytes_ = 0;
    changed_.wait(lock, [this] { return !busy_; });
    records_.clear();
    failed_ = false;
    position_ = offset;
    block_.Begin();
    file_ = std::move(file);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void RestartableBodyDigests::Add(const char* data, std::size_t length) {
    if (length == 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queuedBytes_ < kQueueLimit || stop_; });
    queue_.emplace_back(data, length);
    queuedBytes_ += length;
    lock.unlock();
    changed_.notify_all();
}

std::string RestartableBodyDigests::TakeRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(records_, std::string());
}

void RestartableBodyDigests::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return (queue_.empty() && !busy_) || stop_; });
}

std::unique_ptr<OpenSSLHash> RestartableBodyDigests::TakeFileDigest() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return nullptr;
    return std::move(file_);
}

void RestartableBodyDigests::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || stop_; });
        if (stop_) return;
        std::string piece = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= piece.size();
        busy_ = true;
        const bool failed = failed_;
        lock.unlock();
        changed_.notify_all();  // room for the receiving thread
        if (!failed) {
            try {
                Digest(piece);
            } catch (...) {
                // No more records, no file digest: a resumed transfer starts
                // at the last record written, and the finished file is read
                // again to check it.
                lock.lock();
                failed_ = true;
                lock.unlock();
            }
        }
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void RestartableBodyDigests::Digest(const std::string& piece) {
    if (file_) file_->Receive(ConstData(piece));
    const char* data = piece.data();
    std::size_t length = piece.size();
    std::string records;
    std::size_t room = static_cast<std::size_t>(blockSize_ - position_ % blockSize_);
    position_ += length;
    while (length >= room) {
        block_.Receive(ConstData(data, room));
        records += block_.GetHashValue().ToHex();
        block_.Begin();
        data += room;
        length -= room;
        room = static_cast<std::size_t>(blockSize_);
    }
    if (length > 0) block_.Receive(ConstData(data, length));
    if (records.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    records_ += records;
}
