/*
 * Exercises the writing side: message fields and bodies, multipart delimiters, refused part
 * content, and the making and checking of boundaries. Output is collected in strings and compared
 * byte for byte, and one test reads a written multipart back and compares events and offsets. The
 * helpers follow the order the writers are driven in: begin the message, write fields, write the
 * body, end the message, with a multipart begun, filled and ended inside the body.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/MIMEErrors.h"
#include "Sharewell/MIME/MIMETestSupport.h"
#include "Sharewell/MIME/MessageReceiverInternal.h"
#include "Sharewell/MIME/MessageWriter.h"
#include "Sharewell/MIME/MultipartMaker.h"
#include "Sharewell/MIME/MultipartWriter.h"
#include "Sharewell/MIME/MultipartWriterInternal.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Pipeline/URLCodec.h"

namespace {

// A MessageWriter over CR LF lines collected in a string.
class WrittenText {
public:
    WrittenText() : receiver_(text), lines_("\r\n", receiver_), writer(lines_) {}

    std::string text;

private:
    StringReceiver receiver_;
    LineFlattener lines_;

public:
    // Declared after lines_, because members are constructed in declaration order and the writer
    // is given lines_; hence the second public section.
    MessageWriter writer;
};

// Sends a whole body. An empty string gives a line end with no text before it, and endLast decides
// whether the last line is ended: {"a", "b"} with false gives a, a line end and b.
void WriteLines(LineReceiver& receiver, const std::vector<std::string>& lines, bool endLast) {
    receiver.Begin(0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty()) receiver.ReceiveText(lines[i]);
        if (i + 1 < lines.size() || endLast) receiver.EndOfLine(0, 0);
    }
    receiver.End(0);
}

TEST(MIMEMessageWriter, WritesFieldsWithContinuationLinesThenTheBody) {
    WrittenText out;
    out.writer.BeginMessage(0);
    FeedHeaderField(out.writer, "Subject", "Two\nlines");
    FeedHeaderField(out.writer, "X-Trailing", "value\r\n");
    FeedHeaderField(out.writer, "X-Gap", "a\r\n\r\nb");
    FeedHeaderField(out.writer, "Empty", "");
    WriteLines(out.writer.GetBodyReceiver(0), {"body line", "last"}, false);
    out.writer.EndMessage(0);
    // A line break inside a value is followed by a tab, which keeps the next line part of the same
    // field. The empty line in X-Gap becomes a line holding just a tab, since a truly empty one
    // would end the header. The line break at the end of X-Trailing adds no continuation line.
    EXPECT_EQ(out.text,
              "Subject: Two\r\n\tlines\r\nX-Trailing: value\r\nX-Gap: a\r\n\t\r\n\tb\r\nEmpty: \r\n\r\n"
              "body line\r\nlast");
}

TEST(MIMEMessageWriter, WritesFilteredAndPiecedValuesAndEmptyBodies) {
    WrittenText out;
    out.writer.BeginMessage(0);
    URLEncoder encoder(AlphanumericCharacterSet());
    // The encoder is given the alphanumeric set, so the blank, the percent sign and the byte E9
    // come out as %20, %25 and %e9.
    WriteFilteredField(out.writer, 0, 0, "Name", "a b%\xE9", encoder);
    FeedHeaderFieldPieces(out.writer, 0, 0, "Chain", {ConstData("one "), ConstData("two")});
    WriteEmptyBody(out.writer, 0);
    out.writer.EndMessage(0);
    EXPECT_EQ(out.text, "Name: a%20b%25%e9\r\nChain: one two\r\n\r\n");
}

// Writes a message whose body is a multipart of two parts: raw lines, and a
// message written by a MessageWriter of its own.
std::string WriteTwoPartMessage(MultipartWriter& multipart) {
    WrittenText out;
    out.writer.BeginMessage(0);
    // The boundary must be in the header before the body starts. It is quoted because a made one
    // can contain specials such as "=" or "?".
    FeedHeaderField(out.writer, "Content-Type", "multipart/mixed; boundary=\"" + multipart.GetBoundary() + "\"");
    multipart.Attach(out.writer.GetBodyReceiver(0));
    multipart.BeginMultipart(0);
    // The empty first string puts a line end at the very start of the part. Read as a message,
    // that is an empty header, so "first" and "second" are body lines.
    WriteLines(multipart.GetPartReceiver(0), {"", "first", "second"}, false);
    multipart.EndPart(0);
    MessageWriter inner(multipart.GetPartReceiver(0));
    inner.BeginMessage(0);
    FeedHeaderField(inner, "Content-Type", "text/plain");
    WriteLines(inner.GetBodyReceiver(0), {"body"}, true);
    inner.EndMessage(0);
    multipart.EndPart(0);
    multipart.EndMultipart(0);
    out.writer.EndMessage(0);
    return out.text;
}

TEST(MIMEMultipartWriter, WritesTheExactBytes) {
    MultipartWriter multipart;
    multipart.SetBoundary("simple boundary");
    // After the header's empty line, the next line end already belongs to the first delimiter.
    // "second" has no line end of its own and "body" has one, which is why an empty line stands
    // before the closing delimiter only.
    EXPECT_EQ(WriteTwoPartMessage(multipart),
              "Content-Type: multipart/mixed; boundary=\"simple boundary\"\r\n"
              "\r\n"
              "\r\n--simple boundary\r\n"
              "\r\nfirst\r\nsecond"
              "\r\n--simple boundary\r\n"
              "Content-Type: text/plain\r\n\r\nbody\r\n"
              "\r\n--simple boundary--\r\n");
}

// What the writer writes, the reader reads back: each part's content
// without the line end that belongs to the next delimiter.
TEST(MIMEMultipartWriter, ReadsBackPartForPart) {
    MultipartWriter multipart;
    const std::string text = WriteTwoPartMessage(multipart);

    // Reads the outer message without recording it. Its body goes to the splitter, and each part
    // is read by parts_ as a message whose events reach the recorder.
    class Reader : public MessageReceiver {
    public:
        explicit Reader(EventLog& log) : recorder_(log), parts_(recorder_) {}
        DataReceiver& GetFieldReceiver(std::uint64_t, ConstData name) override {
            if (name.view() == "content-type") return contentType_;
            return MessageReceiver::GetFieldReceiver(0, name);
        }
        LineReceiver& GetBodyReceiver(std::uint64_t) override {
            // The boundary is known only once the Content-Type field has been read, so the
            // splitter is attached when the body is asked for.
            splitter_.Attach(parts_, contentType_.GetBoundary());
            return splitter_;
        }

    private:
        ContentTypeReceiver contentType_;
        MessageRecorder recorder_;
        MessageMaker parts_;
        MultipartSplitter splitter_;
    };
    EventLog log;
    Reader reader(log);
    MessageMaker maker(reader);
    SendLines(maker, text, 1);

    // The match starts at the line end of the delimiter line; adding 2 skips it and gives the
    // first byte of the part. Two bytes further, after the empty line, the body begins.
    const std::size_t firstPart = text.find("\r\n\r\nfirst") + 2;
    const std::size_t secondPart = text.find("Content-Type: text/plain");
    // Offsets count from the start of the whole text, not of the part. In the second part the
    // field line has 24 characters, so the field ends at 26 with its CR LF, the empty line takes
    // it to 28, and "body" runs to 32.
    const std::vector<std::string> expected{
        "Message@" + std::to_string(firstPart),
        "Body@" + std::to_string(firstPart + 2),
        "body B" + std::to_string(firstPart + 2),
        "body T:first",
        "body E" + std::to_string(firstPart + 7) + "-" + std::to_string(firstPart + 9),
        "body T:second",
        "body End" + std::to_string(firstPart + 15),
        "EndMessage@" + std::to_string(firstPart + 15),
        "Message@" + std::to_string(secondPart),
        "Field@" + std::to_string(secondPart) + " content-type",
        "Value:text/plain",
        "EndOfField@" + std::to_string(secondPart + 26),
        "Body@" + std::to_string(secondPart + 28),
        "body B" + std::to_string(secondPart + 28),
        "body T:body",
        "body E" + std::to_string(secondPart + 32) + "-" + std::to_string(secondPart + 34),
        "body End" + std::to_string(secondPart + 34),
        "EndMessage@" + std::to_string(secondPart + 34)};
    EXPECT_EQ(log.events, expected);
}

TEST(MIMEMultipartWriter, AnEmptyMultipartIsOnlyTheClosingDelimiter) {
    std::string text;
    StringReceiver receiver(text);
    LineFlattener lines("\r\n", receiver);
    MultipartWriter multipart;
    multipart.SetBoundary("b");
    multipart.Attach(lines);
    multipart.BeginMultipart(0);
    multipart.EndMultipart(0);
    EXPECT_EQ(text, "\r\n--b--\r\n");
}

TEST(MIMEMultipartWriter, RefusesLineBreaksInsideText) {
    std::string text;
    StringReceiver receiver(text);
    LineFlattener lines("\r\n", receiver);
    MultipartWriter multipart;
    multipart.Attach(lines);
    multipart.BeginMultipart(0);
    LineReceiver& part = multipart.GetPartReceiver(0);
    EXPECT_THROW(part.ReceiveText("a\nb"), LineContainsLineBreak);
    EXPECT_THROW(part.ReceiveText("a\rb"), LineContainsLineBreak);
}

// A part line equal to the delimiter or the closing delimiter, ended or
// last, is refused, and the writer gets a new boundary with the same prefix.
TEST(MIMEMultipartWriter, RefusesBoundaryLinesAndMakesANewBoundary) {
    for (const bool closing : {false, true}) {
        for (const bool endLast : {false, true}) {
            std::string text;
            StringReceiver receiver(text);
            LineFlattener lines("\r\n", receiver);
            MultipartWriter multipart("x");
            // This has to be a copy: GetBoundary returns a reference to the string that the
            // refusal replaces.
            const std::string old = multipart.GetBoundary();
            multipart.Attach(lines);
            multipart.BeginMultipart(0);
            const std::string line = "--" + old + (closing ? "--" : "");
            // When the last line is not ended, it is known to be complete only once the part ends,
            // so EndPart stands inside the statement too.
            EXPECT_THROW(
                {
                    WriteLines(multipart.GetPartReceiver(0), {"text", line}, endLast);
                    multipart.EndPart(0);
                },
                PartContainsPartBoundary)
                << line << (endLast ? " ended" : " last");
            const std::string& fresh = multipart.GetBoundary();
            // Five characters drawn from 73 allow about two billion boundaries, so a repeat by
            // chance is not to be expected. The length of 7 is the prefix "x", a blank and the
            // five characters.
            EXPECT_NE(fresh, old);
            EXPECT_EQ(fresh.size(), 7u);
            EXPECT_EQ(fresh.substr(0, 2), "x ");
        }
    }
}

TEST(MIMEMultipartBoundary, MadeBoundariesHaveFiveRandomCharacters) {
    const std::string allowed = kMultipartBoundaryRandomCharacters;
    const std::string plain = MakeMultipartBoundary("", true);
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_TRUE(std::all_of(plain.begin(), plain.end(), [&](char c) { return allowed.find(c) != std::string::npos; }));
    const std::string prefixed = MakeMultipartBoundary("x", true);
    ASSERT_EQ(prefixed.size(), 7u);
    EXPECT_EQ(prefixed.substr(0, 2), "x ");
    EXPECT_EQ(MakeMultipartBoundary("fixed", false), "fixed");
    // The default prefix is empty, so there is no blank either and five characters remain.
    EXPECT_EQ(MultipartWriter().GetBoundary().size(), 5u);
}

TEST(MIMEMultipartBoundary, ChecksLengthAndCharacters) {
    // 70 characters is the longest length accepted and 71 the first refused. A blank may stand
    // inside a boundary but not at its end.
    const std::string good[] = {std::string(70, 'a'), "a", "Az09'()+_,-./:=?", "with blank"};
    for (const std::string& boundary : good) EXPECT_NO_THROW(CheckMultipartBoundary(boundary)) << boundary;
    const std::string bad[] = {std::string(71, 'a'), "", "ends with blank ", "semi;colon", "star*", "tab\t",
                               std::string("\xE9")};
    for (const std::string& boundary : bad) {
        EXPECT_THROW(CheckMultipartBoundary(boundary), BadMultipartBoundary) << boundary;
    }
    MultipartWriter multipart;
    EXPECT_THROW(multipart.SetBoundary("no;good"), BadMultipartBoundary);
    // The prefix is checked even when a random part follows it: the star alone makes the result
    // fail.
    EXPECT_THROW(MakeMultipartBoundary("bad*", true), BadMultipartBoundary);
}

}  // namespace
