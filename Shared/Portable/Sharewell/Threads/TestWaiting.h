#pragma once
// Test helper: waits until another thread has reached a state that can only be
// observed, not signalled. The limit only keeps a broken build from hanging.

#include <chrono>
#include <thread>

template <class Predicate>
bool EventuallyTrue(Predicate predicate) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::yield();
    }
    return true;
}
