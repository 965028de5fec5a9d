#include "RootServer/UrlFetch/UrlFetch.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <mutex>

#include "RootServer/DownloadTransfer/DownloadErrors.h"
#include "RootServer/DownloadTransfer/ForwardingAdapters.h"
#include "RootServer/DownloadTransfer/StopCallbackTransfers.h"
#include "RootServer/Files/TemporaryNames.h"
#include "RootServer/UrlFetch/CurlTransfer.h"
#include "RootServer/UrlFetch/UrlFetchInternal.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Log/IgnoredFailure.h"

namespace {

std::atomic<bool> monikersEnabled{false};
std::atomic<bool> fetchThroughService{false};

struct Credentials {
    std::mutex mutex;
    std::string user;
    std::string password;
    bool set = false;
    bool frozen = false;
};

Credentials& TheCredentials() {
    static Credentials credentials;
    return credentials;
}

// The credentials for a new library fetch; from now on they stay.
bool TakeCredentials(std::string& user, std::string& password) {
    Credentials& credentials = TheCredentials();
    std::lock_guard<std::mutex> lock(credentials.mutex);
    credentials.frozen = true;
    user = credentials.user;
    password = credentials.password;
    return credentials.set;
}

bool HasLibraryScheme(const std::string& url) {
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("ftp://", 0) == 0;
}

bool LibraryAcceptsUrl(const std::string& url) {
    if (!HasLibraryScheme(url) || url.size() >= 260 * 8) return false;
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    const bool accepted = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    curl_url_cleanup(parsed);
    return accepted;
}

int ClampToInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX)); }

// The code a library fetch reports for a curl result.
std::int32_t CodeOfCurlResult(CURLcode code) {
    switch (code) {
        case CURLE_OK: return 0;
        case CURLE_ABORTED_BY_CALLBACK: return FetchCodes::kAbort;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL: return FetchCodes::kInvalidUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT: return FetchCodes::kCannotConnect;
        case CURLE_OPERATION_TIMEDOUT: return FetchCodes::kConnectionTimeout;
        case CURLE_LOGIN_DENIED:
        case CURLE_REMOTE_ACCESS_DENIED: return FetchCodes::kAuthenticationRequired;
        case CURLE_REMOTE_FILE_NOT_FOUND: return FetchCodes::kObjectNotFound;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION: return FetchCodes::kSecurityProblem;
        case CURLE_OUT_OF_MEMORY: return FetchCodes::kOutOfMemory;
        default: return FetchCodes::kDownloadFailure;
    }
}

// The handler's response was not one whose body it takes.
struct StatusRefused {};

// The download engine's library transfer: the handler hears everything.
class HandlerEvents : public CurlTransferEvents {
public:
    explicit HandlerEvents(HttpHandlerBase& handler) : handler_(handler) {}
    void Head(int status, const std::string& head, std::int64_t contentLength) override {
        handler_.SetStatus(status);
        if (contentLength >= 0) handler_.SetContentLength(ClampToInt(contentLength));
        handler_.HandleResponseHeaders(head.c_str());
        handler_.HeadersDone();
        if (status != 200 && status != 206) throw StatusRefused();
    }
    void Data(const char* bytes, std::size_t length) override {
        if (!started_) {
            handler_.BeginBody();
            started_ = true;
        }
        handler_.ReceiveBody(bytes, length);
        handler_.CheckAbort();
    }
    bool ShouldStop() override {
        handler_.CheckAbort();
        return false;
    }
    bool Started() const { return started_; }

private:
    HttpHandlerBase& handler_;
    bool started_ = false;
};

