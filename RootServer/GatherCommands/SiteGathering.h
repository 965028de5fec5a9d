#pragma once
// Site gathering as the root server installs it: the gather state, the
// gather service and the gather plug-ins' requests, and the link through
// which the client register reads the site versions, passes GatherHASite
// announcements on and tells of new root servers.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RootServer/ClientRegister/GatherStateLink.h"
#include "RootServer/PlugIn/SiteGatheringSubsystem.h"

class GatherState;
class GatherService;

class SiteGathering : public SiteGatheringSubsystem, public GatherStateLink {
public:
    SiteGathering();
    ~SiteGathering() override;

    void ServeGather(const GatherRequest& request) override;
    void ServeGatherMirror(const GatherMirrorRequest& request) override;
    void ServeGatherMirrorNew(const GatherMirrorNewRequest& request) override;
    std::string LocalHASiteName(const std::string& path) override;

    // Builds and initialises the gather state, installs the link and starts
    // the gather service's thread.
    void StartGatherService() override;
    void StopGatherService() override;
    bool IsGatherServiceStopped() override;

    std::vector<SiteVersionLine> GetSiteVersions() override;
    bool NewSiteVersionByURLCRC(std::uint32_t version, std::uint32_t urlChecksum) override;
    // The master action site (GatherAction) or every site whose URL has the
    // checksum (GatherHash): true when each holds the version or gathers it
    // no more; false when one of them queued its gather.
    bool HoldsAnnouncedVersion(const AnnouncedSiteVersion& announced) override;
    void AddHASiteIDs(std::uint32_t serverID) override;

private:
    // The initialised state; ExceptionPL before the service started.
    GatherState& State();

    std::mutex lock_;
    std::unique_ptr<GatherState> state_;
    std::unique_ptr<GatherService> service_;
};
