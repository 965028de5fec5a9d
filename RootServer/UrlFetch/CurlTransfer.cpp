/*
 * Runs one libcurl transfer and turns the library's C callbacks into calls on a CurlTransferEvents
 * object. Run sets the options and blocks in curl_easy_perform, which calls back on the same
 * thread: OnOpenSocket and OnRequestReady judge connections, OnHeader gathers the response head,
 * OnData hands on the body and OnProgress polls for a stop or a timeout. The callbacks report only
 * "go on" or "end", so the cause of an early end is left in members (kept_, stopped_, timedOut_,
 * redirectRefusal_), which Run and its caller read afterwards. Exceptions are caught in each
 * callback that calls an event, because they must not unwind through the C library.
 */
#include "RootServer/UrlFetch/CurlTransfer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "RootServer/UrlFetch/RedirectPolicy.h"
#include "Sharewell/Base/TextCompare.h"

namespace {

// The steady clock does not jump when the system time is changed, so an adjustment can neither
// trigger nor delay the inactivity timeout.
std::int64_t NowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One deleter for three kinds of handle; the pointer type of the unique_ptr picks the overload.
struct CurlFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(FILE* file) const { std::fclose(file); }
};

// A status line ("HTTP/1.1 200 OK") gives its number; other lines 0.
int StatusOfLine(const std::string& line) {
    // libcurl leaves the CR LF on the line, so even a bare "HTTP/2 200" (10 characters) reaches
    // the 12 required here.
    if (line.size() < 12 || !EqualsIgnoringCase(ConstData(line.data(), 5), ConstData("http/"))) return 0;
    const std::size_t space = line.find(' ');
    // For "HTTP/1.1 200 OK" the space is at index 8, and atoi reads "200" from index 9 up to the
    // next space.
    return space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
}

// The scheme of a URL, lower-cased ("" when it has none).
std::string SchemeOf(const std::string& url) {
    const std::size_t colon = url.find("://");
    std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    for (char& c : scheme) c = AsciiLower(c);
    return scheme;
}

bool StartsWithIgnoringCase(const std::string& line, const char* start) {
    const std::size_t length = std::char_traits<char>::length(start);
    return line.size() >= length && EqualsIgnoringCase(ConstData(line.data(), length), ConstData(start));
}

}  // namespace

CurlTransferEvents::~CurlTransferEvents() = default;

// The static is initialized once even when several threads arrive together. A failure is
// remembered too: later calls return false without a new attempt.
bool InitializeCurlLibrary() {
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialized;
}

CurlTransfer::CurlTransfer(std::string url) : url_(std::move(url)) {}
CurlTransfer::~CurlTransfer() = default;

void CurlTransfer::SetRequestHeaders(const std::string& lines) { requestHeaders_ = lines; }

// The flag is kept apart from the strings, so an empty user or password still counts as
// credentials.
void CurlTransfer::SetCredentials(const std::string& user, const std::string& password) {
    user_ = user;
    password_ = password;
    hasCredentials_ = true;
}

void CurlTransfer::SetPostFile(const std::string& path) { postFile_ = path; }

// Restarts the inactivity clock. Run, OnHeader and OnData call it; OnProgress only reads the
// clock, so its polls do not count as activity.
void CurlTransfer::Touch() { lastActivity_ = NowMicroseconds(); }

// Keeps the first exception, the one Run raises again, and drops later ones. The false it returns
// lets a caller record the error and report failure in one statement.
bool CurlTransfer::Keep(std::exception_ptr error) {
    if (!kept_) kept_ = std::move(error);
    return false;
}

