#include "WebReports/Base/Text/TextDigests.h"

#include <gtest/gtest.h>

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Base/Text/TextDigestsInternal.h"

namespace {

TEST(TextDigests, DigestIsSHA1In27Base64Characters) {
    // SHA-1 of no bytes: da39a3ee5e6b4b0d3255bfef95601890afd80709.
    EXPECT_EQ(HexDigestToBase64("da39a3ee5e6b4b0d3255bfef95601890afd80709"), "2jmj7l5rSw0yVb/vlWAYkK/YBwk");
    EXPECT_EQ(TextDigest(""), "2jmj7l5rSw0yVb/vlWAYkK/YBwk");
    EXPECT_EQ(TextDigest("abc").size(), 27u);
}

TEST(TextDigests, SaltIsAppendedToTheText) {
    EXPECT_EQ(SaltedTextDigest("secret", ""), TextDigest("secret"));
    EXPECT_EQ(SaltedTextDigest("secret", "bob"), TextDigest("secretbob"));
    EXPECT_NE(SaltedTextDigest("secret", "bob"), TextDigest("secret"));
}

TEST(TextDigests, UpperCaseHexIsRefused) {
    EXPECT_THROW(HexDigestToBase64("DA39a3ee5e6b4b0d3255bfef95601890afd80709"), ExceptionPL);
}

}  // namespace
