#include "RootServer/MirrorRequest/MirrorRequestCommands.h"

#include <algorithm>
#include <arpa/inet.h>
#include <vector>

#include "RootServer/CGI/CGIQuery.h"
#include "RootServer/CGI/CGIReplies.h"
#include "RootServer/ClientRegister/PeerAccess.h"
#include "RootServer/DownloadEngine/ServiceLoopWake.h"
#include "RootServer/Files/TemporaryNames.h"
#include "RootServer/MirrorRequest/DownloadMirrorSettings.h"
#include "RootServer/MirrorRequest/DownloadStore.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/MirrorRequest/MirrorRequestCommandsInternal.h"
#include "RootServer/MirrorRequest/MirrorStatusReport.h"
#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/RelaySettings/RelaySettings.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextUtilities.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/HTTPDate.h"
#include "Sharewell/Time/TimeText.h"

namespace {

constexpr const char* kReplyHeadTail =
    "STATUS: 200\r\nMIME-Version: 1.0\r\nContent-Type: %s\r\nCache-Control: no-cache\r\nCache-Control: private\r\n"
    "Expires: 0\r\nPragma: no-cache\r\n\r\n";

std::string Escape(const std::string& text) { return EscapeHTML(ConstData(text)).str(); }

std::string PathOf(const std::string& url) { return url.substr(0, url.find('?')); }

// The decoded segments of the request path.
std::vector<std::string> PathSegments(const std::string& url) {
    std::vector<std::string> segments;
    const std::string path = PathOf(url);
    std::size_t start = path.empty() || path[0] != '/' ? 0 : 1;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        segments.push_back(URLDecodeRangeToStringPL(ConstData(segment)).str());
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return segments;
}

std::string TextHead(const char* contentType, const std::string& extra = std::string()) {
    char date[64];
    std::string head = "HTTP/1.1 200 OK\r\n";
    if (FormatHTTPDate(MutableData(date, sizeof date), true)) head += std::string("Date: ") + date + "\r\n";
    head += extra;
    char tail[512];
    std::snprintf(tail, sizeof tail, kReplyHeadTail, contentType);
    return head + tail;
}

void Send(ClientWriter& writer, const std::string& text) { writer.Write(text.data(), text.size()); }

void RequireMethod(const std::string& method, const char* wanted) {
    if (!EqualsIgnoringCase(ConstData(method), ConstData(wanted)))
        throw MirrorDownloadError("Incorrect submit method.", 11);
}

std::string ClientAddressText(std::uint32_t address) {
    in_addr value{htonl(address)};
    char text[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &value, text, sizeof text);
    return text;
}

// The state and the reports list the actions' URLs.
void RequireMirrorCaller(const MirrorCommandRequest& request, const char* command) {
    if (!IsMirrorCallerAllowed(request.clientAddress))
        throw MirrorDownloadError(std::string("VNTMirrorRequest does not answer ") + command + " requests from " +
                                      ClientAddressText(request.clientAddress) + ".",
                                  kMirrorRequestRefused);
}

void HandleMirrorRequest(const MirrorCommandRequest& request) {
    RequireMethod(request.method, "post");
    if (!IsMirrorCallerAllowed(request.clientAddress))
        throw MirrorDownloadError(
            "VNTMirrorRequest does not take download requests from " + ClientAddressText(request.clientAddress) + ".",
            kMirrorRequestRefused);
    if (request.contentLength == 0) throw MirrorDownloadError("Missing content length or empty request.", 12);
    const std::uint32_t id = GetActionIdParameter(request.url);
    EnsureMirrorFolders(GetInboxLocation(), GetDownloadContentLocation());
    const FileLocation target(GetDownloadRequestPath(GetInboxLocation(), id));
    // Written beside the target and renamed over it, so the gather service
    // never reads half a request.
    const FileLocation temporary = NewTemporaryPathNear(target);
    try {
        FileWriter file(temporary);
        std::int64_t left = request.contentLength < 0 ? 0 : request.contentLength;
        std::vector<char> buffer(16384);
        bool first = true;
        while (left > 0) {
            std::size_t got = 0;
            const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, 16384));
            const bool read = request.writer.Read(buffer.data(), want, got);
            if (first && !read) throw MirrorDownloadError("Error reading request data.", 6);
            if (first && got == 0) throw MirrorDownloadError("Empty request data.", 7);
            first = false;
            if (!read || got == 0) break;  // a short body is stored as it came
            file.Write(ConstData(buffer.data(), got));
            left -= static_cast<std::int64_t>(got);
        }
        file.Flush();
        file.Close();
        MoveFileReplacing(temporary, target);
        WakeServiceLoop();
    } catch (...) {
        try {
            DeleteFileOrDirectoryIfPresent(temporary);
        } catch (const FileIOError&) {
            GatherLogCurrentException("Unable to delete the unfinished file " + temporary.GetSystemPath());
        }
        throw;
    }
    WriteMirrorRequestReply("VNTMirrorRequest request success", 200, request.writer, 3);
}

