#include <gtest/gtest.h>

#include "Sharewell/TestSupport/CaseName.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Sharewell/URL/URLInfo.h"

namespace {

using Part = std::optional<std::string>;
const Part none = std::nullopt;

struct ParseCase {
    const char* text;
    Part scheme, userInfo, authority, host, port, path, query, fragment;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << CaseName(c.text); }

// Checks one part: its presence test, and either its value or the error its
// getter raises, with the exact text.
template <typename Error>
void ExpectPart(const char* name, bool has, const std::function<ConstData()>& get, const Part& expected,
                const std::string& missingText) {
    SCOPED_TRACE(name);
    EXPECT_EQ(has, expected.has_value());
    if (expected) {
        EXPECT_EQ(get().ToString(), *expected);
        return;
    }
    try {
        get();
        ADD_FAILURE() << "no exception";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), missingText.c_str());
    }
}

class URLInfoParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(URLInfoParse, FindsEachPartOrRaisesItsError) {
    const ParseCase& c = GetParam();
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    const URLInfo url{ConstData(text)};
    const std::string prefix = "URLInfo: Attempt to use missing ";
    ExpectPart<NoSchemeError>(
        "scheme", url.HasScheme(), [&] { return url.GetScheme(); }, c.scheme, prefix + "Scheme.");
    ExpectPart<NoUserInfoError>(
        "user info", url.HasUserInfo(), [&] { return url.GetUserInfo(); }, c.userInfo, prefix + "UserInfo.");
    ExpectPart<NoAuthorityError>(
        "authority", url.HasAuthority(), [&] { return url.GetAuthority(); }, c.authority, prefix + "Authority.");
    ExpectPart<NoHostError>(
        "host", url.HasHost(), [&] { return url.GetHost(); }, c.host, prefix + "Host.");
    ExpectPart<NoPortError>(
        "port", url.HasPort(), [&] { return url.GetPortText(); }, c.port, prefix + "Port.");
    ExpectPart<NoPathError>(
        "path", url.HasPath(), [&] { return url.GetPath(); }, c.path, prefix + "Path.");
    ExpectPart<NoQueryError>(
        "query", url.HasQuery(), [&] { return url.GetQuery(); }, c.query, prefix + "Query.");
    ExpectPart<NoFragmentError>(
        "fragment", url.HasFragment(), [&] { return url.GetFragment(); }, c.fragment, prefix + "Fragment.");
}

INSTANTIATE_TEST_SUITE_P(
    Table, URLInfoParse,
    ::testing::Values(
        //        text                                         scheme   userinfo  authority     host       port   path
        //        query      fragment
        ParseCase{"http://user:pw@host:8080/a/b;p?x=1&y#frag", "http", "user:pw", "host:8080", "host", "8080", "/a/b;p",
                  "x=1&y", "frag"},
        ParseCase{"http://host", "http", none, "host", "host", none, none, none, none},
        ParseCase{"http://host/", "http", none, "host", "host", none, "/", none, none},
        ParseCase{"http://host?q", "http", none, "host", "host", none, none, "q", none},
        ParseCase{"http://host#f", "http", none, "host", "host", none, none, none, "f"},
        ParseCase{"http://host:/x", "http", none, "host:", "host", none, "/x", none, none},
        ParseCase{"http://host/?#", "http", none, "host", "host", none, "/", "", ""},
        ParseCase{"http://a@b@host/", "http", "a@b", "host", "host", none, "/", none, none},
        ParseCase{"http://@host/", "http", "", "host", "host", none, "/", none, none},
        ParseCase{"http://[::1]:52311/x", "http", none, "[::1]:52311", "[::1]", "52311", "/x", none, none},
        ParseCase{"http://[fe80::1%25eth0]/", "http", none, "[fe80::1%25eth0]", "[fe80::1%25eth0]", none, "/", none,
                  none},
        ParseCase{"http://[::1", "http", none, "[::1", "[::1", none, none, none, none},
        ParseCase{"file:///etc/hosts", "file", none, "", none, none, "/etc/hosts", none, none},
        ParseCase{"mailto:someone@example.com", "mailto", none, none, none, none, "someone@example.com", none, none},
        ParseCase{"urn:x?y#z", "urn", none, none, none, none, "x", "y", "z"},
        ParseCase{"http:", "http", none, none, none, none, none, none, none},
        ParseCase{"HTTP+s.1-x://h", "HTTP+s.1-x", none, "h", "h", none, none, none, none},
        ParseCase{"//host/path", none, none, "host", "host", none, "/path", none, none},
        ParseCase{"/clientregister?RequestType=Version", none, none, none, none, none, "/clientregister",
                  "RequestType=Version", none},
        ParseCase{"a/b:c", none, none, none, none, none, "a/b:c", none, none},
        ParseCase{"1a:b", none, none, none, none, none, "1a:b", none, none},
        ParseCase{"?q=1", none, none, none, none, none, "", "q=1", none},
        ParseCase{"#only", none, none, none, none, none, "", none, "only"},
        ParseCase{"", none, none, none, none, none, "", none, none},
        ParseCase{"a?b#c?d#e", none, none, none, none, none, "a", "b", "c?d#e"}));

