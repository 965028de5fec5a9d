#include "WebReports/ActivityPages/ActivityFormInternal.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/RelativeLocation.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/ActivityPages/ActivityEmailSeams.h"
#include "WebReports/ActivityPages/ArchivePages.h"
#include "WebReports/Configuration/WebReportsConfiguration.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Html/HTMLWriter.h"
#include "WebReports/ReportFiles/ReportFileRoutines.h"
#include "WebReports/Request/URLParameters.h"
#include "WebReports/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Text/DateTimeTexts.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

constexpr std::int32_t kTwoYears = 63072001;  // 730 days, and one second

std::string Localized(const char* text) { return LocalizeText(text); }

// The one sentence of a failed check that holds markup: a link to the mail
// options.
const char* const kMailServerNotConfigured =
    "Email SMTP server not configured.  Set up <a href=\"/webreports?page=EmailOptions\">email options</a> before "
    "scheduling emails.";

std::int32_t RunWhenMode(const std::string& word) {
    if (word == "true") return 0;
    if (word == "change") return 1;
    if (word == "changetrue") return 2;
    return -1;
}

const char* RunWhenWord(std::int32_t mode) {
    static const char* const words[] = {"true", "change", "changetrue"};
    return words[std::clamp(mode, 0, 2)];
}

void AddField(URLParameters& parameters, const std::string& name, const std::string& value) {
    parameters.AddValue(name, value);
}

void AddLocalTime(URLParameters& parameters, std::int32_t seconds, const char* prefix) {
    ZonedTime time = ZonedTimeFromSeconds(seconds);
    time.ConvertToOffset(GetLocalUTCOffset());
    const std::string name(prefix);
    AddField(parameters, name + "Mon", std::to_string(time.month));
    AddField(parameters, name + "Day", std::to_string(time.day));
    AddField(parameters, name + "Year", std::to_string(time.year));
    AddField(parameters, name + "Hour", std::to_string(time.hour));
    AddField(parameters, name + "Min", std::to_string(time.minute));
}

// Sets every option whose value differs; whether any did.
bool SetOptionsIfDifferent(ScheduledActivity& activity,
                           std::initializer_list<std::pair<std::string, std::string>> options) {
    bool changed = false;
    for (const auto& [key, value] : options) changed = activity.SetOptionIfDifferent(key, value) || changed;
    return changed;
}

}  // namespace

bool ReadFormTime(URLParameters& parameters, std::string_view month, std::string_view day, std::string_view year,
                  std::string_view hour, std::string_view minute, std::int32_t& seconds) {
    ZonedTime time;
    time.month = parameters.TakeIntOrDefault(month, -1);
    time.day = parameters.TakeIntOrDefault(day, -1);
    time.year = parameters.TakeIntOrDefault(year, -1);
    time.hour = parameters.TakeIntOrDefault(hour, -1);
    time.minute = parameters.TakeIntOrDefault(minute, -1);
    time.second = 0;
    time.offset = GetLocalUTCOffset();
    seconds = 0;
    if (time.IsValid()) {
        const std::int64_t value = ZonedTimeToSeconds(time);
        // The record holds signed 32-bit seconds; a later time is not valid.
        if (value > 0 && value <= std::numeric_limits<std::int32_t>::max()) seconds = static_cast<std::int32_t>(value);
        return true;
    }
    return !(time.month == -1 && time.day == -1 && time.year == -1 && time.hour == -1 && time.minute == -1);
}

std::int32_t IntervalToSeconds(std::int32_t count, std::string_view unit) {
    std::int64_t factor = 0;
    if (unit == Localized("Days"))
        factor = 86400;
    else if (unit == Localized("Hours"))
        factor = 3600;
    else if (unit == Localized("Minutes"))
        factor = 60;
    const std::int64_t seconds = factor * count;
    // A count so large that the product leaves 32 bits would wrap round into
    // a small interval.
    if (seconds > std::numeric_limits<std::int32_t>::max() || seconds < std::numeric_limits<std::int32_t>::min())
        return 0;
    return static_cast<std::int32_t>(seconds);
}