// A library fetch into a file.
class FileEvents : public CurlTransferEvents {
public:
    FileEvents(FileWritingPath* file, int* progressCounter, bool listing, HeaderHandler& headers,
               const FetchProgressCallback& progress, const FetchStopCallback& stop)
        : file_(file),
          progressCounter_(progressCounter),
          listing_(listing),
          headers_(headers),
          progress_(progress),
          stop_(stop) {}
    void Head(int status, const std::string& head, std::int64_t) override {
        headers_.HandleResponseHeaders(head.c_str());
        status_ = status;
        responded_ = true;
        if (status == 200) return;
        failure_ = (status == 400 || status == 404) ? FetchCodes::kObjectNotFound
                   : status == 401                  ? FetchCodes::kAuthenticationRequired
                                                    : FetchCodes::kDownloadFailure;
        throw StatusRefused();
    }
    void Data(const char* bytes, std::size_t length) override {
        if (listing_ && received_ == 0 && length > 0 && bytes[0] == '<') {
            failure_ = FetchCodes::kFail;  // a page, not a listing
            throw StatusRefused();
        }
        if (file_) file_->WriteAt(received_, ConstData(bytes, length));
        received_ += length;
        if (progressCounter_ && *progressCounter_ >= 0) {
            *progressCounter_ += static_cast<int>(length);
            if (progress_ && !progress_(*progressCounter_)) Stop();
        }
        if (stop_ && stop_()) Stop();
    }
    bool ShouldStop() override { return stop_ && stop_(); }

    bool Responded() const { return responded_; }
    int Status() const { return status_; }
    std::int32_t Failure() const { return failure_; }

private:
    [[noreturn]] void Stop() {
        failure_ = FetchCodes::kAbort;
        throw StatusRefused();
    }

    FileWritingPath* file_;
    int* progressCounter_;
    bool listing_;
    HeaderHandler& headers_;
    const FetchProgressCallback& progress_;
    const FetchStopCallback& stop_;
    std::uint64_t received_ = 0;
    bool responded_ = false;
    int status_ = 0;
    std::int32_t failure_ = 0;
};

FetchResult& LibraryFetch(FetchResult& result, const std::string& url, const FileLocation& target, int* progressCounter,
                          bool listing, HeaderHandler& headers, const FetchProgressCallback& progress,
                          const FetchStopCallback& stop, const std::string& postFile) {
    std::string user;
    std::string password;
    const bool hasCredentials = TakeCredentials(user, password);
    result = FetchResult();
    FileWritingPath file;
    if (!target.IsEmpty()) {
        try {
            file.Create(target);
        } catch (...) {
            result.SetKind(22, target.str());
            return result;
        }
    }
    if (!LibraryAcceptsUrl(url)) {
        result.SetKind(2, url);
        return result;
    }
    CurlTransfer transfer(url);
    std::string requestHeaders;
    headers.WriteRequestHeaders(requestHeaders);
    transfer.SetRequestHeaders(requestHeaders);
    if (hasCredentials) transfer.SetCredentials(user, password);
    if (!postFile.empty()) transfer.SetPostFile(postFile);
    FileEvents events(target.IsEmpty() ? nullptr : &file, progressCounter, listing, headers, progress, stop);
    std::int32_t code = 0;
    try {
        code = CodeOfCurlResult(transfer.Run(events));
    } catch (const StatusRefused&) {
        code = events.Failure();
    } catch (...) {
        result.SetKind(23, "Unexpected exception during download.");
        return result;
    }
    if (transfer.Stopped() && code != 0) code = FetchCodes::kAbort;
    if (transfer.RedirectRefused())
        result.SetKind(23, transfer.GetErrorText());
    else if (events.Responded() && url.rfind("ftp://", 0) != 0)
        result.SetFromHttp(code, events.Status(), url);
    else
        result.SetFromCode(code, url);
    try {
        if (file.IsOpen()) file.Close();
    } catch (...) {
        if (result.IsSuccess()) result.SetKind(22, target.str());
    }
    return result;
}

// The file that receives the forwarding service's reply: beside the target,
// so that the whole body takes the target's name in one move; removed when
// it did not.
class ForwardedBody {
public:
    explicit ForwardedBody(const FileLocation& target)
        : path_(target.IsEmpty() ? FileLocation() : NewTemporaryPathNear(target)) {}
    ForwardedBody(const ForwardedBody&) = delete;
    ForwardedBody& operator=(const ForwardedBody&) = delete;
    ~ForwardedBody() {
        if (path_.IsEmpty()) return;
        try {
            DeleteFileOrDirectoryIfPresent(path_);
        } catch (const FileIOError&) {
            static LogRateLimit limit;
            LogIgnoredFailure(limit, "Could not delete the temporary file " + path_.GetSystemPath());
        }
    }
    const FileLocation& Path() const { return path_; }

private:
    FileLocation path_;
};

