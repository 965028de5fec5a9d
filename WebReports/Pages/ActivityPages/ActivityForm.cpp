/*
 * Moves scheduled activities between the posted editor form and the store, in both directions.
 * Saving reads the parameters into a plain struct, runs checks that return a sentence to show or
 * an empty string, and builds a new ScheduledActivity when they pass. The edit-several path has
 * its own struct; it changes a copy of each stored activity part by part and writes back those
 * that differ. FillFormFromActivity goes the other way and turns a stored activity into form
 * parameters. Times are local calendar fields in the form and signed 32-bit seconds in the record,
 * where 0 stands for no valid time.
 */
#include "WebReports/Pages/ActivityPages/ActivityFormInternal.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/RelativeLocation.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/ActionLookup/ActionIdentifiers.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActivityPages/ActivityEmailSeams.h"
#include "WebReports/Pages/ActivityPages/ActivityTakeover.h"
#include "WebReports/Pages/ActivityPages/ArchivePages.h"
#include "WebReports/Pages/ActivityRuns/ActivityReports.h"
#include "WebReports/Web/Html/HTMLWriter.h"
#include "WebReports/Web/ReportFiles/ReportFileRoutines.h"

namespace {

constexpr std::int32_t kTwoYears = 63072001;  // 730 days, and one second

std::string Localized(const char* text) { return LocalizeText(text); }

// The one sentence of a failed check that holds markup: a link to the mail
// options.
const char* const kMailServerNotConfigured =
    "Email SMTP server not configured.  Set up <a href=\"/webreports?page=EmailOptions\">email options</a> before "
    "scheduling emails.";

// An unknown or missing word gives -1, on which MakeActivityFromForm leaves the activity's own
// setting alone. RunWhenWord is the way back for 0 to 2.
std::int32_t RunWhenMode(const std::string& word) {
    if (word == "true") return 0;
    if (word == "change") return 1;
    if (word == "changetrue") return 2;
    return -1;
}

// A number outside 0 to 2 is pulled to the nearer end, so the index stays inside the array: 5
// gives "changetrue" and -1 gives "true".
const char* RunWhenWord(std::int32_t mode) {
    static const char* const words[] = {"true", "change", "changetrue"};
    return words[std::clamp(mode, 0, 2)];
}

void AddField(URLParameters& parameters, const std::string& name, const std::string& value) {
    parameters.AddValue(name, value);
}

// Applies the same local offset as ReadFormTime, so a time that is shown and posted again comes
// back as the same minute while that offset holds. The form has no field for seconds: 12:30:45
// returns as 12:30:00.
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
    // The call stands to the left of "||" so that it runs for every pair. With "changed" on the
    // left, the first difference would keep the later options from being set.
    for (const auto& [key, value] : options) changed = activity.SetOptionIfDifferent(key, value) || changed;
    return changed;
}

}  // namespace

// The result tells whether anything was filled in, not whether the time can be used; the seconds
// tell that. Five fields at -1 give false and 0, while a month without the other fields gives true
// and 0. A caller can so tell "no end time" from "a wrong end time".
bool ReadFormTime(URLParameters& parameters, std::string_view month, std::string_view day, std::string_view year,
                  std::string_view hour, std::string_view minute, std::int32_t& seconds) {
    ZonedTime time;
    time.month = parameters.TakeIntOrDefault(month, -1);
    time.day = parameters.TakeIntOrDefault(day, -1);
    time.year = parameters.TakeIntOrDefault(year, -1);
    time.hour = parameters.TakeIntOrDefault(hour, -1);
    time.minute = parameters.TakeIntOrDefault(minute, -1);
    time.second = 0;
    // The fields are local clock time, so the conversion to seconds needs the local offset.
    time.offset = GetLocalUTCOffset();
    // Stays 0 for an invalid time and for a valid one that does not fit the range below. The
    // checks of start and end look for this 0.
    seconds = 0;
    if (time.IsValid()) {
        const std::int64_t value = ZonedTimeToSeconds(time);
        // The record holds signed 32-bit seconds; a later time is not valid.
        if (value > 0 && value <= std::numeric_limits<std::int32_t>::max()) seconds = static_cast<std::int32_t>(value);
        return true;
    }
    // Reached for an invalid time only: a single field other than -1 is enough to count as given.
    return !(time.month == -1 && time.day == -1 && time.year == -1 && time.hour == -1 && time.minute == -1);
}

