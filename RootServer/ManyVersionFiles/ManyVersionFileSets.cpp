/*
 * Builds and names the listing, full-site and diff bundles a site holds for each ManyVersion. File
 * names derive from the version key, so the methods hand work to one another through files in
 * directory_ rather than through memory: storing or merging puts a listing there, and making diff
 * sites later scans for those listings. Bundle contents are read from the gather cache, which must
 * already hold each file a listing names. Differences are kept per pair of digests in the
 * difference cache, packed into diff sites, and these are packed again, expanded, into one
 * all-diffs bundle.
 */
#include "RootServer/ManyVersionFiles/ManyVersionFileSets.h"

#include <algorithm>
#include <array>

#include "RootServer/Archive/ArchiveWriter.h"
#include "RootServer/SiteFileUtilities/SiteFileUtilities.h"
#include "RootServer/SiteListings/ManyDirList.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

FileLocation Join(const FileLocation& directory, const std::string& name) {
    return FileLocation::FileLocationJoin(directory, name.c_str());
}

bool Exists(const FileLocation& location) { return FileItem::FileItemAt(location).IsFound(); }

void CopyIfMissing(const FileLocation& source, const FileLocation& target) {
    if (!Exists(target)) CopyFileReplacing(source, target);
}

// The length test comes first because the view of prefix.size() characters would otherwise run
// past the end of a shorter name.
bool BeginsWithIgnoringCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(ConstData(text.data(), prefix.size()), prefix);
}

// A bundle written under a temporary name and renamed when finished.
class BundleFile {
public:
    explicit BundleFile(const FileLocation& target) : file_(target), writer_(file_.GetFile()) {}
    void Add(const FileLocation& source, const std::string& name, Instant time) {
        writer_.AddEntry(source, name.c_str(), time);
    }
    // The writer has to complete the archive before Commit renames the file; a bundle abandoned by
    // an exception never reaches its target name.
    void Finish() {
        writer_.Finish();
        file_.Commit();
    }

private:
    // Declared before writer_, which is constructed on the file that file_ provides and is
    // destroyed first.
    ReplacementFile file_;
    ArchiveWriter writer_;
};

}  // namespace

FileLocation GetSingleDirListPath(const FileLocation& versionDirectory, bool compressed) {
    return Join(versionDirectory, compressed ? "__sdirlistc" : "__sdirlist");
}

FileLocation GetFullSitePath(const FileLocation& versionDirectory) { return Join(versionDirectory, "__fullsite"); }

// The id is written in decimal, so site 17 gets ManyDirLists_17 and sites sharing a content
// location stay apart, while both caches are common to them.
ManyVersionFileSets::ManyVersionFileSets(const FileLocation& contentLocation, std::uint32_t siteID)
    : contentLocation_(contentLocation),
      directory_(Join(contentLocation, "ManyDirLists_" + FormatUnsignedDecimal(siteID))),
      gatherCache_(GetGatherCacheDirectory(contentLocation)),
      diffCache_(GetDiffCacheDirectory(contentLocation)) {
    EnsureDirectoryExists(directory_);
}

FileLocation ManyVersionFileSets::GetManyDirListPath(const ManyVersion& version, bool compressed) const {
    return Join(directory_, (compressed ? "__mdirlistc_" : "__mdirlist_") + ManyVersionKey(version));
}

FileLocation ManyVersionFileSets::GetAllDiffsPath(const ManyVersion& version) const {
    return Join(directory_, "__alldiffs_" + ManyVersionKey(version));
}

FileLocation ManyVersionFileSets::GetManyFullSitePath(const ManyVersion& version) const {
    return Join(directory_, "__fullsite_" + ManyVersionKey(version));
}

FileLocation ManyVersionFileSets::GetDiffSitePath(const std::string& fromKey, const ManyVersion& version) const {
    return Join(directory_, "__diffsite_" + fromKey + "_to_" + ManyVersionKey(version));
}

FileLocation ManyVersionFileSets::GetCacheFile(const STDFileListEntry& entry) const {
    const std::string name = entry.localName.empty() ? GetURLFileName(ConstData(entry.url)) : entry.localName;
    return Join(gatherCache_, name);
}

void ManyVersionFileSets::StoreManyVersionFileSets(const FileLocation& committedLocation,
                                                   const ManyVersion& version) const {
    // Each target is tested on its own, so a store that stopped halfway is completed by the next
    // one.
    CopyIfMissing(GetSingleDirListPath(committedLocation, false), GetManyDirListPath(version, false));
    CopyIfMissing(GetSingleDirListPath(committedLocation, true), GetManyDirListPath(version, true));
    CopyIfMissing(GetFullSitePath(committedLocation), GetManyFullSitePath(version));
}

