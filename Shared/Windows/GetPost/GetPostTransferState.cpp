#include "Windows/GetPost/GetPostTransferState.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

GetPostTransferState::GetPostTransferState() {
    wake_.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_.IsOpen()) throw GetPostTransferSetupError(std::string("eventfd: ") + std::strerror(errno));
}

GetPostTransferState::~GetPostTransferState() = default;

void GetPostTransferState::SetSocket(int socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    socket_.Reset(socket);
}

int GetPostTransferState::GetSocket() {
    std::lock_guard<std::mutex> lock(mutex_);
    return socket_.Get();
}

void GetPostTransferState::CloseSocketForStop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closedForStop_) return;
    closedForStop_ = true;
    if (socket_.IsOpen()) ::shutdown(socket_.Get(), SHUT_RDWR);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof one);
}

bool GetPostTransferState::IsClosedForStop() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closedForStop_;
}

void GetPostTransferState::SetAbortRequested() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        abortRequested_ = true;
    }
    changed_.notify_all();
}

bool GetPostTransferState::IsAbortRequested() {
    std::lock_guard<std::mutex> lock(mutex_);
    return abortRequested_;
}

void GetPostTransferState::SetMayConnect() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        mayConnect_ = true;
    }
    changed_.notify_all();
}

bool GetPostTransferState::MayConnect() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mayConnect_;
}

void GetPostTransferState::SetLookupStarted() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lookupStarted_ = true;
    }
    changed_.notify_all();
}

bool GetPostTransferState::IsLookupStarted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lookupStarted_;
}

void GetPostTransferState::SetLookupFinished() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lookupFinished_ = true;
    }
    changed_.notify_all();
}

bool GetPostTransferState::IsLookupFinished() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lookupFinished_;
}

void GetPostTransferState::RecordResult(int result, int httpStatus, const std::string& serverChallenge,
                                        const std::string& proxyChallenge) {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
    httpStatus_ = httpStatus;
    serverChallenge_ = serverChallenge;
    proxyChallenge_ = proxyChallenge;
    done_ = true;
}

bool GetPostTransferState::IsDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

int GetPostTransferState::GetResult() {
    std::lock_guard<std::mutex> lock(mutex_);
    return result_;
}

int GetPostTransferState::GetHttpStatus() {
    std::lock_guard<std::mutex> lock(mutex_);
    return httpStatus_;
}

std::string GetPostTransferState::GetServerChallenge() {
    std::lock_guard<std::mutex> lock(mutex_);
    return serverChallenge_;
}

std::string GetPostTransferState::GetProxyChallenge() {
    std::lock_guard<std::mutex> lock(mutex_);
    return proxyChallenge_;
}

void GetPostTransferState::SetWorkerEnded() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workerEnded_ = true;
    }
    changed_.notify_all();
}

bool GetPostTransferState::HasWorkerEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    return workerEnded_;
}

bool GetPostTransferState::WaitForLookupFinished(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return lookupFinished_ || workerEnded_; });
}

bool GetPostTransferState::WaitForWorkerEnded(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return workerEnded_; });
}

bool GetPostTransferState::WaitForLookupStarted(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return lookupStarted_ || workerEnded_; });
}

bool GetPostTransferState::WaitForMayConnect(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return mayConnect_ || abortRequested_; });
}
