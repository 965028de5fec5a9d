#pragma once
// The directories of gathered site versions under the content location, the
// lock that keeps two gathers (or a gather and a copy of a version) out of
// one directory, and the pruning of versions no longer served.
//
//   "reredurerezudave_" + id + "_" + version     one version of a site whose
//                                                ManyVersion is zero, and
//                                                every version of a
//                                                distributed-server site
//   "manymirror_" + id + "_" + version + "_" + CRC   one version of a
//                                                many-version site
//   "ManyDirLists_" + id                         the site's many-version files
//   "GatherCache"                                gathered files by content

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Trust/ManyVersion.h"

inline constexpr const char* kVersionDirectoryPrefix = "reredurerezudave_";
inline constexpr const char* kManyMirrorPrefix = "manymirror_";
inline constexpr const char* kManyDirListsPrefix = "ManyDirLists_";

// The set of version directories being prepared, compared without regard to
// ASCII case. One per process.
class MirrorDirectoryLock {
public:
    static MirrorDirectoryLock& The();

    // ExceptionPL "MirrorDirectoryLock: Cannot acquire lock... already locked"
    // when the path is locked already.
    void Lock(const std::string& path);
    void Unlock(const std::string& path);

private:
    struct LessIgnoringCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::mutex lock_;
    std::set<std::string, LessIgnoringCase> paths_;
};

// Holds at most one directory lock; releases it when destroyed.
class MirrorDirectoryLockToken {
public:
    MirrorDirectoryLockToken() = default;
    ~MirrorDirectoryLockToken() { Release(); }
    MirrorDirectoryLockToken(const MirrorDirectoryLockToken&) = delete;
    MirrorDirectoryLockToken& operator=(const MirrorDirectoryLockToken&) = delete;

    // ExceptionPL "MirrorDirectoryLockToken: AcquireLock called when it is
    // already locked" when it holds one.
    void AcquireLock(const std::string& path);
    void Release();
    bool IsLocked() const { return locked_; }

private:
    bool locked_ = false;
    std::string path_;
};

FileLocation VersionDirectoryPath(const FileLocation& contentLocation, std::uint32_t siteID, std::uint32_t version);
FileLocation ManyMirrorDirectoryPath(const FileLocation& contentLocation, std::uint32_t siteID, std::uint32_t version,
                                     const ManyVersion& manyVersion);
FileLocation ManyDirListsDirectoryPath(const FileLocation& contentLocation, std::uint32_t siteID);

// The directory of a new version (the many-version form when a non-zero
// ManyVersion is given), locked through the token (GatherFilesInUse when
// another holds it). GatherFinishedEarly when it is the site's committed
// location. Files directly inside an existing directory are deleted; a
// missing one is made. The path is set before anything can fail.
void PrepareSiteVersionDirectory(FileLocation& path, const FileLocation& contentLocation, std::uint32_t siteID,
                                 std::uint32_t version, const ManyVersion* manyVersion, MirrorDirectoryLockToken& token,
                                 const std::string& committedLocation);

// Keeps versions newest - keep + 1 .. newest of the site's version
// directories.
void PruneSiteArchives(const FileLocation& contentLocation, std::uint32_t siteID, std::uint32_t newest,
                       std::uint32_t keep);
// Keeps the many-version files (and "manymirror_" directories) of the
// site's keep newest ManyVersions, deletes the rest and then prunes the
// gather cache. A merged many-directory listing counts with its combined
// ManyVersion. Failures are ignored.
void PruneManyDirLists(const FileLocation& contentLocation, std::uint32_t siteID, std::uint32_t keep);
// Deletes every file of the gather cache that no many-directory listing
// names and no gather has pinned.
void PruneGatherCache(const FileLocation& contentLocation);

// Names of gather-cache files that a gather is about to store or needs,
// kept from pruning while the pin lives. Pins are taken before any such file
// is written, and the cache pruning deletes under the same lock, so a file
// a gather needs is never deleted under it.
class GatherCachePin {
public:
    GatherCachePin() = default;
    ~GatherCachePin();
    GatherCachePin(const GatherCachePin&) = delete;
    GatherCachePin& operator=(const GatherCachePin&) = delete;

    void Add(const std::string& name);

private:
    std::multiset<std::string> names_;
};