void SecondsToInterval(std::int32_t seconds, std::int32_t& count, std::string& unit) {
    if (seconds == 0) return;
    const std::pair<std::int32_t, const char*> units[] = {{86400, "Days"}, {3600, "Hours"}, {60, "Minutes"}};
    for (const auto& [length, word] : units) {
        if (seconds % length == 0) {
            count = seconds / length;
            unit = Localized(word);
            return;
        }
    }
}

bool IsValidArchiveFolderName(std::string_view name) {
    if (name.empty()) return false;
    if (name.find_first_of("\\/:*?\"<>|") != std::string_view::npos) return false;
    if (name.find("..") != std::string_view::npos) return false;
    return name.front() != ' ' && name.front() != '\t';
}

bool ArchiveFolderExists(std::string_view name) {
    const FileLocation root = WebReportsConfiguration::Instance().GetArchivePath();
    if (root.IsEmpty()) return false;
    FileItem item;
    return item.Find(ResolveRelativeLocation(root, std::string(name).c_str())) && item.IsDirectory();
}

std::string CheckArchiveSettings(bool archive, const std::string& folder, std::int32_t number, bool limit,
                                 const std::string& kind, std::int32_t timeCount, std::int32_t space,
                                 std::int32_t count) {
    if (!archive) return std::string();
    if (folder.size() >= 128) return "Folder name must be less than 128 characters.";
    if (number == -1 && ArchiveFolderExists(folder)) return Localized("Folder already exists.");
    if (limit) {
        if (kind == "time" && timeCount <= 0) return Localized("Limiting time must be larger than 0");
        if (kind == "space" && space <= 0) return Localized("Limiting space must be larger than 0");
        if (kind == "count" && count <= 0) return Localized("Limiting entries must be larger than 0");
    }
    return std::string();
}

std::string CheckArchiveFolderIsOwn(ScheduledActivityStore& store, const std::string& folder, std::int32_t number) {
    const FileLocation root = WebReportsConfiguration::Instance().GetArchivePath();
    if (root.IsEmpty() || folder.empty()) return std::string();
    const FileLocation wanted = ResolveRelativeLocation(root, folder.c_str());
    bool ownBefore = false;
    for (const ScheduledActivity& other : store.EnumerateActivities("", false)) {
        if (other.GetArchiveFolder().empty() ||
            !(ResolveRelativeLocation(root, other.GetArchiveFolder().c_str()) == wanted))
            continue;
        if (other.GetID() == number)
            ownBefore = true;
        else if (other.HasArchiveOutput())
            return Localized("Folder already exists.");
    }
    if (!ownBefore && ArchiveFolderExists(folder)) return Localized("Folder already exists.");
    return std::string();
}

std::string CheckActivityMailHeaders(const std::string& sender, const std::string& subject) {
    // The mail code refuses such a header when the activity runs; refused
    // here, it never reaches a run.
    const auto breaks = [](const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; };
    if (breaks(sender) || breaks(subject)) return LocalizeText("E-mail headers cannot hold line breaks.");
    return std::string();
}

std::string CheckActivityActions(bool email, bool archive, bool custom, const std::string& folder,
                                 std::string& emailText, std::vector<std::string>& addresses) {
    if (!email && !archive && !custom) return Localized("Select at least one option to run.");
    std::string message;
    if (archive) {
        if (folder.empty())
            message = Localized("Folder name cannot be blank.");
        else if (!IsValidArchiveFolderName(folder))
            message = Localized("Folder name is invalid.");
    }
    if (email) {
        if (!HasEmailAddressListParser()) return kMailServerNotConfigured;
        if (ParseActivityEmailAddresses(emailText, addresses)) {
            if (WebReportsConfiguration::Instance().GetSettings().emailServer.empty())
                message = kMailServerNotConfigured;
        } else {
            message =
                addresses.empty() ? Localized("No valid email addresses.") : Localized("Email addresses invalid.");
        }
    }
    return message;
}

