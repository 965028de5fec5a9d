// The diffs of a new version fetched before its content is loaded, and the
// full sites written after it, which this server serves onwards.

#include "RootServer/Archive/ArchiveWriter.h"
#include "RootServer/Archive/ExtractArchive.h"
#include "RootServer/FileSets/DirectoryFileSet.h"
#include "RootServer/FileSets/TimeTable.h"
#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/GatherState.h"
#include "RootServer/Gather/GatheredFileBounds.h"
#include "RootServer/Gather/SiteGatherJob.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/Gather/UpstreamFetch.h"
#include "RootServer/ManyVersionFiles/ManyVersionFileSets.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/SiteFileUtilities/SiteFileUtilities.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Difference/FileSetRecords.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

bool Exists(const FileLocation& location) { return FileItem().Find(location); }

FileLocation Join(const FileLocation& folder, const std::string& name) {
    return FileLocation::FileLocationJoin(folder, name.c_str());
}

// Lists only the plain files directly inside the folder; subfolders are passed over and not
// entered. The list is complete before a caller starts to copy or compress.
std::vector<FileLocation> FilesIn(const FileLocation& folder) {
    std::vector<FileLocation> files;
    for (DirectoryIterator entry(folder, "*"); entry.IsValid(); entry.Next()) {
        if (entry->IsFile()) files.push_back(entry->GetLocation());
    }
    return files;
}

// The diff sites the listing's diff map names.
std::uint64_t DiffSiteCount(const SiteGatherJob& job) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < job.diffMap.size(); ++i) {
        // Position i stands for version newVersion - 1 - i: with newVersion 12, the map "101"
        // names versions 11 and 9 and counts two. The second condition drops positions that would
        // fall below version 0. FetchDiffSites and PackDiffSites apply the same test, so the three
        // must change together.
        if (job.diffMap[i] == '1' && i + 1 <= job.newVersion) ++count;
    }
    return count;
}

// An all-diffs bundle holds up to one diff site of each older version.
std::uint64_t AllDiffsBound(const SiteGatherJob& job, const STDFileList& list) {
    // One share is added to the count, so a map naming two diffs allows three times the content
    // bound, and a map naming none still allows one.
    return (DiffSiteCount(job) + 1) * ContentBound(list);
}

void StoreCompressedCopies(const FileLocation& folder, const FileLocation& target) {
    for (const FileLocation& file : FilesIn(folder)) WriteCompressedCopy(file, Join(target, file.GetLeafName()));
}

// The members of a many-version all-diffs bundle: the inner "__alldiffs"
// bundle of this version (copied into the version directory), and the diff
// sites between ManyVersions, kept compressed in the site's many-version
// directory. Members of any other name are passed over: nothing else may
// land beside the site's listings.
bool StoreAllDiffsMembers(const FileLocation& unpacked, const FileLocation& allDiffs,
                          const FileLocation& manyDirectory) {
    bool found = false;
    for (const FileLocation& file : FilesIn(unpacked)) {
        const std::string name = file.GetLeafName();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. If several members match, each replaces the one before it.
        if (name.rfind("__alldiffs", 0) == 0) {
            CopyFileReplacing(file, allDiffs);
            found = true;
        } else if (name.rfind("__diffsite_", 0) == 0) {
            const FileLocation target = Join(manyDirectory, name);
            // A diff site already stored under this name is kept and not compressed again.
            if (!Exists(target)) WriteCompressedCopy(file, target);
        }
    }
    return found;
}

