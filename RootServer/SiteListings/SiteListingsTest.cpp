/*
 * Checks the version forms first, then ManyDirList from its ordering rules up to a full round
 * trip. Unsigned listings drive Add with the version passed beside the text, while the round trip
 * signs its listings with a test hierarchy and lets AddListing and Parse read the version from the
 * text. Written collects what Write sends and Versions reduces a list to its order, so the tests
 * can compare whole texts or whole orders.
 */
#include <gtest/gtest.h>

#include <string>

#include "RootServer/FileSets/SiteFilesTestSupport.h"
#include "RootServer/SiteListings/ManyDirList.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "RootServer/SiteListings/ManyVersionFormsInternal.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/Pipeline/ChecksumReceiver.h"
#include "Sharewell/Trust/FileListWriter.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

// A listing of the version with one file, signed when a signer is given.
std::string Listing(const ManyVersion& version, const std::string& file, const TestIdentity* signer = nullptr) {
    TestListingOptions options;
    // The plain version is the first component of the many-version, so 2,6 makes a listing of
    // version 2.
    options.version = version[0];
    options.manyVersion = version;
    const std::string text = MakeTestListing({{file, "x"}}, options);
    return signer == nullptr ? text : SignTestMessage(text, *signer);
}

// What a many-directory listing writes.
std::string Written(const ManyDirList& list) {
    std::string text;
    StringReceiver sink(text);
    list.Write(sink);
    return text;
}

std::vector<ManyVersion> Versions(const ManyDirList& list) {
    std::vector<ManyVersion> versions;
    for (const auto& entry : list.GetEntries()) versions.push_back(entry.version);
    return versions;
}

}  // namespace

TEST(ManyVersionForms, KeysAndCRCsIgnoreTrailingZeros) {
    EXPECT_EQ(ManyVersionKey(ManyVersion()), ComputeHash(ConstData(""), GetSHA1Digest()).ToHex());
    EXPECT_EQ(ManyVersionKey(ManyVersion{4, 0, 0}), ComputeHash(ConstData("4"), GetSHA1Digest()).ToHex());
    EXPECT_EQ(ManyVersionKey(ManyVersion{4, 0, 0}), ManyVersionKey(ManyVersion{4}));
    EXPECT_EQ(ManyVersionKey(ManyVersion{12, 3}).size(), 40u);
    EXPECT_EQ(ManyVersionCRC(ManyVersion{1}), ManyVersionCRC(ManyVersion{1, 0}));
    // Only trailing zeros are dropped. The leading zero of 0,1 still goes in as four zero bytes,
    // so the position of a component counts.
    EXPECT_NE(ManyVersionCRC(ManyVersion{1}), ManyVersionCRC(ManyVersion{0, 1}));
    // The CRC of the four bytes 01 00 00 00.
    EXPECT_EQ(ManyVersionCRC(ManyVersion{1}), ChecksumReceiver::Compute(ConstData("\x01\x00\x00\x00", 4)));
    EXPECT_TRUE(ManyVersionsDiffer(ManyVersion{1, 2}, ManyVersion{1, 3}));
    EXPECT_TRUE(ManyVersionGreater(ManyVersion{2}, ManyVersion{1, 9}));
}

TEST(ManyDirList, KeepsOnlyListingsNotDominatedByThoseAhead) {
    ManyDirList list;
    EXPECT_TRUE(list.Add(Listing({1, 2}, "a"), ManyVersion{1, 2}));
    // 1,2 dominates 1,1.
    EXPECT_FALSE(list.Add(Listing({1, 1}, "b"), ManyVersion{1, 1}));
    list.Clear();
    EXPECT_TRUE(list.Add(Listing({3, 0}, "a"), ManyVersion{3, 0}));
    // 0,5 sorts behind 3,0 yet stays, because 3,0 does not reach its second component.
    EXPECT_TRUE(list.Add(Listing({0, 5}, "b"), ManyVersion{0, 5}));
    EXPECT_EQ(Versions(list), (std::vector<ManyVersion>{{3, 0}, {0, 5}}));
    // 2,6 goes after 3,0 and makes 0,5 dominated by the maximum 3,6.
    EXPECT_TRUE(list.Add(Listing({2, 6}, "c"), ManyVersion{2, 6}));
    EXPECT_EQ(Versions(list), (std::vector<ManyVersion>{{3, 0}, {2, 6}}));
    EXPECT_EQ(list.GetManyVersion(), (ManyVersion{3, 6}));
}

TEST(ManyDirList, WritesReadsAndMergesSignedListings) {
    const TestHierarchy hierarchy = TestHierarchy::Make();
    const std::string first = Listing({3, 0}, "one", &hierarchy.site);
    const std::string second = Listing({2, 6}, "two", &hierarchy.site);
    // The listing was made with 3,0, which compares equal to 3.
    EXPECT_EQ(GetListingVersion(first), (ManyVersion{3}));

    ManyDirList single;
    EXPECT_TRUE(single.Parse(first));
    // A one-entry ring is the listing's bytes alone.
    EXPECT_EQ(Written(single), first);

    ManyDirList both;
    EXPECT_TRUE(both.AddListing(first));
    EXPECT_TRUE(both.AddListing(second));
    const std::string merged = Written(both);
    EXPECT_NE(merged.find("\r\nSource-Versions: 3,6\r\n"), std::string::npos);
    // 14 is the length of "Content-Type: ", so this holds only when the first content type in the
    // text, the outer message's, is multipart/mixed.
    EXPECT_EQ(merged.find("multipart/mixed"), merged.find("Content-Type: ") + 14);

    // Reading the merged text gives both listings back, byte for byte, and
    // a nested many-directory listing is followed into its parts.
    ManyDirList reread;
    EXPECT_TRUE(reread.Parse(merged));
    ASSERT_EQ(reread.GetEntries().size(), 2u);
    EXPECT_EQ(reread.GetEntries().front().listing, first);
    EXPECT_EQ(reread.GetEntries().back().listing, second);

    ManyDirList third;
    third.AddListing(Listing({1, 7}, "three", &hierarchy.site));
    third.AddListing(Listing({4, 1}, "four", &hierarchy.site));
    const std::string other = Written(third);
    const std::string nested =
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
        "\r\n--outer\r\n" +
        merged + "\r\n--outer\r\n" + other + "\r\n--outer--\r\n";
    ManyDirList all;
    // The leaves arrive as 3,0, then 2,6, then 4,1, then 1,7. Adding 4,1 puts it in front and
    // erases 3,0, while 2,6 stays and lifts the maximum to 4,6; 1,7 then goes last, since its 7 is
    // above that 6.
    EXPECT_TRUE(all.Parse(nested));
    EXPECT_EQ(all.GetManyVersion(), (ManyVersion{4, 7}));
    // 4,1 leads; 3,0 is dominated by it; 2,6 and 1,7 each add a component.
    EXPECT_EQ(Versions(all), (std::vector<ManyVersion>{{4, 1}, {2, 6}, {1, 7}}));
}
