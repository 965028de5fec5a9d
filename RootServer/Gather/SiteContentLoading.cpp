// Putting every file of a new version in place, cheapest way first: a
// stored many-version diff site, the diff sites of archived versions, the
// many-version full site, the single full site. After each try every file's
// SHA-1 is checked against the signed listing; the first try that passes
// ends the loading, and when none does the gather fails.

#include <map>
#include <vector>

#include "RootServer/FileSets/ApplyFileSets.h"
#include "RootServer/FileSets/DirectoryFileSet.h"
#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/GatherState.h"
#include "RootServer/Gather/GatheredFileBounds.h"
#include "RootServer/Gather/SiteGatherJob.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/Gather/UpstreamFetch.h"
#include "RootServer/ManyVersionFiles/ManyVersionFileSets.h"
#include "RootServer/SiteFileUtilities/SiteFileUtilities.h"
#include "RootServer/SiteListings/ManyDirList.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Difference/DifferenceExpander.h"
#include "Sharewell/Difference/DifferenceMaker.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"

namespace {

bool FileExists(const FileLocation& location) { return FileItem().Find(location); }

FileLocation JoinName(const FileLocation& folder, const std::string& name) {
    return FileLocation::FileLocationJoin(folder, name.c_str());
}

// True when the file exists and, where the entry has a digest, its SHA-1
// equals it.
bool FileMatches(const FileLocation& file, const STDFileListEntry& entry) {
    const FileItem item = FileItem::FileItemAt(file);
    if (!item.IsFound() || !item.IsRegularFile()) return false;
    if (entry.sha1.IsEmpty()) return true;
    return ComputeFileHash(file, GetSHA1Digest()).Equals(entry.sha1);
}

// FileMatches for a file of the version directory, with the digest of the
// bytes the last unpack wrote there when it wrote the file.
bool VersionFileMatches(const SiteGatherJob& job, const FileLocation& file, const STDFileListEntry& entry) {
    const auto written = job.writtenDigests.find(file.GetSystemPath());
    if (written == job.writtenDigests.end()) return FileMatches(file, entry);
    return entry.sha1.IsEmpty() || written->second.Equals(entry.sha1);
}

FileLocation CachePath(const SiteGatherJob& job, const STDFileListEntry& entry) {
    return JoinName(GetGatherCacheDirectory(job.contentLocation), CacheFileName(entry));
}

FileLocation VersionPath(const SiteGatherJob& job, const STDFileListEntry& entry) {
    return JoinName(job.versionDirectory, VersionFileName(entry));
}

// Stores a file in the gather cache under the entry's cache name unless the
// cache holds one already.
void StoreInCache(const SiteGatherJob& job, const FileLocation& file, const STDFileListEntry& entry) {
    const FileLocation cached = CachePath(job, entry);
    if (!FileExists(cached)) CopyFileReplacing(file, cached);
}

// Runs one way of loading, logging what it throws. What an earlier way
// wrote may be replaced by this one: its digests are forgotten first. The
// gather's time limit ends the loading at once: every later transfer would
// meet it too.
template <typename Try>
bool Attempt(SiteGatherJob& job, const char* name, Try attempt) {
    job.writtenDigests.clear();
    job.fullSiteKept = false;
    try {
        return attempt();
    } catch (const GatherTimeLimitReached&) {
        throw;
    } catch (...) {
        GatherLogCurrentException(std::string("Unable to ") + name);
        return false;
    }
}

// Expands the difference data against the old file into the output file.
void ExpandDifference(const FileLocation& difference, const FileLocation& oldFile, const FileLocation& output) {
    FileReader old(oldFile);
    FileWriter writer(output);
    FileWritingPath& file = writer.GetFile();
    FileDataSink sink(file);
    DifferenceExpander expander(old, sink);
    DifferenceMaker maker(expander);
    SendFileToReceiver(difference, maker);
    writer.Close();
}

// Unpacks the members of a full site that the version list names straight
// into the version directory (and the gather cache); the others never reach
// it. The full site is read once: the members take their names only after
// all of it has been read and its checksums held, and their SHA-1 is taken
// as they are written (the job keeps it for the check against the listing).
// The files are left to the version directory's one flush. The unpack
// writes no more than the version's bound (a small full site cannot expand
// to more). Returns how many members were not written as named.
std::size_t UnpackListedFiles(SiteGatherJob& job, const FileLocation& fullSite, bool intoCache) {
    std::multimap<std::string, const STDFileListEntry*> listed;
    for (const STDFileListEntry& entry : job.VersionList().GetEntries()) listed.emplace(entry.name, &entry);
    const CheckedUnpack unpacked = UnpackCheckedFileSet(
        fullSite,
        [&](const std::string& name) {
            std::vector<FileLocation> places;
            const auto [first, last] = listed.equal_range(name);
            for (auto it = first; it != last; ++it) places.push_back(VersionPath(job, *it->second));
            return places;
        },
        ContentBound(job.VersionList()));
    // A name written twice: the later file stays, and its digest.
    for (const UnpackedFile& file : unpacked.files)
        job.writtenDigests.insert_or_assign(file.path.GetSystemPath(), file.sha1);
    if (intoCache) {
        for (const STDFileListEntry& entry : job.VersionList().GetEntries()) {
            const FileLocation placed = VersionPath(job, entry);
            if (FileExists(placed)) StoreInCache(job, placed, entry);
        }
    }
    return unpacked.passedOver;
}

// Whether the downloaded full site is exactly the one the version list
// names: the size the list signs for it, and every listed site file taken
// from it with the listed SHA-1 (the caller knows that no other member was
// there).
bool FullSiteAsListed(const SiteGatherJob& job, const FileLocation& fullSite) {
    const std::uint32_t signedSize = job.VersionList().GetFullSiteURLSize();
    const FileItem item = FileItem::FileItemAt(fullSite);
    // The listing signs the size's low 32 bits.
    if (signedSize == 0 || !item.IsFound() || (item.GetSize() & 0xFFFFFFFFull) != signedSize) return false;
    for (const STDFileListEntry& entry : job.VersionList().GetEntries()) {
        if (!entry.IsClientFile()) continue;
        const auto written = job.writtenDigests.find(VersionPath(job, entry).GetSystemPath());
        if (written == job.writtenDigests.end() || entry.sha1.IsEmpty() || !written->second.Equals(entry.sha1))
            return false;
    }
    return true;
}

bool LoadContentFromManyDiff(SiteGatherJob& job) {
    const ManyVersionFileSets sets(job.contentLocation, job.siteID);
    const FileLocation directory = sets.GetManyDirListsDirectory();
    const FileLocation newPath = sets.GetManyDirListPath(job.newManyVersion, false);
    STDFileList newList;
    ReadManyVersionListing(newPath, newList);
    std::vector<std::string> listings;
    for (DirectoryIterator entry(directory, "__mdirlist_*"); entry.IsValid(); entry.Next()) {
        if (entry->IsFile() && entry->GetName() != newPath.GetLeafName()) listings.push_back(entry->GetName());
    }
    for (const std::string& name : listings) {
        STDFileList oldList;
        ReadManyVersionListing(JoinName(directory, name), oldList);
        const FileLocation diff = sets.GetDiffSitePath(ManyVersionKey(oldList.GetManyVersion()), job.newManyVersion);
        if (FileExists(diff) && RebuildFilesFromDiffSite(oldList, newList, job, diff)) return true;
    }
    return false;
}

bool LoadContentFromSingleDiff(SiteGatherJob& job, std::size_t first) {
    for (std::size_t i = first; i < job.diffMap.size(); ++i) {
        if (job.diffMap[i] != '1' || i + 1 > job.newVersion) continue;
        const std::uint32_t version = job.newVersion - 1 - static_cast<std::uint32_t>(i);
        try {
            const FileLocation old = VersionDirectoryPath(job.contentLocation, job.siteID, version);
            if (!FileExists(old)) continue;
            const FileLocation diff = JoinName(job.versionDirectory, "__diffsite" + std::to_string(version));
            if (!job.IsManyVersionGather() && !IsHASiteURL(job.siteURL)) {
                VerifyBundle(diff, ContentBound(job.listingFiles));
                ApplyDiffSite(diff, old, job.versionDirectory, job.listingFiles);
                CollectNonclientFiles(job);
                return true;
            }
            STDFileList oldList;
            ReadSiteFileList(GetSingleDirListPath(old, false), oldList);
            if (RebuildFilesFromDiffSite(oldList, job.VersionList(), job, diff)) return true;
        } catch (...) {
            GatherLogCurrentException("Unable to apply diffsite " + std::to_string(version));
        }
    }
    return false;
}

// Downloads a full site into "__fullsite" of the version directory, no
// larger than the bound the list gives it. Only the publisher's own full
// site has the size the listing signs: a parent relay or another root
// server (whose replies name a local address, or a full-site URL of their
// own) serves the one it wrote from the files it verified.
void DownloadFullSite(SiteGatherJob& job, const std::string& url, const std::string& through, const STDFileList& list,
                      const std::string& failureText) {
    const bool fromPublisher =
        through.empty() && job.singleFullSiteURL.empty() && !job.IsManyVersionGather() && GetParentRelayURL().empty();
    const std::uint64_t bound = fromPublisher ? FullSiteBound(list) : ContentBound(list);
    const UpstreamFetchResult result =
        DownloadFile(url, GetFullSitePath(job.versionDirectory), through, job.Bounds(bound));
    if (result.succeeded) return;
    ThrowIfGatherStopped(result);
    if (result.tooLarge || result.cutShort) GatherLogError("Full site refused: " + result.errorText);
    throw GatherError(failureText + job.versionDirectory.GetSystemPath());
}

bool LoadContentFromSingleFullSite(SiteGatherJob& job) {
    const FileLocation fullSite = GetFullSitePath(job.versionDirectory);
    if (!job.singleFullSiteURL.empty()) {
        DownloadFullSite(job, job.singleFullSiteURL, std::string(), job.VersionList(),
                         "Error collecting fullsite file for new site version.");
    } else {
        DownloadFullSite(job, job.VersionList().GetFullSiteURL(), job.localAddressURL, job.VersionList(),
                         "Error collecting fullsite file for new site version.");
    }
    try {
        // Only what the signed listing names reaches the version directory,
        // and only once the whole full site has been read and checked.
        const bool intoCache = job.IsManyVersionGather() || IsHASiteURL(job.siteURL);
        const bool onlyListedMembers = UnpackListedFiles(job, fullSite, intoCache) == 0;
        job.fullSiteKept = onlyListedMembers && FullSiteAsListed(job, fullSite);
        if (!intoCache) CollectNonclientFiles(job);
    } catch (const GatherCancelled&) {
        throw;
    } catch (const GatherError&) {
        throw;
    } catch (const std::exception& failure) {
        GatherLogError("Full site refused: " + DescribeRefusal("the version's bound") + " (" +
                       fullSite.GetSystemPath() + ")");
        throw GatherError("Error collecting fullsite file for new single site version." +
                          job.versionDirectory.GetSystemPath() + "(" + failure.what() + ")");
    } catch (...) {
        throw GatherError("Unknown error collecting fullsite file for new single site version." +
                          job.versionDirectory.GetSystemPath());
    }
    return true;
}

bool LoadContentFromManyFullSite(SiteGatherJob& job) {
    const FileLocation fullSite = GetFullSitePath(job.versionDirectory);
    DownloadFullSite(job, job.fullSiteURL, std::string(), job.listingFiles,
                     "Error collecting fullsite file for new many site version.");
    try {
        UnpackListedFiles(job, fullSite, true);
    } catch (const std::exception&) {
        GatherLogError("Full site refused: " + DescribeRefusal("the version's bound") + " (" +
                       fullSite.GetSystemPath() + ")");
        throw GatherError("Error collecting fullsite file for new site version." +
                          job.versionDirectory.GetSystemPath());
    }
    return true;
}

}  // namespace

