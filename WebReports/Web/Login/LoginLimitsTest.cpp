// The attempt limits of logins (with time points of the test's choosing) and
// the pool of password checks (with real threads).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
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
        limits.RecordSuccess(place, name, admission);
    else
        limits.RecordFailure(place, name, admission, now);
    return true;
}

// An address that never logged in as the name.
Place At(std::uint32_t address) { return Place{address, std::string(), false}; }
// An address where the name logged in before.
Place Home(std::uint32_t address) { return Place{address, std::string(), true}; }
// A browser that logged in as the name before, at an address.
Place Browser(std::uint32_t address, std::string browser) { return Place{address, std::move(browser), true}; }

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
    EXPECT_TRUE(limits.MayAttempt(At(1), "bob", start));  // another name
    Clock::time_point last = start + 1s;
    for (const auto backoff : {2s, 4s, 8s, 8s}) {
        EXPECT_TRUE(Attempt(limits, At(1), "ann", last));
        EXPECT_FALSE(limits.Admit(At(1), "ann", last + backoff - 1ms).admitted);
        last += backoff;
    }
    // A right password from the address clears nothing there (whoever
    // shares the address failed there): the next wrong one is let through
    // and waits the longest backoff.
    EXPECT_TRUE(Attempt(limits, At(1), "ann", last, Password::Right));
    EXPECT_TRUE(Attempt(limits, At(1), "ann", last));
    EXPECT_FALSE(limits.Admit(At(1), "ann", last + 7999ms).admitted);
    // Forgotten a while after the last failure: the free failures again.
    EXPECT_TRUE(Attempt(limits, At(1), "ann", last + 60s));
    EXPECT_TRUE(Attempt(limits, At(1), "ann", last + 60s));
    EXPECT_FALSE(limits.Admit(At(1), "ann", last + 60s).admitted);
    // A browser's own failures are its own: its right password clears them.
    EXPECT_TRUE(Attempt(limits, Browser(1, "b"), "ann", start));
    EXPECT_TRUE(Attempt(limits, Browser(1, "b"), "ann", start));
    EXPECT_FALSE(limits.Admit(Browser(1, "b"), "ann", start + 999ms).admitted);
    EXPECT_TRUE(Attempt(limits, Browser(1, "b"), "ann", start + 1s, Password::Right));
    EXPECT_TRUE(Attempt(limits, Browser(1, "b"), "ann", start + 1s));
    EXPECT_TRUE(Attempt(limits, Browser(1, "b"), "ann", start + 1s));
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
    const auto first = limits.Admit(Home(7), "ann", start);
    EXPECT_EQ(first.standing, Standing::KnownPlace);
    limits.RecordBusy(Home(7), "ann", first);
    Clock::time_point now = start;
    for (std::uint32_t address = 100; address < 200; ++address, now += 1s) Attempt(limits, At(address), "ann", now);
    EXPECT_FALSE(limits.Admit(At(300), "ann", now).admitted) << "the name is in its backoff";
    // A typo at home, then the right password: checked, though a guesser
    // keeps the name's backoff going.
    EXPECT_TRUE(Attempt(limits, Home(7), "ann", now));
    Attempt(limits, At(301), "ann", now + 1s);
    EXPECT_TRUE(Attempt(limits, Home(7), "ann", now + 2s, Password::Right));
    // The address's failures wait their own backoff (the typo is still
    // one of them: whoever shares the address may have made it).
    EXPECT_TRUE(Attempt(limits, Home(7), "ann", now + 3s));
    EXPECT_FALSE(limits.Admit(Home(7), "ann", now + 3s).admitted);
    // A browser that logged in as the user, from a new address; an address
    // failing for many names does not hold it back.
    for (int other = 0; other < 5; ++other) Attempt(limits, At(400), "x" + std::to_string(other), now);
    EXPECT_FALSE(limits.Admit(At(400), "ann", now).admitted);
    EXPECT_TRUE(Attempt(limits, Browser(400, "b1"), "ann", now));
    EXPECT_TRUE(Attempt(limits, Browser(401, "b1"), "ann", now));
    EXPECT_FALSE(limits.Admit(Browser(402, "b1"), "ann", now).admitted) << "the browser's own failures";
    EXPECT_TRUE(limits.Admit(Browser(402, "b2"), "ann", now).admitted);
}

