/*
 * Sends single HTTP requests to the root server in two manners. The gather requests swallow every
 * exception and look at neither the result nor the status, so a caller cannot tell whether they
 * arrived. The mirror requests share one posting method, which turns a failed post, a status other
 * than 200 and, for a download, an unacceptable answer header into exceptions. All of them get
 * their address through Resolve.
 */
#include "AdminTool/PropagationClient/RootServerRequest.h"

#include <cctype>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLResolution.h"
#include "Windows/GetPost/GetPost.h"

namespace {

constexpr char kGatherHeaders[] =
    "User-Agent: Vantrel Viravoziri Client\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n";

// Leading blanks skipped, digits up to the first other character.
std::uint32_t LeadingNumber(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    std::uint64_t value = 0;
    // The bound ends the loop once the value passes 32 bits, so the 64-bit product cannot overflow
    // however long the digits run; the result is then capped. "3,0" gives 3 and an empty text
    // gives 0.
    for (; std::isdigit(static_cast<unsigned char>(*text)) && value <= 0xFFFFFFFFu; ++text) {
        value = value * 10 + static_cast<std::uint64_t>(*text - '0');
    }
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

}  // namespace

// The references passed in begin with a slash and so replace the path and query of serverURL_: of
// a server URL ending in "/some/path?x=1", only the scheme, host and port remain.
std::string RootServerRequest::Resolve(const std::string& reference) const {
    return ResolveURL(ConstData(reference), ConstData(serverURL_));
}

void RootServerRequest::TriggerSiteLoader() {
    try {
        const std::string url = Resolve("/VNTGatherMirrorNew/-triggersiteloader?trigger");
        GetPostConnectionSettings settings;
        GetStopFunctor never;
        int status = 0;
        HTTPGetCapturingHeader(url.c_str(), nullptr, nullptr, nullptr, 0, &status, kGatherHeaders, timeoutSeconds_,
                               never, settings);
    } catch (...) {
        // Gather requests are hints; the loader also runs on its own.
    }
}

void RootServerRequest::StartGather(const FileLocation& mastheadFile, const std::string& gatherURL) {
    try {
        // The gather URL is added after resolving and without escaping, so its own "?" and "="
        // stay as they are.
        const std::string url = Resolve("/VNTGatherMirrorNew/-start?") + gatherURL;
        GetPostConnectionSettings settings;
        GetStopFunctor never;
        int status = 0;
        HTTPPostCapturingHeader(url.c_str(), mastheadFile.GetSystemPath().c_str(), nullptr, nullptr, nullptr, 0,
                                &status, kGatherHeaders, timeoutSeconds_, never, settings);
    } catch (...) {
        // As above.
    }
}

void RootServerRequest::PostMirrorRequest(const std::string& body, std::uint32_t actionID, bool readStatus) {
    URLBuilder path;
    path.AppendPath(ConstData("/VNTMirrorRequest/-Request"));
    path.AddQueryParameter(ConstData("id"), ConstData(std::to_string(actionID)));
    const std::string url = Resolve(path.TakeText());
    const TemporaryFile request;
    WriteBytesToFile(ConstData(body), request.GetLocation());
    GetPostConnectionSettings settings;
    GetStopFunctor never;
    // Zeroed so that a reply without the header leaves an empty text, which reads as 0 and is
    // refused below.
    char captured[1024] = {};
    int status = 0;
    const int result =
        HTTPPostDefaultHeaders(url.c_str(), request.GetLocation().GetSystemPath().c_str(), nullptr,
                               readStatus ? "x-vnt-download-mirror-status:" : nullptr, readStatus ? captured : nullptr,
                               readStatus ? sizeof captured : 0, &status, timeoutSeconds_, never, settings);
    if (result != 0) {
        throw ExceptionPL("Download Mirror Request failed: unable to initiate POST operation (" +
                          std::to_string(result) + ")");
    }
    if (status != 200) {
        throw ExceptionPL("Download Mirror Request failed: server returned HTTP status code " + std::to_string(status) +
                          ".");
    }
    // A cancellation ends here: it must be answered with status 200, but no mirror status is asked
    // of it.
    if (!readStatus) return;
    const std::uint32_t answer = LeadingNumber(captured);
    if (answer < 1 || answer > 3) {
        throw ExceptionPL("Download Mirror Request failed: server returned status code " + std::to_string(answer) +
                          ".");
    }
}

void RootServerRequest::CancelMirror(std::uint32_t actionID) {
    PostMirrorRequest("-\r\n" + std::to_string(actionID) + "\r\n", actionID, false);
}

std::string MirrorRequestBody(const std::vector<ActionDownloadItem>& downloads, std::uint32_t actionID) {
    std::string body = "+\r\n" + std::to_string(actionID) + "\r\n";
    for (const ActionDownloadItem& item : downloads) {
        body +=
            item.url + "\r\n" + item.hashAlgorithm + ":" + (item.hashValue.empty() ? "null" : item.hashValue) + "\r\n";
    }
    return body;
}

void RootServerRequest::RequestMirror(const std::vector<ActionDownloadItem>& downloads, std::uint32_t actionID) {
    // An empty list would otherwise post a body holding just "+" and the action's number.
    if (downloads.empty()) return;
    PostMirrorRequest(MirrorRequestBody(downloads, actionID), actionID, true);
}
