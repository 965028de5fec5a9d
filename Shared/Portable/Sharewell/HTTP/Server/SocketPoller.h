#pragma once
// The readiness wait of the connection manager's loop, over epoll: unlike
// select it takes descriptors of any number, and its cost follows the sockets
// that are ready, not the sockets that are open. Level-triggered, so a socket
// that still has data is reported again on the next wait.
//
// Only the loop's thread registers sockets and waits; Wake may be called from
// any thread to end a wait early.

#include <cstdint>
#include <vector>

#include "Sharewell/Base/DescriptorHandle.h"

// What a registered socket wants and what it got.
enum PollEvents : unsigned {
    kPollRead = 1,
    kPollWrite = 2,
    kPollHangUp = 4,  // the connection is closed both ways (reported only)
    kPollError = 8,   // reported only
};

// The owner of a registered socket; its owner tag tells which protocol's
// ProcessSelect handles its events.
class PollClient {
public:
    explicit PollClient(const void* owner) : owner_(owner) {}
    virtual ~PollClient();
    const void* GetPollOwner() const { return owner_; }
    void SetPollOwner(const void* owner) { owner_ = owner; }
    virtual void OnSocketEvent(unsigned events) = 0;

private:
    const void* owner_;
};

struct ReadySocket {
    PollClient* client;
    unsigned events;
};

class SocketPoller {
public:
    // SocketSetupError when the kernel refuses the epoll or event descriptor.
    SocketPoller();
    SocketPoller(const SocketPoller&) = delete;
    SocketPoller& operator=(const SocketPoller&) = delete;
    ~SocketPoller();

    // Registers, changes or removes a socket. interest is a mask of kPollRead
    // and kPollWrite; hang-ups and errors are always reported.
    void Add(int descriptor, PollClient& client, unsigned interest);
    void Modify(int descriptor, PollClient& client, unsigned interest);
    void Remove(int descriptor);
    // Registers a listening socket that several pollers (event loops) wait
    // on at once: each readiness wakes one of the pollers that wait now
    // rather than all of them. For reading only; it cannot be changed with
    // Modify, only removed and added again.
    void AddShared(int descriptor, PollClient& client);

    // Waits up to timeoutMilliseconds (0: just looks) and replaces ready with
    // the sockets that are ready. False when the wait failed for want of
    // resources; an interrupted wait or a wake-up gives true with what is ready.
    bool Wait(int timeoutMilliseconds, std::vector<ReadySocket>& ready);

    // Ends the current or next Wait early. Safe from any thread.
    void Wake();

private:
    DescriptorHandle epoll_;
    DescriptorHandle wake_;
};
