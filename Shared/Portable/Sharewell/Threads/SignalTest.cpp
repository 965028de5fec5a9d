/*
 * Exercises the signal's call order, disconnection, scoped connections and use from several
 * threads. The connected functions record their calls in local counters or lists, which are
 * compared after each call of the signal, and num_slots shows how many functions are still
 * connected.
 */
#include "Sharewell/Threads/Signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST(Signal, CallsConnectedFunctionsInOrderWithTheArguments) {
    Signal<void(int, const std::string&)> signal;
    std::vector<std::string> calls;
    signal.connect([&](int n, const std::string& text) { calls.push_back("a" + std::to_string(n) + text); });
    signal.connect([&](int n, const std::string& text) { calls.push_back("b" + std::to_string(n) + text); });
    signal(1, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x"}));
    EXPECT_EQ(signal.num_slots(), 2u);
}

TEST(Signal, DisconnectedFunctionsAreNotCalledAndAreDropped) {
    Signal<void()> signal;
    int first = 0, second = 0;
    const SignalConnection connection = signal.connect([&] { ++first; });
    signal.connect([&] { ++second; });
    connection.disconnect();
    EXPECT_FALSE(connection.connected());
    signal();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(signal.num_slots(), 1u);
}

TEST(Signal, AFunctionMayDisconnectAnotherOrItselfWhileTheSignalRuns) {
    Signal<void()> signal;
    std::vector<std::string> calls;
    // Declared first and captured by reference, because connect returns the connections only after
    // the function that uses them has been built.
    SignalConnection self, later;
    self = signal.connect([&] {
        calls.push_back("self");
        self.disconnect();
        later.disconnect();
        // This connect removes both disconnected slots from the signal's list, including the one
        // now running. The running call's own copy of the list keeps that function alive until it
        // returns.
        signal.connect([&] { calls.push_back("added"); });
    });
    later = signal.connect([&] { calls.push_back("later"); });
    signal();
    // The later function was in the copied list but is skipped, as its flag is tested just before
    // its turn; the added one is not in that copy.
    EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
    signal();
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "added"}));
}

TEST(Signal, ScopedConnectionDisconnectsWhenItEndsOrIsReassigned) {
    Signal<void()> signal;
    int first = 0, second = 0;
    {
        ScopedSignalConnection scoped = signal.connect([&] { ++first; });
        signal();
        // Reassignment disconnects the first function, so the next call reaches only the second;
        // the end of the scope then disconnects that one, and the third call reaches nothing.
        scoped = signal.connect([&] { ++second; });
        signal();
    }
    signal();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(signal.num_slots(), 0u);
}

TEST(Signal, AConnectionOutlivingItsSignalDoesNothing) {
    SignalConnection connection;
    {
        Signal<void()> signal;
        connection = signal.connect([] {});
        EXPECT_TRUE(connection.connected());
    }
    // The connection holds only a weak pointer, so the slot died with its signal and disconnect
    // finds nothing to change.
    EXPECT_FALSE(connection.connected());
    connection.disconnect();
}

TEST(Signal, ThreadsConnectDisconnectAndCallAtOnce) {
    Signal<void()> signal;
    // Atomic because the signal calls its functions outside its lock, so several threads can be in
    // the steady one at once.
    std::atomic<int> calls{0};
    const ScopedSignalConnection steady = signal.connect([&] { ++calls; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                const ScopedSignalConnection passing = signal.connect([] {});
                signal();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Four threads of 500 calls each reach the steady function 2000 times; every passing
    // connection ended with its round, which leaves one slot.
    EXPECT_EQ(calls.load(), 2000);
    EXPECT_EQ(signal.num_slots(), 1u);
}
