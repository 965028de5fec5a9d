// The gather cycle of a site: requests queued or refused, announced versions
// that start a gather early, finished and failed gathers, commits, and the
// paths and URLs of a site's files that the gather commands serve.

#include <set>

#include "RootServer/DownloadEngine/ServiceLoopWake.h"
#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherPeers.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/GatherState.h"
#include "RootServer/Gather/MastheadLookup.h"
#include "RootServer/Gather/SiteAnnouncement.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/Gather/VersionDirectories.h"
#include "RootServer/ManyVersionFiles/ManyVersionFileSets.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/SiteFileUtilities/SiteFileUtilities.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Time/Clock.h"
#include "Windows/ClientNotification/SiteURLChecksum.h"

// Callers may already hold the state's lock: NewSiteVersion and RetrySiteGather call this with it
// held, so Lock must nest on one thread. False means that nothing was queued: the same version is
// pending or queued, or a finished gather still waits for its commit.
bool GatherState::QueueSiteGatherRequestImplementation(const SiteGatherRequest& request, bool commitOnGather) {
    Lock hold(*this);
    const std::string& url = request.siteURL;
    GatherLogVerbose("QueueSiteGatherRequestImplementation, Try to Queue: " + url);
    if (IsMergedSiteURL(url)) {
        // A merged site is built from the distributed-server copies of every
        // root server, never gathered itself.
        std::set<std::uint32_t> servers;
        // The set folds duplicates: this server's own id is added in case the replication list
        // lacks it, and an id that is in both places is still queued once.
        for (const auto& [id, entry] : CopyReplicationServers()) servers.insert(id);
        servers.insert(GetThisServerID());
        bool queued = false;
        for (std::uint32_t server : servers) {
            // An unset version asks each copy for its latest. One copy that can be queued is
            // enough for the answer to be true, and a refused copy does not stop the others.
            if (QueueGatherForURL(GetHASiteURL(url, server), VersionOrCRC())) queued = true;
        }
        // The merged site gets no pending version, since no gather of its own will finish and
        // remove it. Its commit flag is kept all the same: StoreGatheredVersion reads it when a
        // copy's content is merged in.
        if (queued) StateFor(request.siteID).RecordRequestOnly(request, commitOnGather);
        return queued;
    }
    SiteState* state = FindState(request.siteID);
    // A version stays in the pending set from RecordQueued until an outcome is recorded, so this
    // also refuses a version whose request has left the queue and is being gathered.
    if (state != nullptr && state->pendingVersions.count(request.requestedVersion) != 0) {
        GatherLogVerbose("QueueSiteGatherRequestImplementation, Not Queued--Gather Pending: " + url + " " +
                         request.requestedVersion.Describe());
        return false;
    }
    for (const SiteGatherRequest& queued : requests_) {
        // Two unset versions are matched by hand, because operator== throws when neither side is
        // set. An unset and a set version count as different requests, so "the latest" and version
        // 12 can both be queued for one site.
        const bool sameVersion = (!queued.requestedVersion.IsSet() && !request.requestedVersion.IsSet()) ||
                                 (queued.requestedVersion.IsSet() && request.requestedVersion.IsSet() &&
                                  queued.requestedVersion == request.requestedVersion);
        if (queued.siteID == request.siteID && sameVersion) {
            GatherLogVerbose("QueueSiteGatherRequestImplementation, Not Queued--Already Queued: " + url + " " +
                             request.requestedVersion.Describe());
            return false;
        }
    }
    if (state == nullptr) {
        state = &StateFor(request.siteID);
        // A site seen for the first time counts as requested now. Without this NewSiteVersion
        // would measure the age of its last request from an unset time.
        state->lastRequestedTime = GetCurrentInstant();
    }
    // Recording a new request would set the status back to pending, and CommitUncommitted would
    // then no longer take the version that is waiting. The site has to be committed first.
    if (state->IsPendingCommit()) {
        GatherLogVerbose("QueueSiteGatherRequestImplementation, Not Queued--Pending Commit: " + url);
        return false;
    }
    // The state and the queue change under one lock, so no other holder of it sees a queued
    // request whose version is not yet pending.
    state->RecordQueued(request, commitOnGather);
    requests_.push_back(request);
    WakeServiceLoop();  // the service starts it at once
    GatherLogVerbose("QueueSiteGatherRequestImplementation, Queued: " + url);
    return true;
}

