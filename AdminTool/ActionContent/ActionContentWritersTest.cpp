#include "AdminTool/ActionContent/ActionContentWriters.h"

#include <gtest/gtest.h>

#include "Store/Action/Action.h"

namespace {

TEST(ActionContentWriters, TheTwoXMLDocumentsReadBack) {
    ActionSuccessCriteria criteria = ParseActionSuccessCriteria(ConstData(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ActionSuccessCriteria><SuccessCriteria "
        "Option=\"CustomRelevance\">version of client &gt;= \"9\"</SuccessCriteria></ActionSuccessCriteria>"));
    const std::string document = MakeActionSuccessCriteriaDocument(criteria);
    EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ActionSuccessCriteria><SuccessCriteria", 0),
              0u)
        << document;
    EXPECT_EQ(ParseActionSuccessCriteria(ConstData(document)), criteria);

    const UIGroupConstraintList groups = {{UIGroupConstraint::WinNTGroup, "", ""},
                                          {UIGroupConstraint::DomainGroup, "Ops, Inc. \xC3\xA9", "S-1-5-21"}};
    const std::string groupDocument = MakeUIGroupConstraintsDocument(groups);
    EXPECT_EQ(groupDocument.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><UIGroupConstraintsDocument>", 0), 0u);
    EXPECT_EQ(ParseUIGroupConstraints(ConstData(groupDocument)), groups);
}

TEST(ActionContentWriters, GroupConditionsAsOneLine) {
    EXPECT_EQ(FormatUIGroupConstraints({}), "");
    EXPECT_EQ(FormatUIGroupConstraints({{UIGroupConstraint::DomainGroup, "Ops, Inc.", "S-1-5-21"}}),
              "L:Ops%2c%20Inc.,S-1-5-21");
    EXPECT_EQ(FormatUIGroupConstraints({{UIGroupConstraint::Win9xGroup, "", ""},
                                        {UIGroupConstraint::WinNTGroup, "", ""},
                                        {UIGroupConstraint::LocalGroup, "Admins (all)", ""},
                                        {7, "x", ""}}),
              "S:Win9x,S:WinNT,L:Admins%20(all),")
        << "an unknown kind leaves its slot empty";
}

TEST(ActionContentWriters, OfferPages) {
    const std::string editing =
        MakeOfferDescriptionHTML(ConstData("Patch <1> & \"more\""), ConstData("Updates"), ConstData("<b>Now</b>"),
                                 FileLocation("/opt/vnt/styles"), OfferPageEditing);
    EXPECT_EQ(editing.rfind("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"/opt/vnt/styles/offer.css\">"
                            "</head>\t<body contentEditable=\"false\">",
                            0),
              0u)
        << editing;
    EXPECT_NE(editing.find("<div class=\"headerTitle\">Patch &lt;1&gt; &amp; &quot;more&quot;</div>"),
              std::string::npos);
    EXPECT_NE(editing.find("<div class=\"subsection\"><div id=\"OfferDescriptionHTML\" class=\"editableSubsection\" "
                           "contentEditable=\"true\"><b>Now</b></div></div>"),
              std::string::npos);
    EXPECT_NE(editing.find("\t\t\t\t\tClick <span style=\"color: #5386b3; text-decoration: underline\">here</span> to "
                           "accept this offer.\t\t\t\t</div>"),
              std::string::npos);

    const std::string preview =
        MakeOfferDescriptionHTML(ConstData("T"), ConstData("C"), ConstData("m"), std::nullopt, OfferPagePreview);
    EXPECT_NE(preview.find("href=\"offer.css\""), std::string::npos);
    EXPECT_NE(preview.find("<div class=\"subsection\">m</div>"), std::string::npos);
    const std::string agent = MakeOfferDescriptionHTML(ConstData("T"), ConstData("C"), ConstData("m"),
                                                       FileLocation("/opt/vnt/styles"), OfferPageAgent);
    EXPECT_NE(agent.find("href=\"offer.css\""), std::string::npos) << "beside the page";
    EXPECT_NE(agent.find("Click <a href=\"cid:takeOffer\">here</a> to accept this offer."), std::string::npos);
    EXPECT_TRUE(agent.size() > 500 && agent.substr(agent.size() - 14) == "</body></html>");
}

TEST(ActionContentWriters, IntervalNamesAndShellScripts) {
    EXPECT_EQ(IntervalChoiceText(0), "1 minute");
    EXPECT_EQ(IntervalChoiceText(20), "30 days");
    EXPECT_EQ(IntervalChoiceText(21), "");
    const ShellScriptPart part("dir c:\\");
    EXPECT_EQ(part.contentType, "application/x-Patchel-Windows-Shell");
    EXPECT_EQ(part.text, "dir c:\\");
}

// An action made from a Patchel speaks for that Patchel; any other for itself.
TEST(ActionContentWriters, PatchelContextOfAnAction) {
    const auto action = [](const char* sourcePatchelID) {
        DatabaseObject object;
        object.Sitename = "ActionSite";
        object.ID = 100;
        object.ContentType = 7;
        object.Name = "Deploy";
        if (sourcePatchelID != nullptr) object.AddField("SourcePatchelId", 0, sourcePatchelID);
        return SingleAction(object);
    };
    EXPECT_EQ(GetPatchelContextID(action("77")), 77u);
    EXPECT_EQ(GetPatchelContextID(action(nullptr)), 100u);
    EXPECT_EQ(GetPatchelContextID(action("0")), 100u) << "0 names no Patchel";
}

}  // namespace
