#pragma once
// The channel of one plug-in request between the plug-in's thread and the
// connection, which the connection manager's thread serves.
//
// The plug-in reads the request (headers, method, URL, body) and writes the
// whole response, status line included; Finish ends it. Output goes into a
// bounded buffer that the manager's thread sends on; body bytes arrive in
// another. Once the connection has gone (the client left, the server
// closes), every call except IsAborted raises HTTPPlugInAbortException.
//
// The object is shared: the connection lets go of it when it closes, the
// plug-in when it calls Finish, so a plug-in thread that outlives its
// connection still finds a valid (aborted) channel. Finish must be the
// plug-in's last call on it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Base/Stringy.h"
#include "Sharewell/HTTP/Server/BodySpool.h"
#include "Sharewell/HTTP/Server/HTTPRequest.h"

class PlugInSlots;
class StatusUpdater;

// What the connection hears from the channel: output to send, room for more
// body, the end of the request. Called from the plug-in's thread.
class PlugInChannelListener {
public:
    virtual ~PlugInChannelListener();
    virtual void PlugInChannelChanged() = 0;
};

// Owned through std::shared_ptr (the connection makes it so), which lets a
// plug-in keep a weak reference that never outlives it.
class HTTPPlugInInterface : public std::enable_shared_from_this<HTTPPlugInInterface> {
public:
    // Output the plug-in may have waiting before Write takes less than asked.
    static constexpr std::size_t kOutputCapacity = 256 * 1024;
    // Body bytes held for the plug-in before the connection stops reading.
    static constexpr std::size_t kBodyCapacity = 256 * 1024;

    // Time-outs in microseconds; 0 or below: none.
    HTTPPlugInInterface(const HTTPRequest& request, const std::string& url, std::uint32_t clientAddress,
                        StatusUpdater& status, std::int64_t readTimeout, std::int64_t writeTimeout);
    HTTPPlugInInterface(const HTTPPlugInInterface&) = delete;
    HTTPPlugInInterface& operator=(const HTTPPlugInInterface&) = delete;
    ~HTTPPlugInInterface();

    // ---- The plug-in's side ----

    // The first header of the name (ASCII case ignored), or null.
    const char* GetHeader(const char* name);
    // Names and values of all headers, two lists of equal length in request order.
    std::vector<std::string> GetHeaderNames();
    std::vector<std::string> GetHeaderValues();
    // "GET", "POST", "HEAD", "PUT", "OPTIONS", "TRACE", "DELETE", "CONNECT" or "UNKNOWN".
    const char* GetMethod();
    // The Content-Length; 0 when absent.
    std::int64_t GetContentLength();
    // The client's IPv4 address, most significant byte first (127.0.0.1 is 2130706433).
    std::uint32_t GetClientAddress();
    // The request URL (after alias rewriting).
    const Stringy& GetURL();
    StatusUpdater& GetStatusUpdater();
    // How long Read waits for body bytes, in microseconds; 0 or below: no limit.
    void SetReadTimeout(std::int64_t microseconds);
    // The connections the server had open when the request was launched,
    // its own included (0: not known). One tells a plug-in that nobody else
    // waits for the connection manager's thread while Launch runs.
    std::size_t GetOpenConnectionCount() const { return openConnections_; }
    // The event loops serving the server's connections side by side (at
    // least 1): Launch runs on one of them, and holds up only that loop's
    // other connections.
    std::size_t GetEventLoopCount() const { return eventLoops_; }

    // Queues response bytes; takes what fits into the output buffer (all of
    // it when called on the connection manager's thread) and gives the count.
    std::size_t Write(ConstData data);
    std::size_t Write(const void* data, std::size_t length) {
        return Write(ConstData(static_cast<const char*>(data), length));
    }
    // Reads request-body bytes, waiting up to the read time-out for the first.
    // True with 0 bytes at the end of the body; false when the time-out
    // passed, the body cannot arrive (the client closed early) or the
    // plug-in ended it (EndBody).
    bool Read(MutableData target, std::size_t& bytesRead);
    // The plug-in takes no more of the body: every Read from now on gives
    // false, one waiting included. Any thread (a plug-in that gives the
    // request's place to another one). Never raises.
    void EndBody();
    // Body bytes arrived so far (the spooled ones included).
    std::uint64_t GetBodyArrived() const;
    // Asks the connection to send, then waits up to 10 ms for the output to
    // move. HTTPPlugInTimeoutException once output has waited without moving
    // for longer than the write time-out.
    void PollOutput();
    // One status line: "(" client address ") " prefix "(" URL ") " text.
    void Log(const char* prefix, const char* text);
    // Ends the request: the rest of the body is drained and the response
    // completed. The last call of the plug-in.
    void Finish();
    // True once the connection has gone. Never raises.
    bool IsAborted() const;
    // HTTPPlugInAbortException when aborted.
    void CheckAbort() const;