// True tells the caller that there is nothing to gather here, false that a request went to the
// queue. The announced value is remembered as expected even when no gather follows. A site without
// state throws, and so does one without a masthead.
bool GatherState::NewSiteVersion(std::uint32_t siteID, std::uint32_t value, bool isCRC) {
    Lock hold(*this);
    if (FindState(siteID) == nullptr) throw NoSiteIDMatchesURL();
    bool checkAge = true;
    if (!isCRC) {
        const std::string url = siteIdMap_->GetURL(siteID);
        // The integral version of a merged site is tracked on this server's own distributed-server
        // copy, if that copy is in the state; otherwise the merged id stays. Both kinds of URL
        // skip the age test. Announcements by CRC are not redirected and keep it.
        if (IsMergedSiteURL(url)) {
            checkAge = false;
            const std::uint32_t haID = siteIdMap_->FindID(GetHASiteURL(url, GetThisServerID()));
            if (haID != 0 && FindState(haID) != nullptr) siteID = haID;
        } else if (IsHASiteURL(url)) {
            checkAge = false;
        }
    }
    SiteState& state = *FindState(siteID);
    // The old expected values are copied before they are overwritten, since the tests below
    // compare against them. With 7 expected, an announcement of 8 stores 8, differs from 7 and
    // goes on; a second announcement of 8 matches and ends there.
    const Instant lastRequested = state.lastRequestedTime;
    const std::uint32_t expectedVersion = state.expectedVersion;
    const std::uint32_t expectedCRC = state.expectedManyVersionCRC;
    const Instant now = GetCurrentInstant();
    if (isCRC) {
        state.expectedManyVersionCRC = value;
        state.expectedManyVersionCRCTime = now;
    } else {
        state.expectedVersion = value;
        state.expectedVersionTime = now;
    }
    const std::int64_t age = (now - lastRequested).GetMicroseconds();
    // Only a site requested within the threshold is gathered early. A negative age, after the
    // clock was set back, counts as too old.
    if (checkAge && (age < 0 || age > GetPreGatherThreshold().GetMicroseconds())) {
        GatherLogVerbose("NewSiteVersion, Not Queued Because Of elapsedTime, siteid = " + std::to_string(siteID));
        return true;
    }
    if (isCRC && value == expectedCRC) {
        GatherLogVerbose("NewSiteVersion, Not Queued Because Of VersionCRC match, versionCRC = " +
                         std::to_string(value));
        return true;
    }
    if (!isCRC && value == expectedVersion) {
        GatherLogVerbose("NewSiteVersion, Not Queued Because Of Version match, version = " + std::to_string(value) +
                         " siteid = " + std::to_string(siteID));
        return true;
    }
    // The version this server holds already: nothing to gather, and the
    // announcement goes on. (An older version's announcement that came in
    // meanwhile changed the expected version; this server's own announcement
    // of its commit would otherwise queue a gather that finds nothing new and
    // be dropped, and no other server would hear of the version.)
    if (!isCRC && value != 0 && value == state.committedVersion) {
        GatherLogVerbose("NewSiteVersion, Not Queued Because Of Committed version, version = " + std::to_string(value) +
                         " siteid = " + std::to_string(siteID));
        return true;
    }
    const std::string url = siteIdMap_->GetURL(siteID);
    SiteGatherRequest request;
    try {
        request.masthead = FindMastheadForURL(url);
    } catch (const NoMastheadMatchesURL&) {
        GatherLogError("Unable to find masthead for URL: " + siteIdMap_->GetURLOrText(siteID));
        throw;
    }
    request.siteID = siteID;
    request.siteURL = url;
    request.committedVersion = state.committedVersion;
    request.manyVersion = state.committedManyVersion;
    request.requestedVersion = VersionOrCRC(value, isCRC);
    request.actionSiteEpoch = actionSiteEpoch_;
    // The flag makes the gathered version available as soon as it is stored, with no separate
    // Commit. The queue's answer is not used: a refused request, such as one already pending, also
    // gives false.
    QueueSiteGatherRequestImplementation(request, true);
    return false;
}

