#pragma once
// Notifications passed on to child relays. Anyone may register as a child
// relay, so one notification may go to many relay addresses, some of which
// never answer. Each relay gets one HTTP GET of its client register; one
// thread of the process sends them all and waits for every answer at once
// (poll), so a relay that does not answer costs an open socket, or a place in
// the queue for one, never a thread of its own.
//
// The relays of one notification are a round and share its deadline; a
// relay's own wait for its answer is shorter, so that relays that never answer
// do not keep the sockets from the others for the whole round. What is not
// answered by then is dropped, and the round leaves one line in the critical
// log (at most one a minute) counting what it missed. The answer (the relay's
// count) is read, at most 4 KiB of it, and not acted on.
//
// A relay has one request open at a time; its next waits for it. A relay
// that did not answer its last request, or has had none yet, is suspect: its
// requests get a socket only when no other relay's request waits, and the
// suspects hold at most half of the sockets, so relays that answer are served
// beside any number of silent ones.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Threads/ThreadStarter.h"

struct RelayNotifierLimits {
    std::size_t openRequests = 256;      // sockets open at once, over all rounds
    std::size_t queuedRequests = 20000;  // requests queued or open; a round's further relays are dropped
    std::chrono::milliseconds roundDeadline{60000};
    std::chrono::milliseconds relayWait{10000};  // from the relay's connect to the end of its answer
};

// One GET: where it connects (the relay, or the proxy it goes through) and
// the request's bytes; the URL names it in the log.
struct RelayRequest {
    std::uint32_t relay = 0;    // the relay's IPv4 address, most significant byte first
    std::uint32_t address = 0;  // where to connect: the relay's, or its proxy's
    std::uint16_t port = 0;
    std::string request;
    std::string url;
};

// Requests by how they ended, over all rounds so far.
struct RelayNotifierCounts {
    std::uint64_t answered = 0;
    std::uint64_t unreachable = 0;  // connect refused, reset, closed before an answer
    std::uint64_t unanswered = 0;   // the relay's wait or the round's deadline passed
    std::uint64_t dropped = 0;      // no place in the queue
};

// The notifier's wake-up descriptor could not be made.
VNT_DECLARE_EXCEPTION(RelayNotifierSetupError, ExceptionPL);

class RelayNotifier {
public:
    explicit RelayNotifier(const RelayNotifierLimits& limits = {});
    RelayNotifier(const RelayNotifier&) = delete;
    RelayNotifier& operator=(const RelayNotifier&) = delete;
    // Drops what is left and ends the thread.
    ~RelayNotifier();

    // The process's notifier, made on first use and kept to the end.
    static RelayNotifier& The();
    // Waits until the process's notifier (if made) has nothing left; true when
    // it has nothing left within the time.
    static bool WaitForProcessRounds(std::chrono::milliseconds limit);

    // Queues one round and returns at once.
    void SendRound(std::vector<RelayRequest> requests);
    // True when every request queued so far has ended within the time.
    bool WaitUntilIdle(std::chrono::milliseconds limit);
    RelayNotifierCounts GetCounts();

private:
    struct Round;
    struct Waiting;
    struct Open;
    struct Relay;
    enum class Outcome { answered, unreachable, unanswered, dropped };

    void Run();
    void Enqueue(Waiting waiting);
    void MakeReady(std::uint32_t address, Relay& relay);
    void StartWaiting(std::chrono::steady_clock::time_point now);
    void DropExpired(std::chrono::steady_clock::time_point now);
    void Step(Open& open, short events);
    void Close(Open& open, Outcome outcome);
    void Finish(const std::shared_ptr<Round>& round, const RelayRequest& request, Outcome outcome);

    const RelayNotifierLimits limits_;
    DescriptorHandle wake_;  // an eventfd: new work or the end

    std::mutex mutex_;  // guards what the callers share with the thread
    std::condition_variable idle_;
    std::deque<Waiting> incoming_;
    std::size_t inFlight_ = 0;
    RelayNotifierCounts counts_;
    bool stopping_ = false;

    // The thread's own: the relays with a request open or waiting, and
    // those that answered their last; the relays with requests waiting and none open, in the order
    // they became ready, those that answered and the suspects apart.
    std::unordered_map<std::uint32_t, Relay> relays_;
    std::deque<std::uint32_t> ready_;
    std::deque<std::uint32_t> readySuspects_;
    std::vector<std::unique_ptr<Open>> open_;
    std::size_t openSuspects_ = 0;
    std::chrono::steady_clock::time_point lastSweep_;

    std::unique_ptr<JoinableThread> thread_;  // last: started once the rest is made
};
