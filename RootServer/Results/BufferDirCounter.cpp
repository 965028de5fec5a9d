#include "RootServer/Results/BufferDirCounter.h"

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/DirectoryIterator.h"

BufferDirCounter::BufferDirCounter() : semaphore_(1, 1) { sinceRecount_.Start(); }

bool BufferDirCounter::IsOverloaded(const FileLocation& directory, std::uint64_t maxEntries, std::uint64_t maxBytes) {
    try {
        SemaphoreTokenPL token(semaphore_, kWaitMilliseconds);
        if (!counted_) {
            Recount(directory);
            counted_ = true;
        }
        if (sinceRecount_.GetElapsed() > TimeInterval::Microseconds(kRefreshMicroseconds)) {
            Recount(directory);
            sinceRecount_.Restart();
        }
        return entryCount_ > maxEntries || totalBytes_ > maxBytes;
    } catch (const SemaphoreTimeout&) {
        throw ExceptionPL("Timed out while waiting on buffer directory overload check semaphore.");
    }
}

void BufferDirCounter::Recount(const FileLocation& directory) {
    std::uint64_t bytes = 0;
    std::uint64_t entries = 0;
    std::uint64_t pending = 0;
    for (DirectoryIterator entry(directory, "*.*"); entry.IsValid(); entry.Next()) {
        // Directories (".", ".." included) count as entries of size 0, as
        // the directory listing of the platform this comes from gives them.
        // An entry that went between listing and looking has size 0 too.
        try {
            if (entry->IsFile()) bytes += entry->GetSize();
        } catch (const std::exception&) {}
        ++entries;
        const std::string name = entry->GetName();
        if (!name.empty() && name[0] == '_') ++pending;
    }
    totalBytes_ = bytes;
    entryCount_ = entries;
    pendingCount_ = pending;
}

BufferDirCounter& PostResultsBufferDirCounter() {
    static BufferDirCounter counter;
    return counter;
}

BufferDirCounter& UploadBufferDirCounter() {
    static BufferDirCounter counter;
    return counter;
}