FetchResult& ForwardedFetch(FetchResult& result, const std::string& url, bool useLibrary, const FileLocation& target,
                            bool listing, HeaderHandler& headers, GetPostConnectionSettings& settings,
                            const FetchProgressCallback& progress, const FetchStatusCallback& status,
                            const FetchStopCallback& stop) {
    result = FetchResult();
    try {
        HeaderHandlerAdapter adapter(headers, listing, url, useLibrary ? "DoDownloadUrlMon" : "DoDownloadWSock");
        const ForwardedBody body(target);
        GetStopAdapter stopAdapter(stop);
        int httpStatus = 0;
        const int code =
            HTTPGet(ForwardingServiceURL("ForwardGetPost.exe").c_str(), settings, body.Path().GetSystemPath().c_str(),
                    &adapter, &httpStatus, 0, progress, status, stopAdapter);
        if (adapter.ReceivedError())
            result.SetKind(23, adapter.GetErrorText());
        else
            SetResultFromClientCode(result, code, httpStatus, url);
        if (result.IsSuccess() && !target.IsEmpty()) {
            // The reply ends when the connection does: only the length the
            // service announced tells a whole body from a cut one.
            std::error_code error;
            const std::uintmax_t received = std::filesystem::file_size(body.Path().GetSystemPath(), error);
            if (error || adapter.GetBodyLength() < 0 ||
                received != static_cast<std::uintmax_t>(adapter.GetBodyLength())) {
                result.SetKind(23, "The forwarding service's reply for '" + url + "' ended after " +
                                       std::to_string(error ? 0 : received) + " of " +
                                       std::to_string(adapter.GetBodyLength()) + " bytes");
            } else {
                MoveFileReplacing(body.Path(), target);
            }
        }
    } catch (const std::exception& error) {
        result.SetKind(23, error.what());
    } catch (...) {
        SetResultFromClientCode(result, -23, 0, url);
    }
    return result;
}

FetchResult& SocketFetch(FetchResult& result, const std::string& url, const FileLocation& target,
                         HeaderHandler& headers, GetPostConnectionSettings& settings,
                         const FetchProgressCallback& progress, const FetchStatusCallback& status,
                         const FetchStopCallback& stop, const std::string& postFile) {
    result = FetchResult();
    int httpStatus = 0;
    int code = -23;
    try {
        code = postFile.empty()
                   ? HTTPGetWithStopCallback(url.c_str(), target.GetSystemPath().c_str(), settings, &headers,
                                             &httpStatus, progress, status, stop)
                   : HTTPPostWithStopCallback(url.c_str(), postFile.c_str(), target.GetSystemPath().c_str(), settings,
                                              &headers, &httpStatus, progress, status, stop);
    } catch (...) {
        code = -23;
    }
    SetResultFromClientCode(result, code, httpStatus, url);
    return result;
}

}  // namespace

bool EnableUrlMonikers(bool on) {
    monikersEnabled = on && InitializeCurlLibrary();
    return monikersEnabled;
}

void SetFetchThroughService(bool on) { fetchThroughService = on; }

void SetUrlMonCredentials(const char* user, const char* password) {
    Credentials& credentials = TheCredentials();
    std::lock_guard<std::mutex> lock(credentials.mutex);
    if (credentials.frozen) return;
    const auto usable = [](const char* text) {
        return text && std::char_traits<char>::length(text) < 255 ? std::string(text) : std::string();
    };
    credentials.user = usable(user);
    credentials.password = usable(password);
    credentials.set = true;
}

bool IsMonikerUrl(const std::string& url) { return !monikersEnabled || LibraryAcceptsUrl(url); }

