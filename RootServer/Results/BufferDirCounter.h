#pragma once
// BufferDirCounter: the cached count of a directory's entries and bytes behind
// which the PostResults plug-in and the upload receiver refuse work while
// their directory is overloaded. The directory is walked at the first check
// and then at most once every 5 seconds; checks in between use the numbers of
// the last walk. One check runs at a time: the others wait up to 1000 ms.

#include <atomic>
#include <cstdint>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Threads/Semaphore.h"
#include "Sharewell/Time/Stopwatch.h"

class BufferDirCounter {
public:
    static constexpr std::uint32_t kWaitMilliseconds = 1000;
    static constexpr std::int64_t kRefreshMicroseconds = 5000000;

    BufferDirCounter();
    BufferDirCounter(const BufferDirCounter&) = delete;
    BufferDirCounter& operator=(const BufferDirCounter&) = delete;

    // True when the directory holds more entries or more bytes than allowed
    // (both strictly greater). ExceptionPL "Timed out while waiting on buffer
    // directory overload check semaphore." when another check holds it too long.
    bool IsOverloaded(const FileLocation& directory, std::uint64_t maxEntries, std::uint64_t maxBytes);
    // Walks the directory: entries, their bytes, and entries whose name
    // begins with "_". A missing directory counts as empty.
    void Recount(const FileLocation& directory);

    std::uint64_t GetEntryCount() const { return entryCount_; }
    std::uint64_t GetTotalBytes() const { return totalBytes_; }
    std::uint64_t GetPendingCount() const { return pendingCount_; }

private:
    Semaphore semaphore_;
    Stopwatch sinceRecount_;
    bool counted_ = false;
    std::atomic<std::uint64_t> totalBytes_{0};
    std::atomic<std::uint64_t> entryCount_{0};
    std::atomic<std::uint64_t> pendingCount_{0};
};

// The process-wide counters: the PostResults buffer directory's and the
// upload receiver's.
BufferDirCounter& PostResultsBufferDirCounter();
BufferDirCounter& UploadBufferDirCounter();
