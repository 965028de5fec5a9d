/*
 * Sends rounds of notifications to child relays from one worker thread, over non-blocking sockets
 * watched by poll. SendRound puts requests into incoming_ and wakes the worker through an eventfd;
 * Run sorts them into a queue per relay, opens connections as places allow and moves each one on.
 * Each request ends in Finish, which counts it and, with the last of its round, logs the round's
 * misses. The mutex guards what threads share (incoming_, inFlight_, counts, stopping_); the relay
 * queues and open connections belong to the worker alone and need no lock.
 */
#include "RootServer/ClientRegister/RelayNotifier.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Log/LogRateLimit.h"
#include "Sharewell/Log/LogStream.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bounds what is kept of an answer: one that reaches this size counts as answered without waiting
// for its end.
constexpr std::size_t kRelayAnswerLimit = 4096;

// Set by The() alone, so that WaitForProcessRounds can ask for the notifier without creating it.
std::atomic<RelayNotifier*> processNotifier{nullptr};

// Whether the answer is whole: its head and as many body bytes as its
// Content-Length says. An answer without one ends when the relay closes.
bool RelayAnswerComplete(const std::string& answer) {
    // For "HTTP/1.1 200 OK", "Content-Length: 2" and the body "ok" the head ends at 34, so the
    // answer is whole at 34 + 4 + 2 = 40 bytes. The status is not looked at.
    const std::size_t headEnd = answer.find("\r\n\r\n");
    if (headEnd == std::string::npos) return false;
    std::string head = answer.substr(0, headEnd);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    // The leading line end keeps a header whose name merely ends in "content-length" from
    // matching.
    const std::size_t at = head.find("\r\ncontent-length:");
    if (at == std::string::npos) return false;
    std::size_t length = 0;
    // 17 is the length of the text searched for, its CR LF included; the spaces before the number
    // are skipped as non-digits. The cap at each digit keeps a huge number from overflowing.
    for (std::size_t i = at + 17; i < head.size() && head[i] != '\r'; ++i) {
        if (head[i] >= '0' && head[i] <= '9')
            length = std::min<std::size_t>(length * 10 + (head[i] - '0'), kRelayAnswerLimit);
    }
    return answer.size() >= headEnd + 4 + length;
}

}  // namespace

// Shared by the requests of one SendRound and freed with the last of them. The deadline is fixed
// before the worker sees the round; left, counts and firstMissed change under the mutex.
struct RelayNotifier::Round {
    Clock::time_point deadline;
    std::size_t total = 0;
    std::size_t left = 0;
    RelayNotifierCounts counts;
    std::string firstMissed;  // the URL of the first request that was not answered
};

struct RelayNotifier::Waiting {
    std::shared_ptr<Round> round;
    RelayRequest request;
};

// A relay has at most one request open, the others wait here in order. An entry that is suspect,
// closed and empty says no more than a new one, so it can be erased.
struct RelayNotifier::Relay {
    std::deque<Waiting> waiting;
    bool open = false;
    bool suspect = true;  // its last request was not answered, or it had none yet
};

struct RelayNotifier::Open {
    Waiting what;
    // The relay's state when the connection was opened; Close gives back a suspect's place by this
    // copy.
    bool suspect = false;
    DescriptorHandle socket;
    Clock::time_point until;
    bool connected = false;
    std::size_t sent = 0;
    std::string answer;
    bool ended = false;  // the relay closed its side
};

RelayNotifier::RelayNotifier(const RelayNotifierLimits& limits)
    : limits_(limits), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Checked before the thread starts, as Run polls this descriptor.
    if (!wake_.IsOpen()) throw RelayNotifierSetupError("RelayNotifier: eventfd failed");
    thread_ = std::make_unique<JoinableThread>([this] { Run(); });
}

RelayNotifier::~RelayNotifier() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Run may be sleeping in poll without a timeout; this write wakes it to see stopping_. Join
    // then waits until it has finished the requests left over.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof one);
    thread_->Join();
}

RelayNotifier& RelayNotifier::The() {
    // Kept to the end of the process: request threads may send a round while
    // the process ends.
    static RelayNotifier* const notifier = [] {
        auto* made = new RelayNotifier();
        processNotifier = made;
        return made;
    }();
    return *notifier;
}

