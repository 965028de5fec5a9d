/*
 * Checks the walker by writing a message to a file, parsing it and comparing the recorded events
 * as text. The recorder asks the walker for its depth at each event, so the expected lists pin
 * down nesting as well as order. After each walk the fixture also requires that the depth and the
 * factories' open counts are back at zero.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/MIME/ParseMIMEMessage.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "SiteLoader/Digest/SplitterFactories.h"

namespace {

// Walks into every multipart and message/rfc822 entity and records the
// leaves' bodies with their depth and type.
class RecordingParts : public MessagePartReceiver {
public:
    explicit RecordingParts(MessagePartMaker& walker) : walker_(walker) {}

    bool BeginContainer(std::uint64_t, ContentTypeCode type) override {
        const bool container = type == ContentTypeMessageRFC822 || type == ContentTypeMultipartDigest ||
                               type == ContentTypeMultipartRelated || type == ContentTypeMultipartSigned;
        // The walker has already counted this entity, so the outermost one is at depth 1. Leaves
        // leave no event here; they are recorded in EndMessage.
        if (container) events.push_back("container " + Name(type) + " at " + std::to_string(walker_.GetDepth()));
        return container;
    }
    void EndContainer(std::uint64_t, ContentTypeCode type) override {
        // Read now because the walker releases the splitter right after this call.
        if (type == ContentTypeMultipartSigned) signatureParts = signatures.GetSignaturePartCount();
        events.push_back("end " + Name(type));
        // The closing container is still open in its factory at this point, so the count includes
        // it.
        deepestDigests = std::max(deepestDigests, digests.GetOpenCount());
    }
    MessageSplitterFactory& GetSplitterFactory(ContentTypeCode type) override {
        if (type == ContentTypeMultipartDigest || type == ContentTypeMultipartRelated) return digests;
        if (type == ContentTypeMultipartSigned) return signatures;
        return messages;
    }
    ContentTypeCode GetDefaultPartType(ContentTypeCode container) override {
        return container == ContentTypeMultipartDigest ? ContentTypeMessageRFC822 : ContentTypeTextPlain;
    }
    LineReceiver& GetBodyReceiver(std::uint64_t) override {
        // One Body serves every leaf, so the text of the previous leaf has to go first.
        body_.text.clear();
        return body_;
    }
    void EndMessage(std::uint64_t) override {
        events.push_back("leaf at " + std::to_string(walker_.GetDepth()) + ": " + body_.text);
    }

    std::vector<std::string> events;
    // Shared by digest and related containers, so its open count covers both kinds.
    DigestSplitterFactory digests;
    RFC822SplitterFactory messages;
    CheckSignatureSplitterFactory signatures;
    std::size_t deepestDigests = 0;
    std::size_t signatureParts = 0;

private:
    class Body : public LineReceiver {
    public:
        std::string text;
        void ReceiveText(ConstData piece) override { text.append(piece.begin, piece.size()); }
        // Marks each line end the leaf receives, which shows whether a final line break was passed
        // on.
        void EndOfLine(std::uint64_t, std::uint64_t) override { text += "|"; }
    };

    static std::string Name(ContentTypeCode type) {
        switch (type) {
            case ContentTypeMessageRFC822: return "message";
            case ContentTypeMultipartDigest: return "digest";
            case ContentTypeMultipartRelated: return "related";
            case ContentTypeMultipartSigned: return "signed";
            default: return "other";
        }
    }

    MessagePartMaker& walker_;
    Body body_;
};

class PartWalk : public ::testing::Test {
protected:
    std::vector<std::string> Walk(const std::string& text) {
        const std::string path = folder_.Path() + "/message";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is parsed. Binary mode keeps the CRLF line ends as written.
        std::ofstream(path, std::ios::binary) << text;
        ParseMIMEMessageFile(FileLocation(path), walker_);
        // Every entity begun must have ended, and every splitter made must have been released.
        EXPECT_EQ(walker_.GetDepth(), 0u);
        EXPECT_EQ(parts_.digests.GetOpenCount(), 0u);
        EXPECT_EQ(parts_.messages.GetOpenCount(), 0u);
        EXPECT_EQ(parts_.signatures.GetOpenCount(), 0u);
        // The events are not cleared between calls, so a test that walks twice would get both
        // lists joined.
        return parts_.events;
    }

    test_support::TemporaryFolder folder_{"partwalk"};
    MessagePartMaker walker_;
    // Declared after walker_, whose reference it keeps; SetUp makes the link in the other
    // direction.
    RecordingParts parts_{walker_};

    void SetUp() override { walker_.SetPartReceiver(parts_); }
};

}  // namespace

TEST_F(PartWalk, APlainMessageIsOneLeaf) {
    // With no Content-Type the walker's starting type, message/rfc822, gives the default
    // text/plain, so the message is a leaf. Both lines end with a line break, hence two bars.
    EXPECT_EQ(Walk("Subject: x\r\n\r\nhello\r\nworld\r\n"), (std::vector<std::string>{"leaf at 1: hello|world|"}));
}

TEST_F(PartWalk, DigestPartsWithoutTypeAreMessagesWalkedOneLevelDeeper) {
    // The blank line right after each boundary ends the part's own empty header, so the part takes
    // the digest's default type, message/rfc822. The Subject line belongs to the message inside,
    // whose body is the leaf at depth 3. The line break before a boundary belongs to the boundary,
    // so "first" has no bar.
    const std::string text =
        "Content-Type: multipart/digest; boundary=\"b1\"\r\n\r\n"
        "--b1\r\n\r\nSubject: one\r\n\r\nfirst\r\n"
        "--b1\r\n\r\nSubject: two\r\n\r\nsecond\r\n"
        "--b1\r\n\r\nSubject: three\r\n\r\nthird\r\n"
        "--b1--\r\n";
    EXPECT_EQ(Walk(text), (std::vector<std::string>{
                              "container digest at 1",
                              "container message at 2",
                              "leaf at 3: first",
                              "end message",
                              "container message at 2",
                              "leaf at 3: second",
                              "end message",
                              "container message at 2",
                              "leaf at 3: third",
                              "end message",
                              "end digest",
                          }));
}

TEST_F(PartWalk, NestedContainersEachHaveTheirOwnSplitter) {
    // The last part of the outer digest has no type and follows a nested digest and a related
    // entity. It is walked as a message only if the walker has restored the outer digest's type;
    // with the related type left in place it would be a text/plain leaf at depth 2.
    const std::string text =
        "Content-Type: multipart/digest; boundary=\"outer\"\r\n\r\n"
        "--outer\r\nContent-Type: multipart/digest; boundary=\"inner\"\r\n\r\n"
        "--inner\r\nContent-Type: multipart/related; boundary=\"parts\"\r\n\r\n"
        "--parts\r\n\r\npart one\r\n"
        "--parts\r\nContent-Type: text/html\r\n\r\n<b>two</b>\r\n"
        "--parts--\r\n"
        "--inner--\r\n"
        "--outer\r\n\r\nSubject: after\r\n\r\nlast\r\n"
        "--outer--\r\n";
    EXPECT_EQ(Walk(text), (std::vector<std::string>{
                              "container digest at 1",
                              "container digest at 2",
                              "container related at 3",
                              "leaf at 4: part one",
                              "leaf at 4: <b>two</b>",
                              "end related",
                              "end digest",
                              "container message at 2",
                              "leaf at 3: last",
                              "end message",
                              "end digest",
                          }));
    // The outer digest, the inner digest and the related entity were open together. The message
    // containers come from another factory and do not count.
    EXPECT_EQ(parts_.deepestDigests, 3u);
}

TEST_F(PartWalk, TheSignedContentIsWalkedAndItsSignatureRead) {
    const TestHierarchy pki = TestHierarchy::Make("Digest");
    const std::string content =
        "Content-Type: multipart/digest; boundary=\"d\"\r\n\r\n"
        "--d\r\n\r\nSubject: one\r\n\r\nsigned text\r\n"
        "--d--\r\n";
    // The Subject line joins the header of the signed message, while the digest becomes its signed
    // content one level down.
    const std::string text = "Subject: digest\r\n" + SignTestMessage(ConstData(content), pki.site);
    EXPECT_EQ(Walk(text), (std::vector<std::string>{
                              "container signed at 1",
                              "container digest at 2",
                              "container message at 3",
                              "leaf at 4: signed text",
                              "end message",
                              "end digest",
                              "end signed",
                          }));
    // The signature part shows up in no event, so the count kept by the splitter factory is what
    // proves it was received.
    EXPECT_EQ(parts_.signatureParts, 1u);
}