// The unit is compared with the localized words, so it must be posted in the language in which the
// form was filled. An unknown unit keeps the factor 0 and gives 0 seconds, which the interval
// checks refuse. Example: 3 and "Hours" give 10800.
std::int32_t IntervalToSeconds(std::int32_t count, std::string_view unit) {
    std::int64_t factor = 0;
    if (unit == Localized("Days"))
        factor = 86400;
    else if (unit == Localized("Hours"))
        factor = 3600;
    else if (unit == Localized("Minutes"))
        factor = 60;
    // The 64-bit factor makes this a 64-bit product, so the range test below sees the true value.
    // 24855 days are 2147472000 seconds and fit; 24856 days are 2147558400 and give 0. Cut to 32
    // bits, 49711 days would come out as 63104 seconds, less than a day.
    const std::int64_t seconds = factor * count;
    // A count so large that the product leaves 32 bits would wrap round into
    // a small interval.
    if (seconds > std::numeric_limits<std::int32_t>::max() || seconds < std::numeric_limits<std::int32_t>::min())
        return 0;
    return static_cast<std::int32_t>(seconds);
}

// Picks the largest unit that divides the seconds without a rest, so nothing is rounded: 172800
// gives 2 "Days", 129600 gives 36 "Hours" and 5400 gives 90 "Minutes". For 0, or seconds that are
// not whole minutes, count and unit keep what the caller put in them, so callers must set them
// first.
void SecondsToInterval(std::int32_t seconds, std::int32_t& count, std::string& unit) {
    if (seconds == 0) return;
    // The longest unit must come first. A day is also a multiple of 3600 and of 60, so with hours
    // in front 86400 would give 24 "Hours".
    const std::pair<std::int32_t, const char*> units[] = {{86400, "Days"}, {3600, "Hours"}, {60, "Minutes"}};
    for (const auto& [length, word] : units) {
        if (seconds % length == 0) {
            count = seconds / length;
            unit = Localized(word);
            return;
        }
    }
}

// Refuses the characters that Windows forbids in file names, among them both path separators and
// the drive colon, and also "..", which would step up a level. The two dots are looked for
// anywhere, so "a..b" is refused as well.
bool IsValidArchiveFolderName(std::string_view name) {
    if (name.empty()) return false;
    if (name.find_first_of("\\/:*?\"<>|") != std::string_view::npos) return false;
    if (name.find("..") != std::string_view::npos) return false;
    // front() needs a name that is not empty, which the first test has made sure of.
    return name.front() != ' ' && name.front() != '\t';
}

// The answer is also false when no archive path is set, or when the name belongs to a plain file
// and not to a folder.
bool ArchiveFolderExists(std::string_view name) {
    const FileLocation root = WebReportsConfiguration::Instance().GetArchivePath();
    if (root.IsEmpty()) return false;
    FileItem item;
    return item.Find(ResolveRelativeLocation(root, std::string(name).c_str())) && item.IsDirectory();
}

// A folder that is already on the disk is refused here for a new activity (number -1) only; an
// existing activity may well have made it, and CheckArchiveFolderIsOwn decides that case. Of the
// limits, just the amount of the chosen kind is tested: with "space", a time count of -1 does not
// matter.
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

// Keeps two archiving activities out of one folder. Say activity 7 is saved with the folder it had
// before: it passes, even though the folder exists on the disk. If activity 9 also archives there,
// the save is refused; if 9 names the folder but has its archive switched off, 9 is no obstacle.
std::string CheckArchiveFolderIsOwn(ScheduledActivityStore& store, const std::string& folder, std::int32_t number) {
    const FileLocation root = WebReportsConfiguration::Instance().GetArchivePath();
    if (root.IsEmpty() || folder.empty()) return std::string();
    // Resolved locations are compared and not the texts, so two spellings that lead to the same
    // place count as one folder.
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
    // A folder can be on the disk although no archiving activity names it. It is then open only to
    // an activity that named it before, so a changed folder name cannot land among files that are
    // already there.
    if (!ownBefore && ArchiveFolderExists(folder)) return Localized("Folder already exists.");
    return std::string();
}

