#include "Tools/VNTGather/ForwardingPlugInsInternal.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "RootServer/DownloadTransfer/DownloadErrors.h"
#include "RootServer/DownloadTransfer/ForwardingAdapters.h"
#include "RootServer/DownloadTransfer/ForwardingCredentials.h"
#include "RootServer/HTTPGet/HandlerHttpGet.h"
#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/UrlFetch/UrlFetch.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/UniqueNames.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/HTTP/Server/HTTPClientWriter.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/HTTP/Server/RefusalLog.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Log/LogRateLimit.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/Threads/ThreadStarter.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

constexpr const char* kRequestType = "x-vnt-downloadservice-requesttype";
constexpr const char* kForwardingURL = "x-vnt-downloadservice-forwarding-url";
constexpr const char* kTimeout = "x-vnt-downloadservice-timeoutinterval";
constexpr const char* kResponseFile = "x-vnt-downloadservice-responsefile";
constexpr const char* kPostFile = "x-vnt-downloadservice-postfile";
constexpr const char* kGetDirectory = "x-vnt-downloadservice-getdirectory";
constexpr const char* kLogPrefix = "ForwardGet: ";

bool NameIs(const std::string& name, const char* wanted) {
    return EqualsIgnoringCase(ConstData(name), ConstData(wanted));
}

std::string GatherServiceSetting(const char* subsection, const char* name, const char* fallback) {
    return ConfigurationString(2, "GatherService", subsection, name, fallback).GetText();
}

// The status of the reply to a failed fetch: the upstream server's when it
// answered, else 200 with the failure in the body. Called while the failure
// is being handled.
int FailureStatus() {
    try {
        throw;
    } catch (const ForwardGetError& error) {
        return error.GetStatus();
    } catch (...) {
        return 200;
    }
}

// Called while the failure of writing a failure reply is being handled.
void LogUnansweredFailure(const char* plugIn) {
    static LogRateLimit limit;
    LogIgnoredFailure(limit, std::string("Could not send the failure reply of the plug-in ") + plugIn);
}

void FinishRequest(HTTPPlugInInterface& request) {
    try {
        request.Finish();
    } catch (const HTTPPlugInAbortException&) {
        // The client left before the reply ended; nobody waits for it.
    }
}

bool VerboseErrors() { return ConfigurationNumber(2, "GatherService", "HTTPServer", "VerboseErrors", 0) != 0; }

// The head as kept for the client: content-length lines hidden, and ended by
// exactly one empty line.
std::string KeepHead(const std::string& head) {
    std::string kept = RenameHeaderLines(head + (head.empty() || head.back() == '\n' ? "" : "\n"), "content-length",
                                         "x-vnt-downloadservice-contentlength");
    while (!kept.empty() && (kept.back() == '\r' || kept.back() == '\n')) kept.pop_back();
    return kept + "\r\n\r\n";
}

struct ForwardRequest {
    std::string requestType;
    std::string signedURL;  // as the request named it, before the host rule
    std::string url;
    std::string authorization;
    std::int64_t timeout = 0;
    std::string postFile;
    bool getDirectory = false;
    std::string headerBlock;
};

