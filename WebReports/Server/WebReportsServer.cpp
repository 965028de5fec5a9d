/*
 * Carries a request from its address to the page code. The connection class rewrites certain paths
 * into plug-in addresses, the protocol owns the connections in a pool, and the server binds that
 * protocol to a port. The plug-in's Launch queues each request on a worker pool, where
 * HandleWebReportsPlugInRequest gathers the request's parts, calls the page code and turns
 * exceptions into error replies. Configure comes before Initialize, and the port is read only
 * after the connection manager has been initialized.
 */
#include "WebReports/Server/WebReportsServer.h"

#include <cstdlib>
#include <memory>

#include "Database/Interface/ODBCErrors.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/HTTP/Server/HTTPClientWriter.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/HTTP/Server/HTTPServerConfiguration.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/Pipeline/URLCodec.h"
#include "Sharewell/Threads/WorkerPool.h"
#include "Sharewell/URL/URLInfo.h"
#include "WebReports/Data/Context/WebReportsGlobalState.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/PDFMaker/PDFConversion.h"
#include "WebReports/Web/Html/ForeignHtml.h"
#include "WebReports/Web/Router/Dispatch.h"

// ---- WebReportsConnection ----

WebReportsConnection::WebReportsConnection(const HTTPConnectionSettings& settings, StatusUpdater& status, void* context)
    : HTTPConnection(settings, status, context) {
    AddAlias("WebReports", "cgi-bin/vntreports/VNTReports.exe");
    AddAlias("/", "cgi-bin/vntreports/VNTReports.exe");
}

namespace {

// Whether the (decoded) path lies in the folder of a site's files.
bool IsPatchelFilesPath(std::string_view path) {
    const std::string_view prefix = kPatchelFilesSegment;
    // The two extra characters are the slashes on either side of the segment, and the size test
    // keeps both index reads in range. For "PatchelFiles", 12 letters, the path needs at least 14
    // characters with a slash at index 13: "/PatchelFiles/" matches, while "/PatchelFiles" and
    // "/PatchelFilesX/a" do not.
    if (path.size() < prefix.size() + 2 || path[0] != '/' || path[prefix.size() + 1] != '/') return false;
    return EqualsIgnoringCase(ConstData(path.substr(1, prefix.size())), ConstData(prefix));
}

// The page of a site's file: the address's path after its first segment,
// as the address carries it (each segment still escaped), in one
// parameter; the address's own query is no file's.
std::string PatchelFilePageURL(std::string_view url) {
    // The query is cut off first, so a "://" inside it cannot be mistaken for the address's
    // scheme.
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    if (const std::size_t scheme = path.find("://"); scheme != std::string_view::npos)
        path = path.substr(std::min(path.size(), path.find('/', scheme + 3)));
    // Searching from index 1 skips the leading slash and finds the one that ends the first
    // segment. If there is none, the parameter is left empty.
    const std::size_t rest = path.find('/', 1);
    // The rest is escaped a second time, "a%20b" going out as "a%2520b", so that decoding the
    // query once gives back the segments with their own escapes intact.
    return "/cgi-bin/vntreports/VNTReports.exe?page=PatchelFile&PatchelFilePath=" +
           URLEncodeToString(ConstData(rest == std::string_view::npos ? std::string_view() : path.substr(rest + 1)),
                             GetURLUnreservedCharacters());
}

}  // namespace

// The decoded path decides the route, but the page address is built from the raw url, which still
// has its escapes. Both rewrites apply to a first dispatch only, so passing false with the
// rewritten address keeps it from being rewritten again.
void WebReportsConnection::Dispatch(const StringPL& path, const StringPL& url, bool firstDispatch) {
    if (firstDispatch && path.str() == "/" && DispatchAlias(path, url)) return;
    if (firstDispatch && IsPatchelFilesPath(path.view())) {
        HTTPConnection::Dispatch(StringPL("/cgi-bin/vntreports/VNTReports.exe"),
                                 StringPL(PatchelFilePageURL(url.view())), false);
        return;
    }
    HTTPConnection::Dispatch(path, url, firstDispatch);
}

// ---- WebReportsProtocol ----

WebReportsProtocol::WebReportsProtocol(StatusUpdater& status, void* context)
    : HTTPProtocol(status, context, kWebReportsConnectionLimit), pool_(kWebReportsConnectionLimit) {}

// The connections are destroyed here, while the HTTPProtocol base they were created under still
// exists.
WebReportsProtocol::~WebReportsProtocol() { pool_.DestroyAll(); }

std::size_t WebReportsProtocol::GetConnectionCount() { return pool_.GetCount(); }

HTTPConnection* WebReportsProtocol::GetConnection(std::size_t index) { return pool_.Get(index); }

HTTPConnection* WebReportsProtocol::CreateConnection() {
    // Each connection is given the protocol's settings as they stand when it is created.
    return pool_.Create(GetSettings(), GetStatusUpdater(), GetContext());
}