// With no notifier made there is nothing to wait for, and none is made here.
bool RelayNotifier::WaitForProcessRounds(std::chrono::milliseconds limit) {
    RelayNotifier* notifier = processNotifier.load();
    return notifier == nullptr || notifier->WaitUntilIdle(limit);
}

void RelayNotifier::SendRound(std::vector<RelayRequest> requests) {
    if (requests.empty()) return;
    auto round = std::make_shared<Round>();
    round->deadline = Clock::now() + limits_.roundDeadline;
    round->total = requests.size();
    std::vector<RelayRequest> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // inFlight_ counts waiting and open requests alike. With a limit of 100 and 90 in flight,
        // a round of 25 gets 10 places and 15 are dropped.
        const std::size_t places = limits_.queuedRequests > inFlight_ ? limits_.queuedRequests - inFlight_ : 0;
        const std::size_t taken = std::min(places, requests.size());
        round->left = requests.size();
        // Counts the dropped ones too, because Finish takes one off for each request it ends.
        inFlight_ += requests.size();
        for (std::size_t i = 0; i < taken; ++i) incoming_.push_back(Waiting{round, std::move(requests[i])});
        dropped.assign(std::make_move_iterator(requests.begin() + static_cast<std::ptrdiff_t>(taken)),
                       std::make_move_iterator(requests.end()));
    }
    // Outside the lock above, since Finish takes the same mutex.
    for (const RelayRequest& request : dropped) Finish(round, request, Outcome::dropped);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof one);
}

// False when requests are still in flight at the limit.
bool RelayNotifier::WaitUntilIdle(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return inFlight_ == 0; });
}

RelayNotifierCounts RelayNotifier::GetCounts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
}

// To be called exactly once for each request and without the mutex held: a second call would take
// left and inFlight_ below their true values, a forgotten one would keep WaitUntilIdle waiting.
void RelayNotifier::Finish(const std::shared_ptr<Round>& round, const RelayRequest& request, Outcome outcome) {
    std::string line;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        RelayNotifierCounts* both[] = {&round->counts, &counts_};
        for (RelayNotifierCounts* counts : both) {
            switch (outcome) {
                case Outcome::answered: ++counts->answered; break;
                case Outcome::unreachable: ++counts->unreachable; break;
                case Outcome::unanswered: ++counts->unanswered; break;
                case Outcome::dropped: ++counts->dropped; break;
            }
        }
        if (outcome != Outcome::answered && round->firstMissed.empty()) round->firstMissed = request.url;
        const RelayNotifierCounts& counts = round->counts;
        // Only the round's last request gets here with 0 left, and a round answered in full logs
        // nothing. Of 5 requests with 3 answered, 1 unreachable and 1 dropped, the line tells of 2
        // of 5.
        if (--round->left == 0 && counts.answered < round->total) {
            line = "Could not forward a notification to " + FormatUnsignedDecimal(round->total - counts.answered) +
                   " of " + FormatUnsignedDecimal(round->total) +
                   " child relays: " + FormatUnsignedDecimal(counts.unanswered) + " did not answer in time, " +
                   FormatUnsignedDecimal(counts.unreachable) + " could not be reached, " +
                   FormatUnsignedDecimal(counts.dropped) +
                   " found no place in the queue; the first: " + round->firstMissed;
        }
    }
    if (!line.empty()) {
        // One limit for all rounds; the line is written outside the mutex so that logging doesn't
        // hold up senders.
        static LogRateLimit limit;
        try {
            if (const auto heldBack = limit.Admit()) LogStream("critical") << line << HeldBackNote(*heldBack);
        } catch (...) {
            // The line is lost; the relays it tells of missed this notification.
        }
    }
    // Idle only once the round's line is out.
    std::lock_guard<std::mutex> lock(mutex_);
    if (--inFlight_ == 0) idle_.notify_all();
}

// An open relay is not listed; Close lists it again once its request has ended. This keeps a relay
// to one connection at a time.
void RelayNotifier::MakeReady(std::uint32_t address, Relay& relay) {
    if (relay.open || relay.waiting.empty()) return;
    (relay.suspect ? readySuspects_ : ready_).push_back(address);
}

