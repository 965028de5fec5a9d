#include <gtest/gtest.h>

#include "Sharewell/TestSupport/CaseName.h"

#include <string>
#include <string_view>

#include "Sharewell/URL/URLResolution.h"
#include "Sharewell/URL/URLResolutionInternal.h"

namespace {

struct ResolveCase {
    const char* reference;
    const char* expected;
};

void PrintTo(const ResolveCase& c, std::ostream* out) { *out << CaseName(c.reference); }

// The examples of RFC 3986, section 5.4, against its base URL.
class URLResolutionRFC3986 : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(URLResolutionRFC3986, ResolvesAgainstTheExampleBase) {
    EXPECT_EQ(ResolveURL(GetParam().reference, "http://a/b/c/d;p?q"), GetParam().expected)
        << "reference \"" << GetParam().reference << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Normal, URLResolutionRFC3986,
    ::testing::Values(
        ResolveCase{"g:h", "g:h"}, ResolveCase{"g", "http://a/b/c/g"}, ResolveCase{"./g", "http://a/b/c/g"},
        ResolveCase{"g/", "http://a/b/c/g/"}, ResolveCase{"/g", "http://a/g"}, ResolveCase{"//g", "http://g"},
        ResolveCase{"?y", "http://a/b/c/d;p?y"}, ResolveCase{"g?y", "http://a/b/c/g?y"},
        ResolveCase{"#s", "http://a/b/c/d;p?q#s"}, ResolveCase{"g#s", "http://a/b/c/g#s"},
        ResolveCase{"g?y#s", "http://a/b/c/g?y#s"}, ResolveCase{";x", "http://a/b/c/;x"},
        ResolveCase{"g;x", "http://a/b/c/g;x"}, ResolveCase{"g;x?y#s", "http://a/b/c/g;x?y#s"},
        ResolveCase{"", "http://a/b/c/d;p?q"}, ResolveCase{".", "http://a/b/c/"}, ResolveCase{"./", "http://a/b/c/"},
        ResolveCase{"..", "http://a/b/"}, ResolveCase{"../", "http://a/b/"}, ResolveCase{"../g", "http://a/b/g"},
        ResolveCase{"../..", "http://a/"}, ResolveCase{"../../", "http://a/"}, ResolveCase{"../../g", "http://a/g"}));

INSTANTIATE_TEST_SUITE_P(
    Abnormal, URLResolutionRFC3986,
    ::testing::Values(ResolveCase{"../../../g", "http://a/g"}, ResolveCase{"../../../../g", "http://a/g"},
                      ResolveCase{"/./g", "http://a/g"}, ResolveCase{"/../g", "http://a/g"},
                      ResolveCase{"g.", "http://a/b/c/g."}, ResolveCase{".g", "http://a/b/c/.g"},
                      ResolveCase{"g..", "http://a/b/c/g.."}, ResolveCase{"..g", "http://a/b/c/..g"},
                      ResolveCase{"./../g", "http://a/b/g"}, ResolveCase{"./g/.", "http://a/b/c/g/"},
                      ResolveCase{"g/./h", "http://a/b/c/g/h"}, ResolveCase{"g/../h", "http://a/b/c/h"},
                      ResolveCase{"g;x=1/./y", "http://a/b/c/g;x=1/y"}, ResolveCase{"g;x=1/../y", "http://a/b/c/y"},
                      ResolveCase{"g?y/./x", "http://a/b/c/g?y/./x"}, ResolveCase{"g?y/../x", "http://a/b/c/g?y/../x"},
                      ResolveCase{"g#s/./x", "http://a/b/c/g#s/./x"}, ResolveCase{"g#s/../x", "http://a/b/c/g#s/../x"},
                      ResolveCase{"http:g", "http:g"}));

struct BaseCase {
    const char* reference;
    const char* base;
    const char* expected;
};

void PrintTo(const BaseCase& c, std::ostream* out) { *out << CaseName(c.reference) << "_against_" << CaseName(c.base); }

class URLResolutionOwnRules : public ::testing::TestWithParam<BaseCase> {};

TEST_P(URLResolutionOwnRules, Resolves) {
    const BaseCase& c = GetParam();
    EXPECT_EQ(ResolveURL(c.reference, c.base), c.expected) << c.reference << " against " << c.base;
}

INSTANTIATE_TEST_SUITE_P(Table, URLResolutionOwnRules,
                         ::testing::Values(
                             // An absolute path with a query keeps the base's scheme and authority only.
                             BaseCase{"/clientregister?RequestType=Version", "http://root:52311/cgi-bin/x.exe?old#f",
                                      "http://root:52311/clientregister?RequestType=Version"},
                             BaseCase{"/VNTGatherMirrorNew/-triggersiteloader?forwardtrigger", "http://h:52311",
                                      "http://h:52311/VNTGatherMirrorNew/-triggersiteloader?forwardtrigger"},
                             BaseCase{"c", "http://h/a/b", "http://h/a/c"},
                             BaseCase{"../c", "http://h/a/b", "http://h/c"}, BaseCase{"g", "http://h", "http://h/g"},
                             BaseCase{"?y", "http://h", "http://h?y"},
                             // User info and IPv6 hosts pass through with the authority.
                             BaseCase{"x", "http://u:p@[::1]:8/d/e", "http://u:p@[::1]:8/d/x"},
                             BaseCase{"//v@g:9", "http://u@h/p", "http://v@g:9"},
                             // A base without authority needs an absolute path.
                             BaseCase{"../x", "file:/a/b/c", "file:/a/x"},
                             // The base's fragment stays only for an entirely empty reference.
                             BaseCase{"", "http://h/p?q#f", "http://h/p?q#f"},
                             BaseCase{"#g", "http://h/p?q#f", "http://h/p?q#g"},
                             BaseCase{"?r", "http://h/p?q#f", "http://h/p?r"},
                             // A reference with a scheme is returned as it is, even against a bad base.
                             BaseCase{"https://x/../y", "", "https://x/../y"}));

TEST(URLResolution, BaseWithoutSchemeRaisesNeedAbsolute) {
    for (const char* base : {"//host/path", "/path", "", "relative"}) {
        try {
            ResolveURL("/clientregister", base);
            ADD_FAILURE() << "no exception for " << base;
        } catch (const NeedAbsolute& e) {
            EXPECT_STREQ(e.what(), "URLInfo: Attempt to add/subtract to/from a non-absolute URL.");
        }
    }
}

TEST(URLResolution, OpaqueBaseRaisesOpaqueError) {
    for (const char* reference : {"g", "/g", "", "#f"}) {
        try {
            ResolveURL(reference, "mailto:someone@example.com");
            ADD_FAILURE() << "no exception for " << reference;
        } catch (const OpaqueError& e) {
            EXPECT_STREQ(e.what(), "URLInfo: Attempt to add/subtract to/from an opaque URL.");
        }
    }
    EXPECT_THROW(ResolveURL("g", "http:"), OpaqueError);
    // A server name and port without a scheme read as scheme and opaque path.
    EXPECT_THROW(ResolveURL("/clientregister", "server:52311/x"), OpaqueError);
    EXPECT_THROW(ResolveURL("g", "http:"), InvalidURLInfoUse);
}

TEST(URLResolution, ResolveReferenceTakesParsedURLs) {
    const std::string reference = "d;p?q";
    const std::string base = "http://a/b/";
    EXPECT_EQ(ResolveReference(URLInfo(ConstData(reference)), URLInfo(ConstData(base))), "http://a/b/d;p?q");
    const std::string absolute = "ftp://x/y";
    EXPECT_EQ(ResolveReference(URLInfo(ConstData(absolute)), URLInfo(ConstData(""))), "ftp://x/y");
}

TEST(URLResolution, EscapedPathIsOneSegment) {
    EXPECT_EQ(ResolveEscapedPath("http://h/dir/file", "a b:c/d?e"), "http://h/dir/a%20b%3ac%2fd%3fe");
    EXPECT_EQ(ResolveEscapedPath("http://h/dir/", ".."), "http://h/");
    EXPECT_THROW(ResolveEscapedPath("relative/base", "x"), NeedAbsolute);
}

struct DotCase {
    const char* input;
    const char* expected;
};

void PrintTo(const DotCase& c, std::ostream* out) { *out << CaseName(c.input); }

class URLRemoveDotSegments : public ::testing::TestWithParam<DotCase> {};

TEST_P(URLRemoveDotSegments, Removes) {
    EXPECT_EQ(RemoveDotSegments(GetParam().input), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(Table, URLRemoveDotSegments,
                         ::testing::Values(DotCase{"", ""}, DotCase{"/a/b/c/./../../g", "/a/g"},
                                           DotCase{"mid/content=5/../6", "mid/6"}, DotCase{"/..", "/"},
                                           DotCase{"/.", "/"}, DotCase{".", ""}, DotCase{"..", ""},
                                           DotCase{"../a", "a"}, DotCase{"/a/..", "/"}, DotCase{"/a/b/..", "/a/"},
                                           DotCase{"a//../b", "a/b"}, DotCase{"/...", "/..."}));

}  // namespace
