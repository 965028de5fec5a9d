#include "Sharewell/HTTP/Server/HTTPProtocol.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/HTTP/Server/BodySpool.h"
#include "Sharewell/HTTP/Server/FreedMemory.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/HTTP/Server/PlugInSlots.h"
#include "Sharewell/HTTP/Server/TCPConnectionManager.h"
#include "Sharewell/Log/StatusUpdater.h"

namespace {

// Connections accepted in one pass before the others get their turn.
constexpr int kAcceptsPerPass = 64;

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
    // Another loop's protocol may be gone already: only this one's own
    // objects are touched here (the slots it holds a share of among them).
    LeavePlugInSlots();
    // A subclass's pool is gone by now; only the base class's own remains.
    if (listenSocket_.IsOpen() && GetManager()) GetManager()->GetPoller().Remove(listenSocket_.Get());
    woken_.clear();
    pool_.DestroyAll();
}

void HTTPProtocol::SetMaxConnections(std::uint32_t maxConnections) {
    TCPProtocolBase::SetMaxConnections(std::min(maxConnections, connectionLimit_));
}

SocketPoller& HTTPProtocol::GetPoller() { return GetManager()->GetPoller(); }

void HTTPProtocol::JoinLoopGroup(HTTPProtocol& first) {
    group_ = &first;
    first.members_.push_back(this);
    settings_ = first.settings_;
    requestLog_ = first.requestLog_;
    hooks_ = first.hooks_;
    SetPort(first.GetPort());
    SetHostName(first.GetHostName());
    SetMaxConnections(first.GetMaxConnections());
    listenerRest_ = first.listenerRest_;
}

void HTTPProtocol::LeaveLoopGroup() {
    if (group_ == this) return;
    std::vector<HTTPProtocol*>& members = group_->members_;
    members.erase(std::remove(members.begin(), members.end(), this), members.end());
    if (listening_ && GetManager()) GetPoller().Remove(ListenDescriptor());
    listening_ = false;
    group_ = this;
    LeavePlugInSlots();
    plugInSlots_ = std::make_shared<PlugInSlots>();
    bodySpool_.reset();
    tls_.reset();
}

void HTTPProtocol::Initialize() {
    if (!GetManager()) throw SocketSetupError("HTTPProtocol: not added to a connection manager");
    nextTimeoutScan_ = Clock::now() + std::chrono::seconds(1);
    listenerPaused_ = false;
    restingForRoom_ = false;
    if (group_ != this) {
        // Another loop of the group: the first's TLS context, slots, spool
        // and listener.
        tls_ = group_->tls_;
        if (settings_.useSSL && !tls_) throw SocketSetupError("HTTPProtocol: the first event loop has no TLS context");
        LeavePlugInSlots();
        plugInSlots_ = group_->plugInSlots_;
        JoinPlugInSlots();
        bodySpool_ = group_->bodySpool_;
        GetPoller().AddShared(ListenDescriptor(), listener_);
        listening_ = true;
        return;
    }
    // The group is formed anew after this (HTTPServer::InitializeEventLoops).
    members_.assign(1, this);
    tls_.reset();
    if (settings_.useSSL)
        tls_ = std::make_shared<const TLSContext>(settings_.sslCertificateFilePath, settings_.sslSecurityLevel);
    plugInSlots_->SetLimits(settings_.maxPlugInRequests, settings_.maxPlugInRequestsPerAddress);
    bodySpool_ =
        std::make_shared<BodySpool>(settings_.bodySpoolPath, settings_.maxSpooledBodySize, settings_.bodySpoolLimit);
    refusalLog_.SetInterval(std::chrono::duration_cast<Clock::duration>(
        std::chrono::microseconds(std::max<std::int64_t>(settings_.refusalLogInterval, 0))));
    JoinPlugInSlots();
    // What the group's threads freed after a load goes back to the system
    // (the first loop looks for all).
    freedMemory_ = std::make_unique<FreedMemoryReturner>(settings_.maxFreeMemoryKept, std::chrono::seconds(10));
    listenSocket_ = OpenListeningSocket();
    GetPoller().AddShared(listenSocket_.Get(), listener_);
    listening_ = true;
}

void HTTPProtocol::WakeLoop() {
    if (GetManager() && !GetManager()->IsLoopThread()) GetManager()->GetPoller().Wake();
}

