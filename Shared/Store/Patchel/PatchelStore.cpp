/*
 * Keeps the Patchels of external sites and of the action site in two maps, with one ordered set of
 * the IDs of both, and answers lookups and visibility questions from them. A refresh replaces the
 * external map as a whole, while action site changes are applied object by object; both then
 * rebuild the ID set. During a refresh, a site's files are checked in the folder of its instance
 * and copied to the folder under its plain name, from which the wizards are loaded. The changed
 * signal goes out after the store's own data is up to date.
 */
#include "Store/Patchel/PatchelStore.h"

#include <algorithm>

#include "Database/Objects/SiteNames.h"

#include "Database/Cache/SiteFileList.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Log/PerformanceScope.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Threads/ProcessStopFlag.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

// Rough bytes per container element and per hash bucket, used by EstimateHeapSize.
constexpr std::uint64_t kElementCost = 32;
constexpr std::uint64_t kBucketCost = 8;

}  // namespace

PatchelStore::PatchelStore(VNTSiteStore& sites, const std::uint8_t& defaultVisibility,
                           const std::set<SiteID>& defaultHiddenSites, const FileLocation& schemaFolder,
                           const FileLocation& dataDirectory, const RetrievedPropertyIndex& propertyIndex)
    : sites_(sites),
      defaultVisibility_(defaultVisibility),
      defaultHiddenSites_(defaultHiddenSites),
      external_(100),
      actionSite_(100),
      wizards_(schemaFolder),
      sitesDirectory_(FileLocation::FileLocationJoin(dataDirectory, "Sites")),
      propertyIndex_(propertyIndex),
      globalVisibility_(100),
      userHidden_(100) {}

bool PatchelStore::HasPatchel(const VNTPatchelID& id) const {
    return external_.count(id) != 0 || actionSite_.count(id) != 0;
}

// The external map is asked first. The reference points into a map, so it must not be kept across
// a refresh, a site change or an action site change, which can remove the entry.
const VNTPatchel& PatchelStore::GetPatchel(const VNTPatchelID& id) const {
    if (auto found = external_.find(id); found != external_.end()) return found->second;
    if (auto found = actionSite_.find(id); found != actionSite_.end()) return found->second;
    throw NoSuchVNTPatchelID();
}

VNTPatchelIDSet PatchelStore::IDsOfKind(PatchelKind kind) const {
    VNTPatchelIDSet ids;
    // GetPatchel throws for an unknown ID, so this relies on the ID set never naming a Patchel
    // that both maps lack.
    for (const VNTPatchelID& id : allIDs_)
        if (GetPatchel(id).GetKind() == kind) ids.insert(id);
    return ids;
}

// The first rule that applies decides: an explicit setting, then the action or operator site, then
// the hidden sites, then the default. A Patchel of a hidden site with an explicit setting of 1 is
// therefore visible.
bool PatchelStore::IsVisible(const VNTPatchelID& id) const {
    if (auto found = globalVisibility_.find(id); found != globalVisibility_.end()) return found->second != 0;
    if (IsActionOrOperatorSiteID(id.Site)) return true;
    if (defaultHiddenSites_.count(id.Site)) return false;
    return defaultVisibility_ != 0;
}

// A user's setting can hide a Patchel but cannot show one that is hidden globally.
bool PatchelStore::IsVisibleToUser(const VNTPatchelID& id) const {
    auto hidden = userHidden_.find(id);
    if (hidden != userHidden_.end() && hidden->second == 0) return false;
    return IsVisible(id);
}

void PatchelStore::RebuildAllIDs() {
    allIDs_.clear();
    for (const auto& [id, patchel] : external_) allIDs_.insert(id);
    for (const auto& [id, patchel] : actionSite_) allIDs_.insert(id);
}

