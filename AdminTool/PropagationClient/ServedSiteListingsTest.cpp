#include "AdminTool/PropagationClient/ServedSiteListingsInternal.h"

#include <gtest/gtest.h>

#include "RootServer/Testing/GatherTestSupport.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"

namespace {

struct NameCase {
    const char* name;
    std::uint32_t id;
};

TEST(ServedSiteListings, TheIdentifierOfASiteFilesName) {
    const NameCase cases[] = {
        {"Action 36.pxf", 36},
        {"Group 01-7.pxf", 0x01000007},
        {"Question 7f-16777215.pxf", 0x7FFFFFFF},
        {"Patchel 4294967295.pxf", 4294967295u},
        {"Analysis 4294967296.pxf", 0},
        {"Action 1-16777216.pxf", 0},
        {"Universal Properties.pxf", 0},
        {"Subscription for DemoContent.pxf", 0},
        {"Action 36.txt", 0},
        {"36.pxf", 0},
        {"Action -3.pxf", 0},
        {"ActionSite.apxm", 0},
    };
    for (const NameCase& c : cases) EXPECT_EQ(ExportedObjectID(c.name), c.id) << c.name;
}

// A site published under a test PKI: the listing that verifies under the
// masthead's signers is read with its version, version vector and greatest
// identifier; one signed by a stranger, and a server that serves no gather
// mirror, are left out with their reasons.
class ServedSiteListingsServerTest : public ::testing::Test {
protected:
    ServedSiteListingsServerTest() : upstream_(folder_.Path() + "/upstream"), publisher_(upstream_, "actionsite") {
        publisher_.TrustIn(folder_.Path() + "/root");
        anchors_.LoadFolder(FileLocation(folder_.Path() + "/root/etc/trust-anchors"));
        const std::string file = folder_.Path() + "/masthead";
        gather_test::WriteText(file, publisher_.Masthead());
        masthead_.Load(FileLocation(file), MastheadKindConsumer, anchors_);
        policy_.TrustSignerChains(masthead_.GetSignatureResult());
    }

    std::vector<ServedSiteListing> Read(std::vector<std::string>& skipped) {
        return ReadServedSiteListings(upstream_.BaseURL(), publisher_.GatherURL(), policy_, skipped, 10);
    }

    test_support::TemporaryFolder folder_;
    gather_test::Upstream upstream_;
    gather_test::SitePublisher publisher_;
    MastheadTrustAnchors anchors_;
    MastheadItem masthead_;
    FileListSignaturePolicy policy_{false, 0, false, false};
};

TEST_F(ServedSiteListingsServerTest, AListingIsReadOnlyWhenItVerifiesUnderTheMasthead) {
    gather_test::PublishOptions options;
    options.manyVersion = ManyVersion{0, 41};
    publisher_.Publish(3, {{"Action 01-36.pxf", "a"}, {"Question 01-12.pxf", "q"}, {"Universal Properties.pxf", "u"}},
                       options);
    std::vector<std::string> skipped;
    const std::vector<ServedSiteListing> listings = Read(skipped);
    ASSERT_EQ(listings.size(), 1u);
    EXPECT_EQ(listings[0].source, publisher_.GatherURL() + "?listing");
    EXPECT_EQ(listings[0].version, 3u);
    EXPECT_EQ(listings[0].sourceVersions, (ManyVersion{0, 41}));
    EXPECT_EQ(listings[0].highestObjectID, 0x01000024u);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(skipped[0].find("/VNTGatherMirror.exe?url="), std::string::npos) << skipped[0];
    EXPECT_NE(skipped[0].find(": status 404"), std::string::npos) << skipped[0];

    options.foreignSigner = true;
    options.manyVersion = ManyVersion{0, 4000};
    publisher_.Publish(4, {{"Action 01-9000.pxf", "a"}}, options);
    skipped.clear();
    EXPECT_TRUE(Read(skipped).empty());
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].rfind(publisher_.GatherURL() + "?listing: ", 0), 0u) << skipped[0];

    // A server that does not answer is asked once.
    upstream_.Stop();
    skipped.clear();
    bool unanswered = false;
    EXPECT_TRUE(
        ReadServedSiteListings(upstream_.BaseURL(), publisher_.GatherURL(), policy_, skipped, 10, &unanswered).empty());
    EXPECT_TRUE(unanswered);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(skipped[0].find(": no answer"), std::string::npos) << skipped[0];
}

}  // namespace