// No URL, a failed download or a bundle that does not unpack gives false, which sends CollectDiffs
// on to the single-version route. Success needs both levels: the outer bundle and the "__alldiffs"
// bundle inside it.
bool CollectManyAllDiffs(SiteGatherJob& job) {
    if (job.allDiffsURL.empty()) return false;
    const ManyVersionFileSets sets(job.contentLocation, job.siteID);
    const FileLocation bundle = sets.GetAllDiffsPath(job.newManyVersion);
    const std::uint64_t bound = AllDiffsBound(job, job.listingFiles);
    const UpstreamFetchResult result = DownloadFile(job.allDiffsURL, bundle, std::string(), job.Bounds(bound));
    if (!result.succeeded) {
        ThrowIfGatherStopped(result);
        return false;
    }
    try {
        TemporaryDirectory unpacked;
        UnpackBundle(bundle, unpacked.GetLocation(), bound);
        const FileLocation allDiffs = Join(job.versionDirectory, "__alldiffs");
        // Without an inner bundle the result is false, but "__diffsite_" members stored by this
        // call stay in the many-version directory.
        if (!StoreAllDiffsMembers(unpacked.GetLocation(), allDiffs, sets.GetManyDirListsDirectory())) return false;
        TemporaryDirectory inner;
        UnpackBundle(allDiffs, inner.GetLocation(), bound);
        StoreCompressedCopies(inner.GetLocation(), job.versionDirectory);
        return true;
    } catch (...) {
        // The copy of "__alldiffs" may already be in the version directory at this point;
        // CollectSingleDiffs then fetches over it or deletes it.
        return false;
    }
}

// "__alldiffs" beside the full site upstream, unpacked into compressed diff
// sites of the version directory.
bool FetchAllDiffs(SiteGatherJob& job, const FileLocation& allDiffs) {
    // The single full site's URL takes precedence over the base URL in the listing header. The
    // same choice decides below whether localAddressURL is passed to the download: it is passed
    // only with the header's URL.
    const std::string base =
        job.singleFullSiteURL.empty() ? job.listingFiles.GetHeader().siteDiffBaseURL : job.singleFullSiteURL;
    if (base.empty()) return false;
    const URLInfo info(ConstData(base.data(), base.size()));
    if (!info.HasScheme() || !info.HasAuthority() || !info.HasPath()) return false;
    std::string path = info.GetPath().ToString();
    // Keeps the path up to and including its last slash, so "/a/b/file" becomes "/a/b/" and the
    // bundle is asked for as "/a/b/__alldiffs".
    path = path.substr(0, path.rfind('/') + 1);
    const std::string url = info.GetScheme().ToString() + "://" + info.GetAuthority().ToString() + path + "__alldiffs";
    const std::string through = job.singleFullSiteURL.empty() ? job.localAddressURL : std::string();
    const std::uint64_t bound = AllDiffsBound(job, job.VersionList());
    const UpstreamFetchResult result = DownloadFile(url, allDiffs, through, job.Bounds(bound));
    if (!result.succeeded) {
        // Called before false is returned, so that a gather that is to stop is not mistaken for an
        // upstream without the bundle, which would start the separate diff downloads.
        ThrowIfGatherStopped(result);
        return false;
    }
    const FileLocation folder = Join(job.versionDirectory, "__diffUnpackingDirectory");
    bool stored = false;
    try {
        EnsureDirectoryExists(folder);
        UnpackBundle(allDiffs, folder, bound);
        StoreCompressedCopies(folder, job.versionDirectory);
        stored = true;
    } catch (...) {
        // Leaves stored false, so the caller discards the bundle and fetches the diff sites one by
        // one. Control still reaches the removal of the unpacking folder below.
        GatherLogCurrentException("Unable to unpack the differences " + allDiffs.GetSystemPath());
    }
    try {
        DeleteDirectoryTree(folder);
    } catch (const FileIOError&) {
        GatherLogCurrentException("Unable to delete the unpacking folder " + folder.GetSystemPath());
    }
    return stored;
}

