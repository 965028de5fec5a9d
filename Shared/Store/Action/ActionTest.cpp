#include "Store/Action/Action.h"

#include <gtest/gtest.h>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeTestSupport.h"

namespace {

class ActionObject {
public:
    explicit ActionObject(std::uint32_t id = 100, const std::string& name = "Deploy") {
        object_.Sitename = "ActionSite";
        object_.ID = id;
        object_.ContentType = 7;
        object_.Name = name;
        object_.CreationTime = At(2026, 3, 1, 10, 0, 0);
        object_.UserName = "operator";
    }
    ActionObject& Field(const std::string& name, const std::string& contents, std::uint32_t number = 0) {
        object_.AddField(name, number, contents);
        return *this;
    }
    ActionObject& Parent(std::int32_t parent) {
        object_.ParentID = parent;
        return *this;
    }
    ActionObject& ContentType(unsigned type) {
        object_.ContentType = static_cast<std::uint8_t>(type);
        return *this;
    }
    SingleAction Build() const { return SingleAction(object_); }
    const DatabaseObject& Object() const { return object_; }

private:
    DatabaseObject object_;
};

}  // namespace

TEST(Action, EmptyRecordIncludesInRelevance) {
    const Action empty;
    EXPECT_EQ(empty.GetKind(), ActionKind::Plain);
    EXPECT_TRUE(empty.IsIncludedInRelevance());
    EXPECT_EQ(empty.GetSettings(), nullptr);
}

TEST(Action, ObjectWithoutFieldsHasNoRetryAndNormalisedDeadlines) {
    const SingleAction action = ActionObject().Build();
    ASSERT_NE(action.GetSettings(), nullptr);
    EXPECT_FALSE(action.GetSettings()->GetHasRetry());
    EXPECT_FALSE(action.GetSettings()->GetHasEndTime());
    // No creation version: legacy deadlines normalised (no legacy choices).
    EXPECT_EQ(action.GetSettings()->GetDeadlineBehavior(), ActionDeadlineBehavior::ForceToRun);
    EXPECT_EQ(action.GetKind(), ActionKind::Plain);
    EXPECT_EQ(action.GetID(), 100u);
    EXPECT_TRUE(action.GetSettings()->GetBaseTime().Equals(At(2026, 3, 1, 10, 0, 0)));
    EXPECT_EQ(ActionObject().ContentType(8).Build().GetKind(), ActionKind::NotAnAction);
}

TEST(Action, TryCountsAndRetries) {
    const SingleAction five = ActionObject().Field("TryCount", "5").Field("CreationVNTVersion", "7.1").Build();
    EXPECT_TRUE(five.GetSettings()->GetReapply());
    EXPECT_TRUE(five.GetSettings()->GetHasReapplyLimit());
    EXPECT_EQ(five.GetSettings()->GetReapplyLimit(), 4u);
    EXPECT_FALSE(ActionObject().Field("TryCount", "1").Build().GetSettings()->GetReapply());
    const SingleAction unlimited = ActionObject().Field("TryCount", "0").Build();
    EXPECT_TRUE(unlimited.GetSettings()->GetReapply());
    EXPECT_FALSE(unlimited.GetSettings()->GetHasReapplyLimit());

    const SingleAction retry = ActionObject().Field("RetryCount", "3").Field("RetryDelay", "1 hour").Build();
    EXPECT_TRUE(retry.GetSettings()->GetHasRetry());
    EXPECT_EQ(retry.GetSettings()->GetRetryWaitInterval(), 8u);
    const SingleAction reboot = ActionObject().Field("RetryCount", "3").Field("RetryDelayRelevance", "x").Build();
    EXPECT_EQ(reboot.GetSettings()->GetRetryWaitBehavior(), RetryWaitBehavior::WaitForReboot);
    EXPECT_FALSE(ActionObject().Field("RetryCount", "3").Build().GetSettings()->GetHasRetry());
}

