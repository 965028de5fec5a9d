#pragma once
// The scheduled activities of the reporting database, held in memory: read
// once from the tables (when the database is connected) and kept in step with
// them by writing every change through. The activity pages, the deletion of
// users and stored reports and the scheduling thread use it.
//
// Activity numbers come from the database's counter and are never given
// twice, also after an activity is deleted. Every change that writes several
// rows runs in one transaction.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Time/Instant.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"

class WebReportsDataContext;
class WebReportsODBCDatabase;

// Evaluates an activity's relevance condition against a data context: true
// with the answer texts, false when evaluation is off or fails. The session
// code installs it; until then every condition fails.
using ActivityRelevanceEvaluator = bool (*)(WebReportsDataContext& context, const std::string& expression,
                                            std::vector<std::string>& answers);
void SetActivityRelevanceEvaluator(ActivityRelevanceEvaluator evaluator);

class ScheduledActivityStore {
public:
    explicit ScheduledActivityStore(WebReportsODBCDatabase& database) : database_(database) {}

    // The earliest timed attempt among enabled activities (0 seconds: none).
    Instant GetNextDueTime();
    // Ended activities lose their next attempt.
    void ClearEndedActivities();
    void GetActiveActivityIDs(std::set<std::int32_t>& ids);
    // The activities, ascending; only the user's when onlyUser is set.
    std::vector<ScheduledActivity> EnumerateActivities(std::string_view userName, bool onlyUser);
    bool HasActivity(std::int32_t number);
    // NoSuchScheduledActivity when absent.
    ScheduledActivity GetActivity(std::int32_t number);
    // Whether the activity is to run now: a timed attempt that has come (used
    // up, and the next one saved), or after a refresh for "RunOnChange"; then
    // the relevance condition when it has one.
    bool IsActivityDue(WebReportsDataContext& context, bool refreshHappened, std::int32_t number);
    // Puts back a timed attempt that a run used up but could not carry out
    // (the server stopped under it), so the next start runs it: the row moves
    // from `nextAttempt` back to `usedAttempt` only while it still holds
    // `nextAttempt`. True when it was put back.
    bool GiveBackAttempt(std::int32_t number, std::int32_t usedAttempt, std::int32_t nextAttempt);
    // Numbers the activity (its ID is set) and stores it.
    void AddActivity(ScheduledActivity& activity);
    // ExceptionPL "No scheduled activity exists to update." when absent.
    void UpdateActivity(const ScheduledActivity& activity);
    void DeleteActivities(const std::vector<std::int32_t>& numbers);
    void SetActivitiesDisabled(bool disabled, const std::vector<std::int32_t>& numbers);
    void DisableActivitiesOfStoredReport(std::string_view reportIdentifier);

    // The answer text of a set of answers, and back.
    static std::string FormatAnswers(const std::set<std::string>& answers);
    static std::set<std::string> ParseAnswers(std::string_view text);

private:
    void LoadOnDemand();
    ScheduledActivity& FindActivity(std::int32_t number);
    bool AdvanceIfDue(ScheduledActivity& activity);
    bool CheckRelevanceTrigger(WebReportsDataContext& context, ScheduledActivity& activity);
    static std::int32_t ComputeNextAttempt(const ScheduledActivity& activity, std::int64_t now);

    // The statements.
    void Load();
    void Insert(const ScheduledActivity& activity);
    void DeleteRows(const std::vector<std::int32_t>& numbers);
    void SaveNextAttempt(std::int32_t number, std::int32_t nextAttempt);
    // Moves the stored attempt from `attempt` to `nextAttempt`; false when
    // the row no longer holds `attempt` (or is gone).
    bool TakeAttempt(std::int32_t number, std::int32_t attempt, std::int32_t nextAttempt);
    std::int32_t ReadNextAttempt(std::int32_t number);
    void SaveDisabled(bool disabled, const std::vector<std::int32_t>& numbers);
    void SaveRelevanceAnswers(std::int32_t number, const std::set<std::string>& answers);

    WebReportsODBCDatabase& database_;
    std::recursive_mutex lock_;
    std::map<std::int32_t, ScheduledActivity> activities_;
    bool changed_ = false;
    Instant nextDue_;
    bool loaded_ = false;
};