// Reads the request's headers: the plug-in's own control headers (the last
// occurrence counts), and the block of headers passed upstream.
ForwardRequest ReadForwardRequest(HTTPPlugInInterface& request, bool getPost) {
    ForwardRequest forward;
    const std::vector<std::string> names = request.GetHeaderNames();
    const std::vector<std::string> values = request.GetHeaderValues();
    std::string userAgent;
    bool hasUserAgent = false;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        const std::string& name = names[i];
        const std::string& value = values[i];
        if (NameIs(name, kRequestType)) {
            forward.requestType = value;
        } else if (NameIs(name, kForwardingURL)) {
            forward.signedURL = value;
        } else if (NameIs(name, kForwardingAuthorizationHeader)) {
            forward.authorization = value;
        } else if (!getPost && NameIs(name, kTimeout)) {
            try {
                forward.timeout = std::stoll(value);
            } catch (...) {
                forward.timeout = 0;
            }
        } else if (getPost && NameIs(name, kResponseFile)) {
            // The service writes no file a request names; the body goes back
            // in the reply.
        } else if (getPost && NameIs(name, kPostFile)) {
            forward.postFile = value;
        } else if (getPost && NameIs(name, kGetDirectory)) {
            forward.getDirectory = NameIs(value, "true");
        } else if (NameIs(name, "host")) {
            // dropped
        } else if (NameIs(name, "user-agent")) {
            userAgent = value;
            hasUserAgent = true;
        } else {
            forward.headerBlock += name + ": " + value + "\r\n";
        }
    }
    if (hasUserAgent) MakeUserAgentHeader(forward.headerBlock, userAgent);
    const char* rule = getPost ? "ForwardGetPost" : "ForwardGet";
    forward.url = ApplyReplaceHostName(forward.signedURL, GatherServiceSetting(rule, "ReplaceHostName", ""));
    return forward;
}

ForwardingRequestVerifier& Verifier() {
    static ForwardingRequestVerifier verifier;
    return verifier;
}

// Every local account reaches the service's port: only a request that the
// root server signed is served. Anything else is answered 403, logged, and
// nothing is fetched. True when the request may go on.
bool AcceptRequest(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor& log,
                   const ForwardRequest& forward, const char* plugIn) {
    std::string reason;
    try {
        Verifier().Verify(forward.authorization, plugIn, forward.requestType, forward.signedURL);
        return true;
    } catch (const ForwardingRequestRefused& refused) {
        reason = refused.GetMessage();
    } catch (const ForwardingSecretError& unusable) {
        reason = std::string("The secret the root server signs with is unusable: ") + unusable.GetMessage();
    }
    const std::string message =
        "Refused a request from " + DottedIPv4Address(request.GetClientAddress()) + ": " + reason;
    log.Log(message);
    const std::string text = "Refused: " + reason;
    const std::string reply =
        "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nx-vnt-downloadservice-error: " + text +
        "\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
    if (!writer.Write(reply.data(), reply.size())) LogUnansweredFailure(plugIn);
    return false;
}

constexpr const char* kResponsePrefix = "response";

// The file of the service's working folder that takes one upstream body, under
// a name the service makes; removed when the request ends.
class ResponseFile {
public:
    ResponseFile() { (void)CreateUniqueFile(ForwardingServiceFolder(), kResponsePrefix, path_); }
    ResponseFile(const ResponseFile&) = delete;
    ResponseFile& operator=(const ResponseFile&) = delete;
    ~ResponseFile() {
        try {
            DeleteFileOrDirectoryIfPresent(path_);
        } catch (const FileIOError&) {
            static LogRateLimit limit;
            LogIgnoredFailure(limit, "Could not delete the response file " + path_.GetSystemPath());
        }
    }
    const FileLocation& Path() const { return path_; }

private:
    FileLocation path_;
};

// The upstream head as the reply's own: the upstream's length and transfer
// coding lines give way to the length of the body that follows, which the
// root server checks, since the reply ends only with the connection.
std::string ReplyHead(const std::string& keptHead, std::uint64_t bodyLength) {
    std::string head;
    for (std::size_t start = 0; start < keptHead.size();) {
        // Lines end as the GetPost client ends them: LF, CR LF or a lone CR.
        const long end = FindLineEnd(ConstData(keptHead.data() + start, keptHead.size() - start));
        const std::size_t length = end < 0 ? keptHead.size() - start : static_cast<std::size_t>(end) + 1;
        std::string line = keptHead.substr(start, length);
        start += length;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty()) break;
        const auto named = [&line](const char* name) {
            const std::size_t size = std::char_traits<char>::length(name);
            return line.size() >= size && EqualsIgnoringCase(ConstData(line.data(), size), ConstData(name));
        };
        if (named("x-vnt-downloadservice-contentlength") || named("transfer-encoding")) continue;
        head += line + "\r\n";
    }
    return head + "x-vnt-downloadservice-contentlength: " + std::to_string(bodyLength) + "\r\n\r\n";
}

