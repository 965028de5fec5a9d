#pragma once
// Subsystems for tests of the plug-ins: each serves its requests through the
// functions a test gives it. A request whose function is not set throws
// std::bad_function_call; the other calls have the quiet answers noted.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "RootServer/PlugIn/RootServerSubsystems.h"

namespace rootserver_test {

class StandInRegistration : public ClientRegistrationSubsystem {
public:
    std::function<void(const ClientRegisterCall&)> serve;
    std::function<void()> writeList;                    // unset: nothing written
    std::uint32_t listWritePeriod = 300;                // seconds
    std::function<void()> notificationPass;             // unset: every pass fails
    std::function<std::uint32_t()> parentRegistration;  // unset: none, the next look in an hour

    void ServeRegistration(const ClientRegisterCall& request) override { serve(request); }
    void WriteRegistrationList() override {
        if (writeList) writeList();
    }
    std::uint32_t RegistrationListWritePeriod() override { return listWritePeriod; }
    void RunNotificationPass() override { notificationPass(); }
    std::uint32_t RegisterWithParent() override { return parentRegistration ? parentRegistration() : 3600; }
};

class StandInGathering : public SiteGatheringSubsystem {
public:
    std::function<void(const GatherRequest&)> gather;
    std::function<void(const GatherMirrorRequest&)> gatherMirror;
    std::function<void(const GatherMirrorNewRequest&)> gatherMirrorNew;
    std::function<std::string(const std::string&)> localHASiteName;  // unset: ""
    // The gather service; unset: nothing to start or stop, and stopped.
    std::function<void()> start;
    std::function<void()> stop;
    std::function<bool()> isStopped;

    void ServeGather(const GatherRequest& request) override { gather(request); }
    void ServeGatherMirror(const GatherMirrorRequest& request) override { gatherMirror(request); }
    void ServeGatherMirrorNew(const GatherMirrorNewRequest& request) override { gatherMirrorNew(request); }
    std::string LocalHASiteName(const std::string& path) override {
        return localHASiteName ? localHASiteName(path) : std::string();
    }
    void StartGatherService() override {
        if (start) start();
    }
    void StopGatherService() override {
        if (stop) stop();
    }
    bool IsGatherServiceStopped() override { return isStopped ? isStopped() : true; }
};

class StandInDownloadMirror : public DownloadMirrorSubsystem {
public:
    std::function<void(const DownloadMirrorRequest&)> serve;

    void ServeMirrorRequest(const DownloadMirrorRequest& request) override { serve(request); }
};

class StandInPropagation : public PropagationSubsystem {
public:
    std::function<void(const PropagationRequest&)> serve;
    std::string transactionFolder;

    void ServePropagation(const PropagationRequest& request) override { serve(request); }
    std::string TransactionFolder() override { return transactionFolder; }
};

class StandInUploads : public FileUploadSubsystem {
public:
    std::function<void(const PostFileRequest&)> serve;

    void ServeUpload(const PostFileRequest& request) override { serve(request); }
};

// Installs a new stand-in into the slot and gives it to the test to fill.
template <typename StandIn, typename Interface>
StandIn& InstallStandIn(std::unique_ptr<Interface>& slot) {
    auto standIn = std::make_unique<StandIn>();
    StandIn& result = *standIn;
    slot = std::move(standIn);
    return result;
}

}  // namespace rootserver_test
