/*
 * Checks query parsing, URL decoding, body saving, replies and number writing through their public
 * functions. An in-memory client stands in for the connection: it deals out a body in pieces of a
 * chosen size, records what is written to it, and counts the reads and the largest amount asked
 * for. Body tests save into a temporary folder and read the file back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "RootServer/CGI/CGINumbersInternal.h"
#include "RootServer/CGI/CGIUtility.h"
#include "Sharewell/Files/TemporaryFiles.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Turns the list into standard types, which the test framework can compare and print.
Pairs ToVector(const CGIParameterList& list) {
    Pairs result;
    for (const auto& pair : list) result.emplace_back(pair.first.str(), pair.second.str());
    return result;
}

struct QueryCase {
    const char* query;
    Pairs expected;
};

TEST(RootServerCGIQueryTest, ParsesPairsAsTheTableSays) {
    // In "v=%41+b" the "%41" becomes "A" and the "+" a blank. "v=%4" and "v=%zz" lose only the
    // percent sign, and the characters behind it stay.
    const std::vector<QueryCase> cases = {
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1;b=2", {{"a", "1"}, {"b", "2"}}},
        {"x&a=1", {{"a", "1"}}},
        {"a=1&x", {{"a", "1"}, {"x", ""}}},
        {"a=1=2", {{"a", "1=2"}}},
        {"v=%41+b", {{"v", "A b"}}},
        {"v=%4", {{"v", "4"}}},
        {"v=%zz", {{"v", "zz"}}},
        {"", {}},
        {"=", {}},
        {"a=&a=2", {{"a", ""}, {"a", "2"}}},
        {"n%20m=x", {{"n m", "x"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ToVector(ParseQueryParameters(ConstData(c.query))), c.expected) << c.query;
}

TEST(RootServerCGIQueryTest, DecodingOfTextsAndRanges) {
    // Hexadecimal digits count in both cases, and the final "%" has no digits behind it, so it is
    // dropped.
    EXPECT_EQ(URLDecodeText("a+b%2f%2Fc%"), StringPL("a b//c"));
    EXPECT_EQ(URLDecodeText("%%41"), StringPL("A"));  // the bare "%" is dropped
    // The range decoding of request paths keeps "+".
    EXPECT_EQ(URLDecodeRangeToStringPL(ConstData("a+b%20c")), StringPL("a+b c"));
    EXPECT_EQ(URLDecodeRangeToStringPL(ConstData()), StringPL(""));
}

// A request body held in memory; Read hands it out in pieces no larger than
// the piece size, and "true with 0 bytes" at its end as the HTTP writer does.
class MemoryClient : public ClientWriter {
public:
    explicit MemoryClient(std::string body, std::size_t piece = 1000000) : body_(std::move(body)), piece_(piece) {}
    bool Write(const void* data, std::size_t length) override {
        written.append(static_cast<const char*>(data), length);
        return true;
    }
    bool Read(void* buffer, std::size_t length, std::size_t& bytesRead) override {
        ++reads;
        largestAsk = std::max(largestAsk, length);
        // The smallest of the request, the piece size and what is left of the body. The offset
        // grows by this amount only, so the subtraction cannot wrap below zero.
        bytesRead = std::min({length, piece_, body_.size() - offset_});
        std::memcpy(buffer, body_.data() + offset_, bytesRead);
        offset_ += bytesRead;
        // A failing read still fills the buffer and reports its bytes, so the caller has to go by
        // the return value and not by the count.
        return !failReads;
    }
    std::string written;
    int reads = 0;
    std::size_t largestAsk = 0;
    bool failReads = false;

private:
    std::string body_;
    std::size_t piece_;
    std::size_t offset_ = 0;
};

std::string ReadFile(const FileLocation& location) {
    std::ifstream file(location.GetSystemPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(RootServerCGIRequestBodyTest, SavesTheAnnouncedLength) {
    TemporaryDirectory folder;
    const FileLocation target = FileLocation::FileLocationJoin(folder.GetLocation(), "body");
    std::string body(10000, 'x');
    // A distinct last byte shows up a copy that is cut short or misplaced. The 10000 bytes take
    // reads of 4098, 4098 and 1804, so "rest" is never asked for.
    body[9999] = 'y';
    MemoryClient client(body + "rest");
    SaveRequestBodyToFile(client, target, 10000);
    EXPECT_EQ(ReadFile(target), body);
    EXPECT_LE(client.largestAsk, 4098u);

    // Length 0: an empty file, and nothing read.
    MemoryClient untouched("abc");
    // The target still holds the 10000 bytes from above, so an empty result also shows that an
    // existing file is emptied.
    SaveRequestBodyToFile(untouched, target, 0);
    EXPECT_EQ(ReadFile(target), "");
    EXPECT_EQ(untouched.reads, 0);
}

TEST(RootServerCGIRequestBodyTest, ShortOrFailedBodyRaisesAndKeepsWhatWasWritten) {
    TemporaryDirectory folder;
    const FileLocation target = FileLocation::FileLocationJoin(folder.GetLocation(), "body");
    // Pieces of 2 give reads of 2, 2 and 1 bytes, then one of 0 with 5 still missing, which raises
    // the exception.
    MemoryClient shortBody("12345", 2);
    try {
        SaveRequestBodyToFile(shortBody, target, 10);
        FAIL() << "no exception";
    } catch (const CGIUtilityStdinUnavailableException& error) {
        EXPECT_STREQ(error.what(), "The standard input handle is invalid, not open for reading, or locked.");
    }
    EXPECT_EQ(ReadFile(target), "12345");

    MemoryClient failing("12345");
    // The body has the full 5 bytes, so only the failed read can cause the exception.
    failing.failReads = true;
    EXPECT_THROW(SaveRequestBodyToFile(failing, target, 5), CGIUtilityStdinUnavailableException);
}

TEST(RootServerCGIRepliesTest, HtmlAndPlainRepliesCarryTheExtraHeaders) {
    // The body to read is empty because these tests look only at what the reply writes.
    MemoryClient html("");
    ASSERT_TRUE(WriteHtmlResponseWithHeaders(html, ConstData("<p>"), "X-One: 1\r\nX-Two: 2\r\n", 200));
    EXPECT_NE(html.written.find("Content-Type: text/html\r\n"), std::string::npos);
    EXPECT_NE(html.written.find("X-One: 1\r\nX-Two: 2\r\n"), std::string::npos);
    // The text comes last, after all header lines, and its 3 bytes match the announced length.
    EXPECT_EQ(html.written.substr(html.written.size() - 3), "<p>");
    EXPECT_NE(html.written.find("Content-Length: 3\r\n"), std::string::npos);

    MemoryClient plain("");
    ASSERT_TRUE(WritePlainTextResponseWithHeaders(plain, ConstData("ok"), "X-One: 1\r\n", 200));
    EXPECT_NE(plain.written.find("Content-Type: text/plain\r\n"), std::string::npos);
    EXPECT_NE(plain.written.find("X-One: 1\r\n"), std::string::npos);
}

TEST(RootServerCGINumbersTest, SixtyFourBitDigits) {
    char buffer[64];
    BufferWriter writer(buffer, sizeof buffer);
    WriteUnsigned64(writer, 0);
    writer.WriteText(" ");
    // The largest unsigned 64-bit value, whose 20 digits would be cut by any narrower type on the
    // way.
    WriteUnsigned64(writer, 18446744073709551615ull);
    writer.WriteText(" ");
    WriteInt64(writer, 9223372036854775807ll);
    EXPECT_STREQ(writer.GetText(), "0 18446744073709551615 9223372036854775807");

    // Room for three digits and the closing NUL: "123" fills it, and one digit more overflows.
    char small[4];
    BufferWriter tight(small, sizeof small);
    WriteUnsigned64(tight, 123);
    EXPECT_THROW(WriteUnsigned64(tight, 4), BufferWriterOverflow);
    EXPECT_THROW(WriteInt64(tight, 4), BufferWriterOverflow);
    // The refused writes left the earlier text as it was.
    EXPECT_STREQ(tight.GetText(), "123");
}

}  // namespace
