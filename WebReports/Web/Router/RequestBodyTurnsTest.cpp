// The turns of long request bodies, with real threads: the bounds in all and
// of one claimant, the turns passing from claimant to claimant, and the
// refusals for want of a waiting place and after the wait.

#include "WebReports/Web/Router/RequestBodyTurns.h"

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

namespace {

using namespace std::chrono_literals;

// Waits (bounded) until the condition holds.
template <typename Condition>
bool WaitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Requests on threads of their own, each holding its turn until let go;
// the order in which they got their turns, and the ones refused.
class BodyRequests {
public:
    BodyRequests(const RequestBodyTurns::Limits& limits, std::chrono::milliseconds wait) : turns(limits), wait_(wait) {}
    ~BodyRequests() {
        for (auto& [label, release] : held_) *release = true;
        for (std::thread& thread : threads_) thread.join();
    }

    // Asks for a turn and waits until it is held or waits.
    void Ask(const std::string& label, const std::string& claimant, std::uint64_t bytes) {
        const RequestBodyTurns::State before = turns.Now();
        auto release = std::make_shared<std::atomic<bool>>(false);
        held_[label] = release;
        threads_.emplace_back([this, label, claimant, bytes, release] {
            try {
                const RequestBodyTurns::Turn turn(turns, claimant, bytes, wait_);
                {
                    const std::lock_guard guard(lock_);
                    served_.push_back(label);
                }
                while (!*release) std::this_thread::sleep_for(1ms);
            } catch (const RequestBodiesBusy&) {
                const std::lock_guard guard(lock_);
                refused_.push_back(label);
            }
        });
        EXPECT_TRUE(WaitUntil([&] {
            const RequestBodyTurns::State now = turns.Now();
            return now.held + now.waiting + now.refused == before.held + before.waiting + before.refused + 1;
        })) << label;
        Settle();
    }
    // Lets the request go and waits until its turn is given back.
    void LetGo(const std::string& label) {
        const std::uint64_t given = turns.Now().given;
        const std::size_t held = turns.Now().held;
        *held_.at(label) = true;
        EXPECT_TRUE(WaitUntil([&] { return turns.Now().held < held || turns.Now().given > given; })) << label;
        Settle();
    }
    std::vector<std::string> Served() {
        const std::lock_guard guard(lock_);
        return served_;
    }
    std::vector<std::string> Refused() {
        const std::lock_guard guard(lock_);
        return refused_;
    }

    RequestBodyTurns turns;

private:
    const std::chrono::milliseconds wait_;
    // Until every turn given and every refusal is on the lists.
    void Settle() {
        EXPECT_TRUE(WaitUntil([&] {
            const RequestBodyTurns::State now = turns.Now();
            return Served().size() == now.given && Refused().size() == now.refused;
        }));
    }

