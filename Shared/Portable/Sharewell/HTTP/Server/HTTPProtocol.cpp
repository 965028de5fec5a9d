#include "Sharewell/HTTP/Server/HTTPProtocol.h"

#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/HTTP/Server/BodySpool.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/HTTP/Server/PlugInSlots.h"
#include "Sharewell/HTTP/Server/TCPConnectionManager.h"
#include "Sharewell/Log/StatusUpdater.h"

namespace {

// Connections accepted in one pass before the others get their turn.
constexpr int kAcceptsPerPass = 64;
// How long the listener rests after the system ran out of descriptors.
constexpr auto kBusyPause = std::chrono::milliseconds(100);

}  // namespace

ConnectionHost::~ConnectionHost() = default;

HTTPProtocol::HTTPProtocol(StatusUpdater& status, void* context, std::uint32_t connectionLimit)
    : TCPProtocolBase(status),
      context_(context),
      connectionLimit_(connectionLimit),
      pool_(connectionLimit),
      listener_(*this, static_cast<const ConnectionHost*>(this)),
      plugInSlots_(std::make_shared<PlugInSlots>()),
      refusalLog_(status) {
    TCPProtocolBase::SetMaxConnections(connectionLimit);
}

HTTPProtocol::~HTTPProtocol() {
    plugInSlots_->SetWaker(nullptr);
    // A subclass's pool is gone by now; only the base class's own remains.
    if (listenSocket_.IsOpen() && GetManager()) GetManager()->GetPoller().Remove(listenSocket_.Get());
    woken_.clear();
    pool_.DestroyAll();
}

void HTTPProtocol::SetMaxConnections(std::uint32_t maxConnections) {
    TCPProtocolBase::SetMaxConnections(std::min(maxConnections, connectionLimit_));
}

SocketPoller& HTTPProtocol::GetPoller() { return GetManager()->GetPoller(); }

void HTTPProtocol::Initialize() {
    if (!GetManager()) throw SocketSetupError("HTTPProtocol: not added to a connection manager");
    if (settings_.useSSL)
        tls_ = std::make_unique<TLSContext>(settings_.sslCertificateFilePath, settings_.sslSecurityLevel);
    plugInSlots_->SetLimits(settings_.maxPlugInRequests, settings_.maxPlugInRequestsPerAddress);
    bodySpool_ =
        std::make_shared<BodySpool>(settings_.bodySpoolPath, settings_.maxSpooledBodySize, settings_.bodySpoolLimit);
    refusalLog_.SetInterval(std::chrono::duration_cast<Clock::duration>(
        std::chrono::microseconds(std::max<std::int64_t>(settings_.refusalLogInterval, 0))));
    plugInSlots_->SetWaker([this] {
        {
            std::lock_guard<std::mutex> lock(wakeMutex_);
            slotFreed_ = true;
        }
        if (GetManager()) GetManager()->GetPoller().Wake();
    });
    listenSocket_ = OpenListeningSocket();
    GetPoller().Add(listenSocket_.Get(), listener_, kPollRead);
    listening_ = true;
    listenerPaused_ = false;
    nextTimeoutScan_ = Clock::now() + std::chrono::seconds(1);
}

void HTTPProtocol::Close() {
    if (listenSocket_.IsOpen()) {
        GetPoller().Remove(listenSocket_.Get());
        listenSocket_.Close();
    }
    listening_ = false;
    const std::size_t count = GetConnectionCount();
    for (std::size_t i = 0; i < count; ++i) {
        if (HTTPConnection* connection = GetConnection(i)) connection->Close(false);
    }
    plugInSlots_->SetWaker(nullptr);
    DestroyConnections();
    idle_.clear();
    slotWaiters_.clear();
    idleOldest_ = idleNewest_ = nullptr;
    openConnections_ = 0;
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        woken_.clear();
    }
    timers_ = decltype(timers_)();
    tls_.reset();
}

std::size_t HTTPProtocol::GetConnectionCount() { return pool_.GetCount(); }

HTTPConnection* HTTPProtocol::GetConnection(std::size_t index) { return pool_.Get(index); }

HTTPConnection* HTTPProtocol::CreateConnection() { return pool_.Create(settings_, GetStatusUpdater(), context_); }

void HTTPProtocol::DestroyConnections() { pool_.DestroyAll(); }

std::size_t HTTPProtocol::GetRunningPlugInCount() const { return plugInSlots_->GetInUse(); }

