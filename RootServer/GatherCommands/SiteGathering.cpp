#include "RootServer/GatherCommands/SiteGathering.h"

#include "RootServer/Gather/GatherPeers.h"
#include "RootServer/Gather/GatherService.h"
#include "RootServer/Gather/GatherState.h"
#include "RootServer/Gather/SiteAnnouncement.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/GatherCommands/GatherCommands.h"
#include "RootServer/GatherCommands/GatherMirrorCommands.h"
#include "RootServer/GatherCommands/SiteDirectoryService.h"
#include "Windows/ClientNotification/SiteURLChecksum.h"

SiteGathering::SiteGathering() = default;

SiteGathering::~SiteGathering() {
    if (GetGatherStateLink() == this) InstallGatherStateLink(nullptr);
    service_.reset();
    if (state_) GatherState::Install(nullptr);
    state_.reset();
}

GatherState& SiteGathering::State() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!state_ || !state_->IsInitialized())
        throw ExceptionPL("GatherState::The() called before GatherState initialized!");
    return *state_;
}

void SiteGathering::ServeGather(const GatherRequest& request) {
    ServeSiteDirectory(request.writer, request.siteName, request.query, request.siteVersion, request.valid,
                       request.directory, request.userAgent);
}

void SiteGathering::ServeGatherMirror(const GatherMirrorRequest& request) {
    DispatchGatherMirrorCommand(State(), request);
}

void SiteGathering::ServeGatherMirrorNew(const GatherMirrorNewRequest& request) {
    DispatchGatherMirrorNewCommand(State(), request);
}

std::string SiteGathering::LocalHASiteName(const std::string& path) {
    try {
        const std::string tag = path.substr(path.rfind('/') + 1);
        if (!IsHASiteTag(tag)) return std::string();
        const std::string url = "http://local/" + tag;
        if (GetServerIDFromHASiteURL(url) != GetThisServerID()) return std::string();
        return GetSiteTag(MakeRealSiteURLFromHASiteURL(url));
    } catch (...) {
        return std::string();
    }
}

void SiteGathering::StartGatherService() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!state_) {
        state_ = std::make_unique<GatherState>();
        state_->Initialize();
        GatherState::Install(state_.get());
    }
    InstallGatherStateLink(this);
    if (!service_) service_ = std::make_unique<GatherService>(*state_);
    service_->Start();
}

void SiteGathering::StopGatherService() {
    std::lock_guard<std::mutex> hold(lock_);
    if (service_) service_->RequestStop();
}

bool SiteGathering::IsGatherServiceStopped() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (service_ && !service_->IsStopped()) return false;
    }
    // The announcements of the last commits end before the process does.
    WaitForNotificationJobs();
    return true;
}

std::vector<SiteVersionLine> SiteGathering::GetSiteVersions() {
    std::vector<SiteVersionLine> lines;
    for (const auto& [url, versions] : State().GetExpectedVersionsAndCRCs())
        lines.push_back(SiteVersionLine{url, versions.first, versions.second});
    return lines;
}

bool SiteGathering::NewSiteVersionByURLCRC(std::uint32_t version, std::uint32_t urlChecksum) {
    return State().NewSiteVersionByURLCRC(version, urlChecksum, false);
}

bool SiteGathering::HoldsAnnouncedVersion(const AnnouncedSiteVersion& announced) {
    GatherState& state = State();
    bool held = true;
    for (const auto& [url, id] : state.GetSiteIdMap().Snapshot()) {
        const bool named = announced.masterActionSite ? IsMasterActionSiteURL(url) && !IsHASiteURL(url)
                                                      : SiteURLChecksum(url) == announced.urlChecksum;
        if (!named) continue;
        held = state.HoldsOrGathersAnnouncedVersion(id, announced.version, announced.manyVersionCRC) && held;
    }
    return held;
}

void SiteGathering::AddHASiteIDs(std::uint32_t serverID) { State().AddHASiteIDs(serverID); }
