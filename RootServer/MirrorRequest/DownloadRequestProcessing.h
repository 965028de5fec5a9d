#pragma once
// Turning queued download requests into mirrored actions, on the download
// mirror's work thread: a "dl_<id>" of the inbox becomes the action's folder
// whose files come from the cache or a download job; an "rdl_<id>" restarts
// the job of an action whose mirroring was interrupted; agents hear
// "DownloadAvailable" once every file is present.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "RootServer/MirrorRequest/CachedFileRemoval.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FilePaths.h"

class DownloadManager;

// What the processing needs from its surroundings.
struct DownloadProcessingContext {
    DownloadManager& manager;
    std::string store;  // DownloadContentLocation
    std::string inbox;  // InboxLocation
    // Tells agents that the action's downloads are there.
    std::function<void(std::uint32_t actionID)> announce;
    // True when the work should stop (waits end early).
    std::function<bool()> stopRequested;
    // Who names which cache file, collected at the first removal that needs
    // it and kept while only removals follow (a removal of every action
    // reads the store once, not once per action); dropped by an add
    // request, which names files of its own.
    std::optional<CacheFileNames> cacheNames;
};

// Hands the download settings to the engine: thresholds, retries, throttle,
// time-out, the transports, the download folder, the size limit of a
// download without a hash.
void ConfigureDownloadManager(DownloadManager& manager, const std::string& store);
// The size limit of a download without a hash: _VNTGather_Download_CacheLimitMB
// in bytes, at least one MiB.
std::uint64_t UnhashedDownloadLimit();

// A "-" request also removes the cache files that only this action named
// (CachedFileRemoval.h).
void ProcessDownloadRequest(const FileLocation& requestFile, DownloadProcessingContext& context);
void ProcessDownloadRestart(const FileLocation& restartFile, DownloadProcessingContext& context);

// Deletes the plain files of the folder and the folder; false (logged, and
// "Failed to clean site mirror directory." written as failed) on failure.
bool CleanActionDirectory(const FileLocation& actionDirectory);
// Copies the request into the folder and over rdl_<id>, opens a fresh
// "pending" and deletes the request (100 attempts, 100 ms apart).
bool MoveRequestToActionDirectory(const FileLocation& actionDirectory, const FileLocation& requestFile,
                                  FileWritingPath& pending, const std::string& actionIDText,
                                  DownloadProcessingContext& context);
void WriteAvailableFile(const FileLocation& actionDirectory);
// Creates or truncates the folder's "failed" with the text; errors ignored.
void WriteActionFailure(const FileLocation& actionDirectory, const std::string& text);
