// The connection's life on the manager's thread: the socket, the reading of
// requests, the sending of responses and the closing.

#include "Sharewell/HTTP/Server/HTTPConnection.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/HTTP/Server/ConnectionHooks.h"
#include "Sharewell/HTTP/Server/ConnectionHost.h"
#include "Sharewell/HTTP/Server/HTTPPlugIn.h"
#include "Sharewell/HTTP/Server/PlugInSlots.h"
#include "Sharewell/HTTP/Server/RefusalLog.h"
#include "Sharewell/HTTP/Server/RequestLog.h"
#include "Sharewell/HTTP/Server/TLSTransport.h"
#include "Sharewell/HTTP/Server/TransferThrottle.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/Time/Clock.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 16 * 1024;
// What one event may read or send before the loop turns to other connections.
constexpr std::size_t kReadBudget = 256 * 1024;
constexpr std::size_t kSendBudget = 4 * 1024 * 1024;
// How long a connection that ended its output waits for the client to close.
constexpr auto kLingerTime = std::chrono::seconds(2);
// How long Close waits for a running plug-in.
constexpr auto kPlugInCloseWait = std::chrono::milliseconds(60 * 1000);

Clock::duration Microseconds(std::int64_t microseconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(microseconds));
}

}  // namespace

HTTPConnection::HTTPConnection(const HTTPConnectionSettings& settings, StatusUpdater& status, void* context)
    : PollClient(nullptr), settings_(settings), status_(status), context_(context) {}

HTTPConnection::~HTTPConnection() {
    // The protocol closes its connections before it destroys them; one that
    // is still open here is let go without reporting to a protocol that may
    // be on its way out.
    if (plugIn_) plugIn_->Abort();
    if (host_ && socket_.IsOpen()) host_->GetPoller().Remove(socket_.Get());
}

std::string HTTPConnection::GetClientAddressText() const { return DottedIPv4Address(clientAddress_); }

void HTTPConnection::LogRefusal(std::string_view reason) {
    if (host_) host_->GetRefusalLog().Refused(reason, clientAddress_);
}

void HTTPConnection::SetState(State state) {
    std::lock_guard<CriticalSection> lock(lock_);
    state_ = state;
}

int HTTPConnection::GetState() {
    std::lock_guard<CriticalSection> lock(lock_);
    return state_;
}

bool HTTPConnection::IsClosed() { return GetState() == kClosed; }

void HTTPConnection::SetTransferThrottle(std::shared_ptr<TransferThrottle> throttle) {
    throttle_ = std::move(throttle);
}

void HTTPConnection::AddResponseHeaders(std::string&) {}

std::size_t HTTPConnection::ReceiveWhileResponding(ConstData) { return 0; }

RequestLimits HTTPConnection::Limits() const {
    RequestLimits limits;
    limits.maxRequestLine = settings_.maxRequestLineLength;
    limits.maxHeaderBlock = settings_.maxHeaderBlockLength;
    limits.maxHeaderCount = settings_.maxHeaderCount;
    limits.maxContentLength = settings_.maxContentLength;
    return limits;
}

std::size_t HTTPConnection::InputLimit() const {
    // Enough for one whole head and its line ends; a head that does not fit
    // is refused before this is reached.
    return settings_.maxRequestLineLength + settings_.maxHeaderBlockLength + 8;
}

