/*
 * Checks the digest classes against known values. Inputs go in whole, byte by byte, from a file
 * and through a HashAlgorithmSet, and the resulting hexadecimal text or value has to be the same
 * whichever way they took.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

struct DigestCase {
    // A function rather than a digest pointer, so each case goes through the getter that sets
    // OpenSSL up first.
    const EVP_MD* (*digest)();
    const char* input;
    const char* expected;
};

TEST(OpenSSLHash, KnownDigestsInAnyChunking) {
    const DigestCase cases[] = {
        {GetSHA1Digest, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {GetMD5Digest, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {GetSHA256Digest, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {GetSHA1Digest, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    };
    for (const DigestCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ComputeHash(c.input, c.digest()).ToHex(), c.expected);
        OpenSSLHash hash(c.digest());
        hash.Begin();
        // One byte a call. The empty input makes no call at all, so its expected value is the
        // digest of zero bytes.
        for (const char* p = c.input; *p != '\0'; ++p) hash.Receive(ConstData(p, 1));
        hash.End();
        EXPECT_EQ(hash.GetHashValue().ToHex(), c.expected);
        // Begin restarts: the same bytes again give the same digest.
        SendDataToReceiver(hash, c.input);
        EXPECT_EQ(hash.GetHashValue().ToHex(), c.expected);
    }
}

TEST(OpenSSLHash, ValuesCompareOnlyWhenNotEmpty) {
    const HashValue empty;
    // Two empty values are unequal, so a digest that was never computed cannot pass for a match.
    EXPECT_FALSE(empty.Equals(HashValue()));
    const HashValue a(ConstData("\x01\x02", 2));
    EXPECT_TRUE(a.Equals(HashValue(ConstData("\x01\x02", 2))));
    EXPECT_FALSE(a.Equals(HashValue(ConstData("\x01\x03", 2))));
    EXPECT_FALSE(a.Equals(HashValue(ConstData("\x01", 1))));
    EXPECT_EQ(a.ToHex(), "0102");
    // 64 bytes is the largest size that fits, and 65 the first that throws.
    EXPECT_NO_THROW(HashValue(std::string(64, 'x')));
    EXPECT_THROW(HashValue(std::string(65, 'x')), HashValueTooLong);
}

TEST(OpenSSLHash, FileDigestMatchesTextDigest) {
    test_support::TemporaryFolder folder;
    const std::string content(100000, 'q');
    folder.Write("f", content);
    EXPECT_TRUE(ComputeFileHash(folder.Path("f"), GetSHA1Digest()).Equals(ComputeHash(content, GetSHA1Digest())));
}

TEST(OpenSSLHash, AlgorithmSetRunsTheSelectedDigests) {
    HashAlgorithmSet set;
    DataReceiver& feed = set.Select(HashAlgorithmSHA1);
    SendDataToReceiver(feed, "abc");
    ASSERT_NE(set.GetSecondDigest(), nullptr);
    EXPECT_EQ(set.GetSecondDigest()->GetHashValue().ToHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(set.GetFirstDigest(), nullptr);

    // The returned receiver is ignored because feed still refers to the same one, which now feeds
    // three digests.
    set.Select(HashAlgorithmMD5 | HashAlgorithmSHA1 | HashAlgorithmSHA256);
    SendDataToReceiver(feed, "abc");
    EXPECT_EQ(set.GetFirstDigest()->GetHashValue().ToHex(), "900150983cd24fb0d6963f7d28e17f72");
    // SHA-1 already digested "abc" in the first round. Getting the value of "abc" again, not of
    // "abcabc", shows that the feeder restarted it.
    EXPECT_EQ(set.GetSecondDigest()->GetHashValue().ToHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(set.GetDigest(HashAlgorithmSHA256)->GetHashValue().ToHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(set.GetDigest(HashAlgorithmSHA512), nullptr);
}

}  // namespace