void PatchelStore::ProcessRefreshPatchels(PatchelMap& patchels, const SiteMap& sites) {
    // Once the process is stopping, the refresh is dropped before anything has changed.
    if (ProcessStopFlag::IsSet()) return;
    PerformanceScope scope("PatchelStore::ProcessRefreshPatchels");
    // The caller's map receives the former Patchels and frees them when it is destroyed.
    external_.swap(patchels);
    RebuildAllIDs();
    for (const auto& [id, site] : sites) {
        if (site.Name == kActionSiteName || site.NameInstance == 0) continue;
        const bool cleaned = RemoveStaleSiteCacheFiles(sitesDirectory_, "*", site.GetDirectoryName());
        // Verifying hashes and copies the site's files, so it is done only after stale files were
        // removed, in the first refresh, or for a site the previous refresh did not have.
        // Otherwise the installed folder stays as it is.
        if (cleaned || refreshedOnce_ == 0 || knownSites_.count(id) == 0) {
            try {
                VerifySiteFiles(site);
                sites_.ClearSiteError(id);
            } catch (...) {
                // The failure is recorded for this site alone, and the loop goes on to the next.
                sites_.SetSiteError(id, "An error was encountered verifying the contents of the \"" + site.Name +
                                            "\" site.\r\nYou may encounter errors when accessing content from this "
                                            "site.\r\n\r\nDiagnostic Message: " +
                                            DescribeCurrentException());
            }
        }
        // The first refresh loads no wizards here; LoadSiteWizards loads them for the sites in one
        // call.
        if (refreshedOnce_ != 0)
            wizards_.LoadSite(id, FileLocation::FileLocationJoin(sitesDirectory_, site.Name.c_str()));
    }
    // Replaced after the loop, which still needs the previous refresh's sites to recognise a new
    // one.
    knownSites_.clear();
    for (const auto& [id, site] : sites) knownSites_.insert(id);
    refreshedOnce_ = 1;
    SendChangedSignal();
}

// Trust passes down in steps: the masthead is loaded first, its signers then vouch for the file
// list, and the list's hashes vouch for the files. If either of the first two steps fails, the
// destination stays empty.
void PatchelStore::VerifySiteFiles(const VNTSite& site) {
    const FileLocation source = FileLocation::FileLocationJoin(sitesDirectory_, site.GetDirectoryName().c_str());
    const FileLocation destination = FileLocation::FileLocationJoin(sitesDirectory_, site.Name.c_str());
    EnsureDirectoryExists(sitesDirectory_);
    EnsureDirectoryExists(destination);
    // Emptied first, so that a file the new listing no longer names does not survive.
    DeleteDirectoryContents(destination);

    MastheadItem masthead;
    try {
        TemporaryFile file;
        WriteBytesToFile(site.Masthead, file.GetLocation());
        masthead.Load(file.GetLocation(), 1);
    } catch (...) {
        throw ExceptionPL("The site masthead could not be verified: " + DescribeCurrentException());
    }

    STDFileList list(FileListEntries::ClientFilesOnly);
    try {
        FileListSignaturePolicy policy(false, 0, false, false);
        // Has to come before the list is read, because the list is judged by this policy.
        policy.TrustSignerChains(masthead.GetSignatureResult());
        const FileLocation listFile = FileLocation::FileLocationJoin(source, "__currentFileList");
        ReadSignedFileList(listFile, site.NameInstance, list, policy);
        CopyFileReplacing(listFile, FileLocation::FileLocationJoin(destination, "__currentFileList"));
    } catch (...) {
        throw ExceptionPL("The site directory listing could not be verified: " + DescribeCurrentException());
    }

    std::set<std::string> bad;
    for (const STDFileListEntry& entry : list.GetEntries()) {
        const FileLocation file = FileLocation::FileLocationJoin(source, entry.name.c_str());
        try {
            // The hash is compared before the copy, so a file that differs from the listing is not
            // installed.
            if (ComputeFileHash(file, GetSHA1Digest()).Equals(entry.sha1))
                CopyFileReplacing(file, FileLocation::FileLocationJoin(destination, entry.name.c_str()));
            else
                bad.insert(entry.name);
        } catch (...) {
            // A file that cannot be read or copied is reported together with those whose hash
            // differs.
            bad.insert(entry.name);
        }
    }
    // Thrown only after the loop, so the matching files are already in place when the site is
    // marked with the error.
    if (!bad.empty()) {
        std::string message =
            "The following files had a SHA1 checksum that did not match the SHA1 checksum in the site directory "
            "listing:\r\n";
        for (const std::string& name : bad) message += name + "\r\n";
        throw ExceptionPL(message);
    }
}

