#include "RootServer/Results/HandedBackFiles.h"

#include <vector>

#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/HandedBackReports.h"

namespace {

std::vector<std::string> HandedBackNamesIn(const FileLocation& directory) {
    std::vector<std::string> names;
    try {
        for (DirectoryIterator entry(directory, "*.*"); entry.IsValid(); entry.Next()) {
            std::string name = entry->GetName();
            if (IsHandedBackReportName(name) && entry->IsFile()) names.push_back(std::move(name));
        }
    } catch (const std::exception&) {
        // A directory that cannot be listed has none to offer: posts create.
    }
    return names;
}

}  // namespace

std::optional<std::string> HandedBackFiles::Take(const FileLocation& directory) {
    std::unique_lock<std::mutex> hold(mutex_);
    const std::string path = directory.GetSystemPath();
    if (path != directoryPath_) {
        known_.clear();
        directoryPath_ = path;
        nextLook_ = {};
    }
    if (known_.empty()) {
        const auto now = std::chrono::steady_clock::now();
        if (looking_ || now < nextLook_) return std::nullopt;
        looking_ = true;
        nextLook_ = now + kLookInterval;
        hold.unlock();
        std::vector<std::string> names = HandedBackNamesIn(directory);
        hold.lock();
        looking_ = false;
        if (path != directoryPath_) return std::nullopt;
        for (std::string& name : names)
            if (reserved_.count(name) == 0) known_.push_back(std::move(name));
        if (known_.empty()) return std::nullopt;
    }
    std::string name = std::move(known_.front());
    known_.pop_front();
    reserved_.insert(name);
    return name;
}

void HandedBackFiles::Release(const std::string& name) {
    const std::lock_guard<std::mutex> hold(mutex_);
    reserved_.erase(name);
}

void HandedBackFiles::LookAtOnce() {
    const std::lock_guard<std::mutex> hold(mutex_);
    nextLook_ = {};
}