void HTTPProtocol::Close() {
    // The other loops of a group close before the first, which owns the
    // listening socket and the slots.
    if (listening_ && ListenDescriptor() >= 0) GetPoller().Remove(ListenDescriptor());
    if (listenSocket_.IsOpen()) listenSocket_.Close();
    listening_ = false;
    const std::size_t count = GetConnectionCount();
    for (std::size_t i = 0; i < count; ++i) {
        if (HTTPConnection* connection = GetConnection(i)) connection->Close(false);
    }
    LeavePlugInSlots();
    DestroyConnections();
    idle_.clear();
    idleOldest_ = idleNewest_ = nullptr;
    {
        std::lock_guard<std::mutex> lock(offerMutex_);
        offered_ = false;
    }
    roomDue_ = std::numeric_limits<Clock::rep>::max();
    if (group_ == this) {
        connectionCount_ = 0;
        addressConnections_.Clear();
    }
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
    if (restEndAsked_.exchange(false) && listenerPaused_ && restingForRoom_) ResumeListener();
    // At the limit the listener looks again once a loop can make room (one
    // holds an idle connection or a request under way that may be closed),
    // and, rest or not, as soon as one may, unless another loop was asked
    // for the room and ends the rest itself.
    const bool full = group_->OpenConnections() >= GetMaxConnections();
    const Clock::time_point due = restingForRoom_ || !full ? Clock::time_point::max() : GroupRoomDue();
    if (listenerPaused_ && ((pass.now >= listenerPausedUntil_ && (!full || LoopWithBestOffer())) || pass.now >= due))
        ResumeListener();
    auto shorten = [&](Clock::time_point when) {
        const auto until = std::chrono::ceil<std::chrono::milliseconds>(when - pass.now);
        pass.wait = std::max(std::chrono::milliseconds(0), std::min(pass.wait, until));
    };
    if (!timers_.empty()) shorten(timers_.top().when);
    if (listenerPaused_ && listenerPausedUntil_ > pass.now) shorten(listenerPausedUntil_);
    if (listenerPaused_ && due != Clock::time_point::max()) shorten(due);
    std::lock_guard<std::mutex> lock(wakeMutex_);
    if (!woken_.empty() || slotGiven_) pass.wait = std::chrono::milliseconds(0);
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
    if (closeIdleAsked_.exchange(false)) MakeRoomAsked();
    if (accept) AcceptConnections();
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        wokenBeingServed_.swap(woken_);
        for (HTTPConnection* connection : wokenBeingServed_) connection->inWake_ = false;
    }
    for (HTTPConnection* connection : wokenBeingServed_) connection->OnWake();
    wokenBeingServed_.clear();
    bool slotGiven;
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        slotGiven = slotGiven_;
        slotGiven_ = false;
    }
    if (slotGiven) LaunchGivenPlugIns();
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
        const std::size_t count = GetConnectionCount();
        for (std::size_t i = 0; i < count; ++i) {
            if (HTTPConnection* connection = GetConnection(i)) connection->CheckTimeouts(now);
        }
        PublishRoomOffer(now);  // for the other loops, should the limit be reached
        if (freedMemory_) freedMemory_->Check(now);
    }
}

void HTTPProtocol::Listener::OnSocketEvent(unsigned) { protocol_.AcceptConnections(); }

void HTTPProtocol::SetListenerInterest(bool listening) {
    if (ListenDescriptor() < 0 || listening == listening_) return;
    // A socket several loops wait on is taken out of the wait and put back.
    if (listening)
        GetPoller().AddShared(ListenDescriptor(), listener_);
    else
        GetPoller().Remove(ListenDescriptor());
    listening_ = listening;
}

void HTTPProtocol::PauseListener(Clock::duration pause, bool forRoom) {
    listenerPaused_ = true;
    listenerPausedUntil_ = Clock::now() + pause;
    restingForRoom_ = forRoom;
    SetListenerInterest(false);
}

void HTTPProtocol::ResumeListener() {
    listenerPaused_ = false;
    restingForRoom_ = false;
    SetListenerInterest(true);
}

HTTPConnection* HTTPProtocol::TakeIdleConnection() {
    while (!idle_.empty()) {
        HTTPConnection* connection = idle_.back();
        idle_.pop_back();
        if (connection->IsClosed()) return connection;
    }
    return nullptr;
}

void HTTPProtocol::JoinPlugInSlots() {
    LeavePlugInSlots();
    // Called under the slots' lock, on the thread that freed the slot.
    slotLoop_ = plugInSlots_->AddLoop([this] {
        {
            std::lock_guard<std::mutex> lock(wakeMutex_);
            slotGiven_ = true;
        }
        WakeLoop();
    });
    inPlugInSlots_ = true;
}

void HTTPProtocol::LeavePlugInSlots() {
    if (!inPlugInSlots_) return;
    plugInSlots_->RemoveLoop(slotLoop_);
    inPlugInSlots_ = false;
}

void HTTPProtocol::LaunchGivenPlugIns() {
    // Each of them holds the slot it was given now, in the order every
    // loop's requests asked; one that closed meanwhile gave its slot on.
    plugInSlots_->TakeGiven(slotLoop_, slotsGiven_);
    for (void* waiter : slotsGiven_) {
        HTTPConnection* connection = static_cast<HTTPConnection*>(waiter);
        connection->inSlotQueue_ = false;
        connection->slotHeld_ = true;
        connection->OnWake();
    }
    slotsGiven_.clear();
}

