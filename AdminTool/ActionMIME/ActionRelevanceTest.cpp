#include "AdminTool/ActionMIME/ActionRelevance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "AdminTool/ActionMIME/ActionRelevanceInternal.h"
#include "AdminTool/ActionMIME/ActionSettingsHeaders.h"
#include "AdminTool/ActionMIME/ActionStatusAnalysis.h"
#include "AdminTool/ActionMIME/ActionStatusAnalysisInternal.h"
#include "AdminTool/ActionMIME/ActionTestSupport.h"
#include "Sharewell/MIME/MessageWriter.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"

namespace {

using action_test::TestAction;

std::string Headers(const std::function<void(MessageReceiver&)>& write) {
    std::string text;
    StringReceiver collector(text);
    LineFlattener lines(ConstData("\n"), collector);
    MessageWriter writer(lines);
    writer.BeginMessage(0);
    write(writer);
    writer.GetBodyReceiver(0);
    writer.EndMessage(0);
    return text;
}

TEST(ActionRelevance, TimeWindows) {
    TestAction action;
    ActionSettings& s = action.Settings();
    s.SetHasTimeRange(true);
    s.SetTimeRange({22, 0, 0}, {6, 30, 0});
    EXPECT_EQ(TimeWindowRelevance(action),
              "( ((now - local time \"1 jan 1970 00:00:00\") mod day >= (22 * hour + 0 * minute)) ) OR ( ((now - "
              "local time \"1 jan 1970 00:00:00\") mod day <= (6 * hour + 30 * minute)) )");
    s.SetTimeRange({8, 0, 0}, {17, 0, 0});
    EXPECT_NE(TimeWindowRelevance(action).find(" ) AND ( "), std::string::npos);
    s.SetTimeRange({0, 0, 0}, {23, 59, 59});
    EXPECT_EQ(TimeWindowRelevance(action), "true");
    s.SetHasTimeRange(false);
    s.SetHasDayOfWeekConstraint(true);
    s.SetDayOfWeekConstraint({6, 0});
    EXPECT_EQ(TimeWindowRelevance(action), "true AND (\"SunSat\" contains first 3 of (now as string))");
}

TEST(ActionRelevance, TriesRetriesAndFailure) {
    TestAction action;
    EXPECT_EQ(TryAndRetryRelevance(action),
              "(first active count of action < 1) OR ((active count of action > 0) AND (active count of action <= "
              "0))");
    EXPECT_EQ(ReapplyIntervalRelevance(action), "true");
    action.Settings().SetReapply(true);
    EXPECT_EQ(TryLimitRelevance(action), "true");
    EXPECT_EQ(ReapplyIntervalRelevance(action), "true");
    action.Settings().SetHasReapplyLimit(true);
    action.Settings().SetReapplyLimit(3);
    EXPECT_EQ(TryLimitRelevance(action), "first active count of action < 4");
    action.Settings().SetHasReapplyInterval(true);
    action.Settings().SetReapplyInterval(6);
    EXPECT_EQ(ReapplyIntervalRelevance(action),
              "if ((active of action) OR ((pending of action) AND (active count of action > 0))) then (exists file "
              "\"x\") else ((not exists complete time of action) OR (now - complete time of action > time interval "
              "\"00:15:00\"))");

    action.Success(SuccessCriteriaOption::RunToCompletion)
        .Script("application/x-Patchel-Windows-Shell", "run a\ncreatefile until E\nx\nE\nrun b\n");
    EXPECT_EQ(FailedWhenRelevance(action),
              "not exists active line number of action  or active line number of action  <= 3");
    EXPECT_EQ(ActionRelevanceAfterFirstRun(action),
              "if (0 < first active count of action 123) then (not exists active line number of action 123 or active "
              "line number of action 123 <= 3) else (exists file \"x\")");
    action.Script("application/x-other", "x");
    EXPECT_EQ(FailedWhenRelevance(action), "false");
    action.Success(SuccessCriteriaOption::CustomRelevance, "custom");
    EXPECT_EQ(FailedWhenRelevance(action, 5u), "custom");
}

TEST(ActionRelevance, SiteTargetingLockAndVersion) {
    TestAction action;
    EXPECT_EQ(SiteExistsRelevance(action), "true");
    action.SourceSite("Updates", "http://sync.example.com/cgi-bin/gather/Updates\"1");
    EXPECT_EQ(SiteExistsRelevance(action), "exists site \"Updates%221\"");
    TargetingFields targeting;
    targeting.SetCustomRelevance("name of operating system = \"Win\"");
    action.Targeting(targeting);
    EXPECT_EQ(TargetingRelevance(action), "(exists site \"Updates%221\") AND (name of operating system = \"Win\")");
    EXPECT_EQ(TargetingRelevance(TestAction().Kind(ActionKind::GroupMember)), "true");

    EXPECT_EQ(LockStateRelevance(TestAction()), "not locked of action lock state");
    EXPECT_EQ(LockStateRelevance(TestAction().SourcePatchel(4).SourceSite("Other", "http://x/Other")), "true");
    EXPECT_EQ(LockStateRelevance(TestAction().SourcePatchel(4).SourceSite("ActionSite", "http://x/actionsite")),
              "not locked of action lock state");
    EXPECT_EQ(LockStateRelevance(TestAction().Kind(ActionKind::Subscription)), "true");

    EXPECT_EQ(MinimumClientVersionRelevance(TestAction()), "true");
    EXPECT_EQ(
        MinimumClientVersionRelevance(TestAction().Script("application/x-Patchel-Windows-Shell", "if {x}\nendif")),
        "version of client >= \"6.0.0.0\"");
    EXPECT_EQ(MinimumClientVersionRelevance(TestAction().Script("application/x-Patchel-Windows-Shell", "bad")), "true");

    TestAction timed;
    timed.Settings().SetHasEndTime(true);
    timed.Settings().MutableValues().EndDateTimeOffset = TimeInterval::Hours(24);
    EXPECT_EQ(ExpirationRelevance(timed),
              "apparent registration server time < local time \"Mon, 14 Dec 2026 08:00:00\"");
    EXPECT_EQ(StartTimeRelevance(timed), "true");
}

TEST(ActionStatusAnalysis, RetryWaitsAndGroups) {
    TestAction action;
    EXPECT_EQ(RetryWaitRelevance(action), "true");
    action.Settings().SetHasRetry(true);
    action.Settings().SetRetryWaitInterval(8);
    EXPECT_EQ(RetryWaitRelevance(action),
              "(active count of action = 0) OR (not exists active start time of action) OR ((now - active start "
              "time of action) > (1 * hour))");
    action.Settings().SetRetryWaitBehavior(RetryWaitBehavior::WaitForReboot);
    EXPECT_NE(RetryWaitRelevance(action).find("boot time of operating system"), std::string::npos);
    action.Settings().SetRetryWaitBehavior(RetryWaitBehavior::WaitForInterval);
    action.Settings().SetRetryWaitInterval(20);
    EXPECT_NE(RetryWaitRelevance(action).find("(30 * day)"), std::string::npos);

    EXPECT_EQ(GroupApplicabilityRelevance(TestAction(), std::nullopt, std::nullopt, {}), "exists file \"x\"");
    EXPECT_EQ(GroupConstraintRelevance(TestAction(), std::nullopt, std::nullopt, {}), "true");
    EXPECT_EQ(ConstrainedGroupRelevance({}), "false");
    const std::string start =
        GroupApplicabilityRelevance(TestAction().Kind(ActionKind::GroupStart), 10u, 20u, {{11, "a"}, {12, ""}});
    EXPECT_EQ(start.substr(0, 60), "((exists true whose (if true then (a) else false)) OR ()) AN");
}

TEST(ActionStatusAnalysis, AnalysisOfAPlainAction) {
    std::string analysis;
    StringReceiver collector(analysis);
    LineFlattener lines(ConstData("\n"), collector);
    MessageWriter writer(lines);
    WriteActionStatusAnalysis(writer, TestAction().Relevance("a\r\nb"), std::nullopt, std::nullopt, {});
    EXPECT_NE(analysis.find("Subject: Status of Action 123\n"), std::string::npos);
    EXPECT_NE(analysis.find("X-Patchel-ID: 2147483771\n"), std::string::npos);
    EXPECT_NE(analysis.find("\n\nq123: (action 123) as string & "), std::string::npos);
    EXPECT_NE(analysis.find("(exists true whose (if true then (a b) else false)) as string"), std::string::npos);
    EXPECT_NE(analysis.find("X-Relevant-When: (active count of action 123 > 0) OR (first active count of action "
                            "123 < 1)\n"),
              std::string::npos);
}

TEST(ActionSettingsHeaders, SettingsHeaders) {
    TestAction action;
    const auto settings = [&action](bool legacyFree, const char* version) {
        return Headers([&](MessageReceiver& w) {
            WriteActionSettingsHeaders(w, action, legacyFree, ParseVersionText(version, std::strlen(version)));
        });
    };
    EXPECT_NE(settings(true, "0.0.0.0").find("X-Vantrel-Minimum-Required-Client-Version: 7.0.0.0\n"),
              std::string::npos);
    EXPECT_EQ(settings(false, "0.0.0.0").find("Minimum-Required"), std::string::npos);
    EXPECT_NE(settings(false, "7.1.0.0").find("Version: 7.1.0.0\n"), std::string::npos);
    EXPECT_NE(settings(true, "7.1.0.0").find("Version: 7.1.0.0\n"), std::string::npos);

    std::string text = settings(false, "0.0.0.0");
    EXPECT_NE(text.find("action-try-limit: 1\n"), std::string::npos);
    EXPECT_NE(text.find("action-retry-limit: 0\n"), std::string::npos);
    EXPECT_NE(text.find("action-active-user-requirement: None\n"), std::string::npos);
    action.Settings().SetReapply(true);
    EXPECT_EQ(settings(false, "0").find("action-try-limit"), std::string::npos);
    action.Settings().SetHasReapplyLimit(true);
    action.Settings().SetReapplyLimit(3);
    action.Settings().SetRetryWaitBehavior(RetryWaitBehavior::WaitForReboot);
    action.Settings().SetHasDayOfWeekConstraint(true);
    action.Settings().SetDayOfWeekConstraint({5, 1});
    text = settings(true, "0");
    EXPECT_NE(text.find("action-try-limit: 4\n"), std::string::npos);
    EXPECT_NE(text.find("action-retry-delay: after reboot\n"), std::string::npos);
    EXPECT_NE(text.find("action-day-of-week-constraint: Mon,Fri\n"), std::string::npos);
    EXPECT_NE(text.find("locking-exempt: 0\n"), std::string::npos);
}

TEST(ActionSettingsHeaders, UserInterfaceHeaders) {
    TestAction action;
    ActionSettings& s = action.Settings();
    s.SetPreActionShowUI(true);
    s.SetActionUITitle("Install patch #2");
    s.SetPreActionText("Soon");
    s.SetShowActionButton(true);
    s.SetActiveUserRequirement(ActiveUserRequirement::RequireUser);
    s.SetPostActionBehavior(PostActionBehavior::Restart);
    s.SetPostActionDeadlineBehavior(ActionDeadlineBehavior::ForceToRun);
    s.SetActiveUserType(ActiveUserType::UsersOfGroups);
    s.SetHasTemporalDistribution(true);
    s.SetTemporalDistribution(TimeInterval::Seconds(150));
    const std::string text = Headers([&](MessageReceiver& w) { WriteActionUIHeaders(w, action, false); });
    for (const char* line :
         {"action-ui-name: Install patch %232\n", "action-ui-1: 1,1,0,\n", "action-ui-short-description: Soon\n",
          "action-ui-message-title: Install patch %232\n", "action-ui-message-text: Soon\n",
          "action-ui-request-save: 0\n", "action-ui-remote-consoles: 1\n", "post-action-shutdown: restart \n",
          "action-ui-end-user-group: \n", "action-distribution-period: 2\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    s.SetActiveUserRequirement(ActiveUserRequirement::RequireNoUser);
    EXPECT_EQ(Headers([&](MessageReceiver& w) { WriteActionUIHeaders(w, action, true); }).find("end-user-group"),
              std::string::npos);
}

}  // namespace