// Several URLs can share one checksum, so the whole map is searched. The result is true only if no
// matching site reported a gather, and it is also true when nothing matches.
bool GatherState::NewSiteVersionByURLCRC(std::uint32_t value, std::uint32_t urlChecksum, bool isCRC) {
    Lock hold(*this);
    bool result = true;
    for (const auto& [key, id] : siteIdMap_->Snapshot()) {
        if (SiteURLChecksum(key) != urlChecksum) continue;
        try {
            // The call stands to the left of && on purpose: with the operands swapped, the first
            // false would keep the remaining sites from hearing of the version.
            result = NewSiteVersion(id, value, isCRC) && result;
        } catch (const NoSiteIDMatchesURL&) {}
    }
    return result;
}

// True means that the caller has nothing to wait for: the site is unknown, the version is held, or
// no gather can be made. False means that a request was handed to the queue, even if the queue
// refused it as already pending.
bool GatherState::HoldsOrGathersAnnouncedVersion(std::uint32_t siteID, std::uint32_t version,
                                                 std::optional<std::uint32_t> manyVersionCRC) {
    Lock hold(*this);
    SiteState* state = FindState(siteID);
    if (state == nullptr) return true;
    // The CRC is used only if the site has a committed ManyVersion to compare with; otherwise the
    // integral version decides. CRCs have no order and must be equal, while an integral version
    // may be newer: with 12 committed, an announced 10 is held and 13 is gathered.
    const bool byCRC = manyVersionCRC.has_value() && !state->committedManyVersion.IsZero();
    if (byCRC ? state->committedManyVersionCRC == *manyVersionCRC : state->committedVersion >= version) return true;
    const std::string url = siteIdMap_->GetURL(siteID);
    SiteGatherRequest request;
    try {
        request.masthead = FindMastheadForURL(url);
    } catch (const NoMastheadMatchesURL&) {
        GatherLogError("Unable to find masthead for URL: " + url);
        // No request can be made without a masthead, so the answer is the same as for an unknown
        // site. NewSiteVersion throws in this case instead.
        return true;
    }
    const Instant now = GetCurrentInstant();
    if (byCRC) {
        state->expectedManyVersionCRC = *manyVersionCRC;
        state->expectedManyVersionCRCTime = now;
    } else {
        state->expectedVersion = version;
        state->expectedVersionTime = now;
    }
    GatherLogVerbose("The parent relay announced version " + std::to_string(version) + " of " + url +
                     ", which this relay does not hold yet: gathering it before its agents are told.");
    request.siteID = siteID;
    request.siteURL = url;
    request.committedVersion = state->committedVersion;
    request.manyVersion = state->committedManyVersion;
    request.requestedVersion = byCRC ? VersionOrCRC(*manyVersionCRC, true) : VersionOrCRC(version, false);
    request.actionSiteEpoch = actionSiteEpoch_;
    QueueSiteGatherRequestImplementation(request, true);
    return false;
}

// Returns true when the gathered version was recorded and announced, false for an unknown site or
// when there was nothing new. The URL is kept outside the first block because the merged build
// must run after the state's lock is released.
bool GatherState::SuccessfulSiteGather(std::uint32_t siteID, const std::string& message, std::uint32_t version,
                                       const ManyVersion& manyVersion, bool isManyVersionSite,
                                       const VersionOrCRC& requested, const std::string& location) {
    std::string url;
    {
        Lock hold(*this);
        GatherLogVerbose(std::to_string(siteID) + ": " + message);
        SaveRevocationStore();
        SiteState* state = FindState(siteID);
        if (state == nullptr) {
            GatherLogError("Call to SuccessfulSiteGather with unknown site id: " + std::to_string(siteID));
            return false;
        }
        // An equal integral version is not treated as old: with 12 committed, a gathered 12 is
        // stored and announced again, while 11 only clears the request and marks the gather
        // complete.
        const bool nothingNew =
            isManyVersionSite ? state->committedManyVersion.Dominates(manyVersion) : state->committedVersion > version;
        if (nothingNew) {
            state->RecordSameVersion(requested);
            return false;
        }
        state->RecordGatheredVersion(version, manyVersion, location, requested);
        // Save comes before the announcement, because AnnounceSiteVersion looks at whether a state
        // write is outstanding and holds the message back until the file names the version.
        Save();
        url = siteIdMap_->GetURL(siteID);
        GatherLogVerbose("SuccessfulSiteGather: " + url);
        // An ordinary site is finished here. A distributed-server copy is announced only after the
        // merged site has been tried, whether or not that build succeeded.
        if (!IsHASiteURL(url)) {
            AnnounceSiteVersion(siteID);
            return true;
        }
    }
    try {
        SuccessfulHASiteGather(siteID, url);
    } catch (...) {
        // The distributed-server copy itself was gathered and stays; the
        // merged site is built again from the next one.
        GatherLogCurrentException("SuccessfulSiteGather: unable to build the merged site of " + url);
    }
    Lock hold(*this);
    AnnounceSiteVersion(siteID);
    return true;
}

