#pragma once
// The site URL-to-ID map: every site the server gathers gets a small number
// that stays with its URL across restarts. The map is written whole to
// "vnemapfile.xml" in the inbox directory after every change:
//
//   <?xml version="1.0"?>
//   <URLtoID NextID="4">
//   	<UrlToIdPair ID="1">http://host/site</UrlToIdPair>
//   ...
//
// A site URL's key is its scheme, "://", authority and path (query and
// fragment dropped, letter case kept); a URL without all three has no key and
// gets no id. Ids are never handed out twice: NextID only grows, and the file
// is written to a temporary name, flushed and renamed, so a crash leaves the
// old map or the new one. A map file in the older record form ("vnemapfile")
// is imported once when no usable XML file exists.
//
// Every operation holds the map's own lock, the file write included. The
// gather state's lock, when held, is always taken before this one.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Sharewell/Files/FileLocation.h"

class SiteIdMap {
public:
    using Entries = std::map<std::string, std::uint32_t>;

    // Loads the map of the inbox directory at once.
    explicit SiteIdMap(const FileLocation& inboxDirectory);
    SiteIdMap(const SiteIdMap&) = delete;
    SiteIdMap& operator=(const SiteIdMap&) = delete;

    // The key of a site URL; "" when the URL has no scheme, authority or path.
    static std::string MakeKey(const std::string& url);

    // 0 when the URL has no key or no id.
    std::uint32_t FindID(const std::string& url);
    // The id, a new one (saved at once) when the key has none; 0 when the URL
    // has no key or the save failed (the new entry then stays in memory with
    // its id and reaches the file with the next save).
    std::uint32_t GetOrCreateID(const std::string& url);
    // Removes the key; the removed id, 0 when absent (or the save failed).
    std::uint32_t RemoveKey(const std::string& key);
    std::uint32_t RemoveURL(const std::string& url);
    Entries Snapshot();
    // The key of the first entry (in key order) with the id;
    // NoSuchGatherSiteID when none.
    std::string GetURL(std::uint32_t id);
    // GetURL, or "No URL for provided ID.".
    std::string GetURLOrText(std::uint32_t id);
    std::uint32_t GetNextID();
    // Raises NextID above the id (and saves) when it is not already: ids that
    // the gather state file still names are never handed out again, even
    // when a crash lost the map file's last write.
    void EnsureNextIDAbove(std::uint32_t id);

    const FileLocation& GetMapFilePath() const { return mapFilePath_; }

    // Reads the file again (the XML file, else the older record file).
    void Load();

private:
    bool LoadXMLLocked();
    void ImportLegacyLocked();
    bool SaveLocked();

    std::mutex lock_;
    Entries entries_;
    std::uint32_t nextID_ = 1;
    FileLocation mapFilePath_;
    FileLocation legacyMapFilePath_;
};
