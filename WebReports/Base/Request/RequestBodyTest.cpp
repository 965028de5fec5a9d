/*
 * Pins how request bodies become parameters: query texts, multipart forms and SOAP envelopes. The
 * splitting rules are checked by a table and then by thousands of generated texts, where the
 * parameters must equal what a separate splitter gives and the fields visited without parsing must
 * agree with both. The remaining cases cover the pair limit, NUL bytes, adding against replacing,
 * and the choice of reader by content type and first bytes. The SOAP reader is process-wide state,
 * so the test that installs one also removes it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Base/TextURLInternal.h"
#include "WebReports/Base/Request/FormFields.h"
#include "WebReports/Base/Request/SOAPRequestParser.h"
#include "WebReports/Base/Request/URLParameters.h"

namespace {

using Values = std::vector<std::string>;

// Each row gives a text and the values expected under each name, in the order they arrive. The
// count is compared too, so a name that should have been dropped cannot slip in.
TEST(RequestBody, QueryTextSplitting) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, Values>> expected;
    };
    // In "a=1&b&c=2" the name b meets a separator before any "=" and is dropped, but as the last
    // pair in "a=1&b" it is kept with an empty value. In "q=%41%2b%2" the first two escapes give
    // "A" and "+", and the last "%" lacks two digits, so it alone is dropped and "2" stays: "A+2".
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
        ASSERT_EQ(parameters.Count(), c.expected.size()) << c.text;
        for (const auto& [name, values] : c.expected) {
            ASSERT_TRUE(parameters.HasParameter(name)) << c.text << " " << name;
            EXPECT_EQ(parameters.GetParameter(name).GetValues(), values) << c.text << " " << name;
        }
    }
}

// The query texts of a small alphabet of every byte that means something,
// random but the same every run.
std::vector<std::string> TrickyQueryTexts() {
    std::vector<std::string> texts = {
        "",    "=",    "&",      "a",   "a=",   "=b",     "a&=",         "=&",         "%",       "%4",
        "%41", "a=%4", "a=%%41", "+=+", "a==b", "%00a=b", "a=b%00c&d=e", "%61%3D=%26", ";;a=1;;", "a=1&a=&a"};
    // The length is passed because the alphabet holds a NUL byte, where a plain C string would
    // end. The Z after \x00 also ends the escape; a hexadecimal digit such as b there would be
    // read as part of it.
    const std::string alphabet("a=&;%+4F0\x00Zb", 12);
    // The standard fixes the output of std::mt19937 for a seed, and plain remainders are used
    // below because the library's distributions may differ between implementations.
    std::mt19937 random(20240611);
    for (int text = 0; text < 3000; ++text) {
        std::string made;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) made += alphabet[random() % alphabet.size()];
        texts.push_back(made);
    }
    return texts;
}

// The parameters as the text was read before: split by the shared query
// splitter, each name and value up to its first NUL byte.
std::vector<std::pair<std::string, std::string>> ReferencePairs(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& pair : ParseQueryPairs(ConstData(text)))
        pairs.emplace_back(pair.first.c_str(), pair.second.c_str());
    return pairs;
}

// Flattens the parameters into pairs, one for each value, grouped by name.
std::vector<std::pair<std::string, std::string>> ParsedPairs(const URLParameters& parameters) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [name, parameter] : parameters.GetAll())
        for (const std::string& value : parameter.GetValues()) pairs.emplace_back(name, value);
    return pairs;
}

// The reader decodes each value straight into the parameters; it reads
// every text as the shared splitter and decoder did, and the fields visited
// before a body is parsed are the parameters it gives, in their sizes.
TEST(RequestBody, QueryTextsReadAsTheSharedSplitterReadsThemAndVisitedAlike) {
    for (const std::string& text : TrickyQueryTexts()) {
        URLParameters parameters;
        parameters.ParseQueryString(text);
        std::vector<std::pair<std::string, std::string>> expected = ReferencePairs(text);
        std::vector<std::pair<std::string, std::string>> parsed = ParsedPairs(parameters);
        // The parameters come grouped by name, so the expected pairs are sorted by name alone. The
        // sort must be stable to keep the values of one name in text order: "b=1&a=2&a=1" becomes
        // a=2, a=1, b=1.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        ASSERT_EQ(parsed, expected) << testing::PrintToString(text);

        std::vector<std::pair<std::string, std::string>> visited;
        VisitFormFields(text, "", [&](const FormField& field) {
            ASSERT_EQ(field.ValueSize(), field.Value().size());
            // A field can be asked whether it has a name, so it is looked up among the expected
            // pairs. The return leaves only the lambda, and the failure below is reached when no
            // pair fits.
            for (const auto& [name, value] : expected) {
                if (field.NameIs(name) && value == field.Value()) {
                    EXPECT_EQ(field.NameSize(), name.size());
                    visited.emplace_back(name, value);
                    return;
                }
            }
            ADD_FAILURE() << "a field the parameters do not hold, in " << testing::PrintToString(text);
        });
        std::stable_sort(visited.begin(), visited.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Repeated fields can match the same expected pair, so the number of fields is compared as
        // well.
        EXPECT_EQ(visited.size(), expected.size()) << testing::PrintToString(text);
    }
}

TEST(RequestBody, FieldsOfMultipartBodiesAndEnvelopes) {
    const std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"report\"; filename=\"r.xml\"\r\n"
        "Content-Type: text/xml\r\n\r\n<a>%41+\r\n</a>\r\n--XyZ\r\n"
        "Content-Disposition: form-data; name=\"page\"\r\n\r\nImportReport\r\n--XyZ\r\n"
        "Content-Disposition: form-data; name=\"cut\"\r\n\r\nnever closed";
    std::vector<std::string> fields;
    // Each entry reads value/name size/value size. The file name arrives as a field of its own
    // before its part: "wr__filename" has 12 characters and "r.xml" 5. The part named cut has no
    // closing boundary and is not visited.
    VisitFormFields(body, "multipart/form-data; boundary=XyZ", [&](const FormField& field) {
        fields.push_back(field.Value() + "/" + std::to_string(field.NameSize()) + "/" +
                         std::to_string(field.ValueSize()));
    });
    // Part values are bytes as they stand, never form-decoded.
    EXPECT_EQ(fields, (std::vector<std::string>{"r.xml/12/5", "<a>%41+\r\n</a>/6/13", "ImportReport/4/12"}));
    VisitFormFields("<?xml version='1.0'?><a/>", "text/xml", [](const FormField&) { ADD_FAILURE(); });
    std::string many = "p=1";
    // The limit counts separators, not pairs that would be kept: only "p=1" is a real pair here,
    // yet the text is refused.
    for (std::size_t pair = 0; pair < kMostQueryPairs; ++pair) many += "&";
    EXPECT_THROW(VisitFormFields(many, "", [](const FormField&) {}), TooManyURLParameters);
}

TEST(RequestBody, TextIsReadUpToItsFirstNulByte) {
    URLParameters parameters;
    // The explicit length of 8 carries the text past its NUL byte, so that the reader, not the
    // string constructor, does the cutting.
    parameters.ParseQueryString(std::string("a=1\0&b=2", 8));
    EXPECT_EQ(parameters.ToQueryString(), "a=1");
}

TEST(RequestBody, TextsOfTooManyPairsAreRefusedBeforeTheyAreSplit) {
    URLParameters parameters;
    std::string text = "p0=1";
    // Starting at 1 gives exactly kMostQueryPairs pairs with one separator fewer, the largest text
    // accepted. The ";c" added below reaches the limit, as both kinds of separator count together.
    for (std::size_t pair = 1; pair < kMostQueryPairs; ++pair) text += "&p" + std::to_string(pair) + "=1";
    parameters.ParseQueryString(text);
    EXPECT_EQ(parameters.Count(), kMostQueryPairs);
    parameters.Clear();
    EXPECT_THROW(parameters.ParseQueryString(text + ";c"), TooManyURLParameters);
    // The refusal comes before the first pair is added, so nothing is left half parsed.
    EXPECT_EQ(parameters.Count(), 0u);
}

TEST(RequestBody, ParseQueryStringAddsToWhatIsThere) {
    URLParameters parameters;
    parameters.ParseQueryString("a=1");
    parameters.ParseQueryText("a=2&b=3");
    EXPECT_EQ(parameters.ToQueryString(), "a=1&a=2&b=3");
    // Reading a form clears the parameters first, unlike reading a query string.
    parameters.ParseFormData("c=4", "application/x-www-form-urlencoded");
    EXPECT_EQ(parameters.ToQueryString(), "c=4");
}

TEST(RequestBody, EnvelopesGoToTheSOAPReader) {
    SetSOAPRequestParser(nullptr);
    for (const char* body : {"<SOAP-ENV:Envelope/>", "<soap-env:Envelope>", "<?XML version='1.0'?>"}) {
        URLParameters parameters;
        parameters.ParseFormData(body, "text/xml");
        EXPECT_EQ(parameters.GetValue("soapExpr"), "") << body;
        EXPECT_EQ(parameters.GetValue("Username"), "") << body;
        EXPECT_FALSE(parameters.GetValue("soapError").empty()) << body;
        EXPECT_FALSE(parameters.HasParameter("page")) << body;
    }
    URLParameters notEnvelope;
    // The leading blank keeps this from being an envelope, so it is split as query text at its
    // "=".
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
    // Restores the default, or later tests in the process would still meet this reader.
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
    EXPECT_EQ(parameters.GetValue("report"), "<a>\r\n\r\n</a>");
    EXPECT_EQ(parameters.GetParameter("report").GetContentType(), "text/xml");
    EXPECT_EQ(parameters.GetValue("page"), "ImportReport");

    URLParameters noBoundary;
    // Without a boundary the multipart type is ignored and the body is read as query text.
    noBoundary.ParseFormData("a=1", "multipart/form-data");
    EXPECT_EQ(noBoundary.GetValue("a"), "1");
}

}  // namespace
