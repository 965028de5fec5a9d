#include "Database/Targeting/TargetingFields.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Sharewell/XML/XMLWriter.h"

namespace {

class TargetingTest : public testing::Test {
protected:
    TargetingTest()
        : registration_(std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical"})) {}

    std::vector<std::string> Lines() {
        LogManager::Instance().Flush();
        return lines_.Lines();
    }

    static DatabaseObject Action() {
        return DatabaseObject(CPropertiesRow("ActionSite", 40, false, ManyVersion{1}, 0, ZonedTime(), "admin",
                                             kContentTypeAction, "Deploy"));
    }

    // The targeting written into a record element of the cache and read back.
    static TargetingFields ThroughCache(const TargetingFields& targeting) {
        std::string xml;
        StringReceiver receiver(xml);
        XMLWriter writer(receiver, 2);
        writer.StartElement("Action");
        targeting.WriteCache(writer);
        writer.Finish();
        TargetingFields read;
        read.ReadCache(*ParseXMLTree(xml));
        return read;
    }

    CapturedLines lines_;
    LogWriterRegistration registration_;
};

TEST_F(TargetingTest, IDListsAndTheirRelevance) {
    const IDSetTargetingData ids({4, 17, 230});
    EXPECT_EQ(ids.MakeListText(), "\"|4|17|230|\"");
    EXPECT_EQ(ids.GetRelevance(), "\"|4|17|230|\" contains \"|\" & computer id as string & \"|\"");
    EXPECT_EQ(ParseIDListText("\"|4|17|230|\""), (ComputerIDSet{4, 17, 230}));
    EXPECT_TRUE(ParseIDListText("\"||\"").empty());
    EXPECT_TRUE(Lines().empty());

    EXPECT_EQ(ParseIDListText("\"|4||9|\""), (ComputerIDSet{0, 4, 9}));
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("a < b"), std::string::npos);
}

TEST_F(TargetingTest, LongListsAreCutIntoPieces) {
    ComputerIDSet many;
    for (ComputerID id = 1000000; id < 1000250; ++id) many.insert(id);
    const std::string list = IDSetTargetingData(many).MakeListText();
    ASSERT_GT(list.size(), 1500u);
    const std::string relevance = MakeListRelevance(list, "e");
    EXPECT_EQ(relevance.rfind("rope ", 0), 0u);
    std::size_t joints = 0;
    for (std::size_t at = relevance.find("\" & \""); at != std::string::npos; at = relevance.find("\" & \"", at + 1)) {
        ++joints;
    }
    EXPECT_EQ(joints, (list.size() - 1) / 500);
}

TEST_F(TargetingTest, NamesAreOneEachIgnoringCaseAndSafeInRelevance) {
    const ComputerNameSet names = ParseNameListText("  PC-1\r\npc-1\n\n\tWeb\"Dev 100% \rlast");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(*names.begin(), "last");
    const NameSetTargetingData data(names);
    EXPECT_EQ(data.MakeListText(), "\"|last|pc-1|web%22dev 100%25 |\"");
    EXPECT_EQ(NameSetTargetingData().MakeListText(), "\"|\"");

    // A cut never splits an escape: every piece is a whole string literal.
    ComputerNameSet quotes;
    for (int i = 0; i < 200; ++i) quotes.insert("n" + std::to_string(i) + "\"");
    const std::string relevance = NameSetTargetingData(quotes).GetRelevance();
    for (std::size_t at = relevance.find('%'); at != std::string::npos; at = relevance.find('%', at + 1)) {
        EXPECT_EQ(relevance.substr(at, 3), "%22");
    }
}

TEST_F(TargetingTest, FieldRowsChooseTheMethod) {
    DatabaseObject property = Action();
    property.SetFieldText("TargetRelevance", "windows of operating system");
    property.SetFieldText("SelectedGroups", "Servers\nDesktops");
    EXPECT_EQ(TargetingFields(property).GetTargetingMethod(), ByProperty);
    EXPECT_EQ(TargetingFields(property).GetTargetRelevance(), "windows of operating system");

    property.SetFieldText("SelectedGroups", "Custom VNTAPI relevance\n\n");
    EXPECT_EQ(TargetingFields(property).GetTargetingMethod(), ByCustomRelevance);
    EXPECT_EQ(TargetingFields(property).GetTargetRelevance(), "windows of operating system");

    DatabaseObject relevanceOnly = Action();
    relevanceOnly.SetFieldText("Relevance", "true");
    EXPECT_EQ(TargetingFields(relevanceOnly).GetTargetingMethod(), ByCustomRelevance);

    DatabaseObject both = Action();
    both.SetFieldText("TargetByListText", "pc1");
    both.SetFieldText("SelectedComputerList", "\"|5|\"");
    EXPECT_EQ(TargetingFields(both).GetTargetingMethod(), ByComputerID) << "the later row wins";
    EXPECT_EQ(TargetingFields(both).GetComputerIDs(), (ComputerIDSet{5}));

    SearchFilter filter;
    DatabaseObject group = Action();
    group.SetField("GroupSpecificationXML", filter.ToXML());
    group.SetFieldText("GroupJoinByIntersection", "true");
    group.SetFieldText("Relevance", "r1");
    group.AppendFieldText("Relevance", "r2");
    const TargetingFields auto1(group);
    ASSERT_EQ(auto1.GetTargetingMethod(), ByAutoGroup);
    EXPECT_FALSE(auto1.AsAutoGroup()->GetSearchFilter().JoinByIntersection) << "\"true\" is not \"True\"";
    EXPECT_EQ(auto1.GetTargetRelevance(), "r2");
    EXPECT_TRUE(Lines().empty());

    EXPECT_TRUE(TargetingFields(both).GetNames().empty());
    EXPECT_EQ(TargetingFields().GetTargetRelevance(), "");
    EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(TargetingTest, WritingFieldsReadsBack) {
    TargetingFields targeting;
    targeting.SetNames({"pc1", "PC2"});
    DatabaseObject object = Action();
    targeting.Write(object);
    EXPECT_EQ(object.GetFieldText("TargetByListText"), "pc1\r\nPC2");
    EXPECT_EQ(TargetingFields(object).GetNames(), targeting.GetNames());

    TargetingFields grouped;
    SearchFilter filter;
    filter.JoinByIntersection = true;
    grouped.SetAutoGroup("exists true", filter);
    DatabaseObject groupObject = Action();
    groupObject.SetFieldText("Relevance", "old");
    grouped.Write(groupObject);
    EXPECT_EQ(groupObject.GetFieldText("Relevance", 1), "exists true");
    EXPECT_EQ(SearchFilter::FromXML(groupObject.FindField("GroupSpecificationXML")->Contents), filter);

    TargetingFields property;
    property.SetPropertyTargeting("", "");
    DatabaseObject propertyObject = Action();
    property.Write(propertyObject);
    EXPECT_EQ(Lines().size(), 2u) << "empty relevance and groups are reported";
    EXPECT_EQ(AllComputersTargetText().size(), 15u);
}

TEST_F(TargetingTest, CacheFormReadsBack) {
    TargetingFields ids;
    ids.SetComputerIDs({1, 2});
    EXPECT_EQ(ThroughCache(ids).GetComputerIDs(), (ComputerIDSet{1, 2}));
    TargetingFields property;
    property.SetPropertyTargeting("relevance \xE9", "groups");
    EXPECT_EQ(ThroughCache(property).AsProperty()->GetSelectedGroups(), "groups");
    EXPECT_EQ(ThroughCache(property).GetTargetRelevance(), "relevance \xE9");
    TargetingFields names;
    names.SetNames({"a", "b"});
    EXPECT_EQ(ThroughCache(names).GetNames(), names.GetNames());
    TargetingFields custom;
    custom.SetCustomRelevance("true");
    EXPECT_EQ(ThroughCache(custom).GetTargetingMethod(), ByCustomRelevance);
    TargetingFields group;
    SearchFilter filter;
    filter.SearchType = 3;
    filter.JoinByIntersection = true;
    SearchComponent component;
    component.Reference = SearchReference::None();
    component.Comparison = kIsTrue;
    component.Relevance = "x";
    filter.Components.push_back(component);
    group.SetAutoGroup("r", filter);
    const TargetingFields groupRead = ThroughCache(group);
    filter.SearchType = 0;
    EXPECT_EQ(groupRead.AsAutoGroup()->GetSearchFilter(), filter) << "the search type is not kept";
    EXPECT_EQ(ThroughCache(TargetingFields()).GetTargetingMethod(), Untargeted);
    EXPECT_TRUE(Lines().empty());

    TargetingFields odd;
    odd.ReadCache(*ParseXMLTree("<Action><TargetingMethod>7</TargetingMethod></Action>"));
    EXPECT_EQ(odd.GetTargetingMethod(), Untargeted);
    EXPECT_EQ(Lines().size(), 1u);
    odd.ReadCache(*ParseXMLTree("<Action/>"));
    EXPECT_EQ(odd.GetTargetingMethod(), Untargeted);
}

}  // namespace