// Sends the body after the head; false when the client went away.
bool SendBody(ClientWriter& writer, const FileReadingPath& body) {
    std::vector<char> buffer(kForwardFrameLimit);
    for (std::uint64_t offset = 0;;) {
        const std::size_t count = body.ReadAt(offset, MutableData(buffer.data(), buffer.size()));
        if (count == 0) return true;
        if (!writer.Write(buffer.data(), count)) return false;
        offset += count;
    }
}

// The message of a failure caught by the caller's handler.
std::string FailureMessage(const ForwardRequest& forward, std::string& retryText, std::string& failureText) {
    try {
        throw;
    } catch (const HttpHandlerKilled&) {
        failureText = "Http interaction aborted, shutting down.";
    } catch (const HttpHandlerCANCEL&) {
        failureText = "Http interaction aborted by user.";
    } catch (const ForwardGetError& error) {
        failureText = error.GetMessage();
    } catch (...) {
        try {
            ClassifyDownloadException(retryText, failureText);
        } catch (...) {
            failureText = "Http interaction aborted.";
        }
    }
    std::string message = retryText.empty() ? "Non-retryable Error: " + failureText : "Retryable Error: " + retryText;
    if (VerboseErrors()) {
        message += "\nType: " + forward.requestType + "\nURL: " + forward.url + "\nHeaders:\n" + forward.headerBlock;
    }
    return message;
}

void ReplaceAll(std::string& text, const std::string& find, const std::string& replacement) {
    if (find.empty()) return;
    for (std::size_t at = 0; (at = text.find(find, at)) != std::string::npos; at += replacement.size())
        text.replace(at, find.size(), replacement);
}

}  // namespace

void RemoveLeftResponseFiles(const FileLocation& folder) {
    // The names CreateUniqueFile makes for the prefix: "res", eight
    // hexadecimal digits, ".tmp".
    const std::string start = std::string(kResponsePrefix).substr(0, 3);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.GetSystemPath(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != 15 || name.rfind(start, 0) != 0 || name.substr(11) != ".tmp") continue;
        try {
            DeleteFileOrDirectoryIfPresent(FileLocation(entry.path().string()));
        } catch (const FileIOError&) {
            LogIgnoredFailure("Could not delete the response file " + entry.path().string());
        }
    }
}

std::atomic<bool>& GatherServiceStopFlag() {
    static std::atomic<bool> stop{false};
    return stop;
}

std::string ApplyReplaceHostName(const std::string& url, const std::string& rule) {
    const std::size_t colon = rule.find(':');
    if (colon == std::string::npos) return url;
    const std::string from = rule.substr(0, colon);
    const std::string to = rule.substr(colon + 1);
    const URLInfo info(ConstData(url.data(), url.size()));
    if (!info.HasScheme() || !info.HasAuthority()) return url;
    const ConstData host = info.HasHost() ? info.GetHost() : ConstData();
    if (host.size() != from.size() || !EqualsIgnoringCase(host, ConstData(from))) return url;
    std::string rebuilt = info.GetScheme().ToString() + "://";
    if (info.HasUserInfo()) rebuilt += info.GetUserInfo().ToString() + "@";
    rebuilt += to;
    if (info.HasPort()) rebuilt += ":" + info.GetPortText().ToString();
    rebuilt += info.GetPath().ToString();
    if (info.HasQuery()) rebuilt += "?" + info.GetQuery().ToString();
    if (info.HasFragment()) rebuilt += "#" + info.GetFragment().ToString();
    return rebuilt;
}

void MakeUserAgentHeader(std::string& block, const std::string& requestUserAgent) {
    block +=
        "user-agent: " + GatherServiceSetting("ForwardGet", "UserAgentOverride", requestUserAgent.c_str()) + "\r\n";
}

// ---- SerializingHttpHandler ----

