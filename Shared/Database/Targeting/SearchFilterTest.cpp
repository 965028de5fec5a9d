/*
 * Exercises the search definition format through its public entry points and the two type name
 * functions. One test sends each component form through writing and reading, one pins the exact
 * output text, one feeds incomplete or odd input that must still be accepted, and the last covers
 * input that must be refused.
 */
#include "Database/Targeting/SearchFilter.h"

#include <gtest/gtest.h>

#include <string>

#include "Database/Targeting/SearchFilterInternal.h"
#include "Sharewell/CodePage/TextConversion.h"
#include "Sharewell/XML/XMLErrors.h"

namespace {

// Fills just the three members that choose the written form; the texts stay empty until a test
// sets them.
SearchComponent Component(std::int32_t kind, SearchReference reference, std::int32_t comparison) {
    SearchComponent component;
    component.Kind = kind;
    component.Reference = reference;
    component.Comparison = comparison;
    return component;
}

// Comparing whole filters works only if each component holds no more than its form stores. The
// group, for instance, must leave SearchText and Relevance empty, as they are not written.
TEST(SearchFilterTest, EveryComponentFormReadsBack) {
    SearchFilter filter;
    filter.SearchType = 7;
    filter.JoinByIntersection = true;

    SearchComponent property = Component(kPropertyReference, {}, kDoesNotContain);
    // The accented letter checks the code page conversion in both directions; the quotes,
    // ampersand and angle brackets in the next text check XML escaping.
    property.PropertyName = ConvertUTF8ToAnsi("Nom de l'ordinateur \xC3\xA9");
    property.SearchText = "pc-\"1\" & <2>";
    property.Relevance = "names of computers";
    SearchComponent group = Component(kGroupReference, {}, kIsNotMember);
    group.GroupName = "Servers";
    SearchComponent relevance = Component(kRelevanceOrCapability, SearchReference::None(), kIsFalse);
    relevance.Relevance = "exists true";
    // Comparison 9 has no name in the table. It survives because this form stores the comparison
    // as a number.
    SearchComponent retrieved = Component(kRelevanceOrCapability, {-10, 3, 17, 2}, 9);
    retrieved.PropertyName = "OS";
    retrieved.SearchText = "42";
    // Has to agree with SearchText, since reading computes it from there. The analysis component
    // below keeps 0 because "free" is not a number.
    retrieved.SearchNumber = 42;
    retrieved.Relevance = "x";
    SearchComponent analysis = Component(kRelevanceOrCapability, {-11, 0, 8, 0}, 1);
    analysis.PropertyName = "Disk";
    analysis.SearchText = "free";
    analysis.Relevance = "y";
    SearchComponent capability = Component(kRelevanceOrCapability, {-9, 0, 0, 0}, 2);
    capability.GroupName = "G";
    capability.CapabilityName = "Membership";
    capability.SearchText = "7";
    capability.SearchNumber = 7;
    capability.Relevance = "z";
    filter.Components = {property, group, relevance, retrieved, analysis, capability};

    const SearchFilter read = SearchFilter::FromXML(filter.ToXML());
    EXPECT_EQ(read, filter);
}

TEST(SearchFilterTest, WrittenForm) {
    SearchFilter filter;
    // Comparison 0 lies outside the two names a relevance component can have, so the expected text
    // has no Comparison attribute.
    SearchComponent relevance = Component(kRelevanceOrCapability, SearchReference::None(), 0);
    relevance.Relevance = "true";
    SearchComponent group = Component(kGroupReference, {}, kIsMember);
    group.GroupName = "All";
    filter.Components = {relevance, group};
    EXPECT_EQ(filter.ToXML(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SearchFilter SearchType=\"Computer Group\" "
              "JoinByIntersection=\"false\"><SearchComponentRelevance><Relevance>true</Relevance>"
              "</SearchComponentRelevance><SearchComponentGroupReference GroupName=\"All\" Comparison=\"IsMember\"/>"
              "</SearchFilter>");
    const SearchFilter read = SearchFilter::FromXML(filter.ToXML());
    EXPECT_EQ(read.Components[0].Comparison, 0) << "a relevance component without a known comparison";
}

TEST(SearchFilterTest, ReadingIsLenient) {
    // Four children are given and three are kept, as the unknown one is skipped. "True" with a
    // capital, the comparison "x" and the name "Bogus" all fall back without an error.
    const SearchFilter filter = SearchFilter::FromXML(
        "<SearchFilter SearchType=\"User\" JoinByIntersection=\"True\">"
        "<SearchComponent CapabilityID=\"12\" ComparisonID=\"x\"><SearchText>9</SearchText>"
        "<Relevance>a\r\nb\rc\nd</Relevance></SearchComponent>"
        "<SearchComponent CapabilityID=\"4294967292\"/>"
        "<SearchComponentPropertyReference Comparison=\"Bogus\"/>"
        "<Unknown/></SearchFilter>");
    EXPECT_EQ(filter.SearchType, 8u);
    EXPECT_FALSE(filter.JoinByIntersection) << "only \"true\" joins by intersection";
    ASSERT_EQ(filter.Components.size(), 3u);
    EXPECT_EQ(filter.Components[0].Reference, (SearchReference{-11, 0, 12, 0}));
    EXPECT_EQ(filter.Components[0].Comparison, 0);
    EXPECT_EQ(filter.Components[0].SearchNumber, 9u);
    EXPECT_EQ(filter.Components[0].Relevance, "a b c d");
    // 4294967292 read as a signed 32-bit number is -4, the ID of None().
    EXPECT_EQ(filter.Components[1].Reference, SearchReference::None());
    EXPECT_EQ(filter.Components[2].Kind, kPropertyReference);
    EXPECT_EQ(filter.Components[2].Comparison, 0);
}

TEST(SearchFilterTest, Failures) {
    // Each document is wrong in one respect only, so each exception can be traced to its own
    // check: root name, type name, missing attribute, broken XML.
    EXPECT_THROW(SearchFilter::FromXML("<Search SearchType=\"User\"/>"), InvalidSearchDefinitionXML);
    EXPECT_THROW(SearchFilter::FromXML("<SearchFilter SearchType=\"Users\"/>"), InvalidSearchFilterType);
    EXPECT_THROW(SearchFilter::FromXML("<SearchFilter/>"), NoSuchAttribute);
    EXPECT_THROW(SearchFilter::FromXML("<SearchFilter"), XMLParseError);
    // The table ends at 9, making 10 the first number refused.
    EXPECT_THROW(SearchTypeName(10), InvalidSearchFilterType);
    EXPECT_EQ(SearchTypeFromName("Unmanaged Asset"), 9u);
}

}  // namespace
