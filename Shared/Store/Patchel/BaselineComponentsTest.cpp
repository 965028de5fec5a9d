#include "Store/Patchel/BaselineComponents.h"

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include "Sharewell/XML/XMLErrors.h"

TEST(BaselineComponents, GroupsAndComponentsAreNumberedInOrder) {
    const BaselineComponentCollection groups = ParseBaselineComponentCollection(
        "<BaselineComponentCollection>"
        "<BaselineComponentGroup Name=\"First\">"
        "<BaselineComponent Name=\"a\" IncludeInRelevance=\"true\" SourceSiteURL=\"http://x/site\" SourceID=\"12\">"
        "<Relevance>one</Relevance><Relevance>two</Relevance></BaselineComponent>"
        "<BaselineComponent Name=\"b\" IncludeInRelevance=\"True\" SourceID=\"7\"/>"
        "</BaselineComponentGroup>"
        "<Other/>"
        "<BaselineComponentGroup>"
        "<BaselineComponent Name=\"c\" IncludeInRelevance=\"1\" ActionName=\"Action1\">"
        "<ActionScript>run</ActionScript><SuccessCriteria Option=\"OriginalRelevance\"/></BaselineComponent>"
        "<BaselineComponent Name=\"d\" IncludeInRelevance=\"true\" ActionName=\"Action2\"/>"
        "<BaselineComponent Name=\"e\" IncludeInRelevance=\"true\"><ActionScript>x</ActionScript>"
        "</BaselineComponent>"
        "</BaselineComponentGroup></BaselineComponentCollection>");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].GetName(), "First");
    EXPECT_EQ(groups[1].GetName(), "");
    const auto& first = groups[0].GetComponents();
    const auto& second = groups[1].GetComponents();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(first[0].GetIndex(), 0);
    EXPECT_EQ(second[2].GetIndex(), 4);
    EXPECT_EQ(first[0].GetRelevance(), "two");
    EXPECT_EQ(first[0].GetSourceID(), std::optional<std::int32_t>(12));
    EXPECT_TRUE(first[0].IsIncludedInRelevance());
    EXPECT_FALSE(first[1].IsIncludedInRelevance());
    EXPECT_FALSE(first[1].GetSourceID().has_value());  // no URL beside it
    EXPECT_FALSE(second[0].IsIncludedInRelevance());

    ASSERT_NE(second[0].GetAction(), nullptr);
    EXPECT_EQ(second[0].GetAction()->ActionScript.mimeType, "application/x-Patchel-Windows-Shell");
    EXPECT_TRUE(second[0].GetAction()->SuccessCriteria.has_value());
    ASSERT_NE(second[1].GetAction(), nullptr);
    EXPECT_EQ(second[1].GetAction()->ActionScript, MIMETypedText{});
    EXPECT_FALSE(second[1].GetAction()->SuccessCriteria.has_value());
    EXPECT_EQ(second[2].GetAction(), nullptr);

    const BaselineComponent copy = second[0];
    EXPECT_NE(copy.GetAction(), second[0].GetAction());
    EXPECT_EQ(copy.GetAction()->ActionName, "Action1");
    EXPECT_GT(EstimateHeapSize(groups), 0u);
}

TEST(BaselineComponents, SourcePatchelThroughTheSiteStore) {
    const BaselineComponentCollection groups = ParseBaselineComponentCollection(
        "<BaselineComponentCollection><BaselineComponentGroup>"
        "<BaselineComponent Name=\"a\" IncludeInRelevance=\"true\" SourceSiteURL=\"http://known\" SourceID=\"12\"/>"
        "<BaselineComponent Name=\"b\" IncludeInRelevance=\"true\" SourceSiteURL=\"http://other\" SourceID=\"13\"/>"
        "</BaselineComponentGroup></BaselineComponentCollection>");
    const BaselineSiteLookup sites{[](ConstData url) { return url.view() == "http://known"; },
                                   [](ConstData) { return SiteID(44); }};
    const auto& components = groups[0].GetComponents();
    EXPECT_TRUE(components[0].HasSourcePatchel(sites));
    EXPECT_EQ(components[0].GetSourcePatchelID(sites), (VNTPatchelID{44, 12}));
    EXPECT_EQ(components[1].GetSourcePatchelID(sites), (VNTPatchelID{-1, -1}));
}

TEST(BaselineComponents, FailuresEndTheWholeParse) {
    EXPECT_TRUE(ParseBaselineComponentCollection("<BaselineComponentCollection/>").empty());
    EXPECT_THROW(ParseBaselineComponentCollection("<baselineComponentCollection/>"),
                 InvalidBaselineComponentCollectionXML);
    EXPECT_THROW(ParseBaselineComponentCollection("<BaselineComponentCollection>"), XMLParseError);
    EXPECT_THROW(ParseBaselineComponentCollection("<BaselineComponentCollection><BaselineComponentGroup>"
                                                  "<BaselineComponent IncludeInRelevance=\"true\"/>"
                                                  "</BaselineComponentGroup></BaselineComponentCollection>"),
                 NoSuchAttribute);
    EXPECT_THROW(ParseBaselineComponentCollection("<BaselineComponentCollection><BaselineComponentGroup>"
                                                  "<BaselineComponent Name=\"a\" IncludeInRelevance=\"true\" "
                                                  "SourceSiteURL=\"u\" SourceID=\"12 \"/>"
                                                  "</BaselineComponentGroup></BaselineComponentCollection>"),
                 boost::bad_lexical_cast);
}

// The estimate counts the components a group holds, not the room its vector
// grew to while it was read: a copy, whose vector holds no spare room,
// reports what its original reports, and each further component of the same
// texts adds the same bytes.
TEST(BaselineComponents, ACopyReportsTheHeapOfItsOriginal) {
    const auto groupOf = [](int count) {
        std::string xml = "<BaselineComponentCollection><BaselineComponentGroup Name=\"Group\">";
        for (int i = 0; i < count; ++i)
            xml += "<BaselineComponent Name=\"" + std::to_string(i) +
                   "\" IncludeInRelevance=\"true\"><Relevance>true</Relevance></BaselineComponent>";
        return ParseBaselineComponentCollection(xml + "</BaselineComponentGroup></BaselineComponentCollection>");
    };
    const BaselineComponentCollection three = groupOf(3);
    ASSERT_EQ(three[0].GetComponents().size(), 3u);
    const BaselineComponentCollection copy = three;
    EXPECT_EQ(EstimateHeapSize(copy), EstimateHeapSize(three));
    EXPECT_EQ(copy[0].EstimateHeapSize(), three[0].EstimateHeapSize());

    const std::uint32_t one = EstimateHeapSize(groupOf(1));
    const std::uint32_t two = EstimateHeapSize(groupOf(2));
    EXPECT_EQ(EstimateHeapSize(three) - two, two - one);
}
