#pragma once
// The download mirror as the root server installs it: the mirror-request
// plug-in's commands, and the download work of the gather service's loop on
// a thread of its own while the server has no gather service to run it.

#include <atomic>
#include <mutex>
#include <thread>

#include "RootServer/DownloadEngine/DownloadManager.h"
#include "RootServer/MirrorRequest/DownloadMirrorWork.h"
#include "RootServer/PlugIn/DownloadMirrorSubsystem.h"

class DownloadMirror : public DownloadMirrorSubsystem {
public:
    DownloadMirror();
    ~DownloadMirror() override;

    void ServeMirrorRequest(const DownloadMirrorRequest& request) override;
    void StartDownloadWork() override;
    void StopDownloadWork() override;
    bool IsDownloadWorkStopped() override;

private:
    void Run();

    std::mutex mutex_;
    bool stopRequested_ = false;
    std::atomic<bool> stopped_{true};
    std::thread thread_;
};
