#pragma once
// The HTTP protocol over TCP: the listening socket, the accepting of
// connections into a fixed-size pool, and the serving of their sockets in
// each pass of the connection manager's loop.
//
// A subclass that serves its own connection class overrides the four pool
// slots (GetConnectionCount, GetConnection, CreateConnection,
// DestroyConnections); closed connections are reused for new sockets before
// CreateConnection is asked for another.
//
// At the connection limit the places are shared fairly between the client
// addresses that contend for them (HTTPProtocolRoom.cpp): the room for a
// new client is taken from the address that holds the most places, and
// only from one that holds more than the newcomer's own; while any address
// holds more than its share (the limit divided among the addresses, at
// most connectionSharePerAddress of it), only from such an address. Of that
// address's connections goes the one idle longest (waiting for a request
// it has not begun to send, for 100 ms or more), else the slowest request
// under way (the fewest bytes per second since its head began, of those
// under way for a second or more: a TLS handshake, a head, a body the
// server waits for) or response (one taken below the minimum send rate,
// or any of an address above its share, by its pace over the window). A
// newcomer of the address holding the most gets a place only in place of
// its own connection idle longest on the loop that accepts it, or not at
// all (it is reset at once). With nothing to close, new clients wait in the
// backlog and the listener looks again after 100 ms, or as soon as a
// connection of any loop has grown old enough to be closed. The room is
// made once the new client is accepted and its address known. Below the
// limit no address is bounded: many clients behind one address take every
// place while no other address contends.
//
// Event loops: protocols of one class may serve side by side, each on a
// connection manager (thread) of its own (HTTPServer's event loops). The
// first of the group owns the listening socket, which every loop waits on
// (one of the waiting loops is woken for each client), the plug-in slots,
// the body spool, the refusal log and the count of open connections against
// the limit and the connections of each address; every loop accepts, reads,
// launches and answers its own connections, with no hand-over between loops.
// At the limit the loop that holds the connection to close first (as each
// loop found its own at its last look) takes the next client and makes the
// room for it (asked by the loop that found the limit, when that is
// another, whose listener rests meanwhile), whether its own listener rests
// or not; it then ends the rest of the loops that waited for the room. A
// loop asked that no longer holds that connection passes the request on to
// the loop that does. The TLS context is
// loaded once, by the first, and shared.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <queue>
#include <vector>

#include "Sharewell/HTTP/Server/ConnectionHost.h"
#include "Sharewell/HTTP/Server/ConnectionsPerAddress.h"
#include "Sharewell/HTTP/Server/HTTPConnection.h"
#include "Sharewell/HTTP/Server/HTTPConnectionSettings.h"
#include "Sharewell/HTTP/Server/ObjectPool.h"
#include "Sharewell/HTTP/Server/RefusalLog.h"
#include "Sharewell/HTTP/Server/TCPProtocolBase.h"
#include "Sharewell/HTTP/Server/TLSTransport.h"

class BodySpool;
class FreedMemoryReturner;
class RequestLogSink;

class HTTPProtocol : public TCPProtocolBase, private ConnectionHost {
public:
    using Clock = std::chrono::steady_clock;

    // The shared server's connection limit; the root server builds its
    // protocol with a larger one.
    static constexpr std::uint32_t kDefaultConnectionLimit = 1023;

    // context is handed to every connection; connectionLimit caps
    // SetMaxConnections and sizes the pool.
    HTTPProtocol(StatusUpdater& status, void* context = nullptr,
                 std::uint32_t connectionLimit = kDefaultConnectionLimit);
    ~HTTPProtocol() override;

    // Opens the listening socket and, with useSSL, loads the TLS context.
    void Initialize() override;
    // Closes the listening socket, closes every connection (waiting for
    // running plug-ins) and destroys the connections.
    void Close() override;
    void PrepareSelect(SelectPass& pass) override;
    void ProcessSelect(SelectPass& pass) override;
    // Caps the value at the protocol's connection limit.
    void SetMaxConnections(std::uint32_t maxConnections) override;
    void AcceptConnections() override;