std::string CheckActivitySchedule(const std::string& runEvery, std::int32_t interval, std::int32_t start, bool endGiven,
                                  std::int32_t end) {
    if (start == 0) return Localized("The start time is not valid.");
    if (endGiven && end == 0) return Localized("The end time is not valid.");
    if (runEvery == "Interval" && (interval < 1 || interval > kTwoYears))
        return Localized("Time period to run must be greater than 0 and less than two years.");
    if (end != 0 && start > end) return Localized("The start time must be prior to the expiration time.");
    return std::string();
}

std::string CheckCustomExecutable(const std::string& name) {
    if (name.empty()) return Localized("No executable selected for customized action.");
    const FileLocation folder = WebReportsConfiguration::Instance().GetExePath();
    if (!folder.IsEmpty()) {
        const std::vector<std::string> programs = ListFolderNames(false, folder);
        if (std::find(programs.begin(), programs.end(), name) != programs.end()) {
            const FileLocation path = FileLocation::FileLocationJoin(folder, name.c_str());
            FileItem item;
            // A link that leads out of the folder is no program of the folder.
            if (item.Find(path) && LiesInsideFolder(folder, path)) return std::string();
            return Localized("Could not find executable for customized action.");
        }
    }
    return Localized("The given custom executable could not be found.");
}

