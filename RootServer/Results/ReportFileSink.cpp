#include "RootServer/Results/ReportFileSink.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Log/IgnoredFailure.h"

ReportFileSink::ReportFileSink(FileLocation location, bool syncAtEnd)
    : location_(std::move(location)), syncAtEnd_(syncAtEnd) {}

ReportFileSink::~ReportFileSink() {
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
        inMemory_ =
            ::statfs(path.c_str(), &volume) == 0 && (volume.f_type == TMPFS_MAGIC || volume.f_type == RAMFS_MAGIC);
        memoryCheckedPath_ = path;
    }
    return inMemory_;
}

void GroupDirectorySync::Sync(const FileLocation& directory) {
    if (IsInMemory(directory)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t ticket = ++requested_;
    while (completed_ < ticket) {
        if (flushing_) {
            done_.wait(lock);
            continue;
        }
        // Every ticket handed out so far was taken after its rename: one
        // flush that starts now covers them all.
        flushing_ = true;
        const std::uint64_t covered = requested_;
        lock.unlock();
        SyncDirectory(directory);
        lock.lock();
        flushing_ = false;
        completed_ = covered;
        ++flushes_;
        done_.notify_all();
    }
}

std::uint64_t GroupDirectorySync::GetFlushCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flushes_;
}
