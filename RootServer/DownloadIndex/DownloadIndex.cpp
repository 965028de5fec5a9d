/*
 * Finds files already on disk by SHA-1 or by URL, using two XML index files that a separate
 * indexer maintains. Each index is held in memory as a map and read again when its file's
 * modification time changes, which every lookup checks first. A SHA-1 lookup that finds no
 * matching file asks the indexer for a new pass through a trigger file, waits, and looks once
 * more; a URL lookup answers from the index as it stands.
 */
#include "RootServer/DownloadIndex/DownloadIndex.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "RootServer/Settings/ClientSettings.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/XML/XMLTreeParser.h"

namespace {

// An unset setting and an empty one both come back as empty text, which callers treat as "not
// configured".
std::string ClientText(const char* name) {
    char buffer[1024];
    bool found = false;
    return GetClientSettingText(name, buffer, sizeof buffer, found) ? buffer : "";
}

// The modification time in nanoseconds; false when the file has no status.
bool ModificationTime(const std::string& path, std::int64_t& time) {
    struct stat status {};
    if (path.empty() || ::stat(FileLocation(path).GetSystemPath().c_str(), &status) != 0) return false;
    // Nanoseconds, so that two rewrites within one second can differ: 5 s and 7 ns become
    // 5000000007.
    time = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return true;
}

}  // namespace

// The paths are read from the settings once, at the first call, and hold for the life of the
// process.
DownloadIndex& DownloadIndex::The() {
    static DownloadIndex index(ClientText("_VNTGather_Download_Sha1IndexPath"),
                               ClientText("_VNTGather_Download_UrlIndexPath"));
    return index;
}

DownloadIndex::DownloadIndex(std::string sha1IndexPath, std::string urlIndexPath)
    : trigger_([] { TriggerIndexerAndWait(); }) {
    sha1_.path = std::move(sha1IndexPath);
    url_.path = std::move(urlIndexPath);
}

// Takes each child of the root as one entry: the value of its first attribute, whatever that is
// called, is the key and its text the file path. A later duplicate key replaces an earlier one.
// The map is not cleared here; Refresh does that beforehand.
void DownloadIndex::ReadIndexFile(const std::string& path, std::map<std::string, std::string>& map, bool& valid) {
    valid = false;
    try {
        XMLTreeParserPL parser;
        parser.Begin();
        FileReadingPath file{FileLocation(path)};
        std::string buffer(65536, '\0');
        std::uint64_t at = 0;
        for (;;) {
            const std::size_t got = file.ReadAt(at, MutableData(buffer.data(), buffer.size()));
            if (got == 0) break;
            parser.Receive(ConstData(buffer.data(), got));
            at += got;
        }
        parser.End();
        // Entries are taken only from a complete, well-formed document, so an index caught half
        // written adds nothing.
        if (parser.HasError() || parser.HasOpenElements() || !parser.GetRoot()) return;
        for (const auto& child : parser.GetRoot()->GetChildren()) {
            if (child->GetAttributes().empty()) continue;
            map[child->GetAttributes().front().value] = child->GetText();
        }
        valid = true;
    } catch (...) {
        valid = false;
    }
}

void DownloadIndex::Refresh(Index& index) {
    std::int64_t time = 0;
    if (!ModificationTime(index.path, time)) {
        index.valid = false;
        return;
    }
    // Any difference counts, not just a newer time, so an older index put back in place is read
    // too. An unchanged file keeps its earlier result, including "not valid": a broken index is
    // not parsed again until it changes.
    if (time == index.time) return;
    index.time = time;
    index.map.clear();
    ReadIndexFile(index.path, index.map, index.valid);
}

void DownloadIndex::RefreshSha1Index() { Refresh(sha1_); }
void DownloadIndex::RefreshUrlIndex() { Refresh(url_); }

std::string DownloadIndex::FindFileBySha1(const std::string& sha1) {
    RefreshSha1Index();
    if (sha1_.valid) {
        const auto found = sha1_.map.find(sha1);
        if (found != sha1_.map.end()) {
            // The file may have changed since it was indexed, so its content is hashed before the
            // path is handed out. The comparison ignores case, but the map lookup does not: sha1
            // must be spelled as in the index.
            const std::string digest = ComputeFileHash(FileLocation(found->second), GetSHA1Digest()).ToHex();
            if (EqualsIgnoringCase(ConstData(digest), ConstData(sha1))) return found->second;
        }
    }
    // Reached when the index is unusable, lacks the hash, or names a file whose content differs.
    // This can block for the indexer's whole waiting time. The path found afterwards is returned
    // as the index gives it, without hashing.
    if (trigger_) trigger_();
    RefreshSha1Index();
    if (!sha1_.valid) return std::string();
    const auto found = sha1_.map.find(sha1);
    return found == sha1_.map.end() ? std::string() : found->second;
}

std::string DownloadIndex::FindFileByUrl(const std::string& url) {
    RefreshUrlIndex();
    if (!url_.valid) return std::string();
    const auto found = url_.map.find(url);
    return found == url_.map.end() ? std::string() : found->second;
}

void TriggerIndexerAndWait(const std::function<bool()>& stop) {
    const std::string trigger = ClientText("_VNTGather_Indexer_TriggerPath");
    std::uint32_t waitTime = 32;
    GetClientSettingNumber("_VNTGather_Indexer_WaitTime", waitTime, 0, 0xFFFFFFFFu, 32);
    if (trigger.empty()) return;
    try {
        FileWritingPath file;
        file.Create(FileLocation(trigger));
        file.Close();
    } catch (const FileIOError&) {
        // The indexer runs on its own schedule then; the wait below still ends.
        LogIgnoredFailure("Could not create the indexer trigger file " + trigger);
    }
    // The trigger file's disappearance is the sign that the indexer has responded. The pauses
    // double: with 32 they are 1, 2, 4, 8, 16 and 32 seconds, 63 in all, and with 0 there is no
    // wait. The 64-bit counter lets the doubling pass the largest 32-bit setting instead of
    // wrapping to 0 and looping forever.
    for (std::uint64_t wait = 1; wait <= waitTime; wait *= 2) {
        FileItem item;
        if (!item.Find(FileLocation(trigger))) return;
        // Interruptible in steps of 200 ms.
        for (std::uint64_t slept = 0; slept < wait * 1000; slept += 200) {
            if (stop && stop()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
}