// The table's lock is held only for the lookup, not while the caller works under the returned
// mutex. Each mutex is made on first use and kept behind a pointer, so the reference does not
// depend on where the table stores its entry.
std::mutex& GatherState::MergedSiteWorkLock(std::uint32_t mergedID) {
    std::lock_guard<std::mutex> hold(workLocksLock_);
    std::unique_ptr<std::mutex>& lock = mergedSiteWorkLocks_[mergedID];
    if (!lock) lock = std::make_unique<std::mutex>();
    return *lock;
}

// The merged site's content from a newly gathered distributed-server copy.
// The file work runs under the merged site's own work lock, not the gather
// state's, so that requests are served meanwhile; the state is read and
// changed under the gather state's lock.
void GatherState::SuccessfulHASiteGather(std::uint32_t siteID, const std::string& url) {
    const std::uint32_t mergedID = siteIdMap_->GetOrCreateID(MakeRealSiteURLFromHASiteURL(url));
    if (mergedID == 0) throw UnableToGenerateSiteID();
    // Held from reading the merged version to storing the new one. Otherwise two copies finishing
    // together would both merge with the same old version, and the later store would drop the
    // other's content. This lock is taken before the state's, so a caller must not hold the
    // state's lock here, or two threads could block each other.
    std::lock_guard<std::mutex> work(MergedSiteWorkLock(mergedID));
    ManyVersion haMV, mergedMV;
    std::uint32_t haVersion = 0;
    std::string haLocation, mergedLocation;
    {
        // The values are copied because the references into the state may only be used under its
        // lock, which is released before the slow file work.
        Lock hold(*this);
        const SiteState& ha = *FindState(siteID);
        SiteState& merged = StateFor(mergedID);
        haMV = ha.committedManyVersion;
        haVersion = ha.committedVersion;
        haLocation = ha.committedLocation;
        mergedMV = merged.committedManyVersion;
        mergedLocation = merged.committedLocation;
    }
    const ManyVersionFileSets mergedSets(contentLocation_, mergedID);
    const std::uint32_t keep = GetNumVersionsToServe();
    const std::uint32_t diffCacheLimit = GetDiffCacheLimitMB();
    // There are three cases. If the merged version already covers the copy, nothing changes. If
    // the copy covers the merged version, it replaces it as it is. If neither covers the other,
    // the listings are merged into a new version.
    if (mergedMV.Dominates(haMV)) {
        GatherLogVerbose("SuccessfulSiteGather, Not Copied -- new DSA site is dominated: " + url);
        return;
    }
    if (haMV.Dominates(mergedMV)) {
        GatherLogVerbose("SuccessfulSiteGather, Copy -- new DSA site dominates: " + url);
        mergedSets.CopySiteToGatherCache(FileLocation(haLocation));
        mergedSets.StoreManyVersionFileSets(FileLocation(haLocation), haMV);
        mergedSets.CreateManyVersionDiffSites(
            haMV, FileLocation::FileLocationJoin(FileLocation(haLocation), "__alldiffs"), diffCacheLimit);
        CopyGatheredSiteVersion(mergedID, siteID, haVersion, haMV);
    } else {
        mergedSets.CopySiteToGatherCache(FileLocation(haLocation));
        mergedSets.StoreManyVersionFileSets(FileLocation(haLocation), haMV);
        const ManyVersion newMV = mergedSets.MergeManyDirLists(mergedMV, haMV);
        // The order of the two versions decides whose site files and earlier diffs the merged
        // version builds on: the greater one's.
        const bool haGreater = haMV > mergedMV;
        const FileLocation previous =
            FileLocation::FileLocationJoin(FileLocation(haGreater ? haLocation : mergedLocation), "__alldiffs");
        // The listings and diffs are made before either branch below, since both end in an
        // announcement and the files of the new version must exist by then.
        mergedSets.CreateManyVersionDiffSites(newMV, previous, diffCacheLimit);
        if (haGreater) {
            GatherLogVerbose("SuccessfulSiteGather: Copy -- haVersion is greater: " + url);
            CopyGatheredSiteVersion(mergedID, siteID, haVersion, newMV);
        } else {
            GatherLogVerbose("SuccessfulSiteGather: Not Copied -- haVersion is less/equal: " + url);
            Lock hold(*this);
            // The merged site's files and integral version stay as they are; only its ManyVersion
            // moves on to the merged one.
            StateFor(mergedID).StoreGatheredManyVersion(newMV);
            Save();
            AnnounceSiteVersion(mergedID);
        }
    }
    // Old listings go last, once the state has taken the new version and its files are written.
    PruneManyDirLists(contentLocation_, mergedID, keep);
}

