#include "ReportIngest/Queries/DatabaseText.h"

#include <gtest/gtest.h>

TEST(DatabaseText, WellFormedUTF8PassesUnchanged) {
    for (const char* text : {"", "plain ascii\n", "caf\xc3\xa9", "\xe2\x82\xac 5", "\xf0\x9f\x98\x80"}) {
        EXPECT_TRUE(IsDatabaseText(text)) << text;
        EXPECT_EQ(ToDatabaseText(text), text);
    }
}

TEST(DatabaseText, StrayBytesAreReadAsWindows1252) {
    struct Case {
        std::string text;
        std::string expected;
    };
    for (const Case& c : {Case{"caf\xe9\n", "caf\xc3\xa9\n"}, Case{"\x80 5", "\xe2\x82\xac 5"},
                          Case{"\x81", "\xc2\x81"}, Case{"mixed \xc3\xa9 and \xe9", "mixed \xc3\xa9 and \xc3\xa9"},
                          Case{"\xc0\xaf", "\xc3\x80\xc2\xaf"},                  // overlong "/"
                          Case{"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},  // a surrogate
                          Case{"\xe2\x82", "\xc3\xa2\xe2\x80\x9a"},              // cut short
                          Case{std::string("a\0b", 3),
                               "a\xef\xbf\xbd"
                               "b"}}) {
        EXPECT_FALSE(IsDatabaseText(c.text));
        EXPECT_EQ(ToDatabaseText(c.text), c.expected);
        EXPECT_TRUE(IsDatabaseText(ToDatabaseText(c.text)));
    }
}
