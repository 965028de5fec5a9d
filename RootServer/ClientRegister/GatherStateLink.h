#pragma once
// What the client register asks of the gather state, which lives in the
// gathering code: the sites and their expected versions (for FetchCommands),
// whether a GatherHASite announcement names a new version of this server's
// site, whether a relay holds the site version a notification announces, and
// the news that a root server joined the replication server list. The
// gathering code installs its link at start-up; without one there are no
// site lines, GatherHASite notifications are refused, a relay passes
// announcements on as they come and new servers are only recorded in the
// server sequence map.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The site version a GatherAction or GatherHash notification announces.
struct AnnouncedSiteVersion {
    // GatherAction: the master action site; GatherHash: the site whose URL
    // has the checksum.
    bool masterActionSite = false;
    std::uint32_t urlChecksum = 0;
    std::uint32_t version = 0;
    // The CRC of the site's many-part version, when the notification gives it.
    std::optional<std::uint32_t> manyVersionCRC;
};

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
    // On a relay: true when this server holds the announced version of the
    // site already (or gathers no such site), so that the notification goes
    // on to its agents and child relays now; false when a gather of it from
    // the parent was queued instead, whose commit announces it here again.
    virtual bool HoldsAnnouncedVersion(const AnnouncedSiteVersion& announced) = 0;
    // A root server was newly added to the replication server list.
    virtual void AddHASiteIDs(std::uint32_t serverID) = 0;
};

// Installs the link (null removes it); the link must outlive its use.
void InstallGatherStateLink(GatherStateLink* link);
// The installed link, or null.
GatherStateLink* GetGatherStateLink();