// A line break ends a mail header, so the rest of the text would be read as a header of its own.
// Either character alone is enough to refuse the text.
std::string CheckActivityMailHeaders(const std::string& sender, const std::string& subject) {
    // The mail code refuses such a header when the activity runs; refused
    // here, it never reaches a run.
    const auto breaks = [](const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; };
    if (breaks(sender) || breaks(subject)) return LocalizeText("E-mail headers cannot hold line breaks.");
    return std::string();
}

// A failing e-mail check replaces the message of the archive check, so when both fail the e-mail
// sentence is the one shown. emailText goes in and out: the parser rewrites it on success, and the
// callers store the text as it stands afterwards.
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
        // Without a parser no address can be judged, so mail is refused before the addresses or
        // the server are looked at.
        if (!HasEmailAddressListParser()) return kMailServerNotConfigured;
        // The server setting is tested only after the addresses have passed, so a wrong address is
        // reported first. On failure the accepted list tells the two messages apart: empty means
        // that no address was valid, otherwise only some were wrong.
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

// The start is required, the end is not. An end of 0 is an error when endGiven is true and means
// "no expiry" when it is false.
std::string CheckActivitySchedule(const std::string& runEvery, std::int32_t interval, std::int32_t start, bool endGiven,
                                  std::int32_t end) {
    if (start == 0) return Localized("The start time is not valid.");
    if (endGiven && end == 0) return Localized("The end time is not valid.");
    // The range counts for "Interval" alone; for the other modes the interval arrives as 0, which
    // would fail it.
    if (runEvery == "Interval" && (interval < 1 || interval > kTwoYears))
        return Localized("Time period to run must be greater than 0 and less than two years.");
    // An end still at 0 here was not given, so there is nothing to compare. Equal times pass.
    if (end != 0 && start > end) return Localized("The start time must be prior to the expiration time.");
    return std::string();
}

// The name must equal an entry of the program folder's listing before a path is made from it, so
// free text that is not a listed name gets no further. When no program folder is set, a name ends
// in the last message.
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

