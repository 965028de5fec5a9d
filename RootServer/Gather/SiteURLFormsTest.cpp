// The site URL forms: kinds of site by their tags and the URLs derived from
// them.

#include <gtest/gtest.h>

#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/TestSupport/CaseName.h"

namespace {

// Ends in "/", so whatever a test appends becomes the tag, the text after the last slash.
constexpr const char* kGatherPrefix = "http://server:52311/cgi-bin/vngather.exe/";

std::string Site(const std::string& tag) { return kGatherPrefix + tag; }

// One tag and the two answers expected for it. No row sets both flags, since a distributed-server
// tag does not count as merged; both false means neither kind.
struct KindCase {
    std::string tag;
    bool merged;
    bool ha;
};

class SiteKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(SiteKinds, AreToldByTheTag) {
    const KindCase& c = GetParam();
    EXPECT_EQ(IsMergedSiteURL(Site(c.tag)), c.merged);
    EXPECT_EQ(IsHASiteURL(Site(c.tag)), c.ha);
}

// The near misses carry the rule: "opsit" is one letter short of a merged tag, and "haSite" lacks
// the underscore that already makes the bare "haSite_" a distributed-server tag.
// "haSite_3_actionsite" is not merged, because the test looks at the beginning of the tag and not
// inside it.
INSTANTIATE_TEST_SUITE_P(Tags, SiteKinds,
                         ::testing::Values(KindCase{"actionsite", true, false}, KindCase{"ActionSite", true, false},
                                           KindCase{"ActionSiteXYZ", true, false}, KindCase{"opsite", true, false},
                                           KindCase{"opsit", false, false}, KindCase{"CustomSite_x", true, false},
                                           KindCase{"haSite_3_actionsite", false, true},
                                           KindCase{"HASITE_3_opsite4", false, true}, KindCase{"haSite", false, false},
                                           KindCase{"haSite_", false, true}, KindCase{"content", false, false}),
                         [](const auto& param) { return CaseName(param.param.tag); });

// Goes there and back: "opsite4" on server 3 becomes "haSite_3_opsite4", from which both the id 3
// and the merged URL are recovered. The id 12 shows that the number runs to the next underscore
// and is not a single digit.
TEST(SiteURLForms, DistributedServerFormsOfAMergedSite) {
    const std::string merged = Site("opsite4");
    EXPECT_EQ(GetSiteTag(merged), "opsite4");
    const std::string ha = GetHASiteURL(merged, 3);
    EXPECT_EQ(ha, Site("haSite_3_opsite4"));
    EXPECT_EQ(GetServerIDFromHASiteURL(ha), 3u);
    EXPECT_EQ(MakeRealSiteURLFromHASiteURL(ha), merged);
    EXPECT_EQ(GetRealSiteTagWithVersion(Site("haSite_12_opsite4"), 7), "opsite4_7");
    EXPECT_EQ(GetServerIDFromHASiteURL(Site("haSite_12_opsite4")), 12u);
}

// The server id and the merged tag are read independently, so a tag broken in one half still
// yields the other.
TEST(SiteURLForms, MalformedDistributedServerTags) {
    // A server id without a merged tag.
    EXPECT_EQ(GetServerIDFromHASiteURL(Site("haSite_12")), 12u);
    EXPECT_THROW(MakeRealSiteURLFromHASiteURL(Site("haSite_12")), ExceptionPL);
    EXPECT_THROW(GetRealSiteTagWithVersion(Site("haSite_12"), 1), ExceptionPL);
    // A merged tag behind a server id that is no number.
    EXPECT_EQ(MakeRealSiteURLFromHASiteURL(Site("haSite_x1_actionsite")), Site("actionsite"));
    EXPECT_THROW(GetServerIDFromHASiteURL(Site("haSite_x1_actionsite")), NotANumeral);
    // A distributed-server URL can be made from a merged site's URL only; "content" is refused.
    EXPECT_THROW(GetHASiteURL(Site("content"), 1), ExceptionPL);
    EXPECT_THROW(GetSiteTag("no slash"), ExceptionPL);
    EXPECT_THROW(IsMergedSiteURL("no slash"), ExceptionPL);
}

// Only the host changes: port 8080 and the path stay. The flag is joined with "?" when the URL has
// no query and with "&" when it has one.
TEST(SiteURLForms, LocalGatherURLOfThisServersCopy) {
    const std::string ha = "http://server.example:8080/cgi-bin/vngather.exe/haSite_3_actionsite";
    EXPECT_EQ(MakeLocalHAGatherURL(ha, true), "http://127.0.0.1:8080/cgi-bin/vngather.exe/haSite_3_actionsite");
    EXPECT_EQ(MakeLocalHAGatherURL(ha, false),
              "http://127.0.0.1:8080/cgi-bin/vngather.exe/haSite_3_actionsite?Expect404Flag=true");
    EXPECT_EQ(MakeLocalHAGatherURL(ha + "?a=1", false),
              "http://127.0.0.1:8080/cgi-bin/vngather.exe/haSite_3_actionsite?a=1&Expect404Flag=true");
}

TEST(SiteURLForms, GatherMirrorOfAnotherRootServer) {
    ReplicationServerList::Entries servers;
    ReplicationServerEntry five;
    five.serverID = 5;
    five.serverName = "peer.example";
    five.serverPort = 8080;
    five.lastUpdateServerID = 2;
    servers[5] = five;
    EXPECT_EQ(MakeRelayGatherURL(5, servers), "http://peer.example:8080/cgi-bin/vivazododuvo/VNTGatherMirror.exe");
    // The answer is the id 2 recorded in server 5's entry, although the list holds no server 2.
    // The id asked about must be in the list, as 6 shows.
    EXPECT_EQ(ChooseReplicationServer(5, servers), 2u);
    EXPECT_THROW(MakeRelayGatherURL(6, servers), ExceptionPL);
    EXPECT_THROW(ChooseReplicationServer(6, servers), ExceptionPL);
}

TEST(SiteURLForms, OperatorAndCustomSites) {
    // The query is dropped before the number is read, and it does not reappear in the action site
    // URL.
    const OperatorSiteParts parts = SplitOperatorSiteURL(Site("opsite12?x=1"));
    EXPECT_EQ(parts.operatorNumber, 12u);
    EXPECT_EQ(parts.actionSiteURL, Site("actionsite"));
    // No digits, or anything after them, gives 0, the value that means no operator site.
    EXPECT_EQ(GetOperatorNumber(Site("opsite")), 0u);
    EXPECT_EQ(GetOperatorNumber(Site("opsite12a")), 0u);
    // opsite0 is no operator site, yet not ordinary either.
    EXPECT_EQ(GetMasterActionSiteURL(Site("opsite0")), Site("opsite0"));
    EXPECT_FALSE(IsOrdinarySiteURL(Site("opsite0")));
    // Byte-exact matching makes "OpSite5" ordinary, although the case-blind merged test would
    // accept its prefix.
    EXPECT_TRUE(IsOrdinarySiteURL(Site("OpSite5")));
    // "ActionSite" falls between the tests: its case keeps it from being the master action site,
    // yet it is not ordinary.
    EXPECT_FALSE(IsMasterActionSiteURL(Site("ActionSite")));
    EXPECT_FALSE(IsOrdinarySiteURL(Site("ActionSite")));
    // The distributed-server form is unwrapped first, so server 3's copy answers as the action
    // site itself.
    EXPECT_TRUE(IsMasterActionSiteURL(Site("haSite_3_actionsite")));
    EXPECT_FALSE(IsOrdinarySiteURL(Site("haSite_3_content")));
    EXPECT_EQ(GetCustomSiteTag(Site("CustomSite_Web")), "CustomSite_Web");
    EXPECT_EQ(GetMasterActionSiteURL(Site("CustomSite_Web")), Site("actionsite"));
    EXPECT_EQ(GetMasterActionSiteURL(Site("opsite4")), Site("actionsite"));
    EXPECT_THROW(GetCustomSiteTag(Site("actionsite")), NotACustomSiteURL);
    EXPECT_TRUE(IsOrdinarySiteURL(Site("content")));
}

}  // namespace
