#include "Store/ActionPreset/ActionSettingsXML.h"

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/XMLErrors.h"
#include "Sharewell/XML/XMLNode.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Sharewell/XML/XMLWriter.h"

namespace {

std::string WriteDocument(const ActionSettings& settings) {
    std::string out;
    StringReceiver receiver(out);
    XMLWriter writer(receiver, 2);
    writer.StartElement("ActionSettings");
    WriteActionSettingsXML(writer, "Settings", settings);
    writer.Finish();
    return out;
}

std::unique_ptr<ActionSettings> ReadDocument(const std::string& text) { return ParseBaselineSettings(text); }

}  // namespace

TEST(ActionSettingsXML, OnlyPreActionShowUIFalseGivesTheDefaultsWithoutGroupsOrLocks) {
    auto settings = ReadDocument(
        "<ActionSettings><Settings><PreActionShowUI>false</PreActionShowUI></Settings>"
        "</ActionSettings>");
    ActionSettings defaults(settings->GetBaseTime());
    ActionSettingsValues expected = defaults.Values();
    expected.UIGroupConstraints.clear();
    EXPECT_EQ(settings->Values(), expected);
    EXPECT_FALSE(settings->GetLocks().has_value());
}

TEST(ActionSettingsXML, DefaultRecordWritesTheAlwaysElementsAndReadsBack) {
    const ActionSettings settings;
    const std::string written = WriteDocument(settings);
    EXPECT_EQ(written.find("ActionUITitle"), std::string::npos);
    EXPECT_EQ(written.find("<PreAction>"), std::string::npos);
    EXPECT_EQ(written.find("UIGroupConstraints"), std::string::npos);
    EXPECT_NE(written.find("<EndDateTimeOffset>P2D</EndDateTimeOffset>"), std::string::npos);
    EXPECT_NE(written.find("<HasReapplyLimit>true</HasReapplyLimit><ReapplyLimit>3</ReapplyLimit>"), std::string::npos);
    EXPECT_NE(written.find("<PostActionBehavior Behavior=\"Nothing\"/>"), std::string::npos);

    auto back = ReadDocument(written);
    ActionSettingsValues expected = settings.Values();
    expected.UIGroupConstraints.clear();
    expected.BaseTime = back->GetBaseTime();
    EXPECT_EQ(back->Values(), expected);
}

TEST(ActionSettingsXML, FullRecordRoundTrips) {
    ActionSettings settings;
    ActionSettingsValues& v = settings.MutableValues();
    v.PreActionShowUI = true;
    v.ActionUITitle = "Title <with> & marks";
    v.PreActionText = "caf\xe9";  // one byte of the program's code page
    v.AskToSaveWork = true;
    v.DeadlineType = PreActionDeadlineType::Absolute;
    v.DeadlineOffset = TimeInterval::Hours(5) + TimeInterval::Microseconds(250);
    v.ShowConfirmation = true;
    v.Confirmation = "accept";
    v.HasRunningMessage = true;
    v.RunningMessageText = "running";
    v.HasTimeRange = true;
    v.StartTime = TimeOfDay{8, 30, 0};
    v.EndTime = TimeOfDay{17, 0, 15};
    v.HasStartTime = true;
    v.StartDateTimeOffset = -TimeInterval::Days(1);
    v.HasDayOfWeekConstraint = true;
    v.DayOfWeekConstraint = {1, 3, 5};
    v.ActiveUserRequirement = ActiveUserRequirement::RequireUser;
    v.ActiveUserType = ActiveUserType::UsersOfGroups;
    v.UIGroupConstraints = {UIGroupConstraint{UIGroupConstraint::DomainGroup, "Ops", "S-1-5-21"},
                            UIGroupConstraint{UIGroupConstraint::WinNTGroup, "", ""}};
    v.HasWhose = true;
    v.WhoseProperty = "OS";
    v.WhoseValue = "Win";
    v.Reapply = true;
    v.HasReapplyInterval = true;
    v.ReapplyInterval = 20;
    v.HasRetry = true;
    v.RetryCount = 7;
    v.RetryWaitBehavior = RetryWaitBehavior::WaitForReboot;
    v.RetryWaitInterval = 3;
    v.HasTemporalDistribution = true;
    v.TemporalDistribution = TimeInterval::Minutes(42);
    v.PostActionBehavior = PostActionBehavior::Restart;
    v.AllowCancel = true;
    v.PostActionDeadlineInterval = 2;
    v.IsOffer = true;
    v.OfferCategory = "cat";
    settings.MutableLocks() = ActionSettingsLocks();
    settings.MutableLocks()->PostActionDeadline = true;
    settings.MutableLocks()->RunningMessageText = true;

    auto back = ReadDocument(WriteDocument(settings));
    ActionSettingsValues expected = settings.Values();
    expected.BaseTime = back->GetBaseTime();
    EXPECT_EQ(back->Values(), expected);
    EXPECT_EQ(back->GetLocks(), settings.GetLocks());
}

TEST(ActionSettingsXML, MessageWithPostponementOnlyIsLegacyAndNormalised) {
    auto settings = ReadDocument(
        "<ActionSettings><Settings><Message><MaxPostponementInterval>PT1H</MaxPostponementInterval></Message>"
        "</Settings></ActionSettings>");
    EXPECT_EQ(settings->GetDeadlineBehavior(), ActionDeadlineBehavior::ForceToRun);
    EXPECT_EQ(settings->GetDeadlineType(), PreActionDeadlineType::Interval);
    EXPECT_EQ(settings->GetDeadlineInterval(), 8u);
    EXPECT_EQ(settings->GetPostActionDeadlineBehavior(), ActionDeadlineBehavior::ForceToRun);
    EXPECT_EQ(settings->GetPostActionDeadlineInterval(), 0u);
}