SerializingHttpHandler::SerializingHttpHandler(std::string url, std::string headerBlock, ClientWriter& writer,
                                               bool urlMoniker)
    : headerBlock_(std::move(headerBlock)), writer_(writer), urlMoniker_(urlMoniker) {
    url_ = std::move(url);
}

void SerializingHttpHandler::Write(const std::string& bytes) {
    if (!writer_.Write(bytes.data(), bytes.size())) throw ExceptionPL("UnableToWriteClient");
}

void SerializingHttpHandler::WriteRequestHeaders(std::string& request) { request += headerBlock_; }

void SerializingHttpHandler::HandleResponseHeaders(const char* head) {
    keptHead_ = KeepHead(head ? head : "");
    SetSendBackChannel(keptHead_.find("x-vnt-sendbackchannel:") != std::string::npos);
}

void SerializingHttpHandler::HeadersDone() {
    headersDone_ = true;
    Write(keptHead_);
    headWritten_ = true;
}

void SerializingHttpHandler::WritePlainHead() {
    Write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n");
    headWritten_ = true;
}

void SerializingHttpHandler::WriteRecord(std::uint32_t type, const char* data, std::size_t length) {
    do {
        const std::size_t part = std::min<std::size_t>(length, kForwardFrameLimit);
        std::string record;
        record.reserve(8 + part);
        for (std::uint32_t value : {type, static_cast<std::uint32_t>(part)}) {
            for (int shift = 24; shift >= 0; shift -= 8) record += static_cast<char>((value >> shift) & 0xFF);
        }
        record.append(data ? data : "", part);
        Write(record);
        data += part;
        length -= part;
    } while (length > 0);
}

void SerializingHttpHandler::BeginBody() {
    if (!headWritten_) WritePlainHead();
    WriteRecord(0, nullptr, 0);
}

void SerializingHttpHandler::ReceiveBody(const char* data, std::size_t length) { WriteRecord(1, data, length); }

void SerializingHttpHandler::EndBody() { WriteRecord(2, nullptr, 0); }

void SerializingHttpHandler::SetStatusText(const char* text) {
    if (headWritten_ && text) WriteRecord(3, text, std::char_traits<char>::length(text));
}

void SerializingHttpHandler::CheckAbort() { writer_.CheckAbort(); }

// ---- SerializingHeaderHandler ----

SerializingHeaderHandler::SerializingHeaderHandler(std::string headerBlock)
    : HeaderHandler({}, ""), headerBlock_(std::move(headerBlock)) {}

void SerializingHeaderHandler::WriteRequestHeaders(std::string& request) { request += headerBlock_; }

void SerializingHeaderHandler::HandleResponseHeaders(const char* text) {
    keptHead_ = KeepHead(text ? text : "");
    HeaderHandler::HandleResponseHeaders(keptHead_.c_str());
}

// ---- The two requests ----

void ServeForwardGet(HTTPPlugInInterface& request) {
    HTTPClientWriter writer(request);
    PlugInLogFunctor log(request, kLogPrefix);
    ForwardRequest forward;
    std::unique_ptr<SerializingHttpHandler> handler;
    try {
        forward = ReadForwardRequest(request, false);
        if (!AcceptRequest(request, writer, log, forward, "ForwardGet.exe")) return FinishRequest(request);
        const TimeInterval timeout(forward.timeout);
        if (forward.requestType == "HttpUrlMonGet") {
            handler = std::make_unique<SerializingHttpHandler>(forward.url, forward.headerBlock, writer, true);
            bool timedOut = false;
            RunMonikerTransfer(*handler, timeout, timedOut);
        } else if (forward.requestType == "HttpGet") {
            handler = std::make_unique<SerializingHttpHandler>(forward.url, forward.headerBlock, writer, false);
            GetPostConnectionSettings direct;
            HandlerHttpGet(*handler, direct, timeout);
        } else {
            throw ExceptionPL("Unsupported request type.");
        }
    } catch (...) {
        std::string retryText;
        std::string failureText;
        const std::string message = FailureMessage(forward, retryText, failureText);
        log.Log(message);
        try {
            SerializingHttpHandler reply(forward.url, "", writer, false);
            // A head already sent stays the only one: the record follows it.
            if (!handler || !handler->IsHeadWritten()) reply.WritePlainHead();
            reply.WriteRecord(retryText.empty() ? 5 : 4, message.data(), message.size());
        } catch (...) {
            LogUnansweredFailure("ForwardGet");
        }
    }
    FinishRequest(request);
}

