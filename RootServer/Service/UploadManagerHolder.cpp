#include "RootServer/Service/UploadManagerHolder.h"

#include <mutex>
#include <vector>

#include "RootServer/Upload/UploadManager.h"

struct UploadManagerHolder::Holder {
    std::unique_ptr<UploadManager> manager;
};

namespace {

// Managers whose worker was still running when their run ended; they stay
// reachable here until the process ends.
std::vector<std::unique_ptr<UploadManager>>& AbandonedManagers() {
    static auto* managers = new std::vector<std::unique_ptr<UploadManager>>();
    return *managers;
}

std::mutex abandonedMutex;

}  // namespace

bool IsUploadManagerDisabledFor(const char* section) { return IsUploadManagerDisabled(section); }

UploadManagerHolder::UploadManagerHolder() = default;

UploadManagerHolder::~UploadManagerHolder() { ReleaseAfterRun(); }

void UploadManagerHolder::Create(const char* section, const std::string& parentRelayHost) {
    holder_ = std::make_unique<Holder>();
    holder_->manager = std::make_unique<UploadManager>(section, false, FileLocation());
    holder_->manager->SetParentRelayHost(parentRelayHost.c_str());
}

bool UploadManagerHolder::Exists() const { return holder_ && holder_->manager; }

void UploadManagerHolder::ReleaseAfterRun() {
    if (!Exists()) return;
    // Stopped before the next run creates its own manager, so that two
    // workers never forward the same folder.
    holder_->manager->Stop(30);
    if (holder_->manager->HasExited()) {
        holder_->manager.reset();
        return;
    }
    std::lock_guard<std::mutex> lock(abandonedMutex);
    AbandonedManagers().push_back(std::move(holder_->manager));
}
