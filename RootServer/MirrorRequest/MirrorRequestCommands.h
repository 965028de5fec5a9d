#pragma once
// The commands of the download-mirror plug-in
// (cgi-bin\vivazododuvo\VNTMirrorRequest.exe), named by the last segment of
// the request path, letter case ignored:
//
//   "" or "VNTMirrorRequest.exe", "-report"   the HTML status page
//   "-request" (POST, ?id=)                   store the body as Inbox\dl_<id>
//   "-retry" (GET, ?id=)                      queue a failed action again
//   "-state" (GET, ?id=)                      one action's state as text
//   "-textreport", "-compressedtextreport"    the XML status report
//   "-version"                                the plug-in's version
//
// Replies carry HTTP status 200; the outcome is the first number of the
// x-vnt-download-mirror-status header. -request, -state and the reports are
// taken only from this machine (127.0.0.1) and the hosts of
// _VNTGather_Download_RequestAllowList: a request makes the server fetch
// and serve what it names, and the state and the reports list every URL of
// the actions, credentials written into a URL included. Others get code 13.

#include <cstdint>
#include <string>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Exceptions.h"

class GenericFunctor;

// A command's refusal: its message and its status code.
class MirrorDownloadError : public ExceptionPL {
public:
    MirrorDownloadError(const std::string& message, int code) : ExceptionPL(message), code_(code) {}
    int GetCode() const { return code_; }

private:
    int code_;
};

struct MirrorCommandRequest {
    ClientWriter& writer;
    std::string url;
    std::string method;
    std::int64_t contentLength = 0;
    // IPv4, first octet high.
    std::uint32_t clientAddress = 0;
    const GenericFunctor* log = nullptr;
};

// Finds the command and runs it; a MirrorDownloadError becomes its reply
// (and a log line); other exceptions pass on to the plug-in.
void MirrorRequestDispatch(const MirrorCommandRequest& request);

// The configuration-message reply: HTTP 200 headers with "STATUS: <status>"
// and "x-vnt-download-mirror-status: <code>,0", the message in a small page.
void WriteMirrorRequestReply(const std::string& message, int httpStatus, ClientWriter& writer, int code);

// Whether a peer may queue download requests and read the state and the
// reports: 127.0.0.1, or an address of a host of the allow list.
bool IsMirrorCallerAllowed(std::uint32_t clientAddress);

// The refusal's status code.
inline constexpr int kMirrorRequestRefused = 13;