TEST(Action, SourcePatchelAndDisplayName) {
    EXPECT_FALSE(ActionObject().Field("SourcePatchelId", "0").Build().HasSourcePatchelID());
    EXPECT_FALSE(ActionObject().Field("SourcePatchelId", "4294967295").Build().HasSourcePatchelID());
    const SingleAction sourced = ActionObject(5, "Action1")
                                     .Field("SourcePatchelId", "77")
                                     .Field("SourcePatchelName", "Fix X")
                                     .Field("SourceSiteURL", "http://site/a")
                                     .Build();
    EXPECT_EQ(sourced.GetDisplayName(), "Fix X");
    EXPECT_EQ(ActionObject(5, "Action12").Field("SourcePatchelId", "77").Build().GetDisplayName(), "Action12");
    const ActionSiteLookup sites{[](ConstData url) { return url.view() == "http://site/a"; },
                                 [](ConstData) { return SiteID(9); }};
    EXPECT_EQ(sourced.GetPatchelID(sites), (VNTPatchelID{9, 77}));
    EXPECT_EQ(ActionObject().Build().GetPatchelID(sites), (VNTPatchelID{-1, -1}));
}

TEST(Action, DefaultCustomRelevanceChoosesTheCriteria) {
    EXPECT_EQ(ActionObject()
                  .Field("Relevance", "exists file \"x\"", 1)
                  .Field("DefaultCustomRelevance", "exists file \"x\"")
                  .Build()
                  .GetSuccessCriteria()
                  .GetOption(),
              SuccessCriteriaOption::OriginalRelevance);
    EXPECT_EQ(ActionObject()
                  .Field("____EmbeddedActionType", "APPLICATION/X-PATCHEL-WINDOWS-SHELL", 1)
                  .Field("DefaultCustomRelevance",
                         "not exists last active line number of action ACTIONID or last active line number of action "
                         "ACTIONID <= 3")
                  .Build()
                  .GetSuccessCriteria()
                  .GetOption(),
              SuccessCriteriaOption::RunToCompletion);
    const SingleAction custom = ActionObject().Field("DefaultCustomRelevance", "version of x > 3").Build();
    EXPECT_EQ(custom.GetSuccessCriteria().GetOption(), SuccessCriteriaOption::CustomRelevance);
    EXPECT_EQ(custom.GetSuccessCriteria().GetCustomRelevance(), "version of x > 3");
}

TEST(Action, KindsFromTheirFields) {
    EXPECT_EQ(ActionObject(1, "Start Action")
                  .Field("IsStartEndAction", "Yes")
                  .Field("IsMultipleActionGroupMember", "Yes")
                  .Build()
                  .GetKind(),
              ActionKind::GroupStart);
    EXPECT_EQ(ActionObject(1, "End Action").Field("IsStartEndAction", "Yes").Build().GetKind(), ActionKind::GroupEnd);
    EXPECT_EQ(ActionObject().Field("IsMultipleActionGroupMember", "yes").Build().GetKind(), ActionKind::Plain);
    const SingleAction rights = ActionObject()
                                    .Field("IsManagementRightsAction", "Yes")
                                    .Field("ManagementRightsPaths", "/b", 2)
                                    .Field("ManagementRightsPaths", "/a", 1)
                                    .Field("ManagementRightsRelevance", "rel a", 1)
                                    .Field("ManagementRightsUser", "bob")
                                    .Build();
    EXPECT_EQ(rights.GetKind(), ActionKind::ManagementRights);
    EXPECT_TRUE(rights.IsUrgent());
    EXPECT_EQ(rights.GetManagementRightsUser(), "bob");
    EXPECT_EQ(rights.GetManagementRights(), (std::map<std::string, std::string>{{"/a", "rel a"}, {"/b", ""}}));
}

