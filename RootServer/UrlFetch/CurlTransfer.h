#pragma once
// One transfer through libcurl (HTTP, HTTPS, FTP; the proxies of the
// environment), reported as events: the final response head, the body in
// chunks, and frequent polls that may stop it. An exception thrown by an
// event ends the transfer and is raised again by Run once the library has
// let go of everything. Redirects are followed (up to 10) only where
// RedirectPolicy.h lets them go; another ends the transfer unfollowed.

#include <curl/curl.h>

#include <cstdint>
#include <exception>
#include <string>

#include "Sharewell/Time/Instant.h"

class CurlTransferEvents {
public:
    virtual ~CurlTransferEvents();
    // The final response's status, its head lower-cased, and its content
    // length (-1 when it gives none). Before the first Data, or at the end
    // for an empty body.
    virtual void Head(int status, const std::string& head, std::int64_t contentLength) = 0;
    virtual void Data(const char* bytes, std::size_t length) = 0;
    // Polled between network steps and after every chunk; true stops.
    virtual bool ShouldStop() = 0;
};

class CurlTransfer {
public:
    explicit CurlTransfer(std::string url);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Complete header lines, each ended by CR LF, sent as they are.
    void SetRequestHeaders(const std::string& lines);
    void SetCredentials(const std::string& user, const std::string& password);
    // POSTs the file's bytes instead of a GET.
    void SetPostFile(const std::string& path);
    // No callback for this long ends the transfer (0: never).
    void SetInactivityTimeout(TimeInterval timeout) { timeout_ = timeout; }

    // Runs the transfer on the calling thread; the library's result code.
    // An exception of an event is raised here instead.
    CURLcode Run(CurlTransferEvents& events);

    bool TimedOut() const { return timedOut_; }
    bool Stopped() const { return stopped_; }
    bool HeadDelivered() const { return headDelivered_; }
    // A redirect was not followed; the error text says where it led and why.
    bool RedirectRefused() const { return !redirectRefusal_.empty(); }
    // The status of the final response; 0 when none arrived.
    int GetStatus() const { return status_; }
    const std::string& GetErrorText() const { return errorText_; }

private:
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static curl_socket_t OnOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int OnRequestReady(void* self, char* peer, char* local, int peerPort, int localPort);
    // False (the transfer then ends) when a Location line leads where
    // redirects may not go.
    bool CheckRedirect(const std::string& line);
    // The reason a connection to the peer may not carry a redirected
    // request; empty when it may.
    std::string RefusePeer(const std::string& address, int port) const;
    bool DeliverHead();
    bool Keep(std::exception_ptr error);
    void Touch();

    std::string url_;
    std::string requestHeaders_;
    std::string user_;
    std::string password_;
    bool hasCredentials_ = false;
    std::string postFile_;
    TimeInterval timeout_;
    CurlTransferEvents* events_ = nullptr;
    CURL* handle_ = nullptr;
    std::string head_;
    int status_ = 0;
    std::int64_t contentLength_ = -1;
    bool headDelivered_ = false;
    bool timedOut_ = false;
    bool stopped_ = false;
    std::exception_ptr kept_;
    std::int64_t lastActivity_ = 0;
    std::string errorText_;
    // The peer the original request went to, and whether a redirect is
    // being followed: from then on every connection is checked.
    std::string originalPeer_;
    int originalPort_ = 0;
    bool redirected_ = false;
    std::string redirectRefusal_;
    std::string peerRefusal_;  // an address refused; the reason if no other served
};

// The library's set-up, once per process; false when it failed.
bool InitializeCurlLibrary();