void RunMonikerTransfer(HttpHandlerBase& handler, TimeInterval timeout, bool& timedOut) {
    timedOut = false;
    const std::string url = handler.GetUrl().ToString();
    if (!LibraryAcceptsUrl(url)) throw Http_err_BAD_URL();
    if (!InitializeCurlLibrary()) throw Http_err_CreateURLMoniker();
    CurlTransfer transfer(url);
    if (url.rfind("ftp://", 0) != 0) {
        std::string headers;
        handler.WriteRequestHeaders(headers);
        transfer.SetRequestHeaders(headers);
    }
    transfer.SetInactivityTimeout(timeout);
    HandlerEvents events(handler);
    CURLcode code = CURLE_OK;
    try {
        code = transfer.Run(events);
    } catch (const StatusRefused&) {
        throw Http_err_UrlMonError();
    }
    if (transfer.RedirectRefused()) throw DownloadRedirectRefused(transfer.GetErrorText());
    if (transfer.TimedOut()) {
        timedOut = true;
        throw DownloadInactivityTimeout();
    }
    if (code == CURLE_OUT_OF_MEMORY) throw Http_err_MEMORY();
    if (code != CURLE_OK) throw Http_err_UrlMonError();
    if (!events.Started()) handler.BeginBody();
    handler.EndBody();
}

UrlFetcher::UrlFetcher(std::string url) : url_(std::move(url)) {
    if (fetchThroughService) {
        transport_ = Transport::Forwarded;
        forwardWithLibrary_ = monikersEnabled;
    } else if (monikersEnabled) {
        transport_ = LibraryAcceptsUrl(url_) ? Transport::Library : Transport::None;
    } else {
        transport_ = Transport::Socket;
    }
}

UrlFetcher::UrlFetcher(std::string url, Transport transport) : url_(std::move(url)), transport_(transport) {
    if (transport_ == Transport::Library && !(InitializeCurlLibrary() && LibraryAcceptsUrl(url_)))
        transport_ = Transport::None;
    forwardWithLibrary_ = monikersEnabled;
}

UrlFetcher::~UrlFetcher() = default;

FetchResult& UrlFetcher::Fetch(FetchResult& result, const FileLocation& target, int* progressCounter, bool listing,
                               HeaderHandler& headerHandler, GetPostConnectionSettings& settings,
                               const FetchProgressCallback& progress, const FetchStatusCallback& status,
                               const FetchStopCallback& stop, const std::string& postFile) {
    switch (transport_) {
        case Transport::Forwarded:
            return ForwardedFetch(result, url_, forwardWithLibrary_, target, listing, headerHandler, settings, progress,
                                  status, stop);
        case Transport::Library:
            return LibraryFetch(result, url_, target, progressCounter, listing, headerHandler, progress, stop,
                                postFile);
        case Transport::Socket:
            return SocketFetch(result, url_, target, headerHandler, settings, progress, status, stop, postFile);
        case Transport::None: break;
    }
    result = FetchResult();
    result.SetKind(2, url_);
    return result;
}

FetchResult& FetchFile(FetchResult& result, const std::string& url, const FileLocation& target, int* progressCounter,
                       HeaderHandler& headerHandler, GetPostConnectionSettings& settings,
                       const FetchProgressCallback& progress, const FetchStatusCallback& status,
                       const FetchStopCallback& stop) {
    result = FetchResult();
    FetchResult fetched;
    UrlFetcher(url).Fetch(fetched, target, progressCounter, false, headerHandler, settings, progress, status, stop);
    result = fetched;
    return result;
}

FetchResult& FetchListing(FetchResult& result, const std::string& url, const FileLocation& target,
                          HeaderHandler& headerHandler, const FetchStopCallback& stop,
                          GetPostConnectionSettings& settings) {
    int counter = -1;
    result = FetchResult();
    FetchResult fetched;
    UrlFetcher(url).Fetch(fetched, target, &counter, true, headerHandler, settings, {}, {}, stop);
    result = fetched;
    return result;
}

void SetResultFromClientCode(FetchResult& result, int code, int status, const std::string& url) {
    if (code == 0) {
        if (status == 200)
            result.SetKind(0, url);
        else
            result.SetKind(23, "'" + url + "' http failure code " + std::to_string(status));
        return;
    }
    if (code == -1 || (code <= -3 && code >= -13) || code == -21 || code == -101) {
        result.SetKind(23, "winsock error " + std::to_string(code));
    } else if (code == -100) {
        result = FetchResult::Interrupted();
    } else if (code == -20) {
        result.SetKind(2, "missing url");
    } else if (code == -2) {
        result.SetKind(2, url);
    } else {
        result.SetKind(13, "winsock error " + std::to_string(code));
    }
}
