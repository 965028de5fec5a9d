#pragma once
// The root server's memory of every site it gathers: for each site the
// committed version (served to agents and relays), a gathered version not yet
// committed, the newest version announced for it, the versions still
// requested and the outcome of the last gather; the queue of gather requests
// the gather service works through; the action-site epoch.
//
// Sites are addressed by the ids of the site URL-to-ID map; most queries take
// a site URL and translate it there first. A URL without an id, or an id
// without a record, raises NoSiteIDMatchesURL (the queries marked "logs"
// write "<operation>: Unable to find site id for URL: <url>" to the gather
// log first).
//
// One re-entrant lock guards the whole state. Operations hold it for their
// own duration and never while files are copied or differences made: those
// run under the version directory's lock (and the merged site's work lock),
// so serving agents never waits for a gather. The state file is written
// from a snapshot taken under the lock once the operation has let go of it
// (before the operation returns), so agents are not kept waiting for its
// flush either. The lock is always taken before the site map's.
//
// The state file "GatherState.xml" in the inbox directory keeps the sites
// across restarts; it is written to a temporary name, flushed and renamed,
// so a crash leaves the last complete state.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RootServer/Gather/GatherRecords.h"
#include "RootServer/Gather/SiteAnnouncement.h"
#include "RootServer/Gather/SiteIdMap.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Threads/CriticalSection.h"
#include "Sharewell/Time/ZonedTime.h"

class ManyVersionFileSets;
class RevocationStoreFile;

class GatherState {
public:
    // Builds the empty state: the site map of the inbox directory is loaded,
    // the revocation store file bound. Initialize reads the rest.
    GatherState();
    ~GatherState();
    GatherState(const GatherState&) = delete;
    GatherState& operator=(const GatherState&) = delete;

    // The installed state; ExceptionPL "GatherState::The() called before
    // GatherState initialized!" before one is installed and initialised.
    static GatherState& The();
    // Makes the state the one The answers (null: none).
    static void Install(GatherState* state);

    // Reads the settings and the state file; ExceptionPL "Attempt to
    // initialize GatherState twice!" the second time.
    void Initialize();
    bool IsInitialized() const { return initialised_; }

    SiteIdMap& GetSiteIdMap() { return *siteIdMap_; }
    CriticalSection& GetLock() { return lock_; }

    // ---- The queue ----
    std::size_t GetPendingRequestCount();
    std::uint32_t GetFirstQueuedSiteID();
    SiteGatherRequest TakeQueuedRequest(std::uint32_t siteID);
    bool QueueSiteGatherRequestForMasthead(const MastheadItem& masthead, const std::string& url, bool commitOnGather,
                                           const VersionOrCRC& requested);
    bool QueueGatherFromMasthead(const MastheadItem& masthead);
    bool QueueGatherForURL(const std::string& url, const VersionOrCRC& requested);
    bool QueueSiteGatherRequestImplementation(const SiteGatherRequest& request, bool commitOnGather);

    // ---- Outcomes ----
    void ReserveSiteForArchiveLoad(std::uint32_t siteID);
    void GatheredSameVersion(std::uint32_t siteID, const VersionOrCRC& requested, const std::string& message);
    void FailedSiteGather(std::uint32_t siteID, const VersionOrCRC& requested, const std::string& message);
    // True when the site got new content (committed or kept for a commit).
    bool SuccessfulSiteGather(std::uint32_t siteID, const std::string& message, std::uint32_t version,
                              const ManyVersion& manyVersion, bool isManyVersionSite, const VersionOrCRC& requested,
                              const std::string& location);
    void RetrySiteGather(std::uint32_t siteID, const VersionOrCRC& requested, const std::string& message);
    void Commit(const std::string& url);
    // Announced versions: false when a pre-gather was queued.
    bool NewSiteVersion(std::uint32_t siteID, std::uint32_t value, bool isCRC);
    bool NewSiteVersionByURLCRC(std::uint32_t value, std::uint32_t urlChecksum, bool isCRC);
    // A version a relay's parent announced: true when this server holds it
    // (the committed version is the announced one or newer; with the CRC of
    // a many-part version, the committed one has that CRC) or the site has
    // no record or masthead here; otherwise it becomes the expected version,
    // a gather of it is queued (its commit announces it) and the answer is
    // false.
    bool HoldsOrGathersAnnouncedVersion(std::uint32_t siteID, std::uint32_t version,
                                        std::optional<std::uint32_t> manyVersionCRC);

