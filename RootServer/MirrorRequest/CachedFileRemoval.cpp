#include "RootServer/MirrorRequest/CachedFileRemoval.h"

#include <algorithm>

#include "RootServer/DownloadEngine/JobFiles.h"
#include "RootServer/DownloadTransfer/DownloadHash.h"
#include "RootServer/MirrorRequest/DownloadRequestFile.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/MirrorRequest/MirrorFileHelpers.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"

namespace {

using mirror_files::Join;
using mirror_files::ParseActionID;

// The hash a marker sha1_<n>_<hash> names (ReadItemMarkers reads the same);
// empty for any other name, or a hash that names no cache file.
std::string MarkerHash(const std::string& name) {
    int n = 0;
    std::string hash;
    return ParseItemMarker(name, n, hash) && IsWellFormedHashValue("sha1", hash) ? hash : std::string();
}

}  // namespace

std::vector<std::string> MarkedCacheFiles(const FileLocation& actionDirectory) {
    std::vector<std::string> hashes;
    for (const auto& [n, named] : ReadItemMarkers(actionDirectory)) {
        for (const std::string& hash : named)
            if (IsWellFormedHashValue("sha1", hash)) hashes.push_back(hash);
    }
    return hashes;
}

CacheFileNames CacheFileNames::Collect(const std::string& store, const std::string& inbox) {
    CacheFileNames names;
    const FileLocation storeFolder(store);
    if (mirror_files::Exists(storeFolder)) {
        for (DirectoryIterator folder(storeFolder, "*"); folder.IsValid(); folder.Next()) {
            const std::uint32_t id = ParseActionID(folder->GetName());
            if (id == 0 || !folder->IsDirectory() || folder->IsSymbolicLink()) continue;
            for (DirectoryIterator entry(folder->GetLocation(), "*"); entry.IsValid(); entry.Next()) {
                if (!entry->IsFile()) continue;
                const std::string name = entry->GetName();
                const std::string hash = MarkerHash(name);
                if (!hash.empty())
                    names.Add(hash, id);
                else if (name.rfind("dl_", 0) == 0)
                    names.AddRequest(entry->GetLocation());
            }
        }
    }
    const FileLocation inboxFolder(inbox);
    if (mirror_files::Exists(inboxFolder)) {
        for (const char* pattern : {"dl_*", "rdl_*"}) {
            for (DirectoryIterator entry(inboxFolder, pattern); entry.IsValid(); entry.Next())
                if (entry->IsFile()) names.AddRequest(entry->GetLocation());
        }
    }
    return names;
}

void CacheFileNames::Add(const std::string& hash, std::uint32_t actionID) {
    const std::string key = AsciiLowerCased(hash);
    if (names_[key].insert(actionID).second) byAction_[actionID].push_back(key);
}

void CacheFileNames::AddRequest(const FileLocation& request) {
    DownloadRequest read;
    try {
        read = ReadDownloadRequestFile(request);
    } catch (...) {
        return;  // a request that does not read is refused when it is processed
    }
    if (!read.add) return;
    // The reader takes only hash lines "sha1:" followed by a hash, "null" or nothing.
    for (const DownloadRequestItem& item : read.items) {
        const std::string hash = item.hashLine.substr(5);
        if (IsWellFormedHashValue("sha1", hash)) Add(hash, read.actionID);
    }
}

bool CacheFileNames::NamedByAnotherAction(const std::string& hash, std::uint32_t actionID) const {
    const auto found = names_.find(AsciiLowerCased(hash));
    if (found == names_.end()) return false;
    return std::any_of(found->second.begin(), found->second.end(),
                       [actionID](std::uint32_t id) { return id != actionID; });
}

void CacheFileNames::ForgetAction(std::uint32_t actionID) {
    const auto found = byAction_.find(actionID);
    if (found == byAction_.end()) return;
    for (const std::string& key : found->second) {
        const auto name = names_.find(key);
        if (name == names_.end()) continue;
        name->second.erase(actionID);
        if (name->second.empty()) names_.erase(name);
    }
    byAction_.erase(found);
}

void RemoveUnnamedCacheFiles(const std::vector<std::string>& hashes, std::uint32_t actionID, const std::string& store,
                             CacheFileNames& names) {
    const FileLocation cache = Join(FileLocation(store), "sha1");
    for (const std::string& hash : hashes) {
        if (names.NamedByAnotherAction(hash, actionID)) continue;
        try {
            DeleteFileOrDirectoryIfPresent(Join(cache, hash));
            GatherLogVerbose("Removed the cached file " + hash + " of the removed action " + std::to_string(actionID) +
                             ".");
        } catch (const FileIOError&) {
            GatherLogCurrentException("Unable to remove the cached file " + hash + " of the removed action " +
                                      std::to_string(actionID));
        }
    }
    names.ForgetAction(actionID);
}