bool SaveActivityFromForm(WebReportsDataContext& context, const WebReportsUser& user, URLParameters& parameters,
                          std::int32_t number, std::string& error) {
    std::int32_t start = 0;
    std::int32_t end = 0;
    ReadFormTime(parameters, "ScheduleStartMon", "ScheduleStartDay", "ScheduleStartYear", "ScheduleStartHour",
                 "ScheduleStartMin", start);
    const bool endGiven = ReadFormTime(parameters, "ScheduleEndMon", "ScheduleEndDay", "ScheduleEndYear",
                                       "ScheduleEndHour", "ScheduleEndMin", end);
    const std::string runEvery = parameters.TakeValueOrEmpty("runEvery");
    const std::string intervalUnit = parameters.TakeValueOrEmpty("ScheduleIntervalUnit");
    const std::string limitTimeUnit = parameters.TakeValueOrEmpty("LimitArchiveTimeUnit");
    const std::string type = parameters.TakeValueOrEmpty("ScheduleType");
    const std::string typeParameters = parameters.TakeValueOrEmpty("ScheduleParam");
    const std::string format = parameters.TakeValueOrEmpty("ArchiveFormat");
    const std::string relevanceText = parameters.TakeValueOrEmpty("relevanceText");
    const std::string runWhenAnswer = parameters.TakeValueOrEmpty("runWhenAnswer");
    std::string emailText = parameters.TakeValueOrEmpty("EmailText");
    const std::string emailFrom = parameters.TakeValueOrEmpty("EmailFrom");
    const std::string emailSubject = parameters.TakeValueOrEmpty("EmailSubject");
    const std::string emailDoc = parameters.TakeValueOrEmpty("EmailDoc");
    const std::string folder = parameters.TakeValueOrEmpty("ArchiveFolder");
    const std::string limitKind = parameters.TakeValueOrEmpty("limitArchiveType");
    const std::string customExe = parameters.TakeValueOrEmpty("CustomizedExe");
    const std::string customArgs = parameters.TakeValueOrEmpty("CustomizedArgs");
    const std::string pdfHeader = parameters.TakeValueOrEmpty("PDFHeader");
    const std::string pdfFooter = parameters.TakeValueOrEmpty("PDFFooter");
    const bool relevanceOn = parameters.TakeBoolOrDefault("relevanceOn", false);
    const bool onlyOnChange = parameters.TakeBoolOrDefault("onlyOnChange", false);
    const bool includeTrigger = parameters.TakeBoolOrDefault("includeTrigger", false);
    const bool email = parameters.TakeBoolOrDefault("ScheduleEmail", false);
    const bool includeReport = parameters.TakeBoolOrDefault("includeReportText", false);
    const bool includeCurrent = parameters.TakeBoolOrDefault("includeCurrentLink", false);
    const bool includeArchive = parameters.TakeBoolOrDefault("includeArchiveLink", false);
    const bool archive = parameters.TakeBoolOrDefault("ScheduleArchive", false);
    const bool limit = parameters.TakeBoolOrDefault("limitArchive", false);
    const bool custom = parameters.TakeBoolOrDefault("CustomizedAction", false);
    const bool disabled = parameters.TakeBoolOrDefault("ActivityIsDisabled", false);
    const std::int32_t intervalCount = parameters.TakeIntOrDefault("ScheduleInterval", 0);
    const std::int32_t limitTime = parameters.TakeIntOrDefault("LimitArchiveTime", -1);
    const std::int32_t limitSpace = parameters.TakeIntOrDefault("LimitArchiveSpace", -1);
    const std::int32_t limitCount = parameters.TakeIntOrDefault("LimitArchiveCount", -1);
    const std::int32_t interval = runEvery == "Interval" ? IntervalToSeconds(intervalCount, intervalUnit) : 0;

    ScheduledActivityStore& store = context.GetReportingDatabase().GetScheduledActivityStore();
    if (number != -1 && store.HasActivity(number) && !MayHandleActivity(user, store.GetActivity(number))) {
        error = LocalizeText("You may change only your own scheduled activities.");
        return false;
    }
    std::vector<std::string> addresses;
    error = CheckArchiveSettings(archive, folder, number, limit, limitKind, limitTime, limitSpace, limitCount);
    if (error.empty() && archive) error = CheckArchiveFolderIsOwn(store, folder, number);
    if (error.empty()) error = CheckActivityActions(email, archive, custom, folder, emailText, addresses);
    if (error.empty() && email) error = CheckActivityMailHeaders(emailFrom, emailSubject);
    if (error.empty()) error = CheckActivitySchedule(runEvery, interval, start, endGiven, end);
    if (error.empty() && custom) error = CheckCustomExecutable(customExe);
    if (error.empty() && typeParameters.empty() && type != "Alert" && type != "Overview")
        error = LocalizeText("No parameter selected for scheduled report.");
    if (!error.empty()) return false;

    std::int32_t typeNumber = -1;
    const char* const names[] = {"Action", "Stored Report", "Alert", "Overview"};
    for (std::int32_t n = 0; n < 4; ++n) {
        if (type == names[n]) typeNumber = n;
    }
    if (typeNumber == -1) return true;

    ScheduledActivity activity(user.GetName(), typeNumber, typeParameters, start, end, disabled);
    activity.SetFormat(format);
    if (format == "PDF") {
        activity.SetOption("PDFHeader", pdfHeader);
        activity.SetOption("PDFFooter", pdfFooter);
    }
    if (relevanceOn) {
        activity.SetRelevanceOn(true);
        activity.SetRelevance(relevanceText);
        const std::int32_t mode = RunWhenMode(runWhenAnswer);
        if (mode >= 0) activity.SetRunWhenRelevance(mode);
    }
    if (runEvery == "Refresh") {
        activity.SetRunOnChange(true);
        activity.SetNextAttempt(0);
    } else if (runEvery == "Interval") {
        activity.SetScheduleInterval(interval);
    }
    activity.SetIncludeTrigger(includeTrigger);
    if (email) {
        activity.SetEmailOptions((includeReport ? 1 : 0) + (includeCurrent ? 2 : 0) + (includeArchive ? 4 : 0));
        activity.SetEmailFrom(emailFrom);
        activity.SetEmailAddress(emailText);
        activity.SetEmailSubject(emailSubject);
        activity.SetEmailDoc(emailDoc);
    }
    if (archive) {
        activity.SetArchiveOutput(true);
        activity.SetArchiveFolder(folder);
        if (limit) {
            activity.SetLimitArchiveOn(true);
            activity.SetLimitArchiveType(limitKind);
            if (limitKind == "time") activity.SetLimitArchiveTime(IntervalToSeconds(limitTime, limitTimeUnit));
            if (limitKind == "space") activity.SetLimitArchiveSpace(limitSpace);
            if (limitKind == "count") activity.SetLimitArchiveCount(limitCount);
        }
    }
    if (custom) {
        activity.SetCustomOutput(true);
        activity.SetCustomExe(customExe);
        activity.SetCustomArgs(customArgs);
    }
    activity.SetActOnChange(onlyOnChange);
    if (number == -1) {
        store.AddActivity(activity);
    } else {
        activity.SetID(number);
        if (activity.GetScheduleInterval() > 0) activity.ResetNextAttempt();
        store.UpdateActivity(activity);
    }
    return true;
}

