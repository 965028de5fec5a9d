/*
 * Talks to the root server's gather mirror over HTTP, in the order a site's gather needs.
 * StartMirrorGather posts the masthead and polls until a version is finished; that version picks
 * the prefix SetMirrorPrefix stores, and DownloadFileList builds its URL on the prefix. The list's
 * reply may name a local address, which is kept in localBaseURL_ and redirects the DownloadFile
 * calls that follow. One client therefore serves one site at a time, since both values belong to
 * the site last set up.
 */
#include "SiteLoader/Mirror/GatherMirrorClient.h"

#include <thread>

#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Pipeline/URLCodec.h"
#include "Sharewell/URL/URLResolution.h"
#include "Windows/GetPost/DirectoryRequest.h"
#include "Windows/GetPost/GetPost.h"

namespace {

// Each line brings its own line end, since the block is handed over as ready header text.
constexpr char kMirrorHeaders[] =
    "User-Agent: Vantrel Viravoziri Client\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n";
constexpr char kStatusHeader[] = "x-vnt-gather-mirror-status:";
constexpr char kLocalAddressHeader[] = "x-vnt-http-local-addr:";
constexpr char kUserAgentWord[] = "Vantrel";
constexpr int kCaptureSize = 256;

// A GET into the target with the header lines, keeping one reply header;
// DownloadError unless a 200 reply arrived.
std::string Download(const std::string& url, const FileLocation& target, const std::string& headers,
                     const char* captureName) {
    GetPostConnectionSettings direct;
    // Zeroed so that a reply without the wanted header, or a call that names none, returns an
    // empty string.
    char captured[kCaptureSize] = {};
    int status = 0;
    const std::string path = target.GetSystemPath();
    const int code = HTTPGetWithHeaders(url.c_str(), path.c_str(), captureName, captured, kCaptureSize, &status,
                                        headers.c_str(), direct);
    if (code != 0) throw DownloadError(1);
    if (status != 200) throw DownloadError(status);
    return captured;
}

}  // namespace

// " 3,57" gives state 3 and version 57. Reading stops at the first character that does not fit, so
// "x,5" gives 0 and 0.
GatherMirrorStatus ParseGatherMirrorStatus(std::string_view value) {
    GatherMirrorStatus status;
    std::size_t at = 0;
    while (at < value.size() && value[at] == ' ') ++at;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        // Unsigned arithmetic wraps past 32 bits: "4294967296" reads as 0.
        status.state = status.state * 10 + static_cast<std::uint32_t>(value[at] - '0');
    }
    // The comma must follow the state's digits directly; "3 ,57" leaves the version at 0.
    if (at < value.size() && value[at] == ',') {
        for (++at; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
            status.version = status.version * 10 + static_cast<std::uint32_t>(value[at] - '0');
        }
    }
    return status;
}

std::string EscapeGatherURL(std::string_view gatherURL) {
    return URLEncodeToString(ConstData(gatherURL), GetURLUnreservedCharacters());
}

// Both forms end in "url=", so the escaped gather URL has to be appended directly after them.
std::string MakeMirrorPrefixPath(std::uint32_t startedVersion) {
    return startedVersion != 0 ? "/vntgathermirror?listnew=1&url=" : "/vntgathermirror?url=";
}