void GatherState::RetrySiteGather(std::uint32_t siteID, const VersionOrCRC& requested, const std::string& message) {
    Lock hold(*this);
    const std::string text = std::to_string(siteID) + ": " + message;
    GatherLogVerbose(text);
    SiteState* state = FindState(siteID);
    if (state == nullptr) {
        GatherLogError("Call to RetrySiteGather with unknown site id: " + std::to_string(siteID));
        return;
    }
    // The failure takes the version out of the pending set first; otherwise the queue would refuse
    // the retry as still pending.
    state->RecordFailure(text, requested);
    // Copied, because queueing writes to the site's lastRequest while it is still reading the
    // request it was given.
    const SiteGatherRequest last = state->lastRequest;
    QueueSiteGatherRequestImplementation(last, state->commitOnGather);
}

void GatherState::Commit(const std::string& url) {
    Lock hold(*this);
    try {
        const std::uint32_t id = FindSiteIDOrThrow(url);
        SiteState& state = *FindState(id);
        // The same condition that CommitUncommitted tests itself, so the state is saved and
        // announced only when a version really moves. A second Commit for the same version just
        // logs.
        if (state.IsPendingCommit()) {
            GatherLogVerbose("Committing site to general availability: " + url);
            state.CommitUncommitted();
            Save();
            AnnounceSiteVersion(id);
        } else {
            GatherLogVerbose("Site already committed: " + url);
        }
    } catch (const NoSiteIDMatchesURL&) {
        GatherLogError("Commit: Unable to find site id for URL: " + url);
    }
}

// ---- The files of a site ----

std::unique_ptr<ManyVersionFileSets> GatherState::FileSetsFor(std::uint32_t siteID) {
    return std::make_unique<ManyVersionFileSets>(contentLocation_, siteID);
}

FileLocation GatherState::GetManyDirListsDirectory(std::uint32_t siteID) {
    return FileSetsFor(siteID)->GetManyDirListsDirectory();
}

// "current" picks the version waiting for a commit, if there is one, while the committed version
// is used otherwise. A ManyVersion listing is found by its version in the site's file sets, a
// single listing by the directory of the version. The lock is held throughout because the version
// is only a reference into the state.
FileLocation GatherState::GetListingPath(const std::string& url, bool compressed, bool current, bool many) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "GetDirectoryLocation");
    if (many) {
        const ManyVersion& version = current ? state.GetEffectiveManyVersion() : state.committedManyVersion;
        return FileSetsFor(siteIdMap_->FindID(url))->GetManyDirListPath(version, compressed);
    }
    return GetSingleDirListPath(GetDirectoryOf(state, current), compressed);
}

// This and the URL and size methods below serve the committed version only, so a gather waiting
// for its commit does not show through them.
std::string GatherState::GetFullSiteURL(const std::string& url) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "GetFullSiteURL");
    return SiteFileURL(FileSetsFor(siteIdMap_->FindID(url))->GetManyFullSitePath(state.committedManyVersion));
}

std::uint64_t GatherState::GetFullSiteSize(const std::string& url) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "GetFullSiteSize");
    return FileItem::FileItemAt(FileSetsFor(siteIdMap_->FindID(url))->GetManyFullSitePath(state.committedManyVersion))
        .GetSize();
}

