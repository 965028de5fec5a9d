#pragma once
// A list of functions called together: connect adds one and returns a
// connection that can remove it again; calling the signal calls every function
// still connected, in the order they were connected. Safe to use from several
// threads: a call works on a copy of the list taken under the lock, so a
// function may connect or disconnect others (or itself) while it runs; one
// disconnected meanwhile is not called, one connected meanwhile waits for the
// next call.
//
// Small on purpose: the stores include it in most of the web-reports server,
// and a general signal library costs every one of those files seconds to
// compile.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace signal_detail {

struct SlotState {
    std::atomic<bool> connected{true};
};

}  // namespace signal_detail

class SignalConnection {
public:
    SignalConnection() = default;
    explicit SignalConnection(std::weak_ptr<signal_detail::SlotState> slot) : slot_(std::move(slot)) {}

    void disconnect() const {
        if (const auto slot = slot_.lock()) slot->connected = false;
    }
    bool connected() const {
        const auto slot = slot_.lock();
        return slot && slot->connected;
    }

private:
    std::weak_ptr<signal_detail::SlotState> slot_;
};

// Disconnects its connection when it goes away or is given another one.
class ScopedSignalConnection {
public:
    ScopedSignalConnection() = default;
    // Implicit, so that a connection can initialise one directly.
    ScopedSignalConnection(const SignalConnection& connection) : connection_(connection) {}
    ScopedSignalConnection(const ScopedSignalConnection&) = delete;
    ScopedSignalConnection& operator=(const ScopedSignalConnection&) = delete;
    ~ScopedSignalConnection() { connection_.disconnect(); }

    ScopedSignalConnection& operator=(const SignalConnection& connection) {
        connection_.disconnect();
        connection_ = connection;
        return *this;
    }
    void disconnect() const { connection_.disconnect(); }
    bool connected() const { return connection_.connected(); }

private:
    SignalConnection connection_;
};

template <typename Signature>
class Signal;

template <typename... Arguments>
class Signal<void(Arguments...)> {
public:
    using Function = std::function<void(Arguments...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    SignalConnection connect(Function function) {
        auto slot = std::make_shared<Slot>(std::move(function));
        std::lock_guard<std::mutex> lock(mutex_);
        DropDisconnected();
        slots_.push_back(slot);
        return SignalConnection(slot);
    }

    void operator()(Arguments... arguments) const {
        std::vector<std::shared_ptr<Slot>> current;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            current = slots_;
        }
        for (const auto& slot : current) {
            if (slot->connected) slot->function(arguments...);
        }
    }

    std::size_t num_slots() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t count = 0;
        for (const auto& slot : slots_) count += slot->connected ? 1 : 0;
        return count;
    }

private:
    struct Slot : signal_detail::SlotState {
        explicit Slot(Function f) : function(std::move(f)) {}
        Function function;
    };

    // Called under the lock: a list that only grows would keep every
    // disconnected function and what it holds.
    void DropDisconnected() {
        std::erase_if(slots_, [](const std::shared_ptr<Slot>& slot) { return !slot->connected; });
    }

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Slot>> slots_;
};
