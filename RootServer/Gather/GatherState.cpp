/*
 * Keeps a record of each site and a queue of gather requests, and answers questions about them by
 * URL or site id. The SiteIdMap turns a URL into an id, and the id finds the SiteState in sites_;
 * an id can exist before its record does. Queueing copies the committed versions into a request,
 * TakeQueuedRequest removes it, and GatheredSameVersion or FailedSiteGather notes an outcome in
 * the record. Lock guards records and queue between threads; nested calls take it again, so it
 * must be re-entrant. Initialize must finish before The() can be used.
 */
#include "RootServer/Gather/GatherState.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <thread>

#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/MastheadLookup.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/ManyVersionFiles/ManyVersionFileSets.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/SiteFileUtilities/SiteFileUtilities.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/URL/URLPath.h"
#include "Windows/RevocationStore/RevocationStoreFile.h"

namespace {

// The pointer does not own the state: whoever installs it must keep it alive while The() is in
// use.
std::atomic<GatherState*>& Installed() {
    static std::atomic<GatherState*> state{nullptr};
    return state;
}

// The base URL of the site directories followed by more path segments.
std::string ContentURL(const std::string& baseText, std::initializer_list<std::string> segments) {
    const URLInfo base{ConstData(baseText)};
    URLBuilder builder;
    builder.SetScheme(base.GetScheme());
    builder.SetAuthority(base.GetAuthority());
    if (base.HasPath()) {
        // Empty segments are skipped, so a base path ending in a slash gives no double slash:
        // /vnmirror/vnsites/ plus site_5 becomes /vnmirror/vnsites/site_5.
        for (URLPathIterator segment(base); !segment.AtEnd(); segment.Next())
            if (segment.GetSegment().size() != 0) builder.AppendPathSegment(segment.GetSegment(), true);
    }
    for (const std::string& segment : segments) builder.AppendPathSegment(ConstData(segment));
    return builder.TakeText();
}

void MakeFolder(const FileLocation& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder.GetSystemPath(), ignored);
}

}  // namespace

// A failure with the revocation lists is logged and can leave revocationStore_ null, which
// SaveRevocationStore checks for. The site id map is built outside the try, so its exceptions
// reach the caller: without it no URL could be resolved.
GatherState::GatherState() {
    try {
        const FileLocation revocation = GetRevocationLocation();
        MakeFolder(revocation.GetDirectory());
        revocationStore_ = std::make_unique<RevocationStoreFile>(revocation, CRLStore::GetInstance());
    } catch (...) {
        // A revocation file that cannot be read leaves the store as it is;
        // its lists are not lost, only not loaded.
        GatherLogCurrentException("Unable to load the certificate revocation lists.");
    }
    const FileLocation inbox = GetGatherInboxLocation();
    MakeFolder(inbox);
    siteIdMap_ = std::make_unique<SiteIdMap>(inbox);
}

// The pointer is withdrawn first, so that later calls of The() throw. Save runs only after a
// complete Initialize, so a state that never loaded its file does not write one. The catch is
// needed because an exception leaving a destructor ends the program.
GatherState::~GatherState() {
    if (Installed().load() == this) Installed().store(nullptr);
    try {
        if (initialised_ && !Save()) GatherLogError("Unable to write GatherState to disk in GatherState destructor!");
    } catch (...) {
        GatherLogCurrentException("Unable to write GatherState to disk in GatherState destructor!");
    }
}

GatherState& GatherState::The() {
    GatherState* state = Installed().load();
    // An installed state that is not yet initialised counts as missing too, so code reached from
    // Load must not call The().
    if (state == nullptr || !state->initialised_)
        throw ExceptionPL("GatherState::The() called before GatherState initialized!");
    return *state;
}

void GatherState::Install(GatherState* state) { Installed().store(state); }

// Copies the settings once; the queries below use these copies, not later values. initialised_ is
// set last: if Load throws, The() keeps refusing the object, the destructor skips Save, and
// Initialize may be called again.
void GatherState::Initialize() {
    Lock hold(*this);
    if (initialised_) throw ExceptionPL("Attempt to initialize GatherState twice!");
    stateFilePath_ = FileLocation::FileLocationJoin(GetGatherInboxLocation(), "GatherState.xml");
    httpContentLocation_ = ::GetHttpContentLocation();
    contentLocation_ = ::GetContentLocation();
    MakeFolder(contentLocation_);
    upstreamCheckPeriod_ = GetUpstreamCheckPeriod();
    Load();
    initialised_ = true;
}

