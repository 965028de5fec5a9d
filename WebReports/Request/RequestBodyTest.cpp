/*
 * Checks how request bodies become URLParameters: query text splitting and decoding, the limit on
 * pairs, SOAP envelopes and multipart uploads. Each test parses literal text and reads the result
 * back through the public accessors, so the splitting and decoding helpers are covered only
 * indirectly. The SOAP reader is one process-wide pointer, so the test that installs a reader also
 * takes it out again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WebReports/Request/SOAPRequestParser.h"
#include "WebReports/Request/URLParameters.h"

namespace {

using Values = std::vector<std::string>;

TEST(RequestBody, QueryTextSplitting) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, Values>> expected;
    };
    // A name without "=" is dropped before a separator but kept at the end: "a=1&b&c=2" loses b,
    // while "a=1&b" gives b an empty value. In "%41%2b%2" the first two escapes give "A+", then
    // the last "%" lacks two digits and is dropped alone, leaving "A+2".
    const Case cases[] = {
        {"a=1&a=2;b=3", {{"a", {"1", "2"}}, {"b", {"3"}}}},
        {"a=b=c", {{"a", {"b=c"}}}},
        {"=x", {{"", {"x"}}}},
        {"a=1&b&c=2", {{"a", {"1"}}, {"c", {"2"}}}},
        {"a=1&b", {{"a", {"1"}}, {"b", {""}}}},
        {"q=%41%2b%2", {{"q", {"A+2"}}}},
        {"x=a+b", {{"x", {"a b"}}}},
        {"n=ab%00cd", {{"n", {"ab"}}}},
        {"e=%26%3d%3b", {{"e", {"&=;"}}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        URLParameters parameters;
        parameters.ParseQueryString(c.text);
        // Count is of distinct names, not values: "a=1&a=2;b=3" holds three values under two
        // names.
        ASSERT_EQ(parameters.Count(), c.expected.size()) << c.text;
        for (const auto& [name, values] : c.expected) {
            ASSERT_TRUE(parameters.HasParameter(name)) << c.text << " " << name;
            EXPECT_EQ(parameters.GetParameter(name).GetValues(), values) << c.text << " " << name;
        }
    }
}

TEST(RequestBody, TextIsReadUpToItsFirstNulByte) {
    URLParameters parameters;
    // The explicit length 8 keeps the NUL and what follows in the string; without it the literal
    // would already end after "a=1" and the cut would go untested.
    parameters.ParseQueryString(std::string("a=1\0&b=2", 8));
    EXPECT_EQ(parameters.ToQueryString(), "a=1");
}

TEST(RequestBody, TextsOfTooManyPairsAreRefusedBeforeTheyAreSplit) {
    URLParameters parameters;
    std::string text = "p0=1";
    // Yields exactly kMostQueryPairs pairs with one separator fewer, the largest text accepted;
    // the ";c" below adds the separator that reaches the limit.
    for (std::size_t pair = 1; pair < kMostQueryPairs; ++pair) text += "&p" + std::to_string(pair) + "=1";
    parameters.ParseQueryString(text);
    EXPECT_EQ(parameters.Count(), kMostQueryPairs);
    parameters.Clear();
    EXPECT_THROW(parameters.ParseQueryString(text + ";c"), TooManyURLParameters);
    EXPECT_EQ(parameters.Count(), 0u);
}

TEST(RequestBody, ParseQueryStringAddsToWhatIsThere) {
    URLParameters parameters;
    parameters.ParseQueryString("a=1");
    parameters.ParseQueryText("a=2&b=3");
    EXPECT_EQ(parameters.ToQueryString(), "a=1&a=2&b=3");
    // Unlike the two calls above, ParseFormData clears first, so only c remains.
    parameters.ParseFormData("c=4", "application/x-www-form-urlencoded");
    EXPECT_EQ(parameters.ToQueryString(), "c=4");
}

TEST(RequestBody, EnvelopesGoToTheSOAPReader) {
    // With no reader installed, every envelope takes the unreadable path: empty soapExpr and
    // Username, a soapError, and no page.
    SetSOAPRequestParser(nullptr);
    for (const char* body : {"<SOAP-ENV:Envelope/>", "<soap-env:Envelope>", "<?XML version='1.0'?>"}) {
        URLParameters parameters;
        parameters.ParseFormData(body, "text/xml");
        EXPECT_EQ(parameters.GetValue("soapExpr"), "") << body;
        EXPECT_EQ(parameters.GetValue("Username"), "") << body;
        EXPECT_FALSE(parameters.GetValue("soapError").empty()) << body;
        EXPECT_FALSE(parameters.HasParameter("page")) << body;
    }
    // The leading blank defeats the prefix test, so this is split as ordinary query text.
    URLParameters notEnvelope;
    notEnvelope.ParseFormData(" <?xml version='1.0'?>", "text/xml");
    EXPECT_FALSE(notEnvelope.HasParameter("soapExpr"));

    SetSOAPRequestParser([](std::string_view) {
        SOAPRequestContent content;
        content.readable = true;
        content.expression = "names of bes computers";
        content.userName = "ann";
        content.password = "pw";
        return content;
    });
    URLParameters read;
    read.ParseFormData("<?xml version='1.0'?><x/>", "text/xml");
    EXPECT_EQ(read.GetValue("soapExpr"), "names of bes computers");
    EXPECT_EQ(read.GetValue("page"), "EvaluateRelevanceSOAP");
    EXPECT_EQ(read.GetValue("Username"), "ann");
    EXPECT_EQ(read.GetValue("Password"), "pw");
    SetSOAPRequestParser(nullptr);
}

TEST(RequestBody, MultipartBodiesByContentType) {
    const std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"report\"; filename=\"r.xml\"\r\n"
        "Content-Type: text/xml\r\n\r\n<a>\r\n\r\n</a>\r\n--XyZ\r\n"
        "Content-Disposition: form-data; name=\"page\"\r\n\r\nImportReport\r\n--XyZ--\r\n";
    URLParameters parameters;
    parameters.AddValue("stale", "1");
    parameters.ParseFormData(body, "multipart/form-data; boundary=XyZ");
    EXPECT_FALSE(parameters.HasParameter("stale"));
    EXPECT_EQ(parameters.GetValue("wr__filename"), "r.xml");
    // Only the line end just before the delimiter is cut off; the blank line inside the value
    // stays.
    EXPECT_EQ(parameters.GetValue("report"), "<a>\r\n\r\n</a>");
    EXPECT_EQ(parameters.GetParameter("report").GetContentType(), "text/xml");
    EXPECT_EQ(parameters.GetValue("page"), "ImportReport");

    // Without a boundary the body is read as query text, whatever its media type says.
    URLParameters noBoundary;
    noBoundary.ParseFormData("a=1", "multipart/form-data");
    EXPECT_EQ(noBoundary.GetValue("a"), "1");
}

}  // namespace