std::size_t HTTPProtocol::GetRunningPlugInCount(std::uint32_t clientAddress) const {
    return plugInSlots_->GetInUse(clientAddress);
}

std::uint64_t HTTPProtocol::GetSpooledBodyBytes() const { return bodySpool_ ? bodySpool_->GetBytesHeld() : 0; }

void HTTPProtocol::PrepareSelect(SelectPass& pass) {
    if (listenerPaused_ && pass.now >= listenerPausedUntil_ &&
        (openConnections_ < GetMaxConnections() || idleOldest_ != nullptr)) {
        listenerPaused_ = false;
        SetListenerInterest(true);
    }
    auto shorten = [&](Clock::time_point when) {
        const auto until = std::chrono::ceil<std::chrono::milliseconds>(when - pass.now);
        pass.wait = std::max(std::chrono::milliseconds(0), std::min(pass.wait, until));
    };
    if (!timers_.empty()) shorten(timers_.top().when);
    if (listenerPaused_) shorten(listenerPausedUntil_);
    std::lock_guard<std::mutex> lock(wakeMutex_);
    if (!woken_.empty() || slotFreed_) pass.wait = std::chrono::milliseconds(0);
}

void HTTPProtocol::ProcessSelect(SelectPass& pass) {
    // Connections first, accepting last: a connection closed in this pass
    // is reused only after every event gathered for its old socket has
    // found it closed.
    const void* owner = static_cast<const ConnectionHost*>(this);
    bool accept = false;
    for (const ReadySocket& ready : pass.ready) {
        if (ready.client == &listener_)
            accept = true;
        else if (ready.client->GetPollOwner() == owner)
            ready.client->OnSocketEvent(ready.events);
    }
    if (accept) AcceptConnections();
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        wokenBeingServed_.swap(woken_);
        for (HTTPConnection* connection : wokenBeingServed_) connection->inWake_ = false;
    }
    for (HTTPConnection* connection : wokenBeingServed_) connection->OnWake();
    wokenBeingServed_.clear();
    bool slotFreed;
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        slotFreed = slotFreed_;
        slotFreed_ = false;
    }
    if (slotFreed) ServeSlotWaiters();
    const Clock::time_point now = Clock::now();
    while (!timers_.empty() && timers_.top().when <= now) {
        HTTPConnection* connection = timers_.top().connection;
        timers_.pop();
        connection->throttleWaiting_ = false;
        connection->lastSendProgress_ = now;  // the write time-out runs again from here
        connection->OnWake();
    }
    if (now >= nextTimeoutScan_) {
        nextTimeoutScan_ = now + std::chrono::seconds(1);
        ServeSlotWaiters();
        const std::size_t count = GetConnectionCount();
        for (std::size_t i = 0; i < count; ++i) {
            if (HTTPConnection* connection = GetConnection(i)) connection->CheckTimeouts(now);
        }
    }
}

void HTTPProtocol::Listener::OnSocketEvent(unsigned) { protocol_.AcceptConnections(); }

void HTTPProtocol::SetListenerInterest(bool listening) {
    if (!listenSocket_.IsOpen() || listening == listening_) return;
    GetPoller().Modify(listenSocket_.Get(), listener_, listening ? static_cast<unsigned>(kPollRead) : 0u);
    listening_ = listening;
}

void HTTPProtocol::PauseListener(Clock::duration pause) {
    listenerPaused_ = true;
    listenerPausedUntil_ = Clock::now() + pause;
    SetListenerInterest(false);
}

HTTPConnection* HTTPProtocol::TakeIdleConnection() {
    while (!idle_.empty()) {
        HTTPConnection* connection = idle_.back();
        idle_.pop_back();
        if (connection->IsClosed()) return connection;
    }
    return nullptr;
}

void HTTPProtocol::WaitForPlugInSlot(HTTPConnection& connection) { slotWaiters_.push_back(&connection); }