void GatherState::SaveRevocationStore() {
    try {
        if (revocationStore_) revocationStore_->Save();
    } catch (...) {
        // The lists in memory stay in force; the next save writes them.
        GatherLogCurrentException("Unable to save the certificate revocation lists.");
    }
}

// ---- Records ----

SiteState* GatherState::FindState(std::uint32_t siteID) {
    // The pointer leads into sites_, so callers hold the Lock for as long as they use it; null
    // means that no record exists.
    const auto found = sites_.find(siteID);
    return found == sites_.end() ? nullptr : &found->second;
}

// Unlike FindState, this inserts a default record when the id has none.
SiteState& GatherState::StateFor(std::uint32_t siteID) { return sites_[siteID]; }

std::uint32_t GatherState::FindSiteIDOrThrow(const std::string& url) {
    const std::uint32_t id = siteIdMap_->FindID(url);
    // An id of 0 stands for an unknown URL; an id without a record is treated the same way.
    if (id == 0 || FindState(id) == nullptr) throw NoSiteIDMatchesURL();
    return id;
}

// Returns a reference into sites_, so the caller must hold the Lock. The bare throw passes the
// same exception on after logging which operation failed.
SiteState& GatherState::ResolveLogged(const std::string& url, const char* operation) {
    try {
        return *FindState(FindSiteIDOrThrow(url));
    } catch (const NoSiteIDMatchesURL&) {
        GatherLogError(std::string(operation) + ": Unable to find site id for URL: " + url);
        throw;
    }
}

// Returns a copy, which the caller can read after the Lock is released while other threads change
// the record.
SiteState GatherState::GetSiteState(std::uint32_t siteID) {
    Lock hold(*this);
    SiteState* state = FindState(siteID);
    if (state == nullptr) throw NoSiteIDMatchesURL();
    return *state;
}

std::vector<std::uint32_t> GatherState::GetSiteIDs() {
    Lock hold(*this);
    std::vector<std::uint32_t> ids;
    for (const auto& [id, state] : sites_) ids.push_back(id);
    return ids;
}

// ---- The queue ----

std::size_t GatherState::GetPendingRequestCount() {
    Lock hold(*this);
    return requests_.size();
}

// Leaves the request in the queue. Another thread may take it before the caller does, and
// TakeQueuedRequest then throws.
std::uint32_t GatherState::GetFirstQueuedSiteID() {
    Lock hold(*this);
    if (requests_.empty()) throw NoSiteGatherRequestsPending();
    return requests_.front().siteID;
}

SiteGatherRequest GatherState::TakeQueuedRequest(std::uint32_t siteID) {
    Lock hold(*this);
    for (auto request = requests_.begin(); request != requests_.end(); ++request) {
        if (request->siteID != siteID) continue;
        // Moved out before the erase, which destroys the element. Further requests for the same
        // site stay queued.
        SiteGatherRequest taken = std::move(*request);
        requests_.erase(request);
        return taken;
    }
    throw NoSiteGatherRequestsPending();
}

// Gives the URL an id if it has none, but adds no record itself, so for a new site the request
// keeps its default committed versions. For a known site they are copied now and show what was
// committed at the time of queueing.
bool GatherState::QueueSiteGatherRequestForMasthead(const MastheadItem& masthead, const std::string& url,
                                                    bool commitOnGather, const VersionOrCRC& requested) {
    Lock hold(*this);
    try {
        const std::uint32_t id = siteIdMap_->GetOrCreateID(url);
        if (id == 0) throw UnableToGenerateSiteID();
        SiteGatherRequest request;
        request.masthead = masthead;
        request.siteID = id;
        if (SiteState* state = FindState(id)) {
            request.committedVersion = state->committedVersion;
            request.manyVersion = state->committedManyVersion;
            state->lastRequestedTime = GetCurrentInstant();
        }
        request.requestedVersion = requested;
        request.siteURL = url;
        request.actionSiteEpoch = actionSiteEpoch_;
        return QueueSiteGatherRequestImplementation(request, commitOnGather);
    } catch (const NoSiteIDMatchesURL&) {
        GatherLogError("Unable to create site id for URL: " + url);
        throw;
    }
}

bool GatherState::QueueGatherFromMasthead(const MastheadItem& masthead) {
    Lock hold(*this);
    return QueueSiteGatherRequestForMasthead(masthead, masthead.GetGatherURL(), false, VersionOrCRC());
}

bool GatherState::QueueGatherForURL(const std::string& url, const VersionOrCRC& requested) {
    Lock hold(*this);
    MastheadItem masthead;
    try {
        masthead = FindMastheadForURL(url);
    } catch (const NoMastheadMatchesURL&) {
        GatherLogError("Unable to find masthead for URL: " + url);
        throw;
    }
    return QueueSiteGatherRequestForMasthead(masthead, url, true, requested);
}

