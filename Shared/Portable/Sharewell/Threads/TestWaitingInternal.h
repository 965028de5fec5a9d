#pragma once
// The parts of TestWaiting that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Threads/TestWaiting.h"

template <class Predicate>
bool EventuallyTrue(Predicate predicate) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::yield();
    }
    return true;
}