// A check that finds the right password from a new place is given back to
// the name, and so is one the full pool refused or that another request's
// check answered; a refusal of the pool is no failure of anyone's.
TEST(LoginAttemptLimitsTest, SuccessesRefusalsOfThePoolAndSharedChecksGiveTheNamesCheckBack) {
    LoginAttemptLimits::Limits roomy = SmallLimits();
    roomy.keysOfEachKind = 1000;
    LoginAttemptLimits limits(roomy);
    const Clock::time_point start = Clock::now();
    for (std::uint32_t address = 1; address <= 10; ++address)
        EXPECT_TRUE(Attempt(limits, At(address), "ann", start, Password::Right)) << address;
    for (int busy = 0; busy < 40; ++busy) {
        const auto admission = limits.Admit(At(50), "bob", start);
        ASSERT_TRUE(admission.admitted) << busy;
        EXPECT_EQ(admission.standing, Standing::AddressWithoutFailures) << busy;
        limits.RecordBusy(At(50), "bob", admission);
    }
    EXPECT_TRUE(limits.Admit(At(50), "carl", start).admitted) << "the address's refusals count no failure";
    // Wrong passwords answered by another request's check: failures of the
    // place, no checks of the name's.
    for (int shared = 0; shared < 2; ++shared) {
        ASSERT_TRUE(limits.MayAttempt(At(60 + shared), "dan", start));
        limits.RecordSharedFailure(At(60 + shared), "dan", start);
    }
    EXPECT_EQ(limits.Admit(At(60), "eve", start).standing, Standing::FailingAddress) << "the place failed";
    for (std::uint32_t address = 70; address < 73; ++address)
        EXPECT_TRUE(Attempt(limits, At(address), "dan", start)) << "the name's three checks are all there";
    EXPECT_FALSE(limits.Admit(At(80), "dan", start).admitted);
}

// Checks at once are reserved before they run, at a known place as at any
// other: no more pass together than the free failures, and past them one
// at a time once the backoff ends; a known place ranks first for one of
// them at a time. A check the pool had no slot for is given back without
// starting the backoff again, of the place as of the name.
TEST(LoginAttemptLimitsTest, ChecksAtOnceAreReservedBeforeTheyRun) {
    LoginAttemptLimits limits(SmallLimits());
    const Clock::time_point start = Clock::now();
    for (const Place& place : {Home(7), At(8), Browser(9, "b")}) {
        std::vector<LoginAttemptLimits::Admission> admitted;
        for (int request = 0; request < 10; ++request) {
            const auto admission = limits.Admit(place, "ann" + std::to_string(place.address), start);
            if (admission.admitted) admitted.push_back(admission);
        }
        ASSERT_EQ(admitted.size(), 2u) << place.address;
        EXPECT_EQ(admitted[0].standing == Standing::KnownPlace, place.known) << place.address;
        EXPECT_NE(admitted[1].standing, Standing::KnownPlace) << place.address;
        for (const auto& admission : admitted)
            limits.RecordFailure(place, "ann" + std::to_string(place.address), admission, start);
    }
    // Past the backoff, one at a time.
    const Clock::time_point later = start + 1s;
    const auto one = limits.Admit(Home(7), "ann7", later);
    ASSERT_TRUE(one.admitted);
    EXPECT_FALSE(limits.Admit(Home(7), "ann7", later).admitted);
    EXPECT_FALSE(limits.MayAttempt(Home(7), "ann7", later)) << "nothing of the password is looked at";
    // No slot: given back, and the backoff has not started again.
    limits.RecordBusy(Home(7), "ann7", one);
    EXPECT_TRUE(limits.MayAttempt(Home(7), "ann7", later + 1ms));
    // The name's checks from unknown places likewise.
    LoginAttemptLimits::Limits roomy = SmallLimits();
    roomy.keysOfEachKind = 1000;
    LoginAttemptLimits names(roomy);
    for (std::uint32_t address = 100; address < 103; ++address) Attempt(names, At(address), "bob", start);
    EXPECT_FALSE(names.Admit(At(200), "bob", start + 999ms).admitted) << "the name's backoff";
    const auto busy = names.Admit(At(201), "bob", start + 1s);
    ASSERT_TRUE(busy.admitted);
    names.RecordBusy(At(201), "bob", busy);
    EXPECT_TRUE(names.Admit(At(202), "bob", start + 1s + 1ms).admitted) << "the name's backoff did not start again";
}