namespace {

// The create or single-edit form's fields.
struct ActivityFormFields {
    std::int32_t start = 0;
    std::int32_t end = 0;
    // With end at 0, true means a wrong end time and false means that none was entered.
    bool endGiven = false;
    std::string runEvery, intervalUnit, limitTimeUnit, type, typeParameters, format, relevanceText, runWhenAnswer;
    std::string emailText, emailFrom, emailSubject, emailDoc, folder, limitKind, customExe, customArgs;
    std::string pdfHeader, pdfFooter;
    bool relevanceOn = false, onlyOnChange = false, includeTrigger = false, email = false, includeReport = false;
    bool includeCurrent = false, includeArchive = false, archive = false, limit = false, custom = false;
    bool disabled = false;
    // -1 marks an amount that was not posted; CheckArchiveSettings refuses it when the limit is on
    // and its kind is the chosen one.
    std::int32_t limitTime = -1, limitSpace = -1, limitCount = -1;
    std::int32_t interval = 0;  // seconds, when it runs every interval
};

// Missing fields get a default and are no error. Browsers post nothing for a check box that is not
// ticked, so an absent flag has to read as false.
ActivityFormFields TakeActivityFormFields(URLParameters& parameters) {
    ActivityFormFields f;
    ReadFormTime(parameters, "ScheduleStartMon", "ScheduleStartDay", "ScheduleStartYear", "ScheduleStartHour",
                 "ScheduleStartMin", f.start);
    f.endGiven = ReadFormTime(parameters, "ScheduleEndMon", "ScheduleEndDay", "ScheduleEndYear", "ScheduleEndHour",
                              "ScheduleEndMin", f.end);
    f.runEvery = parameters.TakeValueOrEmpty("runEvery");
    f.intervalUnit = parameters.TakeValueOrEmpty("ScheduleIntervalUnit");
    f.limitTimeUnit = parameters.TakeValueOrEmpty("LimitArchiveTimeUnit");
    f.type = parameters.TakeValueOrEmpty("ScheduleType");
    f.typeParameters = parameters.TakeValueOrEmpty("ScheduleParam");
    f.format = parameters.TakeValueOrEmpty("ArchiveFormat");
    f.relevanceText = parameters.TakeValueOrEmpty("relevanceText");
    f.runWhenAnswer = parameters.TakeValueOrEmpty("runWhenAnswer");
    f.emailText = parameters.TakeValueOrEmpty("EmailText");
    f.emailFrom = parameters.TakeValueOrEmpty("EmailFrom");
    f.emailSubject = parameters.TakeValueOrEmpty("EmailSubject");
    f.emailDoc = parameters.TakeValueOrEmpty("EmailDoc");
    f.folder = parameters.TakeValueOrEmpty("ArchiveFolder");
    f.limitKind = parameters.TakeValueOrEmpty("limitArchiveType");
    f.customExe = parameters.TakeValueOrEmpty("CustomizedExe");
    f.customArgs = parameters.TakeValueOrEmpty("CustomizedArgs");
    f.pdfHeader = parameters.TakeValueOrEmpty("PDFHeader");
    f.pdfFooter = parameters.TakeValueOrEmpty("PDFFooter");
    f.relevanceOn = parameters.TakeBoolOrDefault("relevanceOn", false);
    f.onlyOnChange = parameters.TakeBoolOrDefault("onlyOnChange", false);
    f.includeTrigger = parameters.TakeBoolOrDefault("includeTrigger", false);
    f.email = parameters.TakeBoolOrDefault("ScheduleEmail", false);
    f.includeReport = parameters.TakeBoolOrDefault("includeReportText", false);
    f.includeCurrent = parameters.TakeBoolOrDefault("includeCurrentLink", false);
    f.includeArchive = parameters.TakeBoolOrDefault("includeArchiveLink", false);
    f.archive = parameters.TakeBoolOrDefault("ScheduleArchive", false);
    f.limit = parameters.TakeBoolOrDefault("limitArchive", false);
    f.custom = parameters.TakeBoolOrDefault("CustomizedAction", false);
    f.disabled = parameters.TakeBoolOrDefault("ActivityIsDisabled", false);
    const std::int32_t intervalCount = parameters.TakeIntOrDefault("ScheduleInterval", 0);
    f.limitTime = parameters.TakeIntOrDefault("LimitArchiveTime", -1);
    f.limitSpace = parameters.TakeIntOrDefault("LimitArchiveSpace", -1);
    f.limitCount = parameters.TakeIntOrDefault("LimitArchiveCount", -1);
    // Left at 0 for the other modes, so a number still standing in the interval field while "Once"
    // is chosen does not reach the activity.
    f.interval = f.runEvery == "Interval" ? IntervalToSeconds(intervalCount, f.intervalUnit) : 0;
    return f;
}

// The first failing check of the form ("" when it may be stored); the mail
// addresses may be completed with the default domain.
std::string CheckActivityFormFields(ScheduledActivityStore& store, std::int32_t number, ActivityFormFields& f) {
    std::vector<std::string> addresses;
    // Each later check runs only while error is empty, so the earliest failure is the one the user
    // sees.
    std::string error = CheckArchiveSettings(f.archive, f.folder, number, f.limit, f.limitKind, f.limitTime,
                                             f.limitSpace, f.limitCount);
    // Asked for new and existing activities alike, since a changed folder name can run into
    // another activity's folder too.
    if (error.empty() && f.archive) error = CheckArchiveFolderIsOwn(store, f.folder, number);
    // May rewrite f.emailText, so it has to run before MakeActivityFromForm copies that text into
    // the activity.
    if (error.empty()) error = CheckActivityActions(f.email, f.archive, f.custom, f.folder, f.emailText, addresses);
    if (error.empty() && f.email) error = CheckActivityMailHeaders(f.emailFrom, f.emailSubject);
    if (error.empty()) error = CheckActivitySchedule(f.runEvery, f.interval, f.start, f.endGiven, f.end);
    if (error.empty() && f.custom) error = CheckCustomExecutable(f.customExe);
    // "Alert" and "Overview" may be stored without a parameter; other types need one.
    if (error.empty() && f.typeParameters.empty() && f.type != "Alert" && f.type != "Overview")
        error = LocalizeText("No parameter selected for scheduled report.");
    return error;
}

// The activity of the checked form, of type typeNumber.
ScheduledActivity MakeActivityFromForm(const WebReportsUser& user, std::int32_t typeNumber,
                                       const ActivityFormFields& f) {
    // Starts from a fresh object and not from the stored activity, so a part that is off in the
    // form keeps the object's defaults and its old details are not carried over. The given user
    // becomes the creator.
    ScheduledActivity activity(user.GetName(), typeNumber, f.typeParameters, f.start, f.end, f.disabled);
    activity.SetFormat(f.format);
    // Header and footer are taken for PDF alone; what was typed there is dropped for another
    // format.
    if (f.format == "PDF") {
        activity.SetOption("PDFHeader", f.pdfHeader);
        activity.SetOption("PDFFooter", f.pdfFooter);
    }
    if (f.relevanceOn) {
        activity.SetRelevanceOn(true);
        activity.SetRelevance(f.relevanceText);
        const std::int32_t mode = RunWhenMode(f.runWhenAnswer);
        // A mode of -1, from an unknown word, leaves the object's own default in place.
        if (mode >= 0) activity.SetRunWhenRelevance(mode);
    }
    // The mode is kept as a flag for "Refresh" and as seconds for "Interval". "Once" sets neither
    // and relies on the start time given to the constructor.
    if (f.runEvery == "Refresh") {
        activity.SetRunOnChange(true);
        activity.SetNextAttempt(0);
    } else if (f.runEvery == "Interval") {
        activity.SetScheduleInterval(f.interval);
    }
    activity.SetIncludeTrigger(f.includeTrigger);
    if (f.email) {
        // Three check boxes packed into one number, one bit each: the report text and the archive
        // link without the current link give 1 + 4 = 5. FillFormFromActivity tests the same bits,
        // so the two must change together.
        activity.SetEmailOptions((f.includeReport ? 1 : 0) + (f.includeCurrent ? 2 : 0) + (f.includeArchive ? 4 : 0));
        activity.SetEmailFrom(f.emailFrom);
        activity.SetEmailAddress(f.emailText);
        activity.SetEmailSubject(f.emailSubject);
        activity.SetEmailDoc(f.emailDoc);
    }
    if (f.archive) {
        activity.SetArchiveOutput(true);
        activity.SetArchiveFolder(f.folder);
        if (f.limit) {
            activity.SetLimitArchiveOn(true);
            activity.SetLimitArchiveType(f.limitKind);
            // Only the time limit has a unit: 2 and "Days" are stored as 172800. Space and count
            // are stored as typed.
            if (f.limitKind == "time") activity.SetLimitArchiveTime(IntervalToSeconds(f.limitTime, f.limitTimeUnit));
            if (f.limitKind == "space") activity.SetLimitArchiveSpace(f.limitSpace);
            if (f.limitKind == "count") activity.SetLimitArchiveCount(f.limitCount);
        }
    }
    if (f.custom) {
        activity.SetCustomOutput(true);
        activity.SetCustomExe(f.customExe);
        activity.SetCustomArgs(f.customArgs);
    }
    activity.SetActOnChange(f.onlyOnChange);
    return activity;
}

}  // namespace