TEST(Action, FieldRules) {
    const SingleAction action = ActionObject()
                                    .Field("MessageTimeoutDelay", "3600")
                                    .Field("MessagePostponementDelay", "3599")
                                    .Field("DaysOfWeek", "Mon,Wed")
                                    .Field("ActionParameter", "\"name\"=\"one\"")
                                    .Field("ActionParameter", "\"name\"=\"two\"")
                                    .Field("ActionParameter", "not a pair")
                                    .Field("StartEndMiddleActions", "3,1,2")
                                    .Field("ActionDependency", "9")
                                    .Field("TimeRange", "08:30-17:45")
                                    .Field("DateRange", "03/09/2026-04/10/2027")
                                    .Field("TemporalDistributionPeriod", "15")
                                    .Field("CreationVNTVersion", "7.0")
                                    .Build();
    const ActionSettings& settings = *action.GetSettings();
    EXPECT_EQ(settings.GetPreActionTimeoutInterval(), std::optional<IntervalChoice>(8));
    EXPECT_EQ(settings.GetPreActionPostponementInterval(), std::optional<IntervalChoice>(0));
    EXPECT_TRUE(settings.GetHasDayOfWeekConstraint());
    EXPECT_EQ(settings.GetDayOfWeekConstraint(), (DayOfWeekSet{1, 3}));
    EXPECT_EQ(action.GetParameters(), (std::map<std::string, std::string>{{"name", "one"}}));
    EXPECT_EQ(action.GetStartEndMiddleActions(), (std::set<ActionID>{1, 2, 3}));
    EXPECT_EQ(action.GetDependencies(), (std::set<ActionID>{9}));
    EXPECT_EQ(settings.GetStartTime(), (TimeOfDay{8, 30, 0}));
    EXPECT_EQ(settings.GetEndTime(), (TimeOfDay{17, 45, 0}));
    ASSERT_TRUE(action.GetDateRange().has_value());
    EXPECT_EQ(action.GetDateRange()->first, (Date{9, 3, 2026}));
    EXPECT_EQ(action.GetDateRange()->second, (Date{10, 4, 2027}));
    EXPECT_EQ(settings.GetTemporalDistribution(), TimeInterval::Minutes(15));
    // Version 7.0 is not below 7.0.0.0: no legacy normalisation.
    EXPECT_EQ(settings.GetDeadlineBehavior(), ActionDeadlineBehavior::RunAutomatically);
    const SingleAction legacy = ActionObject().Field("CreationVNTVersion", "6,9,1,2").Build();
    EXPECT_EQ(legacy.GetSettings()->GetDeadlineBehavior(), ActionDeadlineBehavior::ForceToRun);

    const SingleAction lowerCaseDays = ActionObject().Field("DaysOfWeek", "mon wed").Build();
    EXPECT_TRUE(lowerCaseDays.GetSettings()->GetHasDayOfWeekConstraint());
    EXPECT_TRUE(lowerCaseDays.GetSettings()->GetDayOfWeekConstraint().empty());
}

TEST(Action, BadNumbersFailTheParse) {
    EXPECT_THROW(ActionObject().Field("StartEndMiddleActions", "").Build(), NotANumeral);
    EXPECT_THROW(ActionObject().Field("ActionDependency", "99999999999").Build(), NumeralTooLarge);
    EXPECT_THROW(ActionObject().Field("PreActionDeadlineBehavior", "Later").Build(), UnknownActionDeadlineBehavior);
}

TEST(Action, States) {
    const ZonedTime now = ZonedTime::FromInstant(GetCurrentInstant(), 0);
    EXPECT_EQ(ActionObject().Parent(1).Build().GetState(now), ActionState::Stopped);
    EXPECT_EQ(ActionObject().Parent(1).Field("ExpirationTime", "1000").Build().GetState(now), ActionState::Expired);
    EXPECT_EQ(ActionObject().Build().GetState(now), ActionState::Open);
    // The end time lies in the past (more than 12 hours): expired.
    EXPECT_EQ(ActionObject().Field("EndTime", "1000000").Build().GetState(now), ActionState::Expired);
    const SingleAction stopped = ActionObject().Parent(1).Build();
    EXPECT_EQ(stopped.GetStopUser(), std::optional<std::string>("operator"));
    EXPECT_EQ(stopped.GetStopTime(), std::optional<Instant>(Instant::FromZonedTime(At(2026, 3, 1, 10, 0, 0))));
}

TEST(Action, EndTimeOffsetDoesNotDependOnTheZoneOfTheServer) {
    // 10:00 UTC issue time, end time 2 days later as UTC seconds since 1970.
    const std::int64_t end = Instant::FromZonedTime(At(2026, 3, 3, 10, 0, 0)).GetSeconds();
    const SingleAction action = ActionObject().Field("EndTime", std::to_string(end)).Build();
    EXPECT_EQ(action.GetSettings()->GetEndDateTimeOffset(), TimeInterval::Days(2));
}