TEST(ActionSettingsXML, DayElementsCountWhenTheirTextIsTrueish) {
    auto settings = ReadDocument(
        "<ActionSettings><Settings><DayOfWeekConstraint><Mon>true</Mon><Tue>false</Tue><Wed/><Xyz>1</Xyz>"
        "</DayOfWeekConstraint></Settings></ActionSettings>");
    EXPECT_EQ(settings->GetDayOfWeekConstraint(), (DayOfWeekSet{0, 1}));
}

TEST(ActionSettingsXML, LocksFromATimeoutChildSetOnlyTheDeadlineFlag) {
    auto settings = ReadDocument(
        "<ActionSettings><Settings/><SettingsLocks><PreAction><Timeout>true</Timeout></PreAction></SettingsLocks>"
        "</ActionSettings>");
    ASSERT_TRUE(settings->GetLocks().has_value());
    ActionSettingsLocks expected;
    expected.DeadlineBehavior = true;
    EXPECT_EQ(*settings->GetLocks(), expected);
}

TEST(ActionSettingsXML, BadValuesFailTheRead) {
    EXPECT_THROW(ReadDocument("<ActionSettings><Settings><ActiveUserType>Nobody</ActiveUserType></Settings>"
                              "</ActionSettings>"),
                 UnknownActiveUserType);
    EXPECT_THROW(ReadDocument("<ActionSettings><Settings><RetryCount>4294967296</RetryCount></Settings>"
                              "</ActionSettings>"),
                 NumeralTooLarge);
    EXPECT_THROW(ReadDocument("<ActionSettings><Settings><ReapplyLimit></ReapplyLimit></Settings></ActionSettings>"),
                 NotANumeral);
    EXPECT_THROW(ReadDocument("<ActionSettings><Settings><UIGroupConstraints><LocalGroup/></UIGroupConstraints>"
                              "</Settings></ActionSettings>"),
                 NoSuchAttribute);
}

TEST(ActionSettingsXML, PresetFormReadsItsKeys) {
    auto settings = ReadDocument(
        "<ActionPreset><Preset><hasMessage>true</hasMessage><postActionBehavior>Restart or Shutdown"
        "</postActionBehavior><whoseRelation></whoseRelation><beginTimeSecondOfDay>90061</beginTimeSecondOfDay>"
        "<reapplyLimit>5</reapplyLimit><retryDelay>2 hours</retryDelay><unknownKey>x</unknownKey>"
        "<whoseQuestionID>12</whoseQuestionID></Preset></ActionPreset>");
    EXPECT_FALSE(settings->GetPreActionShowUI());
    EXPECT_EQ(settings->GetPostActionBehavior(), PostActionBehavior::Shutdown);
    EXPECT_EQ(settings->GetWhoseRelation(), "matches");
    EXPECT_EQ(settings->GetStartTime(), (TimeOfDay{1, 1, 1}));
    EXPECT_EQ(settings->GetReapplyLimit(), 5u);
    EXPECT_EQ(settings->GetRetryWaitInterval(), 9u);
    EXPECT_EQ(settings->GetWhosePropertyID(), std::optional<std::uint32_t>(12));
    EXPECT_EQ(settings->GetDeadlineBehavior(), ActionDeadlineBehavior::ForceToRun);  // normalised
}

TEST(ActionSettingsXML, PresetIntegersMustBeWholeNumbers) {
    EXPECT_THROW(ReadDocument("<ActionPreset><P><retryCount> 5</retryCount></P></ActionPreset>"),
                 boost::bad_lexical_cast);
}

TEST(ActionSettingsXML, WrongDocumentsAreRefused) {
    EXPECT_THROW(ReadDocument("<ActionPreset/>"), std::out_of_range);
    try {
        ReadDocument("<Foo/>");
        FAIL();
    } catch (const ExceptionPL& failure) {
        EXPECT_STREQ(failure.what(), "Failed to parse action settings.");
    }
    EXPECT_THROW(ParseActionSettingsWithContentID("<ActionPreset><P/></ActionPreset>"), ExceptionPL);
    EXPECT_THROW(ReadDocument("<ActionSettings>"), XMLParseError);
}

TEST(ActionSettingsXML, ContentIDComesFromTheDocumentElement) {
    auto [contentID, settings] = ParseActionSettingsWithContentID(
        "<ActionSettings ContentID=\"Action2\"><Settings><HasRetry>true</HasRetry>"
        "</Settings></ActionSettings>");
    EXPECT_EQ(contentID, "Action2");
    EXPECT_TRUE(settings->GetHasRetry());
    auto [none, other] = ParseActionSettingsWithContentID("<ActionSettings><Settings/></ActionSettings>");
    EXPECT_EQ(none, "");
}

TEST(ActionSettingsXML, UIGroupConstraintsDocument) {
    const UIGroupConstraintList list = ParseUIGroupConstraints(
        "<X><UIGroupConstraints><Win9xGroup/><LocalGroup Name=\"Users\"/><Bogus/></UIGroupConstraints></X>");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], (UIGroupConstraint{UIGroupConstraint::LocalGroup, "Users", ""}));
}
