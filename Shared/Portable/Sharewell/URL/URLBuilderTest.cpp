/*
 * Checks the exact text URLBuilder writes, mostly through a table in which each row holds a name,
 * a function that drives a fresh builder, and the expected URL. Separate tests cover what a table
 * row cannot: reuse of a builder after TakeText, parsing a built URL back with URLInfo, and growth
 * beyond the reserved block. The last tests check EscapeURLSegmentText and the members of the path
 * character sets.
 */
#include <gtest/gtest.h>

#include "Sharewell/TestSupport/CaseName.h"

#include <functional>
#include <string>
#include <string_view>

#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLCharacterSets.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

// One table row. The name also becomes the test's name suffix, so it must be unique in the table
// and hold only characters that GoogleTest accepts there.
struct BuildCase {
    const char* name;
    std::function<void(URLBuilder&)> build;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BuildCase; without it a row would be printed as raw bytes.
void PrintTo(const BuildCase& c, std::ostream* out) { *out << CaseName(c.name); }

class URLBuilderTable : public ::testing::TestWithParam<BuildCase> {};

TEST_P(URLBuilderTable, WritesTheExpectedText) {
    URLBuilder builder;
    GetParam().build(builder);
    EXPECT_EQ(builder.TakeText(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, URLBuilderTable,
    ::testing::Values(BuildCase{"HostPortSegmentsAndParameter",
                                [](URLBuilder& b) {
                                    b.SetScheme("http");
                                    // SetHost writes no "/" after the host, which leaves room for
                                    // the port; the first path segment brings the "/".
                                    b.SetHost("server");
                                    b.SetPort(52311);
                                    b.AppendPathSegment("cgi-bin");
                                    b.AppendPathSegment("vivazododuvo");
                                    b.AppendPathSegment("clientregister.exe");
                                    b.AddQueryParameter("RequestType", "Replicate");
                                },
                                "http://server:52311/cgi-bin/vivazododuvo/clientregister.exe?RequestType=Replicate"},
                      BuildCase{"RebuildWithUserInfoAndAuthority",
                                [](URLBuilder& b) {
                                    b.SetScheme("http");
                                    b.SetUserInfo("user:pw");
                                    // The user info has already written "//", so only "host:80/"
                                    // is added here, and "sites" follows without a second "/".
                                    b.SetAuthority("host:80");
                                    b.AppendPathSegment("sites");
                                    b.AppendPathSegment("actionsite");
                                },
                                "http://user:pw@host:80/sites/actionsite"},
                      BuildCase{"AuthorityAloneEndsInSlash",
                                [](URLBuilder& b) {
                                    b.SetScheme("http");
                                    b.SetAuthority("h");
                                },
                                "http://h/"},
                      BuildCase{"RelativePathWithParameters",
                                [](URLBuilder& b) {
                                    // The leading "/" alone makes the context absolute, without
                                    // any scheme or authority.
                                    b.AppendPath("/clientregister");
                                    b.AddQueryParameter("RequestType", "NotifyClient");
                                    b.AddQueryParameter("Body", "3");
                                    b.AddQueryParameter("ComputerID", "12");
                                },
                                "/clientregister?RequestType=NotifyClient&Body=3&ComputerID=12"},
                      BuildCase{"AppendPathAfterAuthorityWritesOneSlash",
                                [](URLBuilder& b) {
                                    b.SetScheme("http");
                                    b.SetAuthority("h");
                                    // SetAuthority has already written the "/", so the leading one
                                    // of this path is dropped. The blank stays as it is, because a
                                    // path in an absolute context is not escaped.
                                    b.AppendPath("/a b/c");
                                },
                                "http://h/a b/c"},
                      BuildCase{"AppendPathAfterHostAddsTheSlash",
                                [](URLBuilder& b) {
                                    b.SetScheme("http");
                                    b.SetHost("h");
                                    b.AppendPath("x/y");
                                },
                                "http://h/x/y"},
                      BuildCase{"RelativeAppendPathEscapesEachSegment", [](URLBuilder& b) { b.AppendPath("a b/c:d"); },
                                "a%20b/c%3ad"},
                      BuildCase{"EmptyRelativePathWritesNothing",
                                [](URLBuilder& b) {
                                    // Must leave no trace in the flags: if the empty path counted
                                    // as a segment, the next call would write "/a".
                                    b.AppendPath("");
                                    b.AppendPathSegment("a");
                                },
                                "a"},
                      BuildCase{"AppendPathAfterASegmentContinuesThePath",
                                [](URLBuilder& b) {
                                    b.AppendPathSegment("a");
                                    // The earlier segment makes this a continuation, so the "/" is
                                    // written and the blank is kept; as the first call on the
                                    // builder it would give "b%20c".
                                    b.AppendPath("b c");
                                },
                                "a/b c"},
                      BuildCase{"PathSegmentsAreEscapedUnlessRaw",
                                [](URLBuilder& b) {
                                    // A "/" inside a segment is data, not a separator, and becomes
                                    // "%2f"; ";" is outside the unreserved set and becomes "%3b".
                                    b.AppendPathSegment("a b/c;d");
                                    // Raw text keeps its "%20"; escaping it again would give
                                    // "%2520". The separating "/" is still written.
                                    b.AppendPathSegment("%20;x", true);
                                },
                                "a%20b%2fc%3bd/%20;x"},
                      BuildCase{"FormEncodingWritesPlusForBlank",
                                [](URLBuilder& b) { b.AddQueryParameter("a b", "x&y=z+ \xe9"); },
                                "?a+b=x%26y%3dz%2b+%e9"},
                      BuildCase{"AddQueryThenParameter",
                                [](URLBuilder& b) {
                                    b.AppendPathSegment("p");
                                    // Marks the query as begun, so the parameter after it gets "&"
                                    // and not a second "?".
                                    b.AddQuery("raw=a b");
                                    b.AddQueryParameter("n", "v");
                                    b.AddFragment("frag ment");
                                },
                                "p?raw=a b&n=v#frag ment"},
                      BuildCase{"StartAbsolutePathOnlyOnce",
                                [](URLBuilder& b) {
                                    b.SetScheme("http");
                                    b.SetAuthority("h");
                                    // Has no effect here, since SetAuthority already began the
                                    // path with "/".
                                    b.StartAbsolutePath();
                                    b.AppendPathSegment("x");
                                },
                                "http://h/x"},
                      BuildCase{"EscapedTextKeepsColonInAbsoluteContext",
                                [](URLBuilder& b) {
                                    b.StartAbsolutePath();
                                    // The "/" before it rules out reading "a:" as a scheme, so ":"
                                    // is kept while the blank is escaped.
                                    b.AppendEscapedText("a:b c");
                                    b.AppendEscapedText("d/e?f");
                                },
                                "/a:b%20c/d%2fe%3ff"},
                      BuildCase{"IPv6HostInBrackets",
                                [](URLBuilder& b) {
                                    b.SetScheme("http");
                                    // The ":" in the host calls for brackets; without them the
                                    // port could not be told from the address.
                                    b.SetHost("::1");
                                    b.SetPort(8080);
                                    b.AppendPathSegment("x");
                                },
                                "http://[::1]:8080/x"},
                      BuildCase{"EscapesWithAnySet",
                                [](URLBuilder& b) {
                                    b.AppendCharacter('<');
                                    // The set given decides alone: even the letter "c" is escaped,
                                    // as "%63", because only "a" and "b" are kept.
                                    b.AppendEscaped("a-b_c", CharacterSet("ab"));
                                },
                                "<a%2db%5f%63"}),
    [](const ::testing::TestParamInfo<BuildCase>& param) { return std::string(param.param.name); });

TEST(URLBuilder, TakeTextResetsTheBuilder) {
    URLBuilder builder;
    builder.SetScheme("http");
    builder.SetAuthority("h");
    builder.AppendPathSegment("a");
    builder.AddQueryParameter("x", "1");
    EXPECT_EQ(builder.TakeText(), "http://h/a?x=1");
    EXPECT_EQ(builder.GetText(), "");
    // No state carries over: no "//" skipped, no "/" before the first segment,
    // "?" again for the first parameter.
    builder.SetUserInfo("u");
    // "//" was written by the user info and must not appear again; hasAuthority_ is set here and
    // has to be gone after the next TakeText.
    builder.SetHost("g");
    builder.AddQueryParameter("y", "2");
    EXPECT_EQ(builder.TakeText(), "//u@g?y=2");
    // With hasAuthority_ left over from host "g" this would give "/b".
    builder.AppendPathSegment("b");
    EXPECT_EQ(builder.TakeText(), "b");
}

TEST(URLBuilder, BuiltURLParsesIntoItsParts) {
    URLBuilder builder;
    builder.SetScheme("https");
    builder.SetUserInfo("me");
    builder.SetHost("::1");
    builder.SetPort(443);
    builder.AppendPathSegment("a b");
    builder.AddQueryParameter("k", "v w");
    builder.AddFragment("top");
    // Held in a named string because the parts of the URLInfo point into it, so it must outlive
    // them.
    const std::string text = builder.TakeText();
    const URLInfo url{ConstData(text)};
    EXPECT_EQ(url.GetScheme().ToString(), "https");
    EXPECT_EQ(url.GetUserInfo().ToString(), "me");
    // The brackets the builder added belong to the parsed host; they are not taken off.
    EXPECT_EQ(url.GetHost().ToString(), "[::1]");
    EXPECT_EQ(url.GetPort(), 443);
    // The path includes its leading "/", and escapes are returned undecoded.
    EXPECT_EQ(url.GetPath().ToString(), "/a%20b");
    EXPECT_EQ(url.GetQuery().ToString(), "k=v+w");
    EXPECT_EQ(url.GetFragment().ToString(), "top");
}

TEST(URLBuilder, GrowsPastItsInitialBlock) {
    URLBuilder builder;
    // Longer than the capacity reserved at the start, so the text must be reallocated; two
    // segments also check that the "/" between them survives the growth.
    const std::string segment(1000, 'x');
    builder.AppendPathSegment(segment);
    builder.AppendPathSegment(segment);
    EXPECT_EQ(builder.TakeText(), segment + "/" + segment);
}

TEST(URLEscapeSegmentText, EscapesSpaceColonSlashAndQuestionMark) {
    EXPECT_EQ(EscapeURLSegmentText(" :/?"), "%20%3a%2f%3f");
    EXPECT_EQ(EscapeURLSegmentText("file name.txt"), "file%20name.txt");
    EXPECT_EQ(EscapeURLSegmentText("a;b=c@d!$&'()*+,~"), "a;b=c@d!$&'()*+,~");
    // "%" is escaped too, so text that is already escaped is escaped a second time. A byte above
    // 0x7f is written as one escape of its own, with no look at the encoding.
    EXPECT_EQ(EscapeURLSegmentText("%#[]\x80"), "%25%23%5b%5d%80");
    EXPECT_EQ(EscapeURLSegmentText(""), "");
}

TEST(URLCharacterSets, PathCharacters) {
    const CharacterSet& path = GetURLPathCharacters();
    std::string members;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop. Going upwards collects the members in byte order, which the expected string must
    // follow.
    for (int c = 0; c < 256; ++c) {
        if (path.Contains(static_cast<unsigned char>(c))) members += static_cast<char>(c);
    }
    EXPECT_EQ(members, "!$&'()*+,-.0123456789:;=@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~");
    // Remove works on a copy, so the shared set stays unchanged.
    EXPECT_EQ(GetURLPathCharactersWithoutColon(), CharacterSet(path).Remove(':'));
}

}  // namespace