void HTTPConnection::Start(DescriptorHandle socket, const sockaddr_in& peer, ConnectionHost& host) {
    const int on = 1;
    ::setsockopt(socket.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::unique_ptr<ConnectionTransport> transport;
    if (const TLSContext* tls = host.GetTLSContext())
        transport = std::make_unique<TLSTransport>(socket.Get(), *tls);
    else
        transport = std::make_unique<PlainTransport>(socket.Get());
    SetPollOwner(&host);
    host.GetPoller().Add(socket.Get(), *this, kPollRead);

    host_ = &host;
    socket_ = std::move(socket);
    transport_ = std::move(transport);
    clientAddress_ = ntohl(peer.sin_addr.s_addr);
    handshakeDone_ = !host.GetTLSContext();
    peerClosed_ = false;
    interest_ = kPollRead;
    transportWant_ = 0;
    input_.clear();
    scanFrom_ = 0;
    requestDeadline_ = Clock::now() + Microseconds(settings_.readTimeOut);
    headBegan_ = Clock::now();  // a TLS handshake has a head's deadline from the connect
    ReleaseRequest();
    SetState(kReadingRequest);
    // The request is often there already: no need to wait a pass for it.
    OnSocketEvent(kPollRead);
}

// ---- Events ----

void HTTPConnection::OnSocketEvent(unsigned events) {
    if (state_ == kClosed) return;
    try {
        if (events & kPollError) {
            CloseNow(true);
            return;
        }
        if (!handshakeDone_) {
            const TransportResult result = transport_->Handshake();
            if (result.status == TransportResult::kWouldBlock) {
                transportWant_ = result.want;
                UpdateInterest();
                return;
            }
            if (result.status != TransportResult::kDone) {
                CloseNow(true);
                return;
            }
            handshakeDone_ = true;
            transportWant_ = 0;
        }
        if (events & (kPollRead | kPollHangUp)) ReadSocket();
        if ((events & kPollHangUp) && state_ != kClosed) {
            // Closed both ways: nothing can be sent any more.
            CloseNow(false);
            return;
        }
        Pump();
    } catch (...) {
        status_.LogMessage("HTTPConnection: " + DescribeCurrentException());
        CloseNow(true);
    }
}

void HTTPConnection::OnWake() {
    if (state_ == kClosed) return;
    try {
        if (handshakeDone_ && transport_->HasBufferedInput()) ReadSocket();
        Pump();
    } catch (...) {
        status_.LogMessage("HTTPConnection: " + DescribeCurrentException());
        CloseNow(true);
    }
}

void HTTPConnection::PlugInChannelChanged() {
    // Called on the plug-in's thread under the channel's lock; the host
    // queues the wake-up for the manager's thread.
    if (host_) host_->WakeConnection(*this);
}

void HTTPConnection::CheckTimeouts(Clock::time_point now) {
    const auto expired = [&](Clock::time_point since, std::int64_t limit) {
        return limit > 0 && now - since > Microseconds(limit);
    };
    switch (state_) {
        case kReadingRequest:
            if (settings_.readTimeOut > 0 && now > requestDeadline_) {
                // Waiting for the next request is no refusal; a head begun and not ended is.
                if (!input_.empty()) LogRefusal("a request head not complete within the read time-out");
                CloseNow(false);
            } else if ((!handshakeDone_ || !input_.empty()) && expired(headBegan_, settings_.requestHeadTimeOut)) {
                // However it trickles in, a head has a time of its own.
                if (!input_.empty()) LogRefusal("a request head not complete within the head time-out");
                CloseNow(false);
            }
            break;
        case kWritingResponse:
            if (!throttleWaiting_ && expired(lastSendProgress_, settings_.writeTimeOut)) {
                CloseNow(true);
                break;
            }
            // A throttle's wait is the server's own: the pace is judged afresh after it.
            if (throttleWaiting_ && MeteringResponse()) MeterResponse(now);
            break;
        case kPlugInRunning:
            if (outputSent_ < output_.size() && !throttleWaiting_ &&
                expired(lastSendProgress_, settings_.writeTimeOut)) {
                CloseNow(true);
                break;
            }
            // Nothing to send while the plug-in works, or a throttle's wait:
            // no delay of the client's.
            if (MeteringResponse() && (throttleWaiting_ || outputSent_ == output_.size())) MeterResponse(now);
            CheckBodyArrival(now);
            break;
        case kClosing:
            if (now > closeDeadline_) CloseNow(false);
            break;
        case kClosed: break;
    }
}

bool HTTPConnection::CloseIfSpoolCut() {
    switch (plugIn_->GetSpoolCut()) {
        case BodySpool::Cut::kNone: return false;
        case BodySpool::Cut::kRoomForAnother:
            CloseToMakeRoom("a spooled body closed to make room in the body spool");
            break;
    }
    return true;
}

void HTTPConnection::CheckBodyArrival(Clock::time_point now) {
    if (bodyUnread_ == 0 || !plugIn_ || !receiveRate_) return;
    // A body the spool cut, its bytes given up already (spooled still, or
    // streaming its rest): not a second longer.
    if (CloseIfSpoolCut()) return;
    if (settings_.requestTimeOut > 0 && now > bodyDeadline_) {
        FailBody("a body not complete within the request time-out");
        return;
    }
    if (peerClosed_ || plugIn_->BodyRoom() == 0) {
        // The server is not reading now: the client is not to blame.
        receiveRate_->Start(now, Microseconds(settings_.receiveRateWindow), Microseconds(settings_.receiveRateGrace));
        return;
    }
    if (receiveRate_->TooSlow(now, settings_.minReceiveRate)) {
        FailBody("a body arriving below the minimum rate");
    }
}

bool HTTPConnection::RequestUnderWay(std::uint64_t& arrived) {
    switch (state_) {
        case kReadingRequest:
            if (handshakeDone_ && input_.empty()) return false;  // idle: no request under way
            arrived = input_.size();
            break;
        case kPlugInRunning:
            // A body the server is not reading now is not the client's delay.
            if (bodyUnread_ == 0 || peerClosed_ || !plugIn_ || !active_ || plugIn_->BodyRoom() == 0) return false;
            arrived = active_->request.contentLength - bodyUnread_;
            break;
        default: return false;  // answered, being answered or closing
    }
    return true;
}

bool HTTPConnection::ResponseUnderWay(Clock::time_point now, double& rate, bool& tooSlow) {
    if (!MeteringResponse() || throttleWaiting_) return false;
    switch (state_) {
        case kWritingResponse: break;
        case kPlugInRunning:
            if (outputSent_ == output_.size()) return false;  // the plug-in is at work: nothing waits for the client
            break;
        default: return false;
    }
    rate = receiveRate_->Rate(now);
    tooSlow = receiveRate_->TooSlow(now, settings_.minSendRate);
    return true;
}

void HTTPConnection::MeterResponse(Clock::time_point now) {
    if (!receiveRate_) receiveRate_ = std::make_unique<ReceiveRateMeter>();
    receiveRate_->Start(now, Microseconds(settings_.receiveRateWindow), Microseconds(settings_.receiveRateGrace));
}

void HTTPConnection::CloseToMakeRoom(const char* reason) {
    LogRefusal(reason);
    if (plugIn_ && bodyUnread_ > 0) plugIn_->BodyFailed();
    CloseNow(true);
}

void HTTPConnection::FailBody(const char* reason) {
    LogRefusal(reason);
    plugIn_->BodyFailed();
    CloseNow(true);
}

// ---- Reading ----

void HTTPConnection::ReadSocket() {
    char chunk[kReadChunk];
    std::size_t budget = kReadBudget;
    while (budget > 0 && !peerClosed_ && state_ != kClosed) {
        std::size_t want = std::min(sizeof chunk, budget);
        if (state_ == kPlugInRunning && bodyUnread_ > 0) {
            want = std::min<std::uint64_t>(want, std::min<std::uint64_t>(bodyUnread_, plugIn_->BodyRoom()));
            if (want == 0) return;  // the plug-in has not taken what it got yet
        } else if (state_ != kClosing) {
            if (input_.size() >= InputLimit()) return;
        }
        const TransportResult result = transport_->Receive(MutableData(chunk, want));
        if (result.status == TransportResult::kWouldBlock) {
            transportWant_ = result.want == kPollWrite ? static_cast<unsigned>(kPollWrite) : 0u;
            return;
        }
        if (result.status == TransportResult::kClosed) {
            peerClosed_ = true;
            break;
        }
        if (result.status == TransportResult::kFailed) {
            CloseNow(true);
            return;
        }
        transportWant_ = 0;
        budget -= result.bytes;
        // Less than asked for: the socket has nothing more now, and the poll
        // reports it again when more comes (a read to see that would only
        // fail). Bytes the transport holds itself announce no readiness.
        const bool drained = result.bytes < want && !transport_->HasBufferedInput();
        ConstData data(chunk, result.bytes);
        switch (state_) {
            case kReadingRequest:
                if (input_.empty()) headBegan_ = Clock::now();
                input_.append(data.begin, data.size());
                UpdateIdle();
                break;
            case kWritingResponse: {
                std::size_t used = 0;
                if (ConnectionHooks* hooks = host_->GetConnectionHooks())
                    used = std::min(hooks->ReceivedWhileResponding(*this, data), data.size());
                used += std::min(ReceiveWhileResponding(ConstData(data.begin + used, data.end)), data.size() - used);
                input_.append(data.begin + used, data.size() - used);
                break;
            }
            case kPlugInRunning:
                if (bodyUnread_ > 0) {
                    const std::size_t taken = plugIn_->OfferBody(data);
                    bodyUnread_ -= taken;
                    if (receiveRate_) receiveRate_->Add(taken, Clock::now());
                    // The body is in: from here the pace is the response's.
                    if (bodyUnread_ == 0) MeterResponse(Clock::now());
                } else {
                    // Past the body: the back channel, then the next request,
                    // kept in case the response lets the connection go on.
                    std::size_t used = 0;
                    if (ConnectionHooks* hooks = host_->GetConnectionHooks())
                        used = std::min(hooks->ReceivedWhileResponding(*this, data), data.size());
                    input_.append(data.begin + used, data.size() - used);
                }
                break;
            default: break;  // closing: drained and dropped
        }
        if (drained) break;
    }
    if (peerClosed_ && state_ == kPlugInRunning && bodyUnread_ > 0) {
        // The client left before sending the whole body: its own doing, no refusal.
        plugIn_->BodyFailed();
        CloseNow(true);
    }
}

void HTTPConnection::UpdateIdle() {
    const bool idle = state_ == kReadingRequest && input_.empty() && socket_.IsOpen();
    if (idle != idle_ && host_) host_->ConnectionIdle(*this, idle);
}

// ---- The state machine ----

void HTTPConnection::Pump() {
    for (;;) {
        bool changed = false;
        switch (state_) {
            case kReadingRequest: changed = StartNextRequest(); break;
            case kWritingResponse: changed = ContinueResponse(); break;
            case kPlugInRunning: changed = ContinuePlugIn(); break;
            case kClosing:
                if (peerClosed_) CloseNow(false);
                break;
            case kClosed: return;
        }
        if (!changed) break;
    }
    if (state_ == kClosed) return;
    UpdateIdle();
    UpdateInterest();
    // TLS may hold decrypted bytes that no readiness will announce.
    if (handshakeDone_ && !peerClosed_ && (interest_ & kPollRead) && transport_->HasBufferedInput())
        host_->WakeConnection(*this);
}

bool HTTPConnection::StartNextRequest() {
    if (scanFrom_ == 0) {
        const std::size_t content = input_.find_first_not_of("\r\n");
        input_.erase(0, content == std::string::npos ? input_.size() : content);
    }
    if (input_.empty()) {
        if (peerClosed_) CloseNow(false);
        return false;
    }
    const RequestLimits limits = Limits();
    const RequestHeadScan scan = FindRequestHeadEnd(input_, scanFrom_, limits);
    if (scan.errorStatus) {
        responseStatus_ = 0;
        Active().lastFilePath = StringPL();
        requestActive_ = true;
        requestStarted_ = GetCurrentInstant();
        Active().request.Clear();
        FailRequest(scan.errorStatus, scan.reason);
        return true;
    }
    if (!scan.headLength) {
        if (peerClosed_) CloseNow(false);  // the client left in the middle of a head
        return false;
    }
    const std::string head = input_.substr(0, scan.headLength);
    input_.erase(0, scan.headLength);
    scanFrom_ = 0;
    responseStatus_ = 0;
    Active().lastFilePath = StringPL();
    requestActive_ = true;
    requestStarted_ = GetCurrentInstant();
    const char* reason = nullptr;
    const int status = ParseRequestHead(head, limits, Active().request, &reason);
    if (status) {
        FailRequest(status, reason);
        return true;
    }
    keepAlive_ = Active().request.WantsKeepAlive();
    bodyUnread_ = Active().request.contentLength;
    RunRequest();
    return true;
}

void HTTPConnection::FailRequest(int status, const char* reason) {
    LogRefusal(reason ? reason : "a malformed request head");
    closeAfterResponse_ = true;
    try {
        SendError(status);
    } catch (...) {
        status_.LogMessage("HTTPConnection: " + DescribeCurrentException());
    }
    CommitResponse();
}

void HTTPConnection::RunRequest() {
    try {
        HandleRequest();
    } catch (...) {
        status_.LogMessage("HTTPConnection: request failed: " + DescribeCurrentException());
        if (state_ != kReadingRequest) return;
        closeAfterResponse_ = true;
        staged_.reset();
        HTTPConnection::SendError(500);
    }
    if (state_ == kReadingRequest) CommitResponse();
}

bool HTTPConnection::ContinueResponse() {
    switch (SendQueued()) {
        case SendOutcome::kBlocked: return false;
        case SendOutcome::kBroken: return true;
        case SendOutcome::kDrained: FinishResponse(); return true;
    }
    return false;
}

bool HTTPConnection::ContinuePlugIn() {
    if (plugInToLaunch_) {
        if (TryLaunchPlugIn(false)) return true;
        // Waiting: only a "100 Continue" may be on its way out.
        return SendQueued() == SendOutcome::kBroken;
    }
    if (outputSent_ == output_.size()) {
        output_.clear();
        outputSent_ = 0;
        const std::size_t before = output_.size();
        if (plugIn_->TakeOutput(output_)) FollowPlugInOutput(before);
        if (before != output_.size() && !plugInStatusKnown_) {
            // The status of the plug-in's own status line, for the request log.
            plugInStatusKnown_ = true;
            if (output_.size() >= 12 && output_.compare(0, 5, "HTTP/") == 0) {
                const std::size_t blank = output_.find(' ');
                if (blank != std::string::npos && blank + 3 < output_.size())
                    responseStatus_ = std::atoi(output_.substr(blank + 1, 3).c_str());
            }
        }
    }
    const SendOutcome outcome = SendQueued();
    if (outcome == SendOutcome::kBroken) return true;
    if (outcome == SendOutcome::kBlocked) return false;
    // Everything taken so far has gone out.
    if (!plugIn_->IsFinished()) return false;
    std::string late;
    if (plugIn_->TakeOutput(late)) {
        output_ = std::move(late);
        outputSent_ = 0;
        FollowPlugInOutput(0);
        return true;
    }
    ResponseEnded(true);
    LogRequest(true);
    // The next request may follow on the same connection when it starts
    // exactly where this one ended: the whole body read, and a response
    // whose end its own head announced.
    const bool again = keepAlive_ && !closeAfterResponse_ && bodyUnread_ == 0 && plugInFraming_ &&
                       plugInFraming_->AllowsNextRequest(Active().request.versionMinor) &&
                       (!peerClosed_ || !input_.empty());
    const bool clientDone = !keepAlive_ && !closeAfterResponse_ && bodyUnread_ == 0;
    plugIn_.reset();
    if (!again) {
        BeginClose(clientDone);
        return true;
    }
    ReleaseRequest();
    AwaitNextRequest();
    return true;
}

void HTTPConnection::FollowPlugInOutput(std::size_t from) {
    if (plugInFraming_) plugInFraming_->Feed(ConstData(output_.data() + from, output_.data() + output_.size()));
}

void HTTPConnection::ResponseStarting(std::string* headLines) {
    responseUnderWay_ = true;
    if (ConnectionHooks* hooks = host_->GetConnectionHooks()) hooks->ResponseStarting(*this, headLines);
}

void HTTPConnection::ResponseEnded(bool completed) {
    if (!responseUnderWay_) return;
    responseUnderWay_ = false;
    if (ConnectionHooks* hooks = host_ ? host_->GetConnectionHooks() : nullptr) {
        try {
            hooks->ResponseEnded(*this, completed);
        } catch (...) {
            status_.LogMessage("HTTPConnection: " + DescribeCurrentException());
        }
    }
}

void HTTPConnection::FinishResponse() {
    ResponseEnded(true);
    LogRequest(true);
    // A client that closed its side may still have complete requests queued
    // behind this one: they are answered before the connection ends.
    const bool again = keepAlive_ && !closeAfterResponse_ && (!peerClosed_ || !input_.empty());
    const bool clientDone = !keepAlive_ && !closeAfterResponse_ && bodyUnread_ == 0;
    ReleaseRequest();
    if (!again) {
        BeginClose(clientDone);
        return;
    }
    AwaitNextRequest();
}

void HTTPConnection::AwaitNextRequest() {
    const Clock::time_point now = Clock::now();
    requestDeadline_ = now + Microseconds(settings_.readTimeOut);
    if (!input_.empty()) headBegan_ = now;  // pipelined: its head is under way from here
    SetState(kReadingRequest);
}

void HTTPConnection::ReleaseRequest() {
    requestActive_ = false;
    closeAfterResponse_ = false;
    keepAlive_ = false;
    bodyUnread_ = 0;
    staged_.reset();
    receiveRate_.reset();
    // A connection waiting for its next request keeps none of this one's
    // memory: the parsed head and file path, the output buffer and, unless
    // the next request is in it already, the input buffer.
    active_.reset();
    std::string().swap(output_);
    if (input_.empty()) std::string().swap(input_);
    outputSent_ = 0;
    file_.Close();
    fileOffset_ = 0;
    fileRemaining_ = 0;
    bytesSent_ = 0;
    throttleWaiting_ = false;
    throttle_.reset();
    plugInToLaunch_ = nullptr;
    LetGoOfPlugInSlot();  // a plug-in that never launched: its place or slot goes to the next
    bodySpooled_ = false;
    plugInStatusKnown_ = false;
    plugInFraming_.reset();
    responseUnderWay_ = false;
}

void HTTPConnection::LogRequest(bool completed) {
    if (!requestActive_) return;
    requestActive_ = false;
    RequestLogSink* sink = host_ ? host_->GetRequestLog() : nullptr;
    if (!sink) return;
    RequestRecord record;
    record.clientAddress = clientAddress_;
    record.request = &Active().request;
    record.url = Active().request.target;
    record.status = responseStatus_;
    record.bytesSent = bytesSent_;
    record.started = requestStarted_;
    record.finished = GetCurrentInstant();
    record.completed = completed;
    try {
        sink->LogRequest(record);
    } catch (...) {
        status_.LogMessage("HTTPConnection: request log failed: " + DescribeCurrentException());
    }
}

// ---- Sending ----

HTTPConnection::SendOutcome HTTPConnection::SendQueued() {
    std::size_t budget = kSendBudget;
    for (;;) {
        const bool haveOutput = outputSent_ < output_.size();
        if (!haveOutput && fileRemaining_ == 0) return SendOutcome::kDrained;
        if (budget == 0) {
            transportWant_ = kPollWrite;  // let the other connections have their turn
            return SendOutcome::kBlocked;
        }
        const Clock::time_point now = Clock::now();
        std::size_t allowed = budget;
        if (throttle_) {
            allowed = std::min(allowed, throttle_->Allowance(now));
            if (allowed == 0) {
                throttleWaiting_ = true;
                host_->WakeConnectionAt(*this, throttle_->RetryAt(now));
                return SendOutcome::kBlocked;
            }
        }
        throttleWaiting_ = false;
        TransportResult result;
        if (haveOutput) {
            const std::size_t count = std::min(allowed, output_.size() - outputSent_);
            result = transport_->Send(ConstData(output_.data() + outputSent_, count));
            if (result.status == TransportResult::kDone) outputSent_ += result.bytes;
        } else {
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(allowed, fileRemaining_));
            result = transport_->SendFile(file_.Get(), fileOffset_, count);
            if (result.status == TransportResult::kDone) {
                fileOffset_ += result.bytes;
                fileRemaining_ -= result.bytes;
            }
        }
        switch (result.status) {
            case TransportResult::kDone:
                transportWant_ = 0;
                budget -= std::min(budget, result.bytes);
                bytesSent_ += result.bytes;
                lastSendProgress_ = now;
                if (MeteringResponse()) receiveRate_->Add(result.bytes, now);
                if (throttle_) throttle_->Consumed(result.bytes, now);
                if (outputSent_ == output_.size() && outputSent_ > 0) {
                    output_.clear();
                    outputSent_ = 0;
                }
                break;
            case TransportResult::kWouldBlock: transportWant_ = result.want; return SendOutcome::kBlocked;
            case TransportResult::kClosed:
            case TransportResult::kFailed: CloseNow(true); return SendOutcome::kBroken;
        }
    }
}

