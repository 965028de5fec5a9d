/*
 * Tests the whole path from value bytes through tokens to content-type codes and parameters. A
 * table of values is run through the receiver in several piece sizes, since a result must not
 * depend on where the input is cut. Further tests cover reuse of one receiver, its use behind a
 * separate maker, the code tables, and the tokenizer alone with a recorder that keeps each token
 * as text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/StructuredField.h"

namespace {

// One value and all that is expected of it. An unknown but well-formed type counts as parsed; only
// an unreadable "type/subtype" does not.
struct ContentTypeCase {
    const char* title;
    const char* value;
    ContentTypeCode code;
    bool parsed;
    const char* boundary;  // null: no boundary parameter
    // Without a charset parameter this is "iso-8859-1", the receiver's fallback.
    const char* charset;
    unsigned digestFlags;
};

// GoogleTest finds this overload through the struct's namespace and names a failing case by its
// title instead of dumping its bytes.
void PrintTo(const ContentTypeCase& c, std::ostream* out) { *out << c.title; }

// Both halves unknown: 0xF << 12 | 0xFFF = 0xFFFF.
constexpr ContentTypeCode kUnknownPair = MakeContentTypeCode(ContentTopLevelUnknown, kContentSubtypeUnknown);

// The cases also fix how errors are contained. In "multipart/mixed; =x; name; boundary=ok" the two
// broken parameters are passed over and the boundary is still found, while "text; boundary=x"
// fails at the semicolon where a slash is due, so its boundary is not kept either.
const ContentTypeCase kCases[] = {
    {"Related", "multipart/related; boundary=\"abc\"", 0x5009, true, "abc", "iso-8859-1", 0},
    {"ZazadiviProperty", "application/x-vantrel-zazadivi-property", 0x4028, true, nullptr, "iso-8859-1", 0},
    {"SignedAsOpenSSLWritesIt",
     "multipart/signed; protocol=\"application/x-pkcs7-signature\"; micalg=\"sha-256\"; "
     "boundary=\"----3DA16CA30ED7604F34521A79EADE5B75\"",
     ContentTypeMultipartSigned, true, "----3DA16CA30ED7604F34521A79EADE5B75", "iso-8859-1", DigestFlagSHA256},
    {"BlanksAroundEqualsAndCase", "Multipart/X-Directory2; BOUNDARY = \"a b\"", ContentTypeMultipartXDirectory2, true,
     "a b", "iso-8859-1", 0},
    {"CommentsAndUnquotedCharset", "text/plain (a comment (nested)) ; charset=utf-8 (why)", ContentTypeTextPlain, true,
     nullptr, "utf-8", 0},
    {"FoldedValueWithTabs", "text/html;\tcharset=\"UTF-8\"", ContentTypeTextHTML, true, nullptr, "UTF-8", 0},
    {"QuotedPair", "multipart/mixed; boundary=\"a\\\"b\"", ContentTypeMultipartMixed, true, "a\"b", "iso-8859-1", 0},
    {"MicalgQuotedList", "multipart/signed; micalg=\"sha1, MD5\"", ContentTypeMultipartSigned, true, nullptr,
     "iso-8859-1", DigestFlagSHA1 | DigestFlagMD5},
    {"MicalgUnquotedList", "multipart/signed; micalg=sha1,md5; boundary=x", ContentTypeMultipartSigned, true, "x",
     "iso-8859-1", DigestFlagSHA1 | DigestFlagMD5},
    {"MicalgSha1Spellings", "multipart/signed; micalg=SHA-1", ContentTypeMultipartSigned, true, nullptr, "iso-8859-1",
     DigestFlagSHA1},
    {"MicalgUnknownName", "multipart/signed; micalg=\"gost\"", ContentTypeMultipartSigned, true, nullptr, "iso-8859-1",
     0},
    {"FirstOfTwoParametersCounts", "multipart/mixed; boundary=one; boundary=two", ContentTypeMultipartMixed, true,
     "one", "iso-8859-1", 0},
    {"BrokenParameterSkipped", "multipart/mixed; =x; name; boundary=ok", ContentTypeMultipartMixed, true, "ok",
     "iso-8859-1", 0},
    {"UnknownTypeAndSubtype", "foo/bar", kUnknownPair, true, nullptr, "iso-8859-1", 0},
    {"KnownTypeUnknownSubtype", "text/foo", MakeContentTypeCode(ContentTopLevelText, kContentSubtypeUnknown), true,
     nullptr, "iso-8859-1", 0},
    {"NoSubtypeKeepsTheDefault", "text; boundary=x", ContentTypeTextPlain, false, nullptr, "iso-8859-1", 0},
    {"NoTypeKeepsTheDefault", "/plain", ContentTypeTextPlain, false, nullptr, "iso-8859-1", 0},
    {"EmptyKeepsTheDefault", "", ContentTypeTextPlain, false, nullptr, "iso-8859-1", 0},
};

class MIMEContentTypeReceiverTest : public ::testing::TestWithParam<ContentTypeCase> {};

// Each piece size gets a new receiver, so no state carries over from the run before.
TEST_P(MIMEContentTypeReceiverTest, ReadsCodeAndParametersInAnyChunking) {
    const ContentTypeCase& c = GetParam();
    const std::string value = c.value;
    // Size 1 cuts inside every longer token, 4 cuts at varying places, and the length plus one
    // delivers the value whole. For the empty value Receive is not called at all, only Begin and
    // End.
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{4}, value.size() + 1}) {
        ContentTypeReceiver receiver;
        receiver.Begin();
        for (std::size_t at = 0; at < value.size(); at += pieceSize) {
            receiver.Receive(ConstData(value.data() + at, std::min(pieceSize, value.size() - at)));
        }
        // The code is set when the field ends, so the checks must come after this call.
        receiver.End();
        // Adds the piece size to the message of any failure below it in this pass.
        SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
        EXPECT_EQ(receiver.GetContentType(), c.code);
        EXPECT_EQ(receiver.HasContentType(), c.parsed);
        EXPECT_EQ(receiver.HasBoundary(), c.boundary != nullptr);
        // An absent boundary reads as empty, so presence is checked separately above and the text
        // is compared only when one is expected.
        if (c.boundary != nullptr) {
            EXPECT_EQ(receiver.GetBoundary().ToString(), c.boundary);
        }
        EXPECT_EQ(receiver.GetCharset().ToString(), c.charset);
        EXPECT_EQ(receiver.GetDigestFlags(), c.digestFlags);
    }
}

// The titles become parts of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MIMEContentTypeReceiverTest, ::testing::ValuesIn(kCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.title); });

// Runs several values through one receiver to show that nothing of an earlier value remains, and
// that the default given to Reset outlasts a failed value.
TEST(MIMEContentTypeReceiver, ResetSetsTheDefaultAndEachValueReplacesTheLast) {
    ContentTypeReceiver receiver;
    EXPECT_EQ(receiver.GetContentType(), ContentTypeTextPlain);

    SendDataToReceiver(receiver, "multipart/signed; protocol=\"application/pkcs7-signature\"; boundary=b1");
    EXPECT_EQ(receiver.GetProtocol().ToString(), "application/pkcs7-signature");
    SendDataToReceiver(receiver, "multipart/related; type=\"text/html\"");
    EXPECT_EQ(receiver.GetContentType(), ContentTypeMultipartRelated);
    EXPECT_EQ(receiver.GetTypeParameter().ToString(), "text/html");
    // The first value had a boundary and a protocol and the second has neither, so both must be
    // gone.
    EXPECT_FALSE(receiver.HasBoundary());
    EXPECT_TRUE(receiver.GetProtocol().empty());

    receiver.Reset(ContentTypeMessageRFC822);
    EXPECT_EQ(receiver.GetContentType(), ContentTypeMessageRFC822);
    // The reported code is now the default and not a value that was read.
    EXPECT_FALSE(receiver.HasContentType());
    EXPECT_EQ(receiver.FindParameter("type"), nullptr);
    // A value that cannot be read leaves the default of the last Reset.
    SendDataToReceiver(receiver, "garbage");
    // "garbage" is a lone word with no slash after it, so the field ends before a subtype is seen.
    EXPECT_EQ(receiver.GetContentType(), ContentTypeMessageRFC822);
}

// Here the separate maker makes the tokens and calls the receiver's token methods, so the
// receiver's own maker is not used.
TEST(MIMEContentTypeReceiver, WorksBehindAStructuredFieldMaker) {
    ContentTypeReceiver receiver;
    StructuredFieldMaker maker(receiver);
    SendDataToReceiver(maker, "application/x-pkcs7-signature; name=\"smime.p7s\"");
    EXPECT_EQ(receiver.GetContentType(), ContentTypeApplicationPKCS7Signature);
    // The parameter was written "name"; asking for "NAME" shows that the search ignores case. The
    // assertion stops the test before a null pointer would be dereferenced.
    ASSERT_NE(receiver.FindParameter("NAME"), nullptr);
    EXPECT_EQ(*receiver.FindParameter("NAME"), "smime.p7s");
}

// Two spellings of a signature subtype give one code, and describing that code gives the spelling
// listed first in the table.
TEST(MIMEContentTypeCodes, LookUpIgnoresCaseAndDescribesCodes) {
    EXPECT_EQ(LookUpContentType("APPLICATION", "PKCS7-Signature"), ContentTypeApplicationPKCS7Signature);
    EXPECT_EQ(LookUpContentType("application", "x-pkcs7-signature"), ContentTypeApplicationPKCS7Signature);
    // The type is 6 and the subtype 2, so the code is 6 << 12 | 2 = 0x6002.
    EXPECT_EQ(LookUpContentType("message", "rfc822"), 0x6002u);
    EXPECT_EQ(DescribeContentType(ContentTypeMultipartRelated), "multipart/related");
    EXPECT_EQ(DescribeContentType(ContentTypeApplicationPKCS7Signature), "application/pkcs7-signature");
    EXPECT_EQ(DescribeContentType(kUnknownPair), "unknown/unknown");
}

// Records tokens as "A:text", "Q:text", "S:c".
class TokenRecorder : public StructuredFieldReceiver {
public:
    std::vector<std::string> tokens;
    // Counted so that a field begun or ended twice, or not at all, is noticed even when the tokens
    // are right.
    int begins = 0;
    int ends = 0;

    void BeginField() override { ++begins; }
    void ReceiveToken(StructuredToken kind, ConstData text) override {
        // Any kind other than an atom or a quoted string is recorded as "S:".
        const char* tag = kind == StructuredToken::Atom ? "A:" : kind == StructuredToken::QuotedString ? "Q:" : "S:";
        tokens.push_back(tag + text.ToString());
    }
    void EndField() override { ++ends; }
};

TEST(MIMEStructuredFieldMaker, TokenizesInAnyChunking) {
    // Puts the hard cases in one value: a nested comment with an escaped parenthesis, a quoted
    // string with an escaped quote and parentheses, a line break between tokens, and a quoted
    // string that is not closed.
    const std::string value = " a/b;(c (d) \\) e)x=\"q \\\" (r)\"\t,\r\n y@z\"open";
    // The comment leaves no token, so "x" follows the semicolon directly. Inside quotes,
    // parentheses are plain text and the backslash is removed. The unclosed string still arrives,
    // as "open".
    const std::vector<std::string> expected{
        "A:a", "S:/", "A:b", "S:;", "A:x", "S:=", "Q:q \" (r)", "S:,", "A:y", "S:@", "A:z", "Q:open"};
    // Trying every size up to the full length puts a cut at each position of the value at least
    // once, so also inside escapes and the line break.
    for (std::size_t pieceSize = 1; pieceSize <= value.size(); ++pieceSize) {
        TokenRecorder recorder;
        StructuredFieldMaker maker(recorder);
        maker.Begin();
        for (std::size_t at = 0; at < value.size(); at += pieceSize) {
            maker.Receive(ConstData(value.data() + at, std::min(pieceSize, value.size() - at)));
        }
        maker.End();
        EXPECT_EQ(recorder.tokens, expected) << "pieces of " << pieceSize;
        EXPECT_EQ(recorder.begins, 1);
        EXPECT_EQ(recorder.ends, 1);
    }
}

}  // namespace
