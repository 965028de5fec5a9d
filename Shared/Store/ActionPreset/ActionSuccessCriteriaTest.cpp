#include "Store/ActionPreset/ActionSuccessCriteria.h"

#include <gtest/gtest.h>

#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/XMLNode.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Sharewell/XML/XMLWriter.h"
#include "Store/ActionPreset/ActionSuccessCriteriaInternal.h"

namespace {

std::unique_ptr<XMLNode> Parse(const std::string& text) { return ParseXMLTree(text); }

std::string Write(const ActionSuccessCriteria& criteria) {
    std::string out;
    StringReceiver receiver(out);
    XMLWriter writer(receiver, 2);
    writer.StartElement("Holder");
    WriteSuccessCriteriaXML(writer, "SuccessCriteria", criteria);
    writer.Finish();
    return out;
}

}  // namespace

TEST(ActionSuccessCriteria, OptionTextsNeverFail) {
    EXPECT_STREQ(SuccessCriteriaOptionToText(static_cast<SuccessCriteriaOption>(9)), "OriginalRelevance");
    EXPECT_EQ(SuccessCriteriaOptionFromText("customrelevance"), SuccessCriteriaOption::OriginalRelevance);
    EXPECT_EQ(SuccessCriteriaOptionFromText("RunToCompletion"), SuccessCriteriaOption::RunToCompletion);
}

TEST(ActionSuccessCriteria, ElementWithoutOptionLeavesTheDefaults) {
    auto root = Parse("<P><SuccessCriteria>exists true</SuccessCriteria></P>");
    ActionSuccessCriteria criteria;
    ReadSuccessCriteriaXML(*root, "SuccessCriteria", criteria);
    EXPECT_EQ(criteria.GetOption(), SuccessCriteriaOption::RunToCompletion);
    EXPECT_EQ(criteria.GetCustomRelevance(), "");
}

TEST(ActionSuccessCriteria, OptionInOtherCaseIsOriginalRelevanceAndTheTextIsNotRead) {
    auto root = Parse("<P><SuccessCriteria Option=\"customRelevance\">x</SuccessCriteria></P>");
    ActionSuccessCriteria criteria;
    ReadSuccessCriteriaXML(*root, "SuccessCriteria", criteria);
    EXPECT_EQ(criteria.GetOption(), SuccessCriteriaOption::OriginalRelevance);
    EXPECT_EQ(criteria.GetCustomRelevance(), "");
}

TEST(ActionSuccessCriteria, CustomRelevanceOnTwoLinesReadsAsOne) {
    auto root = Parse("<P><SuccessCriteria Option=\"CustomRelevance\">a\r\nb\nc</SuccessCriteria></P>");
    ActionSuccessCriteria criteria;
    ReadSuccessCriteriaXML(*root, "SuccessCriteria", criteria);
    EXPECT_EQ(criteria.GetCustomRelevance(), "a b c");
}

TEST(ActionSuccessCriteria, LockedCustomRelevanceIsWrittenAsCDataWithTheLockSibling) {
    ActionSuccessCriteria criteria;
    criteria.SetOption(SuccessCriteriaOption::CustomRelevance);
    criteria.SetCustomRelevance("x < 3");
    criteria.SetLocked(true);
    const std::string written = Write(criteria);
    EXPECT_NE(written.find("<SuccessCriteria Option=\"CustomRelevance\"><![CDATA[x < 3]]></SuccessCriteria>"),
              std::string::npos);
    EXPECT_NE(written.find("<SuccessCriteriaLocked>true</SuccessCriteriaLocked>"), std::string::npos);

    criteria.SetLocked(false);
    EXPECT_EQ(Write(criteria).find("SuccessCriteriaLocked"), std::string::npos);

    auto root = Parse(written);
    ActionSuccessCriteria back;
    ReadSuccessCriteriaXML(*root, "SuccessCriteria", back);
    EXPECT_EQ(back.GetCustomRelevance(), "x < 3");
    EXPECT_TRUE(back.IsLocked());
}

TEST(ActionSuccessCriteria, DocumentsAreCheckedAndCarryTheirContentID) {
    EXPECT_THROW(ParseActionSuccessCriteria("<ActionSettings/>"), ExceptionPL);
    try {
        ParseActionSuccessCriteria("<ActionSettings/>");
    } catch (const ExceptionPL& failure) {
        EXPECT_STREQ(failure.what(), "Error parsing action success criteria.");
    }
    auto [contentID, criteria] = ParseSuccessCriteriaWithContentID(
        "<ActionSuccessCriteria ContentID=\"Action1\"><SuccessCriteria Option=\"OriginalRelevance\"/>"
        "<SuccessCriteriaLocked>1</SuccessCriteriaLocked></ActionSuccessCriteria>");
    EXPECT_EQ(contentID, "Action1");
    EXPECT_EQ(criteria.GetOption(), SuccessCriteriaOption::OriginalRelevance);
    EXPECT_TRUE(criteria.IsLocked());
}
