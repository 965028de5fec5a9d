#pragma once
// The administration tool's small requests to the root server: start
// gathering a newly subscribed site and wake the site content loader (the
// gather mirror), and fetch or forget the files an action downloads (the
// download mirror). Every path is resolved against the root server's URL;
// no proxy, no credentials, and a time-out on every wait.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Files/FileLocation.h"

// One file an action downloads.
struct ActionDownloadItem {
    std::string url;
    std::string hashAlgorithm = "sha1";
    std::string hashValue;  // empty when unknown
};

// The body of a download mirror request: "+", the action's number and two
// lines per download (URL, then "algorithm:value" or "algorithm:null").
std::string MirrorRequestBody(const std::vector<ActionDownloadItem>& downloads, std::uint32_t actionID);

// The seconds each wait of these requests may last.
inline constexpr int kRootServerRequestTimeoutSeconds = 60;

class RootServerRequest {
public:
    explicit RootServerRequest(std::string serverURL) : serverURL_(std::move(serverURL)) {}

    // GET "/VNTGatherMirrorNew/-triggersiteloader?trigger"; never fails.
    void TriggerSiteLoader();
    // POST of the masthead to "/VNTGatherMirrorNew/-start?" and the gather
    // URL as it stands; never fails.
    void StartGather(const FileLocation& mastheadFile, const std::string& gatherURL);
    // "-" and the action's number to "/VNTMirrorRequest/-Request?id=N".
    // ExceptionPL "Download Mirror Request failed: ..." on a failure.
    void CancelMirror(std::uint32_t actionID);
    // MirrorRequestBody; nothing for an empty list. The header
    // "x-vnt-download-mirror-status" must read 1, 2 or 3.
    void RequestMirror(const std::vector<ActionDownloadItem>& downloads, std::uint32_t actionID);

    void SetTimeout(int seconds) { timeoutSeconds_ = seconds; }

private:
    std::string Resolve(const std::string& reference) const;
    void PostMirrorRequest(const std::string& body, std::uint32_t actionID, bool readStatus);

    std::string serverURL_;
    int timeoutSeconds_ = kRootServerRequestTimeoutSeconds;
};
