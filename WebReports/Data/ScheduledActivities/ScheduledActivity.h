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
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

// An activity number that the store does not hold.
class NoSuchScheduledActivity : public ExceptionPL {
public:
    NoSuchScheduledActivity() : ExceptionPL("Scheduled activity does not exist.") {}
};

class ScheduledActivity;

// "Email", "Archive" and "Custom" for the set output flags, joined by " / ".
std::string FormatActivityActions(const ScheduledActivity& activity);
// The activity numbers of a list text: each piece followed by "-" read by its
// decimal prefix; text after the last "-" is ignored ("3-17-" gives 3 and 17,
// "3-17" gives 3, "12" nothing).
std::vector<std::int32_t> ParseActivityIDList(std::string_view text);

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
    void SetStartTime(std::int32_t seconds) { startTime_ = seconds; }
    std::int32_t GetEndTime() const { return endTime_; }
    void SetEndTime(std::int32_t seconds) { endTime_ = seconds; }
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
    void SetEmailOutput(bool on) { email_ = on; }
    void SetArchiveOutput(bool on) { archive_ = on; }
    void SetCustomOutput(bool on) { custom_ = on; }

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
    // Stores the text only when the option's present text ("" when absent)
    // differs; whether it stored.
    bool SetOptionIfDifferent(const std::string& key, const std::string& value);
    const std::map<std::string, std::string>& GetOptions() const { return options_; }

    // ---- The options by name ----
    // "HTML", "CSV" or "PDF" (exact bytes); any other text renders as HTML.
    std::string GetFormat() const { return GetOption("Format"); }
    void SetFormat(const std::string& format) { SetOption("Format", format); }
    bool GetIncludeTrigger() const { return GetBoolOption("IncludeTrigger"); }
    void SetIncludeTrigger(bool on) { SetBoolOption("IncludeTrigger", on); }
    // 1 the report itself, 2 a link to the current report, 4 a link to the archived one.
    std::int32_t GetEmailOptions() const { return GetIntOption("EmailOptions"); }
    void SetEmailOptions(std::int32_t bits) { SetIntOption("EmailOptions", bits); }
    std::string GetEmailAddress() const { return GetOption("EmailAddress"); }
    // Also turns the e-mail output on.
    void SetEmailAddress(const std::string& addresses) {
        email_ = true;
        SetOption("EmailAddress", addresses);
    }
    std::string GetEmailFrom() const { return GetOption("EmailFrom"); }
    void SetEmailFrom(const std::string& text) { SetOption("EmailFrom", text); }
    std::string GetEmailSubject() const { return GetOption("EmailSubject"); }
    void SetEmailSubject(const std::string& text) { SetOption("EmailSubject", text); }
    std::string GetEmailDoc() const { return GetOption("EmailDoc"); }
    void SetEmailDoc(const std::string& text) { SetOption("EmailDoc", text); }
    std::string GetArchiveFolder() const { return GetOption("ArchiveFolder"); }
    void SetArchiveFolder(const std::string& name) { SetOption("ArchiveFolder", name); }
    bool GetLimitArchiveOn() const { return GetBoolOption("LimitArchiveOn"); }
    void SetLimitArchiveOn(bool on) { SetBoolOption("LimitArchiveOn", on); }
    // "time", "space" or "count".
    std::string GetLimitArchiveType() const { return GetOption("LimitArchiveType"); }
    void SetLimitArchiveType(const std::string& kind) { SetOption("LimitArchiveType", kind); }
    std::int32_t GetLimitArchiveTime() const { return GetIntOption("LimitArchiveTime"); }  // seconds
    void SetLimitArchiveTime(std::int32_t seconds) { SetIntOption("LimitArchiveTime", seconds); }
    std::int32_t GetLimitArchiveSpace() const { return GetIntOption("LimitArchiveSpace"); }  // megabytes
    void SetLimitArchiveSpace(std::int32_t megabytes) { SetIntOption("LimitArchiveSpace", megabytes); }
    std::int32_t GetLimitArchiveCount() const { return GetIntOption("LimitArchiveCount"); }
    void SetLimitArchiveCount(std::int32_t count) { SetIntOption("LimitArchiveCount", count); }
    std::string GetCustomExe() const { return GetOption("CustomExe"); }
    void SetCustomExe(const std::string& name) { SetOption("CustomExe", name); }
    std::string GetCustomArgs() const { return GetOption("CustomArgs"); }
    void SetCustomArgs(const std::string& text) { SetOption("CustomArgs", text); }
    bool GetActOnChange() const { return GetBoolOption("ActOnChange"); }
    void SetActOnChange(bool on) { SetBoolOption("ActOnChange", on); }
    bool IsRelevanceOn() const { return GetBoolOption("RelevanceOn"); }
    void SetRelevanceOn(bool on) { SetBoolOption("RelevanceOn", on); }
    std::string GetRelevance() const { return GetOption("Relevance"); }
    void SetRelevance(const std::string& expression) { SetOption("Relevance", expression); }
    bool IsRunOnChange() const { return GetBoolOption("RunOnChange"); }
    void SetRunOnChange(bool on) { SetBoolOption("RunOnChange", on); }
    std::string GetPDFHeader() const { return GetOption("PDFHeader"); }
    std::string GetPDFFooter() const { return GetOption("PDFFooter"); }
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

    // The configured archive root (ArchivePath) joined with the
    // "ArchiveFolder" option, whose "." segments are dropped and whose ".."
    // segments cancel the segment before them, so that the text never climbs
    // above the root. The root given, or the configuration's.
    FileLocation GetArchiveFolderLocation(const FileLocation& archiveRoot) const;
    FileLocation GetArchiveFolderLocation() const;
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
