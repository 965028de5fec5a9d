#include "WebReports/ActivityRuns/ActivityScheduler.h"

#include <memory>
#include <set>

#include "WebReports/ActivityRuns/ActivityRun.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Context/WebReportsGlobalState.h"
#include "WebReports/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Inspection/SessionEvaluation.h"
#include "WebReports/Router/Dispatch.h"
#include "WebReports/Sessions/SessionGlobalState.h"
#include "WebReports/Text/DebugLog.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

bool EvaluateActivityCondition(WebReportsDataContext& context, const std::string& expression,
                               std::vector<std::string>& answers) {
    RelevanceAnswers result;
    try {
        if (!EvaluateRelevanceInSession(RelevanceEvaluationLock(), context, expression, result, "html")) return false;
    } catch (const std::exception& failure) {
        LogDebugLine(std::string("Relevance of a scheduled activity failed: ") + failure.what());
        return false;
    }
    answers = std::move(result.values);
    return true;
}

// Whether the creator may still have activities run: the user exists and is
// not read-only.
bool CreatorMayRun(WebReportsODBCDatabase& database, const WebReportsUser& user) {
    return database.GetExistsUser(user.GetName()) && !user.IsReadOnly();
}

}  // namespace

void RunDueScheduledActivities(WebReportsGlobalState& globalState, WebReportsODBCDatabase& reportingDatabase,
                               bool refreshed) {
    ScheduledActivityStore& store = reportingDatabase.GetScheduledActivityStore();
    store.ClearEndedActivities();
    std::set<std::int32_t> numbers;
    store.GetActiveActivityIDs(numbers);
    for (const std::int32_t number : numbers) {
        try {
            const ScheduledActivity activity = store.GetActivity(number);
            const std::unique_ptr<WebReportsDataContext> context = globalState.CreateDataContext(reportingDatabase);
            WebReportsUser user = WebReportsUser::ForName(activity.GetUsername());
            SetUpScheduledUserContext(*context, user);
            if (!globalState.HasNoErrors() || !store.IsActivityDue(*context, refreshed, number)) continue;
            if (!CreatorMayRun(reportingDatabase, user)) {
                LogDebugLine("Scheduled activity " + std::to_string(number) + " switched off: its creator \"" +
                             activity.GetUsername() + "\" no longer exists or may not schedule activities.");
                store.SetActivitiesDisabled(true, {number});
                continue;
            }
            RunScheduledActivity(*context, user, activity);
        } catch (const NoSuchScheduledActivity&) {
            LogDebugLine("No such scheduled activity " + std::to_string(number));
        }
    }
}

void InstallScheduledActivityRuns() {
    SetActivityRelevanceEvaluator(EvaluateActivityCondition);
    SessionGlobalState::InstallScheduledActivityRunner(RunDueScheduledActivities);
}