void PatchelStore::ProcessActionSiteChanged(const DatabaseObjectMap& changed) {
    PerformanceScope scope("PatchelStore::ProcessActionSiteChanged");
    bool anything = false;
    for (const auto& [key, object] : changed) {
        if (!object.IsPatchel) continue;
        const VNTPatchelID id{object.GetSiteID(), static_cast<std::int32_t>(object.ID)};
        // Parent 1 takes the Patchel out; any other parent adds it or replaces the former version.
        if (object.ParentID == 1)
            actionSite_.erase(id);
        else
            actionSite_.insert_or_assign(id, VNTPatchel(object, propertyIndex_));
        anything = true;
    }
    RebuildAllIDs();
    if (anything) SendChangedSignal();
}

void PatchelStore::SitesChanged() {
    PerformanceScope scope("PatchelStore::SitesChanged");
    wizards_.RemoveMissingSites([this](std::int32_t site) { return sites_.HasSite(site); });
    // The IDs are collected first because erasing from a container while looping over it would
    // invalidate the loop's iterator.
    VNTPatchelIDSet gone;
    for (const auto& [id, patchel] : external_)
        if (!sites_.HasSite(id.Site)) gone.insert(id);
    for (const VNTPatchelID& id : allIDs_)
        if (!sites_.HasSite(id.Site)) gone.insert(id);
    for (const VNTPatchelID& id : gone) {
        external_.erase(id);
        allIDs_.erase(id);
    }
    if (!gone.empty()) SendChangedSignal();
}

void PatchelStore::ProcessVisibilityRefresh(const VisibilityChanges& global, std::uint64_t globalSequence,
                                            const VisibilityChanges& user, std::uint64_t userSequence) {
    for (const PatchelVisibilityChange& change : global)
        globalVisibility_.insert_or_assign(change.Patchel, change.IsVisible ? 1 : 0);
    // Only hidden entries are kept for the user. A change to visible erases the entry, and the
    // global rules decide again. The global map stores both values, since an explicit 1 has to
    // override a hidden default.
    for (const PatchelVisibilityChange& change : user) {
        if (change.IsVisible)
            userHidden_.erase(change.Patchel);
        else
            userHidden_.insert_or_assign(change.Patchel, 0);
    }
    // Stored even when no rows came, because the next visibility task starts reading from these
    // numbers.
    globalSequence_ = globalSequence;
    userSequence_ = userSequence;
    if (!global.empty() || !user.empty()) SendChangedSignal();
}

void PatchelStore::LoadSiteWizards() {
    for (const auto& [id, site] : sites_.GetSiteMap()) {
        // Negative IDs are the action and operator sites, which are passed over here.
        if (id < 0 || site.NameInstance == 0) continue;
        wizards_.LoadSite(id, FileLocation::FileLocationJoin(sitesDirectory_, site.Name.c_str()));
    }
}

void PatchelStore::SendChangedSignal() {
    PerformanceScope scope("PatchelStore::SendChangedSignal");
    changed_();
}

std::uint64_t PatchelStore::EstimateHeapSize() const {
    std::uint64_t bytes = 0;
    for (const PatchelMap* map : {&external_, &actionSite_}) {
        bytes += map->size() * kElementCost + map->bucket_count() * kBucketCost;
        for (const auto& [id, patchel] : *map) bytes += patchel.EstimateHeapSize();
    }
    // These containers are counted by element; the two visibility maps add their buckets below.
    bytes += (allIDs_.size() + globalVisibility_.size() + userHidden_.size() + knownSites_.size()) * kElementCost;
    bytes += (globalVisibility_.bucket_count() + userHidden_.bucket_count()) * kBucketCost;
    return bytes + wizards_.EstimateHeapUsage();
}