// Number -1 creates an activity, another number replaces the stored one. False comes with a
// sentence in error and means that nothing was stored, because all tests stand before the first
// write. Their order is the right to handle the activity, the fields, access to the report or
// action, and the confirmed take-over.
bool SaveActivityFromForm(WebReportsDataContext& context, const WebReportsUser& user, URLParameters& parameters,
                          std::int32_t number, std::string& error) {
    ActivityFormFields fields = TakeActivityFormFields(parameters);
    ScheduledActivityStore& store = context.GetReportingDatabase().GetScheduledActivityStore();
    // GetActivity is called only once HasActivity has found the number.
    if (number != -1 && store.HasActivity(number) && !MayHandleActivity(user, store.GetActivity(number))) {
        error = LocalizeText("You may change only your own scheduled activities.");
        return false;
    }
    error = CheckActivityFormFields(store, number, fields);
    if (!error.empty()) return false;
    // The report as the report page would open it for the user, whose
    // activity this becomes: a number typed or posted is no way around it.
    std::optional<ActivityReport> report;
    // Only the access answer is used here; the report itself is filled in by the call and then
    // left alone.
    if (fields.type == "Stored Report" &&
        FindActivityReport(context, user, fields.typeParameters, report) != ActivityReportAccess::kOpen) {
        error = LocalizeTextWithArgument("Could not find the report identified by: {id}", fields.typeParameters);
        return false;
    }
    // An action likewise, by the action page's rule and with its sentence.
    if (fields.type == "Action" && !IsActionOpenToUser(context, fields.typeParameters)) {
        error = LocalizeText("The action could not be found, or the Patchel is being filtered out.");
        return false;
    }

    // The saving user becomes the creator: another user's activity is taken
    // over only when the administrator confirmed it, never unseen.
    const std::string owner = OtherOwnerOfActivity(store, user, number);
    // Comes after the other checks, so the administrator is asked to confirm only a form that
    // could otherwise be stored.
    error = CheckTakeOverConfirmed(parameters, owner);
    if (!error.empty()) return false;

    std::int32_t typeNumber = -1;
    // The place in this array is the type number: "Action" is 0 and "Overview" is 3. Moving a name
    // would change the number its type gets.
    const char* const names[] = {"Action", "Stored Report", "Alert", "Overview"};
    for (std::int32_t n = 0; n < 4; ++n) {
        if (fields.type == names[n]) typeNumber = n;
    }
    if (typeNumber == -1) return true;

    ScheduledActivity activity = MakeActivityFromForm(user, typeNumber, fields);
    if (number == -1) {
        store.AddActivity(activity);
    } else {
        // The object was built without a number, so it needs the old one for the update to reach
        // the stored activity.
        activity.SetID(number);
        // Limited to activities with an interval, so a "Refresh" activity keeps the next attempt
        // of 0 that MakeActivityFromForm gave it.
        if (activity.GetScheduleInterval() > 0) activity.ResetNextAttempt();
        // Must come before the update: here GetActivity still returns the former activity, which
        // is passed along with the new one.
        if (store.HasActivity(number)) RecordTakeOver(store.GetActivity(number), owner, activity);
        store.UpdateActivity(activity);
    }
    return true;
}