void HTTPProtocol::ServeSlotWaiters() {
    // One pass in the order of asking; a waiter whose address holds its
    // share keeps its place, the ones behind it from other addresses go on.
    std::deque<HTTPConnection*> waiting;
    waiting.swap(slotWaiters_);
    std::deque<HTTPConnection*> kept;
    while (!waiting.empty() && plugInSlots_->HasFree()) {
        HTTPConnection* connection = waiting.front();
        waiting.pop_front();
        if (!connection->inSlotQueue_) continue;  // served or closed already
        if (!plugInSlots_->HasFreeFor(connection->GetClientAddress())) {
            kept.push_back(connection);
            continue;
        }
        connection->inSlotQueue_ = false;
        connection->OnWake();  // may queue itself again (into slotWaiters_)
    }
    // Those kept and those not looked at stay in front of any that queued
    // again during the pass.
    kept.insert(kept.end(), waiting.begin(), waiting.end());
    kept.insert(kept.end(), slotWaiters_.begin(), slotWaiters_.end());
    slotWaiters_.swap(kept);
}

void HTTPProtocol::ConnectionIdle(HTTPConnection& connection, bool idle) {
    if (idle == connection.idle_) return;
    connection.idle_ = idle;
    if (idle) {
        connection.idlePrevious_ = idleNewest_;
        connection.idleNext_ = nullptr;
        if (idleNewest_)
            idleNewest_->idleNext_ = &connection;
        else
            idleOldest_ = &connection;
        idleNewest_ = &connection;
        return;
    }
    if (connection.idlePrevious_)
        connection.idlePrevious_->idleNext_ = connection.idleNext_;
    else
        idleOldest_ = connection.idleNext_;
    if (connection.idleNext_)
        connection.idleNext_->idlePrevious_ = connection.idlePrevious_;
    else
        idleNewest_ = connection.idlePrevious_;
    connection.idlePrevious_ = connection.idleNext_ = nullptr;
}

bool HTTPProtocol::ClientWaiting() const {
    pollfd listener{listenSocket_.Get(), POLLIN, 0};
    return ::poll(&listener, 1, 0) > 0 && (listener.revents & POLLIN);
}

bool HTTPProtocol::CloseOldestIdle() {
    HTTPConnection* oldest = idleOldest_;
    if (!oldest) return false;
    oldest->CloseNow(false);
    return true;
}

void HTTPProtocol::AcceptConnections() {
    TCPConnectionManager* manager = GetManager();
    for (int accepted = 0; accepted < kAcceptsPerPass; ++accepted) {
        if (openConnections_ >= GetMaxConnections()) {
            if (!ClientWaiting()) return;
            if (!CloseOldestIdle()) {
                // Full and nobody idle: the next clients wait in the backlog
                // until a connection closes, and the listener looks again soon.
                PauseListener(kBusyPause);
                return;
            }
        }
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int descriptor = ::accept4(listenSocket_.Get(), reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                manager->ReportSocketBusy();
                PauseListener(kBusyPause);
            } else if (error == EAGAIN || error == EWOULDBLOCK) {
                manager->ReportSocketProgress();
            }
            return;
        }
        manager->ReportSocketProgress();
        DescriptorHandle socket(descriptor);
        HTTPConnection* connection = TakeIdleConnection();
        try {
            if (!connection) connection = CreateConnection();
        } catch (...) {
            GetStatusUpdater().LogMessage("HTTPProtocol: unable to create a connection: " + DescribeCurrentException());
            connection = nullptr;
        }
        if (!connection) {
            PauseListener(kBusyPause);
            return;  // the socket closes: no connection object to serve it
        }
        ++openConnections_;
        try {
            connection->Start(std::move(socket), peer, *this);
        } catch (...) {
            GetStatusUpdater().LogMessage("HTTPProtocol: unable to start a connection: " + DescribeCurrentException());
            if (connection->IsClosed()) {
                --openConnections_;
                idle_.push_back(connection);
            }
        }
    }
}

void HTTPProtocol::ConnectionClosed(HTTPConnection& connection) {
    if (openConnections_ > 0) --openConnections_;
    idle_.push_back(&connection);
    if (listenerPaused_ && listenerPausedUntil_ <= Clock::now() && listenSocket_.IsOpen()) {
        listenerPaused_ = false;
        SetListenerInterest(true);
    }
}

void HTTPProtocol::WakeConnection(HTTPConnection& connection) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        if (!connection.inWake_) {
            connection.inWake_ = true;
            woken_.push_back(&connection);
            wake = woken_.size() == 1;
        }
    }
    if (wake && GetManager()) GetManager()->GetPoller().Wake();
}

void HTTPProtocol::WakeConnectionAt(HTTPConnection& connection, Clock::time_point when) {
    timers_.push(Timer{when, &connection});
}