    std::mutex lock_;
    std::vector<std::string> served_;
    std::vector<std::string> refused_;
    std::map<std::string, std::shared_ptr<std::atomic<bool>>> held_;
    std::vector<std::thread> threads_;
};

using Labels = std::vector<std::string>;

// Ann's requests fill her own bound; Bob's go beside them; what waits for
// room gets it in its turn, and no more than the bounds are held at once.
TEST(RequestBodyTurnsTest, TheBoundsInAllAndOfAClaimantHold) {
    BodyRequests requests({10, 6, 8}, 30s);
    requests.Ask("ann 1", "ann", 6);
    requests.Ask("ann 2", "ann", 6);    // past her own bound
    requests.Ask("ann 3", "ann", 1);    // behind her second
    requests.Ask("bob 1", "bob", 4);    // beside her, within the bound in all
    requests.Ask("carl 1", "carl", 3);  // past the bound in all
    EXPECT_EQ(requests.Served(), (Labels{"ann 1", "bob 1"}));
    EXPECT_EQ(requests.turns.Now().bytes, 10u);
    EXPECT_EQ(requests.turns.Now().waiting, 3u);
    // Her turn first: her second, which Carl's smaller body does not pass.
    requests.LetGo("ann 1");
    EXPECT_EQ(requests.Served(), (Labels{"ann 1", "bob 1", "ann 2"}));
    requests.LetGo("bob 1");
    EXPECT_EQ(requests.Served(), (Labels{"ann 1", "bob 1", "ann 2", "carl 1"}));
    requests.LetGo("ann 2");
    EXPECT_EQ(requests.Served(), (Labels{"ann 1", "bob 1", "ann 2", "carl 1", "ann 3"}));
    EXPECT_EQ(requests.turns.Now().mostBytesAtOnce, 10u);
    EXPECT_TRUE(requests.Refused().empty());
    // A body larger than the bounds runs alone.
    requests.LetGo("carl 1");
    requests.LetGo("ann 3");
    requests.Ask("dan 1", "dan", 64);
    EXPECT_EQ(requests.Served().back(), "dan 1");
    requests.Ask("eve 1", "eve", 1);
    EXPECT_EQ(requests.Served().back(), "dan 1");
    requests.LetGo("dan 1");
    EXPECT_EQ(requests.Served().back(), "eve 1");
}

// One user's many requests at once hold another's back one turn at most:
// the turns pass from claimant to claimant.
TEST(RequestBodyTurnsTest, TheTurnsPassFromClaimantToClaimant) {
    BodyRequests requests({5, 5, 8}, 30s);
    requests.Ask("ann 1", "ann", 5);
    for (const char* label : {"ann 2", "ann 3", "ann 4"}) requests.Ask(label, "ann", 5);
    for (const char* label : {"bob 1", "bob 2"}) requests.Ask(label, "bob", 5);
    for (const char* label : {"ann 1", "ann 2", "bob 1", "ann 3", "bob 2"}) requests.LetGo(label);
    EXPECT_EQ(requests.Served(), (Labels{"ann 1", "ann 2", "bob 1", "ann 3", "bob 2", "ann 4"}));
}

// A request that finds no waiting place of its claimant is refused at
// once; the places of one claimant leave another's.
TEST(RequestBodyTurnsTest, AClaimantsRequestsWaitInAFewPlaces) {
    BodyRequests requests({10, 10, 2}, 30s);
    requests.Ask("ann 1", "ann", 10);
    for (const char* label : {"ann 2", "ann 3", "ann 4", "ann 5"}) requests.Ask(label, "ann", 10);
    EXPECT_EQ(requests.Refused(), (Labels{"ann 4", "ann 5"}));
    requests.Ask("bob 1", "bob", 10);
    EXPECT_EQ(requests.turns.Now().waiting, 3u);
    EXPECT_EQ(requests.Refused().size(), 2u);
    for (const char* label : {"ann 1", "ann 2", "bob 1"}) requests.LetGo(label);
    EXPECT_EQ(requests.Served(), (Labels{"ann 1", "ann 2", "bob 1", "ann 3"}));
}

// A request that finds no turn within the wait is refused, and takes no
// room: the next one gets its turn as soon as there is room.
TEST(RequestBodyTurnsTest, ARequestThatWaitsTooLongIsRefused) {
    BodyRequests requests({10, 10, 8}, 20ms);
    requests.Ask("ann 1", "ann", 8);
    requests.Ask("bob 1", "bob", 8);
    ASSERT_TRUE(WaitUntil([&] { return requests.Refused() == Labels{"bob 1"}; }));
    EXPECT_EQ(requests.turns.Now().waiting, 0u);
    EXPECT_EQ(requests.turns.Now().refused, 1u);
    requests.LetGo("ann 1");
    requests.Ask("bob 2", "bob", 8);
    EXPECT_EQ(requests.Served(), (Labels{"ann 1", "bob 2"}));
    EXPECT_EQ(requests.turns.Now().bytes, 8u);
}

}  // namespace
