#pragma once
// The relay side of downloads: recognising requests for files of the
// download tree, asking the gather service for downloads that are not there
// yet (request files in its inbox), keeping the download cache within its
// size limit, and handing the whole cache back for removal when the
// deployment was reset.
//
// The download tree (DownloadContentLocation):
//   <id>\                  one folder per action
//   <id>\<index>           the action's download with that index
//   <id>\dl_<id>           the action's download request file
//   <id>\sha1_<index>_<h>  marker: download <index> has the SHA-1 <h>
//   sha1\<h>               the SHA-1 store

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class StatusUpdater;

// Where a log line of the download relay goes (null: nowhere).
using RelayLog = std::function<void(const std::string&)>;

struct DownloadPath {
    std::uint32_t actionID = 0;  // 0: not a download of an action
    int index = 0;
    std::string suffix;
    std::string dlPath;  // relative to the server root; set for dl_ names
    // The path names a download the gather service can fetch, in the form
    // agents and relays ask for it: the folder is the action id in decimal,
    // and the name a download index in decimal, or "dl_" + the action id
    // with an optional "_" + a chain of server ids ("12_3_"). Only such a
    // path may ask the gather service for anything.
    bool requestable = false;
};

// Reads a full file path (as served: server root joined with the request
// path) against DownloadContentLocation. log receives the refusal lines when
// logging is asked for and _VNTRelay_Log_Verbose is not 0.
DownloadPath ParseDownloadPath(const std::string& path, bool logRefusals, const RelayLog& log);

// Asks the gather service for the action's downloads, unless a request is
// pending or the inbox holds InboxRequestLimit files already, and then trims
// the cache: the action folder's "dl_<id>" is copied into the inbox; without
// one, a relay request "dr_<id>[_<suffix>]" is made only when the download
// tree has the action's folder (an action this server knows), never for an
// unknown number. Failures are logged, never thrown.
void RequestDownload(std::uint32_t actionID, const std::string& suffix, StatusUpdater& status);

// Drops one removal request per cached action into the inbox, then waits,
// polling once a second, until the gather service has taken them all or the
// abort source asks to stop.
void FlushDownloadCache(StatusUpdater& abortSource);
// The same with the wait's poll interval given (for tests).
void FlushDownloadCache(StatusUpdater& abortSource, std::chrono::milliseconds pollInterval);

// The SHA-1 store URL path of the action's download, when the tree has its
// content: CachePath + "/" + SHA-1 text; empty when it has not.
std::string FindCachedDownload(std::uint32_t actionID, int index);
