#pragma once
// The job thread's handler: the restartable handler of one item, with the
// bounds of a download whose hash does not vouch for it (none declared,
// "null", or not a well-formed digest). Such a download is refused once it
// comes to more than the size limit (an announced length beyond it at the
// head, the body at the first byte past it), and counts as done only for a
// 200 (or the 206 of a resume) with a body: whatever the host answers would
// otherwise be filed and served as the download.

#include <cstdint>
#include <string>

#include "RootServer/DownloadTransfer/HttpRestartableHandler.h"
#include "Sharewell/Base/Exceptions.h"

// A download without a usable hash came to more than the size limit.
class DownloadTooLarge : public ExceptionPL {
public:
    explicit DownloadTooLarge(std::uint64_t limit)
        : ExceptionPL("The download has no hash and is larger than the download size limit of " +
                      std::to_string(limit) + " bytes.") {}
};

// A download without a usable hash got an answer that is no file.
class DownloadWithoutBody : public ExceptionPL {
public:
    explicit DownloadWithoutBody(int status)
        : ExceptionPL("The download has no hash and its answer (HTTP " + std::to_string(status) + ") had no body.") {}
};

class JobDownloadHandler : public HttpRestartableHandler {
public:
    // After Setup: whether the item's hash vouches for it, and the size
    // limit of one that it does not (0: none).
    void SetBounds(const DownloadItem& item, std::uint64_t sizeLimit);
    // True when the last attempt was refused by these bounds: its partial
    // files hold nothing worth resuming.
    bool Refused() const { return refused_; }

    void HandleResponseHeaders(const char* head) override;
    void ReceiveBody(const char* data, std::size_t length) override;
    void EndBody() override;

private:
    [[noreturn]] void RefuseSize();

    bool bounded_ = false;
    std::uint64_t sizeLimit_ = 0;
    bool refused_ = false;
};

// True when the item declares a hash that the finished file is checked
// against: given (not empty, not "null") and well formed for its algorithm.
bool HasVerifiableHash(const DownloadItem& item);
