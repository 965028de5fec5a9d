#pragma once
// The two plug-ins of the gather forwarding service, through which the root
// server has a fetch carried out by this process:
//
//   ForwardGet.exe      fetches the URL named by the request's
//                       x-vnt-downloadservice-forwarding-url header with the
//                       download engine's library transfer ("HttpUrlMonGet")
//                       or socket client ("HttpGet"), and streams the
//                       upstream head back, then the body as typed records
//                       (8-byte header: type and payload length, big-endian;
//                       0 begins, 1 data, 2 ends, 3 status text, 4 retryable
//                       error, 5 failure);
//   ForwardGetPost.exe  fetches (or posts a file to) the URL into the
//                       response file the request names and answers with the
//                       upstream head only; a failure becomes the
//                       x-vnt-downloadservice-error header and a text body.
//
// Both rewrite the URL's host by their ReplaceHostName rule, send the
// UserAgentOverride as user agent, drop "Host" and pass every other header
// that is not theirs upstream. Both serve only requests the root server
// signed (RootServer/DownloadTransfer/ForwardingCredentials.h). ForwardGetPost
// fetches into a file of the service's working folder under a name it makes
// and sends that file after the head; it reads and writes no file a request
// names.

#include <atomic>
#include <cstdint>
#include <string>

#include "RootServer/DownloadTransfer/HttpHandler.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/HTTP/Server/HTTPPlugIn.h"
#include "Windows/GetPost/HeaderHandler.h"

class ClientWriter;
class HTTPPlugInInterface;

// The service's stop flag: set once by the stop callback, read by the
// ForwardGetPost transfers.
std::atomic<bool>& GatherServiceStopFlag();

// The download handler that writes what the engine reports to the client.
class SerializingHttpHandler : public HttpHandler {
public:
    SerializingHttpHandler(std::string url, std::string headerBlock, ClientWriter& writer, bool urlMoniker);

    void WriteRequestHeaders(std::string& request) override;
    void HandleResponseHeaders(const char* head) override;
    void SetContentLength(int length) override { contentLength_ = length; }
    void HeadersDone() override;
    void BeginBody() override;
    void ReceiveBody(const char* data, std::size_t length) override;
    void EndBody() override;
    void SetStatusText(const char* text) override;
    void CheckAbort() override;

    bool IsHeadWritten() const { return headWritten_; }
    // Writes one record (payloads above 65,536 bytes as several type-1 records).
    void WriteRecord(std::uint32_t type, const char* data, std::size_t length);
    // The head of a reply whose upstream head never came.
    void WritePlainHead();

private:
    void Write(const std::string& bytes);

    std::string headerBlock_;
    ClientWriter& writer_;
    bool urlMoniker_;
    std::string keptHead_;
    bool headWritten_ = false;
};

// The GetPost header handler that passes the caller's headers upstream and
// keeps the upstream head with its content-length hidden.
class SerializingHeaderHandler : public HeaderHandler {
public:
    explicit SerializingHeaderHandler(std::string headerBlock);
    void WriteRequestHeaders(std::string& request) override;
    void HandleResponseHeaders(const char* text) override;
    const std::string& GetKeptHead() const { return keptHead_; }

private:
    std::string headerBlock_;
    std::string keptHead_;
};

// A failed transfer with the upstream HTTP status.
class ForwardGetError : public ExceptionPL {
public:
    ForwardGetError(const std::string& message, std::int32_t status) : ExceptionPL(message), status_(status) {}
    std::int32_t GetStatus() const { return status_; }

private:
    std::int32_t status_;
};

// Removes the response files a stopped service left in its working folder.
void RemoveLeftResponseFiles(const FileLocation& folder);

void ServeForwardGet(HTTPPlugInInterface& request);
void ServeForwardGetPost(HTTPPlugInInterface& request);

class ForwardGetPlugIn : public HTTPPlugIn {
public:
    ForwardGetPlugIn();
    void Launch(HTTPPlugInInterface& request) override;
};

class ForwardGetPostPlugIn : public HTTPPlugIn {
public:
    ForwardGetPostPlugIn();
    void Launch(HTTPPlugInInterface& request) override;
};
