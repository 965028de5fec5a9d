// The attempt limits of logins (with time points of the test's choosing) and
// the pool of password checks (with real threads).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WebReports/Web/Login/LoginAttemptLimits.h"
#include "WebReports/Web/Login/LoginBrowserTokens.h"
#include "WebReports/Web/Login/PasswordCheckPool.h"

namespace {

using namespace std::chrono_literals;
using Clock = LoginAttemptLimits::Clock;
using Place = LoginAttemptLimits::Place;
using Standing = LoginAttemptLimits::Standing;

LoginAttemptLimits::Limits SmallLimits() {
    LoginAttemptLimits::Limits limits;
    limits.freeFailuresPerAddress = 4;
    limits.freeFailuresPerPlaceAndName = 2;
    limits.freeChecksPerName = 3;
    limits.firstBackoff = 1s;
    limits.longestBackoff = 8s;
    limits.memory = 60s;
    limits.keysOfEachKind = 3;
    limits.knownAddressesPerName = 2;
    return limits;
}

enum class Password { Wrong, Right };

// One login attempt as the gate makes it: admitted or not, and when
// admitted its outcome recorded.
bool Attempt(LoginAttemptLimits& limits, const Place& place, const std::string& name, Clock::time_point now,
             Password password = Password::Wrong) {
    const LoginAttemptLimits::Admission admission = limits.Admit(place, name, now);
    if (!admission.admitted) return false;
    if (password == Password::Right)
        limits.RecordSuccess(place, name, admission, now);
    else
        limits.RecordFailure(place, name, admission, now);
    return true;
}

Place At(std::uint32_t address, std::string browser = std::string()) { return Place{address, std::move(browser)}; }

TEST(LoginAttemptLimitsTest, BackoffDoublesUpToItsLongestAndEndsWithASuccessOrTime) {
    LoginAttemptLimits::Limits roomy = SmallLimits();
    roomy.freeChecksPerName = 100;
    LoginAttemptLimits limits(roomy);
    const Clock::time_point start = Clock::now();
    // Two free failures of the name from the address, then 1, 2, 4, 8, 8
    // seconds of backoff.
    EXPECT_TRUE(Attempt(limits, At(1), "Ann", start));
    EXPECT_TRUE(Attempt(limits, At(1), "ann", start));
    EXPECT_FALSE(limits.Admit(At(1), "ANN", start + 999ms).admitted);
    EXPECT_TRUE(limits.Admit(At(1), "bob", start).admitted);  // another name
    Clock::time_point last = start + 1s;
    for (const auto backoff : {2s, 4s, 8s, 8s}) {
        EXPECT_TRUE(Attempt(limits, At(1), "ann", last));
        EXPECT_FALSE(limits.Admit(At(1), "ann", last + backoff - 1ms).admitted);
        last += backoff;
    }
    EXPECT_TRUE(Attempt(limits, At(1), "ann", last, Password::Right));
    EXPECT_TRUE(Attempt(limits, At(1), "ann", last));
    EXPECT_TRUE(Attempt(limits, At(1), "ann", last));
    EXPECT_FALSE(limits.Admit(At(1), "ann", last + 1ms).admitted);
    EXPECT_TRUE(limits.Admit(At(1), "ann", last + 60s).admitted);  // forgotten
}

// Wrong passwords from addresses that change with every try: the name's
// password is checked a few times freely, then once per backoff of the
// name, whatever the addresses; attempts at once do not pass together, and
// the right password from such an address waits too.
TEST(LoginAttemptLimitsTest, RotatingAddressesGetTheNamesChecksAndNoMore) {
    LoginAttemptLimits::Limits roomy = SmallLimits();
    roomy.keysOfEachKind = 1000;
    LoginAttemptLimits limits(roomy);
    const Clock::time_point start = Clock::now();
    std::uint32_t address = 100;
    int checked = 0;
    // Every 100 ms for 16 s, from a new address each time.
    for (Clock::time_point now = start; now < start + 16s; now += 100ms)
        checked += Attempt(limits, At(address++), "ann", now);
    // 3 free, then at 1, 3, 7 and 15 s after the third.
    EXPECT_EQ(checked, 7);
    EXPECT_FALSE(Attempt(limits, At(address++), "ann", start + 16s, Password::Right));
    EXPECT_TRUE(Attempt(limits, At(address++), "bob", start + 16s)) << "another name";
    // Admitted checks count before their outcome.
    LoginAttemptLimits atOnce(roomy);
    int admitted = 0;
    for (std::uint32_t at = 1; at <= 10; ++at) admitted += atOnce.Admit(At(at), "zed", start).admitted;
    EXPECT_EQ(admitted, 3);
}

// The user logs in from where the user logged in before (an address, or a
// browser from any address) whatever other places failed for the name, and
// after a typo of the own; those places' own failures are limited apart.
TEST(LoginAttemptLimitsTest, PlacesThatLoggedInBeforeAreNotHeldBackByOthers) {
    LoginAttemptLimits::Limits roomy = SmallLimits();
    roomy.keysOfEachKind = 1000;
    LoginAttemptLimits limits(roomy);
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(Attempt(limits, At(7), "ann", start, Password::Right));
    EXPECT_EQ(limits.Admit(At(7), "ann", start).standing, Standing::KnownPlace);
    Clock::time_point now = start;
    for (std::uint32_t address = 100; address < 200; ++address, now += 1s) Attempt(limits, At(address), "ann", now);
    EXPECT_FALSE(limits.Admit(At(300), "ann", now).admitted) << "the name is in its backoff";
    // A typo at home, then the right password: checked, though a guesser
    // keeps the name's backoff going.
    EXPECT_TRUE(Attempt(limits, At(7), "ann", now));
    Attempt(limits, At(301), "ann", now + 59s);
    EXPECT_TRUE(Attempt(limits, At(7), "ann", now + 60s, Password::Right));
    // Its own failures wait their own backoff.
    EXPECT_TRUE(Attempt(limits, At(7), "ann", now + 61s));
    EXPECT_TRUE(Attempt(limits, At(7), "ann", now + 61s));
    EXPECT_FALSE(limits.Admit(At(7), "ann", now + 61s).admitted);
    // A browser that logged in as the user, from a new address; an address
    // failing for many names does not hold it back.
    for (int other = 0; other < 5; ++other) Attempt(limits, At(400), "x" + std::to_string(other), now);
    EXPECT_FALSE(limits.Admit(At(400), "ann", now).admitted);
    EXPECT_TRUE(Attempt(limits, At(400, "b1"), "ann", now));
    EXPECT_TRUE(Attempt(limits, At(401, "b1"), "ann", now));
    EXPECT_FALSE(limits.Admit(At(402, "b1"), "ann", now).admitted) << "the browser's own failures";
    EXPECT_TRUE(limits.Admit(At(402, "b2"), "ann", now).admitted);
}

// A check that finds the right password from a new place is given back to
// the name; a request refused by the full pool counts against its address
// and gives its check back.
TEST(LoginAttemptLimitsTest, SuccessesAndRefusalsOfThePoolGiveTheNamesCheckBack) {
    LoginAttemptLimits::Limits roomy = SmallLimits();
    roomy.keysOfEachKind = 1000;
    roomy.knownAddressesPerName = 100;
    LoginAttemptLimits limits(roomy);
    const Clock::time_point start = Clock::now();
    for (std::uint32_t address = 1; address <= 10; ++address)
        EXPECT_TRUE(Attempt(limits, At(address), "ann", start, Password::Right)) << address;
    for (int busy = 0; busy < 4; ++busy) {
        const auto admission = limits.Admit(At(50), "bob", start);
        ASSERT_TRUE(admission.admitted) << busy;
        EXPECT_EQ(admission.standing, busy == 0 ? Standing::AddressWithoutFailures : Standing::FailingAddress);
        limits.RecordBusy(At(50), "bob", admission, start);
    }
    EXPECT_FALSE(limits.Admit(At(50), "carl", start).admitted) << "the address's four refusals count";
    EXPECT_TRUE(limits.Admit(At(51), "bob", start).admitted) << "bob's checks were given back";
}

TEST(LoginAttemptLimitsTest, AnAddressTryingManyNamesIsThrottledAndKeysAreBounded) {
    LoginAttemptLimits::Limits roomy = SmallLimits();
    roomy.freeChecksPerName = 100;
    LoginAttemptLimits limits(roomy);
    const Clock::time_point start = Clock::now();
    for (int name = 0; name < 4; ++name) Attempt(limits, At(7), "user" + std::to_string(name), start);
    EXPECT_FALSE(limits.Admit(At(7), "someone", start).admitted);
    EXPECT_TRUE(limits.Admit(At(8), "someone", start).admitted);
    // Only three keys of each kind are kept: the oldest goes first.
    Attempt(limits, At(8), "x", start);
    Attempt(limits, At(8), "x", start + 1ms);
    EXPECT_FALSE(limits.Admit(At(8), "x", start + 2ms).admitted);
    for (int other = 0; other < 3; ++other)
        Attempt(limits, At(20 + other), "y" + std::to_string(other), start + 10ms + 1ms * other);
    EXPECT_TRUE(limits.Admit(At(8), "x", start + 20ms).admitted);
    // A name in its backoff is not pushed out by new names.
    LoginAttemptLimits::Limits few = SmallLimits();
    few.freeChecksPerName = 2;
    LoginAttemptLimits names(few);
    for (std::uint32_t address = 40; address < 42; ++address) Attempt(names, At(address), "ann", start);
    for (int other = 0; other < 5; ++other) Attempt(names, At(50 + other), "n" + std::to_string(other), start);
    EXPECT_FALSE(names.Admit(At(60), "ann", start + 1ms).admitted);
    // A name keeps two known addresses, the latest.
    for (std::uint32_t address = 30; address < 33; ++address)
        Attempt(limits, At(address), "kim", start + 1ms * address, Password::Right);
    EXPECT_NE(limits.Admit(At(30), "kim", start + 40ms).standing, Standing::KnownPlace);
    EXPECT_EQ(limits.Admit(At(32), "kim", start + 40ms).standing, Standing::KnownPlace);
    // Names are keyed by their first 128 bytes in lower case.
    EXPECT_EQ(LoginNameKey(std::string(200, 'A')), std::string(128, 'a'));
}

// An old password typed into a page of a login counts by the name alone.
TEST(LoginAttemptLimitsTest, APasswordTypedIntoAPageIsLimitedByName) {
    LoginAttemptLimits limits(SmallLimits());
    const Clock::time_point start = Clock::now();
    limits.RecordNameFailure("Ann", start);
    EXPECT_TRUE(limits.MayAttemptName("ann", start));
    limits.RecordNameFailure("ann", start);
    EXPECT_FALSE(limits.MayAttemptName("ANN", start + 999ms));
    EXPECT_TRUE(limits.Admit(At(1), "ann", start).admitted) << "logins are counted apart";
    limits.RecordNameSuccess("ann");
    EXPECT_TRUE(limits.MayAttemptName("ann", start + 1ms));
}

// A browser's token names its user and is this server's own.
TEST(LoginBrowserTokensTest, ATokenNamesOneUserAndKeepsTheBrowser) {
    const std::string token = MakeLoginBrowserToken("Ann", "");
    ASSERT_EQ(token.size(), 64u);
    const std::string browser = LoginBrowserOf(token, "ann");
    EXPECT_EQ(browser, token.substr(0, 32));
    EXPECT_EQ(LoginBrowserOf(token, "bob"), "");
    std::string forged = token;
    forged[40] = forged[40] == '0' ? '1' : '0';
    EXPECT_EQ(LoginBrowserOf(forged, "ann"), "");
    EXPECT_EQ(LoginBrowserOf("", "ann"), "");
    EXPECT_EQ(LoginBrowserOf(token.substr(0, 63) + "g", "ann"), "");
    const std::string forBob = MakeLoginBrowserToken("bob", token);
    EXPECT_EQ(LoginBrowserOf(forBob, "bob"), browser) << "the same browser";
    EXPECT_NE(MakeLoginBrowserToken("ann", "").substr(0, 32), browser) << "a new browser";
}

// Waits (bounded) until the condition holds.
template <typename Condition>
bool WaitUntil(Condition condition) {
    const auto deadline = Clock::now() + 30s;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(PasswordCheckPoolTest, AtMostItsSlotsRunAndTheRestWaitOrAreRefused) {
    PasswordCheckPool::Limits small;
    small.slots = 2;
    small.waiting = 2;
    small.wait = 20s;
    PasswordCheckPool pool(small);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<bool> release{false};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (std::uint32_t i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            pool.Run(PasswordCheckPool::Claimant{i + 1, 1}, [&] {
                const int now = ++running;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {}
                while (!release) std::this_thread::sleep_for(1ms);
                --running;
                return 0;
            });
            ++done;
        });
    }
    // Two run and two wait: a fifth of the same standing finds no place.
    ASSERT_TRUE(WaitUntil([&] { return pool.GetBusySlots() == 2 && pool.GetWaiting() == 2; }));
    EXPECT_THROW(pool.Run(PasswordCheckPool::Claimant{9, 1}, [] { return 0; }), PasswordChecksBusy);
    release = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(most.load(), 2);
    EXPECT_EQ(done.load(), 4);

