#pragma once
// Fetching files and site listings from HTTP, HTTPS and FTP servers through
// the library transport (libcurl: its protocols, the proxies of the
// environment), through the program's own socket client, or by handing the
// fetch to the local forwarding service; and the library transfer of the
// download engine, driven by a download handler.
//
// The gather service switches the transports and sets the credentials at
// its start; FetchFile, FetchListing and the download job thread use them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "RootServer/DownloadTransfer/FetchResult.h"
#include "RootServer/HTTPGet/HttpHandlerBase.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/Instant.h"
#include "Windows/GetPost/GetPost.h"

// Requests the library transport for new fetches (true) or the socket client
// (false); the outcome: true when requested and the library is ready.
bool EnableUrlMonikers(bool on);
// The credentials offered to servers that ask (either may be null); ignored
// once the first library fetch was built, then kept for the process's life.
void SetUrlMonCredentials(const char* user, const char* password);

// The library transfer of the handler's URL into the handler. Throws
// Http_err_BAD_URL for a URL that fails the check, DownloadInactivityTimeout
// (timedOut set) when nothing arrived for the time-out (0: never),
// Http_err_UrlMonError for a failed transfer, or the handler's own exception.
void RunMonikerTransfer(HttpHandlerBase& handler, TimeInterval timeout, bool& timedOut);

using FetchProgressCallback = std::function<bool(int)>;
using FetchStatusCallback = std::function<bool(const char*)>;
using FetchStopCallback = std::function<bool()>;

// One fetch: built for a URL, used once. The transport is chosen when it is
// built: forwarded when fetch-through-service is set; else the library
// transport when it is enabled (none when the URL fails its check); else the
// socket client.
class UrlFetcher {
public:
    explicit UrlFetcher(std::string url);
    enum class Transport { None, Forwarded, Library, Socket };
    // With the transport chosen by the caller (Library falls back to None for
    // a URL that fails the library's check).
    UrlFetcher(std::string url, Transport transport);
    ~UrlFetcher();
    UrlFetcher(const UrlFetcher&) = delete;
    UrlFetcher& operator=(const UrlFetcher&) = delete;

    // Fetches into the target (nothing written for an empty target; a listing
    // whose body starts with "<" fails). A post file, when given, is posted.
    // Never throws for transport failures: they end in the result.
    FetchResult& Fetch(FetchResult& result, const FileLocation& target, int* progressCounter, bool listing,
                       HeaderHandler& headerHandler, GetPostConnectionSettings& settings,
                       const FetchProgressCallback& progress, const FetchStatusCallback& status,
                       const FetchStopCallback& stop, const std::string& postFile = std::string());

    Transport GetTransport() const { return transport_; }

private:
    std::string url_;
    Transport transport_ = Transport::None;
    bool forwardWithLibrary_ = false;
};

// The result of a GetPost client code and HTTP status, as the socket and
// forwarded transports report it.
void SetResultFromClientCode(FetchResult& result, int code, int status, const std::string& url);