void HTTPConnection::UpdateInterest() {
    if (state_ == kClosed || !socket_.IsOpen()) return;
    unsigned wanted = 0;
    if (!handshakeDone_) {
        wanted = transportWant_ ? transportWant_ : kPollRead;
    } else {
        const bool mayRead = !peerClosed_;
        switch (state_) {
            case kReadingRequest:
                if (mayRead) wanted |= kPollRead;
                break;
            case kWritingResponse:
                if (!throttleWaiting_) wanted |= kPollWrite;
                if (mayRead && input_.size() < InputLimit()) wanted |= kPollRead;
                break;
            case kPlugInRunning:
                if (outputSent_ < output_.size() && !throttleWaiting_) wanted |= kPollWrite;
                if (mayRead && (bodyUnread_ > 0 ? plugIn_->BodyRoom() > 0 : input_.size() < InputLimit()))
                    wanted |= kPollRead;
                break;
            case kClosing:
                if (mayRead) wanted |= kPollRead;
                break;
            case kClosed: break;
        }
        wanted |= transportWant_;
    }
    if (wanted != interest_) {
        host_->GetPoller().Modify(socket_.Get(), *this, wanted);
        interest_ = wanted;
    }
}

// ---- Closing ----

void HTTPConnection::BeginClose(bool clientDone) {
    SetState(kClosing);
    output_.clear();
    outputSent_ = 0;
    // A client that sends nothing more and has nothing unread here gets the
    // end of the stream at once: no reset can come of it, and the wait for
    // its own close (a pass, a read and a wake-up) is spared.
    if (clientDone && input_.empty() && transport_->CanCloseAtOnce()) {
        CloseNow(false);
        return;
    }
    transport_->ShutdownOutput();
    closeDeadline_ = Clock::now() + kLingerTime;
    // Reading on until the client closes keeps unread request bytes from
    // turning the close into a reset that could destroy the response.
    if (peerClosed_) CloseNow(false);
}

void HTTPConnection::CloseNow(bool abortive) {
    if (state_ == kClosed) return;
    ResponseEnded(false);
    LogRequest(false);
    if (plugIn_) {
        plugIn_->Abort();
        plugIn_.reset();
    }
    if (socket_.IsOpen()) {
        if (host_) host_->GetPoller().Remove(socket_.Get());
        if (abortive) {
            const linger reset{1, 0};
            ::setsockopt(socket_.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
    }
    transport_.reset();
    socket_.Close();
    interest_ = 0;
    input_.clear();
    input_.shrink_to_fit();
    scanFrom_ = 0;
    ReleaseRequest();
    SetState(kClosed);
    if (idle_ && host_) host_->ConnectionIdle(*this, false);
    if (host_) host_->ConnectionClosed(*this);
}

void HTTPConnection::Close(bool abortive) {
    if (IsClosed()) return;
    if (settings_.logConnections)
        status_.LogMessage("HTTPConnection: Closing Connection From " + GetClientAddressText());
    if (plugIn_ && !plugInToLaunch_) {
        plugIn_->Abort();
        plugIn_->WaitFinished(kPlugInCloseWait);
    }
    CloseNow(abortive);
}
