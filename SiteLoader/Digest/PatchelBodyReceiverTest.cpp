/*
 * Feeds whole message bodies through a PatchelBodyReceiver and checks which named fields the
 * record ends up with. Read drives the receiver in the order it needs and returns a fresh record,
 * while kMessage and Link supply well-formed pieces that the tests join with broken ones. Include
 * files go to a temporary site folder that the fixture owns.
 */
#include "SiteLoader/Digest/PatchelBodyReceiver.h"

#include <gtest/gtest.h>

#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

const std::string kMessage = "<!-- StartVNTPatchelMessage -->Hello<!-- EndVNTPatchelMessage -->";

// Builds one complete group in the order prelink, href, link, postlink; a test that wants a
// malformed link has to spell it out itself.
std::string Link(const std::string& href, const std::string& text = "here") {
    return "<!-- StartVNTPatchelPrelink -->Click<!-- EndVNTPatchelPrelink --><a href=\"" + href +
           "\"><!-- StartVNTPatchelLink -->" + text +
           "<!-- EndVNTPatchelLink --></a>"
           "<!-- StartVNTPatchelPostlink --> to go.<!-- EndVNTPatchelPostlink -->";
}

class PatchelBody : public ::testing::Test {
protected:
    // The receiver keeps a pointer to the record, so the record is declared first and outlives
    // End, where the fields are stored. Markers are longer than 7 bytes and so are split over
    // several Receive calls; they can be found only in the collected text.
    DatabaseObject Read(const std::string& body) {
        DatabaseObject record;
        PatchelBodyReceiver receiver;
        receiver.SetTarget(record, FileLocation(site_.Path()));
        receiver.Begin();
        // In pieces, as the line flattener hands them over.
        for (std::size_t at = 0; at < body.size(); at += 7) receiver.Receive(ConstData(body.substr(at, 7)));
        receiver.End();
        return record;
    }
    // Name and occurrence number together, as in "Message#0", so that comparing the whole list
    // also catches fields that should not be there.
    std::vector<std::string> Names(const DatabaseObject& record) {
        std::vector<std::string> names;
        for (const DatabaseField& field : record.GetFields())
            names.push_back(field.Name + "#" + std::to_string(field.Number));
        return names;
    }
    test_support::TemporaryFolder site_{"patchelbody"};
};

}  // namespace

TEST_F(PatchelBody, MarkedPartsBecomeFieldsAndOtherBodiesAreKeptWhole) {
    DatabaseObject only = Read(kMessage);
    EXPECT_EQ(only.GetFieldText("Message"), "Hello");
    EXPECT_EQ(Names(only), (std::vector<std::string>{"Message#0"}));

    DatabaseObject plain = Read("<p>no markers</p>\nsecond line");
    EXPECT_EQ(Names(plain), (std::vector<std::string>{"Body#0"}));
    EXPECT_EQ(plain.GetFieldText("Body"), "<p>no markers</p>\nsecond line");

    // The message runs across a line break, a second message pair is ignored, and an empty footer
    // leaves no field at all.
    const DatabaseObject lines = Read(
        "<!-- StartVNTPatchelMessage -->one\ntwo<!-- EndVNTPatchelMessage -->"
        "<!-- StartVNTPatchelMessage -->second<!-- EndVNTPatchelMessage -->"
        "<!-- StartVNTPatchelFooter --><!-- EndVNTPatchelFooter -->");
    EXPECT_EQ(lines.GetFieldText("Message"), "one\ntwo");
    EXPECT_FALSE(lines.HasField("FooterHTML"));

    const DatabaseObject footer =
        Read(kMessage + "<!-- StartVNTPatchelFooter --><i>foot</i><!-- EndVNTPatchelFooter -->");
    EXPECT_EQ(footer.GetFieldText("FooterHTML"), "<i>foot</i>");
}

TEST_F(PatchelBody, LinksToWebAddressesBecomeActionsAndContentLinksNameActionParts) {
    // Descriptions are numbered by link, actions by web link. Link 1 is action 1, link 2 only
    // names the part "Action1", and link 3 becomes action 2 while its content id still takes the
    // link's number, "Link3".
    const DatabaseObject record =
        Read(kMessage + Link("http://example.invalid/fix") + Link("cid:Action1", "there") + Link("CID:Action2"));
    EXPECT_EQ(record.GetFieldText("ActionDescriptionLink", 1), "here");
    EXPECT_EQ(record.GetFieldText("ActionDescriptionPrelink", 1), "Click");
    EXPECT_EQ(record.GetFieldText("ActionDescriptionPostlink", 1), " to go.");
    EXPECT_EQ(record.GetFieldText("ActionDescriptionContentID", 1), "Link1");
    EXPECT_EQ(record.GetFieldText("content-id", 1), "Link1");
    EXPECT_EQ(record.GetFieldText("ActionType", 1), "text/x-uri");
    EXPECT_EQ(record.GetFieldText("ActionScript", 1), "http://example.invalid/fix");
    EXPECT_EQ(record.GetFieldText("ActionDescriptionLink", 2), "there");
    EXPECT_EQ(record.GetFieldText("ActionDescriptionContentID", 2), "Action1");
    // "cid:" is matched in lower case only.
    EXPECT_EQ(record.GetFieldText("ActionDescriptionContentID", 3), "Link3");
    EXPECT_EQ(record.GetFieldText("content-id", 2), "Link3");
    EXPECT_EQ(record.GetFieldText("ActionScript", 2), "CID:Action2");
    EXPECT_EQ(record.FindField("content-id", 3), nullptr);
}