void HandleMirrorRetry(const MirrorCommandRequest& request) {
    RequireMethod(request.method, "get");
    const std::uint32_t id = GetActionIdParameter(request.url);
    const std::string store = GetDownloadContentLocation();
    const std::string inbox = GetInboxLocation();
    if (GetActionDownloadState(id, store, inbox) != 4) {
        WriteMirrorRequestReply("That download has not failed.", 200, request.writer, 1);
        return;
    }
    const FileLocation queued(GetDownloadRequestPath(inbox, id));
    FileItem existing;
    if (!existing.Find(queued)) {
        const FileLocation stored =
            FileLocation::FileLocationJoin(ActionDirectory(store, id), ("dl_" + std::to_string(id)).c_str());
        const FileLocation temporary = NewTemporaryPathNear(queued);
        CopyFileReplacing(stored, temporary);
        try {
            MoveFileNew(temporary, queued);
            WakeServiceLoop();
        } catch (...) {
            DeleteFileOrDirectoryIfPresent(temporary);
        }
    }
    WriteMirrorRequestReply("Request retry started.", 200, request.writer, 1);
}

void HandleMirrorState(const MirrorCommandRequest& request) {
    RequireMethod(request.method, "get");
    RequireMirrorCaller(request, "-state");
    const std::uint32_t id = GetActionIdParameter(request.url);
    const std::string store = GetDownloadContentLocation();
    const std::string inbox = GetInboxLocation();
    const int code = GetActionDownloadState(id, store, inbox);
    std::string text = TextHead("text/plain", "x-vnt-download-mirror-status: " + std::to_string(code) + ",0\r\n");
    switch (code) {
        case 2: text += "Success\r\n"; break;
        case 3: text += "Pending\r\n"; break;
        case 4: text += "Failed\r\n"; break;
        case 15: text += "Unknown ID\r\n"; break;
        default: text += "Error\r\n"; break;
    }
    if (code == 2 || code == 3) {
        const ActionDownloadStatus status = BuildActionDownloadStatus(id, store, inbox);
        for (std::size_t k = 0; k < status.downloads.size(); ++k) {
            const DownloadItemStatus& item = status.downloads[k];
            text += "url " + std::to_string(k + 1) + " " + std::to_string(item.bytesDownloaded) + " bytes of " +
                    std::to_string(item.totalBytes) + ": " + item.url + "\r\n";
        }
    } else if (code == 4) {
        text += "Error log follows\r\n" + BuildActionDownloadStatus(id, store, inbox).errorText;
    }
    Send(request.writer, text);
}

