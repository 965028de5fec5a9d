#include "WebReports/Pages/ActivityRuns/ActivitySchedulerInternal.h"

#include <atomic>
#include <memory>
#include <set>

#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Context/WebReportsGlobalState.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/Sessions/SessionGlobalState.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActivityRuns/ActivityReports.h"
#include "WebReports/Pages/ActivityRuns/ActivityRun.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Inspection/SessionEvaluation.h"
#include "WebReports/Web/Router/Dispatch.h"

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

// An activity's last failure, kept with the activity ("LastRunFailure",
// shown on its page) instead of in the error list, which would hold back
// every activity of the server; a run that succeeds clears it.
constexpr const char* kLastRunFailure = "LastRunFailure";

void NoteActivityOutcome(ScheduledActivityStore& store, std::int32_t number, const std::string& failure) {
    try {
        if (!store.HasActivity(number)) return;
        ScheduledActivity activity = store.GetActivity(number);
        if (failure.empty() && activity.GetOption(kLastRunFailure).empty()) return;
        if (failure.empty())
            activity.RemoveOption(kLastRunFailure);
        else
            activity.SetOption(kLastRunFailure, FormatLongLocalDateTime(CurrentTimeInSeconds()) + ": " + failure);
        store.UpdateActivity(activity);
    } catch (...) {
        LogDebugLine("The outcome of scheduled activity " + std::to_string(number) + " could not be kept.");
    }
}

std::atomic<bool> serverStopping{false};

// A run the server's stop cut short: not the report's failure. Its timed
// attempt goes back, so the first cycle after the next start runs it (an
// activity that runs on a refresh runs at the first refresh then).
void NoteRunCutByStop(ScheduledActivityStore& store, std::int32_t number, std::int32_t usedAttempt) {
    try {
        const std::int32_t next = store.GetActivity(number).GetNextAttempt();
        const bool given = usedAttempt > 0 && store.GiveBackAttempt(number, usedAttempt, next);
        LogDebugLine("Scheduled activity " + std::to_string(number) + " was cut by the server's stop" +
                     (given ? "; it runs again after the next start." : "."));
    } catch (...) {
        LogDebugLine("Scheduled activity " + std::to_string(number) +
                     " was cut by the server's stop; its attempt could not be put back.");
    }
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
        // Once the server stops, no run starts: its pages would not be served.
        if (serverStopping.load()) return;
        // The timed attempt a run uses up, which a run cut by a stop gives back.
        std::int32_t usedAttempt = 0;
        try {
            const ScheduledActivity activity = store.GetActivity(number);
            usedAttempt = activity.GetNextAttempt();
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
            if (!activity.GetOption(kLastRunFailure).empty()) NoteActivityOutcome(store, number, std::string());
        } catch (const NoSuchScheduledActivity&) {
            LogDebugLine("No such scheduled activity " + std::to_string(number));
        } catch (const ActivityReportNotOpen& refusal) {
            // Kept as said: the activity runs again once its report is open
            // to its creator.
            LogDebugLine("Scheduled activity " + std::to_string(number) + " did not run: " + refusal.GetMessage());
            NoteActivityOutcome(store, number, refusal.GetMessage());
        } catch (...) {
            if (serverStopping.load()) {
                NoteRunCutByStop(store, number, usedAttempt);
                return;
            }
            // One activity's failure ends its own run; the others run on.
            const std::string text = ExceptionToBackgroundText(std::current_exception());
            LogDebugLine("Scheduled activity " + std::to_string(number) + " failed: " + text);
            NoteActivityOutcome(store, number, text);
        }
    }
}

void NoteServerStopping(bool stopping) { serverStopping.store(stopping); }

void InstallScheduledActivityRuns() {
    SetActivityRelevanceEvaluator(EvaluateActivityCondition);
    SessionGlobalState::InstallScheduledActivityRunner(RunDueScheduledActivities);
}