// Fetches each diff site the map names, newest first, and stops at the first failure. Unlike the
// bundle routes, a failure here ends in an exception; a map that names none is no failure.
void FetchDiffSites(SiteGatherJob& job) {
    bool any = false;
    bool lastFailed = false;
    UpstreamFetchResult last;
    for (std::size_t i = 0; i < job.diffMap.size(); ++i) {
        if (job.diffMap[i] != '1' || i + 1 > job.newVersion) continue;
        any = true;
        // The cast is harmless to the range because the test above keeps i + 1 within newVersion.
        // With newVersion 5, i = 0 gives 4 and i = 4 gives 0.
        const std::uint32_t version = job.newVersion - 1 - static_cast<std::uint32_t>(i);
        const std::string base = job.singleFullSiteURL.empty()
                                     ? job.listingFiles.GetHeader().siteDiffBaseURL
                                     : MakeDirListURL(job.singleFullSiteURL, job) + "__diffsite";
        const std::string through = job.singleFullSiteURL.empty() ? job.localAddressURL : std::string();
        // A diff site is never larger than the full site: its publisher
        // drops one that is.
        last = DownloadFile(base + std::to_string(version),
                            Join(job.versionDirectory, "__diffsite" + std::to_string(version)), through,
                            job.Bounds(FullSiteBound(job.VersionList())));
        lastFailed = !last.succeeded;
        if (lastFailed) break;
    }
    if (any && lastFailed) {
        // The loop ends on a failure, so last still holds the failed result. The stop check comes
        // first, so that a stop is not reported as the general diff error thrown below.
        ThrowIfGatherStopped(last);
        if (last.tooLarge || last.cutShort) GatherLogError(last.errorText);
        throw GatherError("Error collecting diff file(s) for new site version." + job.versionDirectory.GetSystemPath());
    }
}

// The fetched diff sites bundled, uncompressed, into "__alldiffs".
void PackDiffSites(SiteGatherJob& job, const FileLocation& allDiffs) {
    // The expanded copies live in a folder of their own because they carry the same names as the
    // fetched diff sites in the version directory.
    const FileLocation folder = Join(job.versionDirectory, "__diffDirectory");
    try {
        EnsureDirectoryExists(folder);
        {
            // The inner block ends the writer and the replacement file before the folder holding
            // the expanded copies is deleted.
            ReplacementFile file(allDiffs);
            ArchiveWriter writer(file.GetFile());
            const std::uint64_t bound = ContentBound(job.VersionList());
            for (std::size_t i = 0; i < job.diffMap.size(); ++i) {
                if (job.diffMap[i] != '1' || i + 1 > job.newVersion) continue;
                const std::string name =
                    "__diffsite" + std::to_string(job.newVersion - 1 - static_cast<std::uint32_t>(i));
                const FileLocation diffSite = Join(job.versionDirectory, name);
                const FileLocation expanded = Join(folder, name);
                // Only a diff site that reads as a whole bundle within the
                // version's bound is served onwards.
                try {
                    VerifyBundle(diffSite, bound);
                    ExpandCompressedWithin(diffSite, expanded, bound);
                } catch (const std::exception&) {
                    GatherLogError("Diff site refused: " +
                                   DescribeRefusal("the " + std::to_string(bound) + " bytes its version allows") +
                                   " (" + diffSite.GetSystemPath() + ")");
                    DeleteRefusedFile(diffSite);
                    // One refused diff site does not end the packing; the bundle is finished with
                    // the remaining ones.
                    continue;
                }
                writer.AddEntry(expanded, name.c_str(), GetCurrentInstant());
            }
            writer.Finish();
            file.Commit();
        }
    } catch (...) {
        // A failure while packing is not passed on: the gather continues without "__alldiffs", and
        // the diff sites already fetched stay.
        try {
            DeleteFileOrDirectoryIfPresent(allDiffs);
        } catch (const FileIOError&) {
            GatherLogCurrentException("Unable to delete the unfinished differences " + allDiffs.GetSystemPath());
        }
    }
    try {
        DeleteDirectoryTree(folder);
    } catch (const FileIOError&) {
        GatherLogCurrentException("Unable to delete the folder " + folder.GetSystemPath());
    }
}

