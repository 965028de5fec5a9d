/*
 * Names the directories that hold a site's gathered versions, empties or makes one for a new
 * gather, and deletes those no longer kept. PrepareSiteVersionDirectory builds the path, takes the
 * process-wide lock through the caller's token and only then touches the disk, so the token must
 * outlive the work in the directory. Pruning runs from listings to contents: PruneManyDirLists
 * drops a site's old listings with the directories they stand for, then PruneGatherCache deletes
 * cached files that no remaining listing names. Pins and cache deletions share one mutex.
 */
#include "RootServer/Gather/VersionDirectories.h"

#include <algorithm>
#include <map>
#include <vector>

#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/SiteDiffs/ArchivedVersions.h"
#include "RootServer/SiteFileUtilities/SiteFileUtilities.h"
#include "RootServer/SiteListings/ManyDirList.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

std::mutex& PinLock() {
    static std::mutex lock;
    return lock;
}

// A multiset, because several gathers can pin the same name at once; the name stays pinned until
// the last of them lets go. Read or change it only while holding PinLock.
std::multiset<std::string>& PinnedNames() {
    static std::multiset<std::string> names;
    return names;
}

std::vector<std::string> FileNamesIn(const FileLocation& directory) {
    std::vector<std::string> names;
    for (DirectoryIterator entry(directory, "*"); entry.IsValid(); entry.Next()) {
        if (entry->IsFile()) names.push_back(entry->GetName());
    }
    return names;
}

// The name a listing entry's content has in the gather cache.
std::string CacheName(const STDFileListEntry& entry) {
    return entry.localName.empty() ? GetURLFileName(ConstData(entry.url)) : entry.localName;
}

}  // namespace

bool MirrorDirectoryLock::LessIgnoringCase::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
}

MirrorDirectoryLock& MirrorDirectoryLock::The() {
    static MirrorDirectoryLock lock;
    return lock;
}

void MirrorDirectoryLock::Lock(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    // insert reports false in second when an equal path is present, so testing and taking the lock
    // are one step under the mutex. It fails at once instead of waiting.
    if (!paths_.insert(path).second) throw ExceptionPL("MirrorDirectoryLock: Cannot acquire lock... already locked");
}

void MirrorDirectoryLock::Unlock(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    paths_.erase(path);
}

void MirrorDirectoryLockToken::AcquireLock(const std::string& path) {
    if (locked_) throw ExceptionPL("MirrorDirectoryLockToken: AcquireLock called when it is already locked");
    // path_ is set first, but locked_ only after Lock has succeeded. If Lock throws, Release does
    // nothing, so this token cannot free a path that another holder has locked.
    path_ = path;
    MirrorDirectoryLock::The().Lock(path);
    locked_ = true;
}

void MirrorDirectoryLockToken::Release() {
    if (!locked_) return;
    MirrorDirectoryLock::The().Unlock(path_);
    locked_ = false;
}

FileLocation VersionDirectoryPath(const FileLocation& contentLocation, std::uint32_t siteID, std::uint32_t version) {
    const std::string name =
        std::string(kVersionDirectoryPrefix) + std::to_string(siteID) + "_" + std::to_string(version);
    return FileLocation::FileLocationJoin(contentLocation, name.c_str());
}

FileLocation ManyMirrorDirectoryPath(const FileLocation& contentLocation, std::uint32_t siteID, std::uint32_t version,
                                     const ManyVersion& manyVersion) {
    // The CRC keeps apart two concurrent ManyVersions that share one integral version.
    // PruneManyDirLists builds the same name from a listing's contents to find the directory
    // again.
    const std::string name = std::string(kManyMirrorPrefix) + std::to_string(siteID) + "_" + std::to_string(version) +
                             "_" + std::to_string(ManyVersionCRC(manyVersion));
    return FileLocation::FileLocationJoin(contentLocation, name.c_str());
}

FileLocation ManyDirListsDirectoryPath(const FileLocation& contentLocation, std::uint32_t siteID) {
    const std::string name = std::string(kManyDirListsPrefix) + std::to_string(siteID);
    return FileLocation::FileLocationJoin(contentLocation, name.c_str());
}

void PrepareSiteVersionDirectory(FileLocation& path, const FileLocation& contentLocation, std::uint32_t siteID,
                                 std::uint32_t version, const ManyVersion* manyVersion, MirrorDirectoryLockToken& token,
                                 const std::string& committedLocation) {
    path = (manyVersion == nullptr || manyVersion->IsZero())
               ? VersionDirectoryPath(contentLocation, siteID, version)
               : ManyMirrorDirectoryPath(contentLocation, siteID, version, *manyVersion);
    const std::string systemPath = path.GetSystemPath();
    try {
        token.AcquireLock(systemPath);
    } catch (...) {
        throw GatherFilesInUse();
    }
    // Must come after the lock and before the deletion below, which would otherwise empty the
    // directory the site has committed. When this throws, the token keeps its lock until it is
    // released or destroyed.
    if (!committedLocation.empty() && FileLocation(committedLocation) == FileLocation(systemPath)) {
        GatherLogVerbose(std::to_string(siteID) +
                         ": GatherFinishedEarly.  Site location already committed: " + committedLocation);
        throw GatherFinishedEarly();
    }
    if (FileItem().Find(path)) {
        for (const std::string& name : FileNamesIn(path))
            DeleteExistingFile(FileLocation::FileLocationJoin(path, name.c_str()));
    } else {
        EnsureDirectoryExists(path);
    }
}