std::string VersionFileName(const STDFileListEntry& entry) {
    if (!entry.IsClientFile() || entry.url.empty()) return entry.name;
    const std::string name = GetURLFileName(ConstData(entry.url));
    return name.empty() ? entry.name : name;
}

std::string CacheFileName(const STDFileListEntry& entry) {
    return entry.localName.empty() ? GetURLFileName(ConstData(entry.url)) : entry.localName;
}

bool CheckSiteFiles(const SiteGatherJob& job) {
    for (const STDFileListEntry& entry : job.VersionList().GetEntries()) {
        if (!VersionFileMatches(job, VersionPath(job, entry), entry)) return false;
    }
    return true;
}

bool CheckGatherCacheFiles(const SiteGatherJob& job) {
    for (const STDFileListEntry& entry : job.listingFiles.GetEntries()) {
        if (entry.IsClientFile() && !FileMatches(CachePath(job, entry), entry)) return false;
    }
    return true;
}

bool RebuildFilesFromDiffSite(const STDFileList& oldList, const STDFileList& newList, SiteGatherJob& job,
                              const FileLocation& diffSite) {
    TemporaryDirectory unpacked;
    UnpackBundle(diffSite, unpacked.GetLocation(), ContentBound(newList));
    const FileLocation& folder = unpacked.GetLocation();
    bool result = true;
    for (const STDFileListEntry& entry : newList.GetEntries()) {
        const FileLocation cached = CachePath(job, entry);
        const FileLocation target = VersionPath(job, entry);
        if (FileExists(cached)) {
            CopyFileReplacing(cached, target);
            continue;
        }
        const FileLocation whole = JoinName(folder, entry.name);
        if (FileExists(whole) && FileMatches(whole, entry)) {
            CopyFileReplacing(whole, cached);
            CopyFileReplacing(whole, target);
            continue;
        }
        const FileLocation difference = JoinName(folder, "__dif_" + entry.name);
        const STDFileListEntry* old = oldList.FindEntry(ConstData(entry.name));
        if (FileExists(difference) && old != nullptr && FileExists(CachePath(job, *old))) {
            ExpandDifference(difference, CachePath(job, *old), whole);
            if (FileMatches(whole, entry)) {
                CopyFileReplacing(whole, cached);
                CopyFileReplacing(whole, target);
                continue;
            }
        }
        GatherLogError("Unable to find file \"" + target.GetSystemPath() + "\" in diffsite \"" +
                       diffSite.GetSystemPath() + "\"");
        result = false;
    }
    return result;
}

