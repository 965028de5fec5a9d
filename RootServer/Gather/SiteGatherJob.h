#pragma once
// The gather of one site, on a thread of its own: ask upstream for the
// site's signed listing, decide whether anything is new, prepare and lock a
// directory for the new version, fetch its diffs, bring every file into the
// directory from diffs, full sites, the gather cache or single downloads,
// check every file against the signed listing, write the full sites served
// onwards, prune old versions and report exactly one outcome to the gather
// state: success, a retry, the same version, or a failure with its message.
//
// Nothing here holds the gather state's lock while it transfers or writes
// files; only the new version's directory is locked (MirrorDirectoryLock),
// until after the outcome is recorded.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "RootServer/Gather/GatherRecords.h"
#include "RootServer/Gather/UpstreamFetch.h"
#include "RootServer/Gather/VersionDirectories.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Time/ZonedTime.h"
#include "Sharewell/Trust/STDFileList.h"

class GatherState;

// Reports "ProcessSiteGatherRequest exited without committing its state!"
// when it is left before an outcome was recorded.
struct GatherCommitGuard {
    GatherCommitGuard(GatherState& state, std::uint32_t id) : gatherState(state), siteID(id) {}
    ~GatherCommitGuard();
    GatherCommitGuard(const GatherCommitGuard&) = delete;
    GatherCommitGuard& operator=(const GatherCommitGuard&) = delete;

    GatherState& gatherState;
    std::uint32_t siteID;
    VersionOrCRC requestedVersion;
    bool committed = false;
};

// The record of one running gather.
struct SiteGatherJob {
    SiteGatherJob(GatherState& state, const SiteGatherRequest& request);

    GatherState& gatherState;
    const SiteGatherRequest& request;
    std::uint32_t siteID;
    std::uint32_t currentVersion;
    VersionOrCRC requestedVersion;
    ManyVersion requestedManyVersion;
    ZonedTime requestEpoch;
    std::uint32_t newVersion = 0;
    ManyVersion newManyVersion;
    std::uint32_t deploymentSerialNumber;
    STDFileList listingFiles{FileListEntries::AllFiles};
    STDFileList manyFiles{FileListEntries::ClientFilesOnly};
    std::string requestURL;
    std::string siteURL;
    FileLocation contentLocation;
    FileLocation versionDirectory;
    std::string diffMap;
    std::string localAddressURL;
    std::string fullSiteURL;
    std::string diffSiteURL;
    std::string manyDirListURL;
    std::string allDiffsURL;
    std::string singleFullSiteURL;
    TemporaryFile listingFile;
    // Gather-cache names this gather stores or needs, kept from pruning.
    GatherCachePin cachePin;
    // The files of the version directory that the last way of loading wrote
    // from a checked full site, by path, with the SHA-1 of the bytes written:
    // the check of the listing's digests takes these instead of reading the
    // files again. They are on the disk already, with their names: the
    // flush of the new version passes over them.
    std::unordered_map<std::string, HashValue> writtenDigests;
    // Every transfer of the gather ends by this moment.
    GatherDeadline deadline;
    // The version directory's "__fullsite" is upstream's full site as the
    // signed listing names it (its signed size, the listed files and nothing
    // else), kept as it came; otherwise it is written from the verified files.
    bool fullSiteKept = false;

    // The bounds of a transfer of at most so many bytes.
    TransferBounds Bounds(std::uint64_t sizeLimit) const { return TransferBounds{sizeLimit, deadline}; }

    bool IsManyVersionGather() const { return !fullSiteURL.empty(); }
    // ManyFiles for a many-version gather, ListingFiles otherwise.
    const STDFileList& VersionList() const { return IsManyVersionGather() ? manyFiles : listingFiles; }
};

// The file name an entry has in a version directory: the decoded last
// segment of its URL (what agents ask for), its own name for an entry
// without a URL and for non-client files, which are fetched under their
// names.
std::string VersionFileName(const STDFileListEntry& entry);
// The name of an entry's content in the gather cache: its cache name
// (HAURLNAME), else the file name its URL gives.
std::string CacheFileName(const STDFileListEntry& entry);

// ---- The thread and its steps ----

// Thread entry: takes the site's request from the queue and gathers it.
void ProcessSiteGatherRequest(GatherState& state, std::uint32_t siteID);
// The same for a request the caller took from the queue.
void ProcessSiteGatherRequest(GatherState& state, const SiteGatherRequest& request);
void RunSiteGather(GatherState& state, const SiteGatherRequest& request, GatherCommitGuard& guard);

// Upstream request and listing checks.
void RequestSiteFromUpstream(SiteGatherJob& job);
void CheckListingAndVersion(SiteGatherJob& job);
// Verifies the signed listing file with the site's policy and reads it.
void VerifySiteListing(const FileLocation& listing, const std::string& siteURL, const MastheadItem& masthead,
                       STDFileList& list);
bool CheckActionSiteEpoch(const SiteGatherJob& job);
void CollectDirectoryLists(SiteGatherJob& job, const FileLocation& directory);
std::string MakeDirListURL(const std::string& url, const SiteGatherJob& job);

// Version directory and pruning.
void PrepareForNewSiteVersion(SiteGatherJob& job, MirrorDirectoryLockToken& token);
void PruneArchives(SiteGatherJob& job);

// Content.
void LoadSiteContent(SiteGatherJob& job);
bool CheckSiteFiles(const SiteGatherJob& job);
bool CheckGatherCacheFiles(const SiteGatherJob& job);
// Builds the files of the new list from a diff site: gather-cache copies,
// whole members with the right SHA-1, and "__dif_" members applied to the
// old list's files; false when a file could not be built (logged).
bool RebuildFilesFromDiffSite(const STDFileList& oldList, const STDFileList& newList, SiteGatherJob& job,
                              const FileLocation& diffSite);
void CollectNonclientFiles(SiteGatherJob& job);

// Diffs and full sites.
void CollectDiffs(SiteGatherJob& job);
void WriteFullSites(SiteGatherJob& job);
// "__fullsite" of a single-version directory from the files its listing
// names, unless there is one.
void WriteFullSiteOfDirectory(const FileLocation& versionDirectory);

// An archived site dropped into the inbox ("archive_*"): installed as the
// site's new version when it is newer, then deleted. The version directory
// gets what a gathered version has: the files the listing names, both forms
// of the listing and the full site.
void UnpackArchivedSite(GatherState& state, const FileLocation& archive);

// The site-loader trigger: set when a gather brought new content, read and
// cleared by the loader's check.
void SetSiteLoaderTrigger();
// True when it was set (and clears it).
bool CheckAndClearSiteLoaderTrigger();

// Reads a compressed bundle or file set through to its end record and checks
// its checksum without writing anything; FormatError and the reader's errors
// for a damaged or cut-short one, UntrustedByteLimitExceeded for one whose
// uncompressed bytes go past the limit.
void VerifyBundle(const FileLocation& bundle, std::optional<std::uint64_t> payloadLimit = std::nullopt);
// Unpacks a bundle (archive records) after VerifyBundle with the same
// limit; members stay inside the destination.
void UnpackBundle(const FileLocation& bundle, const FileLocation& destination,
                  std::optional<std::uint64_t> payloadLimit = std::nullopt);
