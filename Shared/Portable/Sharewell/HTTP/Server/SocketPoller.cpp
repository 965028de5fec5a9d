#include "Sharewell/HTTP/Server/SocketPoller.h"

#include <errno.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>

#include <cstdint>
#include <string>

#include "Sharewell/HTTP/Server/HTTPServerErrors.h"

PollClient::~PollClient() = default;

namespace {

std::uint32_t EpollMask(unsigned interest) {
    // The peer's half-close is asked for only with reading: once the end of
    // its stream has been read, a level-triggered report of it would repeat
    // on every wait.
    std::uint32_t mask = 0;
    if (interest & kPollRead) mask |= EPOLLIN | EPOLLRDHUP;
    if (interest & kPollWrite) mask |= EPOLLOUT;
    return mask;
}

[[noreturn]] void ThrowSetupError(const char* call) {
    throw SocketSetupError(std::string(call) + " failed: " + strerror(errno));
}

}  // namespace

SocketPoller::SocketPoller() : epoll_(::epoll_create1(EPOLL_CLOEXEC)), wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (!epoll_.IsOpen()) ThrowSetupError("epoll_create1");
    if (!wake_.IsOpen()) ThrowSetupError("eventfd");
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;  // the wake-up descriptor is the only one without a client
    if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, wake_.Get(), &event) != 0) ThrowSetupError("epoll_ctl");
}

SocketPoller::~SocketPoller() = default;

void SocketPoller::Add(int descriptor, PollClient& client, unsigned interest) {
    epoll_event event{};
    event.events = EpollMask(interest);
    event.data.ptr = &client;
    if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, descriptor, &event) != 0) ThrowSetupError("epoll_ctl");
}

void SocketPoller::Modify(int descriptor, PollClient& client, unsigned interest) {
    epoll_event event{};
    event.events = EpollMask(interest);
    event.data.ptr = &client;
    if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_MOD, descriptor, &event) != 0) ThrowSetupError("epoll_ctl");
}

void SocketPoller::AddShared(int descriptor, PollClient& client) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLEXCLUSIVE;
    event.data.ptr = &client;
    if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, descriptor, &event) != 0) ThrowSetupError("epoll_ctl");
}

void SocketPoller::Remove(int descriptor) { ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, descriptor, nullptr); }

bool SocketPoller::Wait(int timeoutMilliseconds, std::vector<ReadySocket>& ready) {
    ready.clear();
    epoll_event events[256];
    const int count = ::epoll_wait(epoll_.Get(), events, 256, timeoutMilliseconds);
    if (count < 0) return errno == EINTR;
    for (int i = 0; i < count; ++i) {
        auto* client = static_cast<PollClient*>(events[i].data.ptr);
        if (!client) {
            std::uint64_t drained;
            while (::read(wake_.Get(), &drained, sizeof drained) > 0) {}
            continue;
        }
        unsigned got = 0;
        if (events[i].events & (EPOLLIN | EPOLLRDHUP)) got |= kPollRead;  // a half-close reads as the end of the stream
        if (events[i].events & EPOLLOUT) got |= kPollWrite;
        if (events[i].events & EPOLLHUP) got |= kPollHangUp;
        if (events[i].events & EPOLLERR) got |= kPollError;
        ready.push_back(ReadySocket{client, got});
    }
    return true;
}

void SocketPoller::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof one);
}