    // ---- Queries ----
    SiteStatusReport GetStatus(const std::string& url);
    bool HasSiteLocation(const std::string& url, bool current);
    bool GetShouldGoUpstream(const std::string& url);
    std::uint32_t GetCurrentVersionOfSite(const std::string& url, bool current);
    std::uint32_t GetCurrentManyVersionCRCOfSite(const std::string& url, bool current);
    ManyVersion GetCurrentManyVersionOfSite(const std::string& url, bool current);
    void MarkRequestedGather(const std::string& url);
    std::uint32_t GetExpectedVersionOfSite(const std::string& url);
    std::uint32_t GetExpectedManyVersionCRCOfSite(const std::string& url);
    std::map<std::string, std::uint32_t> GetExpectedVersions();
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> GetExpectedVersionsAndCRCs();
    // The URL of a site directory on this server: the gather cache's, or the
    // effective (current) or committed version directory's.
    std::string GetDirectoryLocation(const std::string& url, bool current, bool gatherCache);
    // The path of a site's listing file.
    FileLocation GetListingPath(const std::string& url, bool compressed, bool current, bool many);
    std::string GetFullSiteURL(const std::string& url);
    std::uint64_t GetFullSiteSize(const std::string& url);
    std::string GetSingleFullSiteURL(const std::string& url);
    std::uint64_t GetSingleFullSiteSize(const std::string& url);
    bool HasDiffSiteURL(const std::string& url, const std::string& oldKey);
    std::string GetDiffSiteURL(const std::string& url, const std::string& oldKey);
    std::uint64_t GetDiffSiteSize(const std::string& url, const std::string& oldKey);
    std::string GetManyDirListURL(const std::string& url);
    std::string GetAllDiffsURL(const std::string& url);
    std::string GetCurrentLocation(std::uint32_t siteID);
    // A copy of a site's record; NoSiteIDMatchesURL when the id has none.
    SiteState GetSiteState(std::uint32_t siteID);
    std::vector<std::uint32_t> GetSiteIDs();

    // ---- Distributed-server sites and the epoch ----
    void AddHASiteIDs(std::uint32_t serverID);
    void SetActionSiteEpoch(std::uint32_t siteID, const ZonedTime& epoch);
    bool IsMasterActionSite(std::uint32_t siteID);
    ZonedTime GetActionSiteEpoch();

    // ---- Announcements ----
    void AnnounceSiteVersion(std::uint32_t siteID);

    // ---- Many-version file sets ----
    FileLocation GetManyDirListsDirectory(std::uint32_t siteID);
    void CopyGatheredSiteVersion(std::uint32_t targetID, std::uint32_t sourceID, std::uint32_t version,
                                 const ManyVersion& manyVersion);

    // ---- The file ----
    // Writes the state file from a snapshot of the state. Within an operation
    // of the state the snapshot is written once the operation lets go of the
    // lock, before it returns, and the announcements the operation made
    // follow the write; a later snapshot always wins over an earlier one
    // still on its way. True when written or left to the operation; false
    // when the file could not be written.
    bool Save();
    // Writes the state file before returning, the lock held: for changes
    // that must be on the disk before what follows in the same operation.
    bool SaveNow();
    void Load();
    const FileLocation& GetStateFilePath() const { return stateFilePath_; }
    // Writes the revocation store back to its file when it changed.
    void SaveRevocationStore();

    const std::string& GetHttpContentLocation() const { return httpContentLocation_; }
    const FileLocation& GetContentLocation() const { return contentLocation_; }

private:
    // The state's lock. Letting go of the outermost hold writes the snapshot
    // saved under it, then starts the announcements made under it.
    class Lock {
    public:
        explicit Lock(GatherState& state);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        GatherState& state_;
    };
    struct StateSnapshot {
        std::uint64_t generation = 0;
        std::string text;
    };
    StateSnapshot TakeSnapshot();  // lock held
    bool WriteSnapshot(const StateSnapshot& snapshot);

    std::uint32_t FindSiteIDOrThrow(const std::string& url);
    // The id and record of a URL (lock held); logs and rethrows
    // NoSiteIDMatchesURL under the operation's name.
    SiteState& ResolveLogged(const std::string& url, const char* operation);
    SiteState& StateFor(std::uint32_t siteID);  // made when missing
    SiteState* FindState(std::uint32_t siteID);
    std::string SiteFileURL(const FileLocation& file) const;
    std::unique_ptr<ManyVersionFileSets> FileSetsFor(std::uint32_t siteID);
    void SuccessfulHASiteGather(std::uint32_t siteID, const std::string& url);
    std::mutex& MergedSiteWorkLock(std::uint32_t mergedID);
    FileLocation GetDirectoryOf(const SiteState& state, bool current) const;

    CriticalSection lock_;
    int holdDepth_ = 0;  // under lock_
    std::optional<StateSnapshot> pendingSnapshot_;
    // The announcements made under the outermost hold, each with its place
    // in the order of announcements taken as it was made.
    struct MadeAnnouncement {
        LocalClientNotification notification;
        NotificationTurn turn;
    };
    std::vector<MadeAnnouncement> afterWrite_;
    std::uint64_t snapshotsTaken_ = 0;
    std::mutex fileLock_;                  // one writer of the file at a time
    std::uint64_t generationWritten_ = 0;  // under fileLock_
    std::deque<SiteGatherRequest> requests_;
    std::map<std::uint32_t, SiteState> sites_;
    std::unique_ptr<RevocationStoreFile> revocationStore_;
    std::unique_ptr<SiteIdMap> siteIdMap_;
    std::string httpContentLocation_;
    FileLocation contentLocation_;
    TimeInterval upstreamCheckPeriod_;
    FileLocation stateFilePath_;
    bool initialised_ = false;
    ZonedTime actionSiteEpoch_;

    std::mutex workLocksLock_;
    std::map<std::uint32_t, std::unique_ptr<std::mutex>> mergedSiteWorkLocks_;
};