std::string URLLeafName(const std::string& url) {
    const std::size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

GatherMirrorClient::GatherMirrorClient(std::string rootURL, std::function<bool()> isStopRequested)
    : rootURL_(std::move(rootURL)), isStopRequested_(std::move(isStopRequested)) {}

std::string GatherMirrorClient::Resolve(const std::string& path) const {
    return ResolveURL(ConstData(path), ConstData(rootURL_));
}

std::uint32_t GatherMirrorClient::StartMirrorGather(const FileLocation& mastheadFile, const std::string& gatherURL,
                                                    int attempts, std::chrono::milliseconds pause) {
    GetPostConnectionSettings direct;
    int status = 0;
    const std::string url = Resolve("/vntgathermirrornew/-start?" + EscapeGatherURL(gatherURL));
    const std::string masthead = mastheadFile.GetSystemPath();
    const int code = HTTPPostWithHeaders(url.c_str(), masthead.c_str(), nullptr, nullptr, nullptr, 0, &status,
                                         kMirrorHeaders, direct, isStopRequested_);
    // A refused or failed start returns before any polling.
    if (code != 0 || status != 200) return 0;
    // With the defaults this is 600 polls a second apart, so at least ten minutes for a gather
    // that stays in progress. A stop is seen before each pause, not during it.
    for (int attempt = 0; attempt < attempts && !isStopRequested_(); ++attempt) {
        std::this_thread::sleep_for(pause);
        GatherMirrorStatus reply;
        // A poll that fails uses up an attempt but does not end the wait, so one 500 reply between
        // two good ones does no harm.
        if (!ReadGatherMirrorStatus("-status", gatherURL, reply)) continue;
        if (reply.state == kGatherInProgress) continue;
        // A finished state without a version also gives 0, which the caller can't tell from a
        // failed gather.
        return reply.state == kGatherFinished ? reply.version : 0;
    }
    return 0;
}

bool GatherMirrorClient::ReadGatherMirrorStatus(const std::string& command, const std::string& gatherURL,
                                                GatherMirrorStatus& status) {
    GetPostConnectionSettings direct;
    char captured[kCaptureSize] = {};
    int httpStatus = 0;
    const std::string url = Resolve("/vntgathermirrornew/" + command + "?" + EscapeGatherURL(gatherURL));
    const int code = HTTPGetWithHeaders(url.c_str(), nullptr, kStatusHeader, captured, kCaptureSize, &httpStatus,
                                        kMirrorHeaders, direct, isStopRequested_);
    if (code != 0) return false;
    // Placed between the two failure returns on purpose: a client failure leaves the caller's
    // status as it was, while any reply that arrived replaces it.
    status = GatherMirrorStatus();
    if (httpStatus != 200) return false;
    // A 200 reply without the header parses as state 0 and still returns true. StartMirrorGather
    // then ends its polling, as 0 is not the state of a gather in progress.
    status = ParseGatherMirrorStatus(captured);
    return true;
}

bool GatherMirrorClient::CheckLoaderTrigger() {
    GetPostConnectionSettings direct;
    TemporaryFile reply;
    int status = 0;
    const std::string url = Resolve("/vntgathermirrornew/-triggersiteloader?check");
    const std::string path = reply.GetLocation().GetSystemPath();
    const int code =
        HTTPGetWithHeaders(url.c_str(), path.c_str(), nullptr, nullptr, 0, &status, nullptr, direct, isStopRequested_);
    if (code != 0 || status != 200) return false;
    const std::string body = ReadFileToString(reply.GetLocation());
    // A plain search for the word, so "untrue" counts as well.
    return body.size() >= 4 && body.find("true") != std::string::npos;
}

// Has to be called before DownloadFileList, which puts the stored prefix in front of the gather
// URL.
void GatherMirrorClient::SetMirrorPrefix(std::uint32_t startedVersion) {
    mirrorPrefix_ = Resolve(MakeMirrorPrefixPath(startedVersion));
}

void GatherMirrorClient::DownloadFileList(const std::string& gatherURL, const FileLocation& target) {
    DirectoryHeaderHandler handler(kUserAgentWord, "12/34/56", 0, true, 0);
    std::string headers;
    handler.WriteRequestHeaders(headers);
    // The cache buster is a parameter of its own. That works because the escaped gather URL holds
    // no "&" that could end its value early.
    const std::string url = mirrorPrefix_ + EscapeGatherURL(gatherURL) + "&" + MakeCacheBusterQuery();
    const std::string localAddress = Download(url, target, headers, kLocalAddressHeader);
    // Reached only after a successful download, so a failed list leaves the earlier base in place.
    // Without the header the base becomes empty.
    localBaseURL_ = ResolveReplyURL(localAddress, url);
}

void GatherMirrorClient::DownloadFile(const std::string& url, const FileLocation& target) {
    HeaderHandler handler({}, kUserAgentWord);
    std::string headers;
    handler.WriteRequestHeaders(headers);
    Download(localBaseURL_.empty() ? url : localBaseURL_ + URLLeafName(url), target, headers, nullptr);
}