void WriteActionStatusHtml(const std::string& basePath, const ActionDownloadStatus& status, std::string& html) {
    html += "<P>Action: " + std::to_string(status.actionID);
    if (status.state == kDownloadFailed) {
        html += " <A HREF=\"";
        if (basePath.empty() || basePath[0] != '/') html += "/";
        html += Escape(basePath) + "/-retry?id=" + std::to_string(status.actionID) + "\">Retry Mirror Request</A>";
    }
    if (status.state == kDownloadInProgress) {
        html += status.active ? " downloading" : " waiting for retry";
        if (status.date != Instant()) html += " " + Escape(FormatInstant(status.date, GetLocalUTCOffset()));
    }
    for (std::size_t k = 0; k < status.downloads.size(); ++k) {
        const DownloadItemStatus& item = status.downloads[k];
        html += "<br>url " + std::to_string(k + 1);
        if (item.totalBytes != 0)
            html += " " + std::to_string(item.bytesDownloaded) + " bytes of " + std::to_string(item.totalBytes);
        html += ": " + Escape(item.url);
    }
    if (status.state == kDownloadFailed && !status.errorText.empty())
        html += "<br>Error Status: " + Escape(status.errorText);
}

void WriteStatusReportPage(const MirrorCommandRequest& request) {
    RequireMirrorCaller(request, "-report");
    std::vector<ActionDownloadStatus> statuses =
        ListActionDownloadStatuses(GetDownloadContentLocation(), GetInboxLocation());
    std::sort(statuses.begin(), statuses.end(),
              [](const ActionDownloadStatus& a, const ActionDownloadStatus& b) { return a.actionID < b.actionID; });
    std::string html = TextHead("text/html");
    html +=
        "<HTML><HEAD>\r\n<TITLE>Download Status Report</TITLE>\r\n</HEAD><BODY>\r\n<P><BIG><DIV ALIGN=CENTER>Download "
        "Status Report</DIV></BIG>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n.indented\r\n   {\r\n   padding-left: "
        "20pt;\r\n   padding-right: 20pt;\r\n   }\r\n-->\r\n</STYLE>\r\n";
    const std::vector<std::string> segments = PathSegments(request.url);
    std::string basePath;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const bool last = i + 1 == segments.size();
        if (last && !EqualsIgnoringCase(ConstData(segments[i]), ConstData("vntmirrorrequest.exe"))) break;
        if (!segments[i].empty() || !last) basePath += "/" + segments[i];
    }
    const auto section = [&](const char* heading, const std::function<bool(const ActionDownloadStatus&)>& pick) {
        html += std::string("<P><b>") + heading + ":</b><DIV CLASS=\"indented\">\r\n";
        for (const ActionDownloadStatus& status : statuses) {
            if (pick(status)) WriteActionStatusHtml(basePath, status, html);
        }
        html += "</DIV></P>\r\n";
    };
    section("Failed", [](const ActionDownloadStatus& s) { return s.state == kDownloadFailed; });
    section("Ready", [](const ActionDownloadStatus& s) { return s.state == kDownloadReady; });
    html += "<P><b>In process:</b><DIV CLASS=\"indented\">\r\n";
    for (bool active : {true, false}) {
        for (const ActionDownloadStatus& status : statuses) {
            if (status.state == kDownloadInProgress && status.active == active)
                WriteActionStatusHtml(basePath, status, html);
        }
    }
    html += "</DIV></P>\r\n";
    section("Pending", [](const ActionDownloadStatus& s) { return s.state == kDownloadPending; });
    html += "</BODY></HTML>";
    Send(request.writer, html);
}

using Handler = void (*)(const MirrorCommandRequest&);

struct Command {
    const char* name;
    Handler handler;
};

// Sorted by name, ASCII case ignored; the default entry has no name.
const Command kCommands[] = {
    {"", &WriteStatusReportPage},
    {"-compressedtextreport",
     [](const MirrorCommandRequest& r) {
         RequireMirrorCaller(r, "-compressedtextreport");
         DownloadStatusReportCache::The().WriteCachedStatusReport(r.writer, true);
     }},
    {"-report", &WriteStatusReportPage},
    {"-request", &HandleMirrorRequest},
    {"-retry", &HandleMirrorRetry},
    {"-state", &HandleMirrorState},
    {"-textreport",
     [](const MirrorCommandRequest& r) {
         RequireMirrorCaller(r, "-textreport");
         DownloadStatusReportCache::The().WriteCachedStatusReport(r.writer, false);
     }},
    {"-version",
     [](const MirrorCommandRequest& r) {
         WriteMirrorRequestReply("VNTMirrorRequest version 7.0.9.110", 200, r.writer, 1);
     }},
    {"vntmirrorrequest.exe", &WriteStatusReportPage},
};

