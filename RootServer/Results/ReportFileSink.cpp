/*
 * Writes report files that vanish unless they are finished, and puts their new names on the disk
 * in groups. A sink goes through Begin, Receive and End, and its destructor removes a file still
 * open before End completed. GroupDirectorySync queues the renames of concurrent posts; one
 * waiting thread at a time runs a whole batch outside the mutex and wakes the others.
 */
#include "RootServer/Results/ReportFileSink.h"

#include <algorithm>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Log/IgnoredFailure.h"

ReportFileSink::ReportFileSink(FileLocation location, bool syncAtEnd, bool overExisting)
    : location_(std::move(location)), syncAtEnd_(syncAtEnd), overExisting_(overExisting) {}

ReportFileSink::~ReportFileSink() {
    // A sink with no open file deletes nothing. If the flush in End throws, ended_ is still false
    // and the file goes; with overExisting_ that is the file that was there before.
    if (!file_.IsOpen() || ended_) return;
    // A post cut short: the unfinished file goes. Either step can fail once
    // per post (a disk gone bad), hence the limits; nothing may leave here.
    try {
        file_.Close();
    } catch (...) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not close the unfinished report file " + location_.GetSystemPath());
    }
    try {
        DeleteExistingFile(location_);
    } catch (const FileNotFoundError&) {
    } catch (...) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not delete the unfinished report file " + location_.GetSystemPath());
    }
}

void ReportFileSink::Begin() {
    if (overExisting_)
        file_.OpenEmptied(location_);
    else
        file_.CreateNew(location_);
    writer_.Attach(file_, 0);
    ended_ = false;
}

void ReportFileSink::Receive(ConstData data) { writer_.Write(data); }

void ReportFileSink::End() {
    if (syncAtEnd_) file_.Flush();
    file_.Close();
    ended_ = true;
}

void SyncDirectory(const FileLocation& directory) noexcept {
    const DescriptorHandle handle(::open(directory.GetSystemPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.IsOpen()) ::fsync(handle.Get());
}

bool GroupDirectorySync::IsInMemory(const FileLocation& directory) {
    const std::string path = directory.GetSystemPath();
    std::lock_guard<std::mutex> lock(mutex_);
    if (path != memoryCheckedPath_) {
        struct statfs volume {};
        // A failed statfs counts as not in memory, so the flushes are made. Only the last path is
        // remembered; another one is looked up anew.
        inMemory_ =
            ::statfs(path.c_str(), &volume) == 0 && (volume.f_type == TMPFS_MAGIC || volume.f_type == RAMFS_MAGIC);
        memoryCheckedPath_ = path;
    }
    return inMemory_;
}

void GroupDirectorySync::Sync(const FileLocation& directory) {
    static const std::function<void()> nothing = [] {};
    RenameAndSync(directory, nothing);
}

void GroupDirectorySync::RenameAndSync(const FileLocation& directory, const std::function<void()>& rename) {
    if (IsInMemory(directory)) {
        rename();
        return;
    }
    // Lives on this thread's stack while other threads hold its address, so the call may not
    // return before done is set.
    Waiting self{&directory, &rename, nullptr, false};
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.push_back(&self);
    // Say A flushes alone while B and C queue up. When A is through, B or C takes both posts, and
    // the other finds itself done: two flushes for three posts.
    while (!self.done) {
        if (flushing_) {
            done_.wait(lock);
            continue;
        }
        // Everybody who arrived while the last flush ran goes in this one.
        flushing_ = true;
        std::vector<Waiting*> batch;
        batch.swap(waiting_);
        lock.unlock();
        RenameAndFlush(batch);
        lock.lock();
        // Set under the same lock as flushing_, so a thread that finds no flush running and its
        // post not done is still in waiting_.
        for (Waiting* post : batch) post->done = true;
        flushing_ = false;
        ++flushes_;
        done_.notify_all();
    }
    lock.unlock();
    if (self.failure) std::rethrow_exception(self.failure);
}

void GroupDirectorySync::RenameAndFlush(const std::vector<Waiting*>& batch) {
    std::vector<const FileLocation*> directories;
    // One post's failed rename is kept for that post and the rest go on. Its directory is noted
    // all the same, as some names may have changed before the throw.
    for (Waiting* post : batch) {
        try {
            (*post->rename)();
        } catch (...) {
            post->failure = std::current_exception();
        }
        const auto same = [post](const FileLocation* directory) { return *directory == *post->directory; };
        try {
            if (std::none_of(directories.begin(), directories.end(), same)) directories.push_back(post->directory);
        } catch (...) {
            // No memory to note the directory: it is flushed at once instead,
            // and the flush that the posts wait for still ends.
            SyncDirectory(*post->directory);
        }
    }
    // After all the renames, since a flush covers only the names changed before it.
    for (const FileLocation* directory : directories) SyncDirectory(*directory);
}

std::uint64_t GroupDirectorySync::GetFlushCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts batches, not directories; renames in a memory directory add nothing.
    return flushes_;
}

std::size_t GroupDirectorySync::GetWaitingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.size();
}