TEST(URLInfo, EveryErrorIsAnInvalidURLInfoUse) {
    const URLInfo url{ConstData("")};
    int caught = 0;
    for (const std::function<void()>& use : std::initializer_list<std::function<void()>>{
             [&] { url.GetScheme(); }, [&] { url.GetAuthority(); }, [&] { url.GetUserInfo(); }, [&] { url.GetHost(); },
             [&] { url.GetPort(); }, [&] { url.GetQuery(); }, [&] { url.GetFragment(); }}) {
        try {
            use();
        } catch (const InvalidURLInfoUse&) {
            ++caught;
        }
    }
    EXPECT_EQ(caught, 7);
    const URLInfo noPath{ConstData("http://host")};
    EXPECT_THROW(noPath.GetPath(), InvalidURLInfoUse);
}

struct PortCase {
    const char* text;
    std::int32_t port;  // -1: InvalidPortNumber, -2: NoPortError
};

void PrintTo(const PortCase& c, std::ostream* out) { *out << CaseName(c.text); }

class URLInfoPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(URLInfoPort, ReadsDecimalPortsAndRefusesTheRest) {
    const PortCase& c = GetParam();
    SCOPED_TRACE(c.text);
    const URLInfo url{ConstData(c.text)};
    if (c.port >= 0) {
        EXPECT_TRUE(url.HasPort());
        EXPECT_EQ(url.GetPort(), c.port);
    } else if (c.port == -1) {
        EXPECT_TRUE(url.HasPort());
        try {
            url.GetPort();
            ADD_FAILURE() << "no exception";
        } catch (const InvalidPortNumber& e) {
            EXPECT_STREQ(e.what(), "URLInfo: Invalid port number.");
        }
    } else {
        EXPECT_FALSE(url.HasPort());
        EXPECT_THROW(url.GetPort(), NoPortError);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, URLInfoPort,
                         ::testing::Values(PortCase{"http://h:80/", 80}, PortCase{"http://h:0", 0},
                                           PortCase{"http://h:007", 7}, PortCase{"http://h:2147483647/", 2147483647},
                                           PortCase{"http://h:2147483648/", -1},
                                           PortCase{"http://h:99999999999999999999/", -1}, PortCase{"http://h:8a/", -1},
                                           PortCase{"http://h:-1/", -1}, PortCase{"http://h: 80/", -1},
                                           PortCase{"http://[::1]:443", 443}, PortCase{"http://[::1]x:443", -2},
                                           PortCase{"http://h:/", -2}, PortCase{"http://h/", -2},
                                           PortCase{"http://[::1]/", -2}, PortCase{"/just/a/path", -2}));

TEST(URLInfo, TextWithoutFragmentEndsBeforeTheHash) {
    EXPECT_EQ(URLInfo(ConstData("http://h/p?q#f")).GetTextWithoutFragment().ToString(), "http://h/p?q");
    EXPECT_EQ(URLInfo(ConstData("http://h/p?q")).GetTextWithoutFragment().ToString(), "http://h/p?q");
    EXPECT_EQ(URLInfo(ConstData("#f")).GetTextWithoutFragment().ToString(), "");
    EXPECT_TRUE(URLInfo(ConstData("#f")).IsEmptyUpToFragment());
    EXPECT_FALSE(URLInfo(ConstData("?#f")).IsEmptyUpToFragment());
}

TEST(URLInfo, PartsPointIntoTheTextWithoutCopying) {
    const std::string text = "http://host/path?q";
    const URLInfo url{ConstData(text)};
    EXPECT_EQ(url.GetHost().begin, text.data() + 7);
    EXPECT_EQ(url.GetQuery().end, text.data() + text.size());
}

TEST(URLInfo, AbsolutePathTest) {
    EXPECT_TRUE(URLInfo(ConstData("http://h/x")).HasAbsolutePath());
    EXPECT_TRUE(URLInfo(ConstData("/x")).HasAbsolutePath());
    EXPECT_FALSE(URLInfo(ConstData("x/y")).HasAbsolutePath());
    EXPECT_FALSE(URLInfo(ConstData("http://h")).HasAbsolutePath());
    EXPECT_FALSE(URLInfo(ConstData("mailto:a@b")).HasAbsolutePath());
}

}  // namespace
