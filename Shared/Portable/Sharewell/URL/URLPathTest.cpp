#include <gtest/gtest.h>

#include "Sharewell/TestSupport/CaseName.h"

#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/URL/URLPath.h"
#include "Sharewell/URL/URLPathInternal.h"

namespace {

using Segments = std::vector<std::string>;

Segments WalkForward(URLPathIterator it) {
    Segments segments;
    for (; !it.AtEnd(); it.Next()) segments.push_back(it.GetSegment().ToString());
    return segments;
}

Segments WalkBackward(URLPathIterator it) {
    Segments segments;
    for (; !it.AtEnd(); it.Previous()) segments.insert(segments.begin(), it.GetSegment().ToString());
    return segments;
}

struct WalkCase {
    const char* path;
    Segments segments;
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << CaseName(c.path); }

class URLPathWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(URLPathWalk, GivesTheSameSegmentsFromEitherEnd) {
    const WalkCase& c = GetParam();
    SCOPED_TRACE(c.path);
    const ConstData path(c.path);
    EXPECT_EQ(WalkForward(URLPathIterator(path)), c.segments);
    EXPECT_EQ(WalkBackward(URLPathIterator::URLPathIteratorAtLast(path)), c.segments);
    const URLPathIterator last = URLPathIterator::URLPathIteratorAtLast(path);
    EXPECT_EQ(last.AtEnd(), c.segments.empty());
    if (!c.segments.empty()) {
        EXPECT_EQ(last.GetSegment().ToString(), c.segments.back());
        EXPECT_TRUE(last.IsLast());
        EXPECT_TRUE(URLPathIterator(path).IsFirst());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, URLPathWalk,
                         ::testing::Values(WalkCase{"", {}}, WalkCase{"/", {""}}, WalkCase{"a", {"a"}},
                                           WalkCase{"/a/b/c", {"a", "b", "c"}},
                                           WalkCase{"/sites/actionsite/", {"sites", "actionsite", ""}},
                                           WalkCase{"a//b", {"a", "", "b"}}, WalkCase{"//", {"", ""}},
                                           WalkCase{"/b/c/d;p", {"b", "c", "d;p"}}));

TEST(URLPathIterator, StaysAtItsEndOnceOffEitherEnd) {
    URLPathIterator it(ConstData("/a/b"));
    it.Next();
    it.Next();
    ASSERT_TRUE(it.AtEnd());
    it.Next();
    it.Previous();
    EXPECT_TRUE(it.AtEnd());
    EXPECT_TRUE(it.GetSegment().empty());
}

TEST(URLPathIterator, FollowsTheURLPath) {
    const std::string text = "http://h/sites/opsite12?x=/y#/z";
    const URLInfo url{ConstData(text)};
    EXPECT_EQ(WalkForward(URLPathIterator(url)), (Segments{"sites", "opsite12"}));
    EXPECT_EQ(URLPathIterator::URLPathIteratorAtLast(url).GetSegment().ToString(), "opsite12");
    // No path: no segment.
    const URLInfo bare{ConstData("http://h?x=/y")};
    EXPECT_TRUE(URLPathIterator::URLPathIteratorAtLast(bare).AtEnd());
}

struct EqualCase {
    const char* a;
    const char* b;
    bool equal;
};

void PrintTo(const EqualCase& c, std::ostream* out) { *out << CaseName(c.a) << "_vs_" << CaseName(c.b); }

class URLTextEqualTable : public ::testing::TestWithParam<EqualCase> {};

TEST_P(URLTextEqualTable, DecodesEscapesOnEitherSide) {
    const EqualCase& c = GetParam();
    EXPECT_EQ(URLTextEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(URLTextEqual(c.b, c.a), c.equal) << c.b << " vs " << c.a;
}

INSTANTIATE_TEST_SUITE_P(Table, URLTextEqualTable,
                         ::testing::Values(EqualCase{"", "", true}, EqualCase{"abc", "abc", true},
                                           EqualCase{"a/b", "a%2fb", true}, EqualCase{"a/b", "a%2Fb", true},
                                           EqualCase{"A", "%41", true}, EqualCase{"a", "%41", false},
                                           EqualCase{"%25", "%", true}, EqualCase{"%4", "%4", true},
                                           EqualCase{"%4", "%34", false}, EqualCase{"%g1", "%g1", true},
                                           EqualCase{"ab", "abc", false}, EqualCase{"%41%42", "AB", true},
                                           EqualCase{"%41", "AB", false}));

TEST(URLPathSegment, SplitsNameAndParameters) {
    const URLPathSegment plain(ConstData("name"));
    EXPECT_EQ(plain.GetName().ToString(), "name");
    EXPECT_FALSE(plain.HasParameters());
    const URLPathSegment withParameters(ConstData("d;p;q=1"));
    EXPECT_EQ(withParameters.GetName().ToString(), "d");
    EXPECT_TRUE(withParameters.HasParameters());
    EXPECT_EQ(withParameters.GetParameters().ToString(), "p;q=1");
}

TEST(URLPathSegment, EqualityDecodesNamesButNotParameters) {
    EXPECT_EQ(URLPathSegment(ConstData("a%20b;x")), URLPathSegment(ConstData("a b;x")));
    EXPECT_FALSE(URLPathSegment(ConstData("ab;x")) == URLPathSegment(ConstData("ab;%78")));
    EXPECT_FALSE(URLPathSegment(ConstData("ab;x")) == URLPathSegment(ConstData("ab;y")));
    EXPECT_FALSE(URLPathSegment(ConstData("ab")) == URLPathSegment(ConstData("AB")));

    const URLPathIterator first(ConstData("/x/%61ctionsite"));
    const URLPathIterator second = URLPathIterator::URLPathIteratorAtLast(ConstData("actionsite"));
    EXPECT_FALSE(first.Equals(second));
    EXPECT_TRUE(URLPathIterator::URLPathIteratorAtLast(ConstData("/x/%61ctionsite")).Equals(second));
    EXPECT_TRUE(second.Equals(ConstData("actionsite")));
    EXPECT_TRUE(URLPathIterator(ConstData("")).Equals(URLPathIterator(ConstData(""))));
    EXPECT_FALSE(URLPathIterator(ConstData("")).Equals(ConstData("")));
}

}  // namespace
