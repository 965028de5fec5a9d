#pragma once
// BufferDirCounter: the count of a directory's entries and bytes behind which
// the PostResults plug-in and the upload receiver refuse work while their
// directory is overloaded.
//
// The numbers are kept as the directory changes, not walked again and again:
// at its first check the counter walks the directory once (that check waits
// for the walk) and from then on a thread of its own follows the directory's
// change notifications (inotify: names created, moved in or out, deleted,
// files closed after writing), whoever makes the change, the filling service
// that deletes the files included. A check only reads the numbers, so no post
// ever waits for a walk; should the notifications overflow, the thread walks
// the directory again. Entries are counted as the platform the limits come
// from lists them: "." and ".." included, subdirectories with size 0.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Sharewell/Files/FileLocation.h"

class BufferDirCounter {
public:
    BufferDirCounter();
    BufferDirCounter(const BufferDirCounter&) = delete;
    BufferDirCounter& operator=(const BufferDirCounter&) = delete;
    // Stops the thread that follows the directory.
    ~BufferDirCounter();

    // True when the directory holds more entries or more bytes than allowed
    // (both strictly greater). The first check (or the first after the
    // directory changed) counts the directory and starts following it.
    bool IsOverloaded(const FileLocation& directory, std::uint64_t maxEntries, std::uint64_t maxBytes);
    // Walks the directory now and takes its numbers: entries, their bytes,
    // and entries whose name begins with "_". A missing directory counts as
    // empty.
    void Recount(const FileLocation& directory);

    std::uint64_t GetEntryCount() const { return entryCount_; }
    std::uint64_t GetTotalBytes() const { return totalBytes_; }
    std::uint64_t GetPendingCount() const { return pendingCount_; }
    // Full walks of the directory so far (the first one included).
    std::uint64_t GetWalkCount() const { return walks_; }

    struct Follower;  // the thread and its view of the directory

private:
    std::mutex mutex_;  // guards follower_ (starting and replacing it)
    std::unique_ptr<Follower> follower_;
    std::atomic<std::uint64_t> totalBytes_{0};
    std::atomic<std::uint64_t> entryCount_{0};
    std::atomic<std::uint64_t> pendingCount_{0};
    std::atomic<std::uint64_t> walks_{0};
};

// The process-wide counters: the PostResults buffer directory's and the
// upload receiver's.
BufferDirCounter& PostResultsBufferDirCounter();
BufferDirCounter& UploadBufferDirCounter();
