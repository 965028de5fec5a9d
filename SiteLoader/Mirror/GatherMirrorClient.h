#pragma once
// The requests the site loader sends to the gather mirror of the root server
// on the same machine: start a gather of a site from its masthead, poll its
// state, acknowledge it, ask whether a pass is wanted at once, and download a
// site's file list and its files through the mirror. Every path is resolved
// against the root server's URL; requests go straight to it (no proxy, no
// credentials) with the client's 60-second socket time-outs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

// A failed download: code 1 when the client failed, else the HTTP status.
class DownloadError : public DebuggableException {
public:
    explicit DownloadError(int code) : code_(code) {}
    int GetCode() const { return code_; }

private:
    int code_;
};

struct GatherMirrorStatus {
    std::uint32_t state = 0;
    std::uint32_t version = 0;
};

// The mirror's states the loader tells apart.
inline constexpr std::uint32_t kGatherInProgress = 2;
inline constexpr std::uint32_t kGatherFinished = 3;

// Reads "x-vnt-gather-mirror-status:" values: blanks, the state's digits,
// and after a "," the version's digits; missing numbers are 0.
GatherMirrorStatus ParseGatherMirrorStatus(std::string_view value);

// The site's gather URL as one query value (percent-encoded), so that the
// mirror reads back exactly that URL whatever it holds.
std::string EscapeGatherURL(std::string_view gatherURL);

// "/vntgathermirror?listnew=1&url=" after a gather that finished a version,
// else "/vntgathermirror?url=".
std::string MakeMirrorPrefixPath(std::uint32_t startedVersion);

// The text after the URL's last "/" (all of it without one).
std::string URLLeafName(const std::string& url);

class GatherMirrorClient {
public:
    // isStopRequested: true once the loader is stopping; the start, status
    // and trigger requests are then abandoned.
    GatherMirrorClient(std::string rootURL, std::function<bool()> isStopRequested);

    const std::string& GetRootURL() const { return rootURL_; }

    // Posts the masthead to "-start", then polls "-status" once a pause, at
    // most `attempts` times: the version when the state becomes "finished",
    // 0 when the start failed, another state came, or the polling ran out or
    // was stopped.
    std::uint32_t StartMirrorGather(const FileLocation& mastheadFile, const std::string& gatherURL, int attempts = 600,
                                    std::chrono::milliseconds pause = std::chrono::seconds(1));

    // GETs the mirror path ("-status?" or "-update?" with the gather URL).
    // False when the client failed (status untouched) or the reply was not
    // 200 (status zeroed); else true with the reply's status.
    bool ReadGatherMirrorStatus(const std::string& command, const std::string& gatherURL, GatherMirrorStatus& status);

    // True when the mirror asks for a pass at once (its reply holds "true").
    bool CheckLoaderTrigger();

    // The prefix every file-list download goes through, for this site.
    void SetMirrorPrefix(std::uint32_t startedVersion);
    // The file list of the gather URL into the target, with the directory
    // headers and a cache buster; the reply's local address becomes the base
    // of the following file downloads. DownloadError on failure.
    void DownloadFileList(const std::string& gatherURL, const FileLocation& target);
    // A file named by the list (through the local base URL when there is
    // one) into the target. DownloadError on failure.
    void DownloadFile(const std::string& url, const FileLocation& target);

    const std::string& GetLocalBaseURL() const { return localBaseURL_; }

private:
    std::string Resolve(const std::string& path) const;

    std::string rootURL_;
    std::function<bool()> isStopRequested_;
    std::string mirrorPrefix_;
    std::string localBaseURL_;
};
