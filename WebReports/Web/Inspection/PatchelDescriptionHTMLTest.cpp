// The actions section, the include-file expansion (with real files of a
// site folder) and the escaping of Patchel description HTML.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "WebReports/Web/Inspection/PatchelDescriptionHTMLInternal.h"

namespace {

PatchelAction MakeAction(const std::string& id, const std::string& script, const std::string& type = "") {
    PatchelAction action;
    action.ContentID = id;
    action.Type = type;
    action.Script = script;
    action.Description = LinkText{"Click&nbsp;", "here", "&nbsp;to deploy this action."};
    return action;
}

const char* const kOpen = "<div class=\"section\">";
const char* const kHeading = "<h2 class=\"sectionHeader\">Actions</h2>";

std::string ActionHTML(const std::string& target, const std::string& post = "&nbsp;to deploy this action.") {
    return "<div class=\"subsection\">\t<div class=\"actionbullet\"></div>\t<div class=\"actionlink\">\t\t"
           "Click&nbsp;<a href=\"" +
           target + "\">here</a>" + post + "\t</div></div>";
}

TEST(PatchelDescriptionActions, SectionsByKindAndShownActions) {
    EXPECT_EQ(BuildActionsSection(PatchelKind::Patchel, {}), "");
    EXPECT_EQ(BuildActionsSection(PatchelKind::Analysis, {}), std::string(kOpen) + "</div>");
    EXPECT_EQ(BuildActionsSection(PatchelKind::Baseline, {}),
              std::string(kOpen) + kHeading +
                  ActionHTML("cid:BaselineActionLinkContentID", "&nbsp;to deploy this action group.") + "</div>");
    const std::vector<PatchelAction> actions = {
        MakeAction("Action1", "echo 1"),
        MakeAction("Action2", "Patchel DELETE now"),
        MakeAction("Action3", "http://example.invalid/x", "text/x-uri"),
    };
    EXPECT_EQ(
        BuildActionsSection(PatchelKind::Task, actions),
        std::string(kOpen) + kHeading + ActionHTML("cid:Action1") + ActionHTML("http://example.invalid/x") + "</div>");
}

// The message that carries an action's link shows its sentence; the actions
// section does not repeat it, and keeps the actions the message does not name.
TEST(PatchelDescriptionActions, AnActionTheMessageLinksIsShownOnce) {
    const std::vector<PatchelAction> actions = {
        MakeAction("Action1", "echo 1"),
        MakeAction("Action2", "echo 2"),
        MakeAction("Link3", "http://example.invalid/x", "text/x-uri"),
    };
    const struct {
        std::string message;
        std::string section;
    } cases[] = {
        {"<P><A HREF=\"cid:Action1\">Click here</A> to deploy this action.</P>",
         std::string(kOpen) + kHeading + ActionHTML("cid:Action2") + ActionHTML("http://example.invalid/x") + "</div>"},
        {"<a href=cid:action2>here</a> <a href=\"http://example.invalid/x\">x</a>",
         std::string(kOpen) + kHeading + ActionHTML("cid:Action1") + "</div>"},
        // A longer name is another action's.
        {"<a href=\"cid:Action10\">here</a><a href=cid:Action2x>",
         std::string(kOpen) + kHeading + ActionHTML("cid:Action1") + ActionHTML("cid:Action2") +
             ActionHTML("http://example.invalid/x") + "</div>"},
        {"<a href=\"cid:Action1\">1</a><a href=\"cid:Action2\">2</a><a href=\"http://example.invalid/x\">3</a>", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildActionsSection(PatchelKind::Patchel, actions, c.message), c.section) << c.message;
    // A baseline whose actions the message carries gets no action of its own.
    EXPECT_EQ(BuildActionsSection(PatchelKind::Baseline, {MakeAction("Action1", "echo 1")},
                                  "<a href=\"cid:Action1\">here</a>"),
              "");
}

TEST(PatchelDescriptionText, EscapingOrder) {
    EXPECT_EQ(EscapeDescriptionHTML("a&lt; <b> \"q\" 'x'"), "a&amp;lt; &lt;b&gt; &quot;q&quot; 'x'");
}

}  // namespace