// Reached from every chunk in OnData and once more from Run, which covers a response without a
// body. The flag is set before the event is called, so Head is reported at most once even if it
// throws.
bool CurlTransfer::DeliverHead() {
    if (headDelivered_) return true;
    headDelivered_ = true;
    if (status_ == 0 && handle_) {
        // No HTTP status line: an FTP transfer, whose answer counts as a
        // whole file when the server accepted it.
        long code = 0;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
        // A final 226 becomes 200 and a 550 stays 550. The range starts at 100 because data can
        // already arrive after a preliminary 150.
        status_ = (code >= 100 && code < 400) ? 200 : static_cast<int>(code);
        // For FTP libcurl passes the server's reply lines to the header callback; they are no
        // response head, so the event gets an empty one.
        head_.clear();
        if (contentLength_ < 0) {
            curl_off_t length = -1;
            if (curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
                contentLength_ = length;
        }
    }
    std::string lower = head_;
    for (char& c : lower) c = AsciiLower(c);
    try {
        events_->Head(status_, lower, contentLength_);
    } catch (...) {
        return Keep(std::current_exception());
    }
    return true;
}

// libcurl calls this once for each complete header line, which is not zero-terminated. Any return
// value other than the line's length ends the transfer.
std::size_t CurlTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    CurlTransfer& transfer = *static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    const std::string line(data, length);
    transfer.Touch();
    if (const int status = StatusOfLine(line)) {
        // A new response begins (after a redirect or an interim answer).
        transfer.head_.clear();
        // Must be set before the Location line of the same response arrives, since CheckRedirect
        // judges that line by this status. After a 302 and then a 200, only the 200 and its head
        // remain.
        transfer.status_ = status;
        transfer.contentLength_ = -1;
    }
    transfer.head_ += line;
    if (!transfer.CheckRedirect(line)) return 0;
    // The name with its colon has 15 characters; strtoll skips the blank after it, so
    // "Content-Length: 42" gives 42.
    if (line.size() > 15 && EqualsIgnoringCase(ConstData(line.data(), 15), ConstData("content-length:")))
        transfer.contentLength_ = std::strtoll(line.c_str() + 15, nullptr, 10);
    return length;
}

// A short count makes libcurl fail with a write error, whether an event threw or asked to stop.
// The members set here tell the two apart.
std::size_t CurlTransfer::OnData(char* data, std::size_t size, std::size_t count, void* self) {
    CurlTransfer& transfer = *static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    transfer.Touch();
    if (!transfer.DeliverHead()) return 0;
    try {
        transfer.events_->Data(data, length);
        if (transfer.events_->ShouldStop()) {
            transfer.stopped_ = true;
            return 0;
        }
    } catch (...) {
        transfer.Keep(std::current_exception());
        return 0;
    }
    return length;
}

// libcurl calls this during idle waits as well, which is what lets a stalled transfer be stopped
// or timed out. A non-zero result aborts it.
int CurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    CurlTransfer& transfer = *static_cast<CurlTransfer*>(self);
    try {
        if (transfer.events_->ShouldStop()) {
            transfer.stopped_ = true;
            return 1;
        }
    } catch (...) {
        transfer.Keep(std::current_exception());
        return 1;
    }
    if (transfer.timeout_.GetMicroseconds() > 0 &&
        NowMicroseconds() - transfer.lastActivity_ > transfer.timeout_.GetMicroseconds()) {
        transfer.timedOut_ = true;
        return 1;
    }
    return 0;
}