ManyVersion ManyVersionFileSets::MergeManyDirLists(const ManyVersion& a, const ManyVersion& b) const {
    // The merged version, and with it the final file name, is known only after the merge, so the
    // output goes to a temporary file first.
    const TemporaryFile merged = TemporaryFile::TemporaryFileIn(directory_);
    const ManyVersion version =
        MergeDirectoryListings(GetManyDirListPath(a, false), GetManyDirListPath(b, false), merged.GetLocation());
    const FileLocation listing = GetManyDirListPath(version, false);
    CopyFileReplacing(merged.GetLocation(), listing);
    {
        ReplacementFile compressedFile(GetManyDirListPath(version, true));
        CompressedFileWriter compressed(compressedFile.GetFile());
        FileReadingPath source(listing);
        std::array<char, 2048> block;
        for (FileReadingLoop loop(source, MutableData(block.data(), block.size())); loop.IsValid(); loop.Advance()) {
            compressed.Receive(loop.GetData());
        }
        compressed.End();
        compressedFile.Commit();
    }
    STDFileList list;
    ReadManyVersionListing(listing, list);
    BundleFile fullSite(GetManyFullSitePath(version));
    // Contents are found under cache names but stored under site names, so both versions' files
    // must already be in the gather cache.
    for (const STDFileListEntry& entry : list.GetEntries()) fullSite.Add(GetCacheFile(entry), entry.name, entry.time);
    fullSite.Finish();
    return version;
}

void ManyVersionFileSets::CreateManyDiffSite(const FileLocation& output, const STDFileList& oldList,
                                             const STDFileList& newList) const {
    BundleFile bundle(output);
    // Only the new list is walked, so a file that exists just in the old one leaves no trace in
    // the bundle.
    for (const STDFileListEntry& entry : newList.GetEntries()) {
        const STDFileListEntry* old = oldList.FindEntry(ConstData(entry.name));
        if (old == nullptr) {
            bundle.Add(GetCacheFile(entry), entry.name, entry.time);
            continue;
        }
        if (old->sha1.Equals(entry.sha1)) continue;
        // The name depends on the two digests alone, so one difference serves every version pair
        // and file name with the same change, and is not computed again while it stays cached.
        const FileLocation difference = Join(diffCache_, "__diff_" + old->sha1.ToHex() + "_to_" + entry.sha1.ToHex());
        if (!Exists(difference)) MakeDifferenceFile(GetCacheFile(*old), GetCacheFile(entry), difference);
        bundle.Add(difference, "__dif_" + entry.name, entry.time);
    }
    bundle.Finish();
}

void ManyVersionFileSets::CreateAllDiffsBundle(const FileLocation& output, std::vector<FileLocation> diffSites,
                                               const FileLocation& previousAllDiffs) const {
    BundleFile bundle(output);
    const FileItem previous = FileItem::FileItemAt(previousAllDiffs);
    if (previous.IsFound()) bundle.Add(previousAllDiffs, "__alldiffs", previous.GetLastWriteTime());
    // Sorting fixes the bundle order whatever order the directory scan produced; diffSites is
    // taken by value so that the caller's vector keeps its own.
    std::sort(diffSites.begin(), diffSites.end(), [](const FileLocation& a, const FileLocation& b) {
        return CompareIgnoringCase(ConstData(a.str()), ConstData(b.str())) < 0;
    });
    for (const FileLocation& diffSite : diffSites) {
        const FileItem item = FileItem::FileItemAt(diffSite);
        if (!item.IsFound()) continue;
        // Lives for one pass of the loop, so Add has to take in the bytes before it returns.
        const TemporaryFile expanded;
        ExpandCompressedFile(diffSite, expanded.GetLocation());
        bundle.Add(expanded.GetLocation(), diffSite.GetLeafName(), item.GetLastWriteTime());
    }
    bundle.Finish();
}

void ManyVersionFileSets::CreateManyVersionDiffSites(const ManyVersion& newVersion,
                                                     const FileLocation& previousAllDiffs,
                                                     std::uint32_t diffCacheLimitMB) const {
    const std::string key = ManyVersionKey(newVersion);
    STDFileList newList;
    ReadManyVersionListing(GetManyDirListPath(newVersion, false), newList);
    std::vector<FileLocation> diffSites;
    std::vector<FileItem> listings;
    // Listings are collected before any work starts, because the diff sites made below are written
    // into the directory being scanned.
    for (DirectoryIterator entry(directory_, "*"); entry.IsValid(); entry.Next()) {
        const std::string name = entry->GetName();
        // The final underscore keeps out compressed listings: __mdirlistc_ has a c where the
        // prefix ends.
        if (!entry->IsRegularFile() || !BeginsWithIgnoringCase(name, "__mdirlist_")) continue;
        if (EqualsIgnoringCase(ConstData(name), ConstData("__mdirlist_" + key))) continue;
        listings.push_back(*entry);
    }
    for (const FileItem& listing : listings) {
        STDFileList oldList;
        ReadManyVersionListing(listing.GetLocation(), oldList);
        // The old key comes from the version inside the listing, not from its file name.
        const FileLocation path = GetDiffSitePath(ManyVersionKey(oldList.GetManyVersion()), newVersion);
        CreateManyDiffSite(path, oldList, newList);
        diffSites.push_back(path);
    }
    CreateAllDiffsBundle(GetAllDiffsPath(newVersion), diffSites, previousAllDiffs);
    // Trimming waits until the bundles are finished, since they read their differences from this
    // cache.
    TrimDiffCache(contentLocation_, diffCacheLimitMB);
}

void ManyVersionFileSets::CopySiteToGatherCache(const FileLocation& committedLocation) const {
    CopySiteFilesBySha1(committedLocation, gatherCache_, false);
}
