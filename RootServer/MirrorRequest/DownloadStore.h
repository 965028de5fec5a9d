#pragma once
// The download store and the inbox as the mirror sees them. In the inbox
// (InboxLocation): dl_<id> a queued request, rdl_<id> the copy kept while an
// action is mirrored, dr_<id>[_<servers>] a relay request, tdr_in_process
// the relay request at work. In the store (DownloadContentLocation), per
// action the folder <id> with dl_<id> (the request being mirrored),
// "pending" (sizes while mirroring), "0" (every file present), "failed"
// (the error text), "retry", <n> and <n>_tmp (downloads), sha1_<n>_<hash>
// (download n is the cache file sha1\<hash>); and sha1\<hash>, the cache,
// with cacheerror_<hash> logs of failed checks.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/Instant.h"

// The inbox file that requests the action's downloads: inbox \ "dl_" + id.
std::string GetDownloadRequestPath(const std::string& inboxLocation, std::uint32_t actionID);

// The state code of an action's downloads: 3 when the inbox holds its
// request; otherwise, in the action's folder, 2 when "0" exists, 4 when
// "failed" exists, 3 when "pending" exists, else 15.
int GetActionDownloadState(std::uint32_t actionID, const std::string& downloadLocation,
                           const std::string& inboxLocation);

enum ActionDownloadState : int {
    kDownloadFailed = 0,
    kDownloadReady = 1,
    kDownloadInProgress = 2,
    kDownloadPending = 3,
    kDownloadUnknown = 4
};

struct DownloadItemStatus {
    std::string url;
    std::uint32_t bytesDownloaded = 0;
    std::uint32_t totalBytes = 0;
    std::uint32_t numRetries = 0;
    std::uint32_t totalRetries = 0;
    std::int32_t minutesToNextRetry = 0;
};

struct ActionDownloadStatus {
    std::uint32_t actionID = 0;
    int state = kDownloadUnknown;
    std::string errorText;
    bool active = false;
    Instant date;
    std::vector<DownloadItemStatus> downloads;
};

// "Failed", "Ready", "InProgress", "Pending", or "Unknown".
const char* ActionStateName(int state);

ActionDownloadStatus BuildActionDownloadStatus(std::uint32_t actionID, const std::string& storeDirectory,
                                               const std::string& inboxDirectory);
// Store entries in directory order, then queued requests.
std::vector<ActionDownloadStatus> ListActionDownloadStatuses(const std::string& storeDirectory,
                                                             const std::string& inboxDirectory);

// Creates the inbox and the store (with their parents) when missing; a new
// installation has neither. Errors pass on.
void EnsureMirrorFolders(const std::string& inbox, const std::string& store);

// Paths of the store.
FileLocation ActionDirectory(const std::string& store, std::uint32_t actionID);
FileLocation InboxFile(const std::string& inbox, const std::string& name);