void CollectNonclientFiles(SiteGatherJob& job) {
    for (const STDFileListEntry& entry : job.listingFiles.GetEntries()) {
        if (entry.type != "NONCLIENTFILE") continue;
        if (!IsPlainFileName(ConstData(entry.name))) throw GatherError("Invalid nonclient filename: " + entry.name);
        const FileLocation target = JoinName(job.versionDirectory, entry.name);
        const FileItem item = FileItem::FileItemAt(target);
        if (item.IsFound() && item.GetSize() == entry.size && FileMatches(target, entry)) continue;
        const UpstreamFetchResult result = DownloadFile(entry.url, target, std::string(), job.Bounds(entry.size));
        if (result.succeeded) continue;
        ThrowIfGatherStopped(result);
        if (result.tooLarge || result.cutShort) GatherLogError(result.errorText);
        throw GatherError("Error collecting nonclient file for new site version: " + entry.name);
    }
}

void LoadSiteContent(SiteGatherJob& job) {
    const bool many = job.IsManyVersionGather();
    // Everything this gather stores in the gather cache stays there until
    // its listing is in place.
    for (const STDFileListEntry& entry : job.listingFiles.GetEntries()) job.cachePin.Add(CacheFileName(entry));
    for (const STDFileListEntry& entry : job.manyFiles.GetEntries()) job.cachePin.Add(CacheFileName(entry));
    bool siteFiles = CheckSiteFiles(job);
    bool cacheFiles = !many || CheckGatherCacheFiles(job);
    const auto complete = [&] { return siteFiles && cacheFiles; };
    const auto recheck = [&] {
        siteFiles = CheckSiteFiles(job);
        cacheFiles = !many || CheckGatherCacheFiles(job);
    };
    if (complete()) return;
    if (many && Attempt(job, "LoadContentFromManyDiff", [&] { return LoadContentFromManyDiff(job); })) {
        recheck();
        if (complete()) return;
    }
    if (Attempt(job, "LoadContentFromSingleDiff", [&] { return LoadContentFromSingleDiff(job, 0); })) {
        recheck();
        if (complete()) return;
    }
    // A full site that did not make the version complete is refused: it is
    // deleted at once, so that nothing serves it.
    const auto refuseFullSite = [&] {
        DeleteRefusedFile(GetFullSitePath(job.versionDirectory));
        job.fullSiteKept = false;
    };
    bool manyFullSiteTried = false;
    if (many && !cacheFiles) {
        manyFullSiteTried = true;
        Attempt(job, "LoadContentFromManyFullSite", [&] { return LoadContentFromManyFullSite(job); });
        recheck();
        if (complete()) return;
        refuseFullSite();
    }
    Attempt(job, "LoadContentFromSingleFullSite", [&] { return LoadContentFromSingleFullSite(job); });
    recheck();
    if (complete()) return;
    refuseFullSite();
    if (many && !manyFullSiteTried) {
        Attempt(job, "LoadContentFromManyFullSite", [&] { return LoadContentFromManyFullSite(job); });
        recheck();
        if (complete()) return;
        refuseFullSite();
    }
    throw GatheredInvalidContent("Unable to get site content (failed to pass sha1 hash value checks)." +
                                 job.versionDirectory.GetSystemPath());
}