// ---- Outcomes ----

void GatherState::ReserveSiteForArchiveLoad(std::uint32_t siteID) {
    // Waits until no gather of the site is pending, then marks the record queued with an empty
    // request. Test and mark happen under one Lock, so the status cannot change between them. The
    // inner block ends before the sleep, so that other threads can take the Lock and change the
    // status.
    for (int attempt = 0;; ++attempt) {
        {
            Lock hold(*this);
            SiteState* state = FindState(siteID);
            if (state == nullptr) {
                GatherLogError("Attempt to load archive for missing site id " + std::to_string(siteID) + ".");
                return;
            }
            if (state->GetGatherStatus() != kGatherPending) {
                state->RecordQueued(SiteGatherRequest(), false);
                return;
            }
        }
        // Attempt 10 is the eleventh look, after ten sleeps of one second.
        if (attempt == 10) {
            GatherLogError("Unable to load archive for site id " + std::to_string(siteID) +
                           ".  Unable to acquire lock after 10 seconds.");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
}

void GatherState::GatheredSameVersion(std::uint32_t siteID, const VersionOrCRC& requested, const std::string& message) {
    Lock hold(*this);
    GatherLogVerbose(std::to_string(siteID) + ": " + message);
    // Saved before the record is looked up, so the lists are written even when the site id is
    // unknown.
    SaveRevocationStore();
    SiteState* state = FindState(siteID);
    if (state == nullptr) {
        GatherLogError("Call to GatheredSameVersion with unknown site id: " + std::to_string(siteID));
        return;
    }
    state->RecordSameVersion(requested);
}

void GatherState::FailedSiteGather(std::uint32_t siteID, const VersionOrCRC& requested, const std::string& message) {
    Lock hold(*this);
    const std::string text = std::to_string(siteID) + ": " + message;
    // The message text alone decides what counts as not found, so rewording either phrase where it
    // is produced changes the log level.
    const bool notFound = text.find("http failure code 404") != std::string::npos ||
                          text.find("location does not exist.") != std::string::npos;
    SiteState* state = FindState(siteID);
    bool hadVersion = requested.IsSet() && requested.GetValue() != 0;
    if (state != nullptr) {
        hadVersion = hadVersion || state->committedVersion != 0 || state->committedManyVersionCRC != 0 ||
                     state->expectedVersion != 0 || state->expectedManyVersionCRC != 0;
    }
    // A 404 for a site with all versions 0 and none requested goes to the verbose log; with
    // committedVersion 12 it is an error. If GetGatherFailedAsError is false, every failure goes
    // to the verbose log. The choice affects the log only: RecordFailure below runs either way.
    if (!GetGatherFailedAsError() || (notFound && !hadVersion)) {
        GatherLogVerbose(text);
    } else {
        GatherLogError(text);
    }
    if (state == nullptr) {
        GatherLogError("Call to FailedSiteGather with unknown site id: " + std::to_string(siteID));
        return;
    }
    state->RecordFailure(text, requested);
}

// ---- Queries ----

SiteStatusReport GatherState::GetStatus(const std::string& url) {
    Lock hold(*this);
    const std::uint32_t id = siteIdMap_->FindID(url);
    SiteState* state = id == 0 ? nullptr : FindState(id);
    // An unknown URL gives a report here, not the exception that ResolveLogged would throw.
    if (state == nullptr) {
        SiteStatusReport report;
        report.code = 16;
        report.text = "GetStatus: Unable to find site id for URL: " + url;
        report.time = GetCurrentInstant();
        GatherLogError(report.text);
        return report;
    }
    return state->GetStatusReport();
}

// An unknown URL gives false without a log entry, so this can be asked before the queries that
// throw.
bool GatherState::HasSiteLocation(const std::string& url, bool current) {
    Lock hold(*this);
    const std::uint32_t id = siteIdMap_->FindID(url);
    const SiteState* state = id == 0 ? nullptr : FindState(id);
    if (state == nullptr) return false;
    return !(current ? state->GetEffectiveLocation() : state->committedLocation).empty();
}

bool GatherState::GetShouldGoUpstream(const std::string& url) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "GetShouldGoUpstream");
    const TimeInterval age = GetCurrentInstant() - state.lastSuccessTime;
    // With a period of 360 minutes, a success 400 minutes ago gives true and one exactly 360
    // minutes ago gives false. A negative age, as after the clock was set back, says nothing about
    // freshness and also gives true.
    return age.GetMicroseconds() < 0 || age.GetMicroseconds() > upstreamCheckPeriod_.GetMicroseconds();
}