    // A wait that ends without a slot is refused.
    small.waiting = 4;
    small.wait = 10ms;
    PasswordCheckPool shortWait(small);
    PasswordCheckPool::Slot first(shortWait, {});
    PasswordCheckPool::Slot second(shortWait, {});
    EXPECT_THROW(shortWait.Run([] { return 0; }), PasswordChecksBusy);
}

// The queue is shared fairly: an address holds at most its places, a
// refusal ranks the address's waiters one worse, a full queue is refused to
// the addresses that fill it (the worst rank first, the address with the
// most places first), and freed slots go to the best rank, then in order of
// arrival.
TEST(PasswordCheckPoolTest, TheQueueIsSharedFairlyBetweenAddresses) {
    PasswordCheckPool::Limits small;
    small.slots = 1;
    small.waiting = 4;
    small.waitingPerAddress = 2;
    small.wait = 20s;
    PasswordCheckPool pool(small);
    std::mutex lock;
    std::vector<std::string> served;
    std::vector<std::string> refused;
    const auto wasRefused = [&](const std::string& label) {
        std::lock_guard guard(lock);
        return std::find(refused.begin(), refused.end(), label) != refused.end();
    };
    std::vector<std::thread> threads;
    const auto ask = [&](const std::string& label, std::uint32_t address, unsigned rank) {
        threads.emplace_back([&, label, address, rank] {
            try {
                pool.Run(PasswordCheckPool::Claimant{address, rank}, [&] {
                    std::lock_guard guard(lock);
                    served.push_back(label);
                    return 0;
                });
            } catch (const PasswordChecksBusy&) {
                std::lock_guard guard(lock);
                refused.push_back(label);
            }
        });
    };
    constexpr std::uint32_t a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
    auto held = std::make_unique<PasswordCheckPool::Slot>(pool, PasswordCheckPool::Claimant{99, 0});
    ask("a1", a, 2);
    ASSERT_TRUE(WaitUntil([&] { return pool.GetWaiting() == 1; }));
    ask("a2", a, 2);
    ASSERT_TRUE(WaitUntil([&] { return pool.GetWaiting() == 2; }));
    // Past the address's places, with room left: refused, and the address's
    // waiters rank worse from now on.
    ask("a3", a, 2);
    ASSERT_TRUE(WaitUntil([&] { return wasRefused("a3"); }));
    ask("b1", b, 2);
    ASSERT_TRUE(WaitUntil([&] { return pool.GetWaiting() == 3; }));
    ask("b2", b, 2);
    ASSERT_TRUE(WaitUntil([&] { return pool.GetWaiting() == 4; }));
    // Full: a newcomer takes the place of the worst (a's, charged), the last
    // of the address that holds the most places.
    ask("d1", d, 2);
    ASSERT_TRUE(WaitUntil([&] { return wasRefused("a2") && pool.GetWaiting() == 4; }));
    ask("c1", c, 1);
    ASSERT_TRUE(WaitUntil([&] { return wasRefused("a1") && pool.GetWaiting() == 4; }));
    // Of equal ranks, the address with two places gives one up.
    ask("e1", e, 2);
    ASSERT_TRUE(WaitUntil([&] { return wasRefused("b2") && pool.GetWaiting() == 4; }));
    // b was refused once: its last waiter ranks worse than a newcomer.
    ask("f1", f, 2);
    ASSERT_TRUE(WaitUntil([&] { return wasRefused("b1") && pool.GetWaiting() == 4; }));
    // Every address holds one place of the same rank now: a newcomer of
    // that rank is refused itself.
    EXPECT_THROW(pool.Run(PasswordCheckPool::Claimant{7, 2}, [] { return 0; }), PasswordChecksBusy);
    held.reset();
    for (std::thread& thread : threads) thread.join();
    // The better rank first, then in order of arrival.
    EXPECT_EQ(served, (std::vector<std::string>{"c1", "d1", "e1", "f1"}));
    EXPECT_EQ(refused, (std::vector<std::string>{"a3", "a2", "a1", "b2", "b1"}));
}

}  // namespace