void PruneSiteArchives(const FileLocation& contentLocation, std::uint32_t siteID, std::uint32_t newest,
                       std::uint32_t keep) {
    // The closing underscore keeps sites apart: without it the prefix for site 7 would also match
    // the directories of site 71.
    const std::string prefix = std::string(kVersionDirectoryPrefix) + std::to_string(siteID) + "_";
    PruneArchivedVersions(contentLocation, prefix.c_str(), newest, keep);
}

void PruneManyDirLists(const FileLocation& contentLocation, std::uint32_t siteID, std::uint32_t keep) {
    bool deleted = false;
    try {
        const FileLocation directory = ManyDirListsDirectoryPath(contentLocation, siteID);
        std::vector<std::string> names = FileNamesIn(directory);
        std::map<ManyVersion, std::uint32_t> records;  // ManyVersion -> its integral version
        for (const std::string& name : names) {
            if (name.size() <= 10 || name.find("__mdirlist_") == std::string::npos) continue;
            try {
                STDFileList list;
                ReadManyVersionListing(FileLocation::FileLocationJoin(directory, name.c_str()), list);
                // The map sorts by ManyVersion, which puts the newest last. Of two listings with
                // an equal ManyVersion the first one read stays.
                records.emplace(list.GetManyVersion(), list.GetVersion());
            } catch (...) {
                // An unreadable listing keeps nothing.
            }
        }
        std::uint32_t count = 0;
        for (auto record = records.rbegin(); record != records.rend(); ++record) {
            ++count;
            if (count <= keep) {
                const std::string key = ManyVersionKey(record->first);
                // names begins as every file in the directory and ends as the list to delete. Each
                // of the newest keep records takes out all files whose names contain its key, so a
                // full site stays with its listing. With keep 1 and three records, one key is
                // spared and two mirror directories are deleted.
                names.erase(
                    std::remove_if(names.begin(), names.end(),
                                   [&key](const std::string& name) { return name.find(key) != std::string::npos; }),
                    names.end());
            } else {
                // The directory's name needs the version and ManyVersion read from the listing, so
                // it is dealt with before the listing itself goes.
                const FileLocation old =
                    ManyMirrorDirectoryPath(contentLocation, siteID, record->second, record->first);
                try {
                    DeleteDirectoryTree(old);
                } catch (const FileIOError&) {
                    GatherLogCurrentException("Unable to delete the old version folder " + old.GetSystemPath());
                }
            }
        }
        for (const std::string& name : names) {
            deleted = true;
            try {
                DeleteFileOrDirectoryIfPresent(FileLocation::FileLocationJoin(directory, name.c_str()));
            } catch (const FileIOError&) {
                GatherLogCurrentException("Unable to delete the old directory list " + name + " in " +
                                          directory.GetSystemPath());
            }
        }
    } catch (const FileIOError&) {
        GatherLogCurrentException("Unable to prune the directory lists of site " + std::to_string(siteID));
    }
    if (deleted) {
        try {
            PruneGatherCache(contentLocation);
        } catch (...) {
            GatherLogCurrentException("Unable to prune the gather cache of " + contentLocation.GetSystemPath());
        }
    }
}

void PruneGatherCache(const FileLocation& contentLocation) {
    std::set<std::string> named;
    // Every site's listings are read, since the cache is shared between sites. All names are
    // collected before the first deletion: an unreadable listing throws out of here, and nothing
    // has then been deleted on the strength of an incomplete set.
    for (DirectoryIterator folder(contentLocation, "*"); folder.IsValid(); folder.Next()) {
        if (!folder->IsDirectory() || folder->GetName().find("ManyDirLists") == std::string::npos) continue;
        for (const std::string& name : FileNamesIn(folder->GetLocation())) {
            if (name.find("__mdirlist_") == std::string::npos) continue;
            STDFileList list;
            ReadManyVersionListing(FileLocation::FileLocationJoin(folder->GetLocation(), name.c_str()), list);
            for (const STDFileListEntry& entry : list.GetEntries()) named.insert(CacheName(entry));
        }
    }
    const FileLocation cache = GetGatherCacheDirectory(contentLocation);
    // Held through all the deletions, so a gather calling Add meanwhile waits until they end. A
    // pin taken earlier is seen here.
    std::lock_guard<std::mutex> hold(PinLock());
    for (const std::string& name : FileNamesIn(cache)) {
        if (named.count(name) != 0 || PinnedNames().count(name) != 0) continue;
        DeleteFileOrDirectoryIfPresent(FileLocation::FileLocationJoin(cache, name.c_str()));
    }
}

GatherCachePin::~GatherCachePin() {
    std::lock_guard<std::mutex> hold(PinLock());
    // Erases one occurrence through the iterator; erasing by value would also drop the pins other
    // gathers hold on the same name. Add puts each name into both sets, so find succeeds.
    for (const std::string& name : names_) PinnedNames().erase(PinnedNames().find(name));
}

void GatherCachePin::Add(const std::string& name) {
    std::lock_guard<std::mutex> hold(PinLock());
    names_.insert(name);
    PinnedNames().insert(name);
}
