/*
 * Checks the include-comment readers against literal bodies, from well-formed ones to long
 * malformed ones. The cases compare whole results, so a stray byte on either side of a boundary
 * fails them. The malformed bodies repeat one broken fragment thousands of times, and the log
 * capture confirms where an unfinished link was reported.
 */
#include "Store/Patchel/PatchelDescriptionText.h"

#include <gtest/gtest.h>

#include "Sharewell/Log/LogTestSupport.h"
#include "Store/Patchel/PatchelDescriptionTextInternal.h"

namespace {

const std::string kInclude = "<!--#include file=\"part.html\"-->";

}  // namespace

TEST(PatchelDescriptionText, DescriptionIsBetweenTheSecondAndThirdInclude) {
    // The first match ends at the third include, so "rest" and the fourth include stay out. The
    // line break shows that a gap may span lines.
    const std::string body =
        "head" + kInclude + "title" + kInclude + "the\ndescription" + kInclude + "rest" + kInclude + "more";
    EXPECT_EQ(ExtractPatchelDescription(body), "the\ndescription");
    EXPECT_EQ(ExtractPatchelDescription("a" + kInclude + "b" + kInclude + "c"), "");
    EXPECT_EQ(ExtractPatchelDescription(""), "");
}

TEST(PatchelDescriptionText, ActionLinkTextsAroundTheLink) {
    // The first anchor opens the description because an include follows it directly; the second is
    // the link itself. The last anchor has another ID, so its text must not leak in.
    const std::string body = "<A href=\"cid:Action.1\">" + kInclude + "Run <A href=\"cid:Action.1\">this</A> now" +
                             kInclude + "<A href=\"cid:Action1x\">" + kInclude + "wrong";
    EXPECT_EQ(ExtractActionDescription(body, "Action.1"), (LinkText{"Run &nbsp;", "this", "&nbsp; now"}));
    // A content ID holding regular-expression characters is matched literally.
    EXPECT_EQ(ExtractActionDescription(body, "Action(1"), MakeDefaultActionDescription());
    EXPECT_EQ(ExtractActionDescription("no link", "Action1"),
              (LinkText{"Click&nbsp;", "here", "&nbsp;to deploy this action."}));
}

// Include comments whose names are not closed, anchors without their
// include, descriptions opened and never closed: each body is read in one
// pass and gives what a well-formed body in its place would.
TEST(PatchelDescriptionText, HostileBodiesAreReadInOnePass) {
    std::string unclosed;
    // The name's closing quote is missing, so none of these counts as an include comment.
    for (int i = 0; i < 10000; ++i) unclosed += "<!--#include file=\"x-->";
    EXPECT_EQ(ExtractPatchelDescription(unclosed + kInclude + "a" + kInclude + "b" + kInclude), "b");
    EXPECT_EQ(ExtractPatchelDescription(unclosed), "");

    LogCapture debug({"debug"});
    std::string anchors;
    // An anchor is 17 bytes long, so byte 17 is the second one, which stands directly before the
    // include. No "</A>" follows anywhere, hence the default texts.
    for (int i = 0; i < 5000; ++i) anchors += "<A href=\"cid:A1\"><A href=\"cid:A1\">" + kInclude;
    EXPECT_EQ(ExtractActionDescription(anchors, "A1"), MakeDefaultActionDescription());
    EXPECT_TRUE(debug.HasLineStartingWith("The description of action A1 at byte 17 of a Patchel body is not closed"));

    const std::string opening = "<A href=\"cid:A1\">" + kInclude;
    // The anchor before "x" lacks its include and is passed over. The broken comments after the
    // link are plain text, kept up to the next complete include.
    EXPECT_EQ(ExtractActionDescription(unclosed + "<A href=\"cid:A1\">x" + opening + "pre<A href=\"cid:A1\">link</A>" +
                                           unclosed + "post" + kInclude,
                                       "A1"),
              (LinkText{"pre&nbsp;", "link", "&nbsp;" + unclosed + "post"}));
}
