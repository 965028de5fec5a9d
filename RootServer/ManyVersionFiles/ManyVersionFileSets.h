#pragma once
// The files a site keeps by ManyVersion, beside its committed directory, so
// that agents and relays that know a ManyVersion fetch the listing, full
// site or diff site they need by name. In the site's many-version directory
// ("ManyDirLists_" + site id under the content location), with key the
// ManyVersionKey of a version:
//
//   "__mdirlist_" + key        the directory listing of that version
//   "__mdirlistc_" + key       the same as a compressed file
//   "__fullsite_" + key        a bundle of every file of that version
//   "__diffsite_" + A + "_to_" + key
//                              a bundle of the files that changed from the
//                              version whose key is A ("__dif_" + name
//                              difference data, new files whole)
//   "__alldiffs_" + key        a bundle of all diff sites to that version
//
// File contents come from the gather cache (every gathered file under its
// cache name), never from version directories; differences between two
// file digests are kept in the difference cache as "__diff_" + old digest +
// "_to_" + new digest. Every file here is written under a temporary name and
// renamed when complete. The gather state's lock is its callers' business.
// File errors and bundle-writer errors pass through.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Trust/ManyVersion.h"

class STDFileList;
struct STDFileListEntry;

// The single-version files of a version directory.
FileLocation GetSingleDirListPath(const FileLocation& versionDirectory, bool compressed);  // "__sdirlist(c)"
FileLocation GetFullSitePath(const FileLocation& versionDirectory);                        // "__fullsite"

class ManyVersionFileSets {
public:
    // The site's many-version directory is created when missing; so are the
    // two caches.
    ManyVersionFileSets(const FileLocation& contentLocation, std::uint32_t siteID);

    const FileLocation& GetManyDirListsDirectory() const { return directory_; }
    FileLocation GetManyDirListPath(const ManyVersion& version, bool compressed) const;
    FileLocation GetAllDiffsPath(const ManyVersion& version) const;
    FileLocation GetManyFullSitePath(const ManyVersion& version) const;
    FileLocation GetDiffSitePath(const std::string& fromKey, const ManyVersion& version) const;

    // Copies the committed directory's "__sdirlist", "__sdirlistc" and
    // "__fullsite" to the listing, compressed listing and full site of the
    // version, each only when that target does not exist yet.
    void StoreManyVersionFileSets(const FileLocation& committedLocation, const ManyVersion& version) const;

    // Merges the listings of two versions into the listing of the merged
    // version, writes its compressed form and its full site, and returns the
    // merged version.
    ManyVersion MergeManyDirLists(const ManyVersion& a, const ManyVersion& b) const;

    // A diff site from every other listing of the directory to the new
    // version's, and their all-diffs bundle (with the previous all-diffs file
    // first when it exists); then the difference cache is trimmed to the
    // limit.
    void CreateManyVersionDiffSites(const ManyVersion& newVersion, const FileLocation& previousAllDiffs,
                                    std::uint32_t diffCacheLimitMB) const;

    // One diff site: for each file of the new list, nothing when the old
    // list has it with an equal digest, "__dif_" + name difference data when
    // the digests differ, the file whole when the old list lacks it.
    void CreateManyDiffSite(const FileLocation& output, const STDFileList& oldList, const STDFileList& newList) const;

    // The bundle of the previous all-diffs file (as "__alldiffs") and every
    // diff site of the set that exists, in path order ignoring case, each
    // decompressed under its last path component.
    void CreateAllDiffsBundle(const FileLocation& output, std::vector<FileLocation> diffSites,
                              const FileLocation& previousAllDiffs) const;

    // Every site file of the committed directory into the gather cache, by
    // content.
    void CopySiteToGatherCache(const FileLocation& committedLocation) const;

    // The gather-cache file of an entry: its cache name, or the file name
    // its URL gives when it has none.
    FileLocation GetCacheFile(const STDFileListEntry& entry) const;

private:
    FileLocation contentLocation_;
    FileLocation directory_;
    FileLocation gatherCache_;
    FileLocation diffCache_;
};
