#include "RootServer/UrlFetch/CurlTransfer.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "Sharewell/Base/TextCompare.h"

namespace {

std::int64_t NowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct CurlFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(FILE* file) const { std::fclose(file); }
};

// A status line ("HTTP/1.1 200 OK") gives its number; other lines 0.
int StatusOfLine(const std::string& line) {
    if (line.size() < 12 || !EqualsIgnoringCase(ConstData(line.data(), 5), ConstData("http/"))) return 0;
    const std::size_t space = line.find(' ');
    return space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
}

}  // namespace

CurlTransferEvents::~CurlTransferEvents() = default;

bool InitializeCurlLibrary() {
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialized;
}

CurlTransfer::CurlTransfer(std::string url) : url_(std::move(url)) {}
CurlTransfer::~CurlTransfer() = default;

void CurlTransfer::SetRequestHeaders(const std::string& lines) { requestHeaders_ = lines; }

void CurlTransfer::SetCredentials(const std::string& user, const std::string& password) {
    user_ = user;
    password_ = password;
    hasCredentials_ = true;
}

void CurlTransfer::SetPostFile(const std::string& path) { postFile_ = path; }

void CurlTransfer::Touch() { lastActivity_ = NowMicroseconds(); }

bool CurlTransfer::Keep(std::exception_ptr error) {
    if (!kept_) kept_ = std::move(error);
    return false;
}

bool CurlTransfer::DeliverHead() {
    if (headDelivered_) return true;
    headDelivered_ = true;
    if (status_ == 0 && handle_) {
        // No HTTP status line: an FTP transfer, whose answer counts as a
        // whole file when the server accepted it.
        long code = 0;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
        status_ = (code >= 100 && code < 400) ? 200 : static_cast<int>(code);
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

std::size_t CurlTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    CurlTransfer& transfer = *static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    const std::string line(data, length);
    transfer.Touch();
    if (const int status = StatusOfLine(line)) {
        // A new response begins (after a redirect or an interim answer).
        transfer.head_.clear();
        transfer.status_ = status;
        transfer.contentLength_ = -1;
    }
    transfer.head_ += line;
    if (line.size() > 15 && EqualsIgnoringCase(ConstData(line.data(), 15), ConstData("content-length:")))
        transfer.contentLength_ = std::strtoll(line.c_str() + 15, nullptr, 10);
    return length;
}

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
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnData);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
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
            curl_slist* grown = curl_slist_append(headers.get(), requestHeaders_.substr(start, end - start).c_str());
            if (!grown) return CURLE_OUT_OF_MEMORY;
            (void)headers.release();
            headers.reset(grown);
        }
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
        curl_easy_setopt(handle, CURLOPT_READDATA, post.get());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    }
    Touch();
    CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK) {
        DeliverHead();
    }
    errorText_ = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    handle_ = nullptr;
    if (kept_) std::rethrow_exception(kept_);
    return code;
}