void CollectSingleDiffs(SiteGatherJob& job) {
    const FileLocation allDiffs = Join(job.versionDirectory, "__alldiffs");
    // An ordinary site skips the bundle request altogether, since the left side decides first. For
    // other sites the separate downloads run only when the bundle could not be fetched and
    // unpacked.
    if (IsOrdinarySiteURL(job.siteURL) || !FetchAllDiffs(job, allDiffs)) {
        // Clears what a failed attempt left, including a copy made by CollectManyAllDiffs, so that
        // no stale bundle remains if FetchDiffSites throws.
        DeleteFileOrDirectoryIfPresent(allDiffs);
        FetchDiffSites(job);
        PackDiffSites(job, allDiffs);
    }
}

// The full-site file set of a list when the path has none yet.
void WriteFullSiteArchive(const STDFileList& list, const FileLocation& path, const SiteGatherJob& job) {
    // An existing file is left untouched, so a caller wanting a new one must delete it first, as
    // WriteFullSites does for the version's full site.
    if (Exists(path)) return;
    const FileLocation cache = GetGatherCacheDirectory(job.contentLocation);
    ReplacementFile file(path);
    ArchiveWriter writer(file.GetFile());
    for (const STDFileListEntry& entry : list.GetEntries()) {
        const FileLocation source =
            entry.localName.empty() ? Join(job.versionDirectory, VersionFileName(entry)) : Join(cache, entry.localName);
        writer.AddEntry(source, entry.name.c_str(), entry.hasTime ? entry.time : GetCurrentInstant());
    }
    writer.Finish();
    file.Commit();
}

}  // namespace

void WriteFullSiteOfDirectory(const FileLocation& versionDirectory) {
    const FileLocation path = GetFullSitePath(versionDirectory);
    if (Exists(path)) return;
    TimeTable times;
    // The times come from the listing in the directory, so the listing must be in place before
    // this is called.
    LoadListingTimes(versionDirectory, times);
    WriteDirectoryFileSet(versionDirectory, path, times, FileSetForm::FullSite);
}

void CollectDiffs(SiteGatherJob& job) {
    if (!CollectManyAllDiffs(job)) CollectSingleDiffs(job);
}

void WriteFullSites(SiteGatherJob& job) {
    // What agents, relays and the site loader fetch as the version's full
    // site is upstream's only when it is exactly what the listing names;
    // any other is written from the files the gather verified.
    if (!job.fullSiteKept) DeleteFileOrDirectoryIfPresent(GetFullSitePath(job.versionDirectory));
    // A many-version gather needs two archives: one of the single version's list and one of the
    // whole listing, stored under its ManyVersion.
    if (job.IsManyVersionGather()) {
        WriteFullSiteArchive(job.VersionList(), GetFullSitePath(job.versionDirectory), job);
        const ManyVersionFileSets sets(job.contentLocation, job.siteID);
        WriteFullSiteArchive(job.listingFiles, sets.GetManyFullSitePath(job.newManyVersion), job);
    } else if (IsHASiteURL(job.siteURL)) {
        WriteFullSiteArchive(job.VersionList(), GetFullSitePath(job.versionDirectory), job);
    } else {
        WriteFullSiteOfDirectory(job.versionDirectory);
    }
}

// Reads every record header and skips its data without writing anything, then checks the end.
// Without a limit the payload length is not bounded here.
void VerifyBundle(const FileLocation& bundle, std::optional<std::uint64_t> payloadLimit) {
    FileReadingPath file(bundle);
    CompressedFileReader reader(file);
    if (payloadLimit) reader.SetLengthLimit(*payloadLimit);
    FileSetRecordHeader header;
    while (ReadFileSetRecordHeader(reader, header)) SkipFileSetData(reader, header.size);
    reader.VerifyEnd();
}

void UnpackBundle(const FileLocation& bundle, const FileLocation& destination,
                  std::optional<std::uint64_t> payloadLimit) {
    // The whole bundle is read once before extraction, so one that fails the check leaves nothing
    // in the destination. The limit is applied only in this pass; the extraction is given none.
    VerifyBundle(bundle, payloadLimit);
    ExtractArchiveUnlimited(bundle, destination);
}
