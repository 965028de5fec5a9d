#include "RootServer/Results/HandedBackFiles.h"

#include <sys/stat.h>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Log/IgnoredFailure.h"

void HandedBackFiles::Learn(const FileLocation& directory) {
    const std::string path = directory.GetSystemPath();
    if (path != directoryPath_) {
        known_.clear();
        knownNames_.clear();
        directoryPath_ = path;
    }
    BufferDirCounter::HandedBackNames learnt = counter_.TakeHandedBackNames(directory);
    if (learnt.complete) {
        // A walk found every one there is: those known before and not found
        // went meanwhile.
        known_.clear();
        knownNames_.clear();
    }
    for (std::string& name : learnt.names) {
        if (reserved_.count(name) != 0 || !knownNames_.insert(name).second) continue;
        known_.push_back(std::move(name));
    }
}

std::optional<std::string> HandedBackFiles::Reserve(const FileLocation& directory) {
    if (known_.empty() || directory.GetSystemPath() != directoryPath_) Learn(directory);
    while (!known_.empty()) {
        std::string name = std::move(known_.front());
        known_.pop_front();
        knownNames_.erase(name);
        if (!reserved_.insert(name).second) continue;
        return name;
    }
    return std::nullopt;
}

std::optional<std::string> HandedBackFiles::Take(const FileLocation& directory) {
    const std::lock_guard<std::mutex> hold(mutex_);
    return Reserve(directory);
}

void HandedBackFiles::Release(const std::string& name) {
    const std::lock_guard<std::mutex> hold(mutex_);
    reserved_.erase(name);
}

std::uint64_t HandedBackFiles::GiveUpRoom(const FileLocation& directory, std::uint64_t bytes) {
    std::uint64_t freed = 0;
    std::unique_lock<std::mutex> hold(mutex_);
    Learn(directory);  // every name there is to choose from
    while (freed < bytes) {
        const std::optional<std::string> name = Reserve(directory);
        if (!name) break;
        hold.unlock();
        // Deleted outside the lock: the other posts take names meanwhile.
        const FileLocation file = FileLocation::FileLocationJoin(directory, name->c_str());
        struct stat status {};
        bool inodeOnly = false;
        if (::lstat(file.GetSystemPath().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            try {
                DeleteExistingFile(file);
                const auto room = static_cast<std::uint64_t>(status.st_blocks) * 512;
                // A file emptied as it was handed back frees its inode
                // alone, which is what a disk out of inodes needs: one is
                // enough for the step to be tried again.
                inodeOnly = room == 0;
                freed += inodeOnly ? 1 : room;
            } catch (const FileNotFoundError&) {
            } catch (const FileIOError&) {
                static LogRateLimit limit;
                LogIgnoredFailure(limit, "Could not delete the handed-back report file " + file.GetSystemPath());
            }
        }
        hold.lock();
        reserved_.erase(*name);
        if (inodeOnly) break;
    }
    return freed;
}
