// Concurrent checks of the same credentials, with real threads.

#include "WebReports/Web/Login/PasswordCheckFlights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "WebReports/Web/Login/PasswordCheckPool.h"

namespace {

using namespace std::chrono_literals;

// Waits (bounded) until the condition holds.
template <typename Condition>
bool WaitForFlights(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Requests of one password at once: the first runs its check, held until
// the others wait for it; each gets the first's outcome.
class SameCredentials {
public:
    SameCredentials(PasswordCheckFlights& flights, int requests, const std::string& password, bool firstRank,
                    std::function<std::optional<StoredPasswordMatch>()> outcome)
        : outcomes_(static_cast<std::size_t>(requests)) {
        for (int i = 0; i < requests; ++i) {
            threads_.emplace_back([&, i, password, firstRank, outcome] {
                try {
                    const auto result = flights.Run("Ann", "$argon2id$h", password, firstRank, [&] {
                        ++checks;
                        while (!release) std::this_thread::sleep_for(1ms);
                        return outcome();
                    });
                    outcomes_[static_cast<std::size_t>(i)] = !result.admitted     ? "not admitted"
                                                             : result.checkedHere ? "checked"
                                                                                  : "shared";
                    if (result.admitted && result.match != StoredPasswordMatch::Current)
                        outcomes_[static_cast<std::size_t>(i)] += " wrong";
                } catch (const PasswordChecksBusy&) {
                    outcomes_[static_cast<std::size_t>(i)] = "busy";
                } catch (const PasswordHashingError&) {
                    outcomes_[static_cast<std::size_t>(i)] = "failed";
                }
            });
        }
    }
    std::vector<std::string> Finish() {
        release = true;
        for (std::thread& thread : threads_) thread.join();
        return outcomes_;
    }

    std::atomic<int> checks{0};
    std::atomic<bool> release{false};

private:
    std::vector<std::string> outcomes_;
    std::vector<std::thread> threads_;
};

TEST(PasswordCheckFlightsTest, RequestsWithTheSameCredentialsAtOnceShareOneCheck) {
    PasswordCheckFlights flights;
    SameCredentials right(flights, 16, "secret-1", false, [] { return StoredPasswordMatch::Current; });
    ASSERT_TRUE(WaitForFlights([&] { return flights.GetSharing() == 15; }));
    // Another password checks for itself, beside them.
    const auto other = flights.Run("ann", "$argon2id$h", "secret-2", false, [] { return StoredPasswordMatch::None; });
    EXPECT_TRUE(other.checkedHere);
    EXPECT_EQ(other.match, StoredPasswordMatch::None);
    std::vector<std::string> outcomes = right.Finish();
    EXPECT_EQ(right.checks.load(), 1);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "checked"), 1);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "shared"), 15);
    EXPECT_EQ(flights.GetFlights(), 0u);
    // The flight ended with its check: the next request checks afresh.
    EXPECT_TRUE(
        flights.Run("ann", "$argon2id$h", "secret-1", false, [] { return StoredPasswordMatch::Current; }).checkedHere);
}

// What the check raised reaches every request that shared it; a first-rank
// request that shared a refusal of the pool asks for a check of its own.
TEST(PasswordCheckFlightsTest, ARefusalOrAFailureIsSharedButNotARefusalToTheFirstRank) {
    PasswordCheckFlights flights;
    SameCredentials busy(flights, 4, "secret-1", false,
                         []() -> StoredPasswordMatch { throw PasswordChecksBusy("busy"); });
    ASSERT_TRUE(WaitForFlights([&] { return flights.GetSharing() == 3; }));
    std::vector<std::string> outcomes = busy.Finish();
    EXPECT_EQ(outcomes, std::vector<std::string>(4, "busy"));
    EXPECT_EQ(busy.checks.load(), 1);

    SameCredentials failing(flights, 3, "secret-1", false,
                            []() -> StoredPasswordMatch { throw PasswordHashingError("no memory"); });
    ASSERT_TRUE(WaitForFlights([&] { return flights.GetSharing() == 2; }));
    EXPECT_EQ(failing.Finish(), std::vector<std::string>(3, "failed"));

    std::atomic<int> calls{0};
    SameCredentials first(flights, 2, "secret-1", true, [&]() -> StoredPasswordMatch {
        if (++calls == 1) throw PasswordChecksBusy("busy");
        return StoredPasswordMatch::Current;
    });
    ASSERT_TRUE(WaitForFlights([&] { return flights.GetSharing() == 1; }));
    outcomes = first.Finish();
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"busy", "checked"})) << "the other asked the pool again";
    EXPECT_EQ(first.checks.load(), 2);
}

// A check that the limits of the request that started it did not admit is
// no answer to the others: each asks again, as the start of a flight of its
// own.
TEST(PasswordCheckFlightsTest, AFlightNotAdmittedIsAskedAgainByTheOthers) {
    PasswordCheckFlights flights;
    std::atomic<int> calls{0};
    SameCredentials requests(flights, 3, "secret-1", false, [&]() -> std::optional<StoredPasswordMatch> {
        if (++calls == 1) return std::nullopt;
        return StoredPasswordMatch::Current;
    });
    ASSERT_TRUE(WaitForFlights([&] { return flights.GetSharing() == 2; }));
    const std::vector<std::string> outcomes = requests.Finish();
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "not admitted"), 1);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "not admitted") +
                  std::count(outcomes.begin(), outcomes.end(), "checked") +
                  std::count(outcomes.begin(), outcomes.end(), "shared"),
              3);
    EXPECT_GE(std::count(outcomes.begin(), outcomes.end(), "checked"), 1);
}

}  // namespace
