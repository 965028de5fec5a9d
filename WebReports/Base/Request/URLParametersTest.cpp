#include "WebReports/Base/Request/URLParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

URLParameters Parse(const char* query) {
    URLParameters parameters;
    parameters.ParseQueryString(query);
    return parameters;
}

TEST(URLParameters, RepeatedNamesHaveSeveralValues) {
    URLParameters parameters = Parse("a=1&a=2");
    EXPECT_EQ(parameters.GetParameter("a").GetValues(), (std::vector<std::string>{"1", "2"}));
    EXPECT_THROW(parameters.GetValue("a"), MoreThanOneURLValue);
    EXPECT_EQ(parameters.GetParameter("a").ToQueryPart(), "a=1&a=2");
    EXPECT_THROW(parameters.TakeValue("a"), MoreThanOneURLValue);
    EXPECT_TRUE(parameters.HasParameter("a"));
    EXPECT_THROW(parameters.TakeIntOrDefault("a", 5), MoreThanOneURLValue);
    EXPECT_TRUE(parameters.HasParameter("a"));
}

TEST(URLParameters, SingleValueReadings) {
    URLParameters parameters = Parse("z=0&e=&f=false&n=12abc&w=abc&m=%20-7");
    const std::pair<const char*, bool> flags[] = {{"z", false}, {"e", false}, {"f", true}};
    for (const auto& [name, value] : flags) EXPECT_EQ(parameters.GetBool(name), value) << name;
    EXPECT_EQ(parameters.GetInt("n"), 12);
    EXPECT_EQ(parameters.GetInt("w"), 0);
    EXPECT_EQ(parameters.GetInt("m"), -7);
    EXPECT_THROW(parameters.GetInt("absent"), URLParameterNotFound);
    EXPECT_THROW(parameters.GetBool("absent"), URLParameterNotFound);
    EXPECT_EQ(parameters.GetIntOrDefault("absent", 9), 9);
    EXPECT_TRUE(parameters.GetBoolOrDefault("absent", true));
    EXPECT_EQ(parameters.GetValueOrEmpty("absent"), "");
}

TEST(URLParameters, TakeRemovesAndDefaultsLeaveAlone) {
    URLParameters parameters = Parse("a=1&b=2&c=x");
    EXPECT_EQ(parameters.TakeValue("a"), "1");
    EXPECT_FALSE(parameters.HasParameter("a"));
    EXPECT_EQ(parameters.TakeInt("b"), 2);
    EXPECT_EQ(parameters.TakeValueOrEmpty("gone"), "");
    EXPECT_EQ(parameters.TakeQueryPart("c"), "c=x");
    EXPECT_EQ(parameters.TakeQueryPart("c"), "");
    EXPECT_THROW(parameters.TakeParameter("c"), URLParameterNotFound);
    EXPECT_EQ(parameters.Count(), 0u);
}

TEST(URLParameters, ContentTypeRules) {
    URLParameters parameters;
    parameters.AddValue("f", "1", "text/xml");
    parameters.AddValue("f", "2", "");
    EXPECT_EQ(parameters.GetParameter("f").GetContentType(), "text/xml");
    parameters.AddValue("f", "3", "text/plain");
    EXPECT_EQ(parameters.GetParameter("f").GetContentType(), "text/plain");
    URLParameter other("f");
    other.AddValue("4");
    other.SetContentType("image/png");
    parameters.AddParameter(other);
    EXPECT_EQ(parameters.GetParameter("f").GetContentType(), "text/plain");
    EXPECT_EQ(parameters.GetParameter("f").GetValues().size(), 4u);
    parameters.GetParameter("f").RemoveValue("2");
    EXPECT_EQ(parameters.GetParameter("f").GetValues(), (std::vector<std::string>{"1", "3", "4"}));
}

TEST(URLParameters, QueryTextIsInNameOrderAndEncoded) {
    URLParameters parameters;
    parameters.AddParameter(URLParameter("n"));
    parameters.AddValue("b", "x y");
    parameters.AddValue("a", "1/2");
    EXPECT_EQ(parameters.ToQueryString(), "a=1%2f2&b=x%20y&n=");
    EXPECT_EQ(Parse("b=1&a=2").ToQueryString(), "a=2&b=1");
    EXPECT_EQ(URLParameters().ToQueryString(), "");
    // A name that is a prefix of another sorts first; bytes above 127 after ASCII.
    URLParameters order = Parse("ab=1&a=2&%C3=3&B=4");
    EXPECT_EQ(order.ToQueryString(), "B=4&a=2&ab=1&%c3=3");
}

TEST(URLParameters, QueryPairsUseTheIdentifierSet) {
    EXPECT_EQ(BuildQueryPair("my.name", "a b"), "my%2ename=a%20b");
    EXPECT_EQ(BuildQueryPair("x-y_z", "v"), "x-y_z=v");
}

class CountingStore : public LongURLStore {
public:
    std::int32_t StoreLongURL(const std::string& text) override {
        stored.push_back(text);
        return 41;
    }
    std::vector<std::string> stored;
};

TEST(URLParameters, LongQueriesAreStored) {
    CountingStore store;
    URLParameters parameters;
    parameters.AddValue("q", std::string(2000 - 2, 'x'));
    EXPECT_EQ(BuildURLQuery(parameters, store).size(), 2000u);
    EXPECT_TRUE(store.stored.empty());
    parameters.Clear();
    parameters.AddValue("q", std::string(2001 - 2, 'x'));
    EXPECT_EQ(BuildURLQuery(parameters, store), "urlID=41");
    ASSERT_EQ(store.stored.size(), 1u);
    EXPECT_EQ(store.stored[0].size(), 2001u);
}

TEST(URLParameters, CursorReturnsToTheStartAfterChanges) {
    URLParameters parameters = Parse("a=1&b=2&c=3");
    parameters.ResetCursor();
    EXPECT_EQ(parameters.NextParameter().GetName(), "a");
    EXPECT_EQ(parameters.NextParameter().GetName(), "b");
    parameters.Remove("c");
    EXPECT_EQ(parameters.NextParameter().GetName(), "a");
    std::vector<std::string> names;
    for (parameters.ResetCursor(); !parameters.AtEnd();) names.push_back(parameters.NextParameter().GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    URLParameters copy = parameters;
    EXPECT_EQ(copy.NextParameter().GetName(), "a");
}

}  // namespace
