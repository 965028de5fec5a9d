/*
 * Feeds hand-built multipart bodies to ReadFormDataParts and compares the names, file names,
 * content types and values that come back; FindFormDataBoundary is checked separately against a
 * table of content types. Most bodies are put together from Part, which writes a delimiter line,
 * headers and a value but no closing delimiter, so each test adds its own ending or leaves it out
 * on purpose.
 */
#include "WebReports/Base/Request/MultipartFormData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each header in the text must bring its own CR LF, because the one added after the headers forms
// the blank line. With empty headers that blank line follows the delimiter directly. The last CR
// LF belongs to the next delimiter, not to the value.
std::string Part(const std::string& headers, const std::string& value, const char* boundary = "B") {
    return std::string("--") + boundary + "\r\n" + headers + "\r\n" + value + "\r\n";
}

TEST(MultipartFormData, BoundaryFromTheContentType) {
    // A quoted boundary may hold blanks and ";", while an unquoted one ends at ";" and loses the
    // blanks around it, so "zz ;" gives "zz".
    const std::pair<const char*, const char*> cases[] = {
        {"multipart/form-data; boundary=abc", "abc"},
        {"Multipart/Form-Data;boundary=abc", "abc"},
        {"multipart/form-data; boundary=\"a b;c\"", "a b;c"},
        {"multipart/form-data; charset=x; boundary=zz ; other=1", "zz"},
        {"multipart/form-data", ""},
        {"multipart/mixed; boundary=abc", ""},
        {"application/x-www-form-urlencoded", ""},
        {"", ""},
    };
    for (const auto& [contentType, boundary] : cases)
        EXPECT_EQ(FindFormDataBoundary(contentType), boundary) << contentType;
}

TEST(MultipartFormData, ValuesKeepEveryByte) {
    // The explicit length keeps the NUL in the middle, where a plain literal would stop. It counts
    // the 35 characters and the literal's own final NUL, so it must change with the text. The
    // "--B" inside follows the byte 0xff and not a line end, so it does not end the part.
    const std::string binary("a\r\nb\rc\n\r\n\r\n\0\xff--B not a delimiter\r\n-", 36);
    const std::string body = "preamble\r\n" +
                             Part(
                                 "Content-Disposition: form-data; name=\"f\"; filename=\"C:\\dir\\r.xml\"\r\n"
                                 "content-type: application/octet-stream\r\n",
                                 binary) +
                             Part("Content-Disposition: form-data; name=\"empty\"\r\n", "") + "--B--";
    const std::vector<FormDataPart> parts = ReadFormDataParts(body, "B");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "f");
    EXPECT_TRUE(parts[0].hasFileName);
    EXPECT_EQ(parts[0].fileName, "C:\\dir\\r.xml");
    EXPECT_EQ(parts[0].contentType, "application/octet-stream");
    EXPECT_EQ(parts[0].value, binary);
    EXPECT_EQ(parts[1].name, "empty");
    EXPECT_FALSE(parts[1].hasFileName);
    EXPECT_EQ(parts[1].value, "");
}

TEST(MultipartFormData, UnterminatedPartsAreRefused) {
    const std::string first = Part("Content-Disposition: form-data; name=\"a\"\r\n", "1");
    const std::string cut = "--B\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nhalf of a fi";
    // The second part has complete headers but no delimiter after its value, so reading stops
    // there and keeps only the first.
    const std::vector<FormDataPart> parts = ReadFormDataParts(first + cut, "B");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "a");
    // Headers that never end, and a body that is no multipart at all.
    EXPECT_TRUE(ReadFormDataParts("--B\r\nContent-Disposition: form-data; name=\"x\"\r\n", "B").empty());
    EXPECT_TRUE(ReadFormDataParts("nothing here", "B").empty());
    // Without a line end after the first delimiter there is nothing to tell the body's line ends
    // from, so no part is read.
    EXPECT_TRUE(ReadFormDataParts("--B", "B").empty());
    EXPECT_TRUE(ReadFormDataParts(first + "--B--", "").empty());
}

TEST(MultipartFormData, ClosingDelimiterWithOrWithoutLineEnd) {
    const std::string part = Part("Content-Disposition: form-data; name=\"a\"\r\n", "1");
    // The "--" after the boundary is enough to close the body; whatever follows it is not read.
    for (const std::string& end : {std::string("--B--"), std::string("--B--\r\n"), std::string("--B--\r\nepilogue")}) {
        const auto parts = ReadFormDataParts(part + end, "B");
        ASSERT_EQ(parts.size(), 1u) << end;
        EXPECT_EQ(parts[0].value, "1");
    }
}

TEST(MultipartFormData, BareLineFeedBodies) {
    const std::string body =
        "--B\nContent-Disposition: form-data; name=\"a\"\n\nx\n\ny\n--B\nContent-Disposition: form-data; "
        "name=\"b\"\n\n2\n--B--\n";
    const auto parts = ReadFormDataParts(body, "B");
    ASSERT_EQ(parts.size(), 2u);
    // The blank line inside the value stays, since only the first blank line after the headers
    // ends them.
    EXPECT_EQ(parts[0].value, "x\n\ny");
    EXPECT_EQ(parts[1].value, "2");
}

TEST(MultipartFormData, HeaderOddities) {
    const std::string body =
        Part("Content-Type: text/plain\r\nCONTENT-DISPOSITION: form-data;name=x;filename=\"\"\r\n", "v") +
        Part("X-Other: 1\r\n", "nameless") + Part("Content-Disposition: form-data; name=\"q\\\"\r\n", "w") + "--B--";
    const auto parts = ReadFormDataParts(body, "B");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].name, "x");
    // An empty file name still marks the part as a file, as when a form is sent with no file
    // chosen.
    EXPECT_TRUE(parts[0].hasFileName);
    EXPECT_EQ(parts[0].fileName, "");
    EXPECT_EQ(parts[0].contentType, "text/plain");
    EXPECT_EQ(parts[1].name, "");
    EXPECT_EQ(parts[1].value, "nameless");
    // A backslash does not escape the quote after it, so the quoted name ends there and keeps the
    // backslash.
    EXPECT_EQ(parts[2].name, "q\\");
}

TEST(MultipartFormData, BoundaryTextInsideValuesIsData) {
    // Only "--B" at the start of a line ends a part; "--BB" is another boundary.
    const std::string body = Part("Content-Disposition: form-data; name=\"a\"\r\n", "x--B\r\n--BB") + "--B--";
    const auto parts = ReadFormDataParts(body, "B");
    ASSERT_EQ(parts.size(), 1u);
    // The first "--B" is in mid-line. The second follows a line end, but the "B" after it is
    // neither "--" nor blanks and a line end, so the search goes on to the real delimiter.
    EXPECT_EQ(parts[0].value, "x--B\r\n--BB");
}

}  // namespace