void WebReportsProtocol::DestroyConnections() { pool_.DestroyAll(); }

// ---- WebReportsServer ----

WebReportsServer::WebReportsServer(StatusUpdater& status, void* context)
    : HTTPServer(status, context), protocol_(status, context) {}

WebReportsServer::~WebReportsServer() = default;

// The settings go into the same protocol_ that Initialize later hands to the connection manager,
// so they have to be applied before it.
void WebReportsServer::Configure(const HTTPServerConfiguration& configuration) {
    ApplyConfiguration(configuration, protocol_);
}

void WebReportsServer::Initialize() {
    status_.LogMessage("WebReportsServer: Initialize");
    // The manager has to know the protocol before it is initialized. A socket failure leaves this
    // method as an exception, which the service reports as a failed start.
    connectionManager_.AddProtocol(protocol_);
    connectionManager_.Initialize();
    status_.LogMessage("WebReportsServer: Listening on port " + std::to_string(protocol_.GetPort()));
    // The PDF maker fetches its pages from this process, on the port it
    // really listens on.
    SetPDFMakerServerPort(protocol_.GetPort());
    status_.LogMessage("WebReportsServer: Initialize Complete");
}

// ---- The plug-in ----

void WebReportsPlugIn::Launch(HTTPPlugInInterface& request) {
    // Never destroyed: a request still running at exit keeps its thread,
    // as a detached thread would.
    static WorkerPool* const requestThreads = new WorkerPool(kWebReportsConnectionLimit);
    // The request is captured by reference and Launch returns before it is handled, so the request
    // object must live until the worker has called Finish on it.
    requestThreads->Submit([&request] { HandleWebReportsPlugInRequest(request); });
}

namespace {

std::string HeaderText(HTTPPlugInInterface& request, const char* name) {
    // An absent header comes back as null, which std::string must not be built from; callers see
    // it as empty text.
    const char* value = request.GetHeader(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

// Runs on a worker thread, where no caller waits for a result, so each failure has to end in a
// reply or a log entry here.
void HandleWebReportsPlugInRequest(HTTPPlugInInterface& request) {
    HTTPClientWriter writer(request);
    try {
        const std::string url(request.GetURL().view());
        // Only the first question mark separates the query: "/x?page=A?b" gives "page=A?b".
        const std::size_t question = url.find('?');
        const std::string query = question == std::string::npos ? std::string() : url.substr(question + 1);
        const std::string host = HeaderText(request, "Host");
        const std::string contentType = HeaderText(request, "Content-type");
        const std::string cookie = HeaderText(request, "Cookie");
        // The page that sent the request, for the login's check that it is
        // one of this server's own.
        std::string formSource = HeaderText(request, "Origin");
        // Referer is consulted only when Origin is absent or empty.
        if (formSource.empty()) formSource = HeaderText(request, "Referer");
        // Signed, and a negative length is passed on as 0 below; cast directly, -1 would become
        // 18446744073709551615 bytes.
        const std::int64_t length = request.GetContentLength();
        WebReportsODBCDatabase& reportingDatabase = WebReportsODBCDatabase::Instance();
        WebReportsGlobalState& global = WebReportsGlobalState::Instance(reportingDatabase);
        HandleWebReportsRequest(writer, global, reportingDatabase, request.GetMethod(), query, cookie,
                                request.GetClientAddress(), contentType,
                                length < 0 ? 0 : static_cast<std::uint64_t>(length), host, formSource);
    } catch (const ODBCException& error) {
        // Shared by all request threads, but separate from the limits of the other failures, so
        // repeated database errors do not use up their allowance.
        static LogRateLimit databaseFailures;
        LogIgnoredFailure(databaseFailures, "A request failed on the reporting database");
        try {
            const std::string text = std::string(error.GetMessage()) +
                                     "\n\nCheck the LocalVNTReportingServer system DSN and restart the Web Reports "
                                     "server service.";
            // Sending can itself fail, for instance when the client has gone. The inner try keeps
            // that exception from leaving the handler and skipping Finish.
            WritePlainTextResponse(writer, ConstData(text), 500);
        } catch (...) {
            static LogRateLimit limit;
            LogIgnoredFailure(limit, "Could not send the reply to a failed database request");
        }
    } catch (...) {
        // The reply says no more than this; the log says what it was.
        static LogRateLimit unhandled;
        LogIgnoredFailure(unhandled, "A request failed with an unhandled exception");
        try {
            WritePlainTextResponse(writer, ConstData("Unhandled Exception"), 500);
        } catch (...) {
            static LogRateLimit limit;
            LogIgnoredFailure(limit, "Could not send the reply to a failed request");
        }
    }
    // Both handlers fall through to this call, so a failed request is finished just like an
    // answered one.
    request.Finish();
}