    // The pool slots.
    virtual std::size_t GetConnectionCount();
    virtual HTTPConnection* GetConnection(std::size_t index);
    // A new connection over the settings, the status updater and the
    // context; null when the pool is full.
    virtual HTTPConnection* CreateConnection();
    virtual void DestroyConnections();

    // The settings block the connections are built over.
    HTTPConnectionSettings& GetSettings() { return settings_; }
    const HTTPConnectionSettings& GetSettings() const { return settings_; }
    // Where each finished request is reported (not owned; null: nowhere).
    void SetRequestLog(RequestLogSink* sink) { requestLog_ = sink; }
    // The hooks every connection consults (not owned; null: none). Set
    // before Initialize.
    void SetConnectionHooks(ConnectionHooks* hooks) { hooks_ = hooks; }
    // Connections serving a socket now (readable from any thread), in all
    // and from one client address.
    std::size_t GetOpenConnectionCount() const { return group_->OpenConnections(); }
    std::size_t GetOpenConnectionCount(std::uint32_t clientAddress) const {
        return group_->addressConnections_.Count(clientAddress);
    }
    // Plug-in requests launched and not yet finished, in all and from one
    // client address.
    std::size_t GetRunningPlugInCount() const;
    std::size_t GetRunningPlugInCount(std::uint32_t clientAddress) const;
    // Plug-in requests waiting for a slot, on every loop of the group.
    std::size_t GetPlugInWaiterCount() const;
    // Bytes of request bodies held in the body spool's files now.
    std::uint64_t GetSpooledBodyBytes() const;
    // Where refusals are logged (rate-limited per reason); layers above log
    // their own refusals here too.
    RefusalLog& GetRefusalLog() override { return group_->refusalLog_; }
    std::uint32_t GetConnectionLimit() const { return connectionLimit_; }

    // Before Initialize, on a protocol of the same class as first, which is
    // initialised already: serve first's listening socket on another event
    // loop, with first's settings, request log, hooks, connection limit and
    // listener rest, and share its TLS context, slots, spool, refusal log and
    // connection count.
    void JoinLoopGroup(HTTPProtocol& first);
    // Takes a protocol whose set-up failed out of its group again, so that
    // no other loop asks it for anything.
    void LeaveLoopGroup();
    // How long the listener rests when the connection limit or the system's
    // resources keep it from accepting (100 ms); before JoinLoopGroup.
    void SetListenerRest(Clock::duration rest) { listenerRest_ = rest; }
    // The event loops of the group this protocol serves in (1 alone).
    std::size_t GetEventLoopCount() const { return group_->members_.size(); }

protected:
    using TCPProtocolBase::GetStatusUpdater;
    void* GetContext() const { return context_; }
    // Every protocol of the group, the first one first (this one alone when
    // it serves alone). Fixed before the loops run.
    const std::vector<HTTPProtocol*>& GetLoopGroup() const { return group_->members_; }
    // Ends this protocol's loop's current wait early (any thread).
    void WakeLoop();

private:
    class Listener : public PollClient {
    public:
        Listener(HTTPProtocol& protocol, const void* owner) : PollClient(owner), protocol_(protocol) {}
        void OnSocketEvent(unsigned events) override;

    private:
        HTTPProtocol& protocol_;
    };

    struct Timer {
        Clock::time_point when;
        HTTPConnection* connection;
        bool operator>(const Timer& other) const { return when > other.when; }
    };