TEST_F(PatchelBody, IncludesComeFromTheSiteFolderOnly) {
    site_.Write("message.html", kMessage);
    site_.Write("self.html", "x<!--#include file=\"self.html\"-->");
    EXPECT_EQ(Read("<!--#include file=\"message.html\"-->").GetFieldText("Message"), "Hello");
    // Each body holds a good message too, yet one failed include makes the whole body, with its
    // include comment unexpanded, the single field. "self.html" brings in its own include again at
    // each expansion, so it would go on without end.
    for (const std::string bad : {"missing.html", "../outside.html", "/etc/passwd", "self.html"}) {
        const std::string body = kMessage + "<!--#include file=\"" + bad + "\"-->";
        const DatabaseObject record = Read(body);
        EXPECT_EQ(Names(record), (std::vector<std::string>{"Body#0"})) << bad;
        EXPECT_EQ(record.GetFieldText("Body"), body);
    }
}

// Gathered content is outside input: a link with a piece missing is passed
// over with one line for the body, and takes nothing of the links after it.
TEST_F(PatchelBody, MalformedLinksAreSkippedWithALine) {
    LogCapture critical({"critical"});
    // A search for the href that ran past this group would take "cid:First" from the next link.
    const std::string noHref =
        "<!-- StartVNTPatchelPrelink -->a<!-- EndVNTPatchelPrelink --><!-- StartVNTPatchelLink -->b"
        "<!-- EndVNTPatchelLink --><!-- StartVNTPatchelPostlink -->c<!-- EndVNTPatchelPostlink -->";
    // Likewise, a search for the postlink that ran on would take the one of "cid:Second" and lose
    // that link.
    const std::string noPostlink =
        "<!-- StartVNTPatchelPrelink -->a<!-- EndVNTPatchelPrelink --><a href=\"cid:Lost\">"
        "<!-- StartVNTPatchelLink -->b<!-- EndVNTPatchelLink -->";
    // Skipped links use up no number: the two complete ones become 1 and 2. The first bad link
    // starts right after kMessage, hence the byte offset expected in the log line.
    const DatabaseObject record = Read(kMessage + noHref + Link("cid:First") + noPostlink + Link("cid:Second", "two"));
    EXPECT_EQ(record.GetFieldText("ActionDescriptionContentID", 1), "First");
    EXPECT_EQ(record.GetFieldText("ActionDescriptionContentID", 2), "Second");
    EXPECT_EQ(record.GetFieldText("ActionDescriptionLink", 2), "two");
    EXPECT_EQ(record.FindField("ActionDescriptionContentID", 3), nullptr);
    EXPECT_TRUE(critical.HasLineStartingWith(
        "Skipped 2 malformed action link(s) of a Patchel message, the first at byte " +
        std::to_string(kMessage.size()) + ": a link needs its prelink, href, link and postlink"));

    // Pieces of every kind repeated without end: read in one pass, the
    // complete link at the end kept.
    std::string markers;
    // Each round opens a link that has no end marker. Searching to the end of the body from each
    // of the 4000 prelinks would make the time grow with the square of the input.
    for (int i = 0; i < 4000; ++i) {
        markers += "<!-- StartVNTPatchelPrelink --><!-- EndVNTPatchelPrelink -->href=\"<!-- StartVNTPatchelLink -->";
    }
    const DatabaseObject hostile = Read(kMessage + markers + Link("cid:Last") + std::string(20000, '<'));
    EXPECT_EQ(hostile.GetFieldText("Message"), "Hello");
    EXPECT_EQ(hostile.GetFieldText("ActionDescriptionContentID", 1), "Last");
    EXPECT_EQ(hostile.FindField("ActionDescriptionContentID", 2), nullptr);
    EXPECT_TRUE(critical.HasLineStartingWith("Skipped 4000 malformed action link(s)"));

    // Message and footer markers without their ends.
    std::string opened;
    for (int i = 0; i < 8000; ++i) opened += "<!-- StartVNTPatchelMessage --><!-- StartVNTPatchelFooter -->";
    EXPECT_EQ(Names(Read(opened)), (std::vector<std::string>{"Body#0"}));
    // With a complete message in front the body is taken apart, and the unclosed footer markers
    // just yield no footer.
    const DatabaseObject unclosedFooter = Read(kMessage + opened);
    EXPECT_EQ(unclosedFooter.GetFieldText("Message"), "Hello");
    EXPECT_FALSE(unclosedFooter.HasField("FooterHTML"));
}