void FillFormFromActivity(const ScheduledActivity& activity, URLParameters& parameters) {
    AddLocalTime(parameters, activity.GetStartTime(), "ScheduleStart");
    if (activity.GetEndTime() > 0) AddLocalTime(parameters, activity.GetEndTime(), "ScheduleEnd");
    if (activity.GetScheduleInterval() < 1) {
        AddField(parameters, "runEvery", activity.IsRunOnChange() ? "Refresh" : "Once");
    } else {
        AddField(parameters, "runEvery", "Interval");
        std::int32_t count = 0;
        std::string unit;
        SecondsToInterval(activity.GetScheduleInterval(), count, unit);
        AddField(parameters, "ScheduleIntervalUnit", unit);
        AddField(parameters, "ScheduleInterval", std::to_string(count));
    }
    if (activity.IsRelevanceOn()) {
        AddField(parameters, "relevanceOn", "1");
        AddField(parameters, "relevanceText", activity.GetRelevance());
        AddField(parameters, "runWhenAnswer", RunWhenWord(activity.GetRunWhenRelevance()));
    }
    AddField(parameters, "onlyOnChange", activity.GetActOnChange() ? "1" : "0");
    AddField(parameters, "includeTrigger", activity.GetIncludeTrigger() ? "1" : "0");
    AddField(parameters, "ScheduleType", activity.GetTypeName());
    AddField(parameters, "ScheduleParam", activity.GetTypeParameters());
    AddField(parameters, "ArchiveFormat", activity.GetFormat());
    AddField(parameters, "ScheduleEmail", activity.HasEmailOutput() ? "1" : "0");
    if (activity.HasEmailOutput()) {
        const std::int32_t options = activity.GetEmailOptions();
        AddField(parameters, "EmailText", activity.GetEmailAddress());
        AddField(parameters, "EmailFrom", activity.GetEmailFrom());
        AddField(parameters, "EmailSubject", activity.GetEmailSubject());
        AddField(parameters, "EmailDoc", activity.GetEmailDoc());
        AddField(parameters, "includeReportText", (options & 1) != 0 ? "1" : "0");
        if ((options & 2) != 0) AddField(parameters, "includeCurrentLink", "1");
        if ((options & 4) != 0) AddField(parameters, "includeArchiveLink", "1");
    }
    AddField(parameters, "ScheduleArchive", activity.HasArchiveOutput() ? "1" : "0");
    if (activity.HasArchiveOutput()) {
        AddField(parameters, "ArchiveFolder", activity.GetArchiveFolder());
        if (activity.GetLimitArchiveOn()) {
            const std::string kind = activity.GetLimitArchiveType();
            AddField(parameters, "limitArchive", "1");
            AddField(parameters, "limitArchiveType", kind);
            if (kind == "time") {
                std::int32_t count = 0;
                std::string unit;
                SecondsToInterval(activity.GetLimitArchiveTime(), count, unit);
                AddField(parameters, "LimitArchiveTime", std::to_string(count));
                AddField(parameters, "LimitArchiveTimeUnit", unit);
            }
            if (kind == "space")
                AddField(parameters, "LimitArchiveSpace", std::to_string(activity.GetLimitArchiveSpace()));
            if (kind == "count")
                AddField(parameters, "LimitArchiveCount", std::to_string(activity.GetLimitArchiveCount()));
        }
    }
    AddField(parameters, "CustomizedAction", activity.HasCustomOutput() ? "1" : "0");
    if (activity.HasCustomOutput()) {
        AddField(parameters, "CustomizedExe1", activity.GetCustomExe());
        AddField(parameters, "CustomizedArgs", activity.GetCustomArgs());
    }
    if (activity.IsDisabled()) AddField(parameters, "ActivityIsDisabled", "1");
    AddField(parameters, "PDFHeader", activity.GetPDFHeader());
    AddField(parameters, "PDFFooter", activity.GetPDFFooter());
}