// Called for each header line, but only a Location in a redirecting response is judged. Returning
// true for a redirect also marks the transfer as redirected, which switches on the peer checks.
bool CurlTransfer::CheckRedirect(const std::string& line) {
    // libcurl follows the Location of any 3xx answer but 304.
    if (status_ < 300 || status_ > 399 || status_ == 304 || !StartsWithIgnoringCase(line, "location:")) return true;
    std::string location = line.substr(9);
    while (!location.empty() && (location.front() == ' ' || location.front() == '\t')) location.erase(0, 1);
    while (!location.empty() && (location.back() == '\r' || location.back() == '\n' || location.back() == ' '))
        location.pop_back();
    if (location.empty()) return true;
    // The target as libcurl takes it: relative to the URL of this answer.
    char* current = nullptr;
    // The string belongs to the handle and must not be freed. On a second hop it is the URL of the
    // first hop, not url_.
    curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &current);
    std::string target = location;
    if (CURLU* resolved = curl_url()) {
        char* absolute = nullptr;
        if (curl_url_set(resolved, CURLUPART_URL, current ? current : url_.c_str(), 0) == CURLUE_OK &&
            curl_url_set(resolved, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
            curl_url_get(resolved, CURLUPART_URL, &absolute, 0) == CURLUE_OK) {
            target = absolute;
            curl_free(absolute);
        }
        curl_url_cleanup(resolved);
    }
    // The comparison is with the first URL, not the previous hop, so a chain of redirects cannot
    // move step by step to another scheme.
    const std::string reason = RefuseRedirect(url_, target);
    if (!reason.empty()) {
        redirectRefusal_ = "The redirect from " + url_ + " to " + target + " was not followed: " + reason;
        return false;
    }
    // Set while the header is still being handled, before the library connects for the next
    // request, so that connection is already subject to RefusePeer.
    redirected_ = true;
    return true;
}

std::string CurlTransfer::RefusePeer(const std::string& address, int port) const {
    if (!redirected_ || (address == originalPeer_ && port == originalPort_)) return {};
    sockaddr_storage peer{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&peer);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&peer);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1)
        peer.ss_family = AF_INET;
    else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1)
        peer.ss_family = AF_INET6;
    // Text that is neither IPv4 nor IPv6, such as an empty string, leaves the family unspecified;
    // IsPublicAddress is false for that, so the peer is refused.
    if (IsPublicAddress(reinterpret_cast<const sockaddr*>(&peer))) return {};
    return "its connection goes to " + address + ", not a public address of another machine";
}

// libcurl asks for a socket for each address it tries, before connecting. The ports are in network
// byte order and are converted to match originalPort_.
curl_socket_t CurlTransfer::OnOpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
    CurlTransfer& transfer = *static_cast<CurlTransfer*>(self);
    const sockaddr* peer = &address->addr;
    int port = 0;
    if (peer->sa_family == AF_INET) port = ntohs(reinterpret_cast<const sockaddr_in*>(peer)->sin_port);
    if (peer->sa_family == AF_INET6) port = ntohs(reinterpret_cast<const sockaddr_in6*>(peer)->sin6_port);
    const std::string reason = transfer.RefusePeer(AddressText(peer), port);
    if (!reason.empty()) {
        // Refused before it connects. The library may still reach the host
        // at another of its addresses; the reason stands if none serves.
        transfer.peerRefusal_ = "A redirect from " + transfer.url_ + " was not followed: " + reason;
        return CURL_SOCKET_BAD;
    }
    // SOCK_CLOEXEC keeps the descriptor from being inherited by programs the process starts. A
    // failed call returns -1, which libcurl reads as CURL_SOCKET_BAD.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Runs once a connection stands and before its request is sent. The first request records the peer
// that RefusePeer later exempts; a repeat to the original server, as for authentication, passes
// without changing it.
int CurlTransfer::OnRequestReady(void* self, char* peer, char*, int peerPort, int) {
    CurlTransfer& transfer = *static_cast<CurlTransfer*>(self);
    if (!transfer.redirected_ && transfer.originalPeer_.empty()) {
        transfer.originalPeer_ = peer ? peer : "";
        transfer.originalPort_ = peerPort;
        return CURL_PREREQFUNC_OK;
    }
    // A kept connection is reused without a new socket: its peer is checked
    // here, before the request goes out.
    const std::string reason = transfer.RefusePeer(peer ? peer : "", peerPort);
    if (reason.empty()) return CURL_PREREQFUNC_OK;
    // Goes straight into redirectRefusal_, not peerRefusal_, because the abort ends the transfer
    // and no other address is tried.
    transfer.redirectRefusal_ = "A redirect from " + transfer.url_ + " was not followed: " + reason;
    return CURL_PREREQFUNC_ABORT;
}

