/*
 * Checks password hashing, the matching of stored hashes and the session tokens through the public
 * functions, using real Argon2id runs and digests made on the spot instead of fixed strings.
 */
#include "WebReports/Data/PasswordHashes/PasswordHashes.h"

#include <gtest/gtest.h>

#include <set>

#include "WebReports/Base/Text/TextDigests.h"

namespace {

TEST(PasswordHashes, NewHashesAreSaltedArgon2id) {
    const std::string first = HashPassword("correct horse");
    const std::string second = HashPassword("correct horse");
    EXPECT_TRUE(IsArgon2idHash(first));
    EXPECT_NE(first, second);  // a random salt each time
    EXPECT_EQ(CheckStoredPassword(first, false, "", "correct horse"), StoredPasswordMatch::Current);
    // The salted flag and the salt text play no part for an Argon2id string, which carries its own
    // salt.
    EXPECT_EQ(CheckStoredPassword(first, true, "bob", "correct horse"), StoredPasswordMatch::Current);
    EXPECT_EQ(CheckStoredPassword(first, false, "", "correct horse "), StoredPasswordMatch::None);
    EXPECT_EQ(CheckStoredPassword(first, false, "", ""), StoredPasswordMatch::None);
}

TEST(PasswordHashes, OldDigestsMatchAndAskForANewHash) {
    struct Case {
        std::string stored;
        bool salted;
        const char* salt;
        const char* password;
        StoredPasswordMatch expected;
    };
    // The middle rows change one thing at a time: the password's case, the salt's case, then the
    // salted flag. The empty stored hash fails on its length alone. The last row has the Argon2id
    // prefix, so it goes to the verifier, which rejects it; it is never tried as an old digest.
    const Case cases[] = {
        {TextDigest("pw"), false, "bob", "pw", StoredPasswordMatch::Outdated},
        {TextDigest("pw"), false, "bob", "PW", StoredPasswordMatch::None},
        {SaltedTextDigest("pw", "bob"), true, "bob", "pw", StoredPasswordMatch::Outdated},
        {SaltedTextDigest("pw", "bob"), true, "Bob", "pw", StoredPasswordMatch::None},
        {SaltedTextDigest("pw", "bob"), false, "bob", "pw", StoredPasswordMatch::None},
        {"", false, "", "", StoredPasswordMatch::None},  // an empty stored hash never matches
        {"$argon2id$garbage", false, "", "pw", StoredPasswordMatch::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckStoredPassword(c.stored, c.salted, c.salt, c.password), c.expected)
            << c.stored << " " << c.salt << " " << c.password;
    }
}

TEST(PasswordHashes, SessionTokensAre256RandomBits) {
    std::set<std::string> tokens;
    for (int i = 0; i < 100; ++i) {
        const std::string token = NewSessionToken();
        EXPECT_EQ(token.size(), 64u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
        tokens.insert(token);
    }
    // A repeated token would leave the set smaller than 100.
    EXPECT_EQ(tokens.size(), 100u);
}

}  // namespace