// The way back from TakeActivityFormFields. For e-mail, archive and the customized program, a part
// that is off gets a "0" and its details are left out.
void FillFormFromActivity(const ScheduledActivity& activity, URLParameters& parameters) {
    AddLocalTime(parameters, activity.GetStartTime(), "ScheduleStart");
    // An end of 0 means no expiry. Its fields stay absent, and ReadFormTime then reports the end
    // as not given.
    if (activity.GetEndTime() > 0) AddLocalTime(parameters, activity.GetEndTime(), "ScheduleEnd");
    // Below 1 there is no interval, and the flag alone separates "Refresh" from "Once".
    if (activity.GetScheduleInterval() < 1) {
        AddField(parameters, "runEvery", activity.IsRunOnChange() ? "Refresh" : "Once");
    } else {
        AddField(parameters, "runEvery", "Interval");
        // Set beforehand because SecondsToInterval leaves both alone when the seconds are not
        // whole minutes. An interval of 7200 is shown as 2 and "Hours".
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
        // An option value of 5 ticks the report text (1) and the archive link (4) but not the
        // current link (2).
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
            // Only the amount that belongs to this kind is written; the other two stay absent and
            // read back as -1.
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

namespace {

// The edit-several form: which parts to change and their values.
struct ActivityEdits {
    // An edit flag says whether a part is touched at all, the value beside it says how.
    // editRelevance with relevanceOn false switches the condition off; without editRelevance the
    // condition stays as it is in each activity.
    bool editStart = false, editEnd = false, editRunEvery = false, editRelevance = false, editOnChange = false;
    bool editIncludeTrigger = false, editFormat = false, editEmail = false, editCustom = false;
    std::int32_t start = 0;
    std::int32_t end = 0;
    bool endGiven = false;
    std::string runEvery, relevanceText, runWhenAnswer, format, emailText, emailFrom, customExe, customArgs;
    bool relevanceOn = false, onlyOnChange = false, includeTrigger = false, email = false, custom = false;
    std::int32_t interval = 0;  // seconds, when it runs every interval
};

ActivityEdits TakeActivityEdits(URLParameters& parameters) {
    ActivityEdits e;
    e.editStart = parameters.TakeBoolOrDefault("editStartTime", false);
    e.editEnd = parameters.TakeBoolOrDefault("editEndTime", false);
    e.editRunEvery = parameters.TakeBoolOrDefault("editRunEvery", false);
    e.editRelevance = parameters.TakeBoolOrDefault("editRelevance", false);
    e.editOnChange = parameters.TakeBoolOrDefault("editOnChange", false);
    e.editIncludeTrigger = parameters.TakeBoolOrDefault("editIncludeTrigger", false);
    e.editFormat = parameters.TakeBoolOrDefault("editFormat", false);
    e.editEmail = parameters.TakeBoolOrDefault("editEmail", false);
    e.editCustom = parameters.TakeBoolOrDefault("editCustomizedAction", false);
    // Values are read even when their group is not chosen. The checks and ApplyEditsToActivity
    // therefore have to look at the edit flag before they use one.
    ReadFormTime(parameters, "ScheduleStartMon", "ScheduleStartDay", "ScheduleStartYear", "ScheduleStartHour",
                 "ScheduleStartMin", e.start);
    e.endGiven = ReadFormTime(parameters, "ScheduleEndMon", "ScheduleEndDay", "ScheduleEndYear", "ScheduleEndHour",
                              "ScheduleEndMin", e.end);
    e.runEvery = parameters.TakeValueOrEmpty("runEvery");
    e.relevanceOn = parameters.TakeBoolOrDefault("relevanceOn", false);
    e.relevanceText = parameters.TakeValueOrEmpty("relevanceText");
    e.runWhenAnswer = parameters.TakeValueOrEmpty("runWhenAnswer");
    e.onlyOnChange = parameters.TakeBoolOrDefault("onlyOnChange", false);
    e.includeTrigger = parameters.TakeBoolOrDefault("includeTrigger", false);
    e.format = parameters.TakeValueOrEmpty("ArchiveFormat");
    e.email = parameters.TakeBoolOrDefault("ScheduleEmail", false);
    e.emailText = parameters.TakeValueOrEmpty("EmailText");
    e.emailFrom = parameters.TakeValueOrEmpty("EmailFrom");
    e.custom = parameters.TakeBoolOrDefault("CustomizedAction", false);
    e.customExe = parameters.TakeValueOrEmpty("CustomizedExe");
    e.customArgs = parameters.TakeValueOrEmpty("CustomizedArgs");
    const std::int32_t intervalCount = parameters.TakeIntOrDefault("ScheduleInterval", 0);
    const std::string intervalUnit = parameters.TakeValueOrEmpty("ScheduleIntervalUnit");
    e.interval = e.runEvery == "Interval" ? IntervalToSeconds(intervalCount, intervalUnit) : 0;
    return e;
}

// The first failing check of the edited parts ("" when they may be
// applied); the mail addresses may be completed with the default domain.
std::string CheckActivityEdits(ActivityEdits& e) {
    std::string error;
    // A part that is not being edited is not tested, since its fields may be empty without any
    // harm to the activities.
    if (e.editStart && e.start == 0)
        error = Localized("The start time is not valid.");
    else if (e.endGiven && e.end == 0 && e.editEnd)
        error = Localized("The end time is not valid.");
    else if (e.editRunEvery && e.runEvery == "Interval" && (e.interval < 1 || e.interval > kTwoYears))
        error = Localized("Time period to run must be greater than 0 and less than two years.");
    else if (e.editStart && e.editEnd && e.end != 0 && e.start > e.end)
        error = Localized("The start time must be prior to the expiration time.");
    else if (e.editCustom && e.custom)
        error = CheckCustomExecutable(e.customExe);
    else if (e.editEmail && e.email)
        error = CheckActivityMailHeaders(e.emailFrom, "");
    // Called with e-mail as the only action, so the archive rules do not apply and the empty
    // folder is not looked at. e.emailText may come back completed and goes into each activity in
    // that form.
    if (error.empty() && e.editEmail && e.email) {
        std::vector<std::string> addresses;
        error = CheckActivityActions(true, false, false, "", e.emailText, addresses);
    }
    return error;
}

// How often the activity runs, as edited; whether that changed it.
bool ApplyRunEveryEdit(const ActivityEdits& e, ScheduledActivity& activity) {
    // The modes exclude each other, so a branch that switches to one also clears the marks of the
    // others. Choosing the interval an activity already has sets nothing, so its next attempt is
    // not moved: 1 "Hours" on a stored 3600 is no change.
    if (e.runEvery == "Interval" && e.interval != activity.GetScheduleInterval()) {
        activity.SetScheduleInterval(e.interval);
        activity.ResetNextAttempt();
        activity.SetRunOnChange(false);
        return true;
    }
    if (e.runEvery == "Refresh" && !activity.IsRunOnChange()) {
        activity.SetScheduleInterval(0);
        // The same mark that MakeActivityFromForm sets for "Refresh".
        activity.SetNextAttempt(0);
        activity.SetRunOnChange(true);
        return true;
    }
    if (e.runEvery == "Once" && (activity.GetScheduleInterval() > 0 || activity.IsRunOnChange())) {
        activity.SetScheduleInterval(0);
        // Puts the start time in place of the next attempt left by the former interval or of the 0
        // from "Refresh".
        activity.SetNextAttempt(activity.GetStartTime());
        activity.SetRunOnChange(false);
        return true;
    }
    return false;
}

// The edited parts applied to one activity; whether it changed.
bool ApplyEditsToActivity(const ActivityEdits& e, ScheduledActivity& activity) {
    bool changed = false;
    // The next attempt is reset only when the start really differs, so saving the same start again
    // does not disturb a running plan.
    if (e.editStart && e.start != activity.GetStartTime()) {
        activity.SetStartTime(e.start);
        activity.ResetNextAttempt();
        changed = true;
    }
    // When the end group is chosen but left blank, e.end is 0 and an existing expiry is taken
    // away. A wrong end was already refused by CheckActivityEdits.
    if (e.editEnd && e.end != activity.GetEndTime()) {
        activity.SetEndTime(e.end);
        changed = true;
    }
    // Has to follow the start edit: a change to "Once" takes its next attempt from the activity's
    // start time, which must be the new one by then.
    if (e.editRunEvery && ApplyRunEveryEdit(e, activity)) changed = true;
    // The condition's texts follow only a change of whether it is on.
    if (e.editRelevance && SetOptionsIfDifferent(activity, {{"RelevanceOn", e.relevanceOn ? "1" : "0"}})) {
        changed = true;
        // The results of the inner calls can be dropped, as the switch itself has already counted
        // as a change.
        if (e.relevanceOn)
            SetOptionsIfDifferent(activity, {{"Relevance", e.relevanceText}, {"RunWhenRelevance", e.runWhenAnswer}});
        else
            SetOptionsIfDifferent(activity, {{"Relevance", ""}});
    }
    if (e.editOnChange && SetOptionsIfDifferent(activity, {{"ActOnChange", e.onlyOnChange ? "1" : "0"}}))
        changed = true;
    if (e.editIncludeTrigger && SetOptionsIfDifferent(activity, {{"IncludeTrigger", e.includeTrigger ? "1" : "0"}}))
        changed = true;
    if (e.editFormat && SetOptionsIfDifferent(activity, {{"Format", e.format}})) changed = true;
    if (e.editEmail) {
        if (e.email != activity.HasEmailOutput()) {
            activity.SetEmailOutput(e.email);
            changed = true;
        }
        // Address and sender are written only while e-mail is being switched on or kept on. If
        // both are the same as before, they do not count as a change.
        if (e.email && SetOptionsIfDifferent(activity, {{"EmailAddress", e.emailText}, {"EmailFrom", e.emailFrom}}))
            changed = true;
    }
    if (e.editCustom) {
        if (e.custom != activity.HasCustomOutput()) {
            activity.SetCustomOutput(e.custom);
            changed = true;
        }
        // The program and its arguments follow the same rule as the mail texts: written only while
        // the action is on, and counted only when one differs.
        if (e.custom && SetOptionsIfDifferent(activity, {{"CustomExe", e.customExe}, {"CustomArgs", e.customArgs}}))
            changed = true;
    }
    return changed;
}

}  // namespace

// One activity that the user may not handle stops the whole edit. With 3, 5 and 8 chosen and 5 out
// of reach, 3 stays unchanged too, because the numbers are all tested before the first update.
// Unlike SaveActivityFromForm, this path does not make the user the creator.
bool ApplyActivityEdits(WebReportsDataContext& context, const WebReportsUser& user, URLParameters& parameters,
                        const std::vector<std::int32_t>& numbers, std::string& error) {
    ActivityEdits edits = TakeActivityEdits(parameters);
    error = CheckActivityEdits(edits);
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
        // A local copy takes the edits; it is written back only when something differs, so
        // activities that already match cause no update.
        ScheduledActivity activity = store.GetActivity(number);
        if (ApplyEditsToActivity(edits, activity)) store.UpdateActivity(activity);
    }
    return true;
}

// The mail sentence is recognized by its text and passed on as markup, so that its link works.
// Other messages are escaped, since they can carry posted text such as the report identifier. A
// check must return the mail sentence exactly as the constant has it: a localized copy would not
// compare equal and would show its tags as text.
Html ActivityErrorHtml(const HTMLWriter& writer, const std::string& error) {
    return error == kMailServerNotConfigured ? LocalizeHtml(kMailServerNotConfigured) : writer.Escaped(error);
}