// The head, status and redirect members are not set back here, so one object carries one transfer.
CURLcode CurlTransfer::Run(CurlTransferEvents& events) {
    if (!InitializeCurlLibrary()) return CURLE_FAILED_INIT;
    events_ = &events;
    // One handle per thread, its options set afresh for each transfer: it
    // keeps its connections (and its wake-up sockets) for the next one, so a
    // job fetching many files from one server connects once, not per file.
    thread_local std::unique_ptr<CURL, CurlFree> kept;
    if (!kept) kept.reset(curl_easy_init());
    if (!kept) return CURLE_FAILED_INIT;
    CURL* handle = kept.get();
    // Nothing of this transfer (its error buffer, headers, callbacks) stays
    // set on the kept handle, however it ends; its connections do.
    struct ResetOptions {
        CURL* handle;
        ~ResetOptions() { curl_easy_reset(handle); }
    } const resetOptions{handle};
    handle_ = handle;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals for timeouts, which would not suit a process with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    // A redirect keeps the original's scheme (RedirectPolicy.h); the
    // headers and connections are checked as it goes.
    const std::string scheme = SchemeOf(url_);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR,
                     scheme == "https" || scheme == "ftp" ? scheme.c_str() : "http");
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &CurlTransfer::OnOpenSocket);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &CurlTransfer::OnRequestReady);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnData);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    // Progress callbacks are off by default; without this line OnProgress would not run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 256L * 1024L);
    if (timeout_.GetMicroseconds() > 0)
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_.GetMilliseconds()));

    std::unique_ptr<curl_slist, CurlFree> headers;
    std::size_t start = 0;
    while (start < requestHeaders_.size()) {
        std::size_t end = requestHeaders_.find("\r\n", start);
        if (end == std::string::npos) end = requestHeaders_.size();
        if (end > start) {
            // The result is the head of the grown list, the same node as before unless the list
            // was empty. The old pointer is therefore released, not freed, before the reset; on
            // failure it still owns the list.
            curl_slist* grown = curl_slist_append(headers.get(), requestHeaders_.substr(start, end - start).c_str());
            if (!grown) return CURLE_OUT_OF_MEMORY;
            (void)headers.release();
            headers.reset(grown);
        }
        // For "A: 1\r\nB: 2\r\n" the starts are 0, 6 and 12, where the loop ends. A last line
        // without CR LF is taken as well, and empty lines are skipped.
        start = end + 2;
    }
    if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (hasCredentials_) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user_.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password_.c_str());
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    std::unique_ptr<FILE, CurlFree> post;
    if (!postFile_.empty()) {
        post.reset(std::fopen(postFile_.c_str(), "rb"));
        if (!post) return CURLE_READ_ERROR;
        std::fseek(post.get(), 0, SEEK_END);
        const long size = std::ftell(post.get());
        std::fseek(post.get(), 0, SEEK_SET);
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // No read callback is set, so libcurl reads the body from this FILE with fread. The file
        // must stay open until curl_easy_perform returns.
        curl_easy_setopt(handle, CURLOPT_READDATA, post.get());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    }
    // Without a start time lastActivity_ would be 0, and the first poll could take the clock's
    // whole value for idle time.
    Touch();
    CURLcode code = curl_easy_perform(handle);
    // DeliverHead may query the handle, so it has to run before handle_ is cleared and the options
    // are reset.
    if (code == CURLE_OK) {
        DeliverHead();
    }
    // A refused address matters only if the transfer failed; when another address of the host
    // served, RedirectRefused stays false.
    if (code != CURLE_OK && redirectRefusal_.empty()) redirectRefusal_ = peerRefusal_;
    errorText_ = !redirectRefusal_.empty() ? redirectRefusal_ : errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    handle_ = nullptr;
    // The library has returned by now, so the exception passes through C++ frames only, and the
    // local objects reset the handle and free the rest.
    if (kept_) std::rethrow_exception(kept_);
    return code;
}
