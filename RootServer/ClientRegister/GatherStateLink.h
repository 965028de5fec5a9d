#pragma once
// What the client register asks of the gather state, which lives in the
// gathering code: the sites and their expected versions (for FetchCommands),
// whether a GatherHASite announcement names a new version of this server's
// site, and the news that a root server joined the replication server list.
// The gathering code installs its link at start-up; without one there are no
// site lines, GatherHASite notifications are refused and new servers are
// only recorded in the server sequence map.

#include <cstdint>
#include <string>
#include <vector>

struct SiteVersionLine {
    std::string url;
    std::uint32_t expectedVersion = 0;
    // The CRC of the expected many-part version; 0 when the site has none.
    std::uint32_t expectedManyVersionCRC = 0;
};

class GatherStateLink {
public:
    virtual ~GatherStateLink();
    // Every site of the gather state.
    virtual std::vector<SiteVersionLine> GetSiteVersions() = 0;
    // True when the announced version of the site whose URL has the checksum
    // is new here (a GatherHASite notification then goes out).
    virtual bool NewSiteVersionByURLCRC(std::uint32_t version, std::uint32_t urlChecksum) = 0;
    // A root server was newly added to the replication server list.
    virtual void AddHASiteIDs(std::uint32_t serverID) = 0;
};

// Installs the link (null removes it); the link must outlive its use.
void InstallGatherStateLink(GatherStateLink* link);
// The installed link, or null.
GatherStateLink* GetGatherStateLink();
