#pragma once
// A scheduled activity: a standing order of one user to produce a report (an
// action report, a saved report, an alert or the overview) on a schedule and
// deliver it by e-mail, into an archive folder or to a custom program. A
// small fixed part (times, interval, type, output flags, disabled flag) and an
// open map of options, each read through the accessors below.
//
// Times are whole seconds since 1970-01-01 00:00 UTC in signed 32-bit fields.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "Sharewell/Base/Exceptions.h"

// An activity number that the store does not hold.
class NoSuchScheduledActivity : public ExceptionPL {
public:
    NoSuchScheduledActivity() : ExceptionPL("Scheduled activity does not exist.") {}
};

class ScheduledActivity {
public:
    enum Type : std::int32_t { kAction = 0, kStoredReport = 1, kAlert = 2, kOverview = 3 };

    ScheduledActivity() = default;
    // ID -1, NextAttempt = start (0 when already expired), interval -1, no
    // output flags, no options or answers.
    ScheduledActivity(std::string creator, std::int32_t type, std::string typeParameters, std::int32_t startTime,
                      std::int32_t endTime, bool disabled);

    std::int32_t GetID() const { return id_; }
    void SetID(std::int32_t id) { id_ = id; }
    const std::string& GetUsername() const { return username_; }
    std::int32_t GetStartTime() const { return startTime_; }
    std::int32_t GetEndTime() const { return endTime_; }
    std::int32_t GetNextAttempt() const { return nextAttempt_; }
    void SetNextAttempt(std::int32_t seconds) { nextAttempt_ = seconds; }
    std::int32_t GetScheduleInterval() const { return scheduleInterval_; }
    // Stores the interval; a positive interval also writes "RunOnChange" = "0".
    void SetScheduleInterval(std::int32_t seconds);
    void SetInterval(std::int32_t seconds) { SetScheduleInterval(seconds); }
    std::int32_t GetType() const { return type_; }
    const std::string& GetTypeParameters() const { return typeParameters_; }
    bool IsDisabled() const { return disabled_; }
    void SetDisabled(bool disabled) { disabled_ = disabled; }

    bool HasEmailOutput() const { return email_; }
    bool HasArchiveOutput() const { return archive_; }
    bool HasCustomOutput() const { return custom_; }
    void SetOutputs(bool email, bool archive, bool custom) {
        email_ = email;
        archive_ = archive;
        custom_ = custom;
    }
    // The output flags as the Options column holds them: 1 e-mail, 2 archive, 4 custom.
    std::int32_t GetOutputBits() const { return (email_ ? 1 : 0) | (archive_ ? 2 : 0) | (custom_ ? 4 : 0); }
    void SetOutputBits(std::int32_t bits) { SetOutputs((bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0); }

    // EndTime > 0 and before the current second.
    bool IsExpired() const;
    bool HasEnded() const { return IsExpired(); }
    // NextAttempt = the later of StartTime and now.
    void ResetNextAttempt();

    // "" / false / 0 when absent. A boolean option is false only when absent
    // or exactly "0"; an integer option is the decimal prefix of its text.
    std::string GetOption(std::string_view key) const;
    bool GetBoolOption(std::string_view key) const;
    std::int32_t GetIntOption(std::string_view key) const;
    void SetOption(const std::string& key, std::string value) { options_[key] = std::move(value); }
    void SetBoolOption(const std::string& key, bool value) { SetOption(key, value ? "1" : "0"); }
    void SetIntOption(const std::string& key, std::int32_t value) { SetOption(key, std::to_string(value)); }
    void RemoveOption(const std::string& key) { options_.erase(key); }
    const std::map<std::string, std::string>& GetOptions() const { return options_; }

    bool IsRelevanceOn() const { return GetBoolOption("RelevanceOn"); }
    std::string GetRelevance() const { return GetOption("Relevance"); }
    bool IsRunOnChange() const { return GetBoolOption("RunOnChange"); }
    void SetRunOnChange(bool on) { SetBoolOption("RunOnChange", on); }
    // 0 for "true", absent or anything else; 1 "change"; 2 "changetrue".
    std::int32_t GetRunWhenRelevance() const;
    // 0, 1 or 2 store "true", "change" or "changetrue"; another mode removes the key.
    void SetRunWhenRelevance(std::int32_t mode);

    const std::set<std::string>& GetLastAnswers() const { return lastAnswers_; }
    void SetLastAnswers(std::set<std::string> answers) { lastAnswers_ = std::move(answers); }

    // "Action", "Stored Report", "Alert", "Overview"; "" for another type.
    const char* GetTypeName() const;
    // "Email", "Archive", "Custom" for the set flags, joined by " / ".
    std::string GetOptionsText() const;
    // The "RunOnChange" option is present and not exactly "0".
    static bool RunsOnChange(const ScheduledActivity& activity) { return activity.IsRunOnChange(); }

private:
    std::int32_t id_ = -1;
    std::string username_;
    std::int32_t startTime_ = 0;
    std::int32_t endTime_ = 0;
    std::int32_t nextAttempt_ = 0;
    std::int32_t scheduleInterval_ = -1;
    std::int32_t type_ = kAction;
    std::string typeParameters_;
    bool email_ = false;
    bool archive_ = false;
    bool custom_ = false;
    std::map<std::string, std::string> options_;
    std::set<std::string> lastAnswers_;
    bool disabled_ = false;
};
