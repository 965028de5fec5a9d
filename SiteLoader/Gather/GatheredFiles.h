#pragma once
// A site's folders on the loader's side: "CurrentSiteData" holds the files of
// the version named by "__currentFileList"; while a new version is gathered,
// "TempSiteData" and "__tempFileList" hold it. Bundles from the gather mirror
// fill the temporary folder, every changed file is verified against the
// signed list, and the commit moves the files file by file and the list last,
// so the current list names its version only once every file is in place.

#include <cstdint>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Threads/Interruptor.h"
#include "Sharewell/Trust/STDFileList.h"
#include "SiteLoader/Gather/SiteFileLocator.h"

// A changed file of a gathered version is missing or differs from its list
// entry after every download.
VNT_DECLARE_EXCEPTION(GatheredFilesNotVerified, DebuggableException);

// Told about each change to the current folder. Every operation does
// nothing here; the loader passes one so that a watcher can be added.
class FileListChangeReceiver {
public:
    virtual ~FileListChangeReceiver();
    virtual void Added(const FileLocation& path);
    virtual void AboutToChange(const FileLocation& path);
    virtual void Changed(const FileLocation& path);
    virtual void Removed(const FileLocation& path);
    virtual void Failed();
};

// True when two entries describe the same file: equal name, type, times,
// size and digest (the URL is not compared).
bool SameFileListEntry(const STDFileListEntry& a, const STDFileListEntry& b);

// True when the new list's entry is absent from the old list or differs.
bool IsChangedEntry(const STDFileListEntry& entry, const STDFileList& oldList);

// The flag of LocalFileMatches that asks for the digest to be compared.
inline constexpr unsigned kCompareDigest = 2;

// Reads a diff bundle (compressed records of whole files and of difference
// data against the current files) into the new list's folder. A record that
// names a file the new list lacks, or a difference for a file the old list
// lacks, ends the reading quietly; a difference whose old file is missing, or
// a malformed record, raises FormatError. Every record's data must be
// consumed exactly by its operations.
void ReadDiffBundle(const FileLocation& bundle, const STDFileList& oldList, const FileLocator& oldLocator,
                    const STDFileList& newList, const FileLocator& newLocator);

// Reads a full-site bundle: whole files only, the interruptor checked before
// each record.
void ReadFullSiteBundle(const FileLocation& bundle, const STDFileList& newList, const FileLocator& newLocator,
                        Interruptor& interruptor);

// The cost, in 5,120-byte units plus 2 per request, of fetching one by one
// the changed entries (or those missing from the current folder) that the
// temporary folder does not hold yet.
std::uint64_t PerFileDownloadCost(const STDFileList& currentList, const FileLocator& currentLocator,
                                  const STDFileList& newList, const FileLocator& tempLocator);

// True when a full-site bundle of that size is cheaper than the single files.
inline bool FullSiteBundleIsCheaper(std::uint64_t bundleSize, std::uint64_t perFileCost) {
    return bundleSize / 5120 + 2 < perFileCost;
}

// Deletes the files of the old list's entries that the new list lacks or
// holds differently, telling the receiver (when given) of each removal.
void DeleteDroppedFiles(const STDFileList& oldList, const FileLocator& oldLocator, const STDFileList& newList,
                        FileListChangeReceiver* receiver);

// True when the entry must come into the temporary folder: it is changed,
// or its file is missing from the current folder (the commit could not
// keep it otherwise).
bool NeedsGathering(const STDFileListEntry& entry, const STDFileList& currentList, const FileLocator& currentLocator);

// The entries that need gathering whose temporary file does not match.
std::vector<const STDFileListEntry*> UnverifiedEntries(const STDFileList& currentList,
                                                       const FileLocator& currentLocator, const STDFileList& newList,
                                                       const FileLocator& tempLocator);

// Moves the gathered version into the current folder, then the temporary
// list over the current list. On failure the receiver hears Failed and the
// exception passes on; the temporary state stays for the next attempt.
void CommitGatheredFiles(const FileLocation& currentListFile, const FileLocator& currentLocator,
                         const FileLocation& tempListFile, const FileLocator& tempLocator,
                         FileListChangeReceiver& receiver);