    // ---- The connection's side ----

    // Keeps the object alive for the plug-in until Finish.
    void HoldForPlugIn(std::shared_ptr<HTTPPlugInInterface> self);
    // Takes over a plug-in slot the connection acquired: given back at
    // Finish, or when the channel goes without a Finish.
    void TakeSlot(std::shared_ptr<PlugInSlots> slots);
    void DropPlugInHold();
    // Set by the connection on its manager's thread before Launch.
    void SetOpenConnectionCount(std::size_t count) { openConnections_ = count; }
    void SetEventLoopCount(std::size_t count) { eventLoops_ = count; }
    // Whom to tell about new output, freed body room and Finish; the calling
    // thread is taken as the connection manager's.
    void Attach(PlugInChannelListener& listener);
    // Writes the body bytes offered from now on into the spool's file
    // instead of memory, until the spool takes no more of them or the file
    // fails; the rest of the body then goes into memory as usual. The
    // plug-in reads the file's bytes first.
    void SpoolBody(std::shared_ptr<BodySpool> spool, DescriptorHandle file, std::uint32_t clientAddress);
    // Whether offered body bytes still go to the spool's file.
    bool IsSpoolingBody();
    // Whether the spool cut the body, and why: the connection closes.
    BodySpool::Cut GetSpoolCut();
    // Offers body bytes; gives how many were taken.
    std::size_t OfferBody(ConstData data);
    std::size_t BodyRoom();
    // Body bytes waiting for the plug-in to read them (in memory and spooled).
    std::size_t BodyBuffered();
    // The body cannot be completed: Read then gives false.
    void BodyFailed();
    // Moves all queued output to the end of target; true when there was any.
    bool TakeOutput(std::string& target);
    bool IsFinished();
    // Whether any output was ever queued.
    bool HasWritten();
    // Marks the channel aborted, wakes every waiter and forgets the listener.
    void Abort();
    // Waits until Finish was called or the time passed; true when finished.
    bool WaitFinished(std::chrono::milliseconds limit);

private:
    void ThrowIfAborted() const;
    void NotifyListenerLocked();
    void ReleaseSlot();
    // Writes what the spool takes of data; stops spooling when it takes less.
    std::size_t SpoolLocked(ConstData data);

    // The request, fixed at construction.
    HTTPRequest request_;
    Stringy url_;
    std::uint32_t clientAddress_;
    StatusUpdater& status_;
    const std::int64_t writeTimeout_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool aborted_ = false;
    bool finished_ = false;
    std::int64_t readTimeout_;
    PlugInChannelListener* listener_ = nullptr;
    std::thread::id loopThread_;
    std::shared_ptr<HTTPPlugInInterface> plugInHold_;
    std::shared_ptr<PlugInSlots> slots_;

    std::string output_;
    std::uint64_t outputTaken_ = 0;  // counts takes, so waiters see movement
    bool written_ = false;
    std::chrono::steady_clock::time_point outputWaitingSince_;

    std::string body_;
    std::uint64_t bodyArrived_ = 0;
    bool bodyFailed_ = false;
    bool bodyEnded_ = false;  // by the plug-in
    bool listenerWantsBodyRoom_ = false;

    // The spooled part of the body, which comes before the part in body_.
    std::shared_ptr<BodySpool> spool_;
    BodySpool::Body* spooled_ = nullptr;  // what the body holds of the spool, until the channel goes
    DescriptorHandle spoolFile_;
    bool spooling_ = false;
    std::uint64_t spoolWritten_ = 0;
    std::uint64_t spoolRead_ = 0;

    std::size_t openConnections_ = 0;  // written before Launch, read after
    std::size_t eventLoops_ = 1;       // likewise
};