    // ConnectionHost
    SocketPoller& GetPoller() override;
    const TLSContext* GetTLSContext() override { return tls_.get(); }
    // The TLS context the group's connections share (null without TLS).
    const std::shared_ptr<const TLSContext>& GetSharedTLSContext() const { return tls_; }
    RequestLogSink* GetRequestLog() override { return requestLog_; }
    ConnectionHooks* GetConnectionHooks() override { return hooks_; }
    void ConnectionClosed(HTTPConnection& connection) override;
    void WakeConnection(HTTPConnection& connection) override;
    void WakeConnectionAt(HTTPConnection& connection, Clock::time_point when) override;
    const std::shared_ptr<PlugInSlots>& GetPlugInSlots() override { return plugInSlots_; }
    const std::shared_ptr<BodySpool>& GetBodySpool() override { return bodySpool_; }
    std::size_t GetPlugInSlotLoop() override { return slotLoop_; }
    void ConnectionIdle(HTTPConnection& connection, bool idle) override;
    std::size_t CountOpenConnections() override { return group_->OpenConnections(); }
    std::size_t CountEventLoops() override { return GetEventLoopCount(); }

    // This loop's place among the slots' waiters, taken and given up.
    void JoinPlugInSlots();
    void LeavePlugInSlots();
    // Serves the connections the slots gave a slot to since the last look.
    void LaunchGivenPlugIns();
    // A client waits in the listening socket's backlog.
    bool ClientWaiting() const;
    // When the connection began to wait idle (its read time-out runs from
    // then).
    Clock::time_point IdleSince(const HTTPConnection& connection) const;
    // What the room at the limit may be taken from, for a newcomer whose
    // address holds newcomerPlaces places already.
    struct RoomRules {
        bool sharing = false;  // shares apply (connectionSharePerAddress gives a place or more)
        std::size_t newcomerPlaces = 0;
        std::size_t share = 0;  // an address's fair share of the places now
        bool anyAboveShare = false;
        // The newcomer's address holds places, within its share, and none
        // holds more than its share: an address holding as many may give it
        // room too (its connection idle longest, else its slowest one), so
        // that among equals a client whose earlier connection is still open
        // is not refused while others hold slow or idle places.
        bool equalsMayGive = false;
    };
    // How good a connection is to close for room: more places held by its
    // address first, then idle before slow, then the one idle longest or
    // the slowest.
    struct RoomRank {
        enum Kind : int { kIdle = 0, kSlowRequest = 1, kSlowResponse = 2 };
        std::size_t places = 0;
        Kind kind = kIdle;
        double measure = 0;  // idle: since when (seconds); slow: bytes per second
    };
    static bool GoesFirst(const RoomRank& a, const RoomRank& b);
    RoomRules RulesFor(std::size_t newcomerPlaces);
    // This loop's connection to close first for room under the rules, of
    // those idle or under way long enough (kLeastIdleToMakeRoom,
    // kLeastAgeToMakeRoom); null when none is. due: when the next one that
    // may yet be grows old enough (unchanged when none will).
    HTTPConnection* FindRoom(Clock::time_point now, const RoomRules& rules, RoomRank& rank, Clock::time_point& due);
    // Looks for this loop's room for a newcomer of an address holding no
    // place, and publishes it to the other loops (what it offers and when
    // the next connection grows old enough).
    void PublishRoomOffer(Clock::time_point now);
    // When this loop's next connection that may be closed to make room grows
    // old enough, as far as the loop last saw; the largest value when none
    // will. Any thread.
    Clock::time_point RoomDue() const;
    // The earliest RoomDue of the group.
    Clock::time_point GroupRoomDue() const;
    // A loop of the group whose RoomDue has come, this one first; null when
    // none. (Its connections may have grown old enough since its last look.)
    HTTPProtocol* LoopDueToMakeRoom(Clock::time_point now) const;
    // The loop of the group whose offer (at its last look) goes first; null
    // when none offers room.
    HTTPProtocol* LoopWithBestOffer() const;
    // Closes this loop's connection of the address idle the longest; false
    // when it holds none idle.
    bool CloseOldestIdleOf(std::uint32_t clientAddress);
    // The loop that makes room at the limit: the one whose offer goes first
    // (this loop's looked at afresh, the others' as they last found theirs);
    // null when none can.
    HTTPProtocol* LoopToMakeRoom();
    // At the limit, makes the place of the client just accepted on this loop
    // under the rules for its address; for a newcomer of the address holding
    // the most, only in place of the address's own connection idle longest.
    // Null when the client has its place; else the reason it is refused.
    const char* MakePlaceAtLimit(std::uint32_t clientAddress);
    // Another loop found the limit with a client waiting and this one
    // offered the room: close that connection and take the client, or pass
    // the request on to the loop whose offer goes first now.
    void MakeRoomAsked();
    // Ends the rest of the other loops whose listeners rest until room is made.
    void EndRestsForRoom();
    HTTPConnection* TakeIdleConnection();
    // The first's count: places taken below the connection limit (low 32
    // bits), of them taken for accepts under way (high 32 bits), in one word
    // so that every loop reads both at once.
    static constexpr std::uint64_t kAcceptUnderWay = std::uint64_t(1) << 32;
    std::size_t OpenConnections() const;
    // Takes a place below the connection limit for a client about to be
    // accepted; false at the limit. The accept then keeps or drops it.
    bool ReserveConnection();
    void KeepReservation() { group_->connectionCount_ -= kAcceptUnderWay; }
    void DropReservation() { group_->connectionCount_ -= kAcceptUnderWay + 1; }
    // A connection counted open is no longer.
    void CountConnectionGone();
    int ListenDescriptor() const { return group_->listenSocket_.Get(); }
    // forRoom: the listener rests until another loop has made room (or the
    // rest ends).
    void PauseListener(Clock::duration pause, bool forRoom = false);
    void ResumeListener();
    void SetListenerInterest(bool listening);