std::size_t HTTPProtocol::GetPlugInWaiterCount() const { return plugInSlots_->GetWaiting(); }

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
        // It may be closed for room once it has waited long enough: the
        // other loops look again then.
        const Clock::rep due =
            (IdleSince(connection) + HTTPConnection::kLeastIdleToMakeRoom).time_since_epoch().count();
        Clock::rep before = roomDue_.load();
        while (due < before && !roomDue_.compare_exchange_weak(before, due)) {}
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
    pollfd listener{ListenDescriptor(), POLLIN, 0};
    return ::poll(&listener, 1, 0) > 0 && (listener.revents & POLLIN);
}

HTTPProtocol::Clock::time_point HTTPProtocol::IdleSince(const HTTPConnection& connection) const {
    return connection.requestDeadline_ -
           std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(settings_.readTimeOut));
}

void HTTPProtocol::AcceptConnections() {
    TCPConnectionManager* manager = GetManager();
    for (int accepted = 0; accepted < kAcceptsPerPass; ++accepted) {
        const bool reserved = ReserveConnection();
        if (!reserved) {
            // Below the limit but for accepts under way on other loops: the
            // listener reports the client again if they do not take it.
            if (group_->OpenConnections() < GetMaxConnections()) return;
            if (!ClientWaiting()) return;
            HTTPProtocol* room = LoopToMakeRoom();
            if (room != this) {
                // Another loop holds the connection to close first: it
                // makes the room and takes the client,
                // and this loop's listener rests until then (rested first,
                // so that the end of the rest cannot come before it). Full
                // and nothing to close: the next clients wait in the backlog
                // until a connection closes or a request under way grows
                // old enough to be closed. This loop's listener looks again
                // soon.
                const bool asking = room != nullptr;
                PauseListener(listenerRest_, asking);
                if (asking) {
                    room->closeIdleAsked_ = true;
                    room->WakeLoop();
                }
                return;
            }
            // This loop makes the room, once it knows whose client it is.
        }
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int descriptor = ::accept4(ListenDescriptor(), reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (reserved) DropReservation();
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                manager->ReportSocketBusy();
                PauseListener(listenerRest_);
            } else if (error == EAGAIN || error == EWOULDBLOCK) {
                manager->ReportSocketProgress();
            }
            return;
        }
        manager->ReportSocketProgress();
        if (reserved) KeepReservation();
        DescriptorHandle socket(descriptor);
        const std::uint32_t clientAddress = ntohl(peer.sin_addr.s_addr);
        if (const char* refusal = reserved ? nullptr : MakePlaceAtLimit(clientAddress)) {
            // Reset, so that the refused client costs the server no closing
            // handshake.
            const linger reset{1, 0};
            ::setsockopt(socket.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            GetRefusalLog().Refused(refusal, clientAddress);
            continue;
        }
        const ConnectionsPerAddress::Places& places = group_->addressConnections_.Opened(clientAddress);
        HTTPConnection* connection = TakeIdleConnection();
        try {
            if (!connection) connection = CreateConnection();
        } catch (...) {
            GetStatusUpdater().LogMessage("HTTPProtocol: unable to create a connection: " + DescribeCurrentException());
            connection = nullptr;
        }
        if (!connection) {
            CountConnectionGone();
            group_->addressConnections_.Closed(clientAddress);
            PauseListener(listenerRest_);
            return;  // the socket closes: no connection object to serve it
        }
        connection->addressPlaces_ = &places;
        try {
            connection->Start(std::move(socket), peer, *this);
        } catch (...) {
            GetStatusUpdater().LogMessage("HTTPProtocol: unable to start a connection: " + DescribeCurrentException());
            if (connection->IsClosed()) {
                CountConnectionGone();
                connection->addressPlaces_ = nullptr;
                group_->addressConnections_.Closed(clientAddress);
                idle_.push_back(connection);
            }
        }
    }
}

std::size_t HTTPProtocol::OpenConnections() const {
    const std::uint64_t count = connectionCount_;
    return static_cast<std::size_t>((count & 0xFFFFFFFFu) - (count >> 32));
}

bool HTTPProtocol::ReserveConnection() {
    std::atomic<std::uint64_t>& count = group_->connectionCount_;
    std::uint64_t now = count.load();
    do {
        if ((now & 0xFFFFFFFFu) >= GetMaxConnections()) return false;
    } while (!count.compare_exchange_weak(now, now + kAcceptUnderWay + 1));
    return true;
}

void HTTPProtocol::CountConnectionGone() {
    std::atomic<std::uint64_t>& count = group_->connectionCount_;
    std::uint64_t now = count.load();
    while ((now & 0xFFFFFFFFu) > (now >> 32) && !count.compare_exchange_weak(now, now - 1)) {}
}

void HTTPProtocol::ConnectionClosed(HTTPConnection& connection) {
    CountConnectionGone();
    connection.addressPlaces_ = nullptr;
    group_->addressConnections_.Closed(connection.GetClientAddress());
    idle_.push_back(&connection);
    if (listenerPaused_ && listenerPausedUntil_ <= Clock::now() && ListenDescriptor() >= 0) ResumeListener();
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
    if (wake) WakeLoop();
}

void HTTPProtocol::WakeConnectionAt(HTTPConnection& connection, Clock::time_point when) {
    timers_.push(Timer{when, &connection});
}