// A guesser at the user's own address (an office's shared address, the
// local address of a tunnel) gets there what he gets at an address never
// seen: the user's logins beside him clear nothing, and whatever client of
// the user's is known by its cookie is not held back by him.
TEST(LoginAttemptLimitsTest, AGuesserAtTheUsersAddressGetsWhatHeGetsElsewhere) {
    LoginAttemptLimits::Limits roomy = SmallLimits();
    roomy.keysOfEachKind = 1000;
    roomy.freeChecksPerName = 1000;  // the place's own counts compared
    LoginAttemptLimits limits(roomy);
    const Clock::time_point start = Clock::now();
    std::map<std::string, int> checks;
    int userIn = 0;
    int userTries = 0;
    // Every 100 ms for 30 s a guess, at the user's home and at an address
    // never seen, while the user's browser at home logs in every second.
    for (Clock::time_point now = start; now < start + 30s; now += 100ms) {
        checks["home"] += Attempt(limits, Home(7), "ann", now);
        checks["elsewhere"] += Attempt(limits, At(8), "bob", now);
        if ((now - start) % 1s == 0ms) {
            ++userTries;
            userIn += Attempt(limits, Browser(7, "own"), "ann", now, Password::Right);
        }
    }
    EXPECT_EQ(checks["home"], checks["elsewhere"]);
    EXPECT_EQ(checks["home"], 2 + 5) << "two free, then at 1, 3, 7, 15 and 23 s";
    EXPECT_EQ(userIn, userTries);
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

// A browser's token is random and drawn anew at each login; only its
// digest is stored, and a text of another form has none.
TEST(LoginBrowserTokensTest, ATokenIsNewAtEachLoginAndOnlyItsDigestStored) {
    const std::string token = NewLoginBrowserToken();
    ASSERT_EQ(token.size(), 64u);
    EXPECT_NE(NewLoginBrowserToken(), token);
    const std::string digest = LoginBrowserDigest(token);
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_EQ(digest.find(token.substr(0, 16)), std::string::npos);
    std::string other = token;
    other[40] = other[40] == '0' ? '1' : '0';
    EXPECT_NE(LoginBrowserDigest(other), digest);
    for (const std::string& text :
         {std::string(), token.substr(0, 63), token.substr(0, 63) + "g", token + "0", std::string(64, 'A')})
        EXPECT_EQ(LoginBrowserDigest(text), "") << text;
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

// Requests of a pool on threads of their own, each served or refused under
// its label; a served one's check ends at once unless it is held, then when
// it is let go.
class PoolRequests {
public:
    explicit PoolRequests(const PasswordCheckPool::Limits& limits) : pool(limits) {}
    ~PoolRequests() {
        for (auto& [label, release] : held_) *release = true;
        for (std::thread& thread : threads_) thread.join();
    }

    void Ask(const std::string& label, std::uint32_t address, unsigned rank, bool hold = false) {
        auto release = std::make_shared<std::atomic<bool>>(!hold);
        held_[label] = release;
        threads_.emplace_back([this, label, address, rank, release] {
            const PasswordCheckPool::LoginUnderWay underWay(pool, address);
            try {
                pool.Run(PasswordCheckPool::Claimant{address, rank}, [&] {
                    {
                        std::lock_guard guard(lock_);
                        served_.push_back(label);
                    }
                    while (!*release) std::this_thread::sleep_for(1ms);
                    return 0;
                });
            } catch (const PasswordChecksBusy&) {
                std::lock_guard guard(lock_);
                refused_.push_back(label);
            }
        });
    }
    // Asks and waits until the request waits in the queue.
    void AskToWait(const std::string& label, std::uint32_t address, unsigned rank, bool hold = false) {
        const unsigned before = pool.GetWaiting();
        Ask(label, address, rank, hold);
        EXPECT_TRUE(WaitUntil([&] { return pool.GetWaiting() == before + 1; })) << label;
    }
    void LetGo(const std::string& label) { *held_.at(label) = true; }
    bool WasRefused(const std::string& label) { return Contains(refused_, label); }
    bool WasServed(const std::string& label) { return Contains(served_, label); }
    std::vector<std::string> Served() {
        std::lock_guard guard(lock_);
        return served_;
    }
    std::vector<std::string> Refused() {
        std::lock_guard guard(lock_);
        return refused_;
    }
    void JoinAll() {
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

    PasswordCheckPool pool;

private:
    bool Contains(const std::vector<std::string>& labels, const std::string& label) {
        std::lock_guard guard(lock_);
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    }

    std::mutex lock_;
    std::vector<std::string> served_;
    std::vector<std::string> refused_;
    std::map<std::string, std::shared_ptr<std::atomic<bool>>> held_;
    std::vector<std::thread> threads_;
};

PasswordCheckPool::Limits OneSlotOfFourPlaces() {
    PasswordCheckPool::Limits small;
    small.slots = 1;
    small.waiting = 4;
    small.waitingPerAddress = 2;
    small.wait = 60s;
    return small;
}

// The queue is shared fairly: an address holds at most its places, the
// requests of an address that had more than one under way rank one worse
// for a while, a full queue is refused to the worst rank first (the last of
// it to come), and freed slots go to the best rank, then in order of
// arrival.
TEST(PasswordCheckPoolTest, TheQueueIsSharedFairlyBetweenAddresses) {
    PoolRequests requests(OneSlotOfFourPlaces());
    constexpr std::uint32_t a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
    auto held = std::make_unique<PasswordCheckPool::Slot>(requests.pool, PasswordCheckPool::Claimant{99, 0});
    requests.AskToWait("a1", a, 2);
    requests.AskToWait("a2", a, 2);
    // Past the address's places, with room left: refused.
    requests.Ask("a3", a, 2);
    ASSERT_TRUE(WaitUntil([&] { return requests.WasRefused("a3"); }));
    requests.AskToWait("b1", b, 2);
    requests.AskToWait("c1", c, 2);
    // Full: a newcomer takes the place of the worst (a's, which sent them at
    // once), the last of them; a's other one still ranks worse.
    requests.Ask("d1", d, 2);
    ASSERT_TRUE(WaitUntil([&] { return requests.WasRefused("a2") && requests.pool.GetWaiting() == 4; }));
    requests.Ask("e1", e, 1);
    ASSERT_TRUE(WaitUntil([&] { return requests.WasRefused("a1") && requests.pool.GetWaiting() == 4; }));
    // No waiter ranks behind a newcomer of the later rank: it is refused
    // itself.
    requests.Ask("f1", f, 2);
    ASSERT_TRUE(WaitUntil([&] { return requests.WasRefused("f1"); }));
    held.reset();
    requests.JoinAll();
    // The better rank first, then in order of arrival.
    EXPECT_EQ(requests.Served(), (std::vector<std::string>{"e1", "b1", "c1", "d1"}));
    EXPECT_EQ(requests.Refused(), (std::vector<std::string>{"a3", "a2", "a1", "f1"}));
}

// An address that sends one request at a time is refused when the queue is
// full of its equals, and never ranks worse for it: once it has a place, a
// newcomer of its rank does not take it.
TEST(PasswordCheckPoolTest, RefusalsOfAnAddressAloneRankItNoWorse) {
    PasswordCheckPool::Limits two = OneSlotOfFourPlaces();
    two.waiting = 2;
    PoolRequests requests(two);
    constexpr std::uint32_t x = 1, y = 2, z = 3, w = 4;
    auto held = std::make_unique<PasswordCheckPool::Slot>(requests.pool, PasswordCheckPool::Claimant{99, 0});
    requests.AskToWait("y1", y, 1, true);
    requests.AskToWait("z1", z, 1);
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_THROW(requests.pool.Run(PasswordCheckPool::Claimant{x, 1}, [] { return 0; }), PasswordChecksBusy);
    held.reset();  // y1 runs, held
    ASSERT_TRUE(WaitUntil([&] { return requests.WasServed("y1"); }));
    requests.AskToWait("x1", x, 1);
    requests.Ask("w1", w, 1);
    ASSERT_TRUE(WaitUntil([&] { return requests.WasRefused("w1"); }));
    requests.LetGo("y1");
    requests.JoinAll();
    EXPECT_EQ(requests.Served(), (std::vector<std::string>{"y1", "z1", "x1"}));
}

// A place that logged in as the user (the first rank) is never refused for
// want of a place: it takes a later rank's place, or waits beyond the
// places when the queue holds only its equals, past its address's share
// too, and the later ranks that find it so are refused.
TEST(PasswordCheckPoolTest, TheFirstRankIsNeverRefusedForWantOfAPlace) {
    PasswordCheckPool::Limits limits = OneSlotOfFourPlaces();
    limits.waiting = 2;
    PoolRequests requests(limits);
    constexpr std::uint32_t home = 1, other = 2, late = 3;
    auto held = std::make_unique<PasswordCheckPool::Slot>(requests.pool, PasswordCheckPool::Claimant{99, 0});
    requests.AskToWait("other", other, 1);
    requests.AskToWait("home1", home, 0);
    requests.Ask("home2", home, 0);
    ASSERT_TRUE(WaitUntil([&] { return requests.WasRefused("other"); }));
    requests.AskToWait("home3", home, 0);
    requests.AskToWait("home4", home, 0);
    EXPECT_EQ(requests.pool.GetWaiting(), 4u);
    EXPECT_THROW(requests.pool.Run(PasswordCheckPool::Claimant{late, 1}, [] { return 0; }), PasswordChecksBusy);
    held.reset();
    requests.JoinAll();
    EXPECT_EQ(requests.Served(), (std::vector<std::string>{"home1", "home2", "home3", "home4"}));
    EXPECT_EQ(requests.Refused(), (std::vector<std::string>{"other"}));
}

// A waiter of a later rank loses its turn once later requests went ahead of
// it more often than the pool allows (better ranks that kept coming), not by
// the time it waited; the first rank never loses it.
TEST(PasswordCheckPoolTest, ALaterRankLosesItsTurnAfterAFewOvertakings) {
    PasswordCheckPool::Limits limits = OneSlotOfFourPlaces();
    limits.overtakings = 2;
    PoolRequests requests(limits);
    constexpr std::uint32_t home = 1, other = 2;
    auto held = std::make_unique<PasswordCheckPool::Slot>(requests.pool, PasswordCheckPool::Claimant{99, 0});
    requests.AskToWait("other", other, 1);
    for (const char* label : {"home1", "home2", "home3"}) requests.AskToWait(label, home, 0, true);
    held.reset();
    for (const char* label : {"home1", "home2"}) {
        ASSERT_TRUE(WaitUntil([&] { return requests.WasServed(label); })) << label;
        EXPECT_FALSE(requests.WasRefused("other")) << label;
        requests.LetGo(label);
    }
    ASSERT_TRUE(WaitUntil([&] { return requests.WasServed("home3"); }));
    EXPECT_TRUE(WaitUntil([&] { return requests.WasRefused("other"); })) << "overtaken a third time";
    requests.LetGo("home3");
    requests.JoinAll();
    EXPECT_EQ(requests.Served(), (std::vector<std::string>{"home1", "home2", "home3"}));
}

}  // namespace