    void* context_;
    const std::uint32_t connectionLimit_;
    HTTPConnectionSettings settings_;
    ObjectPool<HTTPConnection> pool_;
    std::shared_ptr<const TLSContext> tls_;  // the first's, shared by the group
    RequestLogSink* requestLog_ = nullptr;
    ConnectionHooks* hooks_ = nullptr;

    DescriptorHandle listenSocket_;
    Listener listener_;
    bool listening_ = false;
    bool listenerPaused_ = false;
    Clock::time_point listenerPausedUntil_;
    Clock::duration listenerRest_ = std::chrono::milliseconds(100);
    std::atomic<bool> restingForRoom_{false};  // the rest waits for another loop's room
    std::atomic<bool> restEndAsked_{false};    // that loop has made it

    std::vector<HTTPConnection*> idle_;              // closed connections ready for reuse
    std::atomic<std::uint64_t> connectionCount_{0};  // the first's counts the group's
    HTTPProtocol* group_ = this;                     // the first of the group
    std::vector<HTTPProtocol*> members_{this};       // the first's: the group, in order
    std::atomic<bool> closeIdleAsked_{false};        // another loop needs room
    // What this loop offered at its last look (offered_ false: nothing),
    // read by the other loops.
    mutable std::mutex offerMutex_;
    bool offered_ = false;
    RoomRank offer_;
    // When this loop's next connection that may be closed, too young at its
    // last look (or fallen idle since), grows old enough; the largest value
    // when none will.
    std::atomic<Clock::rep> roomDue_{std::numeric_limits<Clock::rep>::max()};
    ConnectionsPerAddress addressConnections_;  // the first's counts the group's

    std::shared_ptr<PlugInSlots> plugInSlots_;
    std::shared_ptr<BodySpool> bodySpool_;
    std::unique_ptr<FreedMemoryReturner> freedMemory_;  // the first's
    RefusalLog refusalLog_;
    std::size_t slotLoop_ = 0;  // this loop's place among the slots' waiters
    bool inPlugInSlots_ = false;
    std::vector<void*> slotsGiven_;  // the connections given a slot, while they are served
    bool slotGiven_ = false;         // under wakeMutex_
    HTTPConnection* idleOldest_ = nullptr;
    HTTPConnection* idleNewest_ = nullptr;

    std::mutex wakeMutex_;
    std::vector<HTTPConnection*> woken_;
    std::vector<HTTPConnection*> wokenBeingServed_;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
    Clock::time_point nextTimeoutScan_;
};