void RelayNotifier::Enqueue(Waiting waiting) {
    const std::uint32_t address = waiting.request.relay;
    Relay& relay = relays_[address];
    relay.waiting.push_back(std::move(waiting));
    // A longer queue means the relay is listed already or has a request open.
    if (relay.waiting.size() == 1) MakeReady(address, relay);
}

void RelayNotifier::StartWaiting(Clock::time_point now) {
    // Relays that failed or are still unproven get at most half the places, but at least one: 4 of
    // 8, 1 of 1. They come up only when no proven relay is ready, so dead relays can't take all
    // connections until they time out.
    const std::size_t suspectPlaces = std::max<std::size_t>(1, limits_.openRequests / 2);
    while (open_.size() < limits_.openRequests) {
        std::deque<std::uint32_t>* queue = &ready_;
        if (ready_.empty()) {
            if (readySuspects_.empty() || openSuspects_ >= suspectPlaces) return;
            queue = &readySuspects_;
        }
        const std::uint32_t address = queue->front();
        queue->pop_front();
        Relay& relay = relays_[address];
        if (relay.open || relay.waiting.empty()) continue;  // listed twice after a sweep
        Waiting next = std::move(relay.waiting.front());
        relay.waiting.pop_front();
        // The round ended while the request waited; no connection is tried, and the relay's next
        // request gets its turn.
        if (now >= next.round->deadline) {
            Finish(next.round, next.request, Outcome::unanswered);
            MakeReady(address, relay);
            continue;
        }
        auto open = std::make_unique<Open>();
        open->socket.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(next.request.port);
        target.sin_addr.s_addr = htonl(next.request.address);
        // A non-blocking connect normally reports EINPROGRESS; Step learns later how it came out.
        // Any other error ends the request at once.
        if (!open->socket.IsOpen() ||
            (::connect(open->socket.Get(), reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 &&
             errno != EINPROGRESS)) {
            Finish(next.round, next.request, Outcome::unreachable);
            relay.suspect = true;
            MakeReady(address, relay);
            continue;
        }
        relay.open = true;
        open->suspect = relay.suspect;
        if (open->suspect) ++openSuspects_;
        open->until = std::min(next.round->deadline, now + limits_.relayWait);
        open->what = std::move(next);
        open_.push_back(std::move(open));
    }
}

void RelayNotifier::DropExpired(Clock::time_point now) {
    // Each relay's requests wait in the order of their rounds, whose
    // deadlines come in that order too: the ended ones are at the front.
    if (now - lastSweep_ < std::chrono::seconds(1)) return;
    // At most one sweep a second, as each walks all relays.
    lastSweep_ = now;
    for (auto place = relays_.begin(); place != relays_.end();) {
        Relay& relay = place->second;
        while (!relay.waiting.empty() && now >= relay.waiting.front().round->deadline) {
            Finish(relay.waiting.front().round, relay.waiting.front().request, Outcome::unanswered);
            relay.waiting.pop_front();
        }
        // An entry not suspect is kept even when empty: it remembers that the relay answered last
        // time.
        if (!relay.open && relay.waiting.empty() && relay.suspect)
            place = relays_.erase(place);
        else
            ++place;
    }
}

// Leaves open_ alone, since Run calls this while walking it and drops the connection afterwards.
// The relay must be marked closed before MakeReady, which skips open ones.
void RelayNotifier::Close(Open& open, Outcome outcome) {
    if (open.suspect) --openSuspects_;
    const std::uint32_t address = open.what.request.relay;
    Relay& relay = relays_[address];
    relay.open = false;
    relay.suspect = outcome != Outcome::answered;
    Finish(open.what.round, open.what.request, outcome);
    if (relay.waiting.empty() && relay.suspect)
        relays_.erase(address);
    else
        MakeReady(address, relay);
}

// Does one piece of work for each wake-up: check the connection and send, or receive. A failure is
// told by closing the socket, which Run takes as unreachable.
void RelayNotifier::Step(Open& open, short events) {
    const int socket = open.socket.Get();
    if (!open.connected) {
        int error = 0;
        socklen_t size = sizeof error;
        // poll reports the socket when the connect has ended, well or badly; SO_ERROR tells which.
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            open.socket.Close();
            return;
        }
        open.connected = true;
    }
    const std::string& request = open.what.request.request;
    if (open.sent < request.size()) {
        if ((events & POLLOUT) == 0) return;
        // MSG_NOSIGNAL makes a connection closed by the relay an error here instead of a SIGPIPE,
        // which by default ends the process. A partial send goes on from open.sent at the next
        // wake-up.
        const ssize_t sent = ::send(socket, request.data() + open.sent, request.size() - open.sent, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (sent <= 0) {
            open.socket.Close();
            return;
        }
        open.sent += static_cast<std::size_t>(sent);
        return;
    }
    // Hang-ups and errors go on to recv as well, which fetches data still waiting or reports the
    // end.
    if ((events & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    char buffer[1024];
    const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got <= 0) {
        // Closed: an answer if one came.
        if (open.answer.empty())
            open.socket.Close();
        else
            open.ended = true;
        return;
    }
    open.answer.append(buffer, static_cast<std::size_t>(got));
}

void RelayNotifier::Run() {
    std::vector<pollfd> watched;
    while (true) {
        std::deque<Waiting> arrived;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
            // Swapped out whole, so the lock is held briefly and Enqueue runs without it.
            arrived.swap(incoming_);
        }
        for (Waiting& waiting : arrived) Enqueue(std::move(waiting));
        DropExpired(Clock::now());
        StartWaiting(Clock::now());

        // Entry 0 is the wake-up descriptor and open_[i] is entry i + 1; open_ must stay unchanged
        // from here to the loop that reads the results.
        watched.assign(1, pollfd{wake_.Get(), POLLIN, 0});
        Clock::time_point next = Clock::time_point::max();
        for (const auto& open : open_) {
            const bool sending = !open->connected || open->sent < open->what.request.request.size();
            watched.push_back(pollfd{open->socket.Get(), static_cast<short>(sending ? POLLOUT : POLLIN), 0});
            next = std::min(next, open->until);
        }
        // Relays may wait with no place free; waking for the next sweep lets their requests end
        // soon after their deadline.
        if (!ready_.empty() || !readySuspects_.empty()) next = std::min(next, lastSweep_ + std::chrono::seconds(1));
        int timeout = -1;
        if (next != Clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            // The cast cuts fractions off, so 12.7 ms become 12; the added one makes poll wake
            // after the deadline instead of just before it, which would cost empty turns.
            timeout = static_cast<int>(std::clamp<std::int64_t>(left + 1, 0, 60000));
        }
        if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) continue;
        if (watched[0].revents != 0) {
            std::uint64_t count = 0;
            // Resets the eventfd to 0, or poll would return at once from then on. incoming_ is
            // emptied after this, so a round sent in between is not missed.
            [[maybe_unused]] const ssize_t read = ::read(wake_.Get(), &count, sizeof count);
        }

        const Clock::time_point now = Clock::now();
        std::vector<std::unique_ptr<Open>> still;
        still.reserve(open_.size());
        for (std::size_t i = 0; i < open_.size(); ++i) {
            Open& open = *open_[i];
            // Runs before the deadline is checked, so an answer that completes in this turn still
            // counts.
            if (watched[i + 1].revents != 0) Step(open, watched[i + 1].revents);
            if (!open.socket.IsOpen())
                Close(open, Outcome::unreachable);
            else if (RelayAnswerComplete(open.answer) || open.answer.size() >= kRelayAnswerLimit || open.ended)
                Close(open, Outcome::answered);
            else if (now >= open.until)
                Close(open, Outcome::unanswered);
            else
                still.push_back(std::move(open_[i]));
        }
        open_ = std::move(still);
    }
    // The end: what is left is dropped unanswered.
    for (const auto& open : open_) Finish(open->what.round, open->what.request, Outcome::unanswered);
    open_.clear();
    for (auto& [address, relay] : relays_)
        for (const Waiting& waiting : relay.waiting) Finish(waiting.round, waiting.request, Outcome::unanswered);
    relays_.clear();
    std::deque<Waiting> left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        left.swap(incoming_);
    }
    // Also ends what arrived but was never queued, so that each accepted request is counted and
    // the wait for idle can finish.
    for (const Waiting& waiting : left) Finish(waiting.round, waiting.request, Outcome::unanswered);
}
