#include "WebReports/EmailProgram/MailDelivery.h"
#include "WebReports/EmailProgram/MailDeliveryInternal.h"

#include <gtest/gtest.h>

namespace {

TEST(MailDelivery, ServerSettingsAndAddresses) {
    struct ServerCase {
        const char* setting;
        const char* address;  // nullptr: refused
    };
    const ServerCase servers[] = {
        {"mail.example.com", "smtp://mail.example.com"},
        {" 127.0.0.1:2525 ", "smtp://127.0.0.1:2525"},
        {"[::1]:25", "smtp://[::1]:25"},
        {"smtps://mail.example.com:465/", "smtps://mail.example.com:465"},
        {"", nullptr},
        {"mail.example.com/../x", nullptr},
        {"mail.example.com\r\nRCPT TO:<x@y>", nullptr},
        {"user@mail.example.com", nullptr},
        {"http://mail.example.com", nullptr},
    };
    for (const ServerCase& c : servers) {
        if (c.address == nullptr)
            EXPECT_THROW(MakeSMTPAddress(c.setting), MailDeliveryFailure) << c.setting;
        else
            EXPECT_EQ(MakeSMTPAddress(c.setting), c.address) << c.setting;
    }

    struct AddressCase {
        const char* address;
        bool valid;
    };
    const AddressCase addresses[] = {
        {"ann@example.com", true},
        {" ann@example.com", true},
        {"ann", false},
        {"@example.com", false},
        {"ann@", false},
        {"a@b@c", false},
        {"ann@example.com\r\n", false},
        {"ann <ann@example.com>", false},
        {"ann@exa\xe9mple.com", false},
        {"a\"b@example.com", false},
    };
    for (const AddressCase& c : addresses) {
        if (c.valid)
            EXPECT_EQ(CheckMailAddress(c.address, "recipient"), "ann@example.com") << c.address;
        else
            EXPECT_THROW(CheckMailAddress(c.address, "recipient"), MailDeliveryFailure) << c.address;
    }
}

TEST(MailDelivery, HeaderValuesNeverBreakTheirLine) {
    EXPECT_EQ(EncodeHeaderValue("Weekly report"), "Weekly report");
    // Page text is Windows-1252: "é" is one byte, two in UTF-8.
    EXPECT_EQ(EncodeHeaderValue("Caf\xe9"), "=?UTF-8?B?Q2Fmw6k=?=");
    // A line break cannot start a header of its own: the value is encoded.
    const std::string injected = EncodeHeaderValue("Hi\r\nBcc: victim@example.com");
    EXPECT_EQ(injected.find("Bcc"), std::string::npos);
    EXPECT_EQ(injected.find('\n'), std::string::npos);
    // A long text is folded into words of at most 75 characters, each on a
    // continuation line, and no character is cut.
    const std::string encoded = EncodeHeaderValue(std::string(200, '\xe9'));
    std::size_t start = 0;
    int words = 0;
    while (start < encoded.size()) {
        const std::size_t end = encoded.find("\r\n ", start);
        const std::string word = encoded.substr(start, end == std::string::npos ? end : end - start);
        EXPECT_LE(word.size(), 75u);
        EXPECT_EQ(word.substr(0, 10), "=?UTF-8?B?");
        ++words;
        start = end == std::string::npos ? encoded.size() : end + 3;
    }
    EXPECT_EQ(words, 10);  // 400 UTF-8 bytes, 44 a word (45 would cut a character)
}

}  // namespace
