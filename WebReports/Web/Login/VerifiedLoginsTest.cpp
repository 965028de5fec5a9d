// The record of verified SOAP logins, with time points of the test's
// choosing.

#include "WebReports/Web/Login/VerifiedLogins.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = VerifiedLogins::Clock;

TEST(VerifiedLoginsTest, OnlyTheSameNamePasswordAndStoredHashMatchWithinTheLifetime) {
    VerifiedLogins record(VerifiedLogins::Limits{60s, 8, 10s});
    const Clock::time_point start = Clock::now();
    record.Remember("Ann", "$argon2id$hash-1", "secret-1", "session", start);
    struct Case {
        const char* what;
        const char* name;
        const char* hash;
        const char* password;
        Clock::duration after;
        bool matches;
    };
    const Case cases[] = {
        {"the same", "Ann", "$argon2id$hash-1", "secret-1", 1s, true},
        {"the name in another case", "aNN", "$argon2id$hash-1", "secret-1", 1s, true},
        {"just before the lifetime ends", "ann", "$argon2id$hash-1", "secret-1", 59s, true},
        {"at the end of the lifetime", "ann", "$argon2id$hash-1", "secret-1", 60s, false},
        {"another password", "ann", "$argon2id$hash-1", "secret-2", 1s, false},
        {"the password with more after it", "ann", "$argon2id$hash-1", "secret-1x", 1s, false},
        {"an empty password", "ann", "$argon2id$hash-1", "", 1s, false},
        {"another stored hash (a changed password)", "ann", "$argon2id$hash-2", "secret-1", 1s, false},
        {"no stored hash", "ann", "", "secret-1", 1s, false},
        {"the hash and password split elsewhere", "ann", "$argon2id$hash-1secret", "-1", 1s, false},
        {"another name", "bob", "$argon2id$hash-1", "secret-1", 1s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record.SessionOf(c.name, c.hash, c.password, start + c.after).has_value(), c.matches) << c.what;
    }
}

TEST(VerifiedLoginsTest, AForgottenOrReplacedNameNoLongerMatches) {
    VerifiedLogins record;
    const Clock::time_point now = Clock::now();
    record.Remember("ann", "h1", "secret-1", "session", now);
    record.Remember("bob", "h2", "secret-2", "session", now);
    EXPECT_EQ(record.SessionOf("ann", "h1", "secret-1", now)->sessionToken, "session");
    record.ReplaceSession("Ann", "later");
    EXPECT_EQ(record.SessionOf("ann", "h1", "secret-1", now)->sessionToken, "later");
    record.Forget("ANN");
    EXPECT_FALSE(record.SessionOf("ann", "h1", "secret-1", now).has_value());
    EXPECT_TRUE(record.SessionOf("bob", "h2", "secret-2", now).has_value());
    // A later check of the name replaces its entry.
    record.Remember("bob", "h3", "secret-3", "session", now);
    EXPECT_FALSE(record.SessionOf("bob", "h2", "secret-2", now).has_value());
    EXPECT_TRUE(record.SessionOf("bob", "h3", "secret-3", now).has_value());
    EXPECT_EQ(record.GetSize(), 1u);
}

// In the last part of an entry's life one request at a time is told to
// renew it; the others go on in it meanwhile, and a renewal that could not
// check lets the next request renew. A renewed entry lives its whole
// lifetime from the renewal.
TEST(VerifiedLoginsTest, OneRequestAtATimeRenewsAnEntryBeforeItEnds) {
    VerifiedLogins record(VerifiedLogins::Limits{60s, 8, 10s});
    const Clock::time_point start = Clock::now();
    record.Remember("ann", "h1", "secret-1", "session", start);
    const auto at = [&](Clock::duration after) { return record.SessionOf("ann", "h1", "secret-1", start + after); };
    EXPECT_FALSE(at(49s)->renew) << "not yet in its renewal time";
    EXPECT_TRUE(at(50s)->renew);
    EXPECT_FALSE(at(51s)->renew) << "another request renews it";
    EXPECT_TRUE(at(52s).has_value()) << "the others go on in the entry";
    EXPECT_FALSE(record.SessionOf("ann", "h1", "secret-2", start + 53s).has_value()) << "another password";
    record.EndRenewal("ANN");
    EXPECT_TRUE(at(54s)->renew) << "the renewal could not check: the next renews";
    record.Remember("ann", "h1", "secret-1", "session", start + 55s);
    EXPECT_FALSE(at(104s)->renew);
    EXPECT_TRUE(at(105s)->renew);
    EXPECT_EQ(at(106s)->sessionToken, "session");
    EXPECT_FALSE(at(115s).has_value()) << "a whole lifetime after the renewal";
}

// Many valid accounts cannot grow the record: at its bound the stale names
// go first, then the oldest.
TEST(VerifiedLoginsTest, TheRecordIsBounded) {
    VerifiedLogins record(VerifiedLogins::Limits{60s, 3, 10s});
    const Clock::time_point start = Clock::now();
    record.Remember("a", "h", "p", "session", start);
    record.Remember("b", "h", "p", "session", start + 30s);
    record.Remember("c", "h", "p", "session", start + 40s);
    record.Remember("d", "h", "p", "session", start + 61s);  // "a" is stale
    EXPECT_EQ(record.GetSize(), 3u);
    EXPECT_FALSE(record.SessionOf("a", "h", "p", start + 61s).has_value());
    record.Remember("e", "h", "p", "session", start + 62s);  // none stale: the oldest, "b", goes
    EXPECT_EQ(record.GetSize(), 3u);
    EXPECT_FALSE(record.SessionOf("b", "h", "p", start + 62s).has_value());
    for (const char* kept : {"c", "d", "e"})
        EXPECT_TRUE(record.SessionOf(kept, "h", "p", start + 62s).has_value()) << kept;
    for (int i = 0; i < 1000; ++i) record.Remember("user" + std::to_string(i), "h", "p", "session", start + 70s);
    EXPECT_EQ(record.GetSize(), 3u);
}

}  // namespace
