#include "Sharewell/Files/FileFlushes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Threads/WorkerPool.h"

namespace {

// Opens the file by name and flushes it; the file error, or null.
std::exception_ptr FlushFile(const FileLocation& file) {
    try {
        DescriptorHandle handle(::open(file.GetSystemPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (!handle.IsOpen()) ThrowFileErrorFromErrno(errno, file);
        if (::fsync(handle.Get()) != 0) ThrowFileErrorFromErrno(errno, file);
        if (handle.Close() != 0) ThrowFileErrorFromErrno(errno, file);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

// Flushes an open file; the file error, or null.
std::exception_ptr FlushOpenFile(int handle) {
    try {
        if (::fsync(handle) != 0) ThrowFileErrorFromErrnoForHandle(errno, handle);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

// The flushes that have ended and not been handed to the caller yet.
class EndedFlushes {
public:
    void Add(std::size_t index, std::exception_ptr failure) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            ended_.emplace_back(index, std::move(failure));
        }
        changed_.notify_one();
    }
    // Counts a worker that takes no more files.
    void WorkerDone() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            ++workersDone_;
        }
        changed_.notify_one();
    }
    // Waits for the next ended flush; false once none is left and every
    // worker is done.
    bool Next(std::size_t workers, std::pair<std::size_t, std::exception_ptr>& next) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return !ended_.empty() || workersDone_ == workers; });
        if (ended_.empty()) return false;
        next = std::move(ended_.front());
        ended_.pop_front();
        return true;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::pair<std::size_t, std::exception_ptr>> ended_;
    std::size_t workersDone_ = 0;
};

using FlushedCall = std::function<void(std::size_t index, const std::exception_ptr& failure)>;

// Runs flushOne(index) for every index below count on up to
// kSideBySideFlushes threads, handing each outcome to flushed on this thread.
void FlushSideBySide(std::size_t count, const std::function<std::exception_ptr(std::size_t)>& flushOne,
                     const FlushedCall& flushed) {
    if (count == 0) return;
    const std::size_t workers = std::min(count, kSideBySideFlushes);
    EndedFlushes ended;
    std::atomic<std::size_t> nextFile{0};
    std::atomic<bool> stopping{false};
    std::exception_ptr callerFailure;
    {
        // Declared after what its work uses: its destruction joins the
        // workers first.
        WorkerPool pool(workers);
        std::size_t started = 0;
        try {
            for (; started < workers; ++started) {
                pool.Submit([&] {
                    while (!stopping.load()) {
                        const std::size_t index = nextFile.fetch_add(1);
                        if (index >= count) break;
                        ended.Add(index, flushOne(index));
                    }
                    ended.WorkerDone();
                });
            }
        } catch (...) {
            // A worker that could not be started: the ones that run take
            // every file; without any the failure passes on.
            if (started == 0) throw;
        }
        std::pair<std::size_t, std::exception_ptr> next;
        while (ended.Next(started, next)) {
            if (callerFailure) continue;
            try {
                flushed(next.first, next.second);
            } catch (...) {
                callerFailure = std::current_exception();
                stopping.store(true);
            }
        }
    }
    if (callerFailure) std::rethrow_exception(callerFailure);
}

}  // namespace

void FlushFilesSideBySide(const std::vector<FileLocation>& files, const FlushedCall& flushed) {
    FlushSideBySide(
        files.size(), [&](std::size_t index) { return FlushFile(files[index]); }, flushed);
}

void FlushOpenFilesSideBySide(const std::vector<int>& handles, const FlushedCall& flushed) {
    FlushSideBySide(
        handles.size(), [&](std::size_t index) { return FlushOpenFile(handles[index]); }, flushed);
}

namespace {

// Adds the folder's regular files that are not in flushedAlready, and, when
// told, its folders (not links to them) to folders and their files likewise.
void CollectFiles(const FileLocation& folder, const std::unordered_set<std::string>& flushedAlready, bool below,
                  std::vector<FileLocation>& files, std::vector<FileLocation>& folders) {
    folders.push_back(folder);
    for (DirectoryIterator entry(folder, "*"); entry.IsValid(); entry.Next()) {
        if (entry->IsSymbolicLink()) continue;
        const std::string& name = entry->GetName();
        if (below && entry->IsDirectory() && name != "." && name != "..") {
            CollectFiles(entry->GetLocation(), flushedAlready, below, files, folders);
        } else if (entry->IsRegularFile() && !flushedAlready.contains(entry->GetLocation().GetSystemPath())) {
            files.push_back(entry->GetLocation());
        }
    }
}

void FlushCollected(const std::vector<FileLocation>& files, const std::vector<FileLocation>& folders) {
    std::exception_ptr firstFailure;
    FlushFilesSideBySide(files, [&](std::size_t, const std::exception_ptr& failure) {
        if (failure && !firstFailure) firstFailure = failure;
    });
    if (firstFailure) std::rethrow_exception(firstFailure);
    for (const FileLocation& folder : folders) FlushFolderEntries(folder);
}

}  // namespace

void FlushFolderFiles(const FileLocation& folder, const std::unordered_set<std::string>& flushedAlready) {
    std::vector<FileLocation> files;
    std::vector<FileLocation> folders;
    CollectFiles(folder, flushedAlready, false, files, folders);
    FlushCollected(files, folders);
}

void FlushFolderTree(const FileLocation& folder) {
    std::vector<FileLocation> files;
    std::vector<FileLocation> folders;
    CollectFiles(folder, {}, true, files, folders);
    FlushCollected(files, folders);
}
