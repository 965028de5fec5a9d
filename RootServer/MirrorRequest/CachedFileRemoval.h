#pragma once
// The cache files a removed action leaves behind: store\sha1\<hash> files
// that its folder's markers (sha1_<n>_<hash>) name and no other action
// names, by a marker in its folder or by a hash line of its request (the
// folder's dl_<id>, a queued dl_<id> or a restart copy rdl_<id> of the
// inbox). Those go with the action; every other cache file stays for the
// cache's own clean-up.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Sharewell/Files/FileLocation.h"

// Who names which cache file; hashes compared with letter case ignored.
class CacheFileNames {
public:
    // One listing per action folder of the store and one read per request
    // file; a request that does not read names nothing.
    static CacheFileNames Collect(const std::string& store, const std::string& inbox);

    bool NamedByAnotherAction(const std::string& hash, std::uint32_t actionID) const;
    // The action's names go (its folder is gone).
    void ForgetAction(std::uint32_t actionID);

private:
    void Add(const std::string& hash, std::uint32_t actionID);
    void AddRequest(const FileLocation& request);

    std::unordered_map<std::string, std::set<std::uint32_t>> names_;
    std::unordered_map<std::uint32_t, std::vector<std::string>> byAction_;
};

// The cache files the markers of the action's folder name, as the markers
// spell them (only names of 40 hexadecimal digits).
std::vector<std::string> MarkedCacheFiles(const FileLocation& actionDirectory);

// Deletes each of the store's sha1\<hash> files that no other action names
// (logged when one will not go), then forgets the action's names.
void RemoveUnnamedCacheFiles(const std::vector<std::string>& hashes, std::uint32_t actionID, const std::string& store,
                             CacheFileNames& names);