void ServeForwardGetPost(HTTPPlugInInterface& request) {
    HTTPClientWriter writer(request);
    PlugInLogFunctor log(request, kLogPrefix);
    ForwardRequest forward;
    try {
        forward = ReadForwardRequest(request, true);
        if (!AcceptRequest(request, writer, log, forward, "ForwardGetPost.exe")) return FinishRequest(request);
        // The service reads no file a request names; the root server never
        // asks it to post one.
        if (!forward.postFile.empty()) throw ExceptionPL("Posting a file named by the request is not offered.");
        SerializingHeaderHandler headers(forward.headerBlock);
        UrlFetcher::Transport transport;
        if (forward.requestType == "DoDownloadUrlMon")
            transport = UrlFetcher::Transport::Library;
        else if (forward.requestType == "DoDownloadWSock")
            transport = UrlFetcher::Transport::Socket;
        else
            throw ExceptionPL("Unsupported request type.");
        GetPostConnectionSettings direct;
        FetchResult result;
        int* noCounter = nullptr;
        const ResponseFile response;
        UrlFetcher(forward.url, transport)
            .Fetch(result, response.Path(), noCounter, forward.getDirectory, headers, direct, {}, {},
                   [] { return GatherServiceStopFlag().load(); });
        if (!result.IsSuccess()) {
            const std::string message =
                "Transport error " + std::to_string(result.GetCode()) + ": " + result.DescribeWithDetail();
            if (result.IsStatusKnown()) throw ForwardGetError(message, result.GetStatus());
            throw ExceptionPL(message);
        }
        const FileReadingPath body(response.Path());
        const std::string head = ReplyHead(headers.GetKeptHead(), body.GetSize());
        if (writer.Write(head.data(), head.size())) SendBody(writer, body);
    } catch (...) {
        const int status = FailureStatus();
        std::string retryText;
        std::string failureText;
        std::string message = FailureMessage(forward, retryText, failureText);
        if (VerboseErrors()) message += "\nPostPath: " + forward.postFile;
        const bool expect404 = (forward.url.find("&Expect404Flag=true") != std::string::npos ||
                                forward.url.find("?Expect404Flag=true") != std::string::npos) &&
                               (message.find("http failure code 404") != std::string::npos ||
                                message.find("location does not exist.") != std::string::npos);
        if (!expect404 || VerboseErrors()) log.Log(message);
        ReplaceAll(message, "\n", "\\n");
        ReplaceAll(message, "\r", "");
        const std::string extra = "x-vnt-downloadservice-error: " + message + "\r\n";
        try {
            WriteStandardReply(writer, ConstData(message), extra.c_str(), status, false, kPlainTextContentType);
        } catch (...) {
            LogUnansweredFailure("ForwardGetPost");
        }
    }
    FinishRequest(request);
}

ForwardGetPlugIn::ForwardGetPlugIn() : HTTPPlugIn("cgi-bin\\vivazododuvo\\ForwardGet.exe") {}

void ForwardGetPlugIn::Launch(HTTPPlugInInterface& request) {
    StartDetachedThread([&request] { ServeForwardGet(request); });
}

ForwardGetPostPlugIn::ForwardGetPostPlugIn() : HTTPPlugIn("cgi-bin\\vivazododuvo\\ForwardGetPost.exe") {}

void ForwardGetPostPlugIn::Launch(HTTPPlugInInterface& request) {
    StartDetachedThread([&request] { ServeForwardGetPost(request); });
}
