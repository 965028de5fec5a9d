#include "RootServer/MirrorRequest/DownloadMirror.h"

#include "RootServer/DownloadEngine/ServiceLoopWake.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/MirrorRequest/MirrorRequestCommands.h"

DownloadMirror::DownloadMirror() = default;

DownloadMirror::~DownloadMirror() {
    StopDownloadWork();
    if (thread_.joinable()) thread_.join();
}

void DownloadMirror::ServeMirrorRequest(const DownloadMirrorRequest& request) {
    MirrorRequestDispatch(MirrorCommandRequest{request.writer, request.url.ToString(),
                                               request.method ? request.method : "", request.contentLength,
                                               request.clientAddress, &request.log});
}

void DownloadMirror::StartDownloadWork() {
    if (thread_.joinable()) return;
    stopRequested_ = false;
    stopped_ = false;
    thread_ = std::thread([this] { Run(); });
}

void DownloadMirror::StopDownloadWork() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    WakeServiceLoop();
}

bool DownloadMirror::IsDownloadWorkStopped() { return stopped_; }

void DownloadMirror::Run() {
    ServiceDownloadManager& manager = ServiceDownloadManager::GetInstance();
    const auto stopRequested = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopRequested_;
    };
    DownloadMirrorWork work(manager, stopRequested);
    try {
        work.Initialize();
        GatherLogVerbose("Download mirror running.");
        while (!stopRequested()) {
            const bool busy = work.RunTurn();
            // A new request or a finished job starts the next turn at once;
            // a stop is seen within 200 ms.
            const std::uint32_t wait = busy ? 1000 : 3000;
            for (std::uint32_t waited = 0; waited < wait && !stopRequested(); waited += 200)
                if (WaitForServiceLoopWake(200)) break;
        }
    } catch (...) {
        GatherLogCurrentException("Unhandled exception in the download mirror.");
    }
    manager.KillJobs();
    stopped_ = true;
}
