/*
 * Checks multipart reading, from boundary lines up to nested messages, mainly by comparing logs of
 * events and byte offsets with expected lists. Where a test loops over PieceSizes, the same input
 * must give the same result however its text is cut. NestedReader collects slices of the input
 * instead of events, which tests that the reported offsets can be used to find an entity's exact
 * bytes. Expected offsets count CR and LF as one byte each and have to be recounted when an input
 * changes.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/MIMETestSupport.h"
#include "Sharewell/MIME/MultipartBoundary.h"
#include "Sharewell/MIME/MultipartMaker.h"

namespace {

// Records boundary events: "B0", "T:text", "E3-5", "Boundary3-10",
// "Final24-33", "End38".
class BoundaryRecorder : public MultipartBoundaryReceiver {
public:
    explicit BoundaryRecorder(EventLog& log) : log_(log) {}

    void Begin(std::uint64_t offset) override { log_.Add("B" + std::to_string(offset)); }
    void ReceiveText(ConstData text) override {
        // An empty text event leaves its own entry in the log, so a maker that passes one on fails
        // the comparison with the expected list.
        if (text.empty()) log_.Add("empty text");
        log_.AddText("", text);
    }
    void EndOfLine(std::uint64_t start, std::uint64_t end) override {
        log_.Add("E" + std::to_string(start) + "-" + std::to_string(end));
    }
    void Boundary(std::uint64_t start, std::uint64_t end) override {
        log_.Add("Boundary" + std::to_string(start) + "-" + std::to_string(end));
    }
    void FinalBoundary(std::uint64_t start, std::uint64_t end) override {
        log_.Add("Final" + std::to_string(start) + "-" + std::to_string(end));
    }
    void End(std::uint64_t offset) override { log_.Add("End" + std::to_string(offset)); }

private:
    EventLog& log_;
};

// Preamble, two parts (the first ending in an empty line), the closing
// delimiter and an epilogue.
const std::string kBody = "pre\r\n--b\r\na\r\nb\r\n\r\n--b\r\nc\r\n--b--\r\nepi\r\n";

// In kBody the line end at 3-5 precedes the delimiter at 5-8, whose own line end is 8-10, hence
// Boundary3-10. The empty line puts two line ends in a row: 14-16 is released as text when 16-18
// arrives, and 16-18 then goes to the second boundary, 16-23.
TEST(MIMEMultipartBoundaryMaker, GivesTheLineEndBeforeABoundaryToTheBoundary) {
    const std::vector<std::string> expected{"B0",    "T:pre",  "Boundary3-10",  "T:a", "E11-13",
                                            "T:b",   "E14-16", "Boundary16-23", "T:c", "Final24-33",
                                            "T:epi", "E36-38", "End38"};
    for (const std::size_t pieceSize : PieceSizes()) {
        EventLog log;
        BoundaryRecorder recorder(log);
        MultipartBoundaryMaker maker("b", recorder);
        SendLines(maker, kBody, pieceSize);
        EXPECT_EQ(log.events, expected) << "pieces of " << pieceSize;
    }
}

TEST(MIMEMultipartBoundaryMaker, LinesThatOnlyResembleABoundaryAreText) {
    // The lines cover a delimiter cut short, one with a trailing space or other extra bytes, an
    // extra leading dash, and the wrong letter case. "--b--x" matches the whole closing delimiter
    // before its last byte breaks the match, so the five matched bytes must come out again in
    // front of "x".
    const std::string input = "--\r\n--b \r\n--bx\r\n--b--x\r\n---b\r\n-\r\n--b---\r\n--B\r\n--b";
    const std::vector<std::string> expected{"B0", "T:--", "E2-4", "T:--b ", "E8-10", "T:--bx", "E14-16", "T:--b--x",
                                            "E22-24", "T:---b", "E28-30", "T:-", "E31-33", "T:--b---", "E39-41",
                                            "T:--B",
                                            // The last line is a boundary ended by the end of the data; the line
                                            // end before it is its own.
                                            "Boundary44-49", "End49"};
    for (const std::size_t pieceSize : PieceSizes()) {
        EventLog log;
        BoundaryRecorder recorder(log);
        MultipartBoundaryMaker maker("b", recorder);
        SendLines(maker, input, pieceSize);
        EXPECT_EQ(log.events, expected) << "pieces of " << pieceSize;
    }
}

TEST(MIMEMultipartBoundaryMaker, FlushPassesOnWhatIsHeldBack) {
    EventLog log;
    BoundaryRecorder recorder(log);
    MultipartBoundaryMaker maker("b", recorder);
    maker.Begin(0);
    maker.ReceiveText("x");
    maker.EndOfLine(1, 3);
    maker.ReceiveText("--");  // could still become "--b"
    // Two of the three delimiter bytes have matched, so Flush gives up the match: it sends the
    // held line end 1-3 first and then "--", keeping the input order.
    maker.Flush();
    maker.ReceiveText("b");  // too late: the line is text now
    maker.EndOfLine(6, 8);
    maker.End(8);
    // The "--" and the "b" reach the recorder in separate calls but are expected as one text
    // entry. E6-8 is held until End flushes it.
    const std::vector<std::string> expected{"B0", "T:x", "E1-3", "T:--b", "E6-8", "End8"};
    EXPECT_EQ(log.events, expected);
}

TEST(MIMEMultipartMaker, CutsTheBodyIntoPartsWithoutTheirLastLineEnd) {
    const std::vector<std::string> expected{"Multipart@0", "Part@10",     "part B10",   "part T:a",       "part E11-13",
                                            "part T:b",    "part E14-16", "part End16", "EndPart@16",     "Part@23",
                                            "part T:c",    "part End24",  "EndPart@24", "EndMultipart@38"};
    for (const std::size_t pieceSize : PieceSizes()) {
        EventLog log;
        MultipartRecorder recorder(log);
        MultipartMaker maker("b", recorder);
        SendLines(maker, kBody, pieceSize);
        // "part B23" comes right after "Part@23".
        std::vector<std::string> withSecondBegin = expected;
        // Index 10 is the place right after "Part@23", the tenth entry; the log must show the
        // part's Begin before its text.
        withSecondBegin.insert(withSecondBegin.begin() + 10, "part B23");
        EXPECT_EQ(log.events, withSecondBegin) << "pieces of " << pieceSize;
    }
    // By the offsets, the first part's content is exactly "a\r\nb\r\n".
    EXPECT_EQ(kBody.substr(10, 16 - 10), "a\r\nb\r\n");
}

TEST(MIMEMultipartMaker, EndsAnUnclosedPartAtTheEndAndIgnoresDelimitersInTheEpilogue) {
    {
        EventLog log;
        MultipartRecorder recorder(log);
        MultipartMaker maker("b", recorder);
        // No delimiter follows "x", so nothing claims the line end at 6-8: it is passed to the
        // part, which ends at 8, the end of the data.
        SendLines(maker, "--b\r\nx\r\n", 0);
        const std::vector<std::string> expected{"Multipart@0", "Part@5",    "part B5",   "part T:x",
                                                "part E6-8",   "part End8", "EndPart@8", "EndMultipart@8"};
        EXPECT_EQ(log.events, expected);
    }
    {
        EventLog log;
        MultipartRecorder recorder(log);
        MultipartMaker maker("b", recorder);
        // The closing delimiter comes while no part is open, so no part events appear. The later
        // "--b" line falls in the epilogue, and EndMultipart carries the full length, 18.
        SendLines(maker, "--b--\r\n--b\r\nlate\r\n", 0);
        const std::vector<std::string> expected{"Multipart@0", "EndMultipart@18"};
        EXPECT_EQ(log.events, expected);
    }
}

TEST(MIMEMultipartSplitter, FeedsEachPartAsAnEntityOfItsOwn) {
    // The second part starts with an empty line, so it has no fields and its body begins at 55,
    // two bytes after the message at 53. The first body ends at 42, not 44, because the line end
    // after "hello" belongs to the delimiter.
    const std::string body =
        "--outer\r\nContent-Type: text/plain\r\n\r\nhello\r\n--outer\r\n\r\nno headers\r\n--outer--\r\n";
    for (const std::size_t pieceSize : PieceSizes()) {
        EventLog log;
        MessageRecorder recorder(log);
        MessageMaker parts(recorder);
        MultipartSplitter splitter(parts, "outer");
        SendLines(splitter, body, pieceSize);
        const std::vector<std::string> expected{
            "Message@9",         "Field@9 content-type", "Value:text/plain", "EndOfField@35", "Body@37", "body B37",
            "body T:hello",      "body End42",           "EndMessage@42",    "Message@53",    "Body@55", "body B55",
            "body T:no headers", "body End65",           "EndMessage@65"};
        EXPECT_EQ(log.events, expected) << "pieces of " << pieceSize;
    }
}

// The boundary is copied when the splitter is made.
TEST(MIMEMultipartSplitter, KeepsItsOwnCopyOfTheBoundary) {
    std::string boundary = "abc";
    EventLog log;
    LineRecorder parts(log, "");
    MultipartSplitter splitter(parts, boundary);
    // If the splitter still looked at this string, "--abc" would match nothing, the whole input
    // would count as preamble and the log would stay empty.
    boundary = "xyz";
    SendLines(splitter, "--abc\r\nx\r\n--abc--\r\n", 0);
    const std::vector<std::string> expected{"B7", "T:x", "End8"};
    EXPECT_EQ(log.events, expected);
}

// Reads nested multiparts the way a walker does: each multipart body goes
// to a splitter of its own whose parts come back to this reader; every other
// entity is a leaf, recorded as the input bytes between its begin and end.
class NestedReader : public MessageReceiver {
public:
    explicit NestedReader(const std::string& input) : input_(input) {}

    void BeginMessage(std::uint64_t offset) override {
        starts_.push_back(offset);
        // One contentType_ serves all entities, so it is cleared for each; otherwise a part
        // without a Content-Type field would be read with the type of an earlier entity.
        contentType_.Reset();
    }
    DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name) override {
        if (name.view() == "content-type") return contentType_;
        return MessageReceiver::GetFieldReceiver(offset, name);
    }
    LineReceiver& GetBodyReceiver(std::uint64_t offset) override {
        const bool container = GetContentTopLevelType(contentType_.GetContentType()) == ContentTopLevelMultipart;
        containers_.push_back(container);
        if (!container) return MessageReceiver::GetBodyReceiver(offset);
        // The maker that is calling is still in the middle of its own message, so the nested parts
        // need another one. It reports to this same reader, which is why the begin offsets and
        // container flags are kept as stacks.
        makers_.push_back(std::make_unique<MessageMaker>(*this));
        // The splitter copies the boundary, which matters because the first nested part resets
        // contentType_. Both objects stay owned by the reader, since the outer maker goes on using
        // the returned reference after this call.
        splitters_.push_back(std::make_unique<MultipartSplitter>(*makers_.back(), contentType_.GetBoundary()));
        return *splitters_.back();
    }
    void EndMessage(std::uint64_t offset) override {
        // Nested entities end before the one that contains them, so the top of each stack belongs
        // to the entity ending now.
        const std::uint64_t start = starts_.back();
        starts_.pop_back();
        const bool container = containers_.back();
        containers_.pop_back();
        if (!container) leaves.push_back(input_.substr(start, offset - start));
    }

    std::vector<std::string> leaves;

private:
    // Held by reference, so the input must outlive the reader.
    const std::string& input_;
    ContentTypeReceiver contentType_;
    std::vector<std::uint64_t> starts_;
    std::vector<bool> containers_;
    std::deque<std::unique_ptr<MessageMaker>> makers_;
    std::deque<std::unique_ptr<MultipartSplitter>> splitters_;
};

// The closing delimiter of an inner multipart is the last line of an outer
// part, so it arrives without a line end: it still closes the inner
// multipart, and the inner part stops before the line end that precedes it.
TEST(MIMEMultipartSplitter, ClosesANestedMultipartWhoseClosingLineHasNoLineEnd) {
    // The line end after "--inner--" belongs to the "--outer--" line, so the inner splitter gets
    // "--inner--" followed directly by End. The flush at End reports it as the final boundary;
    // without that it would become text of the inner leaf.
    const std::string input =
        "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
        "--outer\r\nSubject: first\r\n\r\nplain\r\n"
        "--outer\r\nContent-Type: multipart/alternative; boundary=inner\r\n\r\n"
        "--inner\r\n\r\nno header\r\n--inner--\r\n--outer--\r\n";
    for (const std::size_t pieceSize : PieceSizes()) {
        NestedReader reader(input);
        MessageMaker maker(reader);
        SendLines(maker, input, pieceSize);
        // The whole message and its second part are containers and add no leaves. The second leaf
        // begins with a line break because its header is empty.
        const std::vector<std::string> expected{"Subject: first\r\n\r\nplain", "\r\nno header"};
        EXPECT_EQ(reader.leaves, expected) << "pieces of " << pieceSize;
    }
}

}  // namespace
