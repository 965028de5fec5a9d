/*
 * Checks the cookie code from both ends: request headers go in through ParseCookieHeader and are
 * read back by name, and reply lines are compared byte for byte, attribute order and line end
 * included. Refused names and values are checked through the exception that building the line
 * throws.
 */
#include "WebReports/Base/Request/Cookies.h"

#include <gtest/gtest.h>

#include "Sharewell/Base/Exceptions.h"

namespace {

TEST(Cookies, HeaderParsing) {
    CookieJar jar;
    jar.ParseCookieHeader("a=1; b=2;a=3; \t x = y z ;flag;token=abc==;=v;");
    // Both "a" cookies count, and so does "=v" with its empty name; "flag" and the empty piece
    // after the last ";" have no "=" and are skipped.
    ASSERT_EQ(jar.GetRequestCookies().size(), 6u);
    EXPECT_EQ(jar.GetCookie("a").GetValue(), "1");
    EXPECT_EQ(jar.GetCookie("b").GetValue(), "2");
    EXPECT_EQ(jar.GetCookie("x").GetValue(), "y z");
    EXPECT_EQ(jar.GetCookie("token").GetValue(), "abc==");
    EXPECT_TRUE(jar.HasCookie(""));
    EXPECT_FALSE(jar.HasCookie("flag"));
    // Names are compared with case respected, so "A" does not find "a".
    EXPECT_FALSE(jar.HasCookie("A"));
    EXPECT_FALSE(jar.HasCookie("missing"));
    const Cookie missing = jar.GetCookie("missing");
    EXPECT_EQ(missing.GetName(), "missing");
    EXPECT_EQ(missing.GetValue(), "");
}

TEST(Cookies, SetCookieLinesAreHttpOnlyAndSameSite) {
    Cookie session("s", "1");
    EXPECT_EQ(session.ToSetCookieHeader(false), "Set-Cookie: s=1; HttpOnly; SameSite=Lax\r\n");
    session.SetMaxAge(3600);
    EXPECT_EQ(session.ToSetCookieHeader(false), "Set-Cookie: s=1;Max-Age=3600; HttpOnly; SameSite=Lax\r\n");
    EXPECT_EQ(session.ToSetCookieHeader(true), "Set-Cookie: s=1;Max-Age=3600; HttpOnly; SameSite=Lax; Secure\r\n");
    EXPECT_THROW(Cookie().GetName(), ExceptionPL);
}

TEST(Cookies, ValuesThatWouldForgeAHeaderAreRefused) {
    // The length 3 keeps the NUL inside the string; without it the text would end at "a" and be
    // accepted.
    for (const std::string& value : {std::string("a\r\nSet-Cookie: x=1"), std::string("a;Domain=evil"),
                                     std::string("a\nb"), std::string("a\0b", 3), std::string("\x7f")}) {
        EXPECT_THROW(Cookie("n", value).ToSetCookieHeader(false), ExceptionPL) << value;
    }
    // An "=" in the name would move the split between name and value when the cookie is read back.
    EXPECT_THROW(Cookie("n=x", "v").ToSetCookieHeader(false), ExceptionPL);
    EXPECT_THROW(Cookie("", "v").ToSetCookieHeader(false), ExceptionPL);
}

TEST(Cookies, ExpiringSendsEveryCopyBack) {
    CookieJar jar;
    jar.SetSecureTransport(true);
    jar.ParseCookieHeader("s=1; s=2; t=3");
    EXPECT_TRUE(jar.ExpireCookie("s"));
    EXPECT_EQ(jar.GetCookie("s").GetValue(), "");
    EXPECT_EQ(jar.SetCookieHeaders(),
              "Set-Cookie: s=;Max-Age=0; HttpOnly; SameSite=Lax; Secure\r\n"
              "Set-Cookie: s=;Max-Age=0; HttpOnly; SameSite=Lax; Secure\r\n");
    // A name that was not sent queues nothing, so the two lines for "s" remain the only ones.
    EXPECT_FALSE(jar.ExpireCookie("u"));
    EXPECT_EQ(jar.GetResponseCookies().size(), 2u);
    jar.AddCookie(Cookie("u", "4"));
    EXPECT_TRUE(jar.HasCookiesToSet());
    EXPECT_FALSE(CookieJar().HasCookiesToSet());
    EXPECT_EQ(CookieJar().SetCookieHeaders(), "");
}

}  // namespace