// The single form takes its file from the directory of the committed version, not from the
// ManyVersion file sets that GetFullSiteURL uses.
std::string GatherState::GetSingleFullSiteURL(const std::string& url) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "GetSingleFullSiteURL");
    return SiteFileURL(GetFullSitePath(FileLocation(state.committedLocation)));
}

std::uint64_t GatherState::GetSingleFullSiteSize(const std::string& url) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "GetFullSiteSize");
    return FileItem::FileItemAt(GetFullSitePath(FileLocation(state.committedLocation))).GetSize();
}

// Looks for the diff file on disk. GetDiffSiteURL builds the URL from the same key and version
// without looking, so this is the method that tells whether there is a diff to fetch.
bool GatherState::HasDiffSiteURL(const std::string& url, const std::string& oldKey) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "HasDiffSiteURL");
    return FileItem().Find(FileSetsFor(siteIdMap_->FindID(url))->GetDiffSitePath(oldKey, state.committedManyVersion));
}

std::string GatherState::GetDiffSiteURL(const std::string& url, const std::string& oldKey) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "GetDiffSiteURL");
    return SiteFileURL(FileSetsFor(siteIdMap_->FindID(url))->GetDiffSitePath(oldKey, state.committedManyVersion));
}

std::uint64_t GatherState::GetDiffSiteSize(const std::string& url, const std::string& oldKey) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "GetDiffSiteSize");
    return FileItem::FileItemAt(
               FileSetsFor(siteIdMap_->FindID(url))->GetDiffSitePath(oldKey, state.committedManyVersion))
        .GetSize();
}

std::string GatherState::GetManyDirListURL(const std::string& url) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "GetManyDirListURL");
    // The last argument asks for the compressed listing.
    return SiteFileURL(FileSetsFor(siteIdMap_->FindID(url))->GetManyDirListPath(state.committedManyVersion, true));
}

std::string GatherState::GetAllDiffsURL(const std::string& url) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "GetAllDiffsURL");
    return SiteFileURL(FileSetsFor(siteIdMap_->FindID(url))->GetAllDiffsPath(state.committedManyVersion));
}

// ---- Copies of a version and announcements ----

void GatherState::CopyGatheredSiteVersion(std::uint32_t targetID, std::uint32_t sourceID, std::uint32_t version,
                                          const ManyVersion& manyVersion) {
    std::string committed;
    try {
        committed = GetCurrentLocation(targetID);
    } catch (const ExceptionPL&) {
        // A site not yet in the state (logged there) has no version to start from.
    }
    const std::string source = GetSiteState(sourceID).committedLocation;
    // Declared at function level so that the token lives through the copy and until the state
    // names the new directory.
    MirrorDirectoryLockToken token;
    FileLocation directory;
    PrepareSiteVersionDirectory(directory, contentLocation_, targetID, version, &manyVersion, token, committed);
    CopySiteFiles(FileLocation(source), directory, true);
    Lock hold(*this);
    // Whether this commits the version or keeps it for later depends on the target site's own
    // commit flag, not on the source's.
    StateFor(targetID).StoreGatheredVersion(version, manyVersion, directory.GetSystemPath());
    Save();
    AnnounceSiteVersion(targetID);
}

// The announcement carries the committed versions, read under the lock. An unknown site throws.
void GatherState::AnnounceSiteVersion(std::uint32_t siteID) {
    Lock hold(*this);
    const SiteState* state = FindState(siteID);
    if (state == nullptr) throw NoSiteIDMatchesURL();
    const std::string url = siteIdMap_->GetURL(siteID);
    LocalClientNotification announcement =
        MakeSiteAnnouncement(url, state->committedVersion, state->committedManyVersion);
    // While a state write is outstanding, the message waits in a list with its turn already taken;
    // with none outstanding the job starts directly.
    if (pendingSnapshot_) {
        // Announced once the state file names the version, in the place of
        // the order taken now: another thread's later announcement of the
        // site may start its job before this thread has written the file.
        afterWrite_.push_back(MadeAnnouncement{std::move(announcement), NotificationTurn()});
        return;
    }
    StartNotificationJob(announcement);
}