void HandleInvalidMirrorCommand(const MirrorCommandRequest& request) {
    WriteMirrorRequestReply("invalid command", 200, request.writer, 9);
}

Handler FindCommand(const std::string& name) {
    const auto found =
        std::lower_bound(std::begin(kCommands), std::end(kCommands), name, [](const Command& c, const std::string& n) {
            return CompareIgnoringCase(ConstData(c.name), ConstData(n)) < 0;
        });
    if (found != std::end(kCommands) && EqualsIgnoringCase(ConstData(found->name), ConstData(name)))
        return found->handler;
    return &HandleInvalidMirrorCommand;
}

}  // namespace

void WriteMirrorRequestReply(const std::string& message, int httpStatus, ClientWriter& writer, int code) {
    const std::string headers = "STATUS: " + std::to_string(httpStatus) +
                                "\r\nx-vnt-download-mirror-status: " + std::to_string(code) + ",0\r\n";
    const std::string body = "<HTML><HEAD>\r\n<TITLE>Configuration message</TITLE>\r\n</HEAD><BODY>\r\n<P>\r\n" +
                             Escape(message) + "\r\n</BODY></HTML>\r\n";
    WriteHtmlResponseWithHeaders(writer, ConstData(body), headers.c_str(), httpStatus);
}

std::uint32_t GetActionIdParameter(const std::string& url) {
    const std::size_t question = url.find('?');
    if (question == std::string::npos) throw MirrorDownloadError("Missing required parameter(s).", 14);
    const std::string query = url.substr(question + 1);
    CGIParameterList parameters = ParseQueryParameters(ConstData(query));
    std::string last;
    bool found = false;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        if (EqualsIgnoringCase(ConstData(it->first.str()), ConstData("id"))) {
            last = it->second.str();
            found = true;
        }
    }
    if (!found || last.empty()) throw MirrorDownloadError("Missing action id.", 14);
    std::uint64_t id = 0;
    for (char c : last) {
        if (c < '0' || c > '9') break;
        id = id * 10 + static_cast<std::uint64_t>(c - '0');
        if (id > 0xFFFFFFFFu) {
            id = 0;
            break;
        }
    }
    if (id == 0) throw MirrorDownloadError("Invalid action id.", 14);
    return static_cast<std::uint32_t>(id);
}

bool IsMirrorCallerAllowed(std::uint32_t clientAddress) {
    // This machine is 127.0.0.1, as for the other commands kept to it.
    if (clientAddress == 0x7F000001u) return true;
    std::string list = DownloadMirrorSettings::RequestAllowList();
    std::replace_if(
        list.begin(), list.end(), [](char c) { return c == ',' || c == ';' || c == '\t'; }, ' ');
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find(' ', start), list.size());
        const std::string host = list.substr(start, end - start);
        if (!host.empty()) {
            for (std::uint32_t address : ResolveIPv4Addresses(host)) {
                if (address == clientAddress) return true;
            }
        }
        start = end + 1;
    }
    return false;
}

void MirrorRequestDispatch(const MirrorCommandRequest& request) {
    const std::vector<std::string> segments = PathSegments(request.url);
    const std::string command = AsciiLowerCased(segments.empty() ? std::string() : segments.back());
    try {
        FindCommand(command)(request);
    } catch (const MirrorDownloadError& error) {
        WriteMirrorRequestReply(error.GetMessage(), 200, request.writer, error.GetCode());
        if (request.log)
            request.log->LogRefusal("download error " + std::to_string(error.GetCode()), error.GetMessage());
    }
}