std::uint32_t GatherState::GetCurrentVersionOfSite(const std::string& url, bool current) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "GetCurrentVersionOfSite");
    return current ? state.GetEffectiveVersion() : state.committedVersion;
}

std::uint32_t GatherState::GetCurrentManyVersionCRCOfSite(const std::string& url, bool current) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "GetCurrentManyVersionCRCOfSite");
    return current ? state.GetEffectiveManyVersionCRC() : state.committedManyVersionCRC;
}

ManyVersion GatherState::GetCurrentManyVersionOfSite(const std::string& url, bool current) {
    Lock hold(*this);
    const SiteState& state = ResolveLogged(url, "GetCurrentManyVersionOfSite");
    return current ? state.GetEffectiveManyVersion() : state.committedManyVersion;
}

void GatherState::MarkRequestedGather(const std::string& url) {
    Lock hold(*this);
    ResolveLogged(url, "MarkRequestedGather").lastRequestedTime = GetCurrentInstant();
}

std::uint32_t GatherState::GetExpectedVersionOfSite(const std::string& url) {
    Lock hold(*this);
    return ResolveLogged(url, "GetExpectedVersionOfSite").expectedVersion;
}

std::uint32_t GatherState::GetExpectedManyVersionCRCOfSite(const std::string& url) {
    Lock hold(*this);
    return ResolveLogged(url, "GetExpectedManyVersionCRCOfSite").expectedManyVersionCRC;
}

std::map<std::string, std::uint32_t> GatherState::GetExpectedVersions() {
    std::map<std::string, std::uint32_t> versions;
    for (const auto& [url, pair] : GetExpectedVersionsAndCRCs()) versions.emplace(url, pair.first);
    return versions;
}

std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> GatherState::GetExpectedVersionsAndCRCs() {
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> versions;
    // Walks a snapshot and takes the Lock anew for each entry, so other threads can get in between
    // and the result need not show a single moment. Ids without a record are left out.
    for (const auto& [url, id] : siteIdMap_->Snapshot()) {
        Lock hold(*this);
        if (const SiteState* state = FindState(id))
            versions.emplace(url, std::make_pair(state->expectedVersion, state->expectedManyVersionCRC));
    }
    return versions;
}

FileLocation GatherState::GetDirectoryOf(const SiteState& state, bool current) const {
    return FileLocation(current ? state.GetEffectiveLocation() : state.committedLocation);
}

std::string GatherState::GetDirectoryLocation(const std::string& url, bool current, bool gatherCache) {
    Lock hold(*this);
    // The URL is resolved even when the cache folder is wanted, so an unknown site throws in both
    // cases.
    const SiteState& state = ResolveLogged(url, "GetDirectoryLocation");
    const FileLocation directory =
        gatherCache ? GetGatherCacheDirectory(contentLocation_) : GetDirectoryOf(state, current);
    return ContentURL(httpContentLocation_, {directory.GetLeafName()});
}

// Uses just the last folder and the file name, as in site_5/a.txt, so the URL is right only for a
// file in a folder directly below the content location.
std::string GatherState::SiteFileURL(const FileLocation& file) const {
    return ContentURL(httpContentLocation_, {file.GetDirectory().GetLeafName(), file.GetLeafName()});
}

// Gives the committed folder, not the effective one.
std::string GatherState::GetCurrentLocation(std::uint32_t siteID) {
    Lock hold(*this);
    const SiteState* state = FindState(siteID);
    if (state == nullptr) {
        const std::string text = "GetCurrentLocation: Site id did not exist: " + std::to_string(siteID);
        GatherLogError(text);
        throw ExceptionPL(text);
    }
    return state->committedLocation;
}

ZonedTime GatherState::GetActionSiteEpoch() {
    Lock hold(*this);
    return actionSiteEpoch_;
}

void GatherState::AddHASiteIDs(std::uint32_t serverID) {
    // A snapshot is used because GetOrCreateID adds to the map during the loop; ids added here are
    // not visited themselves. Only ids are made, no site records.
    const SiteIdMap::Entries snapshot = siteIdMap_->Snapshot();
    for (const auto& [url, id] : snapshot) {
        try {
            if (!IsMergedSiteURL(url)) continue;
            const std::string haURL = GetHASiteURL(url, serverID);
            if (snapshot.count(haURL) == 0) siteIdMap_->GetOrCreateID(haURL);
        } catch (...) {
            // A key that is no site URL has no distributed-server form.
        }
    }
}