bool ApplyActivityEdits(WebReportsDataContext& context, const WebReportsUser& user, URLParameters& parameters,
                        const std::vector<std::int32_t>& numbers, std::string& error) {
    const bool editStart = parameters.TakeBoolOrDefault("editStartTime", false);
    const bool editEnd = parameters.TakeBoolOrDefault("editEndTime", false);
    const bool editRunEvery = parameters.TakeBoolOrDefault("editRunEvery", false);
    const bool editRelevance = parameters.TakeBoolOrDefault("editRelevance", false);
    const bool editOnChange = parameters.TakeBoolOrDefault("editOnChange", false);
    const bool editIncludeTrigger = parameters.TakeBoolOrDefault("editIncludeTrigger", false);
    const bool editFormat = parameters.TakeBoolOrDefault("editFormat", false);
    const bool editEmail = parameters.TakeBoolOrDefault("editEmail", false);
    const bool editCustom = parameters.TakeBoolOrDefault("editCustomizedAction", false);
    std::int32_t start = 0;
    std::int32_t end = 0;
    ReadFormTime(parameters, "ScheduleStartMon", "ScheduleStartDay", "ScheduleStartYear", "ScheduleStartHour",
                 "ScheduleStartMin", start);
    const bool endGiven = ReadFormTime(parameters, "ScheduleEndMon", "ScheduleEndDay", "ScheduleEndYear",
                                       "ScheduleEndHour", "ScheduleEndMin", end);
    const std::string runEvery = parameters.TakeValueOrEmpty("runEvery");
    const bool relevanceOn = parameters.TakeBoolOrDefault("relevanceOn", false);
    const std::string relevanceText = parameters.TakeValueOrEmpty("relevanceText");
    const std::string runWhenAnswer = parameters.TakeValueOrEmpty("runWhenAnswer");
    const bool onlyOnChange = parameters.TakeBoolOrDefault("onlyOnChange", false);
    const bool includeTrigger = parameters.TakeBoolOrDefault("includeTrigger", false);
    const std::string format = parameters.TakeValueOrEmpty("ArchiveFormat");
    const bool email = parameters.TakeBoolOrDefault("ScheduleEmail", false);
    const std::string emailText = parameters.TakeValueOrEmpty("EmailText");
    const std::string emailFrom = parameters.TakeValueOrEmpty("EmailFrom");
    const bool custom = parameters.TakeBoolOrDefault("CustomizedAction", false);
    const std::string customExe = parameters.TakeValueOrEmpty("CustomizedExe");
    const std::string customArgs = parameters.TakeValueOrEmpty("CustomizedArgs");
    const std::int32_t intervalCount = parameters.TakeIntOrDefault("ScheduleInterval", 0);
    const std::string intervalUnit = parameters.TakeValueOrEmpty("ScheduleIntervalUnit");
    const std::int32_t interval = runEvery == "Interval" ? IntervalToSeconds(intervalCount, intervalUnit) : 0;

    error.clear();
    if (editStart && start == 0)
        error = Localized("The start time is not valid.");
    else if (endGiven && end == 0 && editEnd)
        error = Localized("The end time is not valid.");
    else if (editRunEvery && runEvery == "Interval" && (interval < 1 || interval > kTwoYears))
        error = Localized("Time period to run must be greater than 0 and less than two years.");
    else if (editStart && editEnd && end != 0 && start > end)
        error = Localized("The start time must be prior to the expiration time.");
    else if (editCustom && custom)
        error = CheckCustomExecutable(customExe);
    else if (editEmail && email)
        error = CheckActivityMailHeaders(emailFrom, "");
    std::string checkedEmailText = emailText;
    if (error.empty() && editEmail && email) {
        std::vector<std::string> addresses;
        error = CheckActivityActions(true, false, false, "", checkedEmailText, addresses);
    }
    ScheduledActivityStore& store = context.GetReportingDatabase().GetScheduledActivityStore();
    if (error.empty()) {
        for (const std::int32_t number : numbers) {
            if (store.HasActivity(number) && !MayHandleActivity(user, store.GetActivity(number))) {
                error = LocalizeText("You may change only your own scheduled activities.");
                break;
            }
        }
    }
    if (!error.empty()) return false;

    for (const std::int32_t number : numbers) {
        ScheduledActivity activity = store.GetActivity(number);
        bool changed = false;
        if (editStart && start != activity.GetStartTime()) {
            activity.SetStartTime(start);
            activity.ResetNextAttempt();
            changed = true;
        }
        if (editEnd && end != activity.GetEndTime()) {
            activity.SetEndTime(end);
            changed = true;
        }
        if (editRunEvery) {
            if (runEvery == "Interval" && interval != activity.GetScheduleInterval()) {
                activity.SetScheduleInterval(interval);
                activity.ResetNextAttempt();
                activity.SetRunOnChange(false);
                changed = true;
            } else if (runEvery == "Refresh" && !activity.IsRunOnChange()) {
                activity.SetScheduleInterval(0);
                activity.SetNextAttempt(0);
                activity.SetRunOnChange(true);
                changed = true;
            } else if (runEvery == "Once" && (activity.GetScheduleInterval() > 0 || activity.IsRunOnChange())) {
                activity.SetScheduleInterval(0);
                activity.SetNextAttempt(activity.GetStartTime());
                activity.SetRunOnChange(false);
                changed = true;
            }
        }
        // The condition's texts follow only a change of whether it is on.
        if (editRelevance && SetOptionsIfDifferent(activity, {{"RelevanceOn", relevanceOn ? "1" : "0"}})) {
            changed = true;
            if (relevanceOn)
                SetOptionsIfDifferent(activity, {{"Relevance", relevanceText}, {"RunWhenRelevance", runWhenAnswer}});
            else
                SetOptionsIfDifferent(activity, {{"Relevance", ""}});
        }
        if (editOnChange && SetOptionsIfDifferent(activity, {{"ActOnChange", onlyOnChange ? "1" : "0"}}))
            changed = true;
        if (editIncludeTrigger && SetOptionsIfDifferent(activity, {{"IncludeTrigger", includeTrigger ? "1" : "0"}}))
            changed = true;
        if (editFormat && SetOptionsIfDifferent(activity, {{"Format", format}})) changed = true;
        if (editEmail) {
            if (email != activity.HasEmailOutput()) {
                activity.SetEmailOutput(email);
                changed = true;
            }
            if (email &&
                SetOptionsIfDifferent(activity, {{"EmailAddress", checkedEmailText}, {"EmailFrom", emailFrom}}))
                changed = true;
        }
        if (editCustom) {
            if (custom != activity.HasCustomOutput()) {
                activity.SetCustomOutput(custom);
                changed = true;
            }
            if (custom && SetOptionsIfDifferent(activity, {{"CustomExe", customExe}, {"CustomArgs", customArgs}}))
                changed = true;
        }
        if (changed) store.UpdateActivity(activity);
    }
    return true;
}

Html ActivityErrorHtml(const HTMLWriter& writer, const std::string& error) {
    return error == kMailServerNotConfigured ? LocalizeHtml(kMailServerNotConfigured) : writer.Escaped(error);
}
