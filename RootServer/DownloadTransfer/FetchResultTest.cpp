#include "RootServer/DownloadTransfer/FetchResult.h"

#include <gtest/gtest.h>

TEST(FetchResult, MessagesByKindAndCode) {
    FetchResult fresh;
    EXPECT_EQ(fresh.DescribeWithDetail(), "Undefined error condition.");
    EXPECT_FALSE(fresh.IsSuccess());

    FetchResult notModified;
    notModified.SetFromHttp(0, 304, "u");
    EXPECT_TRUE(notModified.IsSuccess());
    EXPECT_EQ(notModified.Describe(), "HTTP 304 Error (Cache prevents delivery of new data)");

    FetchResult unknown;
    unknown.SetFromCode(static_cast<std::int32_t>(0x800C0011u), "u");
    EXPECT_EQ(unknown.GetKind(), 13u);
    EXPECT_EQ(unknown.Describe(), "Windows reports unknown failure (-2146697199)");

    FetchResult kindOnly;
    kindOnly.SetFromCode(0, "");
    kindOnly.SetKind(11, "detail");
    EXPECT_EQ(kindOnly.Describe(), "Windows reports unknown failure (0)");
    EXPECT_EQ(kindOnly.DescribeWithDetail(), "Windows reports unknown failure (0)\r\ndetail");

    struct Case {
        std::uint32_t code;
        std::uint32_t kind;
        const char* text;
    };
    const Case cases[] = {
        {0x80004004u, 4, "User interupted process."},
        {0x800C0002u, 2, "Invalid URL."},
        {0x800C0004u, 11, "Windows reports 'Cannot Connect' failure"},
        {0x800C0005u, 8, "Server is not available, try again later."},
        {0x800C0006u, 10, "Server reports that the location does not exist."},
        {0x800C0009u, 9, "Server reports that authentication failed."},
        {0x800C000Bu, 12, "Windows reports 'Connection timeout' failure"},
    };
    for (const Case& c : cases) {
        FetchResult result;
        result.SetFromCode(static_cast<std::int32_t>(c.code), "");
        EXPECT_EQ(result.GetKind(), c.kind) << c.text;
        EXPECT_EQ(result.Describe(), c.text);
    }
    FetchResult interrupted = FetchResult::Interrupted();
    EXPECT_TRUE(interrupted.WasInterrupted());
    FetchResult odd;
    odd.SetKind(99, "");
    EXPECT_EQ(odd.Describe(), "Unknown Error Condition");
}
