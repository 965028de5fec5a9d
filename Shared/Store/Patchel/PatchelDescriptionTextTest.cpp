#include "Store/Patchel/PatchelDescriptionText.h"

#include <gtest/gtest.h>

namespace {

const std::string kInclude = "<!--#include file=\"part.html\"-->";

}  // namespace

TEST(PatchelDescriptionText, DescriptionIsBetweenTheSecondAndThirdInclude) {
    const std::string body =
        "head" + kInclude + "title" + kInclude + "the\ndescription" + kInclude + "rest" + kInclude + "more";
    EXPECT_EQ(ExtractPatchelDescription(body), "the\ndescription");
    EXPECT_EQ(ExtractPatchelDescription("a" + kInclude + "b" + kInclude + "c"), "");
    EXPECT_EQ(ExtractPatchelDescription(""), "");
}

TEST(PatchelDescriptionText, ActionLinkTextsAroundTheLink) {
    const std::string body = "<A href=\"cid:Action.1\">" + kInclude + "Run <A href=\"cid:Action.1\">this</A> now" +
                             kInclude + "<A href=\"cid:Action1x\">" + kInclude + "wrong";
    EXPECT_EQ(ExtractActionDescription(body, "Action.1"), (LinkText{"Run &nbsp;", "this", "&nbsp; now"}));
    // A content ID holding regular-expression characters is matched literally.
    EXPECT_EQ(ExtractActionDescription(body, "Action(1"), MakeDefaultActionDescription());
    EXPECT_EQ(ExtractActionDescription("no link", "Action1"),
              (LinkText{"Click&nbsp;", "here", "&nbsp;to deploy this action."}));
    EXPECT_EQ(EscapeRegexText("a.b[c]{d}(e)\\*+?|^$"), "a\\.b\\[c]\\{d}\\(e\\)\\\\\\*\\+\\?\\|\\^\\$");
}
